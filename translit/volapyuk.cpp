// Volapyuk: each Russian letter as one Latin letter, or a Latin letter and a
// grave accent, with "<r>" and "<l>" marking where Russian and Latin
// stretches begin. The per-byte tables are derived from the two arrays at
// compile time, and the build fails if the arrays stop having the shape the
// fast search relies on.
#include "translit/translit.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// CP866, one letter each.
extern constexpr const char *const apszVolapyukCyr[66] = {
    "\xF1",  //  0 ё
    "\xF0",  //  1 Ё
    "\xA9",  //  2 й
    "\x89",  //  3 Й
    "\xE7",  //  4 ч
    "\x97",  //  5 Ч
    "\xE8",  //  6 ш
    "\x98",  //  7 Ш
    "\xE9",  //  8 щ
    "\x99",  //  9 Щ
    "\xEA",  // 10 ъ
    "\x9A",  // 11 Ъ
    "\xED",  // 12 э
    "\x9D",  // 13 Э
    "\xEE",  // 14 ю
    "\x9E",  // 15 Ю
    "\xEF",  // 16 я
    "\x9F",  // 17 Я
    "\xA0",  // 18 а
    "\xA1",  // 19 б
    "\xA2",  // 20 в
    "\xA3",  // 21 г
    "\xA4",  // 22 д
    "\xA5",  // 23 е
    "\xA6",  // 24 ж
    "\xA7",  // 25 з
    "\xA8",  // 26 и
    "\xAA",  // 27 к
    "\xAB",  // 28 л
    "\xAC",  // 29 м
    "\xAD",  // 30 н
    "\xAE",  // 31 о
    "\xAF",  // 32 п
    "\xE0",  // 33 р
    "\xE1",  // 34 с
    "\xE2",  // 35 т
    "\xE3",  // 36 у
    "\xE4",  // 37 ф
    "\xE5",  // 38 х
    "\xE6",  // 39 ц
    "\xEB",  // 40 ы
    "\xEC",  // 41 ь
    "\x80",  // 42 А
    "\x81",  // 43 Б
    "\x82",  // 44 В
    "\x83",  // 45 Г
    "\x84",  // 46 Д
    "\x85",  // 47 Е
    "\x86",  // 48 Ж
    "\x87",  // 49 З
    "\x88",  // 50 И
    "\x8A",  // 51 К
    "\x8B",  // 52 Л
    "\x8C",  // 53 М
    "\x8D",  // 54 Н
    "\x8E",  // 55 О
    "\x8F",  // 56 П
    "\x90",  // 57 Р
    "\x91",  // 58 С
    "\x92",  // 59 Т
    "\x93",  // 60 У
    "\x94",  // 61 Ф
    "\x95",  // 62 Х
    "\x96",  // 63 Ц
    "\x9B",  // 64 Ы
    "\x9C",  // 65 Ь
};

extern constexpr const char *const apszVolapyukLat[66] = {
    /*  0 */ "y`", "Y`", "i`", "I`", "c`", "C`", "s`", "S`",
    /*  8 */ "h`", "H`", "x`", "X`", "e`", "E`", "u`", "U`",
    /* 16 */ "a`", "A`", "a", "b", "v", "g", "d", "e",
    /* 24 */ "j", "z", "i", "k", "l", "m", "n", "o",
    /* 32 */ "p", "r", "s", "t", "u", "f", "h", "c",
    /* 40 */ "y", "x", "A", "B", "V", "G", "D", "E",
    /* 48 */ "J", "Z", "I", "K", "L", "M", "N", "O",
    /* 56 */ "P", "R", "S", "T", "U", "F", "H", "C",
    /* 64 */ "Y", "X",
};

