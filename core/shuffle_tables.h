// Byte-shuffle tables the vector kernels share (the bridge's and the
// Quoted-printable encoder's): built at compile time, 0x80 clears a byte.
#pragma once
#include <array>
#include <cstdint>

constexpr std::array<std::array<uint8_t, 16>, 256> MakeKeepTable()
{
    std::array<std::array<uint8_t, 16>, 256> a{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned j = 0; j < 8; ++j)
            if (m >> j & 1)
                a[m][k++] = static_cast<uint8_t>(j);
        while (k < 16)
            a[m][k++] = 0x80;
    }
    return a;
}

// For each 8-bit mask, the shuffle that keeps the bytes of the set bits of
// eight lanes, in order, closing the gaps.
inline constexpr std::array<std::array<uint8_t, 16>, 256> aaKeepBytes = MakeKeepTable();

// Shuffle indices that move bytes: loaded at 16 - k, they move a vector k
// bytes up; at 16 + k, k bytes down.
inline constexpr uint8_t abShiftBytes[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};
