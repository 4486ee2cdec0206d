#include "ztdll/cli/stream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "core/msgids.h"
#include "core/utf8.h"
#include "core/wide.h"
#include "recode/map_bytes.h"
#include "ztdll/auto.h"
#include "ztdll/cli/repair_blocks.h"
#include "ztdll/cli/stream_steps.h"
#include "ztdll/detect/detect.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/repair.h"

namespace {

// A piece for a small input is that much larger than what is left of it.
constexpr size_t cbPieceRound = 4096;
constexpr size_t cchUtf8Slice = 64u << 10;
// A piece read ahead is converted where it lies; what the last one left is
// joined with this much of it.
constexpr size_t cbJoinMax = 4096;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Where UTF-8 may be cut: before the last byte that starts a character
// (a sequence is at most four bytes; past that the text is invalid anyway).
size_t Utf8Cut(const unsigned char *p, size_t cb)
{
    for (size_t i = cb, cMax = 0; i > 0 && cMax < 4; --i, ++cMax)
        if (!IsContinuation(p[i - 1]))
            return i - 1;
    return cb >= 4 ? cb : 0;
}

void PrintStepError(uint32_t idError)
{
    if (idError == MSG_USERCOD_OPEN)
        CliError("cannot open USER.COD in the current directory (the User code page is read from it)");
    else if (idError == MSG_USERCOD_READ)
        CliError("cannot read 256 bytes from USER.COD (the User code page needs a table of 256 bytes)");
    else
        CliError("the conversion failed (message %u)", idError);
}

const char *WrittenNote(const CliOutput *pOut) { return pOut ? CliWrittenNote(pOut) : ""; }

int ReportNul(const char *pszName, uint64_t off, const CliOutput *pOut)
{
    return CliRefuseNul(pszName, off, WrittenNote(pOut));
}

int ReportInvalidUtf8(const char *pszName, uint64_t off, const CliOutput *pOut)
{
    CliError("%s is not valid UTF-8 at byte offset %llu%s", pszName, static_cast<unsigned long long>(off),
             WrittenNote(pOut));
    return 1;
}

// One pair's conversion, fed the bytes of its source form in any pieces.
struct Stream {
    const CliPair *pPair = nullptr;
    const char *pszName = "";   // the input, for messages
    CliOutput *pOut = nullptr;
    bool fStrict = false;
    size_t cbPiece = 0;
    std::vector<char> abRaw, abText, abUtf8;
    size_t cbRaw = 0, cchText = 0;
    uint64_t offFed = 0;     // input offset of the next byte fed
    uint64_t offRaw = 0;     // input offset of abRaw's first byte
    bool fBomSeen = false;
    uint64_t cReplaced = 0;
    bool fStep = false;
    StepStream step;
    ByteSet lost{};          // a recoding plan's bytes whose character the target lacks
    bool fSomeLost = false;
};

int WriteOut(void *pv, const char *p, size_t cch)
{
    Stream &s = *static_cast<Stream *>(pv);
    if (!s.pPair->fUtf8Out)
        return CliWrite(s.pOut, p, cch);
    char *pOut = s.abUtf8.data();
    // A step may hand on more than a piece: slices the buffer holds.
    const size_t cchSlice = (s.abUtf8.size() - 4) / 3;
    for (size_t off = 0; off < cch; off += cchSlice) {
        const size_t cchPart = cch - off < cchSlice ? cch - off : cchSlice;
        size_t cb;
        if (s.pPair->iFullPage < 0)
            cb = Cp866ToUtf8(p + off, cchPart, pOut);
        else
            cb = FullPageToUtf8(static_cast<unsigned>(s.pPair->iFullPage),
                                reinterpret_cast<const unsigned char *>(p) + off, cchPart, pOut);
        if (CliWrite(s.pOut, pOut, cb))
            return 1;
    }
    return 0;
}

// A recoding loses a character where it writes the target's blank for one
// that is no blank: the page has no place for it (the published page of the
// source says what the byte is; the program's own table may have a blank for
// it already).
void FindLostBytes(Stream &s)
{
    if (!s.step.fPlan)
        return;
    const DispatchRow &row = *s.pPair->pRow;
    const unsigned char bBlank = row.usResultId == CODE_EBCDIC ? 0x40 : 0x20;
    const int iSourcePage = FullPageOfForm(row.usSourceId - 100u);
    bool afLost[256] = {};
    for (unsigned b = 1; b < 256; ++b) {
        const char32_t c = iSourcePage >= 0 ? FullPageToUnicode(static_cast<unsigned>(iSourcePage), static_cast<uint8_t>(b))
                                            : aCp866ToUnicode[s.step.plan.abForward[b]];
        afLost[b] = s.step.plan.abComposed[b] == bBlank && c != 0x20 && c != 0xA0;
        s.fSomeLost |= afLost[b];
    }
    s.lost = MakeByteSet(afLost);
}

// Counts the characters a recoding loses in text about to be converted; with
// --strict the first one ends the run.
int CountLost(Stream &s, const char *p, size_t cch, uint64_t offText)
{
    if (!s.fSomeLost)
        return 0;
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(p);
    const size_t cLost = CountBytesIn(pb, cch, s.lost);
    if (cLost == 0 || !s.fStrict) {
        s.cReplaced += cLost;
        return 0;
    }
    size_t i = 0;
    while (!IsInByteSet(s.lost, pb[i]))
        ++i;
    CliError("%s: the byte 0x%02X at offset %llu has no place in %s%s", s.pszName, pb[i],
             static_cast<unsigned long long>(offText + i), FormLabel(s.pPair->bTo), WrittenNote(s.pOut));
    return 1;
}

// The text goes on to the step, or straight out.
int PutText(Stream &s, char *p, size_t cch, bool fEnd, size_t *pcchTaken)
{
    if (!s.fStep) {
        *pcchTaken = cch;
        return cch ? WriteOut(&s, p, cch) : 0;
    }
    int iExit = 0;
    const uint64_t offText = s.step.offText;
    if (const int iLost = CountLost(s, p, cch, offText))
        return iLost;
    *pcchTaken = PutStepStream(&s.step, p, cch, fEnd, StreamSink{WriteOut, &s}, &iExit);
    if (s.step.idError) {
        PrintStepError(s.step.idError);
        return 1;
    }
    if (s.step.fNul && !iExit) {
        CliError("%s decodes to a NUL byte at offset %llu of the text; text with NUL bytes cannot be converted%s",
                 s.pszName, static_cast<unsigned long long>(s.step.offNul), WrittenNote(s.pOut));
        return 1;
    }
    return iExit;
}

// UTF-8 of cb bytes at p into a full page at pOut; returns the bytes written
// or -1 after the message.
long long Utf8ToPage(Stream &s, const unsigned char *p, size_t cb, char *pOut)
{
    const unsigned iPage = static_cast<unsigned>(s.pPair->iFullPage);
    const Utf8Import import = Utf8ToFullPage(iPage, reinterpret_cast<const char *>(p), cb, pOut);
    if (import.fValid && (!import.cReplaced || !s.fStrict)) {
        s.cReplaced += import.cReplaced;
        return static_cast<long long>(import.cchOut);
    }
    // With --strict, the first character the page lacks before any invalid UTF-8.
    const unsigned char *const pEnd = p + (import.fValid ? cb : import.offError);
    for (const unsigned char *q = p; s.fStrict && q < pEnd;) {
        char32_t c = 0;
        const size_t n = DecodeUtf8(q, pEnd, &c);
        if (UnicodeToFullPage(iPage, c) < 0) {
            CliError("%s: the character U+%04X at byte offset %llu has no place in %s%s", s.pszName,
                     static_cast<unsigned>(c), static_cast<unsigned long long>(s.offRaw + (q - p)),
                     FullPageCharset(iPage), WrittenNote(s.pOut));
            return -1;
        }
        q += n;
    }
    ReportInvalidUtf8(s.pszName, s.offRaw + import.offError, s.pOut);
    return -1;
}

// UTF-8 through the published mapping into CP866: the same for every piece
// (the text's byte order mark is gone already; one at a piece's start is text).
long long Utf8ToCp866Piece(Stream &s, const unsigned char *p, size_t cb, char *pOut)
{
    const Utf8Import import = Utf8PieceToCp866(reinterpret_cast<const char *>(p), cb, pOut);
    if (!import.fValid) {
        ReportInvalidUtf8(s.pszName, s.offRaw + import.offError, s.pOut);
        return -1;
    }
    if (import.cReplaced && s.fStrict) {
        // Found again one by one, for the offset of the first.
        for (const unsigned char *q = p, *pEnd = p + cb; q < pEnd;) {
            char32_t c = 0;
            const size_t n = DecodeUtf8(q, pEnd, &c);
            if (c >= 0x80 && UnicodeToCp866(c) < 0) {
                CliError("%s: the character U+%04X at byte offset %llu has no place in code page 866%s", s.pszName,
                         static_cast<unsigned>(c), static_cast<unsigned long long>(s.offRaw + (q - p)),
                         WrittenNote(s.pOut));
                break;
            }
            q += n;
        }
        return -1;
    }
    s.cReplaced += import.cReplaced;
    return static_cast<long long>(import.cchOut);
}

int OpenStream(Stream &s, const CliPair &pair, const char *pszName, CliOutput *pOut, bool fStrict, uint64_t offBase,
               size_t cbPiece)
{
    s.pPair = &pair;
    s.pszName = pszName;
    s.pOut = pOut;
    s.fStrict = fStrict;
    s.offFed = s.offRaw = offBase;
    s.cbPiece = cbPiece;
    // UTF-8 in: a piece of it and what is left of the last one as text.
    if (pair.fUtf8In)
        s.abRaw.resize(s.cbPiece);
    s.abText.resize((pair.fUtf8In ? 2 * s.cbPiece : s.cbPiece) + cchStreamSpare);
    if (pair.fUtf8Out)
        s.abUtf8.resize(3 * (s.cbPiece < cchUtf8Slice ? s.cbPiece : cchUtf8Slice) + 4);
    if (pair.pRow) {
        s.fStep = true;
        if (const uint32_t idError = OpenStepStream(pair.pRow, 2 * s.cbPiece, &s.step)) {
            PrintStepError(idError);
            return 1;
        }
        FindLostBytes(s);
    }
    return 0;
}

// Takes cb bytes of the source at pNew (all of it with fLast) and converts
// what it can: bytes at the end of the text buffer, or a piece elsewhere
// (with cchStreamSpare bytes after it) while the buffer holds none.
int TakeText(Stream &s, char *pNew, size_t cb, bool fLast)
{
    char *const pText = s.abText.data();
    // What comes before a NUL is converted first, so that an error in it is
    // the one said, wherever the pieces were cut.
    if (const void *pNul = std::memchr(pNew, 0, cb)) {
        const size_t cbBefore = static_cast<size_t>(static_cast<const char *>(pNul) - pNew);
        if (cbBefore > 0)
            if (const int iExit = TakeText(s, pNew, cbBefore, false))
                return iExit;
        return ReportNul(s.pszName, s.offFed, s.pOut);
    }
    s.offFed += cb;
    size_t cchTaken;
    if (pNew != pText + s.cchText) {
        if (const int iExit = PutText(s, pNew, cb, fLast, &cchTaken))
            return iExit;
        std::memcpy(pText, pNew + cchTaken, cb - cchTaken);
        s.cchText = cb - cchTaken;
    } else {
        s.cchText += cb;
        if (const int iExit = PutText(s, pText, s.cchText, fLast, &cchTaken))
            return iExit;
        std::memmove(pText, pText + cchTaken, s.cchText - cchTaken);
        s.cchText -= cchTaken;
    }
    if (!fLast && s.cchText >= s.cbPiece) {
        CliError("internal error: no place to cut the text near byte offset %llu",
                 static_cast<unsigned long long>(s.offFed));
        return 1;
    }
    return 0;
}

// Takes cb bytes of the source (all of it with fEnd) and converts what it can.
int FeedStream(Stream &s, const char *p, size_t cb, bool fEnd)
{
    const CliPair &pair = *s.pPair;
    if (!pair.fUtf8In) {
        do {
            const size_t cbRoom = s.cbPiece - s.cchText;
            const size_t cbTake = cb < cbRoom ? cb : cbRoom;
            char *const pNew = s.abText.data() + s.cchText;
            std::memcpy(pNew, p, cbTake);
            p += cbTake, cb -= cbTake;
            if (const int iExit = TakeText(s, pNew, cbTake, fEnd && cb == 0))
                return iExit;
        } while (cb > 0);
        return 0;
    }
    char *const pRaw = s.abRaw.data();
    char *const pText = s.abText.data();
    do {
        const size_t cbRoom = s.cbPiece - s.cbRaw;
        size_t cbTake = cb < cbRoom ? cb : cbRoom;
        // As above: the text before a NUL first.
        const void *pNul = std::memchr(p, 0, cbTake);
        if (pNul)
            cbTake = static_cast<size_t>(static_cast<const char *>(pNul) - p);
        const bool fLast = !pNul && fEnd && cbTake == cb;
        std::memcpy(pRaw + s.cbRaw, p, cbTake);
        s.cbRaw += cbTake;
        unsigned char *pb = reinterpret_cast<unsigned char *>(pRaw);
        // A byte order mark is dropped at the very start only.
        if (!s.fBomSeen && (s.cbRaw >= 3 || fLast)) {
            s.fBomSeen = true;
            if (s.cbRaw >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF) {
                std::memmove(pRaw, pRaw + 3, s.cbRaw - 3);
                s.cbRaw -= 3;
                s.offRaw += 3;
            }
        }
        const size_t cbCut = !s.fBomSeen ? 0 : fLast ? s.cbRaw : Utf8Cut(pb, s.cbRaw);
        if (cbCut > 0) {
            const long long cch = pair.iFullPage >= 0 ? Utf8ToPage(s, pb, cbCut, pText + s.cchText)
                                                      : Utf8ToCp866Piece(s, pb, cbCut, pText + s.cchText);
            if (cch < 0)
                return 1;
            s.cchText += static_cast<size_t>(cch);
            s.offRaw += cbCut;
        }
        std::memmove(pRaw, pRaw + cbCut, s.cbRaw - cbCut);
        s.cbRaw -= cbCut;
        p += cbTake, cb -= cbTake;
        s.offFed += cbTake;
        const bool fTextEnd = fLast && s.cbRaw == 0;
        size_t cchTaken;
        if (const int iExit = PutText(s, pText, s.cchText, fTextEnd, &cchTaken))
            return iExit;
        std::memmove(pText, pText + cchTaken, s.cchText - cchTaken);
        s.cchText -= cchTaken;
        if (!fTextEnd && (s.cchText >= s.cbPiece || s.cbRaw >= s.cbPiece)) {
            CliError("internal error: no place to cut the text near byte offset %llu",
                     static_cast<unsigned long long>(s.offFed));
            return 1;
        }
        if (pNul)
            return ReportNul(s.pszName, s.offFed, s.pOut);
    } while (cb > 0);
    return 0;
}

// After the last piece: what the whole conversion has to say.
int FinishStream(Stream &s)
{
    if (s.fStep && s.step.fCut) {
        CliError("the text is cut at offset %llu: USER.COD has 0 for its byte 0x%02X%s",
                 static_cast<unsigned long long>(s.step.offCut), s.step.bCut, WrittenNote(s.pOut));
        return 1;
    }
    if (s.cReplaced) {
        const CliPair &pair = *s.pPair;
        const char *pszTarget = pair.iFullPage >= 0 && pair.fUtf8In ? FullPageCharset(static_cast<unsigned>(pair.iFullPage))
                                : pair.fUtf8In && pair.bTo == FORM_CYR866 ? "code page 866"
                                                                          : FormLabel(pair.bTo);
        CliError("%llu character%s of %s %s no place in %s and became %s",
                 static_cast<unsigned long long>(s.cReplaced), s.cReplaced == 1 ? "" : "s", s.pszName,
                 s.cReplaced == 1 ? "has" : "have", pszTarget,
                 pair.fUtf8In ? "close characters or '?'" : "blanks");
    }
    return 0;
}

// An input read to its end in pieces, each given to pfnPiece.
template <class Piece> int ReadPieces(CliInput *pIn, size_t cbPiece, Piece &&piece)
{
    std::vector<char> abPiece(cbPiece);
    for (;;) {
        const long long cbGot = CliRead(pIn, abPiece.data(), abPiece.size());
        if (cbGot < 0)
            return 1;
        if (const int iExit = piece(abPiece.data(), static_cast<size_t>(cbGot), pIn->fEnd))
            return iExit;
        if (pIn->fEnd)
            return 0;
    }
}

}  // namespace

