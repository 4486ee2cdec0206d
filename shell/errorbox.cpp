// The one error box of the program: used by the start-up failures and for
// every UM_ERROR. The desktop owns it, so it works before any window exists.
#include "jobs/jobs.h"
#include "shell/shell.h"

#define IDW_ERRORBOX 1001

void ShowErrorBox(PCSZ pszText)
{
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, PROGRAM_TITLE, IDW_ERRORBOX,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
}
