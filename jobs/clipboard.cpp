// Emptying the clipboard, and the client window's role as clipboard viewer:
// held while the dialog is idle, given up around jobs.
#include "jobs/jobs.h"

void ClearClipboard(void)
{
    if (!WinOpenClipbrd(hab))
        return;
    WinEmptyClipbrd(hab);
    WinCloseClipbrd(hab);
}

void WatchClipboard(void)
{
    if (!WinOpenClipbrd(hab))
        return;
    if (WinQueryClipbrdViewer(hab) != hwndMainClient)
        WinSetClipbrdViewer(hab, hwndMainClient);
    WinCloseClipbrd(hab);
}

void ReleaseClipboardViewer(void)
{
    if (!WinOpenClipbrd(hab))
        return;
    // Another program's viewer is never removed.
    if (WinQueryClipbrdViewer(hab) == hwndMainClient)
        WinSetClipbrdViewer(hab, NULLHANDLE);
    WinCloseClipbrd(hab);
}
