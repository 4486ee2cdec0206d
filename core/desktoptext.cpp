#include "core/desktoptext.h"

#include <cstdint>
#include <cstring>

#include "core/bridge.h"
#include "core/utf8.h"

namespace {

size_t CountFeeds(const char *p, size_t cb)
{
    size_t cFeeds = 0;
    for (const char *pEnd = p + cb; (p = static_cast<const char *>(std::memchr(p, '\n', pEnd - p))) != nullptr; ++p)
        ++cFeeds;
    return cFeeds;
}

}  // namespace

bool IsValidUtf8(const char *pText, size_t cb)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pText);
    const unsigned char *const pEnd = p + cb;
    while (p < pEnd) {
        uint64_t w;
        if (pEnd - p >= 8 && (std::memcpy(&w, p, 8), (w & 0x8080808080808080ull) == 0)) {
            p += 8;
            continue;
        }
        char32_t c;
        const size_t cbChar = DecodeUtf8(p, pEnd, &c);
        if (cbChar == 0)
            return false;
        p += cbChar;
    }
    return true;
}

size_t DesktopViewRoom(const char *pText, size_t cb) { return cb + CountFeeds(pText, cb); }

size_t WriteDesktopView(const char *pText, size_t cb, char *pOut, size_t cbRoom)
{
    const Utf8Import import = DesktopUtf8ToCp866(pText, cb, pOut);
    size_t cch = import.cchOut;
    if (!import.fValid) {
        // Never U+FFFD: the bytes themselves.
        std::memcpy(pOut, pText, cb);
        cch = cb;
    }
    if (const void *pNul = std::memchr(pOut, '\0', cch))
        cch = static_cast<size_t>(static_cast<const char *>(pNul) - pOut);
    // Lines end in CR LF inside, in LF on the desktop: the CRs go in from the
    // end backwards, in the one buffer.
    size_t cLone = 0;
    for (size_t i = 0; i < cch; ++i)
        cLone += pOut[i] == '\n' && (i == 0 || pOut[i - 1] != '\r');
    if (cch + cLone > cbRoom)
        return cch;
    for (size_t i = cch, j = cch + cLone; i > 0 && j > i;) {
        --i;
        pOut[--j] = pOut[i];
        if (pOut[i] == '\n' && (i == 0 || pOut[i - 1] != '\r'))
            pOut[--j] = '\r';
    }
    return cch + cLone;
}
