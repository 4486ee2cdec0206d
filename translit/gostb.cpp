// GOST 7.79-2000 system B: each Russian letter as Latin letters (and the
// apostrophe and grave accent) that no other letter gives, so that the text
// comes back letter for letter. Ц is c before i, e, y and j and cz elsewhere;
// the hard and soft signs, which have no case, take the case of the letter
// after them (at a word's end, of the one before).
#include <cstdint>
#include <cstring>

#include "translit/translit.h"
#include "translit/unicode_latin.h"

namespace {

// The small letters а to я (U+0430 to U+044F), then ё; ц is decided apart.
constexpr const char *apszRussian[33] = {
    "a", "b", "v", "g", "d", "e", "zh", "z",  "i",   "j",  "k",  "l", "m",  "n",  "o",  "p",  "r",
    "s", "t", "u", "f", "x", "c", "ch", "sh", "shh", "``", "y'", "`", "e'", "yu", "ya", "yo",
};
constexpr size_t iYo = 32;
constexpr char32_t cTse = 0x446;

// The index of a Russian letter of either case in apszRussian, or -1.
int IndexOf(char32_t c)
{
    if (c >= 0x410 && c <= 0x44F)
        return static_cast<int>((c - 0x410) % 32);
    return c == 0x401 || c == 0x451 ? static_cast<int>(iYo) : -1;
}

char32_t SmallLetter(int i) { return i == static_cast<int>(iYo) ? 0x451 : 0x430 + static_cast<char32_t>(i); }

// Ц is c where the next letter's Latin form begins with i, e, y or j.
bool TakesShortTse(char32_t cNext)
{
    const int i = IndexOf(cNext);
    const char ch = i >= 0 ? apszRussian[i][0] : cNext < 0x80 ? static_cast<char>(cNext | 0x20) : 0;
    return ch == 'i' || ch == 'e' || ch == 'y' || ch == 'j';
}

// The Latin side, longest first; "c" stands for ц wherever it stands.
struct Token {
    const char *pszLatin;
    int iLetter;
};
constexpr Token aTokens[] = {
    {"shh", 25}, {"zh", 6},  {"ch", 23}, {"sh", 24}, {"cz", 22}, {"yo", 32}, {"yu", 30}, {"ya", 31}, {"y'", 27},
    {"e'", 29},  {"``", 26}, {"a", 0},   {"b", 1},   {"v", 2},   {"g", 3},   {"d", 4},   {"e", 5},   {"z", 7},
    {"i", 8},    {"j", 9},   {"k", 10},  {"l", 11},  {"m", 12},  {"n", 13},  {"o", 14},  {"p", 15},  {"r", 16},
    {"s", 17},   {"t", 18},  {"u", 19},  {"f", 20},  {"x", 21},  {"c", 22},  {"`", 28},
};
constexpr size_t cbCharMax = 4;  // also more than the longest token

const char *GostBForm(char32_t c, char32_t cNext)
{
    const int i = IndexOf(c);
    if (i < 0)
        return nullptr;
    return SmallLetter(i) == cTse && !TakesShortTse(cNext) ? "cz" : apszRussian[i];
}

char Lower(unsigned char b) { return static_cast<char>(b >= 'A' && b <= 'Z' ? b | 0x20 : b); }

// The token at p (cb bytes there), case aside; null when none begins there.
const Token *TokenAt(const unsigned char *p, size_t cb)
{
    for (const Token &token : aTokens) {
        const size_t cch = std::strlen(token.pszLatin);
        size_t i = 0;
        while (i < cch && i < cb && Lower(p[i]) == token.pszLatin[i])
            ++i;
        if (i == cch)
            return &token;
    }
    return nullptr;
}

}  // namespace

size_t CyrToGostB(const char *p, size_t cb, char32_t cBefore, char32_t cAfter, char *pOut)
{
    return WriteLatin(p, cb, cBefore, cAfter, GostBForm, pOut);
}

size_t GostBToCyr(const char *pText, size_t cb, char32_t cBefore, char32_t cAfter, char *pOut)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    char *po = pOut;
    char32_t cPrev = cBefore;
    while (p < pEnd) {
        const Token *pToken = TokenAt(p, static_cast<size_t>(pEnd - p));
        if (!pToken) {
            char32_t c;
            const size_t cbChar = NextChar(p, pEnd, &c);
            for (size_t k = 0; k < cbChar; ++k)
                *po++ = static_cast<char>(p[k]);
            cPrev = c;
            p += cbChar;
            continue;
        }
        const size_t cch = std::strlen(pToken->pszLatin);
        LetterCase lc = CaseOfLetter(p[0]);
        if (lc == LETTER_NONE) {
            // A sign takes the case of the letter after it, else of the one before.
            char32_t cNext = cAfter;
            if (p + cch < pEnd)
                NextChar(p + cch, pEnd, &cNext);
            const LetterCase lcNext = CaseOfLetter(cNext);
            lc = lcNext != LETTER_NONE ? lcNext : CaseOfLetter(cPrev);
        }
        const char32_t cSmall = SmallLetter(pToken->iLetter);
        po += PutSmallUtf8(lc == LETTER_UPPER ? (cSmall == 0x451 ? 0x401 : cSmall - 0x20) : cSmall, po);
        cPrev = p[cch - 1];  // the byte itself, as a piece's caller knows it too
        p += cch;
    }
    return static_cast<size_t>(po - pOut);
}

size_t GostBCut(const char *pText, size_t cb)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    size_t i = 0;
    // A token chosen with its longest form in view is the whole text's too;
    // and what follows the prefix is a whole character.
    while (cb - i > cbCharMax) {
        const Token *pToken = TokenAt(p + i, cb - i);
        char32_t c;
        i += pToken ? std::strlen(pToken->pszLatin) : NextChar(p + i, p + cb, &c);
    }
    return i;
}
