#include "core/bridge_kernels.h"

#include <array>
#include <cstdint>

#ifdef QUENRICK_X86_KERNELS
#include <immintrin.h>

#include "core/bridge_tables.h"
#include "core/shuffle_tables.h"

namespace {

// Shuffles that close the gaps, one per 8-bit mask; 0x80 fills the rest.
// Export: the byte pairs (first, trail) of eight characters, the trail
// dropped where the mask bit says the character is ASCII.
constexpr auto aaExpand = [] {
    std::array<std::array<uint8_t, 16>, 256> a{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned j = 0; j < 8; ++j) {
            a[m][k++] = static_cast<uint8_t>(2 * j);
            if (!(m >> j & 1))
                a[m][k++] = static_cast<uint8_t>(2 * j + 1);
        }
        while (k < 16)
            a[m][k++] = 0x80;
    }
    return a;
}();

#define SSE4_INLINE __attribute__((target("sse4.2"), always_inline)) inline

// Wraps an unsigned range test: lo <= v <= lo + span, per byte.
SSE4_INLINE __m128i InRange(__m128i v, int lo, int span)
{
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(span))), d);
}

SSE4_INLINE __m128i Load(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

SSE4_INLINE void Store(unsigned char *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

SSE4_INLINE __m128i Shuffle(__m128i v, const std::array<uint8_t, 16> &aIndex)
{
    return _mm_shuffle_epi8(v, Load(aIndex.data()));
}

// Sixteen CP866 bytes of ASCII and letters to UTF-8; false (nothing
// written) for a block holding anything else.
SSE4_INLINE bool ExportBlock(const unsigned char *p, unsigned char *&o)
{
    const __m128i v = Load(p);
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFF;
    if (ascii == 0xFFFF) {
        Store(o, v);
        o += 16;
        return true;
    }
    const __m128i isLow = InRange(v, 0x80, 0x2F);   // А..п: D0 90..D0 BF
    const __m128i isHigh = InRange(v, 0xE0, 0x0F);  // р..я: D1 80..D1 8F
    const __m128i isYo = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xF0)));    // Ё: D0 81
    const __m128i isSmallYo = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xF1)));  // ё: D1 91
    const __m128i isLetter = _mm_or_si128(_mm_or_si128(isLow, isHigh), _mm_or_si128(isYo, isSmallYo));
    if ((ascii | static_cast<unsigned>(_mm_movemask_epi8(isLetter))) != 0xFFFF)
        return false;
    const __m128i leadD0 = _mm_or_si128(isLow, isYo);
    const __m128i lead = _mm_blendv_epi8(_mm_set1_epi8(static_cast<char>(0xD1)), _mm_set1_epi8(static_cast<char>(0xD0)), leadD0);
    __m128i trail = _mm_blendv_epi8(_mm_sub_epi8(v, _mm_set1_epi8(0x60)), _mm_add_epi8(v, _mm_set1_epi8(0x10)), isLow);
    trail = _mm_blendv_epi8(trail, _mm_set1_epi8(static_cast<char>(0x81)), isYo);
    const __m128i first = _mm_blendv_epi8(v, lead, v);  // the high bit marks a letter
    const unsigned mLow = ascii & 0xFF, mHigh = ascii >> 8;
    Store(o, Shuffle(_mm_unpacklo_epi8(first, trail), aaExpand[mLow]));
    o += 16 - __builtin_popcount(mLow);
    Store(o, Shuffle(_mm_unpackhi_epi8(first, trail), aaExpand[mHigh]));
    o += 16 - __builtin_popcount(mHigh);
    return true;
}

// Sixteen bytes of UTF-8 from a character boundary, each ASCII or in a
// character of two bytes led by D0 or D1 (U+0400..U+047F): where they lie.
struct TwoByteBlock {
    __m128i isD1;        // the leads of U+0440..U+047F
    __m128i afterD0;     // the trails after D0 ...
    __m128i afterD1;     // ... and after D1
    unsigned trail;      // the trails as a mask
    unsigned all;        // the bytes read: all sixteen, or fifteen when the last one leads
    unsigned cbRead;
};

