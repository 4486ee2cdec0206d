#include "core/codepages.h"

#include <cstring>

#include "core/bridge_kernels.h"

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

const PageUtf8 &PageUtf8Of(unsigned iPage)
{
    static const struct All {
        PageUtf8 a[cFullPages];
        All()
        {
            for (unsigned i = 0; i < cFullPages; ++i)
                a[i] = MakePageUtf8(i);
        }
    } all;
    return all.a[iPage];
}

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
