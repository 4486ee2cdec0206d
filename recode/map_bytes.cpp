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

size_t CountBytesInScalar(const unsigned char *pb, size_t cch, const ByteSet &set)
{
    size_t c = 0;
    for (size_t i = 0; i < cch; ++i)
        c += IsInByteSet(set, pb[i]);
    return c;
}

// Every recoding between the Cyrillic pages keeps ASCII as it is.
bool KeepsAscii(const unsigned char *abMap)
{
    for (unsigned b = 0; b < 0x80; ++b)
        if (abMap[b] != b)
            return false;
    return true;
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

// The same where ASCII stays: eight rows for the high bytes, and a block of
// ASCII alone (every other one, in Russian text) left as it is.
__attribute__((target("avx2"))) void MapHighBytesAvx2(unsigned char *pb, size_t cch, const unsigned char *abMap)
{
    __m256i aRows[8];
    for (int k = 0; k < 8; ++k)
        aRows[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(abMap + 128 + 16 * k)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= cch; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pb + i));
        if (_mm256_movemask_epi8(v) == 0)
            continue;
        const __m256i lo = _mm256_and_si256(v, nibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        __m256i r = v;
        for (int k = 0; k < 8; ++k)
            r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(aRows[k], lo),
                                   _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(8 + k))));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pb + i), r);
    }
    _mm256_zeroupper();
    MapBytesScalar(pb + i, cch - i, abMap);
}

// The whole table in four registers: two permutes look each byte up in its
// half of 128 entries, and its top bit picks the half. Sixty-four bytes a
// step, and the last ones under a mask.
QUENRICK_AVX512 void MapBytesAvx512(unsigned char *pb, size_t cch, const unsigned char *abMap)
{
    const __m512i t0 = _mm512_loadu_si512(abMap), t1 = _mm512_loadu_si512(abMap + 64);
    const __m512i t2 = _mm512_loadu_si512(abMap + 128), t3 = _mm512_loadu_si512(abMap + 192);
    for (size_t i = 0; i < cch; i += 64) {
        const __mmask64 m = cch - i >= 64 ? ~__mmask64{0} : _bzhi_u64(~0ull, static_cast<unsigned>(cch - i));
        const __m512i v = _mm512_maskz_loadu_epi8(m, pb + i);
        const __m512i r = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), _mm512_permutex2var_epi8(t0, v, t1),
                                                 _mm512_permutex2var_epi8(t2, v, t3));
        _mm512_mask_storeu_epi8(pb + i, m, r);
    }
    _mm256_zeroupper();
}

// Sixteen bytes in each lane; the masked form, as the plain one warns of
// its own undefined start in this compiler's header.
QUENRICK_AVX512 inline __m512i Broadcast16(__m128i v)
{
    return _mm512_maskz_broadcast_i32x4(0xFFFF, v);
}

QUENRICK_AVX512 size_t CountBytesInAvx512(const unsigned char *pb, size_t cch, const ByteSet &set)
{
    const __m512i rowsLow = Broadcast16(_mm_load_si128(reinterpret_cast<const __m128i *>(set.ab[0])));
    const __m512i rowsHigh = Broadcast16(_mm_load_si128(reinterpret_cast<const __m128i *>(set.ab[1])));
    const __m512i bitOfHigh = Broadcast16(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128));
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    size_t c = 0;
    for (size_t i = 0; i < cch; i += 64) {
        const __mmask64 m = cch - i >= 64 ? ~__mmask64{0} : _bzhi_u64(~0ull, static_cast<unsigned>(cch - i));
        const __m512i v = _mm512_maskz_loadu_epi8(m, pb + i);
        const __m512i lo = _mm512_and_si512(v, nibble);
        const __m512i hi = _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble);
        const __m512i row = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), _mm512_shuffle_epi8(rowsLow, lo),
                                                   _mm512_shuffle_epi8(rowsHigh, lo));
        c += static_cast<size_t>(_mm_popcnt_u64(_mm512_mask_test_epi8_mask(m, row, _mm512_shuffle_epi8(bitOfHigh, hi))));
    }
    _mm256_zeroupper();
    return c;
}

