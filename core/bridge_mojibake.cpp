#include "core/bridge_mojibake.h"

#include <cstdint>

#include "core/bridge.h"
#include "core/codepages.h"

namespace {

// The pages a desktop program reads UTF-8 in by mistake. CP866 is not
// among them: text it holds comes in as its bytes anyway.
constexpr uint8_t aCandidates[] = {PAGE_WINDOWS1251, PAGE_WINDOWS1252, PAGE_ISO88591,
                                   PAGE_KOI8R,       PAGE_MACCYRILLIC, PAGE_ISO88595};
constexpr unsigned cCandidates = sizeof aCandidates;

// One character of the text; U+FFFF for an invalid or cut sequence, which
// no page holds.
char32_t NextChar(const unsigned char *&p, const unsigned char *pEnd)
{
    const unsigned b0 = *p++;
    if (b0 < 0x80)
        return b0;
    const unsigned cFollow = b0 >= 0xC2 && b0 <= 0xDF ? 1 : b0 >= 0xE0 && b0 <= 0xEF ? 2 : b0 >= 0xF0 && b0 <= 0xF4 ? 3 : 0;
    if (cFollow == 0 || static_cast<size_t>(pEnd - p) < cFollow)
        return 0xFFFF;
    char32_t c = b0 & (0x3F >> cFollow);
    for (unsigned i = 0; i < cFollow; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFF;
        c = c << 6 | (p[i] & 0x3F);
    }
    static const char32_t acMin[4] = {0, 0x80, 0x800, 0x10000};
    if (c < acMin[cFollow] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFF;
    p += cFollow;
    return c;
}

// What the bytes of Russian mojibake decode to: Cyrillic, and the signs
// around it. Any other character ("Д—" is the bytes of "ė") means the text
// is no such mojibake.
bool IsRussianSide(char32_t c)
{
    return (c >= 0x400 && c <= 0x4FF) || (c >= 0xA0 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F) || c == 0x2116 ||
           c == 0x20AC;
}

// A UTF-8 check fed one byte at a time.
struct Utf8Check {
    bool fAlive = true, fCyrillic = false;
    unsigned cNeed = 0;
    char32_t c = 0, cMin = 0;

    void Feed(unsigned b)
    {
        if (cNeed == 0) {
            if (b < 0x80)
                return;
            if (b >= 0xC2 && b <= 0xDF)
                c = b & 0x1F, cNeed = 1, cMin = 0x80;
            else if (b >= 0xE0 && b <= 0xEF)
                c = b & 0x0F, cNeed = 2, cMin = 0x800;
            else if (b >= 0xF0 && b <= 0xF4)
                c = b & 0x07, cNeed = 3, cMin = 0x10000;
            else
                fAlive = false;
            return;
        }
        if ((b & 0xC0) != 0x80) {
            fAlive = false;
            return;
        }
        c = c << 6 | (b & 0x3F);
        if (--cNeed == 0) {
            fAlive = c >= cMin && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && IsRussianSide(c);
            fCyrillic |= c >= 0x400 && c <= 0x4FF;
        }
    }
};

}  // namespace

int FindMojibakePage(const char *pText, size_t cb)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    Utf8Check aChecks[cCandidates];
    unsigned cAlive = cCandidates;
    bool fSomeNotCp866 = false;
    // Russian text that is no mojibake is refused by every page within a few
    // characters, so this costs nothing on the way of ordinary text.
    while (p < pEnd && cAlive > 0) {
        const char32_t c = NextChar(p, pEnd);
        if (c < 0x80)
            continue;
        if (c == 0xFFFF)
            return -1;
        fSomeNotCp866 |= UnicodeToCp866(c) < 0;
        for (unsigned i = 0; i < cCandidates; ++i) {
            if (!aChecks[i].fAlive)
                continue;
            const int b = UnicodeToFullPage(aCandidates[i], c);
            if (b < 0)
                aChecks[i].fAlive = false;
            else
                aChecks[i].Feed(static_cast<unsigned>(b));
            cAlive -= !aChecks[i].fAlive;
        }
    }
    if (!fSomeNotCp866)
        return -1;
    for (unsigned i = 0; i < cCandidates; ++i)
        if (aChecks[i].fAlive && aChecks[i].cNeed == 0 && aChecks[i].fCyrillic)
            return aCandidates[i];
    return -1;
}

size_t WriteMojibakeBytes(const char *pText, size_t cb, unsigned iPage, char *pOut)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    size_t cchOut = 0;
    while (p < pEnd)
        pOut[cchOut++] = static_cast<char>(UnicodeToFullPage(iPage, NextChar(p, pEnd)));
    return cchOut;
}
