// ICAO and GOST-B over UTF-8 text, streamed. A letter's case (and GOST-B's
// form of Ц) depends on the characters beside it, so each piece is converted
// with the character before it and the one after it given; the last
// character, or what GOST-B cannot yet read whole, waits for the next piece.
#include <cstring>
#include <vector>

#include "core/forms.h"
#include "core/utf8.h"
#include "translit/translit.h"
#include "ztdll/cli/stream.h"
#include "ztdll/repair/repair.h"

namespace {

constexpr size_t cbBom = 3;
constexpr size_t cbCharMax = 4;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Where the character that ends at p + cb starts.
size_t LastCharStart(const unsigned char *p, size_t cb)
{
    size_t i = cb;
    while (i > 0 && IsContinuation(p[i - 1]))
        --i;
    return i > 0 ? i - 1 : 0;
}

char32_t CharAt(const unsigned char *p, const unsigned char *pEnd)
{
    char32_t c = 0;
    return p < pEnd && DecodeUtf8(p, pEnd, &c) ? c : 0;
}

}  // namespace

int StreamScheme(const CliPair &pair, CliInput *pIn, CliOutput *pOut)
{
    const size_t cbPiece = CliPieceSize(pIn);
    std::vector<unsigned char> abIn(cbPiece);
    std::vector<char> abOut(2 * cbPiece);
    size_t cbHeld = 0;
    uint64_t offHeld = 0;  // input offset of abIn[0]
    bool fStart = true;
    char32_t cBefore = 0;
    for (;;) {
        const long long cbGot = CliRead(pIn, reinterpret_cast<char *>(abIn.data()) + cbHeld, cbPiece - cbHeld);
        if (cbGot < 0)
            return 1;
        unsigned char *const p = abIn.data();
        if (const void *pNul = std::memchr(p + cbHeld, 0, static_cast<size_t>(cbGot))) {
            // Invalid UTF-8 before the NUL is the error, wherever pieces end.
            const size_t cbBefore = static_cast<size_t>(static_cast<const unsigned char *>(pNul) - p);
            const size_t offInvalid = FindInvalidUtf8(reinterpret_cast<const char *>(p), cbBefore);
            if (offInvalid != cbBefore) {
                CliError("%s is not valid UTF-8 at byte offset %llu%s", pIn->pszName,
                         static_cast<unsigned long long>(offHeld + offInvalid), CliWrittenNote(pOut));
                return 1;
            }
            return CliRefuseNul(pIn->pszName, offHeld + cbBefore, CliWrittenNote(pOut));
        }
        cbHeld += static_cast<size_t>(cbGot);
        const bool fEnd = pIn->fEnd;
        // A byte order mark is no part of the text.
        if (fStart && (cbHeld >= cbBom || fEnd)) {
            fStart = false;
            if (cbHeld >= cbBom && std::memcmp(p, "\xEF\xBB\xBF", cbBom) == 0) {
                std::memmove(p, p + cbBom, cbHeld - cbBom);
                cbHeld -= cbBom;
                offHeld += cbBom;
            }
        }
        // Whole characters only; a sequence cut at the end may go on in the next read.
        size_t cbValid = 0;
        while (!fStart && cbValid < cbHeld) {
            char32_t c;
            const size_t cbChar = DecodeUtf8(p + cbValid, p + cbHeld, &c);
            if (cbChar == 0) {
                if (!fEnd && cbHeld - cbValid < cbCharMax)
                    break;
                CliError("%s is not valid UTF-8 at byte offset %llu%s", pIn->pszName,
                         static_cast<unsigned long long>(offHeld + cbValid), CliWrittenNote(pOut));
                return 1;
            }
            cbValid += cbChar;
        }
        size_t cbCut = cbValid;
        if (!fEnd)
            cbCut = pair.fToLatin ? LastCharStart(p, cbValid) : GostBCut(reinterpret_cast<char *>(p), cbValid);
        if (cbCut > 0 || fEnd) {
            const char *pText = reinterpret_cast<const char *>(p);
            const char32_t cAfter = CharAt(p + cbCut, p + cbHeld);
            const size_t cbOut = !pair.fToLatin              ? GostBToCyr(pText, cbCut, cBefore, cAfter, abOut.data())
                                 : pair.bScheme == FORM_ICAO ? CyrToIcao(pText, cbCut, cBefore, cAfter, abOut.data())
                                                             : CyrToGostB(pText, cbCut, cBefore, cAfter, abOut.data());
            if (cbOut > 0 && CliWrite(pOut, abOut.data(), cbOut))
                return 1;
            if (cbCut > 0)
                cBefore = CharAt(p + LastCharStart(p, cbCut), p + cbCut);
            std::memmove(p, p + cbCut, cbHeld - cbCut);
            cbHeld -= cbCut;
            offHeld += cbCut;
        }
        if (fEnd)
            return 0;
        if (cbHeld >= cbPiece) {
            CliError("internal error: no place to cut the text near byte offset %llu",
                     static_cast<unsigned long long>(offHeld));
            return 1;
        }
    }
}
