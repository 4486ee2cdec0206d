#include "mime/groups_vector.h"
#include "mime/mime.h"

#include <cstdint>
#include <cstring>


#ifdef QUENRICK_X86_KERNELS
#include <immintrin.h>

namespace {

#define SSE4_INLINE __attribute__((target("sse4.2"), always_inline)) inline

// Twelve bytes (the first twelve of the vector) to sixteen 6-bit values,
// four per group in the order they are written.
SSE4_INLINE __m128i SixBitValues(__m128i in)
{
    // Each 32-bit lane gets the bytes b1 b0 b2 b1 of its group, so that its
    // two 16-bit halves hold b0:b1 and b1:b2.
    in = _mm_shuffle_epi8(in, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    // The first and third values by a high multiply (a right shift), the
    // second and fourth by a low one (a left shift into the upper byte).
    const __m128i first3 = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    const __m128i second4 = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    return _mm_or_si128(first3, second4);
}

// The Base64 character of each value: a shuffle picks the offset of its
// range (A-Z, a-z, 0-9, '+', '/') from a key that the value's range gives.
SSE4_INLINE __m128i Base64Chars(__m128i v)
{
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    // 0..25 -> 13; 26..51 -> 0; 52..63 -> 1..12.
    __m128i key = _mm_subs_epu8(v, _mm_set1_epi8(51));
    key = _mm_or_si128(key, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), v), _mm_set1_epi8(13)));
    return _mm_add_epi8(v, _mm_shuffle_epi8(offsets, key));
}

// UUencode writes a value as 32 + v, and 0 as the grave accent.
SSE4_INLINE __m128i UuChars(__m128i v)
{
    const __m128i chars = _mm_add_epi8(v, _mm_set1_epi8(32));
    return _mm_blendv_epi8(chars, _mm_set1_epi8('`'), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
}

SSE4_INLINE __m128i Load(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

SSE4_INLINE void Store(char *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

// The last nine bytes of a line: the sixteen bytes ending with the line,
// moved down to them; the fourth group (zeros) is not stored.
SSE4_INLINE __m128i LastNine(const unsigned char *pLineEnd)
{
    return _mm_srli_si128(Load(pLineEnd - 16), 7);
}

SSE4_INLINE void StoreTwelve(char *p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v);
    const int last = _mm_extract_epi32(v, 2);
    std::memcpy(p + 8, &last, 4);
}

SSE4_INLINE void Base64Line(const unsigned char *pIn, char *pOut)
{
    const __m128i a0 = Load(pIn), a1 = Load(pIn + 12), a2 = Load(pIn + 24), a3 = Load(pIn + 36);
    const __m128i a4 = LastNine(pIn + 57);
    Store(pOut, Base64Chars(SixBitValues(a0)));
    Store(pOut + 16, Base64Chars(SixBitValues(a1)));
    Store(pOut + 32, Base64Chars(SixBitValues(a2)));
    Store(pOut + 48, Base64Chars(SixBitValues(a3)));
    StoreTwelve(pOut + 64, Base64Chars(SixBitValues(a4)));
}

SSE4_INLINE void UuLine(const unsigned char *pIn, char *pOut)
{
    const __m128i a0 = Load(pIn), a1 = Load(pIn + 12), a2 = Load(pIn + 24);
    const __m128i a3 = LastNine(pIn + 45);
    Store(pOut, UuChars(SixBitValues(a0)));
    Store(pOut + 16, UuChars(SixBitValues(a1)));
    Store(pOut + 32, UuChars(SixBitValues(a2)));
    StoreTwelve(pOut + 48, UuChars(SixBitValues(a3)));
}

// Sixteen 6-bit values, four per group, to the group's three bytes.
SSE4_INLINE void StoreGroupBytes(__m128i v, char *pOut)
{
    const __m128i pairs = _mm_maddubs_epi16(v, _mm_set1_epi32(0x01400140));    // v0 << 6 | v1
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));  // 24 bits, b0 highest
    const __m128i bytes = _mm_shuffle_epi8(groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    StoreTwelve(pOut, bytes);
}

SSE4_INLINE __m128i InRange(__m128i c, char lo, char hi)
{
    const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}

// The value of each Base64 character; a byte outside the alphabet is worth 0.
SSE4_INLINE __m128i Base64Values(__m128i c)
{
    __m128i v = _mm_and_si128(InRange(c, 'A', 'Z'), _mm_sub_epi8(c, _mm_set1_epi8('A')));
    v = _mm_or_si128(v, _mm_and_si128(InRange(c, 'a', 'z'), _mm_sub_epi8(c, _mm_set1_epi8('a' - 26))));
    v = _mm_or_si128(v, _mm_and_si128(InRange(c, '0', '9'), _mm_add_epi8(c, _mm_set1_epi8(52 - '0'))));
    v = _mm_or_si128(v, _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('+')), _mm_set1_epi8(62)));
    return _mm_or_si128(v, _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('/')), _mm_set1_epi8(63)));
}

