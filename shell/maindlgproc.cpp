// The main dialog: the notebook and the four buttons (run, exit, clear,
// undo), the busy picture and pointer during long jobs, a minimum size, and
// a position kept across openings. Minimizing closes it while the program
// goes on; the next activation of the frame opens it again.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"
#include "shell/shell.h"

namespace {

void SetAllLayoutsPending(void)
{
    for (ULONG iPage = 0; iPage < PAGE_COUNT; iPage++)
        afLayoutPending[iPage] = TRUE;
}

// Keeps what a position change actually changes: the proposed record holds
// an x and y only with SWP_MOVE, a size only with SWP_SIZE, so copying it
// whole would lose the kept position at every resize.
void RecordDialogPos(const SWP *pswp)
{
    if (pswp->fl & SWP_MOVE) {
        swpDlg.x = pswp->x;
        swpDlg.y = pswp->y;
    }
    if (pswp->fl & SWP_SIZE) {
        swpDlg.cx = pswp->cx;
        swpDlg.cy = pswp->cy;
    }
}

void ShowBusyLook(HWND hwnd, BOOL fBusy)
{
    WinShowWindow(WinWindowFromID(hwnd, IDC_NOTEBOOK), !fBusy);
    WinShowWindow(WinWindowFromID(hwnd, IDC_BUSYPICTURE), fBusy);
}

void InitMainDialog(HWND hwnd)
{
    hwndDlg = hwnd;
    WinSetWindowText(hwnd, PROGRAM_TITLE);
    HPOINTER hptrIcon = (HPOINTER)LONGFROMMR(WinSendMsg(hwndFrame, WM_QUERYICON, MPVOID, MPVOID));
    WinPostMsg(hwnd, WM_SETICON, MPFROMLONG(hptrIcon), MPVOID);
    WinShowWindow(WinWindowFromID(hwnd, IDC_BUSYPICTURE), FALSE);

    if (!fDlgPosSaved) {
        WinQueryWindowPos(hwnd, &swpDlg);
        swpDlgMin = swpDlg;
        fDlgPosSaved = TRUE;
    } else {
        SWP swpTemplate;  // where the template put it: the controls shift from there
        WinQueryWindowPos(hwnd, &swpTemplate);
        WinSetWindowPos(hwnd, HWND_TOP, swpDlg.x, swpDlg.y, swpDlg.cx, swpDlg.cy, SWP_MOVE | SWP_SIZE);
        ShiftDialogControls(hwnd, &swpTemplate, &swpDlg);
    }

    // Pending before the pages exist: the page on top is sized and shown
    // as it is inserted, and fits itself then.
    SetAllLayoutsPending();
    BuildNotebook(hwnd);  // a short notebook still works; nothing to report

    if (fJobRunning) {
        // Opened while a job runs: start in the busy look.
        ShowBusyLook(hwnd, TRUE);
        WinEnableWindow(WinWindowFromID(hwnd, IDC_RUN), FALSE);
    }
}

MRESULT AdjustMainDialogPos(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PSWP pswp = (PSWP)PVOIDFROMMP(mp1);
    if (!fDlgPosSaved)
        return WinDefDlgProc(hwnd, msg, mp1, mp2);

    if (pswp->fl & SWP_SIZE) {
        SetAllLayoutsPending();
        const BOOL fNarrow = pswp->cx < swpDlgMin.cx;
        const BOOL fLow = pswp->cy < swpDlgMin.cy;
        if (fNarrow || fLow) {
            const LONG cx = fNarrow ? swpDlgMin.cx : pswp->cx;
            const LONG cy = fLow ? swpDlgMin.cy : pswp->cy;
            WinSetWindowPos(hwnd, HWND_TOP, swpDlg.x, swpDlg.y, cx, cy, SWP_SIZE);
            pswp->cx = cx;
            pswp->cy = cy;
        }
        ShiftDialogControls(hwnd, &swpDlg, pswp);
        RecordDialogPos(pswp);
        return 0;
    }
    if (pswp->fl & SWP_RESTORE) {
        MRESULT mr = WinDefDlgProc(hwnd, msg, mp1, mp2);
        // Pending before the notebook is sized, so that the page on top
        // fits itself to the restored size too.
        SetAllLayoutsPending();
        ShiftDialogControls(hwnd, &swpDlg, pswp);
        swpDlg.x = pswp->x;
        swpDlg.y = pswp->y;
        swpDlg.cx = pswp->cx;
        swpDlg.cy = pswp->cy;
        return mr;
    }
    if (pswp->fl & SWP_MAXIMIZE) {
        SWP swpMax;
        SetAllLayoutsPending();
        WinGetMaxPosition(hwnd, &swpMax);
        ShiftDialogControls(hwnd, &swpDlg, &swpMax);
        swpDlg.x = swpMax.x;
        swpDlg.y = swpMax.y;
        swpDlg.cx = swpMax.cx;
        swpDlg.cy = swpMax.cy;
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    if (pswp->fl & SWP_MINIMIZE) {
        // A run still waiting for its text needs the page on top: it ends here.
        if (fRunAwaitsText) {
            fRunAwaitsText = FALSE;
            fJobRunning = FALSE;
        }
        if (!fJobRunning)
            ReleaseClipboardViewer();
        WinDismissDlg(hwnd, TRUE);
        return 0;
    }
    if (pswp->fl & SWP_MOVE) {
        // A move alone keeps its place for the next opening.
        RecordDialogPos(pswp);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    if (pswp->fl == 0)
        return 0;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Clear and undo while a job runs: stop the outside program, or kill the
// worker and do the button's own step once the client has taken the end.
void StopRunningJob(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (fSessionRunning) {
        DosStopSession(STOP_SESSION_SPECIFIED, idSession);
        return;
    }
    // A run still waiting for its text has no worker yet: the wait just ends.
    if (fRunAwaitsText)
        fRunAwaitsText = FALSE;
    else
        DosKillThread(tidWorker);
    WinPostMsg(hwndMainClient, UM_JOBDONE, MPVOID, MPVOID);
    WinPostMsg(hwnd, WM_COMMAND, mp1, mp2);
}

void DoCommand(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT1FROMMP(mp1)) {
    case IDC_RUN:
        if (DosCreateThread(&tidBusy, BusyTimer, 0, 0, WORKER_STACK) != NO_ERROR)
            return;
        WinEnableWindow(WinWindowFromID(hwnd, IDC_RUN), FALSE);
        if (PmQueryClipbrdPending(hab)) {
            // Still the viewer, so that its arrival is heard.
            fRunAwaitsText = TRUE;
            iRunAwaitsPage = QueryTopPage(hwnd);
            fJobRunning = TRUE;
            return;
        }
        ReleaseClipboardViewer();
        DispatchJob(hwnd);
        return;
    case IDC_EXIT:
        WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
        return;
    case IDC_CLEAR:
        if (!fJobRunning)
            ClearClipboard();
        else
            StopRunningJob(hwnd, mp1, mp2);
        return;
    case IDC_UNDO:
        if (!fJobRunning)
            RestoreSnapshot();
        else
            StopRunningJob(hwnd, mp1, mp2);
        return;
    }
}

}  // namespace

MRESULT EXPENTRY MainDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        InitMainDialog(hwnd);
        return (MRESULT)FALSE;

    case WM_ADJUSTWINDOWPOS:
        return AdjustMainDialogPos(hwnd, msg, mp1, mp2);

    case WM_COMMAND:
        DoCommand(hwnd, mp1, mp2);
        return 0;

    case WM_PAINT:
        if (!fJobRunning)
            WinPostMsg(hwnd, UM_WATCHCLIP, MPVOID, MPVOID);
        break;

    case WM_CLOSE:
        if (!fJobRunning)
            ReleaseClipboardViewer();
        WinDismissDlg(hwnd, TRUE);
        WinPostMsg(hwndMainClient, WM_CLOSE, MPVOID, MPVOID);
        return 0;

    case WM_MOUSEMOVE:
        if (!fJobRunning)
            break;
        // Held while the job runs, whatever the default would set.
        if (WinQueryPointer(hwndDesktop) != hptrBusy)
            WinSetPointer(hwndDesktop, hptrBusy);
        return 0;

    case UM_CLIPCHANGED:
        if (fRunAwaitsText && !PmQueryClipbrdPending(hab)) {
            // The text the user ran on is the one to undo to, even though
            // the dialog is active as it arrives; no text leaves the snapshot.
            fRunAwaitsText = FALSE;
            ULONG flInfo = 0;
            if (WinQueryClipbrdFmtInfo(hab, CF_TEXT, &flInfo))
                fForceSnapshot = TRUE;
            RebuildPreview();
            ReleaseClipboardViewer();
            DispatchPageJob(hwnd, iRunAwaitsPage);
            return 0;
        }
        RebuildPreview();
        return 0;

    case UM_PREVIEWSCROLLED:
        MovePreviewTop();
        return 0;

    case UM_JOBDONE:
        WinEnableWindow(WinWindowFromID(hwnd, IDC_RUN), TRUE);
        ShowBusyLook(hwnd, FALSE);
        return 0;

    case UM_WATCHCLIP:
        WatchClipboard();
        return 0;

    case UM_SHOWBUSY:
        if (fJobRunning)
            ShowBusyLook(hwnd, TRUE);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