size_t CliPieceSize(const CliInput *pIn, size_t cbHeld)
{
    const size_t cbPiece = CliPieceSize();
    if (pIn->cbSize == 0)
        return cbPiece;
    // Room for the rest and the end of the input in one read.
    const uint64_t cbLeft = (pIn->cbSize > pIn->cbRead ? pIn->cbSize - pIn->cbRead : 0) + cbHeld;
    const uint64_t cbRoom = (cbLeft / cbPieceRound + 1) * cbPieceRound;
    return cbRoom < cbPiece ? static_cast<size_t>(cbRoom) : cbPiece;
}

int StreamConversion(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict)
{
    if (pair.bScheme)
        return StreamScheme(pair, pIn, pOut);
    Stream s;
    if (OpenStream(s, pair, pIn->pszName, pOut, fStrict, pIn->cbRead, CliPieceSize(pIn)))
        return 1;
    if (pair.fUtf8In) {
        if (const int iExit = ReadPieces(pIn, s.cbPiece, [&](const char *p, size_t cb, bool fEnd) {
                return FeedStream(s, p, cb, fEnd);
            }))
            return iExit;
        return FinishStream(s);
    }
    // Read straight to where the step converts it, or converted where the
    // input has it.
    do {
        char *const pEnd = s.abText.data() + s.cchText;
        char *pNew;
        const long long cbGot = CliReadAt(pIn, pEnd, s.cbPiece - s.cchText, &pNew);
        if (cbGot < 0)
            return 1;
        size_t cb = static_cast<size_t>(cbGot);
        if (pNew != pEnd && s.cchText > 0) {
            // What the last piece left, joined with the start of this one;
            // the rest is converted where it is.
            const size_t cbJoin = cb < cbJoinMax ? cb : cbJoinMax;
            std::memcpy(pEnd, pNew, cbJoin);
            if (const int iExit = TakeText(s, pEnd, cbJoin, pIn->fEnd && cbJoin == cb))
                return iExit;
            const size_t cbLeft = s.cchText;  // bytes of the join held again, also at the end of what was joined
            if (cbJoin == cb || cbLeft > cbJoin) {
                if (cbJoin < cb) {
                    std::memcpy(s.abText.data() + s.cchText, pNew + cbJoin, cb - cbJoin);
                    if (const int iExit = TakeText(s, s.abText.data() + s.cchText, cb - cbJoin, pIn->fEnd))
                        return iExit;
                }
                continue;
            }
            pNew += cbJoin - cbLeft;
            cb -= cbJoin - cbLeft;
            s.cchText = 0;
            s.offFed -= cbLeft;
        }
        if (const int iExit = TakeText(s, pNew, cb, pIn->fEnd))
            return iExit;
    } while (!pIn->fEnd);
    return FinishStream(s);
}