// The first 3 * cGroups bytes of twelve (one to three groups), exactly: a
// block that ends a line.
SSE4_INLINE void StoreGroups(__m128i v, unsigned cGroups, char *pOut)
{
    const __m128i pairs = _mm_maddubs_epi16(v, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i bytes = _mm_shuffle_epi8(groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    if (cGroups == 3) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(pOut), bytes);
        pOut[8] = static_cast<char>(_mm_extract_epi8(bytes, 8));
    } else if (cGroups == 2) {
        const int first = _mm_cvtsi128_si32(bytes);
        const uint16_t last = static_cast<uint16_t>(_mm_extract_epi16(bytes, 2));
        std::memcpy(pOut, &first, 4);
        std::memcpy(pOut + 4, &last, 2);
    } else {
        const uint16_t first = static_cast<uint16_t>(_mm_extract_epi16(bytes, 0));
        std::memcpy(pOut, &first, 2);
        pOut[2] = static_cast<char>(_mm_extract_epi8(bytes, 2));
    }
}

SSE4_INLINE DecodeRun Base64Blocks(const unsigned char *pText, size_t cch, char *pOut)
{
    DecodeRun run{0, 0};
    for (; run.cchIn + 16 <= cch; run.cchIn += 16, run.cbOut += 12) {
        const __m128i c = Load(pText + run.cchIn);
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('=')), _mm_cmpeq_epi8(c, _mm_set1_epi8(' '))),
                                           _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))));
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stops))) {
            // The whole groups before the stop: a line's last ones.
            if (const unsigned cGroups = static_cast<unsigned>(__builtin_ctz(m)) / 4) {
                StoreGroups(Base64Values(c), cGroups, pOut + run.cbOut);
                run.cchIn += 4 * cGroups;
                run.cbOut += 3 * cGroups;
            }
            break;
        }
        StoreGroupBytes(Base64Values(c), pOut + run.cbOut);
    }
    return run;
}

// UUencode reads every byte as (c - 32) mod 64.
SSE4_INLINE DecodeRun UuBlocks(const unsigned char *pText, size_t cch, long cbDue, char *pOut)
{
    DecodeRun run{0, 0};
    for (; run.cchIn + 16 <= cch && cbDue >= 3; run.cchIn += 16, run.cbOut += 12, cbDue -= 12) {
        const __m128i c = Load(pText + run.cchIn);
        // Signed, so that bytes from 0x80 count as above the space, as they do unsigned.
        const __m128i plain = _mm_or_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(' ')), _mm_cmplt_epi8(c, _mm_setzero_si128()));
        const unsigned mPlain = static_cast<unsigned>(_mm_movemask_epi8(plain));
        const __m128i values = _mm_and_si128(_mm_xor_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x3F));
        if (cbDue < 12) {
            // The line's last groups, when they are whole.
            const unsigned cGroups = static_cast<unsigned>(cbDue) / 3, mGroups = (1u << 4 * cGroups) - 1;
            if (cbDue % 3 == 0 && (mPlain & mGroups) == mGroups) {
                StoreGroups(values, cGroups, pOut + run.cbOut);
                run.cchIn += 4 * cGroups;
                run.cbOut += 3 * cGroups;
            }
            break;
        }
        if (mPlain != 0xFFFF)
            break;
        StoreGroupBytes(values, pOut + run.cbOut);
    }
    return run;
}

SSE4_INLINE __m128i LineSpaces(__m128i c, bool fEquals)
{
    const __m128i spaces = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')),
                                        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))));
    return fEquals ? _mm_or_si128(spaces, _mm_cmpeq_epi8(c, _mm_set1_epi8('='))) : spaces;
}

// The first stop from i on, in blocks of sixteen; the last block overlaps
// the one before it rather than leaving a tail, where there are sixteen.
SSE4_INLINE size_t PlainRunFrom(const unsigned char *p, size_t i, size_t cch, bool fEquals)
{
    for (; i + 16 <= cch; i += 16)
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(LineSpaces(Load(p + i), fEquals))))
            return i + static_cast<size_t>(__builtin_ctz(m));
    if (i == cch || cch < 16)
        return i;
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(LineSpaces(Load(p + cch - 16), fEquals))) >> (i - (cch - 16));
    return m ? i + static_cast<size_t>(__builtin_ctz(m)) : cch;
}

