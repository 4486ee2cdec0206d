#include "core/bridge.h"
#include "core/utf8.h"
#include "core/bridge_mojibake.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>

#include "core/bridge_kernels.h"

namespace {

// CP866 byte of every character below U+0800 (-1: none): the Cyrillic block
// and Latin-1 without a search.
constexpr auto aLowToCp866 = [] {
    std::array<int16_t, 0x800> a{};
    for (auto &i : a)
        i = -1;
    for (int b = 0; b < 256; ++b)
        if (aCp866ToUnicode[b] < 0x800)
            a[aCp866ToUnicode[b]] = static_cast<int16_t>(b);
    return a;
}();

// UTF-8 of every CP866 byte: up to three bytes, the length in the top byte.
constexpr auto aUtf8OfCp866 = [] {
    std::array<uint32_t, 256> a{};
    for (int b = 0; b < 256; ++b) {
        const char32_t c = aCp866ToUnicode[b];
        if (c < 0x80)
            a[b] = c | 1u << 24;
        else if (c < 0x800)
            a[b] = (0xC0 | (c >> 6)) | (0x80 | (c & 0x3F)) << 8 | 2u << 24;
        else
            a[b] = (0xE0 | (c >> 12)) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3u << 24;
    }
    return a;
}();

int FindPair(const BridgePair *aPairs, char32_t c)
{
    const BridgePair *pEnd = aPairs + 128;
    const BridgePair *p = std::lower_bound(aPairs, pEnd, c,
                                           [](const BridgePair &pair, char32_t cKey) { return pair.cUnicode < cKey; });
    return p != pEnd && p->cUnicode == c ? p->b : -1;
}

// Close CP866 stand-ins for characters CP866 lacks, sorted by Unicode.
constexpr BridgePair aClosest[] = {
    {0x00AB, '"'},  {0x00AD, '-'},  {0x00B4, '\''}, {0x00BB, '"'},  {0x00C0, 'A'},  {0x00C1, 'A'},
    {0x00C2, 'A'},  {0x00C3, 'A'},  {0x00C4, 'A'},  {0x00C5, 'A'},  {0x00C7, 'C'},  {0x00C8, 'E'},
    {0x00C9, 'E'},  {0x00CA, 'E'},  {0x00CB, 'E'},  {0x00CC, 'I'},  {0x00CD, 'I'},  {0x00CE, 'I'},
    {0x00CF, 'I'},  {0x00D1, 'N'},  {0x00D2, 'O'},  {0x00D3, 'O'},  {0x00D4, 'O'},  {0x00D5, 'O'},
    {0x00D6, 'O'},  {0x00D8, 'O'},  {0x00D9, 'U'},  {0x00DA, 'U'},  {0x00DB, 'U'},  {0x00DC, 'U'},
    {0x00DD, 'Y'},  {0x00E0, 'a'},  {0x00E1, 'a'},  {0x00E2, 'a'},  {0x00E3, 'a'},  {0x00E4, 'a'},
    {0x00E5, 'a'},  {0x00E7, 'c'},  {0x00E8, 'e'},  {0x00E9, 'e'},  {0x00EA, 'e'},  {0x00EB, 'e'},
    {0x00EC, 'i'},  {0x00ED, 'i'},  {0x00EE, 'i'},  {0x00EF, 'i'},  {0x00F1, 'n'},  {0x00F2, 'o'},
    {0x00F3, 'o'},  {0x00F4, 'o'},  {0x00F5, 'o'},  {0x00F6, 'o'},  {0x00F8, 'o'},  {0x00F9, 'u'},
    {0x00FA, 'u'},  {0x00FB, 'u'},  {0x00FC, 'u'},  {0x00FD, 'y'},  {0x00FF, 'y'},  {0x0406, 'I'},
    {0x0456, 'i'},  {0x0490, 0x83}, {0x0491, 0xA3}, {0x2000, ' '},  {0x2001, ' '},  {0x2002, ' '},
    {0x2003, ' '},  {0x2004, ' '},  {0x2005, ' '},  {0x2006, ' '},  {0x2007, ' '},  {0x2008, ' '},
    {0x2009, ' '},  {0x200A, ' '},  {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},
    {0x2014, '-'},  {0x2015, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201B, '\''},
    {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},  {0x201F, '"'},  {0x2022, 0xF9}, {0x2026, '.'},
    {0x202F, ' '},  {0x2032, '\''}, {0x2033, '"'},  {0x2039, '<'},  {0x203A, '>'},  {0x205F, ' '},
    {0x2212, '-'},  {0x3000, ' '},
};

// Eight ASCII bytes at once: the common case of Latin text and markup.
bool IsAsciiWord(const unsigned char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ULL) == 0;
}

