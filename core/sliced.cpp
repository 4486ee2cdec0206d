#include "core/sliced.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kSliceMin = 4 << 20;
}  // namespace

size_t SliceCount(size_t cb)
{
    if (cb < kSliceMin) return 1;
    const size_t cThreads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    return std::min(cThreads, cb / (kSliceMin / 4));
}

void CopySliced(void *pDst, const void *pSrc, size_t cb)
{
    const size_t cSlices = SliceCount(cb);
    char *pd = static_cast<char *>(pDst);
    const char *ps = static_cast<const char *>(pSrc);
    ForEachSlice(cSlices, [=](size_t k) {
        const size_t b = cb / cSlices * k, e = k + 1 == cSlices ? cb : cb / cSlices * (k + 1);
        std::memcpy(pd + b, ps + b, e - b);
    });
}
