// Work-buffer kinds: how large a job's buffer is and where its input sits.
#pragma once
#include <cstdint>

enum WorkBufferKind : uint16_t {
    BUF_INPLACE = 101,    // output never longer than the input; input at the start
    BUF_BASE64 = 102,     // Text -> UUencode, Text -> Base64
    BUF_QUOTED = 103,     // Text -> Quoted-printable
    BUF_TOLATIN = 104,    // Cyr866 -> Literary, Cyr866 -> Volapyuk
    BUF_FROMLATIN = 105,  // Literary -> Cyr866, Volapyuk -> Cyr866
    BUF_DESKTOP = 106,    // the Auto page on the desktop's own text: the new text's room, then the text
};

struct WorkBufferLayout {
    uint64_t cbBuffer;   // bytes to allocate
    uint64_t offSource;  // where the input text (with its NUL) is copied
};

// The sizes follow 32-bit unsigned arithmetic for every text whose buffer fits
// 32 bits; computed wide so that a huge text cannot wrap into a small buffer.
// Callers with 32-bit sizes refuse a cbBuffer above UINT32_MAX.
WorkBufferLayout LayoutWorkBuffer(unsigned usKind, uint64_t cchText);
