// Base64 with the program's own line layout and stop rules.
//
// Tables replace the alphabet search. Whole lines are encoded, and runs of
// plain groups decoded, by a fast loop; the text's last line and every group
// next to a line break, a space or "=" go through the group routines.
#include "mime/groups_vector.h"
#include "mime/mime.h"
#include "mime/pairs.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// constexpr, so that the tables below are built from it at compile time.
constexpr char szBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char szBase64Trailer[4] = "===";

namespace {

constexpr size_t kcbLine = 57;  // input bytes per output line of 76 characters

// Position of every byte in the alphabet, 64 for bytes outside it.
constexpr std::array<uint8_t, 256> MakeIndexTable()
{
    std::array<uint8_t, 256> a{};
    for (auto &v : a)
        v = 64;
    for (int i = 0; i < 64; ++i)
        a[static_cast<unsigned char>(szBase64Alphabet[i])] = static_cast<uint8_t>(i);
    return a;
}
constexpr auto abIndex = MakeIndexTable();

constexpr auto ausPair = MakePairTable([](unsigned v) { return szBase64Alphabet[v]; });

// Decoding: a character's value already shifted to its place in the 24 bits
// of a group of four (one table per place). "=", CR, LF and space carry
// kStop: they end a group. Any other byte outside the alphabet is worth 0.
constexpr uint32_t kStop = 0x80000000u;
constexpr std::array<std::array<uint32_t, 256>, 4> MakeDecodeTables()
{
    std::array<std::array<uint32_t, 256>, 4> a{};
    for (int place = 0; place < 4; ++place)
        for (int c = 0; c < 256; ++c) {
            const uint32_t v = abIndex[c] == 64 ? 0 : abIndex[c];
            a[place][c] = v << (18 - 6 * place);
        }
    for (auto &t : a)
        t['='] = t['\r'] = t['\n'] = t[' '] = kStop;
    return a;
}
constexpr auto aulDecode = MakeDecodeTables();

bool IsGroupStop(unsigned char c)
{
    return c == '=' || c == '\r' || c == '\n' || c == ' ';
}

// 57 bytes to 76 characters.
void EncodeLine(const unsigned char *pIn, char *pOut)
{
    pIn = EncodeGroupPairs(ausPair, pIn, pOut, 9);
    pOut += 8 * 9;
    Base64EncodeGroup(3, reinterpret_cast<const char *>(pIn), pOut);
}

}  // namespace

int Base64Index(unsigned char b)
{
    return abIndex[b];
}

void Base64EncodeGroup(long k, const char *pSource, char *pDest)
{
    if (k <= 0)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(pSource);
    const unsigned b1 = p[0];
    const unsigned b2 = k >= 2 ? p[1] : 0;
    const unsigned b3 = k >= 3 ? p[2] : 0;
    pDest[0] = szBase64Alphabet[b1 >> 2];
    pDest[1] = szBase64Alphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
    pDest[2] = k >= 2 ? szBase64Alphabet[((b2 & 0x0F) << 2) | (b3 >> 6)] : '=';
    pDest[3] = k >= 3 ? szBase64Alphabet[b3 & 0x3F] : '=';
}

void Base64DecodeGroup(long k, const char *pSource, char *pDest)
{
    if (k <= 1)
        return;
    if (k > 4)
        k = 4;
    const auto *p = reinterpret_cast<const unsigned char *>(pSource);
    // Read every character of the group before the first byte goes out: in
    // place, that byte lands on the group's own first character.
    unsigned c[4] = {0, 0, 0, 0};
    for (long j = 0; j < k; ++j)
        c[j] = abIndex[p[j]] & 63;  // 64 (outside the alphabet) counts as 0
    pDest[0] = static_cast<char>((c[0] << 2) | (c[1] >> 4));
    if (k >= 3)
        pDest[1] = static_cast<char>(((c[1] & 0x0F) << 4) | (c[2] >> 2));
    if (k == 4)
        pDest[2] = static_cast<char>(((c[2] & 0x03) << 6) | c[3]);
}

void Base64Encode(const char *pszText, char *pszOut)
{
    const auto *pText = reinterpret_cast<const unsigned char *>(pszText);
    const size_t n = std::strlen(pszText);
    char *pOut = pszOut;
    size_t done = 0;
    if (const size_t cch = Base64EncodeLinesVector(ActiveKernel(), pText, n / kcbLine, true, pOut)) {
        pOut += cch;
        done = n / kcbLine * kcbLine;
    }
    for (; n - done >= kcbLine; done += kcbLine) {
        if (pOut != pszOut) {
            *pOut++ = '\r';
            *pOut++ = '\n';
        }
        EncodeLine(pText + done, pOut);
        pOut += 76;
    }
    if (done < n) {
        if (pOut != pszOut) {
            *pOut++ = '\r';
            *pOut++ = '\n';
        }
        for (size_t g = done; g < n; g += 3, pOut += 4)
            Base64EncodeGroup(static_cast<long>(n - g), pszText + g, pOut);
    }
    // An empty text has no last character to look at: it gets no trailer.
    if (pOut != pszOut && pOut[-1] != '=') {
        std::memcpy(pOut, szBase64Trailer, 3);
        pOut += 3;
    }
    pOut[0] = '\r';
    pOut[1] = '\n';
    pOut[2] = '\0';
}

void Base64Decode(const char *pszText, char *pszOut)
{
    const auto *pText = reinterpret_cast<const unsigned char *>(pszText);
    const size_t n = std::strlen(pszText);
    size_t a = 0, o = 0;
    const Kernel kernel = ActiveKernel();
    for (;;) {
        if (kernel != KERNEL_SCALAR) {
            const DecodeRun run = Base64DecodeVector(kernel, pText + a, n - a, pszOut + o);
            a += run.cchIn, o += run.cbOut;
        }
        // Plain groups of four. In place the output trails the input by at
        // least one byte per group, so the four bytes stored (the last one a
        // placeholder that the next group or the NUL replaces) cover only
        // characters already read.
        while (a + 4 <= n) {
            const uint32_t v = aulDecode[0][pText[a]] | aulDecode[1][pText[a + 1]] |
                               aulDecode[2][pText[a + 2]] | aulDecode[3][pText[a + 3]];
            if (v & kStop)
                break;
            pszOut[o] = static_cast<char>(v >> 16);
            pszOut[o + 1] = static_cast<char>(v >> 8);
            pszOut[o + 2] = static_cast<char>(v);
            pszOut[o + 3] = 0;
            o += 3;
            a += 4;
        }
        if (a >= n)
            break;
        const unsigned char c = pText[a];
        if (c == '\r' || c == '\n' || c == ' ') {
            do
                ++a;
            while (a < n && (pText[a] == '\r' || pText[a] == '\n' || pText[a] == ' '));
            continue;
        }
        if (c == '=')
            break;
        long k = 0;
        while (k < 4 && a + k < n && !IsGroupStop(pText[a + k]))
            ++k;
        Base64DecodeGroup(k, pszText + a, pszOut + o);
        o += k - 1;  // k >= 1: pText[a] is no stop
        if (k < 4)
            break;
        a += 4;
    }
    pszOut[o] = '\0';
}
