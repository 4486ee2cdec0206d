#include "mime/groups_vector.h"
#include "mime/mime.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>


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

// UUencode lines of 45 bytes: "M", sixty characters above the space, and
// CR LF or LF, while one more line could follow within the text: such a
// line is decoded whole, and leaves the decoder at the next line's start.
// With pOut null the lines are only counted.
constexpr size_t kcchUuLookAhead = 80;  // the lines stop this far before the end

SSE4_INLINE __m128i UuPlain(__m128i c)
{
    return _mm_or_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(' ')), _mm_cmplt_epi8(c, _mm_setzero_si128()));
}

SSE4_INLINE __m128i UuValues(__m128i c)
{
    return _mm_and_si128(_mm_xor_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x3F));
}

// The length of such a line with its line end at p, 0 where none starts there.
inline size_t UuLineLength(const unsigned char *p)
{
    if (p[0] != 'M')
        return 0;
    return p[61] == '\n' ? 62 : p[61] == '\r' && p[62] == '\n' ? 63 : 0;
}

SSE4_INLINE DecodeRun UuLines(const unsigned char *pText, size_t cch, char *pOut)
{
    DecodeRun run{0, 0};
    while (run.cchIn + kcchUuLookAhead <= cch) {
        const unsigned char *p = pText + run.cchIn;
        const size_t cchEnd = UuLineLength(p);
        if (cchEnd == 0)
            break;
        const __m128i c0 = Load(p + 1), c1 = Load(p + 17), c2 = Load(p + 33), c3 = Load(p + 45);
        const __m128i plain = _mm_and_si128(_mm_and_si128(UuPlain(c0), UuPlain(c1)), _mm_and_si128(UuPlain(c2), UuPlain(c3)));
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            break;
        if (pOut) {
            char *o = pOut + run.cbOut;
            StoreGroupBytes(UuValues(c0), o);
            StoreGroupBytes(UuValues(c1), o + 12);
            StoreGroupBytes(UuValues(c2), o + 24);
            StoreGroups(UuValues(_mm_srli_si128(c3, 4)), 3, o + 36);
        }
        run.cchIn += cchEnd;
        run.cbOut += 45;
    }
    return run;
}

__attribute__((target("sse4.2"))) DecodeRun UuLinesSse4(const unsigned char *pText, size_t cch, char *pOut)
{
    return UuLines(pText, cch, pOut);
}

__attribute__((target("avx2"))) DecodeRun UuLinesAvx2(const unsigned char *pText, size_t cch, char *pOut)
{
    return UuLines(pText, cch, pOut);
}

__attribute__((target("sse4.2"))) DecodeRun UuDecodeSse4(const unsigned char *pText, size_t cch, long cbDue, char *pOut)
{
    return UuBlocks(pText, cch, cbDue, pOut);
}

__attribute__((target("avx2"))) DecodeRun UuDecodeAvx2(const unsigned char *pText, size_t cch, long cbDue, char *pOut)
{
    return UuBlocks(pText, cch, cbDue, pOut);
}

// Lines one after the other, each with its CR LF before it but a first one.
template <size_t cbIn, size_t cchOut, bool fLengthChar, void (*pfnLine)(const unsigned char *, char *)>
SSE4_INLINE size_t EncodeLines(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    char *o = pOut;
    for (size_t i = 0; i < cLines; ++i, pIn += cbIn) {
        if (i > 0 || !fFirst) {
            *o++ = '\r';
            *o++ = '\n';
        }
        if (fLengthChar)
            *o++ = 'M';
        pfnLine(pIn, o);
        o += cchOut;
    }
    return static_cast<size_t>(o - pOut);
}

__attribute__((target("sse4.2"))) size_t Base64LinesSse4(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    return EncodeLines<57, 76, false, Base64Line>(pIn, cLines, fFirst, pOut);
}