__attribute__((target("sse4.2"))) size_t PlainRunSse4(const unsigned char *p, size_t cch, bool fEquals)
{
    return PlainRunFrom(p, 0, cch, fEquals);
}

__attribute__((target("avx2"))) size_t PlainRunAvx2(const unsigned char *p, size_t cch, bool fEquals)
{
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), sp = _mm256_set1_epi8(' ');
    const __m256i eq = _mm256_set1_epi8(fEquals ? '=' : ' ');
    size_t i = 0;
    for (; i + 32 <= cch; i += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i stops = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(c, cr), _mm256_cmpeq_epi8(c, lf)),
                                              _mm256_or_si256(_mm256_cmpeq_epi8(c, sp), _mm256_cmpeq_epi8(c, eq)));
        if (const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(stops))) {
            _mm256_zeroupper();
            return i + static_cast<size_t>(__builtin_ctz(m));
        }
    }
    _mm256_zeroupper();
    return PlainRunFrom(p, i, cch, fEquals);
}

__attribute__((target("sse4.2"))) DecodeRun Base64DecodeSse4(const unsigned char *pText, size_t cch, char *pOut)
{
    return Base64Blocks(pText, cch, pOut);
}

__attribute__((target("sse4.2"))) DecodeRun UuDecodeSse4(const unsigned char *pText, size_t cch, long cbDue, char *pOut)
{
    return UuBlocks(pText, cch, cbDue, pOut);
}

__attribute__((target("avx2"))) DecodeRun UuDecodeAvx2(const unsigned char *pText, size_t cch, long cbDue, char *pOut)
{
    return UuBlocks(pText, cch, cbDue, pOut);
}

__attribute__((target("sse4.2"))) void Base64LineSse4(const unsigned char *pIn, char *pOut)
{
    Base64Line(pIn, pOut);
}

__attribute__((target("avx2"))) void Base64LineAvx2(const unsigned char *pIn, char *pOut)
{
    Base64Line(pIn, pOut);
}

__attribute__((target("sse4.2"))) void UuLineSse4(const unsigned char *pIn, char *pOut)
{
    UuLine(pIn, pOut);
}

__attribute__((target("avx2"))) void UuLineAvx2(const unsigned char *pIn, char *pOut)
{
    UuLine(pIn, pOut);
}

}  // namespace
#endif

bool Base64EncodeLineVector(Kernel kernel, const unsigned char *pIn, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512:
    case KERNEL_AVX2: Base64LineAvx2(pIn, pOut); return true;
    case KERNEL_SSE4: Base64LineSse4(pIn, pOut); return true;
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pIn, (void)pOut;
    return false;
}

bool UuEncodeLineVector(Kernel kernel, const unsigned char *pIn, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512:
    case KERNEL_AVX2: UuLineAvx2(pIn, pOut); return true;
    case KERNEL_SSE4: UuLineSse4(pIn, pOut); return true;
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pIn, (void)pOut;
    return false;
}

DecodeRun Base64DecodeVector(Kernel kernel, const unsigned char *pText, size_t cch, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    // Built for AVX2, the same steps ran a third slower than these.
    case KERNEL_AVX512:
    case KERNEL_AVX2:
    case KERNEL_SSE4: return Base64DecodeSse4(pText, cch, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)cch, (void)pOut;
    return {0, 0};
}

size_t PlainRunVector(Kernel kernel, const unsigned char *p, size_t cch, bool fEquals)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512:
    case KERNEL_AVX2: return PlainRunAvx2(p, cch, fEquals);
    case KERNEL_SSE4: return PlainRunSse4(p, cch, fEquals);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)p, (void)cch, (void)fEquals;
    return 0;
}

DecodeRun UuDecodeVector(Kernel kernel, const unsigned char *pText, size_t cch, long cbDue, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512:
    case KERNEL_AVX2: return UuDecodeAvx2(pText, cch, cbDue, pOut);
    case KERNEL_SSE4: return UuDecodeSse4(pText, cch, cbDue, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)cch, (void)cbDue, (void)pOut;
    return {0, 0};
}

size_t PlainRunLength(const char *p, size_t cch, bool fEquals)
{
    const auto *pb = reinterpret_cast<const unsigned char *>(p);
    size_t i = PlainRunVector(ActiveKernel(), pb, cch, fEquals);
    while (i < cch && pb[i] != '\r' && pb[i] != '\n' && pb[i] != ' ' && !(fEquals && pb[i] == '='))
        ++i;
    return i;
}