// False for a block holding anything else.
SSE4_INLINE bool ScanTwoByteBlock(__m128i v, unsigned ascii, TwoByteBlock *pBlock)
{
    const __m128i isD0 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD0)));
    const __m128i isD1 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD1)));
    const __m128i isTrail = InRange(v, 0x80, 0x3F);
    unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isD0, isD1)));
    const unsigned trail = static_cast<unsigned>(_mm_movemask_epi8(isTrail));
    unsigned all = 0xFFFF, cbRead = 16;
    if (lead & 0x8000) {  // its trail lies in the next block
        lead &= 0x7FFF;
        all = 0x7FFF;
        cbRead = 15;
    }
    if (((ascii | lead | trail) & all) != all || (trail & all) != lead << 1)
        return false;
    *pBlock = TwoByteBlock{isD1, _mm_slli_si128(isD0, 1), _mm_slli_si128(isD1, 1), trail, all, cbRead};
    return true;
}

// Stores the bytes of out that stand for the block's characters (at each
// character's first byte), closing the gaps. Nothing is stored past the
// bytes read, so that the output may lie at the input.
SSE4_INLINE void StorePacked(__m128i out, const TwoByteBlock &block, unsigned char *&o)
{
    const unsigned keep = ~block.trail & block.all;
    const unsigned cbLow = static_cast<unsigned>(__builtin_popcount(keep & 0xFF));
    const unsigned cbOut = static_cast<unsigned>(__builtin_popcount(keep));
    const __m128i high = Shuffle(_mm_srli_si128(out, 8), aaKeepBytes[keep >> 8]);
    const __m128i packed = _mm_or_si128(Shuffle(out, aaKeepBytes[keep & 0xFF]),
                                        _mm_shuffle_epi8(high, Load(abShiftBytes + 16 - cbLow)));
    if (block.cbRead == 16) {
        Store(o, packed);
    } else {
        // In place, sixteen bytes would reach the unread last byte. Fifteen
        // bytes hold at most seven letters, so at least eight bytes go out:
        // two stores of eight that overlap cover them exactly.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o + cbOut - 8),
                         _mm_shuffle_epi8(packed, Load(abShiftBytes + 16 + cbOut - 8)));
    }
    o += cbOut;
}

// Sixteen bytes of UTF-8 from a character boundary: the bytes read (16, or
// 15 when the last one starts a letter), 0 for a block holding anything
// but ASCII and letters. Stores nothing past the bytes read.
SSE4_INLINE unsigned ImportBlock(const unsigned char *p, unsigned char *&o)
{
    const __m128i v = Load(p);
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFF;
    if (ascii == 0xFFFF) {
        Store(o, v);
        o += 16;
        return 16;
    }
    TwoByteBlock block;
    if (!ScanTwoByteBlock(v, ascii, &block))
        return 0;
    const __m128i isYo = _mm_and_si128(block.afterD0, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x81))));  // Ё
    const __m128i okD0 = _mm_or_si128(InRange(v, 0x90, 0x2F), isYo);
    const __m128i okD1 = _mm_or_si128(InRange(v, 0x80, 0x0F), _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x91))));
    const __m128i bad = _mm_or_si128(_mm_andnot_si128(okD0, block.afterD0), _mm_andnot_si128(okD1, block.afterD1));
    if (static_cast<unsigned>(_mm_movemask_epi8(bad)) & block.all)
        return 0;
    // After D1, ё (91) lands on F1 as р..я do.
    __m128i letter = _mm_blendv_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x60)), _mm_sub_epi8(v, _mm_set1_epi8(0x10)), block.afterD0);
    letter = _mm_blendv_epi8(letter, _mm_set1_epi8(static_cast<char>(0xF0)), isYo);
    StorePacked(_mm_blendv_epi8(_mm_srli_si128(letter, 1), v, _mm_cmpgt_epi8(v, _mm_set1_epi8(-1))), block, o);
    return block.cbRead;
}

