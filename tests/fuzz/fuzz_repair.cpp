// Fuzzes the repair: any valid UTF-8 comes out valid and within bounds; the
// worker's in-place form stays inside its text and agrees with the whole-text
// form; correct Russian with any ASCII put into it is never changed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "ztdll/repair.h"

namespace {

std::string Cp866Of(const std::string &sUtf8)
{
    std::string out;
    for (size_t i = 0; i < sUtf8.size();) {
        const unsigned char b0 = static_cast<unsigned char>(sUtf8[i]);
        const size_t cb = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = cb == 1 ? b0 : cb == 2 ? b0 & 0x1F : cb == 3 ? b0 & 0x0F : b0 & 0x07;
        for (size_t k = 1; k < cb; ++k)
            c = c << 6 | (static_cast<unsigned char>(sUtf8[i + k]) & 0x3F);
        i += cb;
        const int b = UnicodeToCp866(c);
        out += static_cast<char>(b >= 0 ? b : ClosestCp866(c));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    const std::string input(reinterpret_cast<const char *>(pData), cbData);
    if (input.find('\0') != std::string::npos)
        return 0;
    std::string out;
    RepairChain chain;
    size_t offInvalid = 0;
    const bool fRepaired = RepairUtf8(input.data(), input.size(), &out, &chain, &offInvalid);
    if (offInvalid != FindInvalidUtf8(input.data(), input.size()))
        std::abort();
    if (fRepaired && (offInvalid != input.size() || FindInvalidUtf8(out.data(), out.size()) != out.size() ||
                      out.size() > input.size() + input.size() / 2 + 4 || !chain.cLayers))
        std::abort();

    // Exactly the text's bytes and its NUL: a sanitizer sees any write past.
    char *pText = static_cast<char *>(std::malloc(input.size() + 1));
    std::memcpy(pText, input.data(), input.size() + 1);
    size_t cch = input.size();
    RepairChain inPlace;
    if (RepairUtf8ToCp866InPlace(pText, &cch, &inPlace)) {
        if (cch > input.size() || pText[cch] != '\0' || !fRepaired || chain.fByLine ||
            std::string(pText, cch) != Cp866Of(out.substr(out.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0)))
            std::abort();
    }
    std::free(pText);

    std::string ascii;
    for (unsigned char b : input)
        if (b >= 0x20 && b < 0x7F)
            ascii += static_cast<char>(b);
    const std::string correct = "Съешь же ещё этих мягких " + ascii + " французских булок, да выпей чаю.";
    if (RepairUtf8(correct.data(), correct.size(), &out, &chain))
        std::abort();
    return 0;
}
