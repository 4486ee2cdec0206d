// What the schemes over Unicode text share: letter case, the writing of a
// Latin form in the case its letter asks for, and UTF-8 out.
#pragma once
#include <cstddef>

enum LetterCase { LETTER_NONE, LETTER_LOWER, LETTER_UPPER };

// Latin and Cyrillic letters by case; every other character is LETTER_NONE.
LetterCase CaseOfLetter(char32_t c);
// The letter at p (valid UTF-8 up to pEnd) and its length.
size_t NextChar(const unsigned char *p, const unsigned char *pEnd, char32_t *pc);
// Writes pszLatin (lower case) for a letter of case lc between cPrev and
// cNext; returns the bytes written.
size_t PutLatin(const char *pszLatin, LetterCase lc, char32_t cPrev, char32_t cNext, char *pOut);
// Writes c (below U+0800) as UTF-8; returns the bytes written.
size_t PutSmallUtf8(char32_t c, char *pOut);