// The same into a page through its map: 0 also for a character the map has no byte for.
SSE4_INLINE unsigned ImportPageBlock(const PageFromUtf8Map &map, const unsigned char *p, unsigned char *&o)
{
    const __m128i v = Load(p);
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFF;
    if (ascii == 0xFFFF) {
        Store(o, v);
        o += 16;
        return 16;
    }
    TwoByteBlock block;
    if (!ScanTwoByteBlock(v, ascii, &block))
        return 0;
    // At each trail, the character less U+0400: 0..127, looked up a row of sixteen at a time.
    const __m128i k = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi8(0x3F)), _mm_and_si128(block.afterD1, _mm_set1_epi8(0x40)));
    const __m128i lo = _mm_and_si128(k, _mm_set1_epi8(0x0F));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(k, 4), _mm_set1_epi8(0x0F));
    __m128i b = _mm_setzero_si128();
    for (int h = 0; h < 8; ++h) {
        const __m128i row = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(map.aab[h])), lo);
        b = _mm_blendv_epi8(b, row, _mm_cmpeq_epi8(hi, _mm_set1_epi8(static_cast<char>(h))));
    }
    const __m128i missing = _mm_and_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()), _mm_or_si128(block.afterD0, block.afterD1));
    if (static_cast<unsigned>(_mm_movemask_epi8(missing)) & block.all)
        return 0;
    StorePacked(_mm_blendv_epi8(_mm_srli_si128(b, 1), v, _mm_cmpgt_epi8(v, _mm_set1_epi8(-1))), block, o);
    return block.cbRead;
}

// Sixteen bytes of a page to UTF-8 through its map; false (nothing written)
// for a block holding a byte the map leaves out.
SSE4_INLINE bool ExportPageBlock(const PageUtf8Map &map, const unsigned char *p, unsigned char *&o)
{
    const __m128i v = Load(p);
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFF;
    if (ascii == 0xFFFF) {
        Store(o, v);
        o += 16;
        return true;
    }
    // The map is looked up a row of sixteen at a time, by the high nibble.
    const __m128i lo = _mm_and_si128(v, _mm_set1_epi8(0x0F));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
    __m128i k = _mm_set1_epi8(static_cast<char>(0xFF));
    for (int h = 0; h < 8; ++h) {
        const __m128i row = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(map.aab[h])), lo);
        k = _mm_blendv_epi8(k, row, _mm_cmpeq_epi8(hi, _mm_set1_epi8(static_cast<char>(8 + h))));
    }
    const __m128i missing = _mm_cmpeq_epi8(k, _mm_set1_epi8(static_cast<char>(0xFF)));
    if (static_cast<unsigned>(_mm_movemask_epi8(missing)) & ~ascii & 0xFFFF)
        return false;
    // U+0400 + k: D0 or D1, then 0x80 and the low six bits.
    const __m128i upper = _mm_cmpeq_epi8(_mm_and_si128(k, _mm_set1_epi8(0x40)), _mm_set1_epi8(0x40));
    const __m128i lead = _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(0xD0)), upper);
    const __m128i trail = _mm_or_si128(_mm_and_si128(k, _mm_set1_epi8(0x3F)), _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i first = _mm_blendv_epi8(v, lead, v);  // the high bit marks a letter
    const unsigned mLow = ascii & 0xFF, mHigh = ascii >> 8;
    Store(o, Shuffle(_mm_unpacklo_epi8(first, trail), aaExpand[mLow]));
    o += 16 - __builtin_popcount(mLow);
    Store(o, Shuffle(_mm_unpackhi_epi8(first, trail), aaExpand[mHigh]));
    o += 16 - __builtin_popcount(mHigh);
    return true;
}

__attribute__((target("sse4.2"))) BridgeRun ExportPageSse4(const PageUtf8Map &map, const unsigned char *p, size_t cch,
                                                           unsigned char *pOut)
{
    unsigned char *o = pOut;
    size_t i = 0;
    while (i + 16 <= cch && ExportPageBlock(map, p + i, o))
        i += 16;
    return {i, static_cast<size_t>(o - pOut)};
}

__attribute__((target("sse4.2"))) BridgeRun ExportSse4(const unsigned char *p, size_t cch, unsigned char *pOut)
{
    unsigned char *o = pOut;
    size_t i = 0;
    while (i + 16 <= cch && ExportBlock(p + i, o))
        i += 16;
    return {i, static_cast<size_t>(o - pOut)};
}

// Blocks one after the other, as far as the block routine takes them.
template <class Block> SSE4_INLINE BridgeRun ImportBlocks(const unsigned char *p, size_t cb, unsigned char *pOut, Block block)
{
    unsigned char *o = pOut;
    size_t i = 0;
    while (i + 16 <= cb) {
        const unsigned cbRead = block(p + i, o);
        if (cbRead == 0)
            break;
        i += cbRead;
    }
    return {i, static_cast<size_t>(o - pOut)};
}

