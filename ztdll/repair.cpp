// The repair: every chain of at most two wrong readings is tried on a sample
// by streaming the text through the undoing of each reading, and kept only
// when the bytes are exactly what those readings leave and the undone text
// reads as Russian by a wide margin over the text as it is.
#include "ztdll/repair.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bridge.h"
#include "core/codepages.h"
#include "ztdll/repair_score.h"

namespace {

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
constexpr uint32_t cRepairLettersPerJunk = 8;
constexpr int32_t iRepairGainUtf8 = 8;
constexpr int32_t iRepairGain8Bit = 20;
constexpr int32_t iRepairGainSecond = 8;
constexpr uint32_t cRepairMinLetters = 2;
constexpr uint32_t cRepairMinLetters8Bit = 5;  // two letters of any Cyrillic read as others can look right
// Text that reads this well, with no junk, is taken as correct at once.
constexpr int32_t iRepairCorrectPerLetter = 24;

// Pages whose bytes hold Russian text, and the pages such bytes get read in.
constexpr uint8_t aTruePages[] = {PAGE_CP866, PAGE_WINDOWS1251, PAGE_KOI8R, PAGE_ISO88595, PAGE_MACCYRILLIC};
constexpr uint8_t aUtf8ReadPages[] = {PAGE_WINDOWS1251, PAGE_WINDOWS1252, PAGE_ISO88591,   PAGE_KOI8R,
                                      PAGE_CP866,       PAGE_ISO88595,    PAGE_MACCYRILLIC};
constexpr uint8_t a8BitReadPages[] = {PAGE_CP866,    PAGE_WINDOWS1251, PAGE_KOI8R,
                                      PAGE_ISO88595, PAGE_MACCYRILLIC, PAGE_WINDOWS1252};
constexpr unsigned cLayerKinds = sizeof aUtf8ReadPages + sizeof aTruePages * (sizeof a8BitReadPages - 1);

RepairLayer LayerKind(unsigned i)
{
    if (i < sizeof aUtf8ReadPages)
        return RepairLayer{true, 0, aUtf8ReadPages[i]};
    i -= sizeof aUtf8ReadPages;
    const uint8_t iTrue = aTruePages[i / (sizeof a8BitReadPages - 1)];
    unsigned iRead = i % (sizeof a8BitReadPages - 1);
    for (unsigned k = 0; k <= iRead; ++k)
        if (a8BitReadPages[k] == iTrue) {
            ++iRead;  // the true page itself is no wrong reading
            break;
        }
    return RepairLayer{false, iTrue, a8BitReadPages[iRead]};
}

// Decodes one UTF-8 character; returns its length, 0 when invalid or cut.
size_t DecodeUtf8(const unsigned char *p, const unsigned char *pEnd, char32_t *pc)
{
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        *pc = b0;
        return 1;
    }
    size_t cb;
    char32_t c, cMin;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        cb = 2, c = b0 & 0x1F, cMin = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        cb = 3, c = b0 & 0x0F, cMin = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        cb = 4, c = b0 & 0x07, cMin = 0x10000;
    else
        return 0;
    if (static_cast<size_t>(pEnd - p) < cb)
        return 0;
    for (size_t i = 1; i < cb; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    if (c < cMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *pc = c;
    return cb;
}

// The byte of each page for a character, as UnicodeToFullPage gives it, with
// the punctuation block that Windows pages use looked up without a search.
constexpr char32_t cPunctuationStart = 0x2000, cPunctuationEnd = 0x2200;
const auto aaPunctuationByte = [] {
    std::array<std::array<int16_t, cPunctuationEnd - cPunctuationStart>, cFullPages> a{};
    for (unsigned iPage = 0; iPage < cFullPages; ++iPage)
        for (char32_t c = cPunctuationStart; c < cPunctuationEnd; ++c)
            a[iPage][c - cPunctuationStart] = static_cast<int16_t>(UnicodeToFullPage(iPage, c));
    return a;
}();

inline int PageByte(unsigned iPage, char32_t c)
{
    if (c < cFullPageDenseEnd)
        return UnicodeToFullPage(iPage, c);
    if (c >= cPunctuationStart && c < cPunctuationEnd)
        return aaPunctuationByte[iPage][c - cPunctuationStart];
    return FullPageFarByte(iPage, c);
}

// One layer being undone: for a UTF-8 layer, the sequence so far.
struct LayerState {
    char32_t c = 0, cMin = 0;
    uint8_t cNeed = 0;
    bool fChanged = false;  // the layer did something: a multibyte sequence, a byte that reads otherwise
};

struct Pipeline {
    const RepairLayer *pLayers;
    unsigned cLayers;
    LayerState aState[2];
};

// Feeds one character into layer i and what it yields on to the sink.
template <class Sink> bool Feed(Pipeline &pipe, unsigned i, char32_t c, Sink &sink)
{
    if (i == pipe.cLayers) {
        sink(c);
        return true;
    }
    const RepairLayer &layer = pipe.pLayers[i];
    LayerState &state = pipe.aState[i];
    const int b = PageByte(layer.iRead, c);
    if (b < 0)
        return false;
    if (!layer.fUtf8) {
        const char32_t cTrue = FullPageToUnicode(layer.iTrue, static_cast<uint8_t>(b));
        state.fChanged |= cTrue != c;
        return Feed(pipe, i + 1, cTrue, sink);
    }
    if (state.cNeed == 0) {
        if (b < 0x80)
            return Feed(pipe, i + 1, static_cast<char32_t>(b), sink);
        if (b >= 0xC2 && b <= 0xDF)
            state.c = b & 0x1F, state.cNeed = 1, state.cMin = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            state.c = b & 0x0F, state.cNeed = 2, state.cMin = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            state.c = b & 0x07, state.cNeed = 3, state.cMin = 0x10000;
        else
            return false;
        return true;
    }
    if ((b & 0xC0) != 0x80)
        return false;
    state.c = state.c << 6 | (b & 0x3F);
    if (--state.cNeed)
        return true;
    if (state.c < state.cMin || state.c > 0x10FFFF || (state.c >= 0xD800 && state.c <= 0xDFFF))
        return false;
    state.fChanged = true;
    return Feed(pipe, i + 1, state.c, sink);
}

// Streams UTF-8 text through the chain's layers into the sink. With fCut the
// text is a sample and may end inside a sequence of a layer.
template <class Sink>
bool RunChain(const RepairLayer *pLayers, unsigned cLayers, const unsigned char *pb, size_t cb, bool fCut, Sink &sink)
{
    Pipeline pipe{pLayers, cLayers, {}};
    const unsigned char *pEnd = pb + cb;
    for (const unsigned char *p = pb; p < pEnd;) {
        char32_t c;
        if (p[0] < 0x80) {
            c = *p++;
        } else if (p[0] >= 0xC2 && p[0] < 0xE0 && p + 1 < pEnd && (p[1] & 0xC0) == 0x80) {
            c = static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            const size_t cbChar = DecodeUtf8(p, pEnd, &c);
            if (cbChar == 0)
                return fCut;
            p += cbChar;
        }
        if (!Feed(pipe, 0, c, sink))
            return false;
    }
    for (unsigned i = 0; i < cLayers; ++i)
        if ((pipe.aState[i].cNeed && !fCut) || !pipe.aState[i].fChanged)
            return false;
    return true;
}

RepairTally ScoreChain(const RepairLayer *pLayers, unsigned cLayers, const unsigned char *pb, size_t cb, bool fCut,
                       bool *pfFits)
{
    RepairTally tally;
    auto sink = [&tally](char32_t c) { tally.Feed(c); };
    *pfFits = RunChain(pLayers, cLayers, pb, cb, fCut, sink);
    tally.Finish();
    return tally;
}

bool ReadsCorrect(const RepairTally &tally)
{
    return tally.cJunk == 0 && tally.cLetters >= cRepairMinLetters &&
           tally.iScore >= iRepairCorrectPerLetter * static_cast<int32_t>(tally.cLetters);
}

// The best chain for the text, or none. A second layer must earn its place
// over the best single one.
RepairChain ChooseChain(const unsigned char *pb, size_t cb, bool fCut)
{
    RepairChain best;
    bool fFits;
    const RepairTally asIs = ScoreChain(nullptr, 0, pb, cb, fCut, &fFits);
    if (ReadsCorrect(asIs))
        return best;
    int32_t iBest = INT32_MIN;
    auto Consider = [&](const RepairLayer *pLayers, unsigned cLayers) {
        const RepairTally tally = ScoreChain(pLayers, cLayers, pb, cb, fCut, &fFits);
        if (!fFits || tally.cLetters < cRepairMinLetters)
            return;
        const int32_t cLetters = static_cast<int32_t>(tally.cLetters);
        bool fAllUtf8 = true;
        for (unsigned i = 0; i < cLayers; ++i)
            fAllUtf8 &= pLayers[i].fUtf8;
        if (tally.cJunk * cRepairLettersPerJunk > tally.cLetters ||
            (!fAllUtf8 && (tally.iScore < iRepairGoodPerLetter * cLetters || tally.cLetters < cRepairMinLetters8Bit)))
            return;
        const int32_t iGain = (fAllUtf8 ? iRepairGainUtf8 : iRepairGain8Bit) +
                              (cLayers > 1 ? iRepairGainSecond : 0);
        // Scores of texts of different length are compared per letter.
        const int64_t iNeed = static_cast<int64_t>(asIs.iScore) * cLetters / (asIs.cLetters ? asIs.cLetters : 1);
        if (asIs.cLetters && tally.iScore < iNeed + iGain * cLetters)
            return;
        int32_t iPerLetter = tally.iScore / cLetters;
        if (cLayers > 1 && best.cLayers == 1)
            iPerLetter -= iRepairGainSecond;
        if (iPerLetter > iBest) {
            iBest = iPerLetter;
            best.cLayers = static_cast<uint8_t>(cLayers);
            best.aLayers[0] = pLayers[0];
            best.aLayers[1] = cLayers > 1 ? pLayers[1] : RepairLayer{};
        }
    };
    RepairLayer aPair[2];
    for (unsigned i = 0; i < cLayerKinds; ++i) {
        aPair[0] = LayerKind(i);
        Consider(aPair, 1);
    }
    for (unsigned i = 0; i < cLayerKinds; ++i) {
        aPair[0] = LayerKind(i);
        bool fFirstFits;
        ScoreChain(aPair, 1, pb, cb, fCut, &fFirstFits);
        if (!fFirstFits)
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

unsigned char *PutUtf8(unsigned char *p, char32_t c)
{
    if (c < 0x80) {
        *p++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<unsigned char>(0xC0 | c >> 6);
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<unsigned char>(0xE0 | c >> 12);
        *p++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<unsigned char>(0xF0 | c >> 18);
        *p++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return p;
}

// Reads one character at p, the Russian case of two bytes first; valid
// UTF-8 only.
inline char32_t NextChar(const unsigned char *&p, const unsigned char *pEnd)
{
    if (p[0] < 0x80)
        return *p++;
    if (p[0] < 0xE0 && p + 1 < pEnd) {
        const char32_t c = static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        p += 2;
        return c;
    }
    char32_t c = 0;
    p += DecodeUtf8(p, pEnd, &c);
    return c;
}

size_t ScanUtf8(const unsigned char *pb, size_t cb, bool *pfJunk);

// Undoes one layer over the whole text, into sOut. The same as the
// streaming pipeline above, a pass per layer for speed: no character grows
// by more than half (a reading keeps ASCII, and what it makes of a
// character of two or more bytes takes at most three).
// pOut has room for cb + cb / 2 + 4 bytes; *pcbOut is set to those written.
bool UndoLayer(const RepairLayer &layer, const unsigned char *pb, size_t cb, unsigned char *pOut, size_t *pcbOut)
{
    unsigned char *const pStart = pOut;
    unsigned char *po = pStart;
    const unsigned char *const pEnd = pb + cb;
    bool fChanged = false;
    for (const unsigned char *p = pb; p < pEnd;) {
        const char32_t c = NextChar(p, pEnd);
        const int b = PageByte(layer.iRead, c);
        if (b < 0)
            return false;
        if (layer.fUtf8) {
            *po++ = static_cast<unsigned char>(b);
            fChanged |= b >= 0x80;
        } else {
            const char32_t cTrue = FullPageToUnicode(layer.iTrue, static_cast<uint8_t>(b));
            fChanged |= cTrue != c;
            po = PutUtf8(po, cTrue);
        }
    }
    const size_t cbOut = static_cast<size_t>(po - pStart);
    *pcbOut = cbOut;
    bool fJunk;
    return fChanged && (!layer.fUtf8 || ScanUtf8(pStart, cbOut, &fJunk) == cbOut);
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

const std::array<bool, 0x800> afJunkBelow800 = [] {
    std::array<bool, 0x800> a{};
    for (char32_t c = 0; c < 0x800; ++c)
        a[c] = (RepairCell(c) & bRepairJunk) != 0;
    return a;
}();

// One pass over the text: where it stops being valid UTF-8 (cb when it does
// not), and whether some character is one that Russian text seldom holds.
// Eight bytes at a time where they are ASCII or four two-byte characters,
// as Russian words are, so that correct text passes at the speed of reading.
size_t ScanUtf8(const unsigned char *pb, size_t cb, bool *pfJunk)
{
    bool fJunk = false;
    size_t i = 0;
    while (i < cb) {
        if (i + 8 <= cb) {
            uint64_t w;
            std::memcpy(&w, pb + i, sizeof w);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
            if ((w & 0xC0E0C0E0C0E0C0E0ULL) == 0x80C080C080C080C0ULL && pb[i] >= 0xC2 && pb[i + 2] >= 0xC2 &&
                pb[i + 4] >= 0xC2 && pb[i + 6] >= 0xC2) {
                for (size_t k = i; k < i + 8; k += 2)
                    fJunk |= afJunkBelow800[(pb[k] & 0x1Fu) << 6 | (pb[k + 1] & 0x3Fu)];
                i += 8;
                continue;
            }
        }
        if (pb[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const size_t cbChar = DecodeUtf8(pb + i, pb + cb, &c);
        if (cbChar == 0) {
            *pfJunk = true;
            return i;
        }
        fJunk |= (RepairCell(c) & bRepairJunk) != 0;
        i += cbChar;
    }
    *pfJunk = fJunk;
    return cb;
}

bool HasJunk(const unsigned char *pb, size_t cb)
{
    bool fJunk;
    ScanUtf8(pb, cb, &fJunk);
    return fJunk;
}

// Mixed text: each line with junk gets its own chain, the whole text's one
// tried first.
bool RepairByLine(const unsigned char *pb, size_t cb, const RepairChain &whole, std::string *psOut,
                  RepairChain *pChain)
{
    std::string sOut;
    sOut.reserve(cb);
    bool fRepaired = false;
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
        if (HasJunk(pLine, cbLine)) {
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
                if (!fRepaired)
                    *pChain = chain;
                fRepaired = true;
                continue;
            }
        }
        sOut.append(reinterpret_cast<const char *>(pLine), cbLine);
    }
    if (!fRepaired)
        return false;
    pChain->fByLine = true;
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
    if (!HasHighByte(pb, cb))
        return false;
    size_t off;
    const size_t cbSample = SampleOf(pb, cb, &off);
    const RepairChain chain = ChooseChain(pb + off, cbSample, off + cbSample < cb);
    std::string sOut(pText, cbMark);
    if (chain.cLayers && ApplyChain(chain, pb, cb, sOut)) {
        *pChain = chain;
        *psOut = std::move(sOut);
        return true;
    }
    sOut.resize(cbMark);
    if (!fJunk || !RepairByLine(pb, cb, chain, &sOut, pChain))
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

bool RepairDetectedInPlace(char *pText, size_t cch, uint32_t *pcch)
{
    RepairChain chain;
    if (!RepairUtf8ToCp866InPlace(pText, &cch, &chain))
        return false;
    *pcch = static_cast<uint32_t>(cch);
    return true;
}

std::string DescribeChain(const RepairChain &chain)
{
    static const char *const apszPage[cFullPages] = {"CP866",        "Windows-1251", "KOI8-R",    "ISO-8859-5",
                                                     "Mac Cyrillic", "Windows-1252", "ISO-8859-1"};
    if (!chain.cLayers)
        return "nothing to repair";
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
    return s;
}
