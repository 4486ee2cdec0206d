// The Quoted-printable encoder's vector kernel: groups of four bytes written
// through shuffles while no line break of the text and no soft break falls
// in them.
#pragma once
#include <cstddef>

#include "core/kernel.h"

// Encodes from pText on, group by group, while 32 bytes remain, and returns
// the bytes it took (a multiple of four); pOut and col move on as the exact
// step would move them. Stops before a group holding CR or LF or reaching a
// soft break: the caller takes those four bytes one by one. Each store of
// sixteen bytes may leave up to twelve past the output, all of them before
// the input's next unread byte and before the output's end.
size_t QuotedEncodeVector(Kernel kernel, const unsigned char *pText, size_t n, char *&pOut, unsigned &col);

// Decodes from pText on, sixteen characters at a time while sixteen remain
// and a block holds only plain characters and whole escapes of upper-case
// digits; stops before the first other block. An "=" in a block's last two
// characters ends the block before it; the AVX-512 kernel takes soft breaks
// ("=" CR LF) too. Writes exactly the bytes decoded, each block read before,
// so it runs in place.
struct QuotedRun {
    size_t cchIn;
    size_t cbOut;
};
QuotedRun QuotedDecodeVector(Kernel kernel, const unsigned char *pText, size_t n, char *pOut);
