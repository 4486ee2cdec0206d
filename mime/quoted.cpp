// Quoted-printable with the program's own rules: bytes 0x80-0xFF and "="
// are escaped, and a soft break follows the escape that brings a line to 72.
// "=" goes out as "=3D" so that no text reads back as an escape or a soft
// break it never held; the decoder still reads older output as before.
#include "mime/mime.h"
#include "mime/quoted_vector.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char szHexDigits[] = "0123456789ABCDEF";
constexpr unsigned kMaxColumn = 71;  // an escape that passes this ends the line

constexpr bool IsEscaped(int b)
{
    return b >= 0x80 || b == '=';
}

// What each byte becomes, padded to four bytes so it can be stored whole:
// the byte itself, or "=" and two upper-case digits.
constexpr std::array<std::array<char, 4>, 256> MakeEscapeTable()
{
    std::array<std::array<char, 4>, 256> a{};
    for (int b = 0; b < 256; ++b)
        if (IsEscaped(b))
            a[b] = {'=', szHexDigits[b >> 4], szHexDigits[b & 15], 0};
        else
            a[b] = {static_cast<char>(b), 0, 0, 0};
    return a;
}
constexpr auto aachEscape = MakeEscapeTable();

// Characters written for each byte: 3 for an escape, else 1.
constexpr std::array<uint8_t, 256> MakeLengthTable()
{
    std::array<uint8_t, 256> a{};
    for (int b = 0; b < 256; ++b)
        a[b] = IsEscaped(b) ? 3 : 1;
    return a;
}
constexpr auto abLength = MakeLengthTable();

// Mask applied to the column after each byte: CR and LF start a new line.
constexpr std::array<uint32_t, 256> MakeKeepColumnTable()
{
    std::array<uint32_t, 256> a{};
    for (int b = 0; b < 256; ++b)
        a[b] = b == '\r' || b == '\n' ? 0 : ~0u;
    return a;
}
constexpr auto aulKeepColumn = MakeKeepColumnTable();

// Value of an upper-case hex digit; 0x100 marks any other byte, so the sum
// of a high and a low digit is below 0x100 only for a valid pair.
constexpr std::array<uint16_t, 256> MakeDigitTable(unsigned shift)
{
    std::array<uint16_t, 256> a{};
    for (int c = 0; c < 256; ++c)
        a[c] = 0x100;
    for (unsigned v = 0; v < 16; ++v)
        a[static_cast<unsigned char>(szHexDigits[v])] = static_cast<uint16_t>(v << shift);
    return a;
}
constexpr auto ausHighDigit = MakeDigitTable(4);
constexpr auto ausLowDigit = MakeDigitTable(0);

