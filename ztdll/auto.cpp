#include "ztdll/auto.h"

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "core/utf8.h"
#include "ztdll/detect/detect.h"

namespace {

// The code pages a text of mojibake may be in when no page reads it as
// Russian: the candidates the detector reads, in its order.
bool IsRepairPage(unsigned bForm) { return FullPageOfForm(bForm) >= 0; }

bool HasCyrillic(const unsigned char *pb, size_t cb)
{
    // Every Cyrillic character's UTF-8 starts with 0xD0..0xD4.
    for (size_t i = 0; i < cb; ++i)
        if (pb[i] >= 0xD0 && pb[i] <= 0xD4)
            return true;
    return false;
}

// Some character that CP866 cannot hold, in valid UTF-8.
bool HasNonCp866(const unsigned char *pb, size_t cb)
{
    const unsigned char *const pEnd = pb + cb;
    for (const unsigned char *p = pb; p < pEnd;) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t c;
        const size_t n = DecodeUtf8(p, pEnd, &c);
        if (n == 0)
            return false;  // a cut sample
        if (UnicodeToCp866(c) < 0 && c != 0xFEFF)
            return true;
        p += n;
    }
    return false;
}

// Whether some line of the sample is repaired, by the text's chain or its own.
bool SomeLineRepaired(const unsigned char *pb, size_t cb, const RepairChain &chain, int iSourcePage)
{
    if (chain.cLayers)
        return true;
    for (size_t i = 0; i < cb;) {
        const void *pLf = std::memchr(pb + i, '\n', cb - i);
        const size_t iEnd = pLf ? static_cast<size_t>(static_cast<const unsigned char *>(pLf) - pb) + 1 : cb;
        if (ChainForLine(chain, pb + i, iEnd - i, iSourcePage).cLayers)
            return true;
        i = iEnd;
    }
    return false;
}

// Whether a reading of the text through the page shows the signs of a wrong one.
bool ShowsSignsIn(const unsigned char *pb, size_t cb, int iPage)
{
    size_t off;
    const size_t cbSample = RepairSampleOf(pb, cb, &off);
    return ReadingShowsSigns(pb + off, cbSample, iPage);
}

void DecideRepair(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage, AutoDecision &d)
{
    size_t off;
    const size_t cbSample = RepairSampleOf(pb, cb, &off);
    d.iSourcePage = iSourcePage;
    d.chain = FindRepairChain(pb + off, cbSample, fCut || off + cbSample < cb, iSourcePage);
    d.fRepair = SomeLineRepaired(pb + off, cbSample, d.chain, iSourcePage);
}

// Mojibake of two pages saved in a third reads as Russian in no page, or
// best in a page that is not the one it is in: each page whose reading shows
// signs is tried, and the one whose repair reads best is the one it is in.
// bDetected: the page the detector named (FORM_UNKNOWN for none), whose
// decision d holds; bBaseline, without one, the page that reads the text
// best although not surely, whose reading a repair must beat. True when d
// now holds a repair.
bool DecideRepairInSomePage(const unsigned char *pb, size_t cb, bool fCut, unsigned bDetected, AutoDecision &d,
                            unsigned bBaseline = FORM_UNKNOWN)
{
    if (bDetected != FORM_UNKNOWN)
        bBaseline = bDetected;
    size_t off;
    const size_t cbSample = RepairSampleOf(pb, cb, &off);
    // What a chain must beat: the detected page's own repair, or its reading
    // as it is (correct text with one odd word is not garbled into another page's).
    RepairVerdict best;
    if (d.chain.cLayers)
        FindRepairChain(pb + off, cbSample, fCut || off + cbSample < cb, d.iSourcePage, &best);
    else if (IsRepairPage(bBaseline))
        best = ReadingVerdict(pb + off, cbSample, fCut || off + cbSample < cb, FullPageOfForm(bBaseline));
    bool fFound = d.chain.cLayers > 0;
    for (unsigned i = 0; i < cDetectPages; ++i) {
        const unsigned bForm = abDetectForms[i];
        const int iPage = FullPageOfForm(bForm);
        if (bForm == bDetected || iPage < 0 || !ReadingShowsSigns(pb + off, cbSample, iPage))
            continue;
        RepairVerdict verdict;
        const RepairChain chain = FindRepairChain(pb + off, cbSample, fCut || off + cbSample < cb, iPage, &verdict);
        if (chain.cLayers && IsBetterRepair(verdict, best)) {
            best = verdict;
            d.bForm = static_cast<uint8_t>(bForm);
            d.iSourcePage = iPage;
            d.chain = chain;
            d.fRepair = fFound = true;
        }
    }
    return fFound;
}

}  // namespace

