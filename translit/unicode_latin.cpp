#include "translit/unicode_latin.h"

#include "core/utf8.h"

LetterCase CaseOfLetter(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0x400 && c <= 0x42F))
        return LETTER_UPPER;
    if ((c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x45F))
        return LETTER_LOWER;
    // Cyrillic beyond the basic block comes in pairs, the capital first.
    if (c >= 0x460 && c <= 0x4BF && c != 0x482 && !(c >= 0x483 && c <= 0x489))
        return c % 2 == 0 ? LETTER_UPPER : LETTER_LOWER;
    return LETTER_NONE;
}

size_t NextChar(const unsigned char *p, const unsigned char *pEnd, char32_t *pc)
{
    const size_t cb = DecodeUtf8(p, pEnd, pc);
    if (cb)
        return cb;
    *pc = 0xFFFD;  // not UTF-8: the byte passes as it is
    return 1;
}

namespace {

// Writes pszLatin (small letters) for a letter of case lc between cPrev and
// cNext; returns the bytes written.
size_t PutLatin(const char *pszLatin, LetterCase lc, char32_t cPrev, char32_t cNext, char *pOut)
{
    // Beside a capital (the next letter decides; the one before, at a
    // word's end) a capital's letters are all capitals.
    const LetterCase lcNext = CaseOfLetter(cNext);
    const bool fAllCaps = lc == LETTER_UPPER &&
                          (lcNext == LETTER_UPPER || (lcNext == LETTER_NONE && CaseOfLetter(cPrev) == LETTER_UPPER));
    size_t i = 0;
    for (; pszLatin[i]; ++i) {
        const char ch = pszLatin[i];
        const bool fUpper = lc == LETTER_UPPER && (i == 0 || fAllCaps);
        pOut[i] = fUpper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return i;
}

}  // namespace

size_t WriteLatin(const char *pText, size_t cb, char32_t cBefore, char32_t cAfter, LatinForm pfnForm, char *pOut)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    char *po = pOut;
    char32_t cPrev = cBefore;
    while (p < pEnd) {
        char32_t c, cNext = cAfter;
        const size_t cbChar = NextChar(p, pEnd, &c);
        if (p + cbChar < pEnd)
            NextChar(p + cbChar, pEnd, &cNext);
        if (const char *pszLatin = pfnForm(c, cNext)) {
            po += PutLatin(pszLatin, CaseOfLetter(c), cPrev, cNext, po);
        } else {
            for (size_t i = 0; i < cbChar; ++i)
                *po++ = static_cast<char>(p[i]);
        }
        cPrev = c;
        p += cbChar;
    }
    return static_cast<size_t>(po - pOut);
}

size_t PutSmallUtf8(char32_t c, char *pOut)
{
    if (c < 0x80) {
        pOut[0] = static_cast<char>(c);
        return 1;
    }
    pOut[0] = static_cast<char>(0xC0 | c >> 6);
    pOut[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
}
