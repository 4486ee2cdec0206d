#include "ztdll/cli/stream_steps.h"

#include <cstring>

#include "core/forms.h"
#include "core/workbuf.h"
#include "mime/mime.h"
#include "translit/translit.h"

namespace {

constexpr size_t cchPrimeMax = 80;
constexpr size_t cchBase64Line = 57, cchUuLine = 45;
constexpr unsigned uQuotedColumnMax = 72;  // the encoder's column never counts further

bool IsLineSpace(unsigned char c) { return c == '\r' || c == '\n' || c == ' '; }

StreamSeam SeamOf(const DispatchRow &row)
{
    switch (row.job) {
    case JOB_MIME_ENCODE: return row.usResultId == CODE_BASE64 ? SEAM_BASE64_ENCODE : SEAM_UU_ENCODE;
    case JOB_MIME_DECODE: return row.usSourceId == CODE_BASE64 ? SEAM_BASE64_DECODE : SEAM_UU_DECODE;
    case JOB_TEXT_TO_QUOTED: return SEAM_QUOTED_ENCODE;
    case JOB_QUOTED_TO_TEXT: return SEAM_QUOTED_DECODE;
    case JOB_LITERARY_TO_CYR: return SEAM_LITERARY_DECODE;
    case JOB_CYR_TO_VOLAPYUK: return SEAM_VOLAPYUK_ENCODE;
    case JOB_VOLAPYUK_TO_CYR: return SEAM_VOLAPYUK_DECODE;
    default: return SEAM_ANY;
    }
}

// Bytes of the Latin schemes, derived from their pair arrays.
struct LatinBytes {
    bool afLiteraryInner[256];  // not the last byte of some Literary string of two or three
    bool afVolapyukGrave[256];  // takes a grave accent after it in a Russian stretch
    int aiVolapyukClass[256];   // 1 Latin letter, 2 Russian letter, 0 neither: as the encoder sees them
};

LatinBytes MakeLatinBytes()
{
    LatinBytes t{};
    for (const char *pszLat : apszLiteraryLat)
        for (size_t i = 0; pszLat[i] && pszLat[i + 1]; ++i)
            t.afLiteraryInner[static_cast<unsigned char>(pszLat[i])] = true;
    for (const char *pszLat : apszVolapyukLat)
        if (pszLat[0] && pszLat[1] == '`')
            t.afVolapyukGrave[static_cast<unsigned char>(pszLat[0])] = true;
    // The encoder itself says which bytes open a stretch.
    for (int b = 1; b < 256; ++b) {
        const char szIn[2] = {static_cast<char>(b), 0};
        char szOut[16];
        CyrToVolapyuk(szIn, szOut);
        t.aiVolapyukClass[b] = std::strncmp(szOut, "<l>", 3) == 0 ? 1 : std::strncmp(szOut, "<r>", 3) == 0 ? 2 : 0;
    }
    return t;
}

const LatinBytes &GetLatinBytes()
{
    static const LatinBytes t = MakeLatinBytes();
    return t;
}

// Runs the step over prime + text in the work buffer laid out for that
// length; returns the result (NUL-terminated) at the buffer's start.
char *RunStep(StepStream *s, const char *pPrime, size_t cchPrime, char *p, size_t cch)
{
    // A step that writes over its input runs on the caller's bytes, which
    // are spent once converted; the spare bytes after them (where the step
    // may write as in its own work buffer) are put back.
    if (s->pRow->usKind == BUF_INPLACE && cchPrime == 0 && cch > 0 && (s->fPlan || s->seam != SEAM_ANY)) {
        std::memcpy(s->abAfter, p + cch, cchStreamSpare);
        p[cch] = '\0';
        if (s->fPlan)
            ApplyRecoding(s->plan, p, cch);
        else if (const uint32_t idError = s->pRow->pfnStep(s->pRow->usSourceId, s->pRow->usResultId, p, p))
            s->idError = idError;
        s->pAfter = p + cch;
        return p;
    }
    // One that writes a buffer of its own reads the caller's bytes where they are.
    if (s->pRow->usKind != BUF_INPLACE && cchPrime == 0 && cch > 0 && !s->fPlan) {
        std::memcpy(s->abAfter, p + cch, cchStreamSpare);
        p[cch] = '\0';
        s->pAfter = p + cch;
        if (const uint32_t idError = s->pRow->pfnStep(s->pRow->usSourceId, s->pRow->usResultId, p, s->abWork.data()))
            s->idError = idError;
        return s->abWork.data();
    }
    const size_t cchAll = cchPrime + cch;
    const WorkBufferLayout layout = LayoutWorkBuffer(s->pRow->usKind, cchAll);
    char *pBuffer = s->abWork.data();
    char *pszSource = pBuffer + layout.offSource;
    std::memcpy(pszSource, pPrime, cchPrime);
    std::memcpy(pszSource + cchPrime, p, cch);
    pszSource[cchAll] = '\0';
    if (s->fPlan)
        ApplyRecoding(s->plan, pszSource);
    else if (const uint32_t idError = s->pRow->pfnStep(s->pRow->usSourceId, s->pRow->usResultId, pszSource, pBuffer))
        s->idError = idError;
    return pBuffer;
}

// Base64 decoding: where the decoder stands at a group boundary. Sets
// *pfStop when the whole text's decoding stops within these bytes, and
// *pcchOut to the bytes the prefix decodes to.
size_t Base64Cut(const unsigned char *p, size_t cch, bool fEnd, bool *pfStop, size_t *pcchOut)
{
    size_t a = 0, o = 0;
    *pfStop = false;
    while (a < cch) {
        // Whole groups and the line breaks between them at once, where the kernel takes them.
        size_t cbWhole;
        a += Base64WholeGroups(reinterpret_cast<const char *>(p) + a, cch - a, &cbWhole);
        o += cbWhole;
        const unsigned char c = p[a];
        if (IsLineSpace(c)) {
            ++a;
            continue;
        }
        if (c == '=') {
            *pfStop = true;
            break;
        }
        // A run of plain characters: its whole groups, then the group it cuts.
        const size_t cchRun = PlainRunLength(reinterpret_cast<const char *>(p) + a, cch - a, true);
        const size_t cchGroups = cchRun / 4 * 4;
        o += cchGroups / 4 * 3;
        a += cchGroups;
        if (const size_t k = cchRun - cchGroups) {
            if (a + k == cch && !fEnd)
                break;  // the group may go on in the next piece
            *pfStop = true;
            o += k - 1;
            break;
        }
    }
    *pcchOut = o;
    return *pfStop ? cch : a;
}

// UUencode decoding: where the decoder stands before a line or a group, and
// what it carries there. Inside a line a length character set before the
// next piece carries the bytes due, so a cut there must fall before a byte
// that is known not to end the line.
size_t UuCut(StepStream *s, const unsigned char *p, size_t cch, bool fEnd, bool *pfStop, size_t *pcchOut)
{
    size_t i = 0, o = 0;
    bool fNewLine = !s->fMidLine;
    long k = s->uDue;
    size_t iSafe = 0, oSafe = 0;
    bool fNewLineSafe = fNewLine;
    long kSafe = k;
    *pfStop = false;
    for (;;) {
        if (fNewLine || (i < cch && !IsLineSpace(p[i]))) {
            iSafe = i, oSafe = o, fNewLineSafe = fNewLine, kSafe = k;
        }
        if (i >= cch)
            break;
        const unsigned char c = p[i];
        if (IsLineSpace(c)) {
            ++i;
            fNewLine = true;
            continue;
        }
        if (fNewLine) {
            // Whole lines of 45 bytes at once: the decoder reads them so too.
            size_t cbLines;
            if (const size_t cchLines = UuPlainLines(reinterpret_cast<const char *>(p) + i, cch - i, &cbLines)) {
                i += cchLines;
                o += cbLines;
                k = 0;
                continue;
            }
            k = static_cast<long>((c ^ 0x20u) & 0x3Fu);
            ++i;
            fNewLine = false;
            // The line's groups but its last at once, where none of them
            // starts a new line: each but the first (a piece may not end with
            // a length character) is a safe place, as the last one is.
            const size_t cGroups = k > 3 ? static_cast<size_t>(k - 1) / 3 : 0;
            if (cGroups > 1 && i + 4 * cGroups <= cch &&
                PlainRunLength(reinterpret_cast<const char *>(p) + i, 4 * cGroups, false) == 4 * cGroups) {
                o += 3 * cGroups;
                k -= static_cast<long>(3 * cGroups);
                i += 4 * cGroups;
                iSafe = i - 4, oSafe = o - 3, fNewLineSafe = false, kSafe = k + 3;
                continue;
            }
        }
        if (k < 1) {
            *pfStop = true;
            break;
        }
        if (cch - i < 4 && !fEnd)
            break;  // back to the last safe place, before this group
        o += k < 3 ? k : 3;
        if (cch - i < 4 || k < 3) {
            *pfStop = true;
            break;
        }
        k -= 3;
        i += 4;
    }
    if (*pfStop) {
        *pcchOut = o;
        return cch;
    }
    if (fEnd)
        iSafe = i, oSafe = o;
    *pcchOut = oSafe;
    s->fMidLine = !fNewLineSafe;
    s->uDue = static_cast<unsigned>(kSafe);
    return iSafe;
}

bool IsUpperHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Quoted decoding: c is a cut when neither "=" just before it starts an
// escape or soft break that reaches past it.
size_t QuotedDecodeCut(const unsigned char *p, size_t cch)
{
    auto fEscapeAt = [&](size_t i) {
        return (IsUpperHex(p[i + 1]) && IsUpperHex(p[i + 2])) || (p[i + 1] == '\r' && p[i + 2] == '\n');
    };
    for (size_t c = cch >= 2 ? cch - 2 : 0; c > 0; --c) {
        const bool fSplit1 = p[c - 1] == '=' && fEscapeAt(c - 1);
        const bool fSplit2 = c >= 2 && p[c - 2] == '=' && fEscapeAt(c - 2);
        if (!fSplit1 && !fSplit2)
            return c;
    }
    return 0;
}

size_t LiteraryDecodeCut(const unsigned char *p, size_t cch)
{
    const bool *afInner = GetLatinBytes().afLiteraryInner;
    for (size_t c = cch >= 2 ? cch - 2 : 0; c > 0; --c) {
        // Every Latin string of two or three ends in a byte that is no inner one.
        if (!afInner[p[c - 1]] || (afInner[p[c]] && afInner[p[c + 1]]))
            return c;
    }
    return 0;
}

bool IsMarkerAt(const unsigned char *p) { return p[0] == '<' && (p[1] == 'r' || p[1] == 'l') && p[2] == '>'; }

size_t VolapyukDecodeCut(const unsigned char *p, size_t cch)
{
    const bool *afGrave = GetLatinBytes().afVolapyukGrave;
    for (size_t c = cch >= 2 ? cch - 2 : 0; c > 0; --c) {
        if (IsMarkerAt(p + c - 1) || (c >= 2 && IsMarkerAt(p + c - 2)))
            continue;
        if (p[c] == '`' && afGrave[p[c - 1]])
            continue;
        return c;
    }
    return 0;
}

}  // namespace