void DecideAuto(const char *pText, size_t cb, bool fCut, AutoDecision *pDecision)
{
    AutoDecision &d = *pDecision;
    d = AutoDecision{};
    DetectResult result;
    DetectForm(pText, cb, &result);
    d.bForm = result.bForm;
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    // Mojibake of UTF-8 is valid UTF-8 that reads as junk, which the detector
    // may take for another page: the repair has the last word on valid UTF-8.
    if (result.bForm != FORM_UTF8 && result.aiScore[iDetectUtf8] != iNotCandidate && !IsWideForm(result.bForm)) {
        AutoDecision utf8;
        DecideRepair(pb, cb, fCut, -1, utf8);
        if (utf8.chain.cLayers) {
            utf8.bForm = FORM_UTF8;
            d = utf8;
            return;
        }
    }
    switch (result.bForm) {
    case FORM_UTF8: {
        const size_t cbMark = cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF ? 3 : 0;
        DecideRepair(pb + cbMark, cb - cbMark, fCut, -1, d);
        if (!d.fRepair && !HasCyrillic(pb, cb) && HasNonCp866(pb, cb))
            d.bOutcome = AUTO_LEFT_FOREIGN;
        return;
    }
    case FORM_WIN1252:
        d.bOutcome = AUTO_LEFT_WESTERN;
        return;
    case FORM_UNKNOWN:
        if (result.fOtherPage) {
            d.bOutcome = AUTO_LEFT_UNKNOWN;
            return;
        }
        // Text that two pages make Russian of is a wrong reading only where
        // the better one shows it.
        d.bUnsure = result.bUnsure;
        if (result.bUnsure && (!IsRepairPage(result.bUnsure) || !ShowsSignsIn(pb, cb, FullPageOfForm(result.bUnsure)))) {
            d.bOutcome = AUTO_LEFT_UNKNOWN;
            return;
        }
        if (DecideRepairInSomePage(pb, cb, fCut, FORM_UNKNOWN, d, result.bUnsure))
            return;
        // Valid UTF-8 of another script (Chinese, Greek) reads as Russian in
        // no page, and is UTF-8 all the same.
        if (result.aiScore[iDetectUtf8] != iNotCandidate) {
            d.bForm = FORM_UTF8;
            d.bOutcome = !HasCyrillic(pb, cb) && HasNonCp866(pb, cb) ? AUTO_LEFT_FOREIGN : AUTO_RECODED;
            return;
        }
        d.bOutcome = AUTO_LEFT_UNKNOWN;
        return;
    default:
        if (!IsRepairPage(result.bForm))
            return;
        DecideRepair(pb, cb, fCut, FullPageOfForm(result.bForm), d);
        if (ShowsSignsIn(pb, cb, FullPageOfForm(result.bForm)))
            DecideRepairInSomePage(pb, cb, fCut, result.bForm, d);
        return;
    }
}

namespace {

// Recodes text in place through a table of the program's; keeps the NUL.
void RecodeWithTable(char *pText, size_t cch, const unsigned char *pTable)
{
    unsigned char *pb = reinterpret_cast<unsigned char *>(pText);
    for (size_t i = 0; i < cch; ++i)
        pb[i] = pTable[pb[i]];
    pText[cch] = '\0';
}

}  // namespace

