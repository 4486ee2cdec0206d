#include "core/bridge_mojibake.h"

#include <cstdint>
#include <string_view>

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

// The pages whose bytes 8-bit Russian text is when a desktop program read
// CP866 bytes in one of them ("ЏаЁўҐв" for "Привет").
constexpr uint8_t aCp866Readers[] = {PAGE_WINDOWS1251, PAGE_MACCYRILLIC, PAGE_KOI8R, PAGE_ISO88595};
constexpr unsigned cCp866Readers = sizeof aCp866Readers;
constexpr unsigned cPlainRussianMinLetters = 5;

bool IsRussianLetter(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }
bool IsRussianCapital(char32_t c) { return (c >= 0x410 && c <= 0x42F) || c == 0x401; }
char32_t RussianSmall(char32_t c) { return c == 0x401 ? 0x451 : c <= 0x42F ? c + 0x20 : c; }
bool IsCyrillicLetter(char32_t c) { return c >= 0x400 && c <= 0x4FF; }
bool IsAsciiLetter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Whether a stream of characters reads as plain Russian: Russian letters
// only, words in small letters, capitalised or in capitals, none opening
// with or holding ъ, ы or ь where no Russian word does (a page read as
// another shifts letters into just these), and of CP866's signs only a
// degree sign, a middle dot or a no-break space, never inside a word: each
// character then takes two bytes of UTF-8 at most, as the one it is read from
// takes at least.
struct PlainRussianCheck {
    bool fAlive = true, fCapsWord = false, fFirstCapital = false, fAfterAsciiLetter = false;
    unsigned cLetters = 0, cInWord = 0;
    char32_t cPrevious = 0;  // the word's last letter, small

    void Feed(char32_t c)
    {
        if (!IsRussianLetter(c)) {
            const bool fAsciiLetter = c < 0x80 && IsAsciiLetter(c);
            if ((c >= 0x80 && (IsCyrillicLetter(c) || cInWord > 0 || (c != 0xB0 && c != 0xB7 && c != 0xA0))) ||
                (fAsciiLetter && cInWord > 0))
                fAlive = false;
            fAfterAsciiLetter = fAsciiLetter;
            cInWord = 0;
            return;
        }
        const bool fCapital = IsRussianCapital(c);
        const char32_t cSmall = RussianSmall(c);
        if (fAfterAsciiLetter)
            fAlive = false;
        if (cInWord == 0)
            fFirstCapital = fCapital;
        else if (cInWord == 1 ? fCapital && !fFirstCapital : fCapital != fCapsWord)
            fAlive = false;
        if (cInWord == 1)
            fCapsWord = fCapital;
        if ((cSmall == 0x44A || cSmall == 0x44B || cSmall == 0x44C) &&
            (cInWord == 0 || std::u32string_view(U"аеёиоуыэюяъьй").find(cPrevious) != std::u32string_view::npos))
            fAlive = false;
        cPrevious = cSmall;
        ++cInWord;
        ++cLetters;
    }
};

}  // namespace

int FindCp866BytesPage(const char *pText, size_t cb)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    PlainRussianCheck aChecks[cCp866Readers];
    unsigned cAlive = cCp866Readers;
    bool fSomeNotCp866 = false, fOddLetter = false;
    char32_t cPrevious = ' ';
    // Russian text, and any text that is no such mojibake, rules out every
    // page within a few characters.
    while (p < pEnd && cAlive > 0) {
        const char32_t c = NextChar(p, pEnd);
        if (c == 0xFFFF)
            return -1;
        // The text as it is: a letter no Russian word has, or a sign inside a word.
        fOddLetter |= (IsCyrillicLetter(c) && !IsRussianLetter(c)) ||
                      (c >= 0x80 && !IsCyrillicLetter(c) && IsCyrillicLetter(cPrevious) && p < pEnd && *p >= 0x80);
        cPrevious = c;
        if (c >= 0x80)
            fSomeNotCp866 |= UnicodeToCp866(c) < 0;
        for (unsigned i = 0; i < cCp866Readers; ++i) {
            PlainRussianCheck &check = aChecks[i];
            if (!check.fAlive)
                continue;
            const int b = c < 0x80 ? static_cast<int>(c) : UnicodeToFullPage(aCp866Readers[i], c);
            if (b <= 0)
                check.fAlive = false;
            else
                check.Feed(aCp866ToUnicode[b]);
            cAlive -= !check.fAlive;
        }
    }
    if (!fSomeNotCp866 || !fOddLetter)
        return -1;
    for (unsigned i = 0; i < cCp866Readers; ++i)
        if (aChecks[i].fAlive && aChecks[i].cLetters >= cPlainRussianMinLetters)
            return aCp866Readers[i];
    return -1;
}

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

size_t WriteCp866BytesAsUtf8(const char *pText, size_t cb, unsigned iPage, char *pOut)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    unsigned char *po = reinterpret_cast<unsigned char *>(pOut);
    while (p < pEnd) {
        const char32_t c = NextChar(p, pEnd);
        if (c < 0x80) {
            *po++ = static_cast<unsigned char>(c);
            continue;
        }
        const char32_t r = aCp866ToUnicode[UnicodeToFullPage(iPage, c)];
        *po++ = static_cast<unsigned char>(0xC0 | r >> 6);
        *po++ = static_cast<unsigned char>(0x80 | (r & 0x3F));
    }
    return static_cast<size_t>(po - reinterpret_cast<unsigned char *>(pOut));
}
