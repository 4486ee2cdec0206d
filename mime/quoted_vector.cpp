/*
 * Encodes and decodes Quoted-printable in blocks of 16 or 64 characters, handling the plain
 * stretches and whole escapes and handing back whatever needs a byte-by-byte decision. The two
 * entry points at the end pick a kernel by processor; the SSE4 and AVX2 ones share one inlined
 * body, and AVX-512 has its own for decoding. A kernel stops before the first group or block it
 * can't settle and reports how far it got, so input count, output position and column agree at
 * that point. The callers in quoted.cpp then take a few bytes by tables and call again.
 */
#include "mime/quoted_vector.h"

#include <array>
#include <cstdint>
#include <cstring>

#ifdef QUENRICK_X86_KERNELS
#include <immintrin.h>

#include "core/shuffle_tables.h"

namespace {

// Has to equal the limit of the same name in quoted.cpp: the scalar steps and the kernels take
// turns on one line and pass the column between them.
constexpr unsigned kMaxColumn = 71;

// Four slots of "=", high digit, low digit and a spare, one per byte; the
// shuffle for each 4-bit escape mask keeps the byte alone (in its "=" slot)
// where it is plain and all three where it is escaped.
constexpr auto aaPack = [] {
    std::array<std::array<uint8_t, 16>, 16> a{};
    for (unsigned m = 0; m < 16; ++m) {
        unsigned k = 0;
        for (unsigned j = 0; j < 4; ++j) {
            // For m = 2 (second byte escaped) the indices are 0, 4, 5, 6, 8, 12, so "a=bc" packs
            // to "a=3Dbc", six characters.
            a[m][k++] = static_cast<uint8_t>(4 * j);
            if (m >> j & 1) {
                a[m][k++] = static_cast<uint8_t>(4 * j + 1);
                a[m][k++] = static_cast<uint8_t>(4 * j + 2);
            }
        }
        // An index with its high bit set makes the shuffle write a zero byte.
        while (k < 16)
            a[m][k++] = 0x80;
    }
    return a;
}();

// Returns the bytes consumed, a multiple of four and possibly 0, with pOut and col moved on to
// match. Column and output are kept in locals and written back at the end, whichever way the loop
// is left.
__attribute__((target("sse4.2"), always_inline)) inline size_t EncodeGroups(const unsigned char *pText, size_t n,
                                                                             char *&pOut, unsigned &col)
{
    const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    char *o = pOut;
    unsigned c = col;
    size_t i = 0;
    // Sixteen bytes are loaded but 32 must remain: the text left after the block gives at least
    // one character a byte, enough to cover the spare bytes of the last store.
    while (i + 32 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pText + i));
        // Bytes 0x80-0xFF are negative as signed bytes, so one comparison with zero finds them.
        const __m128i isEscaped = _mm_or_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
        const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        const unsigned escaped = static_cast<unsigned>(_mm_movemask_epi8(isEscaped));
        const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(isBreak));
        const __m128i first = _mm_blendv_epi8(v, _mm_set1_epi8('='), isEscaped);
        // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask
        // removes them.
        const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
        // Two rounds of interleaving give each input byte its four slots: the byte or "=", high
        // digit, low digit, zero. Each of the four vectors then holds one group of four bytes.
        const __m128i fh0 = _mm_unpacklo_epi8(first, high), fh1 = _mm_unpackhi_epi8(first, high);
        const __m128i l0 = _mm_unpacklo_epi8(low, _mm_setzero_si128()), l1 = _mm_unpackhi_epi8(low, _mm_setzero_si128());
        const __m128i aSlots[4] = {_mm_unpacklo_epi16(fh0, l0), _mm_unpackhi_epi16(fh0, l0), _mm_unpacklo_epi16(fh1, l1),
                                   _mm_unpackhi_epi16(fh1, l1)};
        for (unsigned g = 0; g < 4; ++g) {
            const unsigned e = escaped >> (4 * g) & 15;
            const unsigned cch = 4 + 2 * static_cast<unsigned>(__builtin_popcount(e));
            // Stopping here comes before any change to o, c or i, so the caller restarts at this
            // group while the groups before it stay done.
            if (breaks >> (4 * g) & 15)
                goto done;
            if (e) {
                // Tests the column after the whole group, so no escape inside can bring the line
                // to 72. It is on the cautious side: at column 66 one escape gives 66 + 6 = 72 and
                // the group is left, though a break is due only if the escape itself ends past 71.
                if (c + cch > kMaxColumn)
                    goto done;
                c += cch;
            } else {
                // Capped at 72, as in the scalar step: a long plain line can't wrap the count, and
                // the next escape still sees a column past the limit.
                c = c + 4 > kMaxColumn + 1 ? kMaxColumn + 1 : c + 4;  // plain text never breaks
            }
            // Stores all 16 bytes but advances by cch, 4 to 12; the next output overwrites the
            // rest.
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

__attribute__((target("sse4.2"), always_inline)) inline __m128i InRange(__m128i c, char lo, char hi)
{
    // Bytes below lo wrap round to large unsigned values, so one unsigned comparison checks both
    // ends: "/" less "0" is 0xFF, above 9. SSE has no unsigned byte comparison, hence the minimum.
    const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}

// The first cb bytes of v, and nothing after them: in place the bytes after
// are input not yet read.
__attribute__((target("sse4.2"), always_inline)) inline void StoreFirst(char *o, __m128i v, unsigned cb)
{
    // Two copies of a fixed size overlap to cover lengths in between: for cb = 11 they write bytes
    // 0-7 and 3-10. cb must be at most 16; 0 writes nothing.
    alignas(16) char ab[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(ab), v);
    if (cb >= 8) {
        std::memcpy(o, ab, 8);
        std::memcpy(o + cb - 8, ab + cb - 8, 8);
    } else if (cb >= 4) {
        std::memcpy(o, ab, 4);
        std::memcpy(o + cb - 4, ab + cb - 4, 4);
    } else if (cb >= 2) {
        std::memcpy(o, ab, 2);
        std::memcpy(o + cb - 2, ab + cb - 2, 2);
    } else if (cb == 1) {
        o[0] = ab[0];
    }
}

// Stops at fewer than 16 characters or at a block the exact step must decide, leaving that block
// wholly unread in the counts. Output never gets ahead of input, so decoding in place works.
__attribute__((target("sse4.2"), always_inline)) inline QuotedRun DecodeBlocks(const unsigned char *pText, size_t n,
                                                                                char *pOut)
{
    QuotedRun run{0, 0};
    while (run.cchIn + 16 <= n) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pText + run.cchIn));
        const __m128i isEquals = _mm_cmpeq_epi8(c, _mm_set1_epi8('='));
        unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isEquals));
        if (escapes == 0) {
            // A full store is fine in place: it ends no later than the 16 characters just loaded.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(pOut + run.cbOut), c);
            run.cchIn += 16, run.cbOut += 16;
            continue;
        }
        // An "=" where a digit should be ("==", "=A="): the exact step decides.
        unsigned digits = (escapes << 1 | escapes << 2) & 0xFFFF;
        if (escapes & digits)
            break;
        // An escape starting in the last two characters is left to the next
        // block; every other escape has its digits inside this one.
        const unsigned cchBlock = escapes & 0x4000 ? 14 : escapes & 0x8000 ? 15 : 16;
        // Digit positions past the block are dropped with the "=" they belong to: with "=" at 14
        // the block ends at 14, and the next load begins with that escape whole.
        const unsigned all = (1u << cchBlock) - 1;
        digits &= all;
        const __m128i isDigit = InRange(c, '0', '9'), isLetter = InRange(c, 'A', 'F');
        const unsigned hex = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)));
        // A soft break, a lower-case or missing digit: the exact step decides.
        if (digits & ~hex)
            break;
        const __m128i value = _mm_or_si128(_mm_and_si128(isDigit, _mm_sub_epi8(c, _mm_set1_epi8('0'))),
                                           _mm_and_si128(isLetter, _mm_sub_epi8(c, _mm_set1_epi8('A' - 10))));
        // Moves the first digit's value onto the "=" and shifts it to the upper four bits, masking
        // off what spills between bytes. The second digit comes from two places on: "=3D" gives
        // 0x30 | 0x0D = 0x3D.
        const __m128i high = _mm_and_si128(_mm_slli_epi16(_mm_srli_si128(value, 1), 4), _mm_set1_epi8(static_cast<char>(0xF0)));
        const __m128i bytes = _mm_or_si128(high, _mm_srli_si128(value, 2));
        const __m128i out = _mm_blendv_epi8(c, bytes, isEquals);
        // Drops the digits and keeps the "=" positions, which now hold the decoded bytes.
        const unsigned keep = ~digits & all;
        const unsigned cbLow = static_cast<unsigned>(__builtin_popcount(keep & 0xFF));
        // Each half is packed by its own 8-bit mask, then the upper one is moved up by cbLow bytes
        // to follow the lower. For "a=3Dbcde" as the lower half keep is 0xF3, so cbLow is 6.
        const __m128i packedHigh = _mm_shuffle_epi8(_mm_srli_si128(out, 8),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(aaKeepBytes[keep >> 8].data())));
        const __m128i packed = _mm_or_si128(
            _mm_shuffle_epi8(out, _mm_loadu_si128(reinterpret_cast<const __m128i *>(aaKeepBytes[keep & 0xFF].data()))),
            _mm_shuffle_epi8(packedHigh, _mm_loadu_si128(reinterpret_cast<const __m128i *>(abShiftBytes + 16 - cbLow))));
        const unsigned cbOut = static_cast<unsigned>(__builtin_popcount(keep));
        StoreFirst(pOut + run.cbOut, packed, cbOut);
        run.cchIn += cchBlock, run.cbOut += cbOut;
    }
    return run;
}