uint64_t LoadWord(const unsigned char *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

bool HasEquals(uint64_t w)
{
    const uint64_t x = w ^ 0x3D3D3D3D3D3D3D3Dull;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// One byte by tables, storing its form as four bytes, the spare ones
// included; returns the new output end.
inline char *EncodeByteWithSpare(unsigned char b, char *pOut, unsigned &col)
{
    std::memcpy(pOut, aachEscape[b].data(), 4);
    const unsigned cch = abLength[b];
    pOut += cch;
    col = (col + cch) & aulKeepColumn[b];
    if (col > kMaxColumn) [[unlikely]] {
        if (cch == 3) {
            std::memcpy(pOut, "=\r\n", 3);
            pOut += 3;
            col = 0;
        } else {
            col = kMaxColumn + 1;  // plain text never breaks; the count must not wrap
        }
    }
    return pOut;
}

// The exact step for one byte; returns the new output end.
char *EncodeByte(unsigned char b, char *pOut, unsigned &col)
{
    if (IsEscaped(b)) {
        std::memcpy(pOut, aachEscape[b].data(), 3);
        pOut += 3;
        col += 3;
        if (col > kMaxColumn) {
            std::memcpy(pOut, "=\r\n", 3);
            pOut += 3;
            col = 0;
        }
    } else {
        *pOut++ = static_cast<char>(b);
        col = b == '\r' || b == '\n' ? 0 : col + 1;
    }
    return pOut;
}

// The vector kernel as far as 32 bytes before the end, and the groups it
// leaves (a line break or a soft break in them) byte by byte. Kept apart
// so that the scalar loop keeps its state in registers.
struct EncodeState {
    size_t i;
    char *pOut;
    unsigned col;
};
[[gnu::noinline]] EncodeState EncodeWithKernel(Kernel kernel, const unsigned char *pText, size_t n, char *pOut)
{
    size_t i = 0;
    unsigned col = 0;
    while (i + 32 <= n) {
        i += QuotedEncodeVector(kernel, pText + i, n - i, pOut, col);
        if (i + 32 > n)
            break;
        char *pGroupOut = pOut;
        unsigned colGroup = col;
        for (const size_t iEnd = i + 4; i < iEnd; ++i)
            pGroupOut = EncodeByteWithSpare(pText[i], pGroupOut, colGroup);
        pOut = pGroupOut, col = colGroup;
    }
    return {i, pOut, col};
}

}  // namespace

void QuotedEncode(const char *pszText, char *pszOut)
{
    const auto *pText = reinterpret_cast<const unsigned char *>(pszText);
    const size_t n = std::strlen(pszText);
    char *pOut = pszOut;
    unsigned col = 0;
    size_t i = 0;
    const Kernel kernel = ActiveKernel();
    if (kernel != KERNEL_SCALAR) {
        const EncodeState st = EncodeWithKernel(kernel, pText, n, pOut);
        i = st.i, pOut = st.pOut, col = st.col;
    }
    // Each byte's form is stored as four bytes at once. The spare bytes fall
    // where later output goes: the input still unread lies at least 14 bytes
    // ahead in the work buffer, and the last three bytes of the text, taken
    // one by one, write over the spares before the NUL ends the output.
    for (; i + 3 + 4 <= n; i += 4) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            pOut = EncodeByteWithSpare(pText[i + j], pOut, col);
    }
    for (; i + 3 < n; ++i)
        pOut = EncodeByteWithSpare(pText[i], pOut, col);
    for (; i < n; ++i)
        pOut = EncodeByte(pText[i], pOut, col);
    *pOut = '\0';
}

void QuotedDecode(const char *pszText, char *pszOut)
{
    const auto *pText = reinterpret_cast<const unsigned char *>(pszText);
    const size_t n = std::strlen(pszText);
    size_t i = 0, o = 0;
    const Kernel kernel = ActiveKernel();
    size_t iVectorFrom = 0;  // the vector kernel left the block before this
    // The write position never passes the read position, and an escape is
    // read before its byte goes; a run of eight bytes without "=" is loaded
    // before it is stored, so in place it lands on bytes already read.
    while (i < n) {
        if (kernel != KERNEL_SCALAR && i >= iVectorFrom) {
            const QuotedRun run = QuotedDecodeVector(kernel, pText + i, n - i, pszOut + o);
            i += run.cchIn, o += run.cbOut;
            iVectorFrom = i + 16;
            continue;
        }
        const unsigned char b = pText[i];
        if (b == '=' && i + 2 < n) {
            const unsigned v = ausHighDigit[pText[i + 1]] + ausLowDigit[pText[i + 2]];
            if (v < 0x100) {
                pszOut[o++] = static_cast<char>(v);
                i += 3;
                continue;
            }
            if (pText[i + 1] == '\r' && pText[i + 2] == '\n') {
                i += 3;
                continue;
            }
        } else if (i + 8 <= n) {
            const uint64_t w = LoadWord(pText + i);
            if (!HasEquals(w)) {
                std::memcpy(pszOut + o, &w, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        pszOut[o++] = static_cast<char>(b);
        ++i;
    }
    pszOut[o] = '\0';
}
