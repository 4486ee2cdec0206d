#include "ztdll/repair/score.h"

#include <array>

namespace {

constexpr char32_t cCellTableEnd = 0x500;

// Signs that Russian text holds besides letters: typography, money, units.
constexpr bool IsPlainSign(char32_t c)
{
    switch (c) {
    case 0xA0: case 0xA7: case 0xA9: case 0xAB: case 0xAD: case 0xAE: case 0xB0: case 0xB1:
    case 0xB7: case 0xBB: case 0xD7: case 0x2030: case 0x2032: case 0x2033: case 0x2039:
    case 0x203A: case 0x20AC: case 0x20BD: case 0x2116: case 0x2122: case 0x2212: case 0xFEFF:
        return true;
    default:
        return c >= 0x2010 && c <= 0x2027;
    }
}

constexpr uint8_t ComputeCell(char32_t c)
{
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<uint8_t>((c - 0x410) | bRepairCapital);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<uint8_t>(c - 0x430);
    if (c == 0x401)
        return 32 | bRepairCapital;
    if (c == 0x451)
        return 32;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return bRepairLatinClass;
    if (c < 0x80)
        return iBoundaryClass;
    if (IsPlainSign(c))
        return bRepairSignClass;
    return iBoundaryClass | bRepairJunk;
}

// Constant-initialised: other files' tables are built from it at start-up.
constexpr std::array<uint8_t, cCellTableEnd> aCells = [] {
    std::array<uint8_t, cCellTableEnd> a{};
    for (char32_t c = 0; c < cCellTableEnd; ++c)
        a[c] = ComputeCell(c);
    return a;
}();

}  // namespace

uint8_t RepairCell(char32_t c) { return c < cCellTableEnd ? aCells[c] : ComputeCell(c); }