namespace {

// The Auto forms and --repair read a sample of the input first and decide on
// it; the rest streams. The sample starts with the line that holds the first
// non-ASCII byte (what came before it is ASCII and has already gone on) and
// ends after this many bytes, at a NUL or at the end of the input.
constexpr size_t cbAutoSample = 1u << 20;
constexpr size_t cbSampleLeadIn = 64;
constexpr size_t cbSampleRead = 64u << 10;  // the sample is read this much at a time
constexpr size_t cbSamplePastNul = 64u << 10;

struct Sample {
    std::string sLeadIn;   // the last bytes before the sample, already gone on: seen, not written
    std::string s;
    uint64_t off = 0;      // the input offset of s[0]
    bool fEnd = false;     // the input ends with the sample
    bool fHigh = false;    // the sample holds a byte above 0x7F
    bool fNul = false;     // the sample holds a NUL, at offNul: nothing more is read
    uint64_t offNul = 0;
};

// Reads the sample; the whole ASCII lines before it go to ascii (when
// fPassAscii; else they are kept in the sample). A NUL ends the reading: it
// is an error, unless the text is UTF-16 or UTF-32, which the caller asks.
template <class Ascii> int ReadSample(CliInput *pIn, Sample *pSample, Ascii &&ascii, bool fPassAscii)
{
    Sample &sample = *pSample;
    const size_t cbPiece = CliPieceSize(pIn);
    std::vector<char> abPiece(cbPiece < cbSampleRead ? cbPiece : cbSampleRead);
    // After a NUL the sample goes on a little, exactly so far wherever the
    // pieces end, for UTF-16 and UTF-32 to show their pattern.
    size_t cbLimit = cbAutoSample;
    while (!pIn->fEnd && sample.s.size() < cbLimit) {
        const size_t cbWant = cbLimit - sample.s.size();
        const long long cbGot = CliRead(pIn, abPiece.data(), cbWant < abPiece.size() ? cbWant : abPiece.size());
        if (cbGot < 0)
            return 1;
        const size_t cb = static_cast<size_t>(cbGot);
        const void *pNul = sample.fNul ? nullptr : std::memchr(abPiece.data(), 0, cb);
        if (pNul) {
            sample.fNul = true;
            const size_t iNul = sample.s.size() + static_cast<size_t>(static_cast<const char *>(pNul) - abPiece.data());
            sample.offNul = sample.off + iNul;
            cbLimit = std::min(cbAutoSample, iNul + cbSamplePastNul);
        }
        sample.s.append(abPiece.data(), cb);
        if (!sample.fHigh && !sample.fNul) {
            const unsigned char *pb = reinterpret_cast<const unsigned char *>(sample.s.data());
            size_t iHigh = 0;
            while (iHigh < sample.s.size() && pb[iHigh] < 0x80)
                ++iHigh;
            sample.fHigh = iHigh < sample.s.size();
            // Whole ASCII lines go on at once; the line of the first high byte stays.
            const size_t iCut = fPassAscii ? sample.s.rfind('\n', iHigh == 0 ? 0 : iHigh - 1) : std::string::npos;
            if (iCut != std::string::npos && (iHigh > 0 || sample.s[0] == '\n')) {
                const size_t cbPass = iCut + 1;
                if (const int iExit = ascii(sample.s.data(), cbPass))
                    return iExit;
                sample.sLeadIn.append(sample.s, 0, cbPass);
                if (sample.sLeadIn.size() > cbSampleLeadIn)
                    sample.sLeadIn.erase(0, sample.sLeadIn.size() - cbSampleLeadIn);
                sample.s.erase(0, cbPass);
                sample.off += cbPass;
            }
        }
    }
    sample.fEnd = pIn->fEnd;
    return 0;
}

// The line repair: UTF-8 (or, with iSourcePage, a page's bytes) in, the
// repaired text as UTF-8 out to the next stage, in blocks of whole lines.
struct LineRepair {
    RepairChain doc;
    int iSourcePage = -1;
    const char *pszName = "";
    const CliOutput *pOut = nullptr;
    std::string sLine, sOut;
    std::vector<LineNote> notes;
    uint64_t offLine = 0;   // input offset of sLine[0]
    uint64_t cbTaken = 0;   // the bytes repaired so far
    bool fMarkSeen = false;
    bool fRepaired = false;
    RepairChain first;      // what the first repaired line undid
    bool fOtherChains = false;
    uint8_t bBeyond = 0;    // what lines no chain explains had undone
    bool fBeyond = true;    // such lines are repaired (the text goes on as UTF-8)
    bool fAlone = false;    // the blocks are repaired on this thread, whatever the length
    size_t cbBlock = 0;
    std::unique_ptr<RepairCrew> pCrew;
};

// The lines go to the repair in blocks of about this size (smaller with
// small pieces, which start the workers on small texts); a text repairs
// cRepairAloneBlocks blocks on its own thread first, so that a small one
// starts no workers.
constexpr size_t cbRepairBlock = 256u << 10;
constexpr size_t cRepairAloneBlocks = 4;

// What a block's lines did, taken as if each line had been taken in turn.
void TakeNotes(LineRepair &r, const std::vector<LineNote> &notes)
{
    for (const LineNote &note : notes) {
        const RepairChain &used = note.used;
        if (note.fLine) {
            r.bBeyond |= used.bBeyond;
            if (!r.fRepaired)
                r.first = used;
            else if (!used.bBeyond && (used.cLayers != r.first.cLayers ||
                                       std::memcmp(used.aLayers, r.first.aLayers, sizeof used.aLayers) != 0))
                r.fOtherChains = true;
            r.fRepaired = true;
        } else if (r.doc.cLayers) {
            r.fOtherChains = true;  // a line the text's chain does not serve
        }
    }
}

template <class Next> int TakeBlock(LineRepair &r, const std::string &sOut, const std::vector<LineNote> &notes,
                                    uint64_t offIn, size_t cbIn, size_t offInvalid, Next &&next)
{
    TakeNotes(r, notes);
    if (!sOut.empty())
        if (const int iExit = next(sOut.data(), sOut.size()))
            return iExit;
    if (offInvalid != cbIn)
        return ReportInvalidUtf8(r.pszName, offIn + offInvalid, r.pOut);
    return 0;
}

// Takes back the blocks the workers are done with, oldest first: after
// waiting for the oldest (fWait) or for every one (fAll).
template <class Next> int TakeRepaired(LineRepair &r, bool fWait, bool fAll, Next &&next)
{
    for (bool fOldest = true;; fOldest = false) {
        RepairedBlock *pBlock = OldestBlock(r.pCrew.get(), fAll || (fWait && fOldest));
        if (!pBlock)
            return 0;
        const int iExit = TakeBlock(r, pBlock->sOut, pBlock->notes, pBlock->offIn, pBlock->sIn.size(),
                                    pBlock->offInvalid, next);
        ReleaseOldest(r.pCrew.get());
        if (iExit)
            return iExit;
    }
}

template <class Next> int RepairPending(LineRepair &r, bool fEnd, Next &&next)
{
    if (!r.cbBlock)
        r.cbBlock = CliPieceSize() < cbRepairBlock / 4 ? 4 * CliPieceSize() : cbRepairBlock;
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(r.sLine.data());
    const size_t cb = r.sLine.size();
    size_t i = 0;
    while (i < cb && (fEnd || cb - i >= r.cbBlock)) {
        // Every line end ends a line as the repair cuts them.
        size_t iEnd = cb;
        if (!fEnd || cb - i > r.cbBlock) {
            const void *pLf = memrchr(pb + i, '\n', r.cbBlock);
            iEnd = pLf ? static_cast<size_t>(static_cast<const unsigned char *>(pLf) - pb) + 1
                       : RepairLineEnd(pb, cb, i, r.iSourcePage);
            if (iEnd == std::string::npos && !fEnd)
                break;
            if (iEnd == std::string::npos)
                iEnd = cb;
        }
        const bool fFirst = !r.fMarkSeen;
        r.fMarkSeen = true;
        const uint64_t offIn = r.offLine + i;
        if (!r.pCrew && !r.fAlone && r.cbTaken >= cRepairAloneBlocks * r.cbBlock &&
            (!fEnd || cb - iEnd >= cRepairAloneBlocks * r.cbBlock)) {
            const unsigned cThreads = RepairThreads();
            r.fAlone = cThreads < 2;
            if (!r.fAlone) {
                r.pCrew.reset(new RepairCrew);
                if (!StartRepairCrew(r.pCrew.get(), LineSetup{r.doc, r.iSourcePage, r.fBeyond}, cThreads)) {
                    r.pCrew.reset();
                    r.fAlone = true;
                }
            }
        }
        if (r.pCrew) {
            if (const int iExit = TakeRepaired(r, !CrewHasRoom(r.pCrew.get()), false, next))
                return iExit;
            SubmitBlock(r.pCrew.get(), r.sLine.data() + i, iEnd - i, offIn, fFirst);
        } else {
            r.sOut.clear();
            r.notes.clear();
            const size_t offInvalid = RepairBlockLines(LineSetup{r.doc, r.iSourcePage, r.fBeyond}, pb + i, iEnd - i,
                                                       fFirst, r.sOut, r.notes);
            if (const int iExit = TakeBlock(r, r.sOut, r.notes, offIn, iEnd - i, offInvalid, next))
                return iExit;
        }
        r.cbTaken += iEnd - i;
        i = iEnd;
    }
    r.sLine.erase(0, i);
    r.offLine += i;
    if (fEnd && r.pCrew) {
        const int iExit = TakeRepaired(r, true, true, next);
        r.pCrew.reset();
        return iExit;
    }
    return 0;
}

template <class Next> int FeedRepair(LineRepair &r, const char *p, size_t cb, bool fEnd, Next &&next)
{
    r.sLine.append(p, cb);
    return RepairPending(r, fEnd, next);
}

// What the repair undid, for --verbose and the report.
RepairChain UndoneChain(const LineRepair &r)
{
    if (!r.fRepaired)
        return RepairChain{};
    RepairChain chain = r.doc.cLayers ? r.doc : r.first;
    chain.fByLine = !r.doc.cLayers || r.fOtherChains;
    chain.bBeyond = r.bBeyond;
    return chain;
}

// The ASCII lines that go on before the sample, as UTF-8: as they are, but
// for a line typed in the wrong layout, which the repair switches.
int PassAsciiLines(LineRepair &r, const char *p, size_t cb, CliOutput *pOut)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(p);
    if (!TextNeedsBeyondPages(pb, cb, false))
        return CliWrite(pOut, p, cb);
    std::string sOut;
    sOut.reserve(cb + cb / 2);
    for (size_t i = 0; i < cb;) {
        const void *pLf = std::memchr(pb + i, '\n', cb - i);
        const size_t iEnd = pLf ? static_cast<size_t>(static_cast<const unsigned char *>(pLf) - pb) + 1 : cb;
        RepairChain used;
        if (RepairLineInto(RepairChain{}, pb + i, iEnd - i, -1, sOut, &used)) {
            if (!r.fRepaired)
                r.first = used;
            r.fRepaired = true;
        }
        r.bBeyond |= used.bBeyond;
        i = iEnd;
    }
    return CliWrite(pOut, sOut.data(), sOut.size());
}

