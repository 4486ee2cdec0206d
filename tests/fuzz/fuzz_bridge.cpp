// Fuzzes the UTF-8 import: in place, never longer than its input, and every
// CP866 text it yields goes out and comes back as the same bytes; and the
// program's view of a desktop text: within its room, every line in CR LF.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/desktoptext.h"

namespace {

// In a room of exactly its size, so that the sanitizer sees a write past it.
void CheckDesktopView(const char *pDesktop, size_t cb, bool fValid)
{
    if (IsValidUtf8(pDesktop, cb) != fValid)
        std::abort();
    const size_t cbRoom = DesktopViewRoom(pDesktop, cb);
    char *pView = static_cast<char *>(std::malloc(cbRoom ? cbRoom : 1));
    const size_t cch = WriteDesktopView(pDesktop, cb, pView, cbRoom);
    if (cch > cbRoom || std::memchr(pView, '\0', cch) != nullptr)
        std::abort();
    for (size_t i = 0; i < cch; ++i)
        if (pView[i] == '\n' && (i == 0 || pView[i - 1] != '\r'))
            std::abort();
    std::free(pView);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    char *pText = static_cast<char *>(std::malloc(cbData ? cbData : 1));
    std::memcpy(pText, pData, cbData);
    const Utf8Import import = Utf8ToCp866(pText, cbData, pText);
    CheckDesktopView(reinterpret_cast<const char *>(pData), cbData, import.fValid);
    if (import.fValid) {
        if (import.cchOut > cbData)
            std::abort();
        char *pUtf8 = static_cast<char *>(std::malloc(3 * import.cchOut + 1));
        const size_t cbUtf8 = Cp866ToUtf8(pText, import.cchOut, pUtf8);
        char *pBack = static_cast<char *>(std::malloc(cbUtf8 + 1));
        const Utf8Import again = Utf8ToCp866(pUtf8, cbUtf8, pBack);
        // Text that came in as Windows-1252 bytes is CP866 text now; only
        // those bytes read as CP866 must survive the way out and back.
        if (!again.fValid || again.cchOut != import.cchOut || again.cReplaced != 0 ||
            std::memcmp(pBack, pText, import.cchOut) != 0)
            std::abort();
        std::free(pBack);
        std::free(pUtf8);
    }
    std::free(pText);
    return 0;
}
