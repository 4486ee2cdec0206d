// The bridge's vector kernels: runs of ASCII and of the 66 Russian letters
// (CP866 0x80-0xAF, 0xE0-0xEF, 0xF0 and 0xF1; UTF-8 D0 90..D0 BF,
// D1 80..D1 8F, D0 81 and D1 91), sixteen bytes at a time. Each stops at the
// first block holding anything else; the caller takes that block byte by
// byte.
#pragma once
#include <cstddef>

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
