#pragma once
#include <cstddef>
#include <cstdint>

// From this many bytes on, MapBytes and CountBytesIn take the vector kernel in use.
inline constexpr size_t kcbMapBytesVector = 256;

// Replaces each of cch bytes by its entry in a 256-byte table, in place.
// Every kernel gives the same result.
void MapBytes(unsigned char *pb, size_t cch, const unsigned char abMap[256]);

// A set of byte values as the kernels test it: a byte 16 * h + l is in the
// set when bit h % 8 of ab[h / 8][l] is set.
struct ByteSet {
    alignas(16) uint8_t ab[2][16];
};
ByteSet MakeByteSet(const bool afIn[256]);
bool IsInByteSet(const ByteSet &set, unsigned char b);
// How many of the cch bytes at pb are in the set.
size_t CountBytesIn(const unsigned char *pb, size_t cch, const ByteSet &set);
