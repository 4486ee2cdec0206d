#include "core/wide.h"

namespace {

uint32_t Unit(unsigned kind, const unsigned char *p)
{
    switch (kind) {
    case WIDE_UTF16LE: return p[0] | p[1] << 8;
    case WIDE_UTF16BE: return p[0] << 8 | p[1];
    case WIDE_UTF32LE: return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    default: return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
}

char *PutUtf8(char *p, uint32_t c)
{
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | c >> 6);
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | c >> 12);
        *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | c >> 18);
        *p++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

}  // namespace

unsigned WideKindOfMark(const unsigned char *pb, size_t cb, size_t *pcbMark)
{
    *pcbMark = 0;
    if (cb >= 4 && pb[0] == 0xFF && pb[1] == 0xFE && pb[2] == 0 && pb[3] == 0)
        return *pcbMark = 4, WIDE_UTF32LE;
    if (cb >= 4 && pb[0] == 0 && pb[1] == 0 && pb[2] == 0xFE && pb[3] == 0xFF)
        return *pcbMark = 4, WIDE_UTF32BE;
    if (cb >= 2 && pb[0] == 0xFF && pb[1] == 0xFE)
        return *pcbMark = 2, WIDE_UTF16LE;
    if (cb >= 2 && pb[0] == 0xFE && pb[1] == 0xFF)
        return *pcbMark = 2, WIDE_UTF16BE;
    return WIDE_NONE;
}

WideDecoded DecodeWide(unsigned kind, const unsigned char *pb, size_t cb, bool fEnd, char *pOut)
{
    const size_t cbUnit = WideUnit(kind);
    char *po = pOut;
    size_t i = 0;
    while (i + cbUnit <= cb) {
        uint32_t c = Unit(kind, pb + i);
        size_t cbChar = cbUnit;
        if (cbUnit == 2 && c >= 0xD800 && c <= 0xDBFF) {
            if (i + 4 > cb) {
                if (!fEnd)
                    break;
                return WideDecoded{i, static_cast<size_t>(po - pOut), false};
            }
            const uint32_t cLow = Unit(kind, pb + i + 2);
            if (cLow < 0xDC00 || cLow > 0xDFFF)
                return WideDecoded{i, static_cast<size_t>(po - pOut), false};
            c = 0x10000 + ((c - 0xD800) << 10) + (cLow - 0xDC00);
            cbChar = 4;
        }
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return WideDecoded{i, static_cast<size_t>(po - pOut), false};
        po = PutUtf8(po, c);
        i += cbChar;
    }
    if (fEnd && i < cb)
        return WideDecoded{i, static_cast<size_t>(po - pOut), false};
    return WideDecoded{i, static_cast<size_t>(po - pOut), true};
}
