// The protocol every worker follows, and the busy timer. Workers reach the
// windows only by posting; the critical section orders the running flag
// against the busy timer's test of it.
#include "jobs/jobs.h"

void RunWorkerStep(PFNSTEP pfnStep)
{
    DosEnterCritSec();
    fJobRunning = TRUE;
    DosExitCritSec();

    const ULONG idError = pfnStep(usSourceId, usResultId, pszSource, pszResult);
    if (idError != 0)
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(idError), MPVOID);

    DosEnterCritSec();
    WinPostMsg(hwndMainClient, UM_JOBDONE, MPVOID, MPVOID);
    DosExitCritSec();
    DosExit(EXIT_THREAD, 0);
}

void BusyTimer(ULONG)
{
    DosSleep(1000);
    DosEnterCritSec();
    if (fJobRunning)
        WinPostMsg(hwndDlg, UM_SHOWBUSY, MPVOID, MPVOID);
    DosExitCritSec();
    DosExit(EXIT_THREAD, 0);
}