// The target stage of Auto and --repair: UTF-8 on into the form asked for.
struct Utf8Target {
    bool fDirect = false;  // the target is UTF-8: written as it comes
    CliPair pair;
    Stream stream;
    CliOutput *pOut = nullptr;
};

int OpenUtf8Target(Utf8Target &t, unsigned bTo, const char *pszName, CliOutput *pOut, bool fStrict, uint64_t off,
                   size_t cbPiece)
{
    t.pOut = pOut;
    t.fDirect = bTo == FORM_UTF8;
    if (t.fDirect)
        return 0;
    FindCliPair(FORM_UTF8, bTo, &t.pair);
    return OpenStream(t.stream, t.pair, pszName, pOut, fStrict, off, cbPiece);
}

int FeedUtf8Target(Utf8Target &t, const char *p, size_t cb, bool fEnd)
{
    if (t.fDirect)
        return cb ? CliWrite(t.pOut, p, cb) : 0;
    return FeedStream(t.stream, p, cb, fEnd);
}

int FinishUtf8Target(Utf8Target &t) { return t.fDirect ? 0 : FinishStream(t.stream); }

// Bytes in a wide form decoded on into UTF-8.
struct WideDecoder {
    unsigned kind = WIDE_NONE;
    std::string sPending;
    std::vector<char> abOut;
    uint64_t off = 0;
    bool fMarkSeen = false;
};

