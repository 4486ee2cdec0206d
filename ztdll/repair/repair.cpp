// The repair: every chain of at most two wrong readings is tried on a sample
// by streaming the text through the undoing of each reading, and kept only
// when the text as it stands shows signs of a wrong reading, the bytes are
// exactly what those readings leave, the undone text loses the signs and
// reads as Russian by a wide margin over the text as it is. Lines are then
// repaired one by one: by the text's chain where it serves them, else by
// their own when they show signs.
#include "ztdll/repair/repair.h"

#include <cstring>
#include <emmintrin.h>
#include <optional>

#include "core/bridge.h"
#include "core/codepages.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/evidence.h"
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
// A single word of Cyrillic read as Cyrillic whose one sign is the case of
// its letters ("бНОПНЯ") is too short a text for that to be sure.
constexpr uint32_t cOneSignMinLetters8Bit = 8;
// Text that reads this well, almost free of junk, is taken as correct at once.
constexpr int32_t iRepairCorrectPerLetter = 24;
// Cyrillic read as Cyrillic leaves letters: without a sign proper, a good
// share of the words must be garbled (hold a pair no Russian word has).
constexpr uint32_t cTokensPerSign8Bit = 3;
// Words of letters no Russian text pairs are a sign only in numbers.
constexpr uint32_t cGarbledMin = 2;
// What an undone text may keep of the signs: a few foreign words.
constexpr uint32_t cTokensPerSignLeft = 8;
// How often a line that still shows signs after its repair is repaired again.
constexpr unsigned cRepairPasses = 3;

// A text as a chain reads it.
struct Reading {
    RepairTally model;
    SignTally signs;
    bool fFits = false;
    bool fCaseOnly = true;  // the undone text differs from the text in letter case alone
    // Letters a reading between 8-bit pages made signs other than the
    // typographic ones ("кБ" is no "™Б"; "Ч" may have been "—").
    uint32_t cLettersLost = 0;
    uint32_t cLettersToSigns = 0;  // the typographic ones too
    uint32_t cChanged = 0;         // characters a reading between 8-bit pages changed
    bool fJunk = false;  // some character of the undone text is junk (repair::HasJunk), when it was written
};

bool IsLetterForLoss(char32_t c) { return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c <= 0x52F); }

bool IsTypographic(char32_t c)
{
    return c == 0xA0 || c == 0xAB || c == 0xBB || (c >= 0x2010 && c <= 0x2026) || c == 0x2116 || c == 0xB0 ||
           c == 0xA7 || c == 0xB7 || c == 0xA9 || c == 0xAE || c == 0xB1;
}

