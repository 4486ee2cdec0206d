#include "mime/quoted_vector.h"

#include <array>
#include <cstdint>

#ifdef QUENRICK_X86_KERNELS
#include <immintrin.h>

namespace {

constexpr unsigned kMaxColumn = 71;

// Four slots of "=", high digit, low digit and a spare, one per byte; the
// shuffle for each 4-bit escape mask keeps the byte alone (in its "=" slot)
// where it is plain and all three where it is escaped.
constexpr auto aaPack = [] {
    std::array<std::array<uint8_t, 16>, 16> a{};
    for (unsigned m = 0; m < 16; ++m) {
        unsigned k = 0;
        for (unsigned j = 0; j < 4; ++j) {
            a[m][k++] = static_cast<uint8_t>(4 * j);
            if (m >> j & 1) {
                a[m][k++] = static_cast<uint8_t>(4 * j + 1);
                a[m][k++] = static_cast<uint8_t>(4 * j + 2);
            }
        }
        while (k < 16)
            a[m][k++] = 0x80;
    }
    return a;
}();

__attribute__((target("sse4.2"), always_inline)) inline size_t EncodeGroups(const unsigned char *pText, size_t n,
                                                                             char *&pOut, unsigned &col)
{
    const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    char *o = pOut;
    unsigned c = col;
    size_t i = 0;
    while (i + 32 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pText + i));
        const __m128i isEscaped = _mm_or_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
        const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        const unsigned escaped = static_cast<unsigned>(_mm_movemask_epi8(isEscaped));
        const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(isBreak));
        const __m128i first = _mm_blendv_epi8(v, _mm_set1_epi8('='), isEscaped);
        const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
        const __m128i fh0 = _mm_unpacklo_epi8(first, high), fh1 = _mm_unpackhi_epi8(first, high);
        const __m128i l0 = _mm_unpacklo_epi8(low, _mm_setzero_si128()), l1 = _mm_unpackhi_epi8(low, _mm_setzero_si128());
        const __m128i aSlots[4] = {_mm_unpacklo_epi16(fh0, l0), _mm_unpackhi_epi16(fh0, l0), _mm_unpacklo_epi16(fh1, l1),
                                   _mm_unpackhi_epi16(fh1, l1)};
        for (unsigned g = 0; g < 4; ++g) {
            const unsigned e = escaped >> (4 * g) & 15;
            const unsigned cch = 4 + 2 * static_cast<unsigned>(__builtin_popcount(e));
            if (breaks >> (4 * g) & 15)
                goto done;
            if (e) {
                if (c + cch > kMaxColumn)
                    goto done;
                c += cch;
            } else {
                c = c + 4 > kMaxColumn + 1 ? kMaxColumn + 1 : c + 4;  // plain text never breaks
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o),
                             _mm_shuffle_epi8(aSlots[g], _mm_loadu_si128(reinterpret_cast<const __m128i *>(aaPack[e].data()))));
            o += cch;
            i += 4;
        }
    }
done:
    pOut = o;
    col = c;
    return i;
}

__attribute__((target("sse4.2"))) size_t EncodeSse4(const unsigned char *pText, size_t n, char *&pOut, unsigned &col)
{
    return EncodeGroups(pText, n, pOut, col);
}

__attribute__((target("avx2"))) size_t EncodeAvx2(const unsigned char *pText, size_t n, char *&pOut, unsigned &col)
{
    return EncodeGroups(pText, n, pOut, col);
}

}  // namespace
#endif

size_t QuotedEncodeVector(Kernel kernel, const unsigned char *pText, size_t n, char *&pOut, unsigned &col)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX2: return EncodeAvx2(pText, n, pOut, col);
    case KERNEL_SSE4: return EncodeSse4(pText, n, pOut, col);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)n, (void)pOut, (void)col;
    return 0;
}