uint32_t OpenStepStream(const DispatchRow *pRow, size_t cchPieceMax, StepStream *s)
{
    s->pRow = pRow;
    s->seam = SeamOf(*pRow);
    s->cchPieceMax = cchPieceMax;
    s->abWork.resize(LayoutWorkBuffer(pRow->usKind, cchPieceMax + cchPrimeMax).cbBuffer);
    if (pRow->job == JOB_RECODE) {
        s->fPlan = true;
        return PlanRecoding(pRow->usSourceId, pRow->usResultId, &s->plan);
    }
    // The EBCDIC step is one table too: read off the step itself, so that
    // USER.COD is read once. A table that cuts the text keeps the step.
    if (pRow->job == JOB_EBCDIC) {
        char szProbe[257];
        for (int b = 1; b < 256; ++b)
            szProbe[b - 1] = static_cast<char>(b);
        szProbe[255] = '\0';
        if (const uint32_t idError = pRow->pfnStep(pRow->usSourceId, pRow->usResultId, szProbe, szProbe))
            return idError;
        if (std::strlen(szProbe) == 255) {
            s->fPlan = true;
            s->plan.fCuts = false;
            s->plan.abComposed[0] = s->plan.abForward[0] = 0;
            for (int b = 1; b < 256; ++b)
                s->plan.abComposed[b] = s->plan.abForward[b] = static_cast<unsigned char>(szProbe[b - 1]);
        }
    }
    if (s->seam == SEAM_LITERARY_DECODE || s->seam == SEAM_VOLAPYUK_ENCODE || s->seam == SEAM_VOLAPYUK_DECODE)
        GetLatinBytes();
    return 0;
}

