// What the schemes over Unicode text share: letter case, the writing of a
// Latin form in the case its letter asks for, and UTF-8 out.
#pragma once
#include <cstddef>

enum LetterCase { LETTER_NONE, LETTER_LOWER, LETTER_UPPER };

// Latin and Cyrillic letters by case; every other character is LETTER_NONE.
LetterCase CaseOfLetter(char32_t c);
// The letter at p (valid UTF-8 up to pEnd) and its length.
size_t NextChar(const unsigned char *p, const unsigned char *pEnd, char32_t *pc);
// A scheme's Latin form of the letter c (in small letters) where cNext
// follows it; null where the scheme copies c.
using LatinForm = const char *(*)(char32_t c, char32_t cNext);
// The cb bytes at p (UTF-8) in Latin letters by pfnForm, each letter in the
// case it asks for beside its neighbours (cBefore and cAfter outside the
// bytes); returns the bytes written at pOut.
size_t WriteLatin(const char *p, size_t cb, char32_t cBefore, char32_t cAfter, LatinForm pfnForm, char *pOut);
// Writes c (below U+0800) as UTF-8; returns the bytes written.
size_t PutSmallUtf8(char32_t c, char *pOut);
