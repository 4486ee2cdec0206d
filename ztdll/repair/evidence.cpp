#include "ztdll/repair/evidence.h"

#include <array>
#include <cstring>
#include <emmintrin.h>

#include "core/utf8.h"
#include "ztdll/model/model.h"

namespace {

enum Kind : uint8_t {
    KIND_BLANK,
    KIND_ASCII_LETTER,
    KIND_LATIN,     // an accented Latin letter
    KIND_CYRILLIC,
    KIND_LETTER,    // a letter of another script
    KIND_BETWEEN,   // a sign no word holds between two letters
    KIND_CONTROL,   // a C1 control: no text holds one
    KIND_BESIDE,    // box drawing, U+FFFD: no word has one beside a letter
    KIND_INNER,     // what words do hold between letters: - ' ’ . / soft hyphen, accents
    KIND_NEUTRAL,   // digits, punctuation, symbols that say nothing
};
constexpr uint8_t bSmall = 1, bCapital = 2;

bool IsLetterKind(uint8_t bKind) { return bKind >= KIND_ASCII_LETTER && bKind <= KIND_LETTER; }

// The languages written in Cyrillic whose alphabets the sign looks at.
enum Language : uint16_t {
    LANG_RU = 1, LANG_UK = 2, LANG_BE = 4, LANG_BG = 8, LANG_SR = 16, LANG_MK = 32, LANG_KK = 64, LANG_TURKIC = 128,
};
constexpr uint16_t usAllLanguages = 0xFFFF;
constexpr uint16_t usBasic = LANG_RU | LANG_UK | LANG_BE | LANG_BG | LANG_SR | LANG_MK | LANG_KK | LANG_TURKIC;
constexpr uint16_t usEastern = LANG_RU | LANG_UK | LANG_BE | LANG_BG | LANG_KK | LANG_TURKIC;  // й ь ю я
constexpr uint16_t usRussianOnly = LANG_RU | LANG_BE | LANG_KK | LANG_TURKIC;                     // ы э ё

// The alphabets that hold a small Cyrillic letter of U+0430..U+045F.
constexpr uint16_t LanguagesOf(char32_t c)
{
    switch (c) {
    case U'и': return usBasic & ~LANG_BE;
    case U'й': case U'ь': case U'ю': case U'я': return usEastern;
    case U'щ': return LANG_RU | LANG_UK | LANG_BG | LANG_KK | LANG_TURKIC;
    case U'ъ': return LANG_RU | LANG_BG | LANG_KK | LANG_TURKIC;
    case U'ы': case U'э': case U'ё': return usRussianOnly;
    case 0x450: case 0x45D: return LANG_BG | LANG_MK;  // ѐ ѝ
    case 0x452: case 0x45B: return LANG_SR;            // ђ ћ
    case 0x453: case 0x455: case 0x45C: return LANG_MK;  // ѓ ѕ ќ
    case 0x454: case 0x457: case 0x491: return LANG_UK;  // є ї ґ
    case 0x456: return LANG_UK | LANG_BE | LANG_KK;      // і
    case 0x458: case 0x459: case 0x45A: case 0x45F: return LANG_SR | LANG_MK;  // ј љ њ џ
    case 0x45E: return LANG_BE;                          // ў
    case 0x493: case 0x49B: case 0x4A3: case 0x4AF: case 0x4B1: case 0x4BB: case 0x4D9: case 0x4E9:
        return LANG_KK | LANG_TURKIC;                    // ғ қ ң ү ұ һ ә ө
    default: return c >= 0x430 && c <= 0x44F ? usBasic : usAllLanguages;
    }
}

struct Cell {
    uint8_t bKind;
    uint8_t bCase;
    uint8_t bClass;   // the model's class of a Russian letter, else the boundary
    uint16_t usLanguages;
};

constexpr Cell ClassifyCyrillic(char32_t c)
{
    char32_t cSmall = c;
    uint8_t bCase = bSmall;
    if (c >= 0x400 && c <= 0x40F)
        cSmall = c + 0x50, bCase = bCapital;
    else if (c >= 0x410 && c <= 0x42F)
        cSmall = c + 0x20, bCase = bCapital;
    else if (c >= 0x460 && c <= 0x52F && c % 2 == 0)
        cSmall = c + 1, bCase = bCapital;
    uint8_t bClass = iBoundaryClass;
    if (cSmall >= 0x430 && cSmall <= 0x44F)
        bClass = static_cast<uint8_t>(cSmall - 0x430);
    else if (cSmall == 0x451)
        bClass = 32;
    return Cell{KIND_CYRILLIC, bCase, bClass, LanguagesOf(cSmall)};
}

constexpr Cell Classify(char32_t c)
{
    auto Of = [](uint8_t bKind, uint8_t bCase = 0) { return Cell{bKind, bCase, iBoundaryClass, usAllLanguages}; };
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000)
        return Of(KIND_BLANK);
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            return Of(KIND_ASCII_LETTER, bCapital);
        if (c >= 'a' && c <= 'z')
            return Of(KIND_ASCII_LETTER, bSmall);
        return Of(c == '-' || c == '\'' || c == '.' || c == '/' ? KIND_INNER : KIND_NEUTRAL);
    }
    if (c <= 0x9F)
        return Of(KIND_CONTROL);
    if (c == 0xAD)
        return Of(KIND_INNER);
    if (c <= 0xBF || c == 0xD7 || c == 0xF7)
        return Of(KIND_BETWEEN);
    if (c <= 0xFF)
        return Of(KIND_LATIN, c <= 0xDE ? bCapital : bSmall);
    if (c <= 0x17F) {
        // Latin Extended-A pairs its letters capital first, from an even or an odd place.
        const bool fEvenFirst = c <= 0x137 || (c >= 0x14A && c <= 0x177);
        const bool fOddFirst = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (!fEvenFirst && !fOddFirst)
            return Of(KIND_LATIN, c == 0x178 ? bCapital : bSmall);
        return Of(KIND_LATIN, (c % 2 == 0) == fEvenFirst ? bCapital : bSmall);
    }
    if (c <= 0x2AF)
        return Of(KIND_LATIN);
    if (c == 0x2BC)
        return Of(KIND_INNER);
    if (c <= 0x2FF)
        return Of(KIND_BETWEEN);
    if (c <= 0x36F)
        return Of(KIND_INNER);
    if (c < 0x400)
        return Of(KIND_LETTER);
    if (c <= 0x52F)
        return ClassifyCyrillic(c);
    if (c == 0x2010 || c == 0x2011 || c == 0x2013 || c == 0x2014 || c == 0x2019)
        return Of(KIND_INNER);
    if (c >= 0x2000 && c <= 0x206F)
        return Of(c <= 0x200F ? KIND_NEUTRAL : KIND_BETWEEN);
    if (c >= 0x2070 && c <= 0x209F)
        return Of(KIND_NEUTRAL);
    if ((c >= 0x20A0 && c <= 0x214F) || (c >= 0x2190 && c <= 0x24FF) || (c >= 0x25A0 && c <= 0x25FF) ||
        (c >= 0xE000 && c <= 0xF8FF))
        return Of(KIND_BETWEEN);
    if (c >= 0x2150 && c <= 0x218F)
        return Of(KIND_NEUTRAL);
    if ((c >= 0x2500 && c <= 0x259F) || c == 0xFFFD)
        return Of(KIND_BESIDE);
    if ((c >= 0x2600 && c <= 0x2BFF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF) ||
        (c >= 0x1F000 && c <= 0x1FAFF))
        return Of(KIND_NEUTRAL);
    return Of(KIND_LETTER);
}