namespace {

constexpr int kcLetters = 66;
constexpr char kchGrave = '`';

// The packed table entries are stored and loaded with memcpy, low byte first.
static_assert(std::endian::native == std::endian::little);

// Letter classes, as bits so that one test tells whether a byte switches
// the current stretch.
constexpr uint8_t kLatin = 1;
constexpr uint8_t kCyrillic = 2;

constexpr bool IsLatinLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsCyrillicLetter(int c)
{
    return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// Each CP866 byte's Latin form, packed: one or two bytes from the low end,
// their count in bits 16-23, the letter class in the top byte.
struct ToLatinTable {
    uint32_t aForm[256];
};

constexpr ToLatinTable BuildToLatin()
{
    ToLatinTable t{};
    for (int c = 1; c < 256; ++c) {
        const uint32_t fClass = IsLatinLetter(c) ? kLatin : IsCyrillicLetter(c) ? kCyrillic : 0;
        t.aForm[c] = static_cast<uint32_t>(c) | 1u << 16 | fClass << 24;
        for (int i = 0; i < kcLetters; ++i) {
            const char *pszCyr = apszVolapyukCyr[i];
            if (static_cast<unsigned char>(pszCyr[0]) != c || pszCyr[1] != 0)
                continue;
            const char *pszLat = apszVolapyukLat[i];
            if (pszLat[0] == 0 || (pszLat[1] != 0 && pszLat[2] != 0))
                throw "Latin string must have one or two characters";
            const uint32_t cch = pszLat[1] ? 2 : 1;
            t.aForm[c] = static_cast<uint32_t>(static_cast<unsigned char>(pszLat[0])) |
                         static_cast<uint32_t>(static_cast<unsigned char>(pszLat[1])) << 8 | cch << 16 |
                         fClass << 24;
            break;
        }
    }
    return t;
}

constexpr ToLatinTable kToLatin = BuildToLatin();

// In a Russian stretch, what a byte gives alone and followed by a grave
// accent. Exact against the in-order search only because every string is a
// letter alone or a letter and a grave accent, and every two-character
// string precedes the one-character string it begins with; both are checked
// here.
struct FromLatinTable {
    char aachLetter[2][256];  // [0] the byte alone, [1] followed by a grave accent
    uint8_t afHasGrave[256];
};

constexpr FromLatinTable BuildFromLatin()
{
    FromLatinTable t{};
    for (int c = 0; c < 256; ++c)
        t.aachLetter[0][c] = static_cast<char>(c);
    bool afAloneSeen[256] = {};
    for (int i = 0; i < kcLetters; ++i) {
        const char *pszLat = apszVolapyukLat[i];
        const char *pszCyr = apszVolapyukCyr[i];
        if (pszCyr[0] == 0 || pszCyr[1] != 0)
            throw "Cyrillic string must be one letter";
        const unsigned char c = static_cast<unsigned char>(pszLat[0]);
        if (c == 0)
            throw "empty Latin string";
        if (pszLat[1] == 0) {
            if (!afAloneSeen[c])
                t.aachLetter[0][c] = pszCyr[0];
            afAloneSeen[c] = true;
        } else if (pszLat[1] == kchGrave && pszLat[2] == 0) {
            if (afAloneSeen[c])
                throw "a letter with a grave accent must come before the letter alone";
            if (c == kchGrave)
                throw "a grave accent cannot begin a pair";
            if (!t.afHasGrave[c])
                t.aachLetter[1][c] = pszCyr[0];
            t.afHasGrave[c] = 1;
        } else {
            throw "Latin string must be a letter, optionally with a grave accent";
        }
    }
    return t;
}

constexpr FromLatinTable kFromLatin = BuildFromLatin();

inline bool IsMarker(const unsigned char *p, char chMode)
{
    // Short-circuit: a mismatch, the NUL included, ends the comparison.
    return p[0] == '<' && p[1] == static_cast<unsigned char>(chMode) && p[2] == '>';
}

// Wide stores write up to a few bytes past what they carry (into room the
// output may take anyway). Safe when the output lies wholly after the
// input, or before it with room for the text to grow at its largest rate:
// the jobs' work buffers always have that room. A closer overlap takes the
// exact stores.
bool RoomForWideStores(const char *pszText, size_t cch, const char *pszOut, size_t cbGrowth)
{
    const uintptr_t in = reinterpret_cast<uintptr_t>(pszText);
    const uintptr_t out = reinterpret_cast<uintptr_t>(pszOut);
    if (out > in)
        return out - in > cch;
    return in - out >= cbGrowth * cch + 8;
}

template <bool fWide>
void ToVolapyuk(const unsigned char *p, size_t cch, char *pszOut)
{
    // The letter classes that open a new stretch, by state: before the
    // first letter either class does, then only the other class.
    enum { BEFORE_FIRST, LATIN, RUSSIAN };
    static constexpr uint32_t afSwitchesOn[3] = {kLatin | kCyrillic, kCyrillic, kLatin};
    int state = BEFORE_FIRST;

    for (size_t i = 0; i < cch; ++i) {
        const uint32_t form = kToLatin.aForm[p[i]];
        const uint32_t fClass = form >> 24;
        if (__builtin_expect((fClass & afSwitchesOn[state]) != 0, 0)) {
            const char chMode = fClass == kLatin ? 'l' : 'r';
            state = fClass == kLatin ? LATIN : RUSSIAN;
            if constexpr (fWide) {
                const uint32_t ulMarker = '<' | static_cast<uint32_t>(chMode) << 8 | '>' << 16;
                std::memcpy(pszOut, &ulMarker, 4);
            } else {
                pszOut[0] = '<';
                pszOut[1] = chMode;
                pszOut[2] = '>';
            }
            pszOut += 3;
        }
        const unsigned cchForm = (form >> 16) & 0xFF;
        if constexpr (fWide) {
            const uint16_t usForm = static_cast<uint16_t>(form);
            std::memcpy(pszOut, &usForm, 2);
        } else {
            // First and last byte: the same one twice for a single letter.
            pszOut[0] = static_cast<char>(form);
            pszOut[cchForm - 1] = static_cast<char>(form >> (8 * (cchForm - 1)));
        }
        pszOut += cchForm;
    }
    *pszOut = '\0';
}

}  // namespace

void CyrToVolapyuk(const char *pszText, char *pszOut)
{
    const size_t cch = std::strlen(pszText);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pszText);
    if (RoomForWideStores(pszText, cch, pszOut, 4))
        ToVolapyuk<true>(p, cch, pszOut);
    else
        ToVolapyuk<false>(p, cch, pszOut);
}