// The set's bits of each byte: the row of its low nibble (the half its top
// bit names), tested at the bit of its high nibble.
__attribute__((target("avx2"))) size_t CountBytesInAvx2(const unsigned char *pb, size_t cch, const ByteSet &set)
{
    const __m256i rowsLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(set.ab[0])));
    const __m256i rowsHigh = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(set.ab[1])));
    const __m256i bitOfHigh = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8,
                                               16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t c = 0, i = 0;
    for (; i + 32 <= cch; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pb + i));
        const __m256i lo = _mm256_and_si256(v, nibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(rowsLow, lo), _mm256_shuffle_epi8(rowsHigh, lo), v);
        const __m256i hit = _mm256_and_si256(row, _mm256_shuffle_epi8(bitOfHigh, hi));
        const unsigned miss = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hit, _mm256_setzero_si256())));
        c += 32 - static_cast<size_t>(__builtin_popcount(miss));
    }
    _mm256_zeroupper();
    return c + CountBytesInScalar(pb + i, cch - i, set);
}

__attribute__((target("sse4.2"))) size_t CountBytesInSse4(const unsigned char *pb, size_t cch, const ByteSet &set)
{
    const __m128i rowsLow = _mm_load_si128(reinterpret_cast<const __m128i *>(set.ab[0]));
    const __m128i rowsHigh = _mm_load_si128(reinterpret_cast<const __m128i *>(set.ab[1]));
    const __m128i bitOfHigh = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    size_t c = 0, i = 0;
    for (; i + 16 <= cch; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i));
        const __m128i lo = _mm_and_si128(v, nibble);
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
        const __m128i row = _mm_blendv_epi8(_mm_shuffle_epi8(rowsLow, lo), _mm_shuffle_epi8(rowsHigh, lo), v);
        const __m128i hit = _mm_and_si128(row, _mm_shuffle_epi8(bitOfHigh, hi));
        const unsigned miss = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(hit, _mm_setzero_si128())));
        c += 16 - static_cast<size_t>(__builtin_popcount(miss));
    }
    return c + CountBytesInScalar(pb + i, cch - i, set);
}
#endif

}  // namespace

void MapBytes(unsigned char *pb, size_t cch, const unsigned char abMap[256])
{
#ifdef QUENRICK_X86_KERNELS
    // Below a few hundred bytes loading the rows costs more than it saves.
    if (cch >= kcbMapBytesVector) {
        switch (ActiveKernel()) {
        case KERNEL_AVX512: MapBytesAvx512(pb, cch, abMap); return;
        case KERNEL_AVX2:
            if (KeepsAscii(abMap))
                MapHighBytesAvx2(pb, cch, abMap);
            else
                MapBytesAvx2(pb, cch, abMap);
            return;
        case KERNEL_SSE4:
        case KERNEL_SCALAR: break;
        }
    }
#endif
    MapBytesScalar(pb, cch, abMap);
}

ByteSet MakeByteSet(const bool afIn[256])
{
    ByteSet set{};
    for (unsigned b = 0; b < 256; ++b)
        if (afIn[b])
            set.ab[b >> 7][b & 0x0F] |= static_cast<uint8_t>(1u << ((b >> 4) & 7));
    return set;
}

bool IsInByteSet(const ByteSet &set, unsigned char b)
{
    return set.ab[b >> 7][b & 0x0F] >> ((b >> 4) & 7) & 1;
}

size_t CountBytesIn(const unsigned char *pb, size_t cch, const ByteSet &set)
{
#ifdef QUENRICK_X86_KERNELS
    if (cch >= kcbMapBytesVector) {
        switch (ActiveKernel()) {
        case KERNEL_AVX512: return CountBytesInAvx512(pb, cch, set);
        case KERNEL_AVX2: return CountBytesInAvx2(pb, cch, set);
        case KERNEL_SSE4: return CountBytesInSse4(pb, cch, set);
        case KERNEL_SCALAR: break;
        }
    }
#endif
    return CountBytesInScalar(pb, cch, set);
}
