// The module's one entry.
#include "os2/display/qt/qtdriver.h"

extern "C" __attribute__((visibility("default"))) const QTDISPLAY *QuenrickQtDisplay(void)
{
    static const QTDISPLAY display = {QtDriver, QtServeClipboard, QtHandOverToRunning, QtKeepClipboardAfterExit};
    return &display;
}