// Never writes more than it has read, so the output may even be the input.
// In a Russian stretch a letter with a grave accent is found by looking one
// byte ahead; the accent itself then writes nothing. Only a grave accent is
// ever taken as the second byte of a pair, so whether a byte is taken
// depends on its neighbour alone, and each byte costs the same work.
void VolapyukToCyr(const char *pszText, char *pszOut)
{
    bool fRussianMode = false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pszText);
    const unsigned char *const pEnd = p + std::strlen(pszText);
    while (p < pEnd) {
        // Each stretch runs up to the next '<', where a marker may begin.
        const void *pvLess = std::memchr(p, '<', static_cast<size_t>(pEnd - p));
        const unsigned char *const pLess = pvLess ? static_cast<const unsigned char *>(pvLess) : pEnd;
        if (!fRussianMode) {
            const size_t cchRun = static_cast<size_t>(pLess - p);
            std::memmove(pszOut, p, cchRun);
            pszOut += cchRun;
        } else {
            unsigned fTaken = 0;  // this byte is the accent of the letter before
            for (; p < pLess; ++p) {
                // p[1] is at most the '<' or the NUL.
                const unsigned char c = *p;
                const unsigned fPair = (p[1] == kchGrave) & kFromLatin.afHasGrave[c];
                *pszOut = kFromLatin.aachLetter[fPair][c];
                pszOut += 1 - fTaken;
                fTaken = fPair;
            }
        }
        p = pLess;
        if (p == pEnd)
            break;
        if (IsMarker(p, 'r')) {
            fRussianMode = true;
            p += 3;
        } else if (IsMarker(p, 'l')) {
            fRussianMode = false;
            p += 3;
        } else {
            *pszOut++ = '<';
            ++p;
        }
    }
    *pszOut = '\0';
}
