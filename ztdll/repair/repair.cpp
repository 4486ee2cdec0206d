// The repair: every chain of at most two wrong readings is tried on a sample
// by streaming the text through the undoing of each reading, and kept only
// when the bytes are exactly what those readings leave and the undone text
// reads as Russian by a wide margin over the text as it is.
#include "ztdll/repair/repair.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/layers.h"
#include "ztdll/repair/score.h"

namespace {

using namespace repair;

constexpr size_t cbRepairSample = 4096;
// Per letter, in 1/16 bit: what the undone text must score at least, and by
// how much it must beat the text as it is (more for a reading between two
// Cyrillic pages, whose bytes any Cyrillic text fits, and for a second layer).
// The margin decides: Russian text read through a wrong pair of Cyrillic
// pages gains at most 5 on the training text, real mojibake 40 and more.
// Bytes that are exactly valid UTF-8 under a wrong reading are evidence
// enough that short words ("Ёж", rare in the model) need only read better
// than they are; every undone text must be almost free of junk.
constexpr int32_t iRepairGoodPerLetter = -8;
// Where the text as it is holds no Russian letter at all (box drawing,
// accented Latin), an 8-bit reading makes every letter out of signs, and
// box drawing read across two pages gives words of capitals ("ВААГ"): such
// a reading must read better than a wrong one can.
constexpr int32_t iRepairGoodFromNoLetters = 0;
constexpr uint32_t cRepairLettersPerJunk = 8;
constexpr int32_t iRepairGainUtf8 = 8;
constexpr int32_t iRepairGain8Bit = 20;
constexpr int32_t iRepairGainSecond = 8;
constexpr uint32_t cRepairMinLetters = 2;
constexpr uint32_t cRepairMinLetters8Bit = 5;  // two letters of any Cyrillic read as others can look right
// Text that reads this well, almost free of junk, is taken as correct at once.
constexpr int32_t iRepairCorrectPerLetter = 24;

RepairTally ScoreChain(const RepairLayer *pLayers, unsigned cLayers, const unsigned char *pb, size_t cb, bool fCut,
                       bool *pfFits, int iSourcePage)
{
    RepairTally tally;
    auto sink = [&tally](char32_t c) { tally.Feed(c); };
    *pfFits = RunChain(pLayers, cLayers, pb, cb, fCut, sink, iSourcePage);
    tally.Finish();
    return tally;
}

// A character Russian text seldom holds (a foreign letter, an arrow) does
// not make a line that reads this well mojibake: no wrong reading leaves so
// good a text around it.
bool ReadsCorrect(const RepairTally &tally)
{
    const int32_t iWithoutJunk = tally.iScore + static_cast<int32_t>(tally.cJunk) * iRepairJunkPenalty;
    return tally.cJunk * cRepairLettersPerJunk <= tally.cLetters && tally.cLetters >= cRepairMinLetters &&
           iWithoutJunk >= iRepairCorrectPerLetter * static_cast<int32_t>(tally.cLetters);
}

// The best chain for the text, or none. A second layer must earn its place
// over the best single one. 8-bit text (iSourcePage) is CP866 text that
// came from the desktop: only a reading between two other pages is looked
// for, as which page 8-bit bytes are in is the detector's question.
RepairChain ChooseChain(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage = -1)
{
    RepairChain best;
    bool fFits;
    const RepairTally asIs = ScoreChain(nullptr, 0, pb, cb, fCut, &fFits, iSourcePage);
    if (ReadsCorrect(asIs) || (iSourcePage >= 0 && asIs.cJunk > 0))
        return best;
    // Letters come only from non-ASCII characters, one each through a reading
    // of single bytes, one for two or more through UTF-8: a text with too few
    // of them (an English line with a pilcrow) gives no chain its letters.
    size_t cHigh = 0;
    for (size_t i = 0; i < cb; ++i)
        cHigh += pb[i] >= 0x80 && (iSourcePage >= 0 || (pb[i] & 0xC0) != 0x80);
    int32_t iBest = INT32_MIN;
    const int32_t iGood8Bit = asIs.cLetters ? iRepairGoodPerLetter : iRepairGoodFromNoLetters;
    auto Consider = [&](const RepairLayer *pLayers, unsigned cLayers) {
        if (iSourcePage >= 0 && (cLayers > 1 || pLayers[0].fUtf8 || pLayers[0].iRead == iSourcePage))
            return false;
        const bool fSomeUtf8 = pLayers[0].fUtf8 || (cLayers > 1 && pLayers[1].fUtf8);
        const bool fOnlyUtf8 = pLayers[0].fUtf8 && (cLayers == 1 || pLayers[1].fUtf8);
        if ((fSomeUtf8 ? cHigh / 2 : cHigh) < (fOnlyUtf8 ? cRepairMinLetters : cRepairMinLetters8Bit))
            return false;  // nor can a second layer after it
        const RepairTally tally = ScoreChain(pLayers, cLayers, pb, cb, fCut, &fFits, iSourcePage);
        if (!fFits)
            return false;
        if (tally.cLetters < cRepairMinLetters)
            return true;
        const int32_t cLetters = static_cast<int32_t>(tally.cLetters);
        bool fAllUtf8 = true;
        for (unsigned i = 0; i < cLayers; ++i)
            fAllUtf8 &= pLayers[i].fUtf8;
        if (tally.cJunk * cRepairLettersPerJunk > tally.cLetters ||
            (!fAllUtf8 && (tally.iScore < iGood8Bit * cLetters || tally.cLetters < cRepairMinLetters8Bit)))
            return true;
        const int32_t iGain = (fAllUtf8 ? iRepairGainUtf8 : iRepairGain8Bit) +
                              (cLayers > 1 ? iRepairGainSecond : 0);
        // Scores of texts of different length are compared per letter.
        const int64_t iNeed = static_cast<int64_t>(asIs.iScore) * cLetters / (asIs.cLetters ? asIs.cLetters : 1);
        if (asIs.cLetters && tally.iScore < iNeed + iGain * cLetters)
            return true;
        // Chains are compared by the whole score, so that a reading which turns
        // a letter into a sign ("«начение") does not win by its average.
        int32_t iTotal = tally.iScore;
        if (cLayers > 1 && best.cLayers == 1)
            iTotal -= iRepairGainSecond * cLetters;
        if (iTotal > iBest) {
            iBest = iTotal;
            best.cLayers = static_cast<uint8_t>(cLayers);
            best.aLayers[0] = pLayers[0];
            best.aLayers[1] = cLayers > 1 ? pLayers[1] : RepairLayer{};
        }
        return true;
    };
    RepairLayer aPair[2];
    bool afFits[cMaxLayerKinds];
    for (unsigned i = 0; i < cLayerKinds; ++i) {
        aPair[0] = LayerKind(i);
        afFits[i] = Consider(aPair, 1);
    }
    for (unsigned i = 0; i < cLayerKinds; ++i) {
        aPair[0] = LayerKind(i);
        if (!afFits[i] || iSourcePage >= 0)
            continue;
        for (unsigned j = 0; j < cLayerKinds; ++j) {
            aPair[1] = LayerKind(j);
            if (aPair[0].fUtf8 || aPair[1].fUtf8)
                Consider(aPair, 2);
        }
    }
    return best;
}

bool HasHighByte(const unsigned char *pb, size_t cb)
{
    for (size_t i = 0; i < cb; ++i)
        if (pb[i] >= 0x80)
            return true;
    return false;
}

// The sample a long text is judged by: from a little before its first
// non-ASCII byte, ended at a line end where one is near.
size_t SampleOf(const unsigned char *pb, size_t cb, size_t *poff)
{
    size_t iFirst = 0;
    while (iFirst < cb && pb[iFirst] < 0x80)
        ++iFirst;
    const size_t off = iFirst > 64 ? iFirst - 64 : 0;
    size_t cbSample = cb - off < cbRepairSample ? cb - off : cbRepairSample;
    if (off + cbSample < cb) {
        size_t iEnd = cbSample;
        while (iEnd > cbSample / 2 && pb[off + iEnd - 1] != '\n')
            --iEnd;
        if (iEnd > cbSample / 2)
            cbSample = iEnd;
    }
    *poff = off;
    return cbSample;
}

// Appends the undone text.
bool ApplyChain(const RepairChain &chain, const unsigned char *pb, size_t cb, std::string &sOut)
{
    // Left uninitialised, so that only the pages written are ever touched.
    unsigned char *apStage[2] = {nullptr, nullptr};
    bool fFits = true;
    for (unsigned i = 0; i < chain.cLayers && fFits; ++i) {
        apStage[i] = static_cast<unsigned char *>(std::malloc(cb + cb / 2 + 4));
        if (!apStage[i])
            throw std::bad_alloc();
        fFits = UndoLayer(chain.aLayers[i], pb, cb, apStage[i], &cb);
        pb = apStage[i];
    }
    if (fFits)
        sOut.append(reinterpret_cast<const char *>(pb), cb);
    std::free(apStage[0]);
    std::free(apStage[1]);
    return fFits;
}

// Mixed text: each line with junk gets its own chain, the whole text's one
// tried first.
bool RepairByLine(const unsigned char *pb, size_t cb, const RepairChain &whole, std::string *psOut,
                  RepairChain *pChain, bool fJunk)
{
    // --- issue 24 hook: repairs beyond code pages, line by line, where no
    // chain applies; a first look leaves correct text without a copy.
    if (!fJunk && !TextNeedsBeyondPages(pb, cb, false))
        return false;
    std::string sOut;
    sOut.reserve(cb);
    bool fRepaired = false, fChained = false;
    for (size_t i = 0; i < cb;) {
        size_t iEnd = i;
        while (iEnd < cb && pb[iEnd] != '\n')
            ++iEnd;
        if (iEnd < cb)
            ++iEnd;
        const unsigned char *pLine = pb + i;
        const size_t cbLine = iEnd - i;
        i = iEnd;
        const size_t cchBefore = sOut.size();
        const bool fLineJunk = fJunk && HasJunk(pLine, cbLine);
        if (fLineJunk) {
            RepairChain chain = ChooseChain(pLine, cbLine, false);
            if (whole.cLayers && chain.cLayers && ApplyChain(whole, pLine, cbLine, sOut)) {
                chain = whole;
            } else {
                sOut.resize(cchBefore);
                if (chain.cLayers && !ApplyChain(chain, pLine, cbLine, sOut)) {
                    sOut.resize(cchBefore);
                    chain.cLayers = 0;
                }
            }
            if (chain.cLayers) {
                if (!fChained) {
                    const uint8_t bBeyond = pChain->bBeyond;
                    *pChain = chain;
                    pChain->bBeyond = bBeyond;
                }
                fRepaired = fChained = true;
                continue;
            }
        }
        // --- issue 24 hook: a line no chain explains
        if (const uint8_t bBeyond = RepairLineBeyondPages(pLine, cbLine, fLineJunk, &sOut)) {
            pChain->bBeyond |= bBeyond;
            fRepaired = true;
            continue;
        }
        sOut.append(reinterpret_cast<const char *>(pLine), cbLine);
    }
    if (!fRepaired)
        return false;
    pChain->fByLine = fChained;
    *psOut = std::move(sOut);
    return true;
}

}  // namespace

