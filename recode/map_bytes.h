#pragma once
#include <cstddef>

// Replaces each of cch bytes by its entry in a 256-byte table, in place.
// Uses AVX2 where the processor has it; the result is the same either way.
void MapBytes(unsigned char *pb, size_t cch, const unsigned char abMap[256]);
