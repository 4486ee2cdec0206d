#include "core/codepages.h"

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
