#include "ztdll/repair/layers.h"

#include <array>
#include <cstring>
#include <emmintrin.h>

#include "ztdll/repair/score.h"

namespace repair {

// Pages whose bytes hold Russian text, and the pages such bytes get read in.
constexpr uint8_t aTruePages[] = {PAGE_CP866, PAGE_WINDOWS1251, PAGE_KOI8R, PAGE_ISO88595, PAGE_MACCYRILLIC};
constexpr uint8_t aUtf8ReadPages[] = {PAGE_WINDOWS1251, PAGE_WINDOWS1252, PAGE_ISO88591,    PAGE_KOI8R,
                                      PAGE_CP866,       PAGE_ISO88595,    PAGE_MACCYRILLIC, PAGE_CP437};
constexpr uint8_t a8BitReadPages[] = {PAGE_CP866,    PAGE_WINDOWS1251, PAGE_KOI8R,
                                      PAGE_ISO88595, PAGE_MACCYRILLIC, PAGE_WINDOWS1252};
const unsigned cLayerKinds = sizeof aUtf8ReadPages + sizeof aTruePages * (sizeof a8BitReadPages - 1);
static_assert(sizeof aUtf8ReadPages + sizeof aTruePages * (sizeof a8BitReadPages - 1) == cMaxLayerKinds);

RepairLayer LayerKind(unsigned i)
{
    if (i < sizeof aUtf8ReadPages)
        return RepairLayer{true, 0, aUtf8ReadPages[i]};
    i -= sizeof aUtf8ReadPages;
    const uint8_t iTrue = aTruePages[i / (sizeof a8BitReadPages - 1)];
    unsigned iRead = i % (sizeof a8BitReadPages - 1);
    for (unsigned k = 0; k <= iRead; ++k)
        if (a8BitReadPages[k] == iTrue) {
            ++iRead;  // the true page itself is no wrong reading
            break;
        }
    return RepairLayer{false, iTrue, a8BitReadPages[iRead]};
}

// The byte of each page for a character, as UnicodeToFullPage gives it, with
// the punctuation block that Windows pages use looked up without a search.
constexpr char32_t cPunctuationStart = 0x2000, cPunctuationEnd = 0x2200;
const auto aaPunctuationByte = [] {
    std::array<std::array<int16_t, cPunctuationEnd - cPunctuationStart>, cFullPages> a{};
    for (unsigned iPage = 0; iPage < cFullPages; ++iPage)
        for (char32_t c = cPunctuationStart; c < cPunctuationEnd; ++c)
            a[iPage][c - cPunctuationStart] = static_cast<int16_t>(UnicodeToFullPage(iPage, c));
    return a;
}();

int PageByte(unsigned iPage, char32_t c)
{
    if (c < cFullPageDenseEnd)
        return UnicodeToFullPage(iPage, c);
    if (c >= cPunctuationStart && c < cPunctuationEnd)
        return aaPunctuationByte[iPage][c - cPunctuationStart];
    return FullPageFarByte(iPage, c);
}

unsigned char *PutUtf8(unsigned char *p, char32_t c)
{
    if (c < 0x80) {
        *p++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<unsigned char>(0xC0 | c >> 6);
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<unsigned char>(0xE0 | c >> 12);
        *p++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<unsigned char>(0xF0 | c >> 18);
        *p++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return p;
}

void AppendUtf8(std::string *ps, char32_t c)
{
    unsigned char ab[4];
    ps->append(reinterpret_cast<const char *>(ab), static_cast<size_t>(PutUtf8(ab, c) - ab));
}

bool ReadUtf32(const unsigned char *pb, size_t cb, std::u32string *ps)
{
    ps->clear();
    ps->reserve(cb);
    for (const unsigned char *p = pb, *pEnd = pb + cb; p < pEnd;) {
        char32_t c;
        const size_t cbChar = DecodeUtf8(p, pEnd, &c);
        if (cbChar == 0)
            return false;
        *ps += c;
        p += cbChar;
    }
    return true;
}

// The streaming pipeline's undoing, as one pass over a whole text for
// speed. No character grows by more than half: a reading keeps ASCII, and
// what it makes of a character of two or more bytes takes at most three.
bool UndoLayer(const RepairLayer &layer, const unsigned char *pb, size_t cb, unsigned char *pOut, size_t *pcbOut,
               bool *pfJunk)
{
    unsigned char *const pStart = pOut;
    unsigned char *po = pStart;
    const unsigned char *const pEnd = pb + cb;
    bool fChanged = false;
    *pfJunk = false;
    for (const unsigned char *p = pb; p < pEnd;) {
        char32_t c;
        const size_t cbChar = DecodeUtf8(p, pEnd, &c);
        if (cbChar == 0)
            return false;
        p += cbChar;
        const int b = PageByte(layer.iRead, c);
        if (b < 0)
            return false;
        if (layer.fUtf8) {
            *po++ = static_cast<unsigned char>(b);
            fChanged |= b >= 0x80;
        } else {
            const char32_t cTrue = FullPageToUnicode(layer.iTrue, static_cast<uint8_t>(b));
            fChanged |= cTrue != c;
            *pfJunk |= (RepairCell(cTrue) & bRepairJunk) != 0;
            po = PutUtf8(po, cTrue);
        }
    }
    const size_t cbOut = static_cast<size_t>(po - pStart);
    *pcbOut = cbOut;
    return fChanged && (!layer.fUtf8 || ScanUtf8(pStart, cbOut, pfJunk) == cbOut);
}

const std::array<bool, 0x800> afJunkBelow800 = [] {
    std::array<bool, 0x800> a{};
    for (char32_t c = 0; c < 0x800; ++c)
        a[c] = (RepairCell(c) & bRepairJunk) != 0;
    return a;
}();

// One pass over the text: where it stops being valid UTF-8 (cb when it does
// not), and whether some character is one that Russian text seldom holds.
// Eight bytes at a time where they are ASCII or four two-byte characters,
// as Russian words are, so that correct text passes at the speed of reading.
namespace {

__m128i InRange(__m128i v, char lo, char hi)
{
    const __m128i off = _mm_sub_epi8(v, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_subs_epu8(off, _mm_set1_epi8(static_cast<char>(hi - lo))), _mm_setzero_si128());
}

// The bytes of sixteen characters at pb that are ASCII or Russian letters
// (with the byte after them, which the last one may need), or 0 when some
// byte is anything else: such text is valid and holds no junk.
size_t PlainRussianBlock(const unsigned char *pb)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + 1));
    const __m128i leadD0 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD0)));
    const __m128i leadD1 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD1)));
    const __m128i cont = InRange(v, static_cast<char>(0x80), static_cast<char>(0xBF));
    const unsigned mAscii = static_cast<unsigned>(_mm_movemask_epi8(v)) ^ 0xFFFF;
    const unsigned mLead = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(leadD0, leadD1)));
    const unsigned mCont = static_cast<unsigned>(_mm_movemask_epi8(cont));
    // А-я and Ё after D0, р-я and ё after D1.
    const __m128i goodD0 = _mm_or_si128(_mm_cmpeq_epi8(n, _mm_set1_epi8(static_cast<char>(0x81))),
                                        InRange(n, static_cast<char>(0x90), static_cast<char>(0xBF)));
    const __m128i goodD1 = _mm_or_si128(_mm_cmpeq_epi8(n, _mm_set1_epi8(static_cast<char>(0x91))),
                                        InRange(n, static_cast<char>(0x80), static_cast<char>(0x8F)));
    const __m128i bad = _mm_or_si128(_mm_andnot_si128(goodD0, leadD0), _mm_andnot_si128(goodD1, leadD1));
    if ((mAscii | mLead | mCont) != 0xFFFF || mCont != ((mLead << 1) & 0xFFFF) || _mm_movemask_epi8(bad) != 0)
        return 0;
    return 16 + ((mLead >> 15) & 1);
}

}  // namespace

