// The detector's readings of every candidate code page. A page is read whole,
// as published, so that its typographic signs and its undefined bytes are
// evidence too; what is recoded afterwards is the program's own table.
#include <cstring>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "recode/recode.h"
#include "recode/tables.h"
#include "ztdll/detect/detect.h"
#include "ztdll/detect/score.h"

const uint8_t abDetectForms[cDetectForms] = {FORM_CYR866, FORM_WIN1251, FORM_KOI8R, FORM_ISO,
                                             FORM_MAC,    FORM_EBCDIC,  FORM_UTF8};

namespace {

// The published page of each 8-bit candidate; the EBCDIC has none.
constexpr uint8_t abFullPages[cDetectPages] = {PAGE_CP866, PAGE_WINDOWS1251, PAGE_KOI8R,
                                               PAGE_ISO88595, PAGE_MACCYRILLIC, cFullPages};

bool IsLatinLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The model's typographic signs, in its order.
constexpr char32_t acSigns[cModelSigns] = {0x00AB, 0x00BB, 0x201C, 0x201D, 0x201E, 0x2018,
                                           0x2019, 0x2014, 0x2013, 0x2026, 0x2022, 0x2116};

uint8_t SignCell(char32_t c)
{
    for (unsigned i = 0; i < cModelSigns; ++i)
        if (acSigns[i] == c)
            return static_cast<uint8_t>(bCellFirstSign + i);
    if (c == 0x00A0)
        return bCellSpace;
    // Signs a Russian text holds now and then: section, paragraph (after a
    // heading), degree, plus-minus, middle dot.
    if (c == 0x00A7 || c == 0x00B6 || c == 0x00B0 || c == 0x00B1 || c == 0x00B7)
        return bCellStraySign;
    return bCellBoundary | bCellJunk;
}

uint8_t CharacterCell(char32_t c, bool fLatinClass)
{
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<uint8_t>((c - 0x410) | bCellCapital);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<uint8_t>(c - 0x430);
    if (c == 0x401)
        return 32 | bCellCapital;
    if (c == 0x451)
        return 32;
    // A letter of another Cyrillic language (і ї є ґ ў ј...): no Russian
    // letter, but no junk either, and its case shows as a Russian letter's
    // does.
    if ((c >= 0x400 && c <= 0x40F) || c == 0x490)
        return bCellStraySign | bCellCapital;
    if ((c >= 0x450 && c <= 0x45F) || c == 0x491)
        return bCellStraySign;
    if (c == '.' || c == '!' || c == '?' || c == '\n' || c == '\r')
        return bCellSentenceEnd;
    if (IsLatinLetter(c))
        return fLatinClass ? bCellLatin : bCellBoundary;
    if (c == ' ' || c == '\t')
        return bCellSpace;
    if (c >= '0' && c <= '9')
        return fLatinClass ? bCellDigit : bCellBoundary;
    if (c < 0x80)
        return bCellBoundary;
    if (c <= 0x9F)
        return bCellUndefined | bCellJunk;
    return SignCell(c);
}

uint8_t Cp866Cell(unsigned char c) { return CharacterCell(aCp866ToUnicode[c], true); }

bool IsEbcdicSpace(unsigned b) { return b == 0x40 || b == 0x15 || b == 0x25; }

// The Cyrillic EBCDIC as the program's table reads it: it writes letters that
// look Latin as Latin letters, read back here as the Cyrillic ones.
uint8_t EbcdicCell(const unsigned char *pTable, unsigned b, const uint8_t abCp866Cells[256])
{
    unsigned char c = pTable[b];
    if (const char *pLatin = c ? std::strchr(szLatinLookalikes, c) : nullptr)
        c = static_cast<unsigned char>(szCyrLookalikes[pLatin - szLatinLookalikes]);
    uint8_t bCell = abCp866Cells[c];
    if ((bCell & bCellClassMask) == bCellLatin || (bCell & bCellClassMask) == bCellDigit)
        bCell = bCellBoundary;
    if (!IsLetterCell(bCell) && c == 0x20 && !IsEbcdicSpace(b))
        bCell |= bCellJunk;
    return bCell;
}

DetectTables BuildDetectTables()
{
    DetectTables tables;
    for (unsigned c = 0; c < 256; ++c)
        tables.abCp866Cells[c] = Cp866Cell(static_cast<unsigned char>(c));
    for (unsigned iPage = 0; iPage < cDetectPages; ++iPage) {
        const unsigned char *pTable = PageTable(iPage);
        for (unsigned b = 0; b < 256; ++b) {
            uint8_t bCell;
            if (abFullPages[iPage] == cFullPages) {
                bCell = EbcdicCell(pTable, b, tables.abCp866Cells);
            } else {
                // Where the page has no sign or letter of Russian text, a
                // letter of the program's own table counts too (its Macintosh
                // ё is Windows-1251's, where the published page has ® and ј).
                bCell = CharacterCell(FullPageToUnicode(abFullPages[iPage], b), true);
                if (((bCell & bCellJunk) || (bCell & bCellClassMask) == bCellStraySign) &&
                    IsLetterCell(tables.abCp866Cells[pTable[b]]))
                    bCell = tables.abCp866Cells[pTable[b]];
            }
            tables.aabPageCells[iPage][b] = bCell;
        }
        BuildReverseTable(pTable, tables.aabReverse[iPage]);
    }
    return tables;
}

}  // namespace

const unsigned char *PageTable(unsigned iPage) { return BuiltinCodeTable(CodeIdOf(abDetectForms[iPage])); }

const DetectTables &GetDetectTables()
{
    static const DetectTables tables = BuildDetectTables();
    return tables;
}

void ScoreBytes(const uint8_t abCells[256], const unsigned char *pb, size_t cb, Tally *pTally)
{
    Tally tally = *pTally;
    for (size_t i = 0; i < cb; ++i)
        FeedCell(tally, abCells[pb[i]]);
    *pTally = tally;
}