__attribute__((target("avx2"))) size_t Base64LinesAvx2(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    return EncodeLines<57, 76, false, Base64Line>(pIn, cLines, fFirst, pOut);
}

__attribute__((target("sse4.2"))) size_t UuLinesSse4(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    return EncodeLines<45, 60, true, UuLine>(pIn, cLines, fFirst, pOut);
}

__attribute__((target("avx2"))) size_t UuLinesAvx2(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    return EncodeLines<45, 60, true, UuLine>(pIn, cLines, fFirst, pOut);
}

// ---- AVX-512: sixty-four characters a step ----

constexpr const char *kpszBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

QUENRICK_AVX512 inline __m512i Bytes64(char c)
{
    return _mm512_set1_epi8(c);
}

// Encoding: each group's three bytes spread over a 32-bit lane as
// b1 b0 b2 b1, its four 6-bit values picked by a multishift (vpermb reads
// the low six bits only) and looked up in the alphabet.
QUENRICK_AVX512 __m512i GroupChars64(__m512i bytes, const __m512i &spread, const __m512i &alphabet)
{
    const __m512i lanes = _mm512_maskz_permutexvar_epi8(~0ull, spread, bytes);
    const __m512i fields = _mm512_maskz_multishift_epi64_epi8(~0ull, _mm512_set1_epi64(0x3036242a1016040a), lanes);
    return _mm512_maskz_permutexvar_epi8(~0ull, fields, alphabet);
}

// The indices that spread groups iFirst.. (sixteen of them) over the lanes.
struct GroupSpread {
    alignas(64) uint8_t ab[64];
};
constexpr GroupSpread MakeGroupSpread(unsigned iFirst)
{
    GroupSpread t{};
    for (unsigned g = 0; g < 16; ++g) {
        const unsigned b = 3 * (iFirst + g);
        t.ab[4 * g] = static_cast<uint8_t>(b + 1 < 64 ? b + 1 : 63);
        t.ab[4 * g + 1] = static_cast<uint8_t>(b < 64 ? b : 63);
        t.ab[4 * g + 2] = static_cast<uint8_t>(b + 2 < 64 ? b + 2 : 63);
        t.ab[4 * g + 3] = static_cast<uint8_t>(b + 1 < 64 ? b + 1 : 63);
    }
    return t;
}
constexpr GroupSpread kSpreadFirst = MakeGroupSpread(0), kSpreadAfter16 = MakeGroupSpread(16);

struct Alphabet64 {
    alignas(64) char ach[64];
};
constexpr Alphabet64 kBase64Chars = [] {
    Alphabet64 t{};
    for (unsigned v = 0; v < 64; ++v)
        t.ach[v] = kpszBase64Alphabet[v];
    return t;
}();
constexpr Alphabet64 kUuChars = [] {
    Alphabet64 t{};
    for (unsigned v = 0; v < 64; ++v)
        t.ach[v] = v == 0 ? '`' : static_cast<char>(32 + v);
    return t;
}();

// Lines of cbLine bytes (a multiple of three) to their characters, each
// after chLength where there is one: sixteen groups, then the rest and the
// CR LF of the next line; only the lines are read.
QUENRICK_AVX512 size_t EncodeLinesAvx512(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut,
                                         unsigned cbLine, char chLength, const Alphabet64 &alphabet)
{
    const __m512i chars = _mm512_load_si512(alphabet.ach);
    const __m512i spreadFirst = _mm512_load_si512(kSpreadFirst.ab), spreadAfter16 = _mm512_load_si512(kSpreadAfter16.ab);
    const __m512i lineEnds = _mm512_set1_epi16(0x0A0D);  // CR LF at each even place
    const unsigned cchLine = cbLine / 3 * 4;
    const unsigned cchTail = cchLine > 64 ? cchLine - 64 : cchLine;  // even
    char *o = pOut;
    if (!fFirst && cLines > 0) {
        std::memcpy(o, "\r\n", 2);
        o += 2;
    }
    for (size_t i = 0; i < cLines; ++i, pIn += cbLine) {
        if (chLength)
            *o++ = chLength;
        const __m512i bytes = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, cbLine), pIn);
        __m512i tail = GroupChars64(bytes, spreadFirst, chars);
        char *pTail = o;
        if (cchLine > 64) {
            _mm512_storeu_si512(o, tail);
            tail = GroupChars64(bytes, spreadAfter16, chars);
            pTail += 64;
        }
        const bool fMore = i + 1 < cLines;
        tail = _mm512_mask_blend_epi8(3ull << cchTail, tail, lineEnds);
        _mm512_mask_storeu_epi8(pTail, _bzhi_u64(~0ull, cchTail + (fMore ? 2 : 0)), tail);
        o += cchLine + (fMore ? 2 : 0);
    }
    _mm256_zeroupper();
    return static_cast<size_t>(o - pOut);
}

