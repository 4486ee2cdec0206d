// The encoders' shared fast path: six-bit values two characters at a time,
// from a 4096-entry table of character pairs.
#ifndef MIME_PAIRS_H
#define MIME_PAIRS_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Two characters as a 16-bit unit whose bytes in memory are c1, c2.
constexpr uint16_t CharPair(char c1, char c2)
{
    const unsigned u1 = static_cast<unsigned char>(c1), u2 = static_cast<unsigned char>(c2);
    return static_cast<uint16_t>(std::endian::native == std::endian::little ? u1 | u2 << 8 : u1 << 8 | u2);
}

// The two characters of every 12-bit value, laid out as they go to memory.
template <typename CharOf>
constexpr std::array<uint16_t, 4096> MakePairTable(CharOf charOf)
{
    std::array<uint16_t, 4096> a{};
    for (unsigned v = 0; v < 4096; ++v)
        a[v] = CharPair(charOf(v >> 6), charOf(v & 63));
    return a;
}

// Encodes 2 * cBatches groups of three bytes into 8 * cBatches characters and
// returns the input after them. Each load takes eight bytes and uses six, so
// the caller encodes the group after the last batch on its own and nothing
// past it is touched; every batch is read in full before it is written.
inline const unsigned char *EncodeGroupPairs(const std::array<uint16_t, 4096> &ausPair, const unsigned char *pIn,
                                             char *pOut, int cBatches)
{
    for (int i = 0; i < cBatches; ++i, pIn += 6, pOut += 8) {
        const uint64_t x = uint64_t(pIn[0]) << 56 | uint64_t(pIn[1]) << 48 | uint64_t(pIn[2]) << 40 |
                           uint64_t(pIn[3]) << 32 | uint64_t(pIn[4]) << 24 | uint64_t(pIn[5]) << 16 |
                           uint64_t(pIn[6]) << 8 | uint64_t(pIn[7]);
        const uint64_t us0 = ausPair[x >> 52], us1 = ausPair[(x >> 40) & 0xFFF];
        const uint64_t us2 = ausPair[(x >> 28) & 0xFFF], us3 = ausPair[(x >> 16) & 0xFFF];
        const uint64_t w = std::endian::native == std::endian::little ? us0 | us1 << 16 | us2 << 32 | us3 << 48
                                                                      : us0 << 48 | us1 << 32 | us2 << 16 | us3;
        std::memcpy(pOut, &w, 8);
    }
    return pIn;
}

#endif
