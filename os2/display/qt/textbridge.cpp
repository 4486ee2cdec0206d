#include "os2/display/qt/textbridge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bridge.h"
#include "core/desktoptext.h"
#include "core/sliced.h"

std::string TextBridge::Import(const std::string &sDesktop)
{
    // Room for the CRs to come at once, so that a big text is never held
    // twice while it grows.
    const size_t cbRoom = DesktopViewRoom(sDesktop.data(), sDesktop.size());
    std::string s(cbRoom, '\0');
    s.resize(WriteDesktopView(sDesktop.data(), sDesktop.size(), s.data(), cbRoom));
    if (s.capacity() - s.size() > s.size() / 8) s.shrink_to_fit();  // UTF-8 that shrank a good deal
    return s;
}

namespace {

// Each thread converts in blocks that stay in its cache.
constexpr size_t kBlock = 64 * 1024;
// The desktop text of pch[b, e), a slice of the whole text of cch bytes:
// written at pOut when it is given; its length either way. CR and LF come
// out of the conversion as themselves and nothing else makes their bytes, so
// the CR of each CR LF is dropped from the converted block; one that ends the
// block is settled by the byte after it in the whole text.
size_t ExportSlice(const char *pch, size_t cch, size_t b, size_t e, char *pOut, char *pScratch)
{
    size_t cb = 0;
    for (size_t i = b; i < e; i += kBlock) {
        const size_t n = std::min(kBlock, e - i);
        const char *s = pScratch;
        const char *const sEnd = pScratch + Cp866ToUtf8(pch + i, n, pScratch);
        while (s < sEnd) {
            const char *pCr = static_cast<const char *>(memchr(s, '\r', static_cast<size_t>(sEnd - s)));
            const char *const pKeptEnd = pCr ? pCr : sEnd;
            if (pOut) memcpy(pOut + cb, s, static_cast<size_t>(pKeptEnd - s));
            cb += static_cast<size_t>(pKeptEnd - s);
            if (pCr == nullptr) break;
            const bool fDropped = pCr + 1 < sEnd ? pCr[1] == '\n' : i + n < cch && pch[i + n] == '\n';
            if (!fDropped) {
                if (pOut) pOut[cb] = '\r';
                ++cb;
            }
            s = pCr + 1;
        }
    }
    return cb;
}

}  // namespace

QByteArray TextBridge::ExportText(const char *pch, size_t cch)
{
    // Sized exactly first, so that a big text is not held twice over.
    const size_t cSlices = SliceCount(cch);
    std::vector<size_t> aBegin(cSlices + 1), aLength(cSlices), aOffset(cSlices);
    for (size_t k = 0; k <= cSlices; ++k) aBegin[k] = cch / cSlices * k;
    aBegin[cSlices] = cch;
    std::vector<std::unique_ptr<char[]>> aScratch(cSlices);
    for (auto &p : aScratch) p.reset(new char[3 * std::min(kBlock, cch)]);
    ForEachSlice(cSlices, [&](size_t k) { aLength[k] = ExportSlice(pch, cch, aBegin[k], aBegin[k + 1], nullptr, aScratch[k].get()); });
    size_t cb = 0;
    for (size_t k = 0; k < cSlices; ++k) {
        aOffset[k] = cb;
        cb += aLength[k];
    }
    QByteArray out(static_cast<qsizetype>(cb), Qt::Uninitialized);
    char *pOut = out.data();
    ForEachSlice(cSlices, [&](size_t k) { ExportSlice(pch, cch, aBegin[k], aBegin[k + 1], pOut + aOffset[k], aScratch[k].get()); });
    return out;
}
