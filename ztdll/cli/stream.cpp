#include "ztdll/cli/stream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/utf8.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "core/msgids.h"
#include "ztdll/cli/stream_steps.h"
#include "ztdll/detect/detect.h"

namespace {

// Input bytes per piece: the buffers stay within the caches' reach and far
// below the memory bound even for the step that grows its text fivefold.
// QUENRICK_PIECE_SIZE sets it smaller, so that tests can cut anywhere; a
// larger one is held to cbPieceMax, where the buffers (some thirteen pieces
// for the Latin-letter steps) still take little memory.
constexpr size_t cbPieceDefault = 512u << 10;
constexpr size_t cbPieceMin = 64;
constexpr size_t cbPieceMax = 1u << 20;
constexpr size_t cchUtf8Slice = 64u << 10;

bool IsAsciiWord(const unsigned char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ULL) == 0;
}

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

struct Stream {
    const CliPair *pPair;
    const DetectResult *pDetected = nullptr;  // recode each piece as detected first
    CliInput *pIn;
    CliOutput *pOut = nullptr;
    bool fStrict;
    size_t cbPiece;
    std::vector<char> abRaw, abText, abUtf8;
    uint64_t offRaw = 0;  // input offset of abRaw's first byte
    bool fBomSeen = false;
    int iWestern = 0;     // the bridge's reading of the whole text as Windows-1252
    uint64_t cReplaced = 0;
    bool fStep = false;
    StepStream step;
    uint32_t aulPageUtf8[256];  // UTF-8 of each byte of the full page, the length in the top byte
};

// Where what was already written stands after an error, for a stream.
const char *WrittenNote(const Stream &s) { return CliWrittenNote(s.pOut); }

int WriteOut(void *pv, const char *p, size_t cch)
{
    Stream &s = *static_cast<Stream *>(pv);
    if (!s.pPair->fUtf8Out)
        return CliWrite(s.pOut, p, cch);
    char *pOut = s.abUtf8.data();
    for (size_t off = 0; off < cch; off += cchUtf8Slice) {
        const size_t cchPart = cch - off < cchUtf8Slice ? cch - off : cchUtf8Slice;
        size_t cb;
        if (s.pPair->iFullPage < 0) {
            cb = Cp866ToUtf8(p + off, cchPart, pOut);
        } else {
            char *po = pOut;
            const unsigned char *pb = reinterpret_cast<const unsigned char *>(p);
            for (size_t i = off, iEnd = off + cchPart; i < iEnd;) {
                if (pb[i] < 0x80 && iEnd - i >= 8 && IsAsciiWord(pb + i)) {
                    std::memcpy(po, pb + i, 8);
                    po += 8, i += 8;
                    continue;
                }
                // Four bytes stored, the last a spare that the next character replaces.
                const uint32_t packed = s.aulPageUtf8[pb[i++]];
                std::memcpy(po, &packed, 4);
                po += packed >> 24;
            }
            cb = static_cast<size_t>(po - pOut);
        }
        if (CliWrite(s.pOut, pOut, cb))
            return 1;
    }
    return 0;
}

void MakePageUtf8(unsigned iPage, uint32_t aul[256])
{
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = FullPageToUnicode(iPage, static_cast<uint8_t>(b));
        uint32_t u;
        if (c < 0x80)
            u = c | 1u << 24;
        else if (c < 0x800)
            u = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2u << 24;
        else
            u = (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3u << 24;
        aul[b] = u;
    }
}

// The text goes on to the step, or straight out.
int PutText(Stream &s, char *p, size_t cch, bool fEnd, size_t *pcchTaken)
{
    if (!s.fStep) {
        *pcchTaken = cch;
        return cch ? WriteOut(&s, p, cch) : 0;
    }
    int iExit = 0;
    *pcchTaken = PutStepStream(&s.step, p, cch, fEnd, StreamSink{WriteOut, &s}, &iExit);
    if (s.step.idError) {
        PrintStepError(s.step.idError);
        return 1;
    }
    if (s.step.fNul && !iExit) {
        CliError("%s decodes to a NUL byte at offset %llu of the text; text with NUL bytes cannot be converted%s",
                 s.pIn->pszName, static_cast<unsigned long long>(s.step.offNul), WrittenNote(s));
        return 1;
    }
    return iExit;
}

