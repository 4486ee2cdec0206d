// The client window of the invisible main frame: the program's switchboard.
// It opens the main dialog when the frame is activated, is the clipboard
// viewer, and receives the workers' job messages.
#include "jobs/jobs.h"
#include "resources/resource.h"
#include "shell/shell.h"

#define IDC_CLOSEPROGRAM 103  // close the program; no sender inside the program

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        hwndMainClient = hwnd;
        hwndDesktop = WinQueryDesktopWindow(hab, NULLHANDLE);
        hptrBusy = WinLoadPointer(hwndDesktop, NULLHANDLE, IDP_BUSY);
        return 0;

    case WM_ACTIVATE:
        if (SHORT1FROMMP(mp1) && cDlgOpen == 0)
            WinPostMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_OPENDIALOG),
                       MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;

    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDC_CLOSEPROGRAM:
            WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
            return 0;
        case IDM_OPENDIALOG:
            if (cDlgOpen == 0) {
                cDlgOpen = 1;
                WinDlgBox(HWND_DESKTOP, hwndFrame, MainDlgProc, NULLHANDLE, IDD_MAIN, NULL);
                cDlgOpen--;
            }
            return 0;
        case IDM_F3:
            // F3 leaves the program, as the exit button does.
            if (cDlgOpen != 0)
                WinPostMsg(hwndDlg, WM_CLOSE, MPVOID, MPVOID);
            else
                WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
            return 0;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);

    case WM_PAINT: {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        WinFillRect(hps, &rcl, SYSCLR_WINDOW);
        WinEndPaint(hps);
        return 0;
    }

    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return 0;

    case WM_DRAWCLIPBOARD:
        WinPostMsg(hwndDlg, UM_CLIPCHANGED, MPVOID, MPVOID);
        return 0;

    case UM_JOBDONE:
        if (pszResult != NULL)
            StoreResult();
        fJobRunning = FALSE;
        fSessionRunning = FALSE;
        if (cDlgOpen != 0) {
            WinPostMsg(hwndDlg, UM_JOBDONE, MPVOID, MPVOID);
            WinPostMsg(hwndDlg, UM_WATCHCLIP, MPVOID, MPVOID);
        }
        return 0;

    case UM_ERROR: {
        char szText[80];
        WinLoadString(hab, NULLHANDLE, LONGFROMMP(mp1), sizeof szText, szText);
        ShowErrorBox(szText);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
