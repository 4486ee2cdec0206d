// The detector's readings of every candidate code page, derived once from the
// program's own code-page tables so that what is scored is what is recoded.
#include <cstring>

#include "core/forms.h"
#include "recode/recode.h"
#include "recode/tables.h"
#include "ztdll/detect.h"
#include "ztdll/detect_score.h"

const uint8_t abDetectForms[cDetectForms] = {FORM_CYR866, FORM_WIN1251, FORM_KOI8R, FORM_ISO,
                                             FORM_MAC,    FORM_EBCDIC,  FORM_UTF8};

namespace {

// The Cyrillic EBCDIC writes letters that look Latin as Latin letters: read
// them back as the Cyrillic ones. ISO-8859-5's own Ё (0xA1) counts as Ё,
// although recoding turns it into a box-drawing character.
constexpr unsigned char bIsoOwnCapitalYo = 0xA1;
constexpr unsigned char bCp866CapitalYo = 0xF0;

uint8_t Cp866Cell(unsigned char c)
{
    if (c >= 0x80 && c <= 0x9F)
        return static_cast<uint8_t>((c - 0x80) | bCellCapital);
    if (c >= 0xA0 && c <= 0xAF)
        return static_cast<uint8_t>(c - 0xA0);
    if (c >= 0xE0 && c <= 0xEF)
        return static_cast<uint8_t>(c - 0xE0 + 16);
    if (c == 0xF0)
        return 32 | bCellCapital;
    if (c == 0xF1)
        return 32;
    if (c == '.' || c == '!' || c == '?' || c == '\n' || c == '\r')
        return bCellSentenceEnd;
    return c >= 0x80 ? (bCellBoundary | bCellJunk) : bCellBoundary;
}

bool IsEbcdicSpace(unsigned b) { return b == 0x40 || b == 0x15 || b == 0x25; }

DetectTables BuildDetectTables()
{
    DetectTables tables;
    for (unsigned c = 0; c < 256; ++c)
        tables.abCp866Cells[c] = Cp866Cell(static_cast<unsigned char>(c));
    for (unsigned iPage = 0; iPage < cDetectPages; ++iPage) {
        const unsigned char *pTable = PageTable(iPage);
        const bool fEbcdic = abDetectForms[iPage] == FORM_EBCDIC;
        for (unsigned b = 0; b < 256; ++b) {
            unsigned char c = pTable[b];
            if (fEbcdic)
                if (const char *pLatin = c ? std::strchr(szLatinLookalikes, c) : nullptr)
                    c = static_cast<unsigned char>(szCyrLookalikes[pLatin - szLatinLookalikes]);
            if (abDetectForms[iPage] == FORM_ISO && b == bIsoOwnCapitalYo)
                c = bCp866CapitalYo;
            uint8_t bCell = tables.abCp866Cells[c];
            const bool fStrayByte = fEbcdic ? (c == 0x20 && !IsEbcdicSpace(b)) : b >= 0x80;
            if (!IsLetterCell(bCell) && fStrayByte)
                bCell |= bCellJunk;
            tables.aabPageCells[iPage][b] = bCell;
        }
        std::memset(tables.aabReverse[iPage], 0x20, 256);
        for (int b = 255; b >= 0; --b)
            tables.aabReverse[iPage][pTable[b]] = static_cast<uint8_t>(b);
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