__attribute__((target("sse4.2"))) QuotedRun DecodeSse4(const unsigned char *pText, size_t n, char *pOut)
{
    return DecodeBlocks(pText, n, pOut);
}

__attribute__((target("avx2"))) QuotedRun DecodeAvx2(const unsigned char *pText, size_t n, char *pOut)
{
    return DecodeBlocks(pText, n, pOut);
}

__attribute__((target("sse4.2"))) size_t EncodeSse4(const unsigned char *pText, size_t n, char *&pOut, unsigned &col)
{
    return EncodeGroups(pText, n, pOut, col);
}

__attribute__((target("avx2"))) size_t EncodeAvx2(const unsigned char *pText, size_t n, char *&pOut, unsigned &col)
{
    return EncodeGroups(pText, n, pOut, col);
}

// Sixty-four characters a step: whole escapes of upper-case digits and soft
// breaks ("=" CR LF) too, the gaps closed by a compress; any other "=" is
// left to the exact step.
QUENRICK_AVX512 QuotedRun DecodeAvx512(const unsigned char *pText, size_t n, char *pOut)
{
    alignas(64) uint8_t abNext[64];
    // The last index is 64, of which the permute uses the low six bits, so it wraps to byte 0.
    // That does no harm: an escape handled in a step starts at 61 or earlier.
    for (unsigned j = 0; j < 64; ++j)
        abNext[j] = static_cast<uint8_t>(j + 1);
    const __m512i next = _mm512_load_si512(abNext);
    QuotedRun run{0, 0};
    while (run.cchIn + 64 <= n) {
        const __m512i c = _mm512_loadu_si512(pText + run.cchIn);
        uint64_t equals = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('='));
        if (equals == 0) {
            _mm512_storeu_si512(pOut + run.cbOut, c);
            run.cchIn += 64, run.cbOut += 64;
            continue;
        }
        // An escape starting in the last two characters is left to the next step.
        const unsigned cchStep = equals >> 62 & 1 ? 62 : equals >> 63 ? 63 : 64;
        // Gives all ones for a step of 64, where shifting 1 by 64 would be undefined.
        const uint64_t all = _bzhi_u64(~0ull, cchStep);
        equals &= all;
        const uint64_t isDigit = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(c, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
        const uint64_t isLetter = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(c, _mm512_set1_epi8('A')), _mm512_set1_epi8(6));
        const uint64_t hex = isDigit | isLetter;
        const uint64_t cr = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('\r'));
        const uint64_t lf = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('\n'));
        // Shifting a mask right by one or two lines up the following characters with their "=". An
        // "=" in a digit's place is not hex, so "==" and "=A=" fail the test below without a check
        // of their own.
        const uint64_t escapes = equals & hex >> 1 & hex >> 2;
        const uint64_t softs = equals & cr >> 1 & lf >> 2;
        if ((escapes | softs) != equals)
            break;
        // Each digit's value; at an escape, its byte from the two after it.
        const __m512i value = _mm512_mask_sub_epi8(_mm512_sub_epi8(c, _mm512_set1_epi8('0')), isLetter, c,
                                                   _mm512_set1_epi8('A' - 10));
        const __m512i high = _mm512_maskz_permutexvar_epi8(~0ull, next, value);
        const __m512i low = _mm512_maskz_permutexvar_epi8(~0ull, next, high);
        const __m512i bytes = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(high, 4), _mm512_set1_epi8(static_cast<char>(0xF0))), low);
        // An escape loses two positions and a soft break all three: one of each in a full step
        // leaves 64 - 5 = 59 bytes.
        const uint64_t keep = ~(escapes << 1 | escapes << 2 | softs | softs << 1 | softs << 2) & all;
        const unsigned cbOut = static_cast<unsigned>(_mm_popcnt_u64(keep));
        // The masked store writes exactly cbOut bytes, so in place the characters after the step
        // are still intact for the next load.
        _mm512_mask_storeu_epi8(pOut + run.cbOut, _bzhi_u64(~0ull, cbOut),
                                _mm512_maskz_compress_epi8(keep, _mm512_mask_blend_epi8(escapes, c, bytes)));
        run.cchIn += cchStep, run.cbOut += cbOut;
    }
    // Clears the upper register halves, which could otherwise slow down SSE code that runs
    // afterwards.
    _mm256_zeroupper();
    return run;
}

}  // namespace
#endif

// AVX-512 processors use the AVX2 encoder too. A return of 0 leaves pOut and col untouched, and
// the caller encodes the next bytes itself.
size_t QuotedEncodeVector(Kernel kernel, const unsigned char *pText, size_t n, char *&pOut, unsigned &col)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512:
    case KERNEL_AVX2: return EncodeAvx2(pText, n, pOut, col);
    case KERNEL_SSE4: return EncodeSse4(pText, n, pOut, col);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)n, (void)pOut, (void)col;
    return 0;
}

// Counts of zero are a normal result, not an error: QuotedDecode then goes on by exact steps for
// at least 16 characters, or to the end of the text, before it tries a kernel again.
QuotedRun QuotedDecodeVector(Kernel kernel, const unsigned char *pText, size_t n, char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return DecodeAvx512(pText, n, pOut);
    case KERNEL_AVX2: return DecodeAvx2(pText, n, pOut);
    case KERNEL_SSE4: return DecodeSse4(pText, n, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)n, (void)pOut;
    return {0, 0};
}