size_t FindInvalidUtf8(const char *pText, size_t cb)
{
    bool fJunk;
    return ScanUtf8(reinterpret_cast<const unsigned char *>(pText), cb, &fJunk);
}

bool RepairUtf8(const char *pText, size_t cb, std::string *psOut, RepairChain *pChain, size_t *poffInvalid)
{
    *pChain = RepairChain{};
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    bool fJunk;
    const size_t offInvalid = ScanUtf8(pb, cb, &fJunk);
    if (poffInvalid)
        *poffInvalid = offInvalid;
    if (offInvalid != cb)
        return false;
    // A byte order mark stays in front of the text; the readings never made it.
    const size_t cbMark = cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF ? 3 : 0;
    pb += cbMark, cb -= cbMark;
    size_t off;
    const size_t cbSample = SampleOf(pb, cb, &off);
    const RepairChain chain =
        HasHighByte(pb, cb) ? ChooseChain(pb + off, cbSample, off + cbSample < cb) : RepairChain{};  // issue 24 hook
    std::string sOut(pText, cbMark);
    if (chain.cLayers && ApplyChain(chain, pb, cb, sOut)) {
        *pChain = chain;
        *psOut = std::move(sOut);
        return true;
    }
    sOut.resize(cbMark);
    if (!RepairByLine(pb, cb, chain, &sOut, pChain, fJunk))  // issue 24 hook: fJunk now inside
        return false;
    psOut->assign(pText, cbMark);
    psOut->append(sOut);
    return true;
}