// 57 bytes to the 76 characters of a Base64 line.
QUENRICK_AVX512 size_t Base64LinesAvx512(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    return EncodeLinesAvx512(pIn, cLines, fFirst, pOut, 57, 0, kBase64Chars);
}

// 45 bytes to "M" and the 60 characters of a UUencode line.
QUENRICK_AVX512 size_t UuLinesAvx512(const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
    return EncodeLinesAvx512(pIn, cLines, fFirst, pOut, 45, 'M', kUuChars);
}

// The first stop from p on, sixty-four bytes a step, the last ones under a mask.
QUENRICK_AVX512 size_t PlainRunAvx512(const unsigned char *p, size_t cch, bool fEquals)
{
    const __m512i cr = Bytes64('\r'), lf = Bytes64('\n'), sp = Bytes64(' '), eq = Bytes64(fEquals ? '=' : ' ');
    for (size_t i = 0; i < cch; i += 64) {
        const __mmask64 m = cch - i >= 64 ? ~__mmask64{0} : _bzhi_u64(~0ull, static_cast<unsigned>(cch - i));
        const __m512i c = _mm512_maskz_loadu_epi8(m, p + i);
        const uint64_t stops = (_mm512_cmpeq_epi8_mask(c, cr) | _mm512_cmpeq_epi8_mask(c, lf) |
                                _mm512_cmpeq_epi8_mask(c, sp) | _mm512_cmpeq_epi8_mask(c, eq)) & m;
        if (stops) {
            _mm256_zeroupper();
            return i + static_cast<size_t>(__builtin_ctzll(stops));
        }
    }
    _mm256_zeroupper();
    return cch;
}

// The value of every character below 0x80, a stop marked 0x80; the
// alphabet's from its table, any other byte worth 0.
struct Base64Values64 {
    alignas(64) uint8_t ab[128];
};
constexpr Base64Values64 kBase64Values = [] {
    Base64Values64 t{};
    for (unsigned v = 0; v < 64; ++v)
        t.ab[static_cast<unsigned char>(kpszBase64Alphabet[v])] = static_cast<uint8_t>(v);
    for (unsigned char c : {static_cast<unsigned char>('='), static_cast<unsigned char>('\r'),
                            static_cast<unsigned char>('\n'), static_cast<unsigned char>(' ')})
        t.ab[c] = 0x80;
    return t;
}();

// Sixteen groups of four 6-bit values to their 48 bytes, stored under a mask
// of cbOut bytes.
QUENRICK_AVX512 void StoreGroups64(__m512i v, unsigned cbOut, char *pOut)
{
    alignas(64) static constexpr uint8_t abPack[64] = {
        2,  1,  0,  6,  5,  4,  10, 9,  8,  14, 13, 12, 18, 17, 16, 22, 21, 20, 26, 25, 24, 30, 29, 28,
        34, 33, 32, 38, 37, 36, 42, 41, 40, 46, 45, 44, 50, 49, 48, 54, 53, 52, 58, 57, 56, 62, 61, 60,
    };
    const __m512i pairs = _mm512_maddubs_epi16(v, _mm512_set1_epi32(0x01400140));
    const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    _mm512_mask_storeu_epi8(pOut, _bzhi_u64(~0ull, cbOut), _mm512_maskz_permutexvar_epi8(~0ull, _mm512_load_si512(abPack), groups));
}

