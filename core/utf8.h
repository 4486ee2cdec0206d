// The one UTF-8 decoder of the text core, the command line and the repair:
// strict (no overlong forms, surrogates or values past U+10FFFF), and inline,
// since every one of them calls it once a character.
#pragma once
#include <cstddef>

// Decodes one UTF-8 character at p (with pEnd the end); returns its length,
// or 0 for an invalid sequence (overlong, surrogate, beyond U+10FFFF, cut).
inline size_t DecodeUtf8(const unsigned char *p, const unsigned char *pEnd, char32_t *pc)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        *pc = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && pEnd - p >= 2 && (p[1] & 0xC0) == 0x80) {
        *pc = static_cast<char32_t>((b0 & 0x1F) << 6 | (p[1] & 0x3F));
        return 2;
    }
    size_t cb;
    char32_t c, cMin;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        cb = 2, c = b0 & 0x1F, cMin = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        cb = 3, c = b0 & 0x0F, cMin = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        cb = 4, c = b0 & 0x07, cMin = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<size_t>(pEnd - p) < cb)
        return 0;
    for (size_t i = 1; i < cb; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < cMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *pc = c;
    return cb;
}