bool RepairUtf8ToCp866InPlace(char *pText, size_t *pcch, RepairChain *pChain)
{
    *pChain = RepairChain{};
    unsigned char *pb = reinterpret_cast<unsigned char *>(pText);
    size_t cb = *pcch;
    if (cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF)
        pb += 3, cb -= 3;
    if (!HasHighByte(pb, cb) || FindInvalidUtf8(reinterpret_cast<char *>(pb), cb) != cb)
        return false;
    size_t off;
    const size_t cbSample = SampleOf(pb, cb, &off);
    const RepairChain chain = ChooseChain(pb + off, cbSample, off + cbSample < cb);
    if (!chain.cLayers)
        return false;
    auto none = [](char32_t) {};
    if (!RunChain(chain.aLayers, chain.cLayers, pb, cb, false, none))
        return false;
    // Each character written was read from at least one byte before it.
    unsigned char *po = reinterpret_cast<unsigned char *>(pText);
    auto write = [&po](char32_t c) {
        const int b = UnicodeToCp866(c);
        *po++ = b >= 0 ? static_cast<unsigned char>(b) : ClosestCp866(c);
    };
    RunChain(chain.aLayers, chain.cLayers, pb, cb, false, write);
    *po = '\0';
    *pcch = static_cast<size_t>(po - reinterpret_cast<unsigned char *>(pText));
    *pChain = chain;
    return true;
}

