#include "recode/map_bytes.h"

#include <cstdint>
#include <cstring>

#include "core/kernel.h"

#ifdef QUENRICK_X86_KERNELS
#include <immintrin.h>
#endif

namespace {

void MapBytesScalar(unsigned char *pb, size_t cch, const unsigned char *abMap)
{
    size_t i = 0;
    for (; i + 8 <= cch; i += 8) {
        uint64_t w;
        std::memcpy(&w, pb + i, 8);
        const uint64_t r = uint64_t{abMap[w & 0xFF]} | uint64_t{abMap[(w >> 8) & 0xFF]} << 8 |
                           uint64_t{abMap[(w >> 16) & 0xFF]} << 16 | uint64_t{abMap[(w >> 24) & 0xFF]} << 24 |
                           uint64_t{abMap[(w >> 32) & 0xFF]} << 32 | uint64_t{abMap[(w >> 40) & 0xFF]} << 40 |
                           uint64_t{abMap[(w >> 48) & 0xFF]} << 48 | uint64_t{abMap[w >> 56]} << 56;
        std::memcpy(pb + i, &r, 8);
    }
    for (; i < cch; ++i)
        pb[i] = abMap[pb[i]];
}

#ifdef QUENRICK_X86_KERNELS
// The table as sixteen rows of sixteen: each byte looks its low nibble up in
// every row and keeps the row its high nibble names. Sixty-four operations a
// vector pay only on 32 bytes: with SSE4's sixteen the scalar loop is faster.
__attribute__((target("avx2"))) void MapBytesAvx2(unsigned char *pb, size_t cch, const unsigned char *abMap)
{
    __m256i aRows[16];
    for (int k = 0; k < 16; ++k)
        aRows[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(abMap + 16 * k)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= cch; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pb + i));
        const __m256i lo = _mm256_and_si256(v, nibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        __m256i r = _mm256_setzero_si256();
        for (int k = 0; k < 16; ++k) {
            const __m256i inRow = _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(k)));
            r = _mm256_or_si256(r, _mm256_and_si256(inRow, _mm256_shuffle_epi8(aRows[k], lo)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pb + i), r);
    }
    // The compiler leaves the upper halves dirty before a tail call, which
    // slows every SSE kernel that runs after this one two- or threefold.
    _mm256_zeroupper();
    MapBytesScalar(pb + i, cch - i, abMap);
}
#endif

}  // namespace

void MapBytes(unsigned char *pb, size_t cch, const unsigned char abMap[256])
{
#ifdef QUENRICK_X86_KERNELS
    // Below a few hundred bytes loading the rows costs more than it saves.
    if (cch >= kcbMapBytesVector) {
        switch (ActiveKernel()) {
        case KERNEL_AVX2: MapBytesAvx2(pb, cch, abMap); return;
        case KERNEL_SSE4:
        case KERNEL_SCALAR: break;
        }
    }
#endif
    MapBytesScalar(pb, cch, abMap);
}
