// The garbled-punctuation repair: at each character that is a UTF-8 lead
// byte in one of the pages, the bytes of the characters after it are read
// as one UTF-8 sequence (or, for two readings, the characters those bytes
// make are read again); only a sign of the list below is put back.
#include "ztdll/repair/punctuation.h"

#include "core/codepages.h"
#include "core/utf8.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/layers.h"
#include "ztdll/repair/score.h"

namespace {

constexpr uint8_t aPunctuationPages[] = {PAGE_WINDOWS1251, PAGE_WINDOWS1252, PAGE_ISO88591, PAGE_KOI8R};

// Signs whose UTF-8 text gets read wrongly: typography, money, units and
// the ligatures of typeset text; not letters, which the chains repair.
bool IsTargetSign(char32_t c)
{
    if (c >= 0xA0 && c <= 0xBF)
        return c != 0xA8 && c != 0xAF && c != 0xB4 && c != 0xB8;  // lone accents
    return c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x203A) ||
           c == 0x203C || (c >= 0x20A0 && c <= 0x20BF) || c == 0x2116 || c == 0x2122 || c == 0x2212 ||
           (c >= 0xFB00 && c <= 0xFB06);
}

bool IsCyrillicPage(unsigned iPage) { return iPage == PAGE_WINDOWS1251 || iPage == PAGE_KOI8R; }

// A letter of any Cyrillic language ("І" of Ukrainian as much as "Я").
bool IsCyrillicLetter(char32_t c) { return (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F); }

bool IsLatinLetter(char32_t c)
{
    return (RepairCell(c) & bRepairClassMask) == bRepairLatinClass || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// One UTF-8 sequence from the page's bytes of the characters at p: its
// character and how many characters it took, or 0.
size_t ReadSequence(unsigned iPage, const char32_t *p, size_t n, char32_t *pc)
{
    if (n == 0)
        return 0;
    const int b0 = repair::PageByte(iPage, p[0]);
    const size_t cb = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (cb == 0 || cb > n)
        return 0;
    unsigned char ab[4] = {static_cast<unsigned char>(b0), 0, 0, 0};
    for (size_t k = 1; k < cb; ++k) {
        const int b = repair::PageByte(iPage, p[k]);
        if (b < 0x80 || b > 0xBF)
            return 0;
        ab[k] = static_cast<unsigned char>(b);
    }
    return DecodeUtf8(ab, ab + cb, pc) == cb ? cb : 0;
}

// A sign read wrongly at p, once or twice: the sign, the characters it
// took and the page read first (the outer reading), or 0.
size_t MatchSign(const char32_t *p, size_t n, char32_t *pcSign, unsigned *piPage)
{
    for (unsigned iPage : aPunctuationPages) {
        char32_t c;
        const size_t cTaken = ReadSequence(iPage, p, n, &c);
        if (cTaken == 0)
            continue;
        if (IsTargetSign(c)) {
            *pcSign = c, *piPage = iPage;
            return cTaken;
        }
        // Read twice: the characters of this reading are the bytes of the
        // first one ("Г‚ВЈ" is "Â£", which is "£").
        for (unsigned iInner : aPunctuationPages) {
            char32_t acInner[4];
            size_t cInner = 0, cAll = 0;
            char32_t cNext = c;
            size_t cNextTaken = cTaken;
            while (cNextTaken && cInner < 4) {
                acInner[cInner++] = cNext;
                cAll += cNextTaken;
                char32_t cSign;
                if (ReadSequence(iInner, acInner, cInner, &cSign) == cInner) {
                    if (!IsTargetSign(cSign))
                        break;
                    *pcSign = cSign, *piPage = iPage;
                    return cAll;
                }
                cNextTaken = ReadSequence(iPage, p + cAll, n - cAll, &cNext);
            }
        }
    }
    return 0;
}

// One pass; true when something was put back.
bool PutBackSigns(const std::u32string &sIn, std::u32string *psOut)
{
    const size_t n = sIn.size();
    bool fChanged = false;
    psOut->clear();
    for (size_t i = 0; i < n;) {
        char32_t cSign;
        unsigned iPage;
        const size_t cTaken = sIn[i] >= 0x80 ? MatchSign(sIn.data() + i, n - i, &cSign, &iPage) : 0;
        bool fTake = cTaken > 0;
        if (fTake) {
            const char32_t cBefore = i > 0 ? sIn[i - 1] : U' ';
            const char32_t cAfter = i + cTaken < n ? sIn[i + cTaken] : U' ';
            const bool fShort = cTaken == 2;
            if (IsCyrillicPage(iPage))
                fTake = !IsCyrillicLetter(cBefore) && !(fShort && IsCyrillicLetter(cAfter));
            else
                fTake = !(fShort && IsLatinLetter(cAfter));
            // Made of Russian letters ("бё", "бЁ" through KOI8-R), a sign
            // must stand where it does: "£" before an amount, "³" after a
            // unit or a number.
            if (cSign == 0xA3 && iPage == PAGE_KOI8R)
                fTake &= cAfter >= '0' && cAfter <= '9';
            if (cSign == 0xB3 && iPage == PAGE_KOI8R)
                fTake &= (cBefore >= '0' && cBefore <= '9') || (cBefore < 0x80 && IsLatinLetter(cBefore));
        }
        if (fTake) {
            *psOut += cSign;
            i += cTaken;
            fChanged = true;
        } else {
            *psOut += sIn[i++];
        }
    }
    return fChanged;
}

// Whether the UTF-8 of the text has a character that is a lead byte in one
// of the pages (the signs' leads are 0xC2, 0xC3, 0xE2, 0xEF: "Â Ã â ï",
// "В Г в п", "б ц Б О") followed by one that is no ASCII and no Russian
// letter other than "ё Ё": what every sign read wrongly starts with.
bool MayHoldSign(const unsigned char *pb, size_t cb)
{
    for (size_t i = 0; i + 3 < cb; ++i) {
        const unsigned b0 = pb[i], b1 = pb[i + 1];
        const bool fLead = (b0 == 0xC3 && (b1 == 0x82 || b1 == 0x83 || b1 == 0xA2 || b1 == 0xAF)) ||
                           (b0 == 0xD0 && (b1 == 0x92 || b1 == 0x93 || b1 == 0xB2 || b1 == 0xBF || b1 == 0xB1 ||
                                           b1 == 0x91 || b1 == 0x9E)) ||
                           (b0 == 0xD1 && b1 == 0x86);
        if (!fLead)
            continue;
        const unsigned n0 = pb[i + 2], n1 = pb[i + 3];
        if (n0 < 0x80)
            continue;
        const bool fRussianLetter = (n0 == 0xD0 && n1 >= 0x90 && n1 <= 0xBF) || (n0 == 0xD1 && n1 >= 0x80 && n1 <= 0x8F);
        if (!fRussianLetter)
            return true;
    }
    return false;
}

}  // namespace

uint8_t RepairPunctuationLine(const unsigned char *pLine, size_t cb, std::string *psOut)
{
    if (!MayHoldSign(pLine, cb))
        return 0;
    std::u32string sText, sNext;
    if (!repair::ReadUtf32(pLine, cb, &sText))
        return 0;
    // Until nothing more is found, so that the result is left as it is when
    // repaired again; each pass shortens the text.
    bool fChanged = false;
    while (PutBackSigns(sText, &sNext)) {
        sText.swap(sNext);
        fChanged = true;
    }
    if (!fChanged)
        return 0;
    if (psOut) {
        for (char32_t c : sText)
            repair::AppendUtf8(psOut, c);
    }
    return bBeyondPunctuation;
}
