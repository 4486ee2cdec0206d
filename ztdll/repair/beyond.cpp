#include "ztdll/repair/beyond.h"

#include <cstring>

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

// Whether "бё" or "бЁ" is in the text.
bool HoldsBeAndYo(const unsigned char *pb, size_t cb)
{
    for (const unsigned char *p = pb, *pEnd = pb + cb;
         (p = static_cast<const unsigned char *>(std::memchr(p, 0xB1, static_cast<size_t>(pEnd - p))));) {
        if (p > pb && p[-1] == 0xD0 && pEnd - p >= 3 &&
            ((p[1] == 0xD1 && p[2] == 0x91) || (p[1] == 0xD0 && p[2] == 0x81)))
            return true;
        if (++p >= pEnd)
            break;
    }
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
