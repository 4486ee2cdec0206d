#include "core/codepages.h"

#include <cstring>

#include "core/bridge_kernels.h"
#include "core/utf8.h"

const char *FullPageCharset(unsigned iPage)
{
    static const char *const apsz[cFullPages] = {
        "CP866", "WINDOWS-1251", "KOI8-R", "ISO-8859-5", "MACCYRILLIC", "WINDOWS-1252", "ISO-8859-1", "CP437",
    };
    return iPage < cFullPages ? apsz[iPage] : nullptr;
}

int FullPageFarByte(unsigned iPage, char32_t c)
{
    const FullPagePair *p = apFullPageFar[iPage];
    size_t lo = 0, hi = 0;
    while (p[hi].cUnicode != 0) ++hi;  // a dozen or two entries
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (p[mid].cUnicode < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return p[lo].cUnicode == c && c != 0 ? p[lo].b : -1;
}

namespace {

struct PageUtf8 {
    PageUtf8Map map;
    uint32_t aulPacked[256];  // up to three bytes of UTF-8, the length in the top byte
};

PageUtf8 MakePageUtf8(unsigned iPage)
{
    PageUtf8 page;
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = FullPageToUnicode(iPage, static_cast<uint8_t>(b));
        uint32_t u;
        if (c < 0x80)
            u = c | 1u << 24;
        else if (c < 0x800)
            u = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2u << 24;
        else
            u = (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3u << 24;
        page.aulPacked[b] = u;
        if (b >= 0x80)
            page.map.aab[(b - 0x80) >> 4][b & 0x0F] = c >= 0x400 && c < 0x480 ? static_cast<uint8_t>(c - 0x400) : 0xFF;
    }
    return page;
}

// The page's bytes of the Cyrillic block, for the kernel that reads UTF-8 into it.
PageFromUtf8Map MakePageFromUtf8(unsigned iPage)
{
    PageFromUtf8Map map{};
    for (unsigned k = 0; k < 0x80; ++k) {
        const int b = UnicodeToFullPage(iPage, 0x400 + k);
        map.aab[k >> 4][k & 0x0F] = b > 0 ? static_cast<uint8_t>(b) : 0;
    }
    return map;
}

// A table of every page, made once, when it is first asked for.
template <class Table, Table (*pfnMake)(unsigned)> const Table &TableOfPage(unsigned iPage)
{
    static const struct All {
        Table a[cFullPages];
        All()
        {
            for (unsigned i = 0; i < cFullPages; ++i)
                a[i] = pfnMake(i);
        }
    } all;
    return all.a[iPage];
}

const PageFromUtf8Map &PageFromUtf8Of(unsigned iPage) { return TableOfPage<PageFromUtf8Map, MakePageFromUtf8>(iPage); }

const PageUtf8 &PageUtf8Of(unsigned iPage) { return TableOfPage<PageUtf8, MakePageUtf8>(iPage); }

bool IsAsciiWord(const unsigned char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

size_t FullPageToUtf8(unsigned iPage, const unsigned char *pText, size_t cch, char *pOut)
{
    const PageUtf8 &page = PageUtf8Of(iPage);
    const Kernel kernel = ActiveKernel();
    unsigned char *po = reinterpret_cast<unsigned char *>(pOut);
    size_t i = 0;
    while (i < cch) {
        if (kernel != KERNEL_SCALAR) {
            const BridgeRun run = PageToUtf8Vector(kernel, page.map, pText + i, cch - i, po);
            i += run.cbIn, po += run.cbOut;
        }
        // The block the kernel left, or all of it without one, byte by byte.
        for (const size_t iStop = kernel != KERNEL_SCALAR && cch - i > 16 ? i + 16 : cch; i < iStop;) {
            if (iStop - i >= 8 && IsAsciiWord(pText + i)) {
                std::memcpy(po, pText + i, 8);
                po += 8, i += 8;
                continue;
            }
            // Four bytes stored, the last a spare that the next character replaces.
            const uint32_t packed = page.aulPacked[pText[i++]];
            std::memcpy(po, &packed, 4);
            po += packed >> 24;
        }
    }
    return static_cast<size_t>(po - reinterpret_cast<unsigned char *>(pOut));
}

Utf8Import Utf8ToFullPage(unsigned iPage, const char *pText, size_t cb, char *pOut)
{
    const PageFromUtf8Map &map = PageFromUtf8Of(iPage);
    const Kernel kernel = ActiveKernel();
    const unsigned char *const pb = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = pb + cb;
    unsigned char *po = reinterpret_cast<unsigned char *>(pOut);
    Utf8Import result{true, 0, 0, 0, false};
    const unsigned char *pVectorFrom = pb;  // the vector kernel gave up before here
    for (const unsigned char *q = pb; q < pEnd;) {
        if (kernel != KERNEL_SCALAR && q >= pVectorFrom) {
            const BridgeRun run = Utf8ToPageVector(kernel, map, q, static_cast<size_t>(pEnd - q), po);
            q += run.cbIn, po += run.cbOut;
            pVectorFrom = q + 16;
            continue;
        }
        if (pEnd - q >= 8 && IsAsciiWord(q)) {
            uint64_t w;  // read before it is written: in place the two may overlap
            std::memcpy(&w, q, 8);
            std::memcpy(po, &w, 8);
            po += 8, q += 8;
            continue;
        }
        if (*q < 0x80) {
            *po++ = *q++;
            continue;
        }
        // Cyrillic is two bytes: no call for it.
        if (static_cast<unsigned>(q[0] - 0xC2) < 0x1E && pEnd - q >= 2 && (q[1] & 0xC0) == 0x80) {
            const int b = UnicodeToFullPage(iPage, static_cast<char32_t>((q[0] & 0x1Fu) << 6 | (q[1] & 0x3Fu)));
            if (b >= 0) {
                *po++ = static_cast<unsigned char>(b);
                q += 2;
                continue;
            }
        }
        char32_t c;
        const size_t cbChar = DecodeUtf8(q, pEnd, &c);
        if (cbChar == 0)
            return Utf8Import{false, static_cast<size_t>(q - pb), 0, 0, false};
        int b = UnicodeToFullPage(iPage, c);
        if (b < 0) {
            ++result.cReplaced;
            b = UnicodeToFullPage(iPage, aCp866ToUnicode[ClosestCp866(c)]);
            if (b < 0)
                b = '?';
        }
        *po++ = static_cast<unsigned char>(b);
        q += cbChar;
    }
    result.cchOut = static_cast<size_t>(po - reinterpret_cast<unsigned char *>(pOut));
    return result;
}