size_t ScanUtf8(const unsigned char *pb, size_t cb, bool *pfJunk)
{
    bool fJunk = false;
    size_t i = 0;
    size_t iVectorFrom = 0;  // the block test failed before here
    while (i < cb) {
        if (i >= iVectorFrom && i + 17 <= cb) {
            const size_t cbBlock = PlainRussianBlock(pb + i);
            if (cbBlock) {
                i += cbBlock;
                continue;
            }
            iVectorFrom = i + 16;
        }
        if (i + 8 <= cb) {
            uint64_t w;
            std::memcpy(&w, pb + i, sizeof w);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
            if ((w & 0xC0E0C0E0C0E0C0E0ULL) == 0x80C080C080C080C0ULL && pb[i] >= 0xC2 && pb[i + 2] >= 0xC2 &&
                pb[i + 4] >= 0xC2 && pb[i + 6] >= 0xC2) {
                for (size_t k = i; k < i + 8; k += 2)
                    fJunk |= afJunkBelow800[(pb[k] & 0x1Fu) << 6 | (pb[k + 1] & 0x3Fu)];
                i += 8;
                continue;
            }
        }
        if (pb[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const size_t cbChar = DecodeUtf8(pb + i, pb + cb, &c);
        if (cbChar == 0) {
            *pfJunk = true;
            return i;
        }
        fJunk |= (RepairCell(c) & bRepairJunk) != 0;
        i += cbChar;
    }
    *pfJunk = fJunk;
    return cb;
}

namespace {

// The bytes of sixteen that are from lo to hi, or b.
unsigned MaskInRange(__m128i v, char lo, char hi) { return static_cast<unsigned>(_mm_movemask_epi8(InRange(v, lo, hi))); }

unsigned MaskIs(__m128i v, unsigned char b)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)))));
}