// UTF-8 of cb bytes at p into a full page at pOut; returns the bytes written
// or -1 after the message.
long long Utf8ToPage(Stream &s, const unsigned char *p, size_t cb, char *pOut)
{
    const unsigned iPage = static_cast<unsigned>(s.pPair->iFullPage);
    const unsigned char *const pEnd = p + cb;
    char *po = pOut;
    for (const unsigned char *q = p; q < pEnd;) {
        if (pEnd - q >= 8 && IsAsciiWord(q)) {
            std::memcpy(po, q, 8);
            po += 8, q += 8;
            continue;
        }
        if (*q < 0x80) {
            *po++ = static_cast<char>(*q++);
            continue;
        }
        // Cyrillic is two bytes: no call for it.
        if (static_cast<unsigned>(q[0] - 0xC2) < 0x1E && pEnd - q >= 2 && (q[1] & 0xC0) == 0x80) {
            const int b = UnicodeToFullPage(iPage, static_cast<char32_t>((q[0] & 0x1Fu) << 6 | (q[1] & 0x3Fu)));
            if (b >= 0) {
                *po++ = static_cast<char>(b);
                q += 2;
                continue;
            }
        }
        char32_t c;
        const size_t cbChar = DecodeUtf8(q, pEnd, &c);
        const uint64_t off = s.offRaw + static_cast<uint64_t>(q - p);
        if (cbChar == 0) {
            CliError("%s is not valid UTF-8 at byte offset %llu%s", s.pIn->pszName,
                     static_cast<unsigned long long>(off), WrittenNote(s));
            return -1;
        }
        int b = UnicodeToFullPage(iPage, c);
        if (b < 0) {
            if (s.fStrict) {
                CliError("%s: the character U+%04X at byte offset %llu has no place in %s%s", s.pIn->pszName,
                         static_cast<unsigned>(c), static_cast<unsigned long long>(off), FullPageCharset(iPage),
                         WrittenNote(s));
                return -1;
            }
            ++s.cReplaced;
            b = UnicodeToFullPage(iPage, aCp866ToUnicode[ClosestCp866(c)]);
            if (b < 0)
                b = '?';
        }
        *po++ = static_cast<char>(b);
        q += cbChar;
    }
    return po - pOut;
}

// UTF-8 through the bridge, in pieces: one character put before each piece
// makes the bridge read it as the whole text is read (as Windows-1252 or
// not); its byte is dropped again.
long long Utf8ToCp866Piece(Stream &s, unsigned char *p, size_t cb, char *pOut)
{
    const char *pszPrime = s.iWestern ? "\xC3\xA9" : "\xD0\xB0";  // é or а
    unsigned char abSaved[2];
    std::memcpy(abSaved, p - 2, 2);
    std::memcpy(p - 2, pszPrime, 2);
    const char chSaved = pOut[-1];
    const Utf8Import import = Utf8ToCp866(reinterpret_cast<char *>(p - 2), cb + 2, pOut - 1);
    std::memcpy(p - 2, abSaved, 2);
    pOut[-1] = chSaved;
    if (!import.fValid) {
        CliError("%s is not valid UTF-8 at byte offset %llu%s", s.pIn->pszName,
                 static_cast<unsigned long long>(s.offRaw + import.offError - 2), WrittenNote(s));
        return -1;
    }
    if (import.cReplaced && s.fStrict) {
        CliError("%s has characters that code page 866 cannot hold%s", s.pIn->pszName, WrittenNote(s));
        return -1;
    }
    s.cReplaced += import.cReplaced;
    return static_cast<long long>(import.cchOut) - 1;
}

// Reads ahead until the bridge's question is settled: is the whole text
// made of Windows-1252 characters, one at least that code page 866 lacks?
struct WesternLook {
    Stream *pStream;
    bool fFirst = true, fAll = true, fSome = false;
    std::vector<char> abOut;
};

