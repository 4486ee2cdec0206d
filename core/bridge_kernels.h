// The bridge's vector kernels: runs of ASCII and of the 66 Russian letters
// (CP866 0x80-0xAF, 0xE0-0xEF, 0xF0 and 0xF1; UTF-8 D0 90..D0 BF,
// D1 80..D1 8F, D0 81 and D1 91), sixteen bytes at a time. Each stops at the
// first block holding anything else; the caller takes that block byte by
// byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/kernel.h"

struct BridgeRun {
    size_t cbIn;   // bytes read, always whole characters
    size_t cbOut;  // bytes written
};

// CP866 to UTF-8. pOut needs 3 * cch bytes of room.
BridgeRun Cp866ToUtf8Vector(Kernel kernel, const unsigned char *pText, size_t cch, unsigned char *pOut);

// UTF-8 to CP866 from a character boundary, for text not taken as
// Windows-1252. pOut may lie at pText or before it: every block is read
// before anything is stored, and nothing is stored past the block read.
BridgeRun Utf8ToCp866Vector(Kernel kernel, const unsigned char *pText, size_t cb, unsigned char *pOut);

// A full page's bytes to UTF-8 where each is ASCII or one of U+0400..U+047F
// (two bytes of UTF-8: the Cyrillic letters of every Cyrillic page): for the
// high byte 0x80 + 16 * h + l, aab[h][l] is the character less U+0400, or
// 0xFF for one the kernel leaves to the caller.
struct PageUtf8Map {
    alignas(16) uint8_t aab[8][16];
};
// pOut needs 2 * cch bytes of room.
BridgeRun PageToUtf8Vector(Kernel kernel, const PageUtf8Map &map, const unsigned char *pText, size_t cch,
                           unsigned char *pOut);

// UTF-8 to a full page from a character boundary where each character is
// ASCII or one of U+0400..U+047F: aab[h][l] is the page's byte for
// U+0400 + 16 * h + l, or 0 for one the kernel leaves to the caller. pOut
// may lie at pText or before it, as for Utf8ToCp866Vector.
struct PageFromUtf8Map {
    alignas(16) uint8_t aab[8][16];
};
BridgeRun Utf8ToPageVector(Kernel kernel, const PageFromUtf8Map &map, const unsigned char *pText, size_t cb,
                           unsigned char *pOut);
