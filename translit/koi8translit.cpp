// Seven-bit KOI8: KOI8-R puts each Cyrillic letter 128 above a Latin
// character of similar sound, so clearing bit 7 leaves readable ASCII and
// setting it again restores the letters.
#include "translit/translit.h"

#include <cstdint>
#include <cstring>

#include "recode/map_bytes.h"

namespace {

struct ByteMap {
    uint8_t ab[256];
};

// Letters 0xC0-0xFF lose bit 7; the rest of the upper half (box drawing,
// signs, Ё and ё) has no seven-bit form and becomes a space.
constexpr ByteMap BuildToTranslit()
{
    ByteMap map{};
    for (int b = 0; b < 256; ++b)
        map.ab[b] = static_cast<uint8_t>(b >= 0xC0 ? b & 0x7F : b >= 0x80 ? 0x20 : b);
    return map;
}

// 0x40-0x7F are the letters; every other byte stands for itself.
constexpr ByteMap BuildToKoi8()
{
    ByteMap map{};
    for (int b = 0; b < 256; ++b)
        map.ab[b] = static_cast<uint8_t>(b >= 0x40 && b <= 0x7F ? b | 0x80 : b);
    return map;
}

constexpr ByteMap kToTranslit = BuildToTranslit();
constexpr ByteMap kToKoi8 = BuildToKoi8();

void MapInPlace(const ByteMap &map, char *pszText)
{
    MapBytes(reinterpret_cast<unsigned char *>(pszText), std::strlen(pszText), map.ab);
}

}  // namespace

void Koi8ToTranslit(char *pszText)
{
    MapInPlace(kToTranslit, pszText);
}

void TranslitToKoi8(char *pszText)
{
    MapInPlace(kToKoi8, pszText);
}
