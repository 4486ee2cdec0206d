// Internals shared by the driver's files (all on the user-interface thread
// unless said otherwise).
#ifndef DISPLAY_QT_QTINT_H
#define DISPLAY_QT_QTINT_H

#include <functional>
#include <string>

#include "os2/os2.h"

namespace qtd {

// Runs an action call on the driver's own action thread, so that the model
// handles it in its loop as it handles a test's, then brings hwnd's widget
// (if any) back in line with the model. Any thread.
void Act(std::function<void()> fn, HWND hwndResync = NULLHANDLE);
// Program text (CP866) for the screen.
std::string ScreenText(const std::string &sCp866);

// Clipboard
void ClipboardOpen();
void ClipboardClose();
LONG QueryClipboardText(PCH pchBuf, ULONG cb);
BOOL WriteClipboardText(PCSZ pszText);

// The single instance on a display: where a second start finds the first.
std::string InstanceSocketPath();
void InstanceListen();
void InstanceStop();

}  // namespace qtd

#endif