char32_t FoldedCyrillicOrLatin(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// Decodes the source text one character at a time, as RunChain reads it.
struct SourceCursor {
    const unsigned char *p, *pEnd;
    int iSourcePage;
    char32_t Next()
    {
        if (p >= pEnd)
            return 0;
        if (iSourcePage >= 0)
            return FullPageToUnicode(static_cast<unsigned>(iSourcePage), *p++);
        return NextChar(p, pEnd);
    }
};

// With pOut, the undone text is written there too, as UTF-8 (room for
// 3 * cb + 4 bytes; *pcbOut gets its length), so that a line the chain
// serves is read and undone in one pass. fModel false leaves the model's
// score out, which a chain with a UTF-8 reading does not need to take a line.
template <bool fWrite>
Reading ReadChainInto(const RepairLayer *pLayers, unsigned cLayers, const unsigned char *pb, size_t cb, bool fCut,
                      int iSourcePage, unsigned char *pOut, size_t *pcbOut, bool fModel)
{
    Reading reading;
    bool fAll8Bit = cLayers > 0;
    for (unsigned i = 0; i < cLayers; ++i)
        fAll8Bit &= !pLayers[i].fUtf8;
    reading.fCaseOnly = fAll8Bit;
    SourceCursor source{pb, pb + cb, iSourcePage};
    unsigned char *po = pOut;
    bool fJunk = false;
    auto sink = [&](char32_t c) {
        if (!fWrite || fModel)
            reading.model.Feed(c);
        reading.signs.Feed(c);
        if (fWrite) {
            po = PutUtf8(po, c);
            fJunk |= (RepairCell(c) & bRepairJunk) != 0;
        }
        // A reading between 8-bit pages gives a character for each one read.
        if (fAll8Bit) {
            const char32_t cSource = source.Next();
            reading.fCaseOnly &= FoldedCyrillicOrLatin(cSource) == FoldedCyrillicOrLatin(c);
            reading.cChanged += cSource != c;
            const bool fToSign = IsLetterForLoss(cSource) && !IsLetterForLoss(c);
            reading.cLettersToSigns += fToSign;
            reading.cLettersLost += fToSign && !IsTypographic(c);
        }
    };
    reading.fFits = RunChain(pLayers, cLayers, pb, cb, fCut, sink, iSourcePage);
    reading.model.Finish();
    reading.signs.Finish();
    if (fWrite) {
        reading.fJunk = fJunk;
        *pcbOut = static_cast<size_t>(po - pOut);
    }
    return reading;
}

Reading ReadChain(const RepairLayer *pLayers, unsigned cLayers, const unsigned char *pb, size_t cb, bool fCut,
                  int iSourcePage)
{
    return ReadChainInto<false>(pLayers, cLayers, pb, cb, fCut, iSourcePage, nullptr, nullptr, true);
}

Reading ReadAsIs(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage)
{
    return ReadChain(nullptr, 0, pb, cb, fCut, iSourcePage);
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

bool ShowsSigns(const SignTally &signs) { return signs.cOdd > 0; }

// The signs a chain of these layers needs in the text as it stands: one at
// least; words of letters no Russian text pairs only in numbers, in a good
// share of the words, and only for a reading between 8-bit pages, which
// leaves letters.
// Text that reads as no Russian at all, letter pair after letter pair, is
// the last kind of evidence: what a reading undoes must then read well.
constexpr uint32_t cUnreadableMinLetters = 6;
constexpr int32_t iUnreadablePerLetter = -32;
constexpr int32_t iReadableAfterPerLetter = 16;
constexpr uint32_t cCapitalsAloneMinLetters = 8;

bool ReadsAsNoRussian(const RepairTally &tally)
{
    // Or more characters Russian text seldom holds than letters: what is
    // left of words whose letters a reading made signs of.
    return (tally.cLetters >= cUnreadableMinLetters &&
            tally.iScore <= iUnreadablePerLetter * static_cast<int32_t>(tally.cLetters)) ||
           (tally.cJunk >= cUnreadableMinLetters && tally.cJunk > tally.cLetters);
}

bool HasSignsFor(const SignTally &signs, bool fAllUtf8)
{
    if (signs.cOdd > 0)
        return true;
    if (fAllUtf8 || signs.cGarbled < cGarbledMin)
        return false;
    // Two garbled words make it only when no word reads well.
    return signs.cGarbled >= 3 ? signs.cGarbled * cTokensPerSign8Bit >= signs.cTokens
                               : signs.cGarbled == signs.cTokens;
}

// Whether an undone text lost the signs of the text as it stood.
bool LosesTheSigns(const SignTally &undone, const SignTally &asIs)
{
    return undone.cOdd * 4 <= asIs.cOdd && undone.cOdd * cTokensPerSignLeft <= undone.cTokens;
}

bool AllUtf8(const RepairLayer *pLayers, unsigned cLayers)
{
    bool fAll = true;
    for (unsigned i = 0; i < cLayers; ++i)
        fAll &= pLayers[i].fUtf8;
    return fAll;
}

bool AllEightBit(const RepairChain &chain)
{
    for (unsigned i = 0; i < chain.cLayers; ++i)
        if (chain.aLayers[i].fUtf8)
            return false;
    return true;
}

bool HasHighByte(const unsigned char *pb, size_t cb)
{
    size_t i = 0;
    for (; i + 16 <= cb; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i))))
            return true;
    for (; i < cb; ++i)
        if (pb[i] >= 0x80)
            return true;
    return false;
}

}  // namespace

