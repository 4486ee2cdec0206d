#include "recode/map_bytes.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUENRICK_HAVE_AVX2_PATH 1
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

#ifdef QUENRICK_HAVE_AVX2_PATH
// The table as sixteen rows of sixteen: each byte looks its low nibble up in
// every row and keeps the row its high nibble names.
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
    MapBytesScalar(pb + i, cch - i, abMap);
}
#endif

}  // namespace

void MapBytes(unsigned char *pb, size_t cch, const unsigned char abMap[256])
{
#ifdef QUENRICK_HAVE_AVX2_PATH
    // Below a few hundred bytes setting up the rows costs more than it saves.
    if (cch >= 256 && __builtin_cpu_supports("avx2")) {
        MapBytesAvx2(pb, cch, abMap);
        return;
    }
#endif
    MapBytesScalar(pb, cch, abMap);
}