Utf8Import InvalidAt(size_t off)
{
    return Utf8Import{false, off, 0, 0, false};
}

}  // namespace

int UnicodeToCp866(char32_t c)
{
    return c < 0x800 ? aLowToCp866[c] : FindPair(aCp866FromUnicode, c);
}

int UnicodeToWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    return FindPair(aWindows1252FromUnicode, c);
}

unsigned char ClosestCp866(char32_t c)
{
    const BridgePair *pEnd = std::end(aClosest);
    const BridgePair *p = std::lower_bound(std::begin(aClosest), pEnd, c,
                                           [](const BridgePair &pair, char32_t cKey) { return pair.cUnicode < cKey; });
    return p != pEnd && p->cUnicode == c ? p->b : '?';
}

size_t Cp866ToUtf8(const char *pText, size_t cch, char *pOut)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    char *po = pOut;
    size_t i = 0;
    const Kernel kernel = ActiveKernel();
    if (kernel != KERNEL_SCALAR) {
        while (i < cch) {
            // The vector kernel as far as it goes, then the block it left byte by byte.
            const BridgeRun run = Cp866ToUtf8Vector(kernel, pb + i, cch - i, reinterpret_cast<unsigned char *>(po));
            i += run.cbIn, po += run.cbOut;
            for (const size_t iStop = std::min(cch, i + 16); i < iStop;) {
                const uint32_t packed = aUtf8OfCp866[pb[i++]];
                std::memcpy(po, &packed, 3);
                po += packed >> 24;
            }
        }
        return static_cast<size_t>(po - pOut);
    }
    while (i < cch) {
        if (i + 8 <= cch && IsAsciiWord(pb + i)) {
            std::memcpy(po, pb + i, 8);
            po += 8, i += 8;
            continue;
        }
        const uint32_t packed = aUtf8OfCp866[pb[i++]];
        std::memcpy(po, &packed, 3);  // a character never needs more than 3 bytes of room
        po += packed >> 24;
    }
    return static_cast<size_t>(po - pOut);
}

