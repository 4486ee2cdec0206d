#pragma once
#include <cstddef>

// From this many bytes on, MapBytes takes the vector kernel in use.
inline constexpr size_t kcbMapBytesVector = 256;

// Replaces each of cch bytes by its entry in a 256-byte table, in place.
// Every kernel gives the same result.
void MapBytes(unsigned char *pb, size_t cch, const unsigned char abMap[256]);
