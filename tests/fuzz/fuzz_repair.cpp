// Fuzzes the repair: any valid UTF-8 comes out valid and within bounds; the
// worker's in-place form stays inside its text and agrees with the whole-text
// form; correct Russian with any ASCII put into it is never changed (the
// ASCII alone may be switched from the wrong keyboard layout). The repairs
// beyond code pages, line by line: the look without output says what the
// repair does, and a repaired line is left as it is when repaired again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/utf8.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/layers.h"
#include "ztdll/repair/repair.h"

namespace {

std::string Cp866Of(const std::string &sUtf8)
{
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(sUtf8.data());
    for (const unsigned char *pEnd = p + sUtf8.size(); p < pEnd;) {
        char32_t c;
        const size_t cb = DecodeUtf8(p, pEnd, &c);
        if (cb == 0)
            std::abort();  // the repair's output is valid UTF-8
        p += cb;
        const int b = UnicodeToCp866(c);
        out += static_cast<char>(b >= 0 ? b : ClosestCp866(c));
    }
    return out;
}

void CheckLinesBeyondPages(const std::string &text)
{
    const auto *pb = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < text.size();) {
        size_t iEnd = text.find('\n', i);
        iEnd = iEnd == std::string::npos ? text.size() : iEnd + 1;
        const bool fJunk = repair::HasJunk(pb + i, iEnd - i);
        std::string sLine;
        const uint8_t bKinds = RepairLineBeyondPages(pb + i, iEnd - i, fJunk, &sLine);
        if ((bKinds != 0) != (RepairLineBeyondPages(pb + i, iEnd - i, fJunk, nullptr) != 0) ||
            (!bKinds && !sLine.empty()))
            std::abort();
        if (bKinds) {
            const auto *pLine = reinterpret_cast<const unsigned char *>(sLine.data());
            if (FindInvalidUtf8(sLine.data(), sLine.size()) != sLine.size() ||
                RepairLineBeyondPages(pLine, sLine.size(), repair::HasJunk(pLine, sLine.size()), nullptr))
                std::abort();
        }
        i = iEnd;
    }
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
    // A chain grows no character by more than half; a key of the US layout
    // types one of at most three bytes on the Russian one ("#" for "№").
    const size_t cbMost = chain.bBeyond ? 3 * input.size() + 4 : input.size() + input.size() / 2 + 4;
    if (fRepaired && (offInvalid != input.size() || FindInvalidUtf8(out.data(), out.size()) != out.size() ||
                      out.size() > cbMost || (!chain.cLayers && !chain.bBeyond)))
        std::abort();
    // One pass undoes what it finds: the repaired text needs nothing more.
    // (A line switched to the other layout adds letters to the text as a
    // whole, which may then be evidence enough for a short line the pass
    // left: that second repair is no undoing of the first.)
    std::string again;
    RepairChain chainAgain;
    if (fRepaired && !chain.bBeyond && RepairUtf8(out.data(), out.size(), &again, &chainAgain))
        std::abort();
    if (offInvalid == input.size())
        CheckLinesBeyondPages(input);

    // Exactly the text's bytes and its NUL: a sanitizer sees any write past.
    char *pText = static_cast<char *>(std::malloc(input.size() + 1));
    std::memcpy(pText, input.data(), input.size() + 1);
    size_t cch = input.size();
    RepairChain inPlace;
    if (RepairToCp866InPlace(pText, &cch, -1, &inPlace)) {
        // The same lines undone the same way, but for what only the UTF-8
        // repair does (wrong layouts, lost bytes, punctuation).
        if (cch > input.size() || pText[cch] != '\0' || !fRepaired ||
            (!chain.bBeyond &&
             std::string(pText, cch) != Cp866Of(out.substr(out.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0))))
            std::abort();
    }
    std::free(pText);

    std::string ascii;
    for (unsigned char b : input)
        if (b >= 0x20 && b < 0x7F)
            ascii += static_cast<char>(b);
    const std::string sBefore = "Съешь же ещё этих мягких ", sAfter = " французских булок, да выпей чаю.";
    const std::string correct = sBefore + ascii + sAfter;
    if (RepairUtf8(correct.data(), correct.size(), &out, &chain) &&
        (chain.cLayers || out.compare(0, sBefore.size(), sBefore) != 0 ||
         out.size() < sBefore.size() + sAfter.size() ||
         out.compare(out.size() - sAfter.size(), sAfter.size(), sAfter) != 0))
        std::abort();
    return 0;
}
