// One wrong recoding: Russian text in one code page whose bytes were read as
// another and written out again (KOI8-R taken for Windows-1251 and saved as
// UTF-8, say). Undoing it is tried only when the text reads badly as it is,
// and kept only when the undone text reads as good Russian by a wide margin:
// correct text must never be "repaired".
#include "core/forms.h"
#include "ztdll/detect/score.h"

namespace {

constexpr size_t cbRepairSample = 4096;
constexpr uint32_t cRepairMinLetters = 12;
// Per letter, in 1/16 bit: the detected reading is weak below the first; a
// repair needs at least the second and must gain the third.
constexpr int32_t iRepairWeakPerLetter = 16;
constexpr int32_t iRepairGoodPerLetter = iGoodRussianPerLetter;
constexpr int32_t iRepairGainPerLetter = 16;

// Cells by CP866 byte of text that was bTrue's bytes read as bRead.
void BuildUndoCells(unsigned iRead, unsigned iTrue, uint8_t abCells[256])
{
    const DetectTables &tables = GetDetectTables();
    const unsigned char *pTrue = PageTable(iTrue);
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned r = tables.aabReverse[iRead][c];
        const bool fLost = r == 0x20 && c != 0x20;
        uint8_t bCell = tables.abCp866Cells[pTrue[r]];
        if (!IsLetterCell(bCell) && (fLost || r >= 0x80))
            bCell |= bCellJunk;
        abCells[c] = bCell;
    }
}

int32_t ScoreUndone(const unsigned char *pb, size_t cb, bool fCut, unsigned iDetected, const uint8_t abUndo[256],
                    uint32_t *pcLetters)
{
    Tally tally;
    if (iDetected == iDetectUtf8) {
        if (!ScoreUtf8(pb, cb, fCut, abUndo, &tally, nullptr))
            return iNotCandidate;
    } else {
        uint8_t abCells[256];
        const unsigned char *pPage = PageTable(iDetected);
        for (unsigned b = 0; b < 256; ++b) {
            uint8_t bCell = abUndo[pPage[b]];
            if (!IsLetterCell(bCell) && b >= 0x80)
                bCell |= bCellJunk;
            abCells[b] = bCell;
        }
        ScoreBytes(abCells, pb, cb, &tally);
    }
    FinishTally(tally);
    *pcLetters = tally.cLetters;
    return tally.iScore;
}

}  // namespace

void FindRepair(const unsigned char *pb, size_t cb, bool fCut, DetectResult *pResult)
{
    DetectResult &result = *pResult;
    unsigned iDetected = 0;
    while (abDetectForms[iDetected] != result.bForm)
        ++iDetected;
    if (result.bForm == FORM_EBCDIC)
        return;
    if (cb > cbRepairSample) {
        cb = cbRepairSample;
        fCut = true;
    }
    Tally direct;
    if (iDetected == iDetectUtf8)
        ScoreUtf8(pb, cb, fCut, GetDetectTables().abCp866Cells, &direct, nullptr);
    else
        ScoreBytes(GetDetectTables().aabPageCells[iDetected], pb, cb, &direct);
    FinishTally(direct);
    const int32_t cLetters = static_cast<int32_t>(direct.cLetters);
    if (cLetters < static_cast<int32_t>(cRepairMinLetters) || direct.iScore >= iRepairWeakPerLetter * cLetters)
        return;

    // Text that reads badly in every code page may have been saved in any of
    // them after the wrong reading: each is tried.
    int32_t iBest = direct.iScore + iRepairGainPerLetter * cLetters;
    for (unsigned iSaved = 0; iSaved < cDetectForms; ++iSaved) {
        if (abDetectForms[iSaved] == FORM_EBCDIC || result.aiScore[iSaved] == iNotCandidate)
            continue;
        for (unsigned iRead = 0; iRead < cDetectPages; ++iRead) {
            for (unsigned iTrue = 0; iTrue < cDetectPages; ++iTrue) {
                if (iRead == iTrue || abDetectForms[iRead] == FORM_EBCDIC || abDetectForms[iTrue] == FORM_EBCDIC)
                    continue;
                uint8_t abUndo[256];
                BuildUndoCells(iRead, iTrue, abUndo);
                uint32_t cUndoneLetters = 0;
                const int32_t iUndone = ScoreUndone(pb, cb, fCut, iSaved, abUndo, &cUndoneLetters);
                if (iUndone > iBest && cUndoneLetters >= cRepairMinLetters &&
                    iUndone >= iRepairGoodPerLetter * static_cast<int32_t>(cUndoneLetters)) {
                    iBest = iUndone;
                    result.bForm = abDetectForms[iSaved];
                    result.bRepairRead = abDetectForms[iRead];
                    result.bRepairTrue = abDetectForms[iTrue];
                    result.iRepairScore = iUndone;
                }
            }
        }
    }
}
