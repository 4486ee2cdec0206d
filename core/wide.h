// Text in UTF-16 or UTF-32, as Windows programs save "Unicode" text: its
// byte order mark, and its decoding into UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>

enum WideKind : uint8_t { WIDE_NONE, WIDE_UTF16LE, WIDE_UTF16BE, WIDE_UTF32LE, WIDE_UTF32BE };

// The bytes of one code unit: 2 or 4.
constexpr size_t WideUnit(unsigned kind) { return kind >= WIDE_UTF32LE ? 4 : 2; }

// The kind a byte order mark at the start of cb bytes names, and its length
// in *pcbMark (0 when there is none).
unsigned WideKindOfMark(const unsigned char *pb, size_t cb, size_t *pcbMark);

struct WideDecoded {
    size_t cbIn;      // bytes taken: whole characters only, unless fEnd
    size_t cbOut;     // UTF-8 bytes written
    bool fValid;      // false: an invalid unit (a lone surrogate, a value past U+10FFFF,
                      // a NUL, a cut last unit) at offset cbIn
};

// Decodes cb bytes of the kind into UTF-8 at pOut, which has WideUtf8Room(cb)
// bytes: a character of two bytes in UTF-16 takes three at most in UTF-8,
// one of four never more. With fEnd the text ends there: a cut unit or
// surrogate pair is invalid; otherwise it is left for the next call.
constexpr size_t WideUtf8Room(size_t cb) { return cb / 2 * 3 + 4; }
WideDecoded DecodeWide(unsigned kind, const unsigned char *pb, size_t cb, bool fEnd, char *pOut);