constexpr char32_t cCellTableEnd = 0x530;
constexpr std::array<Cell, cCellTableEnd> aCells = [] {
    std::array<Cell, cCellTableEnd> a{};
    for (char32_t c = 0; c < cCellTableEnd; ++c)
        a[c] = Classify(c);
    return a;
}();

Cell CellOf(char32_t c) { return c < cCellTableEnd ? aCells[c] : Classify(c); }

// A pair the training text has not or once shown: its score is at the foot
// of its row.
constexpr int16_t iRarePairMargin = 26;
const std::array<int16_t, cModelClasses> aiRareBelow = [] {
    std::array<int16_t, cModelClasses> a{};
    for (unsigned i = 0; i < cModelClasses; ++i) {
        int16_t iMin = aiPairScore[i][0];
        for (unsigned j = 0; j < iBoundaryClass; ++j)
            iMin = aiPairScore[i][j] < iMin ? aiPairScore[i][j] : iMin;
        a[i] = static_cast<int16_t>(iMin + iRarePairMargin);
    }
    return a;
}();

bool IsRarePair(uint8_t bPrevious, uint8_t bClass) { return aiPairScore[bPrevious][bClass] <= aiRareBelow[bPrevious]; }

constexpr uint8_t cLatin1RunSign = 3;

}  // namespace

