#include "ztdll/repair/beyond.h"

#include <cstring>
#include <emmintrin.h>

#include "ztdll/repair/layers.h"
#include "ztdll/repair/layout.h"
#include "ztdll/repair/lost_bytes.h"
#include "ztdll/repair/punctuation.h"

namespace {

size_t WithoutLineEnd(const unsigned char *pLine, size_t cb)
{
    if (cb && pLine[cb - 1] == '\n')
        --cb;
    if (cb && pLine[cb - 1] == '\r')
        --cb;
    return cb;
}

// Whether "бё" or "бЁ" is in the text, sixteen places at a time.
bool HoldsBeAndYo(const unsigned char *pb, size_t cb)
{
    const __m128i lead0 = _mm_set1_epi8(static_cast<char>(0xD0)), lead1 = _mm_set1_epi8(static_cast<char>(0xD1));
    const __m128i be = _mm_set1_epi8(static_cast<char>(0xB1)), yo = _mm_set1_epi8(static_cast<char>(0x91)),
                  capitalYo = _mm_set1_epi8(static_cast<char>(0x81));
    size_t i = 0;
    for (; i + 19 <= cb; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i + 2));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i + 3));
        const __m128i fYo = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v2, lead1), _mm_cmpeq_epi8(v3, yo)),
                                         _mm_and_si128(_mm_cmpeq_epi8(v2, lead0), _mm_cmpeq_epi8(v3, capitalYo)));
        const __m128i fBe = _mm_and_si128(_mm_cmpeq_epi8(v0, lead0), _mm_cmpeq_epi8(v1, be));
        if (_mm_movemask_epi8(_mm_and_si128(fBe, fYo)))
            return true;
    }
    for (; i + 4 <= cb; ++i)
        if (pb[i] == 0xD0 && pb[i + 1] == 0xB1 &&
            ((pb[i + 2] == 0xD1 && pb[i + 3] == 0x91) || (pb[i + 2] == 0xD0 && pb[i + 3] == 0x81)))
            return true;
    return false;
}

}  // namespace

bool TextNeedsBeyondPages(const unsigned char *pb, size_t cb, bool fJunk)
{
    for (size_t i = 0; i < cb;) {
        const void *pLineEnd = std::memchr(pb + i, '\n', cb - i);
        const size_t iEnd = pLineEnd ? static_cast<size_t>(static_cast<const unsigned char *>(pLineEnd) - pb) + 1 : cb;
        if (RepairLineBeyondPages(pb + i, iEnd - i, fJunk && repair::HasJunk(pb + i, iEnd - i), nullptr))
            return true;
        i = iEnd;
    }
    return false;
}

namespace {

// One of the repairs, the first that applies, on a line without its end.
uint8_t RepairOnce(const unsigned char *pLine, size_t cb, bool fJunk, std::string *psOut)
{
    uint8_t bKinds = 0;
    if (fJunk) {
        bKinds = RepairLostBytesLine(pLine, cb, psOut);
        if (!bKinds)
            bKinds = RepairPunctuationLine(pLine, cb, psOut);
    } else {
        // Of the signs read wrongly, only "£" and "³" as KOI8-R ("бё", "бЁ")
        // are made of letters alone.
        if (HoldsBeAndYo(pLine, cb))
            bKinds = RepairPunctuationLine(pLine, cb, psOut);
        if (!bKinds)
            bKinds = RepairLayoutLine(pLine, cb, psOut);
    }
    return bKinds;
}

// A repair may leave what another repairs (garbled punctuation in a line
// typed in the wrong layout): they run until none applies.
constexpr unsigned cMostRepairs = 4;

}  // namespace

uint8_t RepairLineBeyondPages(const unsigned char *pLine, size_t cb, bool fJunk, std::string *psOut)
{
    const size_t cbText = WithoutLineEnd(pLine, cb);
    if (!psOut)
        return RepairOnce(pLine, cbText, fJunk, nullptr);
    std::string sLine, sNext;
    uint8_t bKinds = RepairOnce(pLine, cbText, fJunk, &sLine);
    if (!bKinds)
        return 0;
    for (unsigned i = 1; i < cMostRepairs; ++i) {
        const auto *p = reinterpret_cast<const unsigned char *>(sLine.data());
        sNext.clear();
        const uint8_t bMore = RepairOnce(p, sLine.size(), repair::HasJunk(p, sLine.size()), &sNext);
        if (!bMore)
            break;
        bKinds |= bMore;
        sLine.swap(sNext);
    }
    psOut->append(sLine);
    psOut->append(reinterpret_cast<const char *>(pLine) + cbText, cb - cbText);
    return bKinds;
}

std::string DescribeBeyond(uint8_t bKinds)
{
    static const struct {
        uint8_t bKind;
        const char *psz;
    } aDescriptions[] = {
        {bBeyondTypedInEnglish, "typed in the English layout"},
        {bBeyondTypedInRussian, "typed in the Russian layout"},
        {bBeyondLost1252, "bytes lost in a reading as Windows-1252: rebuilt"},
        {bBeyondLostLatin1, "bytes lost in a reading as ISO-8859-1: rebuilt"},
        {bBeyondLostUnsure, "some lost bytes left as U+FFFD"},
        {bBeyondPunctuation, "punctuation's UTF-8 read in an 8-bit page: put back"},
    };
    std::string s;
    for (const auto &description : aDescriptions) {
        if (!(bKinds & description.bKind))
            continue;
        if (!s.empty())
            s += "; ";
        s += description.psz;
    }
    return s;
}