RepairChain FindRepairChain(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage, RepairVerdict *pVerdict)
{
    RepairChain best;
    if (pVerdict)
        *pVerdict = RepairVerdict{};
    const Reading asIs = ReadAsIs(pb, cb, fCut, iSourcePage);
    const bool fUnreadable = ReadsAsNoRussian(asIs.model);
    // Small letters of Windows-1251 read as KOI8-R (or back) are capitals.
    const bool fCapitalsAlone = asIs.model.cLetters >= cCapitalsAloneMinLetters &&
                                asIs.model.cCapitals == asIs.model.cLetters;
    if (!asIs.fFits || (!HasSignsFor(asIs.signs, false) && !fUnreadable && !fCapitalsAlone))
        return best;
    if (ReadsCorrect(asIs.model) && asIs.signs.cOdd * cTokensPerSignLeft <= asIs.signs.cTokens)
        return best;
    // Letters come only from non-ASCII characters, one each through a reading
    // of single bytes, one for two or more through UTF-8: a text with too few
    // of them (an English line with a pilcrow) gives no chain its letters.
    size_t cHigh = 0;
    for (size_t i = 0; i < cb; ++i)
        cHigh += pb[i] >= 0x80 && (iSourcePage >= 0 || (pb[i] & 0xC0) != 0x80);
    int32_t iBest = INT32_MIN;
    uint32_t cBestOdd = UINT32_MAX;
    const int32_t iGood8Bit = asIs.model.cLetters ? iRepairGoodPerLetter : iRepairGoodFromNoLetters;
    auto Consider = [&](const RepairLayer *pLayers, unsigned cLayers) {
        // Which page 8-bit bytes are in is the detector's question.
        if (iSourcePage >= 0 && !pLayers[0].fUtf8 && pLayers[0].iRead == iSourcePage)
            return false;
        const bool fSomeUtf8 = pLayers[0].fUtf8 || (cLayers > 1 && pLayers[1].fUtf8);
        const bool fOnlyUtf8 = AllUtf8(pLayers, cLayers);
        if ((fSomeUtf8 ? cHigh / 2 : cHigh) < (fOnlyUtf8 ? cRepairMinLetters : cRepairMinLetters8Bit))
            return false;  // nor can a second layer after it
        const bool fReadAsCyrillic = pLayers[0].iRead != PAGE_WINDOWS1252 && pLayers[0].iRead != PAGE_ISO88591;
        if (!fSomeUtf8 && fReadAsCyrillic && asIs.signs.cOdd < 2 && !asIs.signs.cStrongOdd &&
            cHigh < cOneSignMinLetters8Bit)
            return false;
        // Text that reads as no Russian at all is evidence too, for any
        // reading whose undoing reads well (UTF-8 read as Mac Cyrillic is
        // letters between dashes, "–±—Г–і–µ—В", with no sign a letter makes).
        const bool fSigns = HasSignsFor(asIs.signs, fSomeUtf8);
        if (!fSigns && !fUnreadable && !(fCapitalsAlone && !fSomeUtf8))
            return false;
        const Reading reading = ReadChain(pLayers, cLayers, pb, cb, fCut, iSourcePage);
        if (!reading.fFits)
            return false;
        const RepairTally &tally = reading.model;
        if (tally.cLetters < cRepairMinLetters || reading.fCaseOnly || !LosesTheSigns(reading.signs, asIs.signs))
            return true;
        if (reading.cLettersLost)
            return true;
        // Letters both pages have alike ("ОГО" in CP866 and Mac Cyrillic)
        // say nothing of the reading.
        if (!fSomeUtf8 && reading.cChanged < cRepairMinLetters8Bit)
            return true;
        // Text with only its letters to show is mojibake whose undoing makes
        // letters of letters and signs: none of a sign ("ииии" is no "®®®®").
        if (!fSigns && !fSomeUtf8 && reading.cLettersToSigns)
            return true;
        const int32_t cLetters = static_cast<int32_t>(tally.cLetters);
        // Letters made of signs by 8-bit readings alone must read better than
        // a wrong one can, and so must text that had nothing but its letters
        // to show.
        // Capitals alone are a heading or the small letters of another page:
        // the second only where what is undone is small letters reading well.
        if (!fSigns && !fUnreadable && tally.cCapitals * 2 > tally.cLetters)
            return true;
        const int32_t iGood = !fSigns ? iReadableAfterPerLetter : fSomeUtf8 ? iRepairGoodPerLetter : iGood8Bit;
        if (tally.cJunk * cRepairLettersPerJunk > tally.cLetters ||
            (!fOnlyUtf8 && (tally.iScore < iGood * cLetters || tally.cLetters < cRepairMinLetters8Bit)) ||
            (!fSigns && tally.iScore < iGood * cLetters))
            return true;
        const int32_t iGain = (fOnlyUtf8 ? iRepairGainUtf8 : iRepairGain8Bit) + (cLayers > 1 ? iRepairGainSecond : 0);
        // Scores of texts of different length are compared per letter.
        const int64_t iNeed =
            static_cast<int64_t>(asIs.model.iScore) * cLetters / (asIs.model.cLetters ? asIs.model.cLetters : 1);
        if (asIs.model.cLetters && tally.iScore < iNeed + iGain * cLetters)
            return true;
        // Fewer signs left wins; then the whole score, so that a reading which
        // turns a letter into a sign ("«начение") does not win by its average.
        int32_t iTotal = tally.iScore;
        if (cLayers > 1 && best.cLayers == 1)
            iTotal -= iRepairGainSecond * cLetters;
        if (reading.signs.cOdd < cBestOdd || (reading.signs.cOdd == cBestOdd && iTotal > iBest)) {
            iBest = iTotal;
            cBestOdd = reading.signs.cOdd;
            if (pVerdict)
                *pVerdict = RepairVerdict{reading.signs.cOdd, tally.iScore};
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
        if (!afFits[i])
            continue;
        for (unsigned j = 0; j < cLayerKinds; ++j) {
            aPair[1] = LayerKind(j);
            if (aPair[0].fUtf8 || aPair[1].fUtf8)
                Consider(aPair, 2);
        }
    }
    return best;
}

bool ReadingShowsSigns(const unsigned char *pb, size_t cb, int iSourcePage)
{
    return ShowsSigns(ReadAsIs(pb, cb, true, iSourcePage).signs);
}

RepairVerdict ReadingVerdict(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage)
{
    const Reading asIs = ReadAsIs(pb, cb, fCut, iSourcePage);
    return RepairVerdict{asIs.signs.cOdd, asIs.model.iScore};
}

namespace {

// The chain of a line of a text that has none: its own, where it shows signs.
RepairChain OwnChain(const unsigned char *pb, size_t cb, int iSourcePage)
{
    SignTally signs;
    SourceCursor source{pb, pb + cb, iSourcePage};
    while (source.p < source.pEnd)
        signs.Feed(source.Next());
    signs.Finish();
    return ShowsSigns(signs) ? FindRepairChain(pb, cb, false, iSourcePage) : RepairChain{};
}

// Whether the text's chain serves a line: its reading fits and reads better
// than the line as it is. fUtf8: the chain has a UTF-8 reading, whose
// reading needs no model score.
bool DocServes(const Reading &reading, const Reading &asIs, bool fUtf8)
{
    const RepairTally &undone = reading.model, &before = asIs.model;
    // Per letter, without a division: undone / its letters > before / its letters.
    const bool fReadsBetter = static_cast<int64_t>(undone.iScore) * (before.cLetters ? before.cLetters : 1) >
                              static_cast<int64_t>(before.iScore) * (undone.cLetters ? undone.cLetters : 1);
    // Bytes that are exactly UTF-8 read wrongly need no better reading.
    return reading.fFits && !reading.fCaseOnly && reading.signs.cOdd <= asIs.signs.cOdd &&
           (fUtf8 || reading.signs.cOdd < asIs.signs.cOdd || fReadsBetter || !before.cLetters);
}

RepairChain ServedBy(const RepairChain &docChain)
{
    RepairChain chain = docChain;
    chain.fByLine = false;
    return chain;
}

}  // namespace

RepairChain ChainForLine(const RepairChain &docChain, const unsigned char *pb, size_t cb, int iSourcePage)
{
    if (!HasHighByte(pb, cb) || (!docChain.cLayers && iSourcePage < 0 && PlainWithoutSigns(pb, cb)))
        return RepairChain{};
    if (!docChain.cLayers)
        return OwnChain(pb, cb, iSourcePage);
    const Reading asIs = ReadAsIs(pb, cb, false, iSourcePage);
    const Reading reading = ReadChain(docChain.aLayers, docChain.cLayers, pb, cb, false, iSourcePage);
    if (DocServes(reading, asIs, !AllEightBit(docChain)))
        return ServedBy(docChain);
    if (!ShowsSigns(asIs.signs))
        return RepairChain{};
    return FindRepairChain(pb, cb, false, iSourcePage);
}

namespace {

void AppendUndone(const RepairChain &chain, const unsigned char *pb, size_t cb, int iSourcePage, std::string &sOut)
{
    if (!chain.cLayers && iSourcePage < 0) {
        sOut.append(reinterpret_cast<const char *>(pb), cb);
        return;
    }
    const size_t cbBefore = sOut.size();
    sOut.resize(cbBefore + 3 * cb + 4);
    unsigned char *const pStart = reinterpret_cast<unsigned char *>(&sOut[cbBefore]);
    unsigned char *po = pStart;
    auto write = [&po](char32_t c) { po = PutUtf8(po, c); };
    if (chain.cLayers) {
        RunChain(chain.aLayers, chain.cLayers, pb, cb, false, write, iSourcePage);
    } else {
        for (size_t i = 0; i < cb; ++i)
            write(FullPageToUnicode(static_cast<unsigned>(iSourcePage), pb[i]));
    }
    sOut.resize(cbBefore + static_cast<size_t>(po - pStart));
}

// A line that no chain serves, repaired beyond code pages into sOut where one
// of those repairs applies: what it did, or 0 with sOut as it was. fJunk:
// whether the line holds junk (HasJunk).
uint8_t RepairBeyond(const unsigned char *pb, size_t cb, bool fJunk, std::string &sOut)
{
    const size_t cchBefore = sOut.size();
    const uint8_t bBeyond = RepairLineBeyondPages(pb, cb, fJunk, &sOut);
    if (!bBeyond)
        return 0;
    // A line switched to the other layout must read as correct text does:
    // one that shows a wrong reading, or that a chain of readings would
    // change again, was no text.
    const auto *pNew = reinterpret_cast<const unsigned char *>(sOut.data()) + cchBefore;
    const size_t cbNew = sOut.size() - cchBefore;
    const Reading switched = ReadAsIs(pNew, cbNew, false, -1);
    if ((bBeyond & (bBeyondTypedInEnglish | bBeyondTypedInRussian)) &&
        (ShowsSigns(switched.signs) || switched.model.cJunk || ReadsAsNoRussian(switched.model) ||
         FindRepairChain(pNew, cbNew, false).cLayers)) {
        sOut.resize(cchBefore);
        return 0;
    }
    return bBeyond;
}

// A line no chain changes: as it is, or repaired beyond code pages (what no
// chain of readings explains: a wrong layout, lost bytes, punctuation read in
// a page).
bool PassLine(const unsigned char *pb, size_t cb, int iSourcePage, bool fJunk, std::string &sOut, RepairChain *pUsed,
              bool fBeyond)
{
    *pUsed = RepairChain{};
    if (fBeyond && (pUsed->bBeyond = RepairBeyond(pb, cb, fJunk, sOut)) != 0)
        return true;
    AppendUndone(RepairChain{}, pb, cb, iSourcePage, sOut);
    return false;
}

// The rest of the repair of a line its chain undid into sLine: what the first
// reading leaves may show the signs of one before it, and then what no chain
// explains, so that one pass does all. The line goes on to sOut.
// fJunk: whether sLine holds junk, where that is known already.
void FinishUndone(std::string &sLine, bool fBeyond, RepairChain *pUsed, std::string &sOut,
                  std::optional<bool> fJunk = std::nullopt)
{
    for (unsigned iPass = 1; iPass < cRepairPasses; ++iPass) {
        const unsigned char *pLine = reinterpret_cast<const unsigned char *>(sLine.data());
        const RepairChain next = FindRepairChain(pLine, sLine.size(), false);
        if (!next.cLayers)
            break;
        std::string sNext;
        AppendUndone(next, pLine, sLine.size(), -1, sNext);
        sLine.swap(sNext);
        fJunk.reset();
    }
    if (fBeyond) {
        const auto *pLine = reinterpret_cast<const unsigned char *>(sLine.data());
        std::string sBeyond;
        if ((pUsed->bBeyond = RepairBeyond(pLine, sLine.size(), fJunk ? *fJunk : HasJunk(pLine, sLine.size()), sBeyond)))
            sLine.swap(sBeyond);
    }
    sOut += sLine;
}

}  // namespace

bool RepairLineInto(const RepairChain &chain, const unsigned char *pb, size_t cb, int iSourcePage, std::string &sOut,
                    RepairChain *pUsed, bool fBeyond)
{
    *pUsed = chain;
    fBeyond = fBeyond && iSourcePage < 0;
    if (!chain.cLayers) {
        if (fBeyond && (pUsed->bBeyond = RepairBeyond(pb, cb, HasJunk(pb, cb), sOut)) != 0)
            return true;
        AppendUndone(chain, pb, cb, iSourcePage, sOut);
        return false;
    }
    std::string sLine;
    AppendUndone(chain, pb, cb, iSourcePage, sLine);
    FinishUndone(sLine, fBeyond, pUsed, sOut);
    return true;
}

bool RepairLine(const RepairChain &docChain, const unsigned char *pb, size_t cb, int iSourcePage, std::string &sOut,
                RepairChain *pUsed, bool fBeyond)
{
    fBeyond = fBeyond && iSourcePage < 0;
    // ASCII and plain Russian hold no junk.
    if (!HasHighByte(pb, cb))
        return PassLine(pb, cb, iSourcePage, false, sOut, pUsed, fBeyond);
    if (!docChain.cLayers) {
        if (iSourcePage < 0 && PlainWithoutSigns(pb, cb))
            return PassLine(pb, cb, iSourcePage, false, sOut, pUsed, fBeyond);
        return RepairLineInto(OwnChain(pb, cb, iSourcePage), pb, cb, iSourcePage, sOut, pUsed, fBeyond);
    }
    // The text's chain reads the line and undoes it at the end of sOut in one
    // pass; the line as it is is read only where that reading alone does not
    // settle it.
    const bool fUtf8 = !AllEightBit(docChain);
    const size_t cbBefore = sOut.size();
    size_t cbUndone = 0;
    Reading reading;
    if (docChain.cLayers == 1 && fUtf8 && iSourcePage < 0) {
        // One UTF-8 reading leaves the bytes themselves: undone at once, and
        // its signs counted only where the undone line is not plain Russian.
        sOut.resize(cbBefore + cb + cb / 2 + 4);
        unsigned char *const pUndone = reinterpret_cast<unsigned char *>(&sOut[cbBefore]);
        reading.fCaseOnly = false;
        reading.fFits = UndoLayer(docChain.aLayers[0], pb, cb, pUndone, &cbUndone, &reading.fJunk);
        if (reading.fFits && !PlainWithoutSigns(pUndone, cbUndone))
            reading.signs = ReadAsIs(pUndone, cbUndone, false, -1).signs;
    } else {
        sOut.resize(cbBefore + 3 * cb + 4);
        reading = ReadChainInto<true>(docChain.aLayers, docChain.cLayers, pb, cb, false, iSourcePage,
                                      reinterpret_cast<unsigned char *>(&sOut[cbBefore]), &cbUndone, !fUtf8);
    }
    sOut.resize(cbBefore + (reading.fFits ? cbUndone : 0));
    Reading asIs;
    bool fAsIs = false;
    bool fServes = reading.fFits && !reading.fCaseOnly;
    // No sign left is never more than the line had.
    if (fServes && (!fUtf8 || reading.signs.cOdd > 0)) {
        asIs = ReadAsIs(pb, cb, false, iSourcePage);
        fAsIs = true;
        fServes = DocServes(reading, asIs, fUtf8);
    }
    if (!fServes) {
        sOut.resize(cbBefore);
        if (!fAsIs)
            asIs = ReadAsIs(pb, cb, false, iSourcePage);
        const RepairChain chain = ShowsSigns(asIs.signs) ? FindRepairChain(pb, cb, false, iSourcePage) : RepairChain{};
        return RepairLineInto(chain, pb, cb, iSourcePage, sOut, pUsed, fBeyond);
    }
    *pUsed = ServedBy(docChain);
    // What the undone line shows, signs or only its letters, may be a reading
    // before this one, which the same pass undoes too.
    std::string sLine(sOut, cbBefore);
    sOut.resize(cbBefore);
    FinishUndone(sLine, fBeyond, pUsed, sOut, reading.fJunk);
    return true;
}

size_t RepairSampleOf(const unsigned char *pb, size_t cb, size_t *poff)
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
        // Never inside a character: a cut sequence reads as one that runs on.
    }
    *poff = off;
    return cbSample;
}