long long LookWestern(void *pv, const char *pText, size_t cb, bool fEnd)
{
    WesternLook &look = *static_cast<WesternLook *>(pv);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    size_t off = 0;
    if (look.fFirst) {
        if (cb < 3 && !fEnd)
            return 0;
        look.fFirst = false;
        if (cb >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            off = 3;
    }
    const size_t cut = fEnd ? cb : Utf8Cut(p, cb);
    if (cut <= off)
        return static_cast<long long>(cut);
    // With an é before it, the bridge reads a text as Windows-1252 exactly
    // when all of it is.
    look.abOut.resize(cut - off + 8);
    std::string sPrimed = "\xC3\xA9";
    sPrimed.append(pText + off, cut - off);
    const Utf8Import withE = Utf8ToCp866(sPrimed.data(), sPrimed.size(), look.abOut.data());
    if (!withE.fValid)
        return -1;  // the conversion itself reports it
    if (!withE.fWindows1252) {
        look.fAll = false;
        return -1;
    }
    look.fSome |= Utf8ToCp866(pText + off, cut - off, look.abOut.data()).fWindows1252;
    return static_cast<long long>(cut);
}

int SettleWesternView(Stream &s)
{
    WesternLook look;
    look.pStream = &s;
    std::vector<char> abScratch(64u << 10);
    if (const int iExit = CliLookAhead(s.pIn, abScratch.data(), abScratch.size(), LookWestern, &look))
        return iExit;
    s.iWestern = look.fAll && look.fSome;
    return 0;
}

int Run(Stream &s)
{
    const CliPair &pair = *s.pPair;
    const bool fUtf8In = pair.fUtf8In;
    const size_t cbHead = 4;  // room before the bytes for the bridge's prime
    s.abRaw.resize(s.cbPiece + cbHead);
    s.abText.resize(2 * s.cbPiece + cbHead + cchStreamSpare);
    if (pair.fUtf8Out)
        s.abUtf8.resize(3 * cchUtf8Slice + 1);
    char *const pRaw = s.abRaw.data() + cbHead;
    char *const pText = s.abText.data() + cbHead;
    size_t cbRaw = 0, cchText = 0;
    for (;;) {
        char *pFill = fUtf8In ? pRaw + cbRaw : pText + cchText;
        const size_t cbRoom = fUtf8In ? s.cbPiece - cbRaw : s.cbPiece - cchText;
        const long long cbGot = CliRead(s.pIn, pFill, cbRoom);
        if (cbGot < 0)
            return 1;
        if (const void *pNul = std::memchr(pFill, 0, static_cast<size_t>(cbGot))) {
            const uint64_t off = s.pIn->cbRead - static_cast<uint64_t>(cbGot) +
                                 static_cast<uint64_t>(static_cast<const char *>(pNul) - pFill);
            return CliRefuseNul(s.pIn->pszName, off, WrittenNote(s));
        }
        const bool fEnd = s.pIn->fEnd;
        if (fUtf8In) {
            cbRaw += static_cast<size_t>(cbGot);
            unsigned char *p = reinterpret_cast<unsigned char *>(pRaw);
            // A byte order mark is dropped at the very start only.
            if (!s.fBomSeen && (cbRaw >= 3 || fEnd)) {
                s.fBomSeen = true;
                if (cbRaw >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
                    std::memmove(pRaw, pRaw + 3, cbRaw - 3);
                    cbRaw -= 3;
                    s.offRaw += 3;
                }
            }
            const size_t cbCut = !s.fBomSeen ? 0 : fEnd ? cbRaw : Utf8Cut(p, cbRaw);
            if (cbCut > 0) {
                const long long cch = pair.iFullPage >= 0 ? Utf8ToPage(s, p, cbCut, pText + cchText)
                                                          : Utf8ToCp866Piece(s, p, cbCut, pText + cchText);
                if (cch < 0)
                    return 1;
                cchText += static_cast<size_t>(cch);
                s.offRaw += cbCut;
            }
            std::memmove(pRaw, pRaw + cbCut, cbRaw - cbCut);
            cbRaw -= cbCut;
        } else {
            // The detected recoding is byte by byte.
            if (s.pDetected && cbGot > 0)
                ApplyDetection(pFill, static_cast<size_t>(cbGot), *s.pDetected);
            cchText += static_cast<size_t>(cbGot);
        }
        const bool fTextEnd = fEnd && cbRaw == 0;
        size_t cchTaken;
        if (const int iExit = PutText(s, pText, cchText, fTextEnd, &cchTaken))
            return iExit;
        std::memmove(pText, pText + cchTaken, cchText - cchTaken);
        cchText -= cchTaken;
        if (fTextEnd)
            break;
        if (cchText >= s.cbPiece || cbRaw >= s.cbPiece) {
            CliError("internal error: no place to cut the text near byte offset %llu",
                     static_cast<unsigned long long>(s.pIn->cbRead));
            return 1;
        }
    }
    if (s.fStep && s.step.fCut) {
        CliError("the text is cut at offset %llu: USER.COD has 0 for its byte 0x%02X%s",
                 static_cast<unsigned long long>(s.step.offCut), s.step.bCut, WrittenNote(s));
        return 1;
    }
    if (s.cReplaced) {
        const char *pszTarget = pair.iFullPage >= 0 ? FullPageCharset(static_cast<unsigned>(pair.iFullPage))
                                                    : "code page 866";
        CliError("%llu character%s of %s %s no place in %s and became close characters or '?'",
                 static_cast<unsigned long long>(s.cReplaced), s.cReplaced == 1 ? "" : "s", s.pIn->pszName,
                 s.cReplaced == 1 ? "has" : "have", pszTarget);
    }
    return 0;
}

// The detector's sample: from 64 bytes before the first byte above 0x7F on,
// up to cbDetectSample bytes, and one more when the text goes on past them
// (the detector itself looks at less).
constexpr size_t cbDetectSample = 1u << 20;
constexpr size_t cbDetectLeadIn = 64;

struct SampleLook {
    std::string sSample;
    bool fHigh = false;
    bool fCut = false;  // the sample is not the whole input
    bool fEnd = false;
};

long long LookSample(void *pv, const char *p, size_t cb, bool fEnd)
{
    SampleLook &look = *static_cast<SampleLook *>(pv);
    look.fEnd = fEnd;
    size_t i = 0;
    if (!look.fHigh) {
        while (i < cb && static_cast<unsigned char>(p[i]) < 0x80)
            ++i;
        look.sSample.append(p, i);
        if (look.sSample.size() > cbDetectLeadIn) {
            look.sSample.erase(0, look.sSample.size() - cbDetectLeadIn);
            look.fCut = true;
        }
        if (i == cb)
            return static_cast<long long>(cb);
        look.fHigh = true;
    }
    const size_t cbWanted = cbDetectSample + 1 - look.sSample.size();
    const size_t cbTaken = cb - i < cbWanted ? cb - i : cbWanted;
    look.sSample.append(p + i, cbTaken);
    if (look.sSample.size() > cbDetectSample) {
        look.fCut = true;
        return -1;
    }
    return static_cast<long long>(cb);
}

int RunStream(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict, Stream *pStream);

}  // namespace