template <class Next> int FeedWide(WideDecoder &w, const char *p, size_t cb, bool fEnd, const char *pszName,
                                   const CliOutput *pOut, Next &&next)
{
    w.sPending.append(p, cb);
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(w.sPending.data());
    size_t cbSkip = 0;
    if (!w.fMarkSeen && (w.sPending.size() >= 4 || fEnd)) {
        w.fMarkSeen = true;
        WideKindOfMark(pb, w.sPending.size(), &cbSkip);
    }
    if (!w.fMarkSeen)
        return 0;
    w.abOut.resize(WideUtf8Room(w.sPending.size()));
    const WideDecoded decoded = DecodeWide(w.kind, pb + cbSkip, w.sPending.size() - cbSkip, fEnd, w.abOut.data());
    if (!decoded.fValid) {
        CliError("%s is not valid %s at byte offset %llu%s", pszName,
                 FormLabel(FORM_UTF16LE + (w.kind - WIDE_UTF16LE)),
                 static_cast<unsigned long long>(w.off + cbSkip + decoded.cbIn), WrittenNote(pOut));
        return 1;
    }
    const int iExit = next(w.abOut.data(), decoded.cbOut);
    w.sPending.erase(0, cbSkip + decoded.cbIn);
    w.off += cbSkip + decoded.cbIn;
    return iExit;
}

