// The module's one entry.
#include "display/qt/qtdriver.h"

extern "C" __attribute__((visibility("default"))) const QTDISPLAY *QuenrickQtDisplay(void)
{
    static const QTDISPLAY display = {QtDriver, QtServeClipboard, QtHandOverToRunning, QtKeepClipboardAfterExit};
    return &display;
}