void SignTally::Feed(char32_t c)
{
    const Cell cell = CellOf(c);
    const uint8_t bKind = cell.bKind;
    const bool fLetter = IsLetterKind(bKind);
    if (bKind == KIND_BLANK) {
        if (bPrevRussian < iBoundaryClass && IsRarePair(bPrevRussian, iBoundaryClass))
            fGarbled = true;
        if (fNonAscii) {
            ++cTokens;
            const bool fStrong = fStrongSign || usLanguages == 0 || (cLatin1Run >= cLatin1RunSign && !fAsciiLetter);
            cStrongOdd += fStrong;
            if (fSign || fStrong)
                ++cOdd;
            else if (fGarbled)
                ++cGarbled;
        }
        bPrevKind = KIND_BLANK;
        cPrev = ' ';
        bPendingJunk = 0;
        fNonAscii = fSign = fStrongSign = fGarbled = fAsciiLetter = false;
        cLatin1Run = 0;
        usLanguages = usAllLanguages;
        bPrevRussian = iBoundaryClass;
        fSmallBefore = fSmallCapital = false;
        return;
    }
    fNonAscii |= c >= 0x80;
    if (bPendingJunk && fLetter)
        fStrongSign = true;
    bPendingJunk = 0;
    const bool fPrevLetter = IsLetterKind(bPrevKind);
    switch (bKind) {
    case KIND_CONTROL:
        fStrongSign = true;
        break;
    case KIND_BESIDE:
        fStrongSign |= fPrevLetter;
        break;
    case KIND_BETWEEN:
        // A middle dot between two l's is Catalan.
        if (fPrevLetter && !(c == 0xB7 && (cPrev | 0x20) == 'l'))
            bPendingJunk = 1;
        break;
    default:
        break;
    }
    if (bPrevKind == KIND_BESIDE && fLetter)
        fStrongSign = true;
    if (fLetter) {
        if (c >= 0x80)
            ++cLetters;
        fAsciiLetter |= bKind == KIND_ASCII_LETTER;
        if (bKind == KIND_LATIN && c <= 0xFF && cLatin1Run < 255)
            ++cLatin1Run;
        const bool fCyrillic = bKind == KIND_CYRILLIC;
        const bool fLatin = bKind == KIND_ASCII_LETTER || bKind == KIND_LATIN;
        if (fPrevLetter) {
            const bool fPrevCyrillic = bPrevKind == KIND_CYRILLIC;
            const bool fPrevLatin = bPrevKind == KIND_ASCII_LETTER || bPrevKind == KIND_LATIN;
            if ((fCyrillic && fPrevLatin) || (fLatin && fPrevCyrillic))
                fStrongSign = true;
            if (fSmallCapital && cell.bCase == bCapital)
                fSign = true;
            fSmallCapital = fSmallBefore && cell.bCase == bCapital && (c >= 0x80 || cPrev >= 0x80);
        } else {
            fSmallCapital = false;
        }
        fSmallBefore = cell.bCase == bSmall;
        if (fCyrillic) {
            usLanguages &= cell.usLanguages;
            if (cell.bClass < iBoundaryClass) {
                if (IsRarePair(bPrevRussian, cell.bClass))
                    fGarbled = true;
                bPrevRussian = cell.bClass;
            } else {
                bPrevRussian = iBoundaryClass;
            }
        } else {
            bPrevRussian = iBoundaryClass;
        }
    } else {
        fSmallBefore = fSmallCapital = false;
        if (bPrevRussian < iBoundaryClass && IsRarePair(bPrevRussian, iBoundaryClass))
            fGarbled = true;
        bPrevRussian = iBoundaryClass;
    }
    bPrevKind = bKind;
    cPrev = c;
}

namespace {

char32_t FoldCase(char32_t c)
{
    const Cell cell = CellOf(c);
    if (cell.bCase != bCapital)
        return c;
    if (c < 0x80 || (c >= 0xC0 && c <= 0xDE))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c + 1;
}

}  // namespace

bool SameButCase(const unsigned char *pa, size_t cba, const unsigned char *pb, size_t cbb)
{
    const unsigned char *pae = pa + cba, *pbe = pb + cbb;
    while (pa < pae && pb < pbe) {
        char32_t ca, cb;
        const size_t na = DecodeUtf8(pa, pae, &ca), nb = DecodeUtf8(pb, pbe, &cb);
        if (na == 0 || nb == 0)
            return false;
        if (ca != cb && FoldCase(ca) != FoldCase(cb))
            return false;
        pa += na, pb += nb;
    }
    return pa == pae && pb == pbe;
}

namespace {

// Bytes of v from lo to hi, as a mask of 0xFF bytes.
__m128i InRange(__m128i v, unsigned char lo, unsigned char hi)
{
    const __m128i off = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_subs_epu8(off, _mm_set1_epi8(static_cast<char>(hi - lo))), _mm_setzero_si128());
}

__m128i Is(__m128i v, unsigned char b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b))); }

__m128i Load(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }

__m128i IsAsciiLetter(__m128i v) { return InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'); }

// A Russian small letter or capital starting at each byte, from the byte and
// the one after it.
__m128i IsSmallAt(__m128i v, __m128i n)
{
    return _mm_or_si128(_mm_and_si128(Is(v, 0xD0), InRange(n, 0xB0, 0xBF)),
                        _mm_and_si128(Is(v, 0xD1), _mm_or_si128(InRange(n, 0x80, 0x8F), Is(n, 0x91))));
}

__m128i IsCapitalAt(__m128i v, __m128i n)
{
    return _mm_and_si128(Is(v, 0xD0), _mm_or_si128(InRange(n, 0x90, 0xAF), Is(n, 0x81)));
}

// Whether the sixteen places at p, with the byte before them (vBefore, the
// bytes at p - 1) and the five after them, start no sign and hold nothing but
// ASCII, Russian letters and the typography Russian text writes: « » “ ” …
// № (signs no word holds between two letters: here one side must be a blank
// or punctuation), – — ’ and the no-break space.
bool BlockIsPlain(const unsigned char *p, __m128i vBefore)
{
    const __m128i v0 = Load(p), v1 = Load(p + 1), v2 = Load(p + 2), v3 = Load(p + 3), v4 = Load(p + 4),
                  v5 = Load(p + 5);
    const __m128i lead = InRange(v0, 0xC0, 0xFF);
    const __m128i small = IsSmallAt(v0, v1), capital = IsCapitalAt(v0, v1);
    const __m128i russianLead = _mm_or_si128(Is(v0, 0xD0), Is(v0, 0xD1));
    // Typography: two bytes after C2, three after E2.
    const __m128i c2 = Is(v0, 0xC2), e2 = _mm_and_si128(Is(v0, 0xE2), Is(v1, 0x80));
    const __m128i between2 = _mm_and_si128(c2, _mm_or_si128(Is(v1, 0xAB), Is(v1, 0xBB)));
    const __m128i blank2 = _mm_and_si128(c2, Is(v1, 0xA0));
    const __m128i inner3 = _mm_and_si128(e2, _mm_or_si128(_mm_or_si128(Is(v2, 0x93), Is(v2, 0x94)), Is(v2, 0x99)));
    const __m128i between3 = _mm_or_si128(
        _mm_and_si128(e2, _mm_or_si128(_mm_or_si128(Is(v2, 0x9C), Is(v2, 0x9D)), Is(v2, 0xA6))),
        _mm_and_si128(_mm_and_si128(Is(v0, 0xE2), Is(v1, 0x84)), Is(v2, 0x96)));
    const __m128i known = _mm_or_si128(_mm_or_si128(_mm_or_si128(small, capital), _mm_or_si128(between2, blank2)),
                                       _mm_or_si128(inner3, between3));
    __m128i bad = _mm_andnot_si128(known, lead);
    // A sign between two letters: a blank or punctuation must stand on one side.
    auto Quiet = [](__m128i v) {
        return _mm_andnot_si128(IsAsciiLetter(v), _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)));  // ASCII, no letter
    };
    const __m128i quietBefore = Quiet(vBefore);
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(quietBefore, Quiet(v2)), between2));
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(quietBefore, Quiet(v3)), between3));
    bad = _mm_or_si128(bad, _mm_and_si128(IsAsciiLetter(v0), _mm_or_si128(Is(v1, 0xD0), Is(v1, 0xD1))));
    bad = _mm_or_si128(bad, _mm_and_si128(russianLead, IsAsciiLetter(v2)));     // Latin beside Cyrillic
    bad = _mm_or_si128(bad, _mm_and_si128(small, _mm_and_si128(IsCapitalAt(v2, v3), IsCapitalAt(v4, v5))));
    return _mm_movemask_epi8(bad) == 0;
}

constexpr size_t cbBlockReach = 16 + 5;

}  // namespace

bool PlainWithoutSigns(const unsigned char *pb, size_t cb)
{
    size_t i = 0;
    // Before the first byte: a NUL, which reads as neither letter nor sign.
    for (; i + cbBlockReach <= cb; i += 16)
        if (!BlockIsPlain(pb + i, i ? Load(pb + i - 1) : _mm_slli_si128(Load(pb), 1)))
            return false;
    // The rest in a room of its own, after its last byte before it, NULs after it.
    unsigned char abTail[1 + 16 + cbBlockReach] = {};
    abTail[0] = i ? pb[i - 1] : 0;
    std::memcpy(abTail + 1, pb + i, cb - i);
    return BlockIsPlain(abTail + 1, Load(abTail)) && (cb - i <= 16 || BlockIsPlain(abTail + 17, Load(abTail + 16)));
}