size_t PutStepStream(StepStream *s, char *pText, size_t cch, bool fEnd, const StreamSink &sink, int *piExit)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    if (s->fStopped || s->idError)
        return cch;
    if (cch == 0 && !fEnd)
        return 0;
    size_t c = cch;           // the cut
    const char *pPrime = "";  // bytes that set what the step carries
    size_t cchPrime = 0;
    size_t cchSkip = 0;       // output of the prime, dropped
    size_t cchTrailer = 0;    // the whole text's ending, written only after the last piece
    bool fStop = false;
    size_t cchDecoded = 0;    // what a decoder writes for the piece (to find a NUL among it)
    char szPrime[cchPrimeMax];

    switch (s->seam) {
    case SEAM_ANY:
        break;
    case SEAM_BASE64_ENCODE:
    case SEAM_UU_ENCODE:
        if (!fEnd) {
            const size_t cchLine = s->seam == SEAM_BASE64_ENCODE ? cchBase64Line : cchUuLine;
            c = cch > 0 ? (cch - 1) / cchLine * cchLine : 0;
            cchTrailer = 5;  // "===\r\n" or "\r\n`\r\n", less the line end kept
        }
        break;
    case SEAM_BASE64_DECODE:
        c = Base64Cut(p, cch, fEnd, &fStop, &cchDecoded);
        break;
    case SEAM_UU_DECODE:
        if (s->fMidLine) {
            szPrime[0] = static_cast<char>(32 + s->uDue);
            pPrime = szPrime;
            cchPrime = 1;
        }
        c = UuCut(s, p, cch, fEnd, &fStop, &cchDecoded);
        break;
    case SEAM_QUOTED_ENCODE:
        std::memset(szPrime, 'x', s->uColumn);
        pPrime = szPrime;
        cchPrime = cchSkip = s->uColumn;
        break;
    case SEAM_QUOTED_DECODE:
        if (!fEnd)
            c = QuotedDecodeCut(p, cch);
        break;
    case SEAM_LITERARY_DECODE:
        if (!fEnd)
            c = LiteraryDecodeCut(p, cch);
        break;
    case SEAM_VOLAPYUK_ENCODE:
        if (s->iStretch) {
            pPrime = s->iStretch == 1 ? "a" : "\xA0";
            cchPrime = 1;
            cchSkip = 4;  // "<l>a", "<r>a"
        }
        break;
    case SEAM_VOLAPYUK_DECODE:
        if (s->iStretch == 2) {
            pPrime = "<r>";
            cchPrime = 3;
        }
        if (!fEnd)
            c = VolapyukDecodeCut(p, cch);
        break;
    }
    if (c == 0 && !fStop && !fEnd)
        return 0;

    // A code table entry 0 (a user table's) ends the text where it stands.
    if (s->fPlan && s->plan.fCuts) {
        for (size_t i = 0; i < c; ++i)
            if (s->plan.abComposed[p[i]] == 0) {
                s->fCut = fStop = true;
                s->offCut = s->offText + i;
                s->bCut = p[i];
                c = i;
                break;
            }
    }
    // "=00" decodes to a NUL wherever it stands: the "=" of an escape is no hex digit.
    if (s->seam == SEAM_QUOTED_DECODE && memmem(pText, c, "=00", 3))
        fStop = s->fNul = true;
    s->pAfter = nullptr;
    char *pszOut = RunStep(s, pPrime, cchPrime, pText, c);
    size_t cchOut = std::strlen(pszOut);
    // In place the output may reach into the spare bytes: they are put back
    // once it is out.
    auto fnRestore = [s] {
        if (s->pAfter)
            std::memcpy(s->pAfter, s->abAfter, cchStreamSpare);
        s->pAfter = nullptr;
    };
    if (s->idError) {
        fnRestore();
        return cch;
    }
    if ((s->seam == SEAM_ANY && s->pRow->usKind == BUF_INPLACE && !s->fPlan && cchOut < c)) {
        s->fCut = fStop = true;
        s->offCut = s->offText + cchOut;
        s->bCut = p[cchOut];
    }
    if ((s->seam == SEAM_BASE64_DECODE || s->seam == SEAM_UU_DECODE) && cchOut < cchDecoded)
        fStop = s->fNul = true;
    if (s->fNul)
        s->offNul = s->cchEmitted + cchOut;
    if (cchTrailer && !fStop) {
        cchOut -= cchTrailer;
        pszOut[cchOut++] = '\r';
        pszOut[cchOut++] = '\n';
    }
    if (cchSkip > cchOut)
        cchSkip = cchOut;
    const char *pEmit = pszOut + cchSkip;
    const size_t cchEmit = cchOut - cchSkip;

    // What the next piece starts with.
    if (s->seam == SEAM_QUOTED_ENCODE) {
        size_t i = cchEmit;
        while (i > 0 && pEmit[i - 1] != '\r' && pEmit[i - 1] != '\n')
            --i;
        const size_t cchTail = cchEmit - i + (i == 0 ? s->uColumn : 0);
        s->uColumn = cchTail < uQuotedColumnMax ? static_cast<unsigned>(cchTail) : uQuotedColumnMax;
    } else if (s->seam == SEAM_VOLAPYUK_ENCODE) {
        const int *aiClass = GetLatinBytes().aiVolapyukClass;
        for (size_t i = c; i > 0; --i)
            if (aiClass[p[i - 1]]) {
                s->iStretch = aiClass[p[i - 1]];
                break;
            }
    } else if (s->seam == SEAM_VOLAPYUK_DECODE) {
        for (size_t i = c; i >= 3; --i)
            if (IsMarkerAt(p + i - 3)) {
                s->iStretch = p[i - 2] == 'r' ? 2 : 1;
                break;
            }
    }
    if (fStop)
        s->fStopped = true;
    s->offText += c;
    const int iExit = cchEmit > 0 ? sink.pfnPut(sink.pv, pEmit, cchEmit) : 0;
    s->cchEmitted += cchEmit;
    fnRestore();
    if (iExit) {
        *piExit = iExit;
        s->fStopped = true;
        return cch;
    }
    return s->fStopped ? cch : c;
}
