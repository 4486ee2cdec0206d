// Reading UTF-8 for scoring: strict decoding, Russian letters as their CP866
// bytes, and a small set of characters that Russian text plausibly holds.
// 8-bit Russian text is seldom valid UTF-8, and when it is, its characters
// fall outside that set (CP866 "раз" reads as a Samaritan letter).
#include <cstring>

#include "core/codepages.h"
#include "ztdll/detect/score.h"

namespace {

bool IsPlausible(char32_t c)
{
    return (c >= 0xA0 && c <= 0x4FF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x20A0 && c <= 0x20CF) ||
           (c >= 0x2100 && c <= 0x22FF) || (c >= 0x2500 && c <= 0x25FF) || c == 0xFEFF;
}

uint8_t Cp866OfCharacter(char32_t c)
{
    if (c < 0x80)
        return static_cast<uint8_t>(c);
    if (c >= 0x410 && c <= 0x43F)
        return static_cast<uint8_t>(c - 0x410 + 0x80);
    if (c >= 0x440 && c <= 0x44F)
        return static_cast<uint8_t>(c - 0x440 + 0xE0);
    if (c == 0x401)
        return 0xF0;
    if (c == 0x451)
        return 0xF1;
    return 0x20;
}

}  // namespace

int ReadUtf8Char(const unsigned char *pb, const unsigned char *pEnd, uint8_t *pbCp866, bool *pfJunk)
{
    const unsigned b0 = pb[0];
    if (b0 < 0x80) {
        *pbCp866 = static_cast<uint8_t>(b0);
        *pfJunk = false;
        return 1;
    }
    int cb;
    char32_t c, cMin;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        cb = 2, c = b0 & 0x1F, cMin = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        cb = 3, c = b0 & 0x0F, cMin = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        cb = 4, c = b0 & 0x07, cMin = 0x10000;
    else
        return 0;
    for (int i = 1; i < cb; ++i) {
        if (pb + i >= pEnd)
            return -1;
        if ((pb[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (pb[i] & 0x3F);
    }
    if (c < cMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *pbCp866 = Cp866OfCharacter(c);
    *pfJunk = !IsPlausible(c);
    return cb;
}

bool ScoreUtf8(const unsigned char *pb, size_t cb, bool fCut, const uint8_t abCells[256], Tally *pTally,
               uint32_t *pcMultibyte)
{
    const unsigned char *pEnd = pb + cb;
    uint32_t cMultibyte = 0;
    Tally tally = *pTally;
    for (const unsigned char *p = pb; p < pEnd;) {
        uint8_t bCp866;
        bool fJunk;
        const int cbChar = ReadUtf8Char(p, pEnd, &bCp866, &fJunk);
        if (cbChar < 0 && fCut)
            break;
        if (cbChar <= 0)
            return false;
        cMultibyte += cbChar > 1;
        p += cbChar;
        const uint8_t bCell = abCells[bCp866];
        FeedCell(tally, fJunk ? static_cast<uint8_t>(bCell | bCellJunk) : bCell);
    }
    *pTally = tally;
    if (pcMultibyte)
        *pcMultibyte = cMultibyte;
    return true;
}

size_t FindInvalidUtf8(const unsigned char *pb, size_t cb)
{
    const unsigned char *pEnd = pb + cb;
    for (const unsigned char *p = pb; p < pEnd;) {
        if (p + 8 <= pEnd) {
            uint64_t w;
            std::memcpy(&w, p, sizeof w);
            if ((w & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        uint8_t bCp866;
        bool fJunk;
        const int cbChar = ReadUtf8Char(p, pEnd, &bCp866, &fJunk);
        if (cbChar <= 0)
            return static_cast<size_t>(p - pb);
        p += cbChar;
    }
    return cb;
}