__attribute__((target("sse4.2"))) BridgeRun ImportPageSse4(const PageFromUtf8Map &map, const unsigned char *p,
                                                           size_t cb, unsigned char *pOut)
{
    return ImportBlocks(p, cb, pOut, [&map](const unsigned char *q, unsigned char *&o)
                                         __attribute__((target("sse4.2"))) { return ImportPageBlock(map, q, o); });
}

__attribute__((target("sse4.2"))) BridgeRun ImportSse4(const unsigned char *p, size_t cb, unsigned char *pOut)
{
    return ImportBlocks(p, cb, pOut, [](const unsigned char *q, unsigned char *&o)
                                         __attribute__((target("sse4.2"))) { return ImportBlock(q, o); });
}

// ---- AVX-512: sixty-four bytes a step, gaps closed by a compress ----

QUENRICK_AVX512 inline __m512i Bytes64(char c)
{
    return _mm512_set1_epi8(c);
}

// UTF-8 into a page: the block's characters as ImportPageBlock reads them,
// sixty-four bytes at a time (or sixty-three, when the last one leads).
QUENRICK_AVX512 BridgeRun ImportPageAvx512(const PageFromUtf8Map &map, const unsigned char *p, size_t cb,
                                           unsigned char *pOut)
{
    const __m512i map0 = _mm512_loadu_si512(map.aab[0]), map1 = _mm512_loadu_si512(map.aab[4]);
    unsigned char *o = pOut;
    size_t i = 0;
    while (i + 64 <= cb) {
        const __m512i v = _mm512_loadu_si512(p + i);
        const uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            _mm512_storeu_si512(o, v);
            o += 64, i += 64;
            continue;
        }
        const uint64_t isD1 = _mm512_cmpeq_epi8_mask(v, Bytes64(static_cast<char>(0xD1)));
        uint64_t lead = _mm512_cmpeq_epi8_mask(v, Bytes64(static_cast<char>(0xD0))) | isD1;
        const uint64_t trail = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, Bytes64(static_cast<char>(0xC0))),
                                                      Bytes64(static_cast<char>(0x80)));
        uint64_t all = ~0ull;
        unsigned cbRead = 64;
        if (lead >> 63) {  // its trail lies in the next block
            lead &= ~(1ull << 63);
            all >>= 1;
            cbRead = 63;
        }
        if (((~high | lead | trail) & all) != all || (trail & all) != lead << 1)
            break;
        // At each trail, the character less U+0400, and the page's byte for it.
        const __m512i low6 = _mm512_and_si512(v, Bytes64(0x3F));
        const __m512i k = _mm512_mask_add_epi8(low6, isD1 << 1, low6, Bytes64(0x40));
        const __m512i b = _mm512_permutex2var_epi8(map0, k, map1);
        if (_mm512_mask_cmpeq_epi8_mask(trail & all, b, _mm512_setzero_si512()))
            break;
        const uint64_t keep = (~high | trail) & all;
        const unsigned cbOut = static_cast<unsigned>(_mm_popcnt_u64(keep));
        _mm512_mask_storeu_epi8(o, _bzhi_u64(~0ull, cbOut), _mm512_maskz_compress_epi8(keep, _mm512_mask_blend_epi8(trail, v, b)));
        o += cbOut, i += cbRead;
    }
    _mm256_zeroupper();
    return {i, static_cast<size_t>(o - pOut)};
}