// How a sample is passed on: the route the decision chose.
enum Route { ROUTE_AS_IS, ROUTE_PAIR, ROUTE_REPAIR, ROUTE_WIDE };

struct AutoRun {
    CliInput *pIn;
    CliOutput *pOut;
    unsigned bTo;
    bool fStrict;
    Route route = ROUTE_AS_IS;
    CliPair pair;       // ROUTE_PAIR
    Stream stream;      // ROUTE_PAIR
    LineRepair repair;  // ROUTE_REPAIR, ROUTE_WIDE
    Utf8Target target;
    WideDecoder wide;
};

int FeedRepairRoute(AutoRun &a, const char *p, size_t cb, bool fEnd)
{
    return FeedRepair(a.repair, p, cb, fEnd, [&a](const char *q, size_t n) { return FeedUtf8Target(a.target, q, n, false); });
}

int FeedRoute(AutoRun &a, const char *p, size_t cb, bool fEnd, uint64_t off)
{
    switch (a.route) {
    case ROUTE_AS_IS:
        if (const void *pNul = std::memchr(p, 0, cb))
            return ReportNul(a.pIn->pszName, off + static_cast<uint64_t>(static_cast<const char *>(pNul) - p), a.pOut);
        return cb ? CliWrite(a.pOut, p, cb) : 0;
    case ROUTE_PAIR:
        return FeedStream(a.stream, p, cb, fEnd);
    case ROUTE_REPAIR:
        if (const void *pNul = std::memchr(p, 0, cb))
            return ReportNul(a.pIn->pszName, off + static_cast<uint64_t>(static_cast<const char *>(pNul) - p), a.pOut);
        if (const int iExit = FeedRepairRoute(a, p, cb, fEnd))
            return iExit;
        return fEnd ? FeedUtf8Target(a.target, "", 0, true) : 0;
    case ROUTE_WIDE:
        if (const int iExit = FeedWide(a.wide, p, cb, fEnd, a.pIn->pszName, a.pOut,
                                       [&a](const char *q, size_t n) { return FeedRepairRoute(a, q, n, false); }))
            return iExit;
        if (!fEnd)
            return 0;
        if (const int iExit = FeedRepairRoute(a, "", 0, true))
            return iExit;
        return FeedUtf8Target(a.target, "", 0, true);
    }
    return 0;
}

// ASCII lines before the sample: ASCII in every page Auto reads, so they go
// out as the target has them.
bool AsciiPassesUnchanged(unsigned bTo)
{
    return bTo == FORM_UTF8 || bTo == FORM_CYR866 || bTo == FORM_WIN1251 || bTo == FORM_KOI8R || bTo == FORM_ISO ||
           bTo == FORM_MAC;
}

void Note(const char *pszName, const AutoDecision &d)
{
    switch (d.bOutcome) {
    case AUTO_LEFT_WESTERN:
        CliError("%s reads as Western text (Windows-1252), not Russian: left as it is", pszName);
        break;
    case AUTO_LEFT_FOREIGN:
        CliError("%s is UTF-8 of another script, which the target cannot hold: left as it is", pszName);
        break;
    case AUTO_LEFT_UNKNOWN:
        // Naming the page read best would name the wrong one as often as not.
        if (d.bUnsure)
            CliError("%s may be Russian text, but no code page reads it surely: left as it is (--from PAGE "
                     "converts it)", pszName);
        else
            CliError("%s reads as Russian text in no code page: left as it is", pszName);
        break;
    default:
        break;
    }
}

int OpenRepairRoute(AutoRun &a, const AutoDecision &d, const Sample &sample, int iSourcePage)
{
    a.route = ROUTE_REPAIR;
    a.repair.doc = d.chain;
    a.repair.iSourcePage = iSourcePage;
    a.repair.pszName = a.pIn->pszName;
    a.repair.pOut = a.pOut;
    a.repair.offLine = sample.off;
    a.repair.fBeyond = a.bTo == FORM_UTF8;
    return OpenUtf8Target(a.target, a.bTo, a.pIn->pszName, a.pOut, a.fStrict, sample.off,
                          CliPieceSize(a.pIn, sample.s.size()));
}

}  // namespace

