// Literary transliteration: 80 pairs of a Cyrillic and a Latin string,
// searched in order, the first match winning in both directions. The order
// is the scheme (longer Latin sequences before the letters they begin with),
// so the per-byte tables below are derived from these two arrays at compile
// time rather than written by hand.
#include "translit/translit.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// CP866.
extern constexpr const char *const apszLiteraryCyr[80] = {
    "\x99",      //  0 Щ
    "\x99",      //  1 Щ
    "\xF0",      //  2 Ё
    "\x86",      //  3 Ж
    "\x97",      //  4 Ч
    "\x98",      //  5 Ш
    "\x9E",      //  6 Ю
    "\x9F",      //  7 Я
    "\xF0",      //  8 Ё
    "\x86",      //  9 Ж
    "\x97",      // 10 Ч
    "\x98",      // 11 Ш
    "\x9E",      // 12 Ю
    "\x9F",      // 13 Я
    "\x80",      // 14 А
    "\x81",      // 15 Б
    "\x82",      // 16 В
    "\x82",      // 17 В
    "\x83",      // 18 Г
    "\x84",      // 19 Д
    "\x85",      // 20 Е
    "\x87",      // 21 З
    "\x88",      // 22 И
    "\x89",      // 23 Й
    "\x8A",      // 24 К
    "\x8B",      // 25 Л
    "\x8C",      // 26 М
    "\x8D",      // 27 Н
    "\x8E",      // 28 О
    "\x8F",      // 29 П
    "\x90",      // 30 Р
    "\x91",      // 31 С
    "\x92",      // 32 Т
    "\x93",      // 33 У
    "\x94",      // 34 Ф
    "\x95",      // 35 Х
    "\x96",      // 36 Ц
    "\x9A",      // 37 Ъ
    "\x9B",      // 38 Ы
    "\x9C",      // 39 Ь
    "\x9D",      // 40 Э
    "\x8A\x91",  // 41 КС
    "\x8A\x82",  // 42 КВ
    "\x8A\xA2",  // 43 Кв
    "\xE9",      // 44 щ
    "\xF1",      // 45 ё
    "\xA6",      // 46 ж
    "\xE7",      // 47 ч
    "\xE8",      // 48 ш
    "\xEE",      // 49 ю
    "\xEF",      // 50 я
    "\xA0",      // 51 а
    "\xA1",      // 52 б
    "\xA2",      // 53 в
    "\xA2",      // 54 в
    "\xA3",      // 55 г
    "\xA4",      // 56 д
    "\xA5",      // 57 е
    "\xA7",      // 58 з
    "\xA8",      // 59 и
    "\xA9",      // 60 й
    "\xAA",      // 61 к
    "\xAB",      // 62 л
    "\xAC",      // 63 м
    "\xAD",      // 64 н
    "\xAE",      // 65 о
    "\xAF",      // 66 п
    "\xE0",      // 67 р
    "\xE1",      // 68 с
    "\xE2",      // 69 т
    "\xE3",      // 70 у
    "\xE4",      // 71 ф
    "\xE5",      // 72 х
    "\xE6",      // 73 ц
    "\xEA",      // 74 ъ
    "\xEB",      // 75 ы
    "\xEC",      // 76 ь
    "\xED",      // 77 э
    "\xAA\xE1",  // 78 кс
    "\xAA\xA2",  // 79 кв
};

extern constexpr const char *const apszLiteraryLat[80] = {
    /*  0 */ "SCH", "Sch", "JO", "ZH", "CH", "SH", "JU", "JA",
    /*  8 */ "Jo", "Zh", "Ch", "Sh", "Ju", "Ja", "A", "B",
    /* 16 */ "W", "V", "G", "D", "E", "Z", "I", "J",
    /* 24 */ "K", "L", "M", "N", "O", "P", "R", "S",
    /* 32 */ "T", "U", "F", "H", "C", "'", "Y", "'",
    /* 40 */ "E", "X", "QU", "Qu", "sch", "jo", "zh", "ch",
    /* 48 */ "sh", "ju", "ja", "a", "b", "w", "v", "g",
    /* 56 */ "d", "e", "z", "i", "j", "k", "l", "m",
    /* 64 */ "n", "o", "p", "r", "s", "t", "u", "f",
    /* 72 */ "h", "c", "'", "y", "'", "e", "x", "qu",
};