uint8_t DetectAndRecodeInPlace(char *pszText, uint32_t *pcch)
{
    if (!pszText || !pcch)
        return AUTO_LEFT_UNKNOWN;
    size_t cch = strnlen(pszText, *pcch);
    AutoDecision d;
    DecideAuto(pszText, cch, false, &d);
    *pcch = static_cast<uint32_t>(cch);
    if (d.bOutcome != AUTO_RECODED)
        return d.bOutcome;
    RepairChain chain;
    if (d.fRepair && RepairToCp866InPlace(pszText, &cch, d.iSourcePage, &chain)) {
        *pcch = static_cast<uint32_t>(cch);
        return AUTO_RECODED;
    }
    if (d.bForm == FORM_UTF8) {
        if (FindInvalidUtf8(pszText, cch) != cch)
            return AUTO_LEFT_INVALID;
        cch = Utf8ToCp866(pszText, cch, pszText).cchOut;
        pszText[cch] = '\0';
        *pcch = static_cast<uint32_t>(cch);
    } else if (IsCodePageForm(d.bForm) && d.bForm != FORM_CYR866) {
        RecodeWithTable(pszText, cch, Cp866TableOfForm(d.bForm));
    }
    return AUTO_RECODED;
}

namespace {

unsigned char *PutUtf8Of(unsigned char *po, char32_t c)
{
    if (c < 0x80) {
        *po++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *po++ = static_cast<unsigned char>(0xC0 | c >> 6);
        *po++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        *po++ = static_cast<unsigned char>(0xE0 | c >> 12);
        *po++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *po++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return po;
}

}  // namespace

bool DecideDesktopText(const char *pIn, uint32_t *pcb, char *pOut)
{
    const size_t cb = *pcb;
    std::string sOut;
    RepairChain chain;
    size_t offInvalid = 0;
    if (RepairUtf8(pIn, cb, &sOut, &chain, &offInvalid)) {
        std::memcpy(pOut, sOut.data(), sOut.size());
        pOut[sOut.size()] = '\0';
        *pcb = static_cast<uint32_t>(sOut.size());
        return true;
    }
    if (offInvalid == cb)
        return false;
    // 8-bit bytes: read in the code page they are in, repaired where they show it.
    AutoDecision d;
    DecideAuto(pIn, cb, false, &d);
    if (d.bOutcome != AUTO_RECODED || !IsCodePageForm(d.bForm))
        return false;
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pIn);
    sOut.clear();
    if (d.fRepair) {
        for (size_t i = 0; i < cb;) {
            const void *pLf = std::memchr(pb + i, '\n', cb - i);
            const size_t iEnd = pLf ? static_cast<size_t>(static_cast<const unsigned char *>(pLf) - pb) + 1 : cb;
            RepairChain used;
            RepairLine(d.chain, pb + i, iEnd - i, d.iSourcePage, sOut, &used);
            i = iEnd;
        }
    } else {
        sOut.resize(3 * cb);
        unsigned char *const pStart = reinterpret_cast<unsigned char *>(&sOut[0]);
        unsigned char *po = pStart;
        const int iPage = FullPageOfForm(d.bForm);
        const unsigned char *pTable = iPage < 0 ? Cp866TableOfForm(d.bForm) : nullptr;
        for (size_t i = 0; i < cb; ++i)
            po = PutUtf8Of(po, iPage >= 0 ? FullPageToUnicode(static_cast<unsigned>(iPage), pb[i])
                                          : aCp866ToUnicode[pTable[pb[i]]]);
        sOut.resize(static_cast<size_t>(po - pStart));
    }
    std::memcpy(pOut, sOut.data(), sOut.size());
    pOut[sOut.size()] = '\0';
    *pcb = static_cast<uint32_t>(sOut.size());
    return true;
}
