// UUencode data lines, without "begin" and "end" lines.
//
// A table gives the two characters of each 12-bit value; full lines go
// through a fast loop, the text's last line through the group routine. The
// decoder keeps plain groups on a fast loop and leaves everything at a line
// edge to the step-by-step loop.
#include "mime/groups_vector.h"
#include "mime/mime.h"
#include "mime/pairs.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kcbLine = 45;  // input bytes per data line
constexpr char kGrave = '`';

constexpr char EncodeValue(unsigned v)
{
    return v == 0 ? kGrave : static_cast<char>(32 + v);
}

// Reading, every byte stands for (c - 32) mod 64: space and grave are both 0.
constexpr unsigned DecodeValue(unsigned char c)
{
    return (c ^ 0x20u) & 0x3Fu;
}

constexpr auto ausPair = MakePairTable(EncodeValue);

// 45 bytes to the 60 characters after the length character.
void EncodeLine(const unsigned char *pIn, char *pOut)
{
    pIn = EncodeGroupPairs(ausPair, pIn, pOut, 7);
    pOut += 8 * 7;
    UuEncodeGroup(reinterpret_cast<const char *>(pIn), pOut);
}

// Four characters to their 24 bits, the first character highest.
uint32_t DecodeBits(const unsigned char *p)
{
    return DecodeValue(p[0]) << 18 | DecodeValue(p[1]) << 12 | DecodeValue(p[2]) << 6 | DecodeValue(p[3]);
}

}  // namespace

void UuEncodeGroup(const char *pSource, char *pDest)
{
    const auto *p = reinterpret_cast<const unsigned char *>(pSource);
    const unsigned b1 = p[0], b2 = p[1], b3 = p[2];
    pDest[0] = EncodeValue(b1 >> 2);
    pDest[1] = EncodeValue(((b1 & 0x03) << 4) | (b2 >> 4));
    pDest[2] = EncodeValue(((b2 & 0x0F) << 2) | (b3 >> 6));
    pDest[3] = EncodeValue(b3 & 0x3F);
}

void UuDecodeGroup(const char *pSource, char *pDest, long k)
{
    if (k <= 0)
        return;
    const uint32_t v = DecodeBits(reinterpret_cast<const unsigned char *>(pSource));
    pDest[0] = static_cast<char>(v >> 16);
    if (k >= 2)
        pDest[1] = static_cast<char>(v >> 8);
    if (k >= 3)
        pDest[2] = static_cast<char>(v);
}

void UuEncode(const char *pszText, char *pszOut)
{
    const auto *pText = reinterpret_cast<const unsigned char *>(pszText);
    const size_t n = std::strlen(pszText);
    char *pOut = pszOut;
    size_t done = 0;
    if (const size_t cch = UuEncodeLinesVector(ActiveKernel(), pText, n / kcbLine, true, pOut)) {
        pOut += cch;
        done = n / kcbLine * kcbLine;
    }
    while (done < n) {
        const size_t chunk = n - done < kcbLine ? n - done : kcbLine;
        if (pOut != pszOut) {
            *pOut++ = '\r';
            *pOut++ = '\n';
        }
        *pOut++ = static_cast<char>(32 + chunk);
        if (chunk == kcbLine) {
            EncodeLine(pText + done, pOut);
            pOut += 60;
        } else {
            size_t g = done;
            for (; n - g >= 3; g += 3, pOut += 4)
                UuEncodeGroup(pszText + g, pOut);
            if (g < n) {
                // Bytes past the end of the text count as 0; they are not read.
                char abLast[3] = {pszText[g], n - g == 2 ? pszText[g + 1] : '\0', '\0'};
                UuEncodeGroup(abLast, pOut);
                pOut += 4;
            }
        }
        done += chunk;
    }
    std::memcpy(pOut, "\r\n`\r\n", 6);
}

void UuDecode(const char *pszText, char *pszOut)
{
    const auto *pText = reinterpret_cast<const unsigned char *>(pszText);
    const size_t n = std::strlen(pszText);
    size_t i = 0, o = 0;
    const Kernel kernel = ActiveKernel();
    bool fNewLine = true;
    long k = 0;  // bytes still due on the current line
    while (i < n) {
        const unsigned char c = pText[i];
        if (c == '\r' || c == '\n' || c == ' ') {
            ++i;
            fNewLine = true;
            continue;
        }
        if (fNewLine) {
            if (kernel != KERNEL_SCALAR) {
                const DecodeRun run = UuDecodeLinesVector(kernel, pText + i, n - i, pszOut + o);
                if (run.cchIn > 0) {
                    i += run.cchIn, o += run.cbOut;
                    continue;
                }
            }
            k = DecodeValue(c);
            ++i;
            fNewLine = false;
        }
        if (k < 1)
            break;
        // Whole blocks, then back to the top: a group after them that
        // starts with a line break starts a new line.
        if (kernel != KERNEL_SCALAR) {
            const DecodeRun run = UuDecodeVector(kernel, pText + i, n - i, k, pszOut + o);
            if (run.cchIn > 0) {
                i += run.cchIn, o += run.cbOut;
                k -= static_cast<long>(run.cbOut);
                continue;
            }
        }
        // The group after a length character is decoded even where the text
        // ends inside it: the missing characters count as NULs (value 32).
        // They are supplied here, never read past the text's NUL.
        if (n - i < 4) {
            char abGroup[4] = {0, 0, 0, 0};
            std::memcpy(abGroup, pszText + i, n - i);
            UuDecodeGroup(abGroup, pszOut + o, k);
            o += k < 3 ? k : 3;
            break;
        }
        UuDecodeGroup(pszText + i, pszOut + o, k);
        o += k < 3 ? k : 3;
        if (k < 3)
            break;
        k -= 3;
        i += 4;
        // Plain groups: whole, starting with a byte above space (so no line
        // break or space), and a full three bytes due. The output trails the
        // input by at least one byte per line, so the four bytes stored (the
        // last one a placeholder that the next output replaces) cover only
        // characters already read.
        while (k >= 3 && n - i >= 4 && pText[i] > ' ') {
            const uint32_t v = DecodeBits(pText + i);
            pszOut[o] = static_cast<char>(v >> 16);
            pszOut[o + 1] = static_cast<char>(v >> 8);
            pszOut[o + 2] = static_cast<char>(v);
            pszOut[o + 3] = 0;
            o += 3;
            i += 4;
            k -= 3;
        }
    }
    pszOut[o] = '\0';
}
