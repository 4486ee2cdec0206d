// Vector kernels for Base64 and UUencode groups, twelve bytes to sixteen
// characters and back per step.
#pragma once
#include <cstddef>

#include "core/kernel.h"

// Whole encoded lines, cLines of them, each with CR LF before it but for a
// first one (fFirst): returns the characters written, 0 for a kernel
// without a vector path. Each line is read in full before any of it is
// written, nothing past the lines is read, and nothing is written past
// their characters.
// 57 bytes to the 76 characters of a Base64 line.
size_t Base64EncodeLinesVector(Kernel kernel, const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut);
// 45 bytes to the length character "M" and the 60 characters of a UUencode line.
size_t UuEncodeLinesVector(Kernel kernel, const unsigned char *pIn, size_t cLines, bool fFirst, char *pOut);

// Decoding sixteen characters at a time from pText, as long as cch leaves
// sixteen and a block holds only characters that decode as plain groups:
// Base64, no "=", CR, LF or space; UUencode, only bytes above the space and
// cbDue (the bytes the line's length still promises) at least twelve. A
// line's last groups go too: Base64's whole groups before a stop, and
// UUencode's last one, two or three groups when cbDue is three times that
// and they are plain; the AVX-512 kernel reads Base64 on past the line
// breaks and spaces between groups. Writes exactly three bytes per group,
// each block read before, so it runs in place.
struct DecodeRun {
    size_t cchIn;
    size_t cbOut;
};
DecodeRun Base64DecodeVector(Kernel kernel, const unsigned char *pText, size_t cch, char *pOut);
DecodeRun UuDecodeVector(Kernel kernel, const unsigned char *pText, size_t cch, long cbDue, char *pOut);

// How many of the cch bytes at p come before the first CR, LF or space, or
// with fEquals the first "=" too: the end of a run of groups. 0 for a kernel
// without a vector path, which leaves the run to the caller.
size_t PlainRunVector(Kernel kernel, const unsigned char *p, size_t cch, bool fEquals);

// UUencode lines of 45 bytes from a line's start ("M", sixty characters
// above the space, CR LF or LF) while one could follow within cch: each
// decoded whole, leaving the decoder at the next line's start; with pOut
// null only counted. Nothing for a kernel without a vector path.
DecodeRun UuDecodeLinesVector(Kernel kernel, const unsigned char *pText, size_t cch, char *pOut);