int StreamDetected(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict, bool fKeepInvalid,
                   CliReport *pReport)
{
    *pReport = CliReport{};
    AutoRun a{pIn, pOut, pair.bTo, fStrict};
    // The ASCII lines before the sample, as the target has them.
    const bool fPassAscii = AsciiPassesUnchanged(pair.bTo);
    // To UTF-8, text typed in the wrong layout is repaired, ASCII or not.
    const bool fLayouts = pair.bTo == FORM_UTF8;
    Sample sample;
    if (const int iExit = ReadSample(pIn, &sample,
                                     [&](const char *p, size_t cb) {
                                         return fLayouts ? PassAsciiLines(a.repair, p, cb, pOut) : CliWrite(pOut, p, cb);
                                     },
                                     fPassAscii))
        return iExit;
    const std::string sJudged = sample.sLeadIn + sample.s;
    AutoDecision d;
    DecideAuto(sJudged.data(), sJudged.size(), !sample.fEnd, &d);
    if (sample.fNul && !IsWideForm(d.bForm))
        return ReportNul(pIn->pszName, sample.offNul, pOut);
    pReport->bForm = d.bForm;
    const char *pszName = pIn->pszName;
    // UTF-8 that breaks inside the sample: ?D writes such text as it came.
    if (d.bForm == FORM_UTF8 && fKeepInvalid) {
        const size_t cbValid = Utf8Cut(reinterpret_cast<const unsigned char *>(sample.s.data()), sample.s.size());
        const size_t cbCheck = sample.fEnd ? sample.s.size() : cbValid;
        const size_t offInvalid = FindInvalidUtf8(sample.s.data(), cbCheck);
        if (offInvalid != cbCheck) {
            CliError("%s is UTF-8 by its start but not valid UTF-8 at byte offset %llu: left as it is", pszName,
                     static_cast<unsigned long long>(sample.off + offInvalid));
            d.bOutcome = AUTO_LEFT_INVALID;
            pReport->fComplete = true;
        }
    }
    if (d.bOutcome != AUTO_RECODED && !(d.bOutcome == AUTO_LEFT_FOREIGN && a.bTo == FORM_UTF8)) {
        Note(pszName, d);
        a.route = ROUTE_AS_IS;
        pReport->fLeft = true;
        if (d.bOutcome == AUTO_LEFT_UNKNOWN)
            pReport->bForm = FORM_UNKNOWN;
    } else if (IsWideForm(d.bForm)) {
        a.wide.kind = WideKindOfForm(d.bForm);
        a.wide.off = sample.off;
        if (const int iExit = OpenRepairRoute(a, AutoDecision{}, sample, -1))
            return iExit;
        a.route = ROUTE_WIDE;
        // The text decoded decides its repair, as UTF-8 would.
        std::vector<char> abDecoded(WideUtf8Room(sample.s.size()));
        size_t cbMark;
        WideKindOfMark(reinterpret_cast<const unsigned char *>(sample.s.data()), sample.s.size(), &cbMark);
        const WideDecoded decoded =
            DecodeWide(a.wide.kind, reinterpret_cast<const unsigned char *>(sample.s.data()) + cbMark,
                       sample.s.size() - cbMark, sample.fEnd, abDecoded.data());
        AutoDecision inner;
        DecideAuto(abDecoded.data(), decoded.cbOut, !sample.fEnd, &inner);
        a.repair.doc = inner.bForm == FORM_UTF8 ? inner.chain : RepairChain{};
    } else if (d.bForm == FORM_UTF8 || (d.fRepair && d.iSourcePage >= 0) || (d.bForm == FORM_ASCII && fLayouts)) {
        if (const int iExit = OpenRepairRoute(a, d, sample, d.iSourcePage >= 0 && d.fRepair ? d.iSourcePage : -1))
            return iExit;
    } else {
        const unsigned bFrom = d.bForm == FORM_ASCII ? unsigned{FORM_CYR866} : d.bForm;
        if (bFrom == a.bTo || (bFrom == FORM_CYR866 && a.bTo == FORM_UTF8 && d.bForm == FORM_ASCII)) {
            a.route = ROUTE_AS_IS;
            pReport->fLeft = true;
        } else {
            a.route = ROUTE_PAIR;
            FindCliPair(bFrom, a.bTo, &a.pair);
            if (OpenStream(a.stream, a.pair, pszName, pOut, fStrict, sample.off, CliPieceSize(pIn, sample.s.size())))
                return 1;
        }
    }
    if (const int iExit = FeedRoute(a, sample.s.data(), sample.s.size(), sample.fEnd, sample.off))
        return iExit;
    if (!sample.fEnd) {
        uint64_t off = pIn->cbRead;
        if (const int iExit = ReadPieces(pIn, CliPieceSize(pIn), [&](const char *p, size_t cb, bool fEnd) {
                const int i = FeedRoute(a, p, cb, fEnd, off);
                off += cb;
                return i;
            }))
            return iExit;
    }
    if (a.route == ROUTE_PAIR)
        return FinishStream(a.stream);
    if (a.route == ROUTE_REPAIR || a.route == ROUTE_WIDE) {
        pReport->fLeft = !a.repair.fRepaired && (d.bForm == FORM_UTF8 || d.bForm == FORM_ASCII) && a.bTo == FORM_UTF8;
        return FinishUtf8Target(a.target);
    }
    return 0;
}