size_t CliPieceSize()
{
    if (const char *psz = std::getenv("QUENRICK_PIECE_SIZE")) {
        const unsigned long long cb = std::strtoull(psz, nullptr, 10);
        if (cb >= cbPieceMin)
            return cb < cbPieceMax ? static_cast<size_t>(cb) : cbPieceMax;
    }
    return cbPieceDefault;
}

int CliDetectSample(CliInput *pIn, DetectResult *pResult, bool *pfWhole)
{
    SampleLook look;
    std::vector<char> abScratch(64u << 10);
    if (const int iExit = CliLookAhead(pIn, abScratch.data(), abScratch.size(), LookSample, &look))
        return iExit;
    DetectForm(look.sSample.data(), look.sSample.size(), pResult);
    if (pfWhole)
        *pfWhole = look.fEnd && !look.fCut;
    return 0;
}

int StreamDetected(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict, bool fKeepInvalid,
                   CliReport *pReport)
{
    DetectResult result;
    bool fWhole = false;
    if (const int iExit = CliDetectSample(pIn, &result, &fWhole))
        return iExit;
    *pReport = CliReport{result.bForm, false};
    // UTF-8 is validated, repaired and decoded, and maybe judged again, as a
    // whole; so is text that may be left as it came (Western, unknown), and
    // CP866 that fits in the sample, which may be one page read as another.
    if (result.bForm == FORM_UTF8 || result.bForm == FORM_UNKNOWN || result.bForm == FORM_WIN1252 ||
        (result.bForm == FORM_CYR866 && fWhole)) {
        CliText text;
        if (const int iExit = CliReadInput(pIn, &text))
            return iExit;
        size_t cch = text.cch;
        int iExit = DetectForConversion(text.pszSource, &cch, pIn->pszName, pOut, fKeepInvalid, pReport);
        if (iExit == iDetectRecoded) {
            CliInput in;
            CliMemoryInput(pIn->pszName, text.pszSource, cch, &in);
            iExit = StreamConversion(pair, &in, pOut, fStrict);
        }
        CliFreeText(&text);
        return iExit;
    }
    Stream s;
    s.pDetected = &result;
    return RunStream(pair, pIn, pOut, fStrict, &s);
}

int StreamConversion(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict)
{
    if (pair.bScheme)
        return StreamScheme(pair, pIn, pOut);
    Stream s;
    return RunStream(pair, pIn, pOut, fStrict, &s);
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
    return iExit;
}

namespace {

int RunStream(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict, Stream *pStream)
{
    Stream &s = *pStream;
    s.pPair = &pair;
    s.pIn = pIn;
    s.fStrict = fStrict;
    s.cbPiece = CliPieceSize();
    if (pair.iFullPage >= 0 && pair.fUtf8Out)
        MakePageUtf8(static_cast<unsigned>(pair.iFullPage), s.aulPageUtf8);
    if (pair.pRow) {
        s.fStep = true;
        if (const uint32_t idError = OpenStepStream(pair.pRow, 2 * s.cbPiece, &s.step)) {
            PrintStepError(idError);
            return 1;
        }
    }
    if (pair.fUtf8In && pair.iFullPage < 0)
        if (const int iExit = SettleWesternView(s))
            return iExit;
    s.pOut = pOut;
    return Run(s);
}

}  // namespace