namespace {

// The conversion proper: each character CP866 has becomes its byte, with
// fWindows1252 each one Windows-1252 has; the rest a close one, counted.
Utf8Import ConvertUtf8(const unsigned char *pb, const unsigned char *pStart, const unsigned char *pEnd, char *pOut,
                       bool fWindows1252)
{
    Utf8Import result{true, 0, 0, 0, fWindows1252};
    // Russian text alternates one- and two-byte characters, so both are taken
    // without a branch between them; it writes at most one byte per character
    // read, so it may run in place.
    unsigned char *po = reinterpret_cast<unsigned char *>(pOut);
    const Kernel kernel = fWindows1252 ? KERNEL_SCALAR : ActiveKernel();
    const unsigned char *pVectorFrom = pStart;  // the vector kernel gave up before here
    for (const unsigned char *p = pStart; p < pEnd;) {
        if (kernel != KERNEL_SCALAR && p >= pVectorFrom) {
            const BridgeRun run = Utf8ToCp866Vector(kernel, p, static_cast<size_t>(pEnd - p), po);
            p += run.cbIn, po += run.cbOut;
            pVectorFrom = p + 16;
            continue;
        }
        const unsigned char b0 = p[0];
        if (!fWindows1252 && p + 2 <= pEnd &&
            (b0 < 0x80 || (static_cast<unsigned>(b0 - 0xC2) < 0x1E && (p[1] & 0xC0) == 0x80))) {
            const unsigned c2 = (b0 & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            const int b = b0 < 0x80 ? b0 : aLowToCp866[c2];
            if (b >= 0) {
                *po++ = static_cast<unsigned char>(b);
                p += 1 + (b0 >= 0x80);
                continue;
            }
        }
        char32_t c = 0;
        const size_t cbChar = DecodeUtf8(p, pEnd, &c);
        if (cbChar == 0)
            return InvalidAt(static_cast<size_t>(p - pb));
        p += cbChar;
        int b = fWindows1252 ? UnicodeToWindows1252(c) : UnicodeToCp866(c);
        if (b < 0) {
            b = ClosestCp866(c);
            ++result.cReplaced;
        }
        *po++ = static_cast<unsigned char>(b);
    }
    result.cchOut = static_cast<size_t>(po - reinterpret_cast<unsigned char *>(pOut));
    return result;
}

const unsigned char *AfterByteOrderMark(const unsigned char *pb, size_t cb)
{
    return cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF ? pb + 3 : pb;
}

}  // namespace

Utf8Import Utf8ToCp866(const char *pText, size_t cb, char *pOut)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    return ConvertUtf8(pb, AfterByteOrderMark(pb, cb), pb + cb, pOut, false);
}

Utf8Import Utf8PieceToCp866(const char *pText, size_t cb, char *pOut)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    return ConvertUtf8(pb, pb, pb + cb, pOut, false);
}

Utf8Import DesktopUtf8ToCp866(const char *pText, size_t cb, char *pOut)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *pEnd = pb + cb;
    const unsigned char *pStart = AfterByteOrderMark(pb, cb);
    const char *pszStart = reinterpret_cast<const char *>(pStart);
    const size_t cbText = static_cast<size_t>(pEnd - pStart);

    // Mojibake of UTF-8 comes in as the bytes it came from, and of CP866 as
    // the UTF-8 of what its bytes read as, for the Auto page.
    const int iMojibakePage = FindMojibakePage(pszStart, cbText);
    const int iCp866Page = iMojibakePage < 0 ? FindCp866BytesPage(pszStart, cbText) : -1;
    if (iCp866Page >= 0)
        return Utf8Import{true, 0, WriteCp866BytesAsUtf8(pszStart, cbText, static_cast<unsigned>(iCp866Page), pOut), 0,
                          false};
    if (iMojibakePage >= 0)
        return Utf8Import{true, 0, WriteMojibakeBytes(pszStart, cbText, static_cast<unsigned>(iMojibakePage), pOut), 0,
                          false};

    // Only as far as it takes to know whether the text is Windows-1252 shown
    // as such; one character outside Windows-1252 settles that, and in
    // Russian text it comes within a few bytes.
    bool fAllWindows1252 = true, fSomeNotCp866 = false;
    for (const unsigned char *p = pStart; p < pEnd && fAllWindows1252;) {
        if (p + 8 <= pEnd && IsAsciiWord(p)) {
            p += 8;
            continue;
        }
        char32_t c = 0;
        const size_t cbChar = DecodeUtf8(p, pEnd, &c);
        if (cbChar == 0)
            return InvalidAt(static_cast<size_t>(p - pb));
        p += cbChar;
        if (c >= 0x80) {
            fAllWindows1252 = UnicodeToWindows1252(c) >= 0;
            fSomeNotCp866 |= UnicodeToCp866(c) < 0;
        }
    }
    return ConvertUtf8(pb, pStart, pEnd, pOut, fAllWindows1252 && fSomeNotCp866);
}