// Base64 from a group boundary as the step-by-step loop reads it: whole
// groups, and the line breaks and spaces between them (at group
// boundaries), sixty characters a step, the gaps closed by a compress and
// what a step leaves of a group carried to the next; up to an "=", a line
// break or space inside a group, or the last sixty characters. The steps
// follow each other at a fixed stride, so that no load waits for the one
// before. With pOut null the groups are only counted.
QUENRICK_AVX512 DecodeRun Base64GroupsAvx512(const unsigned char *pText, size_t cch, char *pOut)
{
    constexpr size_t kcchStep = 60;  // with three carried, never more than a register holds
    const __m512i values0 = _mm512_load_si512(kBase64Values.ab), values1 = _mm512_load_si512(kBase64Values.ab + 64);
    alignas(64) static constexpr uint8_t abLanes[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    };
    const __m512i lanes = _mm512_load_si512(abLanes);
    const uint64_t mStep = _bzhi_u64(~0ull, kcchStep);
    __m512i carry = _mm512_setzero_si512();
    unsigned cCarried = 0;
    DecodeRun run{0, 0};  // cchIn: after the last whole group
    for (size_t i = 0; i + kcchStep <= cch; i += kcchStep) {
        const __m512i c = _mm512_maskz_loadu_epi8(mStep, pText + i);
        const __m512i v = _mm512_maskz_mov_epi8(~_mm512_movepi8_mask(c), _mm512_permutex2var_epi8(values0, c, values1));
        uint64_t stops = _mm512_test_epi8_mask(v, Bytes64(static_cast<char>(0x80))) & mStep;
        uint64_t plain = ~stops & mStep;
        bool fLast = false;  // the run of groups ends in this step
        if (const uint64_t equals = _mm512_cmpeq_epi8_mask(c, Bytes64('=')) & mStep) {
            const uint64_t before = _blsmsk_u64(equals) >> 1;
            stops &= before, plain &= before;
            fLast = true;
        }
        // A line break or space inside a group ends the run before it.
        for (uint64_t m = stops; m; m = _blsr_u64(m)) {
            const uint64_t before = _blsmsk_u64(m) >> 1;
            if ((cCarried + _mm_popcnt_u64(plain & before)) % 4) {
                plain &= before;
                fLast = true;
                break;
            }
        }
        const unsigned cAll = cCarried + static_cast<unsigned>(_mm_popcnt_u64(plain));
        const __m512i all = _mm512_mask_expand_epi8(carry, ~_bzhi_u64(~0ull, cCarried), _mm512_maskz_compress_epi8(plain, v));
        if (const unsigned cGroups = cAll / 4) {
            if (pOut)
                StoreGroups64(all, 3 * cGroups, pOut + run.cbOut);
            run.cbOut += 3 * cGroups;
            const uint64_t lastChar = _pdep_u64(1ull << (4 * cGroups - cCarried - 1), plain);
            run.cchIn = i + static_cast<size_t>(__builtin_ctzll(lastChar)) + 1;
        }
        if (fLast)
            break;
        cCarried = cAll % 4;
        carry = _mm512_maskz_permutexvar_epi8(~0ull, _mm512_add_epi8(lanes, Bytes64(static_cast<char>(cAll / 4 * 4))), all);
    }
    _mm256_zeroupper();
    return run;
}

