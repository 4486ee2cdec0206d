// The program's main flow. With arguments it is only the command line of the
// detection library. Without, it records where it runs, loads its setting,
// sets up the window system with an invisible frame whose client window opens
// the main dialog, runs the message loop and then stops what still runs.
#include <cstdio>

#include "jobs/jobs.h"
#include "resources/resource.h"
#include "shell/shell.h"
#include "ztdll/ztdll.h"

namespace {

#define CLIENT_CLASS "VelmaroWindow"
#define CB_CURRENT_DIR 255
#define SHUTDOWN_GRACE_MS 500

// The current directory with a final separator. Without drive letters the
// directory is an absolute POSIX path: "/" for the root, "/home/ann/texts/".
void QueryWorkDir(void)
{
    ULONG ulDrive = 0;
    ULONG ulDriveMap = 0;
    BYTE achDir[CB_CURRENT_DIR];
    ULONG cbDir = sizeof achDir;
    const char chSeparator = '/';

    DosQueryCurrentDisk(&ulDrive, &ulDriveMap);
    if (DosQueryCurrentDir(ulDrive, achDir, &cbDir) != NO_ERROR) {
        // Too long a path for the buffer: names relative to the current
        // directory still land in it.
        std::snprintf(szWorkDir, sizeof szWorkDir, ".%c", chSeparator);
        return;
    }
    const char *pszDir = (const char *)achDir;
    ULONG cch = 0;
    if (ulDrive != 0) {
        szWorkDir[cch++] = (char)('A' + ulDrive - 1);
        szWorkDir[cch++] = ':';
    }
    if (pszDir[0] != chSeparator)
        szWorkDir[cch++] = chSeparator;
    while (*pszDir != '\0' && cch < sizeof szWorkDir - 2)
        szWorkDir[cch++] = *pszDir++;
    if (cch == 0 || szWorkDir[cch - 1] != chSeparator)
        szWorkDir[cch++] = chSeparator;
    szWorkDir[cch] = '\0';
}

void QueryInstanceName(void)
{
    PTIB ptib = NULL;
    PPIB ppib = NULL;
    DosGetInfoBlocks(&ptib, &ppib);
    std::snprintf(szInstanceName, sizeof szInstanceName, "%X", ppib ? ppib->pib_ulpid : 0u);
}

void SetInitialValues(void)
{
    pszPreview = NULL;
    pszPreviewTop = NULL;
    pszPreviewDesktop = NULL;
    pszPreviewDesktopTop = NULL;
    ulPreviewTop = 0;
    ulPreviewLines = 0;
    pszUndo = NULL;
    fForceSnapshot = TRUE;
    pszSource = NULL;
    pszResult = NULL;
    fJobRunning = FALSE;
    fSessionRunning = FALSE;
    fRunAwaitsText = FALSE;
    iRunAwaitsPage = -1;
}

void FreeIfSet(char **ppsz)
{
    if (*ppsz != NULL) {
        DosFreeMem(*ppsz);
        *ppsz = NULL;
    }
}

// A running outside program is told to stop and given time, and a worker
// that still runs is killed: its output never reaches the clipboard, and the
// temporary files it could not delete (the clipboard text among them) go.
// Without an outside program nothing is waited for: the exit is at once.
void ShutDown(void)
{
    if (fSessionRunning) {
        DosStopSession(STOP_SESSION_SPECIFIED, idSession);
        DosSleep(SHUTDOWN_GRACE_MS);
    }
    if (fJobRunning && !fRunAwaitsText) {
        DosKillThread(tidWorker);
        DeleteExternalFilesLeft();
    }
    FreeIfSet(&pszResult);
    pszSource = NULL;
    FreeIfSet(&pszPreview);
    pszPreviewTop = NULL;
    FreeIfSet(&pszPreviewDesktop);
    pszPreviewDesktopTop = NULL;
    FreeIfSet(&pszUndo);
    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

}  // namespace

int ProgramMain(int argc, char **argv)
{
    if (argc > 1)
        return ZTmain(argc, argv);

    QueryWorkDir();
    QueryInstanceName();
    LoadSettings();
    SetInitialValues();

    hab = WinInitialize(0);
    if (hab == NULLHANDLE) {
        DosBeep(60, 100);
        std::fputs("quenrick: no display could be opened; start it on a desktop, or under xvfb-run, or use "
                   "the command line ('quenrick --help')\n",
                   stderr);
        return 1;
    }
    hmq = WinCreateMsgQueue(hab, 0);
    if (hmq == NULLHANDLE) {
        DosBeep(60, 100);
        WinTerminate(hab);
        return 1;
    }
    if (!RegisterResources()) {
        ShowErrorBox("Could Not Register Resources");
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 1;
    }
    if (!WinRegisterClass(hab, CLIENT_CLASS, ClientWndProc, CS_SIZEREDRAW, 0)) {
        ShowErrorBox("Could Not Register Class");
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 1;
    }
    // No shell position: a frame of zero size that shows nothing, yet has its
    // task-list entry, icon and accelerators.
    ULONG flCreate = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flCreate, CLIENT_CLASS, PROGRAM_TITLE, 0,
                                   NULLHANDLE, IDP_PROGRAM, &hwndMainClient);
    if (hwndFrame == NULLHANDLE) {
        ShowErrorBox("Could Not Create Main Window");
        return 1;
    }
    // Activation alone: the client answers it by opening the main dialog.
    if (!WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 10, 10, SWP_ACTIVATE)) {
        ShowErrorBox("Could Not Allocate Main Window");
        return 1;
    }

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);

    ShutDown();
    return 0;
}
