// ICAO Doc 9303 (Machine Readable Travel Documents, the transliteration of
// Cyrillic characters), the scheme of Russian passports since 2014: Ь is
// not written, Ъ is IE, Ё and Э are E, Й is I. The table's other Cyrillic
// letters are in too. One way: E stands for three letters.
#include <cstdint>

#include "translit/translit.h"
#include "translit/unicode_latin.h"

namespace {

// The small letters а to я (U+0430 to U+044F), as the table writes them.
constexpr const char *apszRussian[32] = {
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "i",    "k",  "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "ie", "y", "",  "e", "iu", "ia",
};

struct Letter {
    char32_t cSmall;
    const char *pszLatin;
};
// The small letters U+0450 to U+04FF the table has.
constexpr Letter aOthers[] = {
    {0x451, "e"},   // ё
    {0x452, "d"},   // ђ
    {0x453, "g"},   // ѓ
    {0x454, "ie"},  // є
    {0x455, "dz"},  // ѕ
    {0x456, "i"},   // і
    {0x457, "i"},   // ї
    {0x458, "j"},   // ј
    {0x459, "lj"},  // љ
    {0x45A, "nj"},  // њ
    {0x45C, "k"},   // ќ
    {0x45E, "u"},   // ў
    {0x45F, "dz"},  // џ
    {0x46B, "u"},   // ѫ
    {0x475, "y"},   // ѵ
    {0x491, "g"},   // ґ
    {0x4BB, "c"},   // һ
};

// The Latin form of c in small letters, or null when c is no letter of the table.
const char *IcaoForm(char32_t c, char32_t)
{
    if (c < 0x400)
        return nullptr;
    char32_t cSmall = c;
    if (c >= 0x410 && c <= 0x42F)
        cSmall = c + 0x20;
    else if (c >= 0x400 && c <= 0x40F)
        cSmall = c + 0x50;
    else if (c >= 0x460 && CaseOfLetter(c) == LETTER_UPPER)
        cSmall = c + 1;
    if (cSmall >= 0x430 && cSmall <= 0x44F)
        return apszRussian[cSmall - 0x430];
    for (const Letter &letter : aOthers)
        if (letter.cSmall == cSmall)
            return letter.pszLatin;
    return nullptr;
}

}  // namespace

size_t CyrToIcao(const char *p, size_t cb, char32_t cBefore, char32_t cAfter, char *pOut)
{
    return WriteLatin(p, cb, cBefore, cAfter, IcaoForm, pOut);
}
