// The executable's entry. With arguments it is the command line and loads
// nothing of the desktop. Without, it loads the display module: a second
// start hands over to the copy already running (before anything of the
// program starts, so it stays quiet), and the hidden keeper argument serves
// the clipboard after the program has gone. Without the module the program
// finds no display and says so.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/qt/qtdriver.h"
#include "shell/shell.h"

namespace {

const QTDISPLAY *LoadDisplay(void)
{
    HMODULE hmod;
    PFN pfn;
    if (DosLoadModule(NULL, 0, QT_DISPLAY_MODULE, &hmod) != NO_ERROR ||
        DosQueryProcAddr(hmod, 0, QT_DISPLAY_ENTRY, &pfn) != NO_ERROR)
        return NULL;
    return reinterpret_cast<const QTDISPLAY *(*)(void)>(pfn)();
}

// The keeper serves X11 (Qt's xcb platform unless told otherwise), where Qt
// aborts when there is no display to connect to: refuse before that.
bool KeeperHasNoDisplay(void)
{
    const char *pszPlatform = std::getenv("QT_QPA_PLATFORM");
    const char *pszDisplay = std::getenv("DISPLAY");
    return (!pszPlatform || std::strcmp(pszPlatform, "xcb") == 0) && (!pszDisplay || !*pszDisplay);
}

}  // namespace

int main(int argc, char *argv[])
{
    const bool fKeeper = argc == 2 && std::strcmp(argv[1], QT_SERVE_CLIPBOARD_ARG) == 0;
    if (argc > 1 && !fKeeper)
        return ProgramMain(argc, argv);
    if (fKeeper && KeeperHasNoDisplay()) {
        std::fputs("quenrick: " QT_SERVE_CLIPBOARD_ARG " needs an X display (DISPLAY is not set)\n", stderr);
        return 1;
    }
    if (const QTDISPLAY *pDisplay = LoadDisplay()) {
        if (fKeeper)
            return pDisplay->pfnServeClipboard();
        if (pDisplay->pfnHandOverToRunning())
            return 0;
        pDisplay->pfnKeepClipboardAfterExit(TRUE);
        PmUseDriver(pDisplay->pfnDriver());
    }
    return ProgramMain(argc, argv);
}
