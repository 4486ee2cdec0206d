#include "ztdll/repair/evidence.h"

#include <array>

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
            if (fSign || usLanguages == 0 || (cLatin1Run >= cLatin1RunSign && !fAsciiLetter))
                ++cOdd;
            else if (fGarbled)
                ++cGarbled;
        }
        bPrevKind = KIND_BLANK;
        cPrev = ' ';
        bPendingJunk = 0;
        fNonAscii = fSign = fGarbled = fAsciiLetter = false;
        cLatin1Run = 0;
        usLanguages = usAllLanguages;
        bPrevRussian = iBoundaryClass;
        fSmallBefore = false;
        return;
    }
    fNonAscii |= c >= 0x80;
    if (bPendingJunk && fLetter)
        fSign = true;
    bPendingJunk = 0;
    const bool fPrevLetter = IsLetterKind(bPrevKind);
    switch (bKind) {
    case KIND_CONTROL:
        fSign = true;
        break;
    case KIND_BESIDE:
        fSign |= fPrevLetter;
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
        fSign = true;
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
                fSign = true;
            if (fSmallBefore && cell.bCase == bCapital && (c >= 0x80 || cPrev >= 0x80))
                fSign = true;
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
        fSmallBefore = false;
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