int RepairStream(CliInput *pIn, CliOutput *pOut, bool fVerbose, CliReport *pReport)
{
    *pReport = CliReport{};
    Sample sample;
    AutoRun a{pIn, pOut, FORM_UTF8, false};
    if (const int iExit = ReadSample(pIn, &sample, [&](const char *p, size_t cb) { return PassAsciiLines(a.repair, p, cb, pOut); },
                                     true))
        return iExit;
    if (sample.fNul)
        return ReportNul(pIn->pszName, sample.offNul, pOut);
    // The sample of the text as a whole: after a byte order mark.
    const std::string sJudged = sample.sLeadIn + sample.s;
    const unsigned char *pJudged = reinterpret_cast<const unsigned char *>(sJudged.data());
    size_t cbMark = sample.off == 0 && sJudged.size() >= 3 && pJudged[0] == 0xEF && pJudged[1] == 0xBB &&
                            pJudged[2] == 0xBF ? 3 : 0;
    size_t cbJudged = sJudged.size() - cbMark;
    if (!sample.fEnd)
        cbJudged = Utf8Cut(pJudged + cbMark, cbJudged);
    size_t offSample;
    const size_t cbSample = RepairSampleOf(pJudged + cbMark, cbJudged, &offSample);
    AutoDecision d;
    d.chain = FindRepairChain(pJudged + cbMark + offSample, cbSample, !sample.fEnd || offSample + cbSample < cbJudged);
    if (const int iExit = OpenRepairRoute(a, d, sample, -1))
        return iExit;
    if (const int iExit = FeedRoute(a, sample.s.data(), sample.s.size(), sample.fEnd, sample.off))
        return iExit;
    if (!sample.fEnd) {
        if (const int iExit = ReadPieces(pIn, CliPieceSize(pIn), [&](const char *p, size_t cb, bool fEnd) {
                return FeedRoute(a, p, cb, fEnd, 0);
            }))
            return iExit;
    }
    const RepairChain undone = UndoneChain(a.repair);
    if (fVerbose)
        CliSay(STDERR_FILENO, "quenrick: %s\n", DescribeChain(undone).c_str());
    pReport->fLeft = !a.repair.fRepaired;
    if (a.repair.fRepaired)
        pReport->sRepaired = DescribeChain(undone);
    return 0;
}

int ConvertFile(const CliPair &pair, const char *pszInput, const char *pszOutput, bool fStrict, bool fKeepInvalid)
{
    CliInput in;
    if (CliOpenInput(pszInput, &in))
        return 1;
    CliOutput out;
    if (CliOpenOutput(pszOutput, &out)) {
        CliCloseInput(&in);
        return 1;
    }
    CliReport report;
    int iExit = pair.fDetect ? StreamDetected(pair, &in, &out, fStrict, fKeepInvalid, &report)
                             : StreamConversion(pair, &in, &out, fStrict);
    CliCloseInput(&in);
    if (iExit == 0 || report.fComplete) {
        if (const int iCommit = CliCommitOutput(&out))
            return iCommit;
    } else {
        CliAbortOutput(&out);
    }
    if (iExit == 0 && report.bForm == FORM_UNKNOWN)
        iExit = 1;
    if (report.fComplete && iExit == 0)
        iExit = 1;
    return iExit;
}

namespace {

int ReadJudgedSample(CliInput *pIn, std::string *psJudged, bool *pfWhole)
{
    Sample sample;
    if (const int iExit = ReadSample(pIn, &sample, [](const char *, size_t) { return 0; }, true))
        return iExit;
    *psJudged = sample.sLeadIn + sample.s;
    if (sample.fNul && !DetectWideForm(psJudged->data(), psJudged->size()))
        return ReportNul(pIn->pszName, sample.offNul, nullptr);
    *pfWhole = sample.fEnd;
    return 0;
}

}  // namespace

int CliDetectSample(CliInput *pIn, DetectResult *pResult, bool *pfWhole)
{
    std::string sJudged;
    bool fWhole = false;
    if (const int iExit = ReadJudgedSample(pIn, &sJudged, &fWhole))
        return iExit;
    DetectForm(sJudged.data(), sJudged.size(), pResult);
    if (pfWhole)
        *pfWhole = fWhole;
    return 0;
}

int CliDecideSample(CliInput *pIn, AutoDecision *pDecision, DetectResult *pResult)
{
    std::string sJudged;
    bool fWhole = false;
    if (const int iExit = ReadJudgedSample(pIn, &sJudged, &fWhole))
        return iExit;
    DetectForm(sJudged.data(), sJudged.size(), pResult);
    DecideAuto(sJudged.data(), sJudged.size(), !fWhole, pDecision);
    return 0;
}

size_t RepairLineEnd(const unsigned char *pb, size_t cb, size_t i, int iSourcePage)
{
    if (const void *pLf = std::memchr(pb + i, '\n', cb - i < cbRepairLineMax ? cb - i : cbRepairLineMax))
        return static_cast<size_t>(static_cast<const unsigned char *>(pLf) - pb) + 1;
    if (cb - i < cbRepairLineMax)
        return std::string::npos;
    return i + (iSourcePage < 0 ? Utf8Cut(pb + i, cbRepairLineMax) : cbRepairLineMax);
}

size_t RepairBlockLines(const LineSetup &setup, const unsigned char *pb, size_t cb, bool fFirst, std::string &sOut,
                        std::vector<LineNote> &notes)
{
    for (size_t i = 0; i < cb;) {
        size_t iEnd = RepairLineEnd(pb, cb, i, setup.iSourcePage);
        if (iEnd == std::string::npos)
            iEnd = cb;
        const unsigned char *pLine = pb + i;
        const size_t cbLine = iEnd - i;
        // A byte order mark stays in front; the readings never made it.
        const size_t cbMark = fFirst && i == 0 && setup.iSourcePage < 0 && cbLine >= 3 && pLine[0] == 0xEF &&
                                      pLine[1] == 0xBB && pLine[2] == 0xBF ? 3 : 0;
        if (setup.iSourcePage < 0) {
            const size_t offInvalid = FindInvalidUtf8(reinterpret_cast<const char *>(pLine), cbLine);
            if (offInvalid != cbLine)
                return i + offInvalid;
        }
        sOut.append(reinterpret_cast<const char *>(pLine), cbMark);
        LineNote note{};
        note.fLine = RepairLine(setup.doc, pLine + cbMark, cbLine - cbMark, setup.iSourcePage, sOut, &note.used,
                                setup.fBeyond);
        const LineNote *pLast = notes.empty() ? nullptr : &notes.back();
        const bool fRepeat = pLast && pLast->fLine == note.fLine &&
                             (!note.fLine || (pLast->used.cLayers == note.used.cLayers &&
                                              std::memcmp(pLast->used.aLayers, note.used.aLayers, sizeof note.used.aLayers) == 0 &&
                                              pLast->used.fByLine == note.used.fByLine &&
                                              pLast->used.bBeyond == note.used.bBeyond));
        if (!fRepeat)
            notes.push_back(note);
        i = iEnd;
    }
    return cb;
}