size_t FindInvalidUtf8(const char *pText, size_t cb)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    if (IsValidUtf8(pb, cb))
        return cb;
    bool fJunk;
    return ScanUtf8(pb, cb, &fJunk);
}

namespace {

size_t LineEnd(const unsigned char *pb, size_t cb, size_t i)
{
    const void *pLf = std::memchr(pb + i, '\n', cb - i);
    return pLf ? static_cast<size_t>(static_cast<const unsigned char *>(pLf) - pb) + 1 : cb;
}

}  // namespace

bool RepairUtf8(const char *pText, size_t cb, std::string *psOut, RepairChain *pChain, size_t *poffInvalid)
{
    *pChain = RepairChain{};
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    const size_t offInvalid = FindInvalidUtf8(pText, cb);
    if (poffInvalid)
        *poffInvalid = offInvalid;
    if (offInvalid != cb)
        return false;
    // A byte order mark stays in front of the text; the readings never made it.
    const size_t cbMark = cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF ? 3 : 0;
    pb += cbMark, cb -= cbMark;
    const bool fHigh = HasHighByte(pb, cb);
    if (!fHigh && !TextNeedsBeyondPages(pb, cb, false))
        return false;
    size_t off;
    const size_t cbSample = RepairSampleOf(pb, cb, &off);
    const RepairChain doc = fHigh ? FindRepairChain(pb + off, cbSample, off + cbSample < cb) : RepairChain{};
    std::string sOut(pText, cbMark);
    sOut.reserve(cb + cbMark);
    bool fRepaired = false, fAllByDoc = doc.cLayers > 0;
    for (size_t i = 0; i < cb;) {
        const size_t iEnd = LineEnd(pb, cb, i);
        RepairChain used;
        const bool fLine = RepairLine(doc, pb + i, iEnd - i, -1, sOut, &used);
        if (fLine && !fRepaired && !doc.cLayers)
            *pChain = used;
        fRepaired |= fLine;
        pChain->bBeyond |= used.bBeyond;
        // A line the text's chain would change but did not: some lines only.
        if (!fLine && doc.cLayers && HasHighByte(pb + i, iEnd - i))
            fAllByDoc = false;
        else if (fLine && (used.cLayers != doc.cLayers || std::memcmp(used.aLayers, doc.aLayers, sizeof used.aLayers)))
            fAllByDoc = false;
        i = iEnd;
    }
    if (!fRepaired)
        return false;
    if (doc.cLayers) {
        const uint8_t bBeyond = pChain->bBeyond;
        *pChain = doc;
        pChain->bBeyond = bBeyond;
    }
    pChain->fByLine = !fAllByDoc;
    *psOut = std::move(sOut);
    return true;
}

