// The detector: which reading of the bytes makes the most Russian text.
#include "ztdll/detect.h"

#include <cstring>

#include "core/bridge.h"
#include "core/forms.h"
#include "ztdll/detect_score.h"
#include "ztdll/repair.h"

namespace {

// A long text is judged by a sample from its first non-ASCII byte on: that
// much Russian leaves no doubt, and the rest is only recoded.
constexpr size_t cbSample = 64 * 1024;
constexpr size_t cbSampleLeadIn = 64;

// Western text that the bridge took for 8-bit Russian stays as the bridge
// made it unless some reading of its bytes is plainly Russian.
constexpr uint32_t cWesternMinLetters = 4;

bool ReadsAsRussian(const DetectResult &result)
{
    if (result.bForm == FORM_UTF8 || result.bForm == FORM_ASCII)
        return false;
    unsigned i = 0;
    while (abDetectForms[i] != result.bForm)
        ++i;
    return result.acLetters[i] >= cWesternMinLetters &&
           result.aiScore[i] >= iGoodRussianPerLetter * static_cast<int32_t>(result.acLetters[i]);
}

// The Cyrillic EBCDIC has no place for ASCII's controls or its space: a text
// with any of them, line ends aside, is not in it.
bool MayBeEbcdic(const unsigned char *pb, size_t cb)
{
    for (size_t i = 0; i < cb; ++i)
        if (pb[i] > 0 && pb[i] < 0x40 && pb[i] != 0x15 && pb[i] != 0x25)
            return false;
    return true;
}

unsigned BestPage(const DetectResult &result, bool fWithUtf8)
{
    unsigned iBest = 0;
    for (unsigned i = 1; i < cDetectForms; ++i)
        if ((fWithUtf8 || i != iDetectUtf8) && result.aiScore[i] > result.aiScore[iBest])
            iBest = i;
    return iBest;
}

unsigned PageIndexOf(unsigned bForm)
{
    for (unsigned i = 0; i < cDetectForms; ++i)
        if (abDetectForms[i] == bForm)
            return i;
    return cDetectForms;
}

// The table that takes the text's bytes to CP866: the code page's own, or
// after it the undoing of a wrong recoding (written back as bRead, read as
// bTrue).
void BuildRecodeTable(const unsigned char *pFirst, const DetectResult &result, unsigned char abTable[256])
{
    const DetectTables &tables = GetDetectTables();
    const unsigned iRead = PageIndexOf(result.bRepairRead), iTrue = PageIndexOf(result.bRepairTrue);
    for (unsigned b = 0; b < 256; ++b) {
        unsigned char c = pFirst ? pFirst[b] : static_cast<unsigned char>(b);
        if (result.bRepairRead)
            c = PageTable(iTrue)[tables.aabReverse[iRead][c]];
        abTable[b] = c;
    }
    abTable[0] = 0;
}

void RecodeWithTable(char *pText, size_t cch, const unsigned char abTable[256])
{
    unsigned char *pb = reinterpret_cast<unsigned char *>(pText);
    for (size_t i = 0; i < cch; ++i)
        pb[i] = abTable[pb[i]];
}

}  // namespace

void DetectForm(const char *pText, size_t cch, DetectResult *pResult)
{
    DetectResult &result = *pResult;
    std::memset(&result, 0, sizeof result);
    for (int32_t &iScore : result.aiScore)
        iScore = iNotCandidate;
    result.bForm = FORM_ASCII;

    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    size_t iFirstHigh = 0;
    while (iFirstHigh < cch && pb[iFirstHigh] < 0x80)
        ++iFirstHigh;
    if (iFirstHigh == cch)
        return;
    const size_t iStart = iFirstHigh > cbSampleLeadIn ? iFirstHigh - cbSampleLeadIn : 0;
    const size_t cb = cch - iStart < cbSample ? cch - iStart : cbSample;
    const unsigned char *pSample = pb + iStart;
    const bool fCut = iStart + cb < cch;

    const DetectTables &tables = GetDetectTables();
    const bool fEbcdicPossible = MayBeEbcdic(pSample, cb);
    for (unsigned iPage = 0; iPage < cDetectPages; ++iPage) {
        if (abDetectForms[iPage] == FORM_EBCDIC && !fEbcdicPossible)
            continue;
        Tally tally;
        ScoreBytes(tables.aabPageCells[iPage], pSample, cb, &tally);
        FinishTally(tally);
        result.aiScore[iPage] = tally.iScore;
        result.acLetters[iPage] = tally.cLetters;
    }
    Tally utf8;
    uint32_t cMultibyte = 0;
    if (ScoreUtf8(pSample, cb, fCut, tables.abCp866Cells, &utf8, &cMultibyte) && cMultibyte > 0) {
        FinishTally(utf8);
        result.aiScore[iDetectUtf8] = utf8.iScore;
        result.acLetters[iDetectUtf8] = utf8.cLetters;
    }

    // Valid UTF-8 with nothing implausible in it is UTF-8 whatever it says.
    const bool fCleanUtf8 = result.aiScore[iDetectUtf8] != iNotCandidate && utf8.cJunk == 0;
    const unsigned iBest = fCleanUtf8 ? iDetectUtf8 : BestPage(result, true);
    if (result.acLetters[iBest] == 0 && iBest != iDetectUtf8)
        return;
    result.bForm = abDetectForms[iBest];
    FindRepair(pSample, cb, fCut, pResult);
}

size_t ApplyDetection(char *pText, size_t cch, const DetectResult &result)
{
    unsigned bForm = result.bForm;
    if (bForm == FORM_UTF8) {
        const Utf8Import import = Utf8ToCp866(pText, cch, pText);
        if (import.fValid) {
            cch = import.cchOut;
            // The bridge took the text for 8-bit Russian shown in a Western
            // code page ("Ïðèâåò") and gave back those 8-bit bytes.
            if (import.fWindows1252) {
                pText[cch] = '\0';
                DetectResult inner;
                DetectForm(pText, cch, &inner);
                return ReadsAsRussian(inner) ? ApplyDetection(pText, cch, inner) : cch;
            }
            if (result.bRepairRead) {
                unsigned char abTable[256];
                BuildRecodeTable(nullptr, result, abTable);
                RecodeWithTable(pText, cch, abTable);
            }
            pText[cch] = '\0';
            return cch;
        }
        // Invalid past the sample: the best 8-bit reading, without repair.
        DetectResult plain = result;
        plain.bRepairRead = plain.bRepairTrue = 0;
        bForm = abDetectForms[BestPage(plain, false)];
        unsigned char abTable[256];
        BuildRecodeTable(PageTable(PageIndexOf(bForm)), plain, abTable);
        RecodeWithTable(pText, cch, abTable);
    } else if (bForm != FORM_ASCII && (bForm != FORM_CYR866 || result.bRepairRead)) {
        unsigned char abTable[256];
        BuildRecodeTable(PageTable(PageIndexOf(bForm)), result, abTable);
        RecodeWithTable(pText, cch, abTable);
    }
    pText[cch] = '\0';
    return cch;
}

void DetectAndRecodeInPlace(char *pszText, uint32_t *pcch)
{
    if (!pszText || !pcch)
        return;
    const size_t cch = strnlen(pszText, *pcch);
    if (RepairDetectedInPlace(pszText, cch, pcch))
        return;
    DetectResult result;
    DetectForm(pszText, cch, &result);
    *pcch = static_cast<uint32_t>(ApplyDetection(pszText, cch, result));
}