bool RepairCp866InPlace(char *pText, size_t cch, RepairChain *pChain)
{
    *pChain = RepairChain{};
    const unsigned char *pb = reinterpret_cast<unsigned char *>(pText);
    if (!HasHighByte(pb, cch))
        return false;
    size_t off;
    const size_t cbSample = SampleOf(pb, cch, &off);
    const RepairChain chain = ChooseChain(pb + off, cbSample, off + cbSample < cch, PAGE_CP866);
    auto none = [](char32_t) {};
    if (!chain.cLayers || !RunChain(chain.aLayers, chain.cLayers, pb, cch, false, none, PAGE_CP866))
        return false;
    unsigned char *po = reinterpret_cast<unsigned char *>(pText);
    auto write = [&po](char32_t c) {
        const int b = UnicodeToCp866(c);
        *po++ = b >= 0 ? static_cast<unsigned char>(b) : ClosestCp866(c);
    };
    RunChain(chain.aLayers, chain.cLayers, pb, cch, false, write, PAGE_CP866);
    *pChain = chain;
    return true;
}

std::string DescribeChain(const RepairChain &chain)
{
    static const char *const apszPage[cFullPages] = {"CP866",        "Windows-1251", "KOI8-R",    "ISO-8859-5",
                                                     "Mac Cyrillic", "Windows-1252", "ISO-8859-1", "CP437"};
    if (!chain.cLayers)  // issue 24 hook
        return chain.bBeyond ? DescribeBeyond(chain.bBeyond) : "nothing to repair";
    auto Name = [](const RepairLayer &layer) {
        return std::string(layer.fUtf8 ? "UTF-8" : apszPage[layer.iTrue]) + " read as " + apszPage[layer.iRead];
    };
    // In the order the wrong readings happened: the inner one first.
    std::string s;
    const RepairLayer &inner = chain.aLayers[chain.cLayers - 1], &outer = chain.aLayers[0];
    if (chain.cLayers == 2 && inner.fUtf8 == outer.fUtf8 && inner.iTrue == outer.iTrue && inner.iRead == outer.iRead)
        s = Name(inner) + ", twice";
    else if (chain.cLayers == 2)
        s = Name(inner) + ", then " + Name(outer);
    else
        s = Name(outer);
    if (chain.fByLine)
        s += " (in some lines)";
    if (chain.bBeyond)  // issue 24 hook
        s += "; " + DescribeBeyond(chain.bBeyond);
    return s;
}