bool RepairToCp866InPlace(char *pText, size_t *pcch, int iSourcePage, RepairChain *pChain)
{
    *pChain = RepairChain{};
    unsigned char *const pStart = reinterpret_cast<unsigned char *>(pText);
    unsigned char *pb = pStart;
    size_t cb = *pcch;
    if (iSourcePage < 0 && cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF)
        pb += 3, cb -= 3;
    if (!HasHighByte(pb, cb) || (iSourcePage < 0 && FindInvalidUtf8(reinterpret_cast<char *>(pb), cb) != cb))
        return false;
    size_t off;
    const size_t cbSample = RepairSampleOf(pb, cb, &off);
    const RepairChain doc = FindRepairChain(pb + off, cbSample, off + cbSample < cb, iSourcePage);
    // Nothing is written until some line is known to change.
    size_t iFirst = 0;
    RepairChain first;
    for (; iFirst < cb; iFirst = LineEnd(pb, cb, iFirst)) {
        first = ChainForLine(doc, pb + iFirst, LineEnd(pb, cb, iFirst) - iFirst, iSourcePage);
        if (first.cLayers)
            break;
    }
    if (iFirst >= cb)
        return false;
    // Each character written was read from at least one byte before it.
    unsigned char *po = pStart;
    auto write = [&po](char32_t c) {
        const int b = UnicodeToCp866(c);
        *po++ = b >= 0 ? static_cast<unsigned char>(b) : ClosestCp866(c);
    };
    for (size_t i = 0; i < cb;) {
        const size_t iEnd = LineEnd(pb, cb, i);
        const RepairChain chain = i == iFirst ? first : i < iFirst ? RepairChain{} : ChainForLine(doc, pb + i, iEnd - i, iSourcePage);
        if (chain.cLayers) {
            RunChain(chain.aLayers, chain.cLayers, pb + i, iEnd - i, false, write, iSourcePage);
        } else {
            SourceCursor source{pb + i, pb + iEnd, iSourcePage};
            while (source.p < source.pEnd)
                write(source.Next());
        }
        i = iEnd;
    }
    *po = '\0';
    *pcch = static_cast<size_t>(po - pStart);
    *pChain = doc.cLayers ? doc : first;
    pChain->fByLine = !doc.cLayers;
    return true;
}

std::string DescribeChain(const RepairChain &chain)
{
    static const char *const apszPage[cFullPages] = {"CP866",        "Windows-1251", "KOI8-R",    "ISO-8859-5",
                                                     "Mac Cyrillic", "Windows-1252", "ISO-8859-1", "CP437"};
    if (!chain.cLayers)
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
    if (chain.bBeyond)
        s += "; " + DescribeBeyond(chain.bBeyond);
    return s;
}