// What a validation of sixty-four bytes needs: one bit a byte; the marks of
// three- and four-byte sequences only where there are some.
struct Utf8Marks {
    uint64_t high = 0, cont = 0, lead = 0, lead3 = 0;
    uint64_t lead4 = 0, e0 = 0, ed = 0, f0 = 0, f4 = 0, from90 = 0, fromA0 = 0;
};

uint64_t Bits(unsigned bits, unsigned iShift) { return static_cast<uint64_t>(bits) << iShift; }

void MarkUtf8(__m128i v, unsigned iShift, Utf8Marks &m)
{
    m.high |= Bits(static_cast<unsigned>(_mm_movemask_epi8(v)), iShift);
    m.cont |= Bits(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64)))), iShift);
    m.lead |= Bits(MaskInRange(v, static_cast<char>(0xC2), static_cast<char>(0xF4)), iShift);
    m.lead3 |= Bits(MaskInRange(v, static_cast<char>(0xE0), static_cast<char>(0xF4)), iShift);
}

void MarkLongUtf8(__m128i v, unsigned iShift, Utf8Marks &m)
{
    m.lead4 |= Bits(MaskInRange(v, static_cast<char>(0xF0), static_cast<char>(0xF4)), iShift);
    m.e0 |= Bits(MaskIs(v, 0xE0), iShift);
    m.ed |= Bits(MaskIs(v, 0xED), iShift);
    m.f0 |= Bits(MaskIs(v, 0xF0), iShift);
    m.f4 |= Bits(MaskIs(v, 0xF4), iShift);
    m.from90 |= Bits(MaskInRange(v, static_cast<char>(0x90), static_cast<char>(0xFF)), iShift);
    m.fromA0 |= Bits(MaskInRange(v, static_cast<char>(0xA0), static_cast<char>(0xFF)), iShift);
}

}  // namespace

// Sixty-four bytes at a time: a byte is a continuation exactly where a lead
// before it asks for one, every other byte from 0x80 on is a lead (not C0,
// C1 or F5 and up), and the second bytes after E0, ED, F0 and F4 keep out
// overlong forms, surrogates and what lies past U+10FFFF.
bool IsValidUtf8(const unsigned char *pb, size_t cb)
{
    // What the last block's leads ask of the next one.
    uint64_t carryNeed = 0, carryE0 = 0, carryEd = 0, carryF0 = 0, carryF4 = 0;
    unsigned char abTail[64];
    for (size_t i = 0; i < cb || carryNeed; i += 64) {
        const unsigned char *p = pb + i;
        if (i + 64 > cb) {
            // The rest after its last byte: NULs, which no sequence takes.
            std::memset(abTail, 0, sizeof abTail);
            if (i < cb)
                std::memcpy(abTail, pb + i, cb - i);
            p = abTail;
        }
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
        if (!carryNeed && !_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))))
            continue;
        Utf8Marks m;
        MarkUtf8(v0, 0, m), MarkUtf8(v1, 16, m), MarkUtf8(v2, 32, m), MarkUtf8(v3, 48, m);
        // A lead of three or four bytes before this block made carryNeed.
        if (m.lead3 || carryNeed) {
            MarkLongUtf8(v0, 0, m), MarkLongUtf8(v1, 16, m), MarkLongUtf8(v2, 32, m), MarkLongUtf8(v3, 48, m);
            const uint64_t e0 = m.e0 << 1 | carryE0, ed = m.ed << 1 | carryEd, f0 = m.f0 << 1 | carryF0,
                           f4 = m.f4 << 1 | carryF4;
            if ((e0 & ~m.fromA0) || (ed & m.fromA0) || (f0 & ~m.from90) || (f4 & m.from90))
                return false;
            carryE0 = m.e0 >> 63, carryEd = m.ed >> 63, carryF0 = m.f0 >> 63, carryF4 = m.f4 >> 63;
        }
        const uint64_t need = m.lead << 1 | m.lead3 << 2 | m.lead4 << 3 | carryNeed;
        if (m.cont != need || (m.high & ~m.cont & ~m.lead))
            return false;
        carryNeed = m.lead >> 63 | m.lead3 >> 62 | m.lead4 >> 61;
    }
    return true;
}

bool HasJunk(const unsigned char *pb, size_t cb)
{
    bool fJunk;
    ScanUtf8(pb, cb, &fJunk);
    return fJunk;
}

}  // namespace repair