// The same lines, a line to a step: its sixty characters, 45 bytes.
QUENRICK_AVX512 DecodeRun UuLinesAvx512(const unsigned char *pText, size_t cch, char *pOut)
{
    alignas(64) static constexpr uint8_t abPack[64] = {
        2,  1,  0,  6,  5,  4,  10, 9,  8,  14, 13, 12, 18, 17, 16, 22, 21, 20, 26, 25, 24, 30, 29, 28,
        34, 33, 32, 38, 37, 36, 42, 41, 40, 46, 45, 44, 50, 49, 48, 54, 53, 52, 58, 57, 56,
    };
    const __m512i pack = _mm512_load_si512(abPack);
    const uint64_t mData = _bzhi_u64(~0ull, 60);
    DecodeRun run{0, 0};
    while (run.cchIn + kcchUuLookAhead <= cch) {
        const unsigned char *p = pText + run.cchIn;
        const size_t cchEnd = UuLineLength(p);
        if (cchEnd == 0)
            break;
        const __m512i c = _mm512_loadu_si512(p + 1);
        const uint64_t plain = _mm512_cmpgt_epi8_mask(c, Bytes64(' ')) | _mm512_movepi8_mask(c);
        if ((plain & mData) != mData)
            break;
        if (pOut) {
            const __m512i v = _mm512_and_si512(_mm512_xor_si512(c, Bytes64(0x20)), Bytes64(0x3F));
            const __m512i pairs = _mm512_maddubs_epi16(v, _mm512_set1_epi32(0x01400140));
            const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
            _mm512_mask_storeu_epi8(pOut + run.cbOut, _bzhi_u64(~0ull, 45), _mm512_maskz_permutexvar_epi8(~0ull, pack, groups));
        }
        run.cchIn += cchEnd;
        run.cbOut += 45;
    }
    _mm256_zeroupper();
    return run;
}

}  // namespace
#endif

size_t Base64EncodeLinesVector(Kernel kernel, const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return Base64LinesAvx512(pIn, cLines, fFirst, pOut);
    case KERNEL_AVX2: return Base64LinesAvx2(pIn, cLines, fFirst, pOut);
    case KERNEL_SSE4: return Base64LinesSse4(pIn, cLines, fFirst, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pIn, (void)cLines, (void)fFirst, (void)pOut;
    return 0;
}

size_t UuEncodeLinesVector(Kernel kernel, const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return UuLinesAvx512(pIn, cLines, fFirst, pOut);
    case KERNEL_AVX2: return UuLinesAvx2(pIn, cLines, fFirst, pOut);
    case KERNEL_SSE4: return UuLinesSse4(pIn, cLines, fFirst, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pIn, (void)cLines, (void)fFirst, (void)pOut;
    return 0;
}

DecodeRun Base64DecodeVector(Kernel kernel, const unsigned char *pText, size_t cch, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return Base64GroupsAvx512(pText, cch, pOut);
    // Built for AVX2, the same steps ran a third slower than these.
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
    case KERNEL_AVX512: return PlainRunAvx512(p, cch, fEquals);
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

DecodeRun UuDecodeLinesVector(Kernel kernel, const unsigned char *pText, size_t cch, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return UuLinesAvx512(pText, cch, pOut);
    case KERNEL_AVX2: return UuLinesAvx2(pText, cch, pOut);
    case KERNEL_SSE4: return UuLinesSse4(pText, cch, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)cch, (void)pOut;
    return {0, 0};
}

size_t UuPlainLines(const char *p, size_t cch, size_t *pcbOut)
{
    const DecodeRun run = UuDecodeLinesVector(ActiveKernel(), reinterpret_cast<const unsigned char *>(p), cch, nullptr);
    *pcbOut = run.cbOut;
    return run.cchIn;
}

size_t Base64WholeGroups(const char *p, size_t cch, size_t *pcbOut)
{
    DecodeRun run{0, 0};
#ifdef QUENRICK_X86_KERNELS
    if (ActiveKernel() == KERNEL_AVX512)
        run = Base64GroupsAvx512(reinterpret_cast<const unsigned char *>(p), cch, nullptr);
#endif
    *pcbOut = run.cbOut;
    return run.cchIn;
}
