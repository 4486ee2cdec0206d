#include "core/workbuf.h"

WorkBufferLayout LayoutWorkBuffer(unsigned usKind, uint64_t cchText)
{
    const uint64_t L = cchText;
    uint64_t cb;
    switch (usKind) {
    case BUF_BASE64: {
        const uint64_t n = 4 * ((L + 2) / 3);
        cb = n + 3 * ((n + 59) / 60) + 15;
        break;
    }
    case BUF_QUOTED:
        cb = 3 * L + 3 * ((3 * L + 70) / 71) + 15;
        break;
    case BUF_TOLATIN:
        cb = 5 * L + 15;
        break;
    case BUF_FROMLATIN:
        cb = 2 * L + 15;
        break;
    case BUF_DESKTOP:
        cb = 3 * L + 4 + L + 1;  // the detection library's room for the new text (UTF-8)
        break;
    default:  // BUF_INPLACE, and any other value sized like it
        cb = L + 15;
        break;
    }
    // Only BUF_INPLACE keeps the input at the start; every other kind, an
    // unknown one included, places it so that it ends with the buffer.
    const uint64_t off = usKind == BUF_INPLACE ? 0 : cb - L - 1;
    return {cb, off};
}