namespace {

constexpr int kcPairs = 80;

// The packed table entries are stored and loaded with memcpy, low byte first.
static_assert(std::endian::native == std::endian::little);

constexpr size_t Length(const char *psz)
{
    size_t cch = 0;
    while (psz[cch])
        ++cch;
    return cch;
}

// A table entry that breaks the lengths the converters rely on fails the
// build here instead of overrunning an output area.
constexpr size_t CheckedLength(const char *psz, size_t cchMax)
{
    const size_t cch = Length(psz);
    if (cch == 0 || cch > cchMax)
        throw "table string length out of range";
    return cch;
}

// To Latin: what each CP866 byte becomes (the first pair whose Cyrillic
// string begins with it, else the byte itself), packed as up to three
// Latin bytes from the low end and their count in the top byte.
struct ToLatinTable {
    uint32_t aForm[256];
};

constexpr ToLatinTable BuildToLatin()
{
    ToLatinTable t{};
    for (int c = 1; c < 256; ++c) {
        t.aForm[c] = static_cast<uint32_t>(c) | 1u << 24;
        for (int i = 0; i < kcPairs; ++i) {
            if (static_cast<unsigned char>(apszLiteraryCyr[i][0]) != c)
                continue;
            const size_t cch = CheckedLength(apszLiteraryLat[i], 3);
            uint32_t form = static_cast<uint32_t>(cch) << 24;
            for (size_t k = 0; k < cch; ++k)
                form |= static_cast<uint32_t>(static_cast<unsigned char>(apszLiteraryLat[i][k])) << (8 * k);
            t.aForm[c] = form;
            break;
        }
    }
    return t;
}

constexpr ToLatinTable kToLatin = BuildToLatin();

// To Cyrillic: what the input at a position gives, looked up by its first
// byte and the class of its second byte (classes tell apart only the bytes
// that occur second in some Latin string; the NUL is in class 0, so a lookup
// at the last byte stays inside the input). A three-letter string also needs
// the third byte: such a cell points into aThird. Each cell holds the result
// of the in-order search for every input it stands for.
struct CyrUnit {
    uint8_t cchLat;  // bytes of input taken; 0: see aThird[achCyr[0]]
    uint8_t cchCyr;
    char achCyr[2];
};

struct ThirdByte {
    char chThird;
    CyrUnit unitMatch;
    CyrUnit unitElse;
};

constexpr int kcSecondClasses = 16;
constexpr int kcThirdMax = 16;

struct FromLatinTable {
    uint8_t aClass[256];
    CyrUnit aaUnit[256][kcSecondClasses];
    ThirdByte aThird[kcThirdMax];
};

constexpr CyrUnit UnitOf(int i)
{
    CyrUnit u{};
    u.cchLat = static_cast<uint8_t>(CheckedLength(apszLiteraryLat[i], 3));
    u.cchCyr = static_cast<uint8_t>(CheckedLength(apszLiteraryCyr[i], 2));
    for (int k = 0; k < u.cchCyr; ++k)
        u.achCyr[k] = apszLiteraryCyr[i][k];
    return u;
}

// The in-order search for input beginning with c and d (d = 0 standing for
// every byte of class 0). A three-letter string that matches so far is
// decided by the third byte; the search goes on behind it for the case
// that it does not match, and a second such string would need a deeper
// table than this one.
constexpr CyrUnit Search(FromLatinTable &t, int &cThird, unsigned char c, unsigned char d)
{
    CyrUnit unit = {1, 1, {static_cast<char>(c), 0}};
    int iThree = -1;
    for (int i = 0; i < kcPairs; ++i) {
        const char *pszLat = apszLiteraryLat[i];
        if (static_cast<unsigned char>(pszLat[0]) != c)
            continue;
        const size_t cch = CheckedLength(pszLat, 3);
        if (cch >= 2 && static_cast<unsigned char>(pszLat[1]) != d)
            continue;
        if (cch == 3) {
            if (iThree >= 0)
                throw "two three-letter strings share their first two letters";
            iThree = i;
            continue;
        }
        unit = UnitOf(i);
        break;
    }
    if (iThree < 0)
        return unit;
    if (cThird == kcThirdMax)
        throw "too many three-letter cells";
    t.aThird[cThird] = {apszLiteraryLat[iThree][2], UnitOf(iThree), unit};
    return {0, 0, {static_cast<char>(cThird++), 0}};
}

constexpr FromLatinTable BuildFromLatin()
{
    FromLatinTable t{};
    unsigned char abSecond[kcSecondClasses] = {};  // a byte of each class
    int cClasses = 1;
    for (int i = 0; i < kcPairs; ++i) {
        const char *pszLat = apszLiteraryLat[i];
        const unsigned char d = static_cast<unsigned char>(pszLat[0] ? pszLat[1] : 0);
        if (d == 0 || t.aClass[d] != 0)
            continue;
        if (cClasses == kcSecondClasses)
            throw "too many second letters";
        t.aClass[d] = static_cast<uint8_t>(cClasses);
        abSecond[cClasses++] = d;
    }
    int cThird = 0;
    for (int c = 1; c < 256; ++c) {
        for (int k = 0; k < cClasses; ++k)
            t.aaUnit[c][k] = Search(t, cThird, static_cast<unsigned char>(c), abSecond[k]);
    }
    return t;
}

constexpr FromLatinTable kFromLatin = BuildFromLatin();

// The same cells indexed by the first two bytes themselves (first byte low),
// saving a lookup per byte: Cyrillic bytes from the low end, their count in
// bits 16-23, the Latin bytes taken in the top byte (0: three-letter cell,
// its aThird index in the low byte).
struct PairTable {
    uint32_t aUnit[65536];
};

constexpr uint32_t Pack(const CyrUnit &u)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(u.achCyr[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(u.achCyr[1])) << 8 |
           static_cast<uint32_t>(u.cchCyr) << 16 | static_cast<uint32_t>(u.cchLat) << 24;
}

constexpr PairTable BuildPairs()
{
    PairTable t{};
    for (int d = 0; d < 256; ++d) {
        for (int c = 0; c < 256; ++c)
            t.aUnit[c | d << 8] = Pack(kFromLatin.aaUnit[c][kFromLatin.aClass[d]]);
    }
    return t;
}

constexpr PairTable kPairs = BuildPairs();

// Wide stores write up to a few bytes past the unit they carry (into room
// the output may take anyway). Safe when the output lies wholly after the
// input, or before it with room for the text to grow at its largest rate
// (cbGrowth extra bytes per input byte): the jobs' work buffers always have
// that room. A closer overlap takes the exact stores.
bool RoomForWideStores(const char *pszText, size_t cch, const char *pszOut, size_t cbGrowth)
{
    const uintptr_t in = reinterpret_cast<uintptr_t>(pszText);
    const uintptr_t out = reinterpret_cast<uintptr_t>(pszOut);
    if (out > in)
        return out - in > cch;
    return in - out >= cbGrowth * cch + 8;
}

template <bool fWide>
void ToLatin(const unsigned char *p, size_t cch, char *pszOut)
{
    for (size_t i = 0; i < cch; ++i) {
        const uint32_t form = kToLatin.aForm[p[i]];
        const unsigned cchForm = form >> 24;
        if constexpr (fWide) {
            std::memcpy(pszOut, &form, 4);
        } else {
            // First, middle and last byte: the same byte several times when
            // the form is shorter, so nothing lands past it.
            const unsigned iMiddle = cchForm >> 1, iLast = cchForm - 1;
            pszOut[0] = static_cast<char>(form);
            pszOut[iMiddle] = static_cast<char>(form >> (8 * iMiddle));
            pszOut[iLast] = static_cast<char>(form >> (8 * iLast));
        }
        pszOut += cchForm;
    }
    *pszOut = '\0';
}

template <bool fWide>
void ToCyr(const unsigned char *p, size_t cch, char *pszOut)
{
    const unsigned char *const pEnd = p + cch;
    while (p < pEnd) {
        // p[1] is at most the NUL; p[2] is read only after p[1] matched a letter.
        uint16_t usPair;
        std::memcpy(&usPair, p, 2);
        uint32_t unit = kPairs.aUnit[usPair];
        if (__builtin_expect((unit >> 24) != 1, 0)) {
            if ((unit >> 24) == 0) {
                const ThirdByte &third = kFromLatin.aThird[unit & 0xFF];
                unit = Pack(p[2] == static_cast<unsigned char>(third.chThird) ? third.unitMatch : third.unitElse);
            }
            p += unit >> 24;
        } else {
            // A branch the predictor gets right, not an add that waits for the table.
            ++p;
        }
        const unsigned cchCyr = (unit >> 16) & 0xFF;
        if constexpr (fWide) {
            const uint16_t usCyr = static_cast<uint16_t>(unit);
            std::memcpy(pszOut, &usCyr, 2);
        } else {
            pszOut[0] = static_cast<char>(unit);
            pszOut[cchCyr - 1] = static_cast<char>(unit >> (8 * (cchCyr - 1)));
        }
        pszOut += cchCyr;
    }
    *pszOut = '\0';
}

}  // namespace

void CyrToLiterary(const char *pszText, char *pszOut)
{
    const size_t cch = std::strlen(pszText);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pszText);
    if (RoomForWideStores(pszText, cch, pszOut, 2))
        ToLatin<true>(p, cch, pszOut);
    else
        ToLatin<false>(p, cch, pszOut);
}

void LiteraryToCyr(const char *pszText, char *pszOut)
{
    const size_t cch = std::strlen(pszText);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pszText);
    if (RoomForWideStores(pszText, cch, pszOut, 1))
        ToCyr<true>(p, cch, pszOut);
    else
        ToCyr<false>(p, cch, pszOut);
}