// A page into UTF-8: thirty-two bytes at a time, each high byte's character
// (U+0400 + k) as D0 or D1 and its trail, the trails of ASCII dropped.
QUENRICK_AVX512 BridgeRun ExportPageAvx512(const PageUtf8Map &map, const unsigned char *p, size_t cch,
                                           unsigned char *pOut)
{
    const __m512i map0 = _mm512_loadu_si512(map.aab[0]), map1 = _mm512_loadu_si512(map.aab[4]);
    alignas(64) uint8_t abPairs[64];
    for (unsigned j = 0; j < 32; ++j) {
        abPairs[2 * j] = static_cast<uint8_t>(j);
        abPairs[2 * j + 1] = static_cast<uint8_t>(64 + j);
    }
    const __m512i pairs = _mm512_load_si512(abPairs);
    unsigned char *o = pOut;
    size_t i = 0;
    while (i + 32 <= cch) {
        const __m512i v = _mm512_maskz_loadu_epi8(0xFFFFFFFF, p + i);  // thirty-two bytes, the rest zeros
        const uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            _mm512_mask_storeu_epi8(o, 0xFFFFFFFF, v);
            o += 32, i += 32;
            continue;
        }
        const __m512i k = _mm512_permutex2var_epi8(map0, v, map1);
        if (_mm512_mask_cmpeq_epi8_mask(high, k, Bytes64(static_cast<char>(0xFF))))
            break;
        const __m512i lead = _mm512_mask_blend_epi8(_mm512_test_epi8_mask(k, Bytes64(0x40)), Bytes64(static_cast<char>(0xD0)),
                                                    Bytes64(static_cast<char>(0xD1)));
        const __m512i trail = _mm512_or_si512(_mm512_and_si512(k, Bytes64(0x3F)), Bytes64(static_cast<char>(0x80)));
        const __m512i both = _mm512_permutex2var_epi8(_mm512_mask_blend_epi8(high, v, lead), pairs, trail);
        const uint64_t keep = 0x5555555555555555ull | _pdep_u64(high, 0xAAAAAAAAAAAAAAAAull);
        const unsigned cbOut = 32 + static_cast<unsigned>(_mm_popcnt_u64(high));
        _mm512_mask_storeu_epi8(o, _bzhi_u64(~0ull, cbOut), _mm512_maskz_compress_epi8(keep, both));
        o += cbOut, i += 32;
    }
    _mm256_zeroupper();
    return {i, static_cast<size_t>(o - pOut)};
}

// CP866 as a page for these kernels: its characters of U+0400..U+047F.
constexpr PageUtf8Map kCp866Utf8 = [] {
    PageUtf8Map map{};
    for (unsigned b = 0x80; b < 0x100; ++b) {
        const char32_t c = aCp866ToUnicode[b];
        map.aab[(b - 0x80) >> 4][b & 0x0F] = c >= 0x400 && c < 0x480 ? static_cast<uint8_t>(c - 0x400) : 0xFF;
    }
    return map;
}();
constexpr PageFromUtf8Map kCp866FromUtf8 = [] {
    PageFromUtf8Map map{};
    for (unsigned b = 0x80; b < 0x100; ++b) {
        const char32_t c = aCp866ToUnicode[b];
        if (c >= 0x400 && c < 0x480)
            map.aab[(c - 0x400) >> 4][c & 0x0F] = static_cast<uint8_t>(b);
    }
    return map;
}();

}  // namespace
#endif

BridgeRun Cp866ToUtf8Vector(Kernel kernel, const unsigned char *pText, size_t cch, unsigned char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return ExportPageAvx512(kCp866Utf8, pText, cch, pOut);
    // Built for AVX2, with 32-byte ASCII runs, these ran a fifth slower on Russian text.
    case KERNEL_AVX2:
    case KERNEL_SSE4: return ExportSse4(pText, cch, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)cch, (void)pOut;
    return {0, 0};
}

BridgeRun Utf8ToCp866Vector(Kernel kernel, const unsigned char *pText, size_t cb, unsigned char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return ImportPageAvx512(kCp866FromUtf8, pText, cb, pOut);
    case KERNEL_AVX2:
    case KERNEL_SSE4: return ImportSse4(pText, cb, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)pText, (void)cb, (void)pOut;
    return {0, 0};
}

BridgeRun Utf8ToPageVector(Kernel kernel, const PageFromUtf8Map &map, const unsigned char *pText, size_t cb,
                           unsigned char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return ImportPageAvx512(map, pText, cb, pOut);
    case KERNEL_AVX2:
    case KERNEL_SSE4: return ImportPageSse4(map, pText, cb, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)map, (void)pText, (void)cb, (void)pOut;
    return {0, 0};
}

BridgeRun PageToUtf8Vector(Kernel kernel, const PageUtf8Map &map, const unsigned char *pText, size_t cch,
                           unsigned char *pOut)
{
#ifdef QUENRICK_X86_KERNELS
    switch (kernel) {
    case KERNEL_AVX512: return ExportPageAvx512(map, pText, cch, pOut);
    case KERNEL_AVX2:
    case KERNEL_SSE4: return ExportPageSse4(map, pText, cch, pOut);
    case KERNEL_SCALAR: break;
    }
#endif
    (void)kernel, (void)map, (void)pText, (void)cch, (void)pOut;
    return {0, 0};
}
