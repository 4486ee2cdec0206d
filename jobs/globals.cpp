// The program's globals, each with its value at start-up. Who writes and who
// reads each one is in jobs.h.
#include "jobs/jobs.h"

HAB hab = NULLHANDLE;
HMQ hmq = NULLHANDLE;
HWND hwndFrame = NULLHANDLE;
HWND hwndMainClient = NULLHANDLE;
HWND hwndDlg = NULLHANDLE;
HWND hwndDesktop = NULLHANDLE;
HPOINTER hptrBusy = NULLHANDLE;
char szWorkDir[260] = "";
char szInstanceName[16] = "";
char szExternalCommand[256] = "";

ULONG cDlgOpen = 0;
BOOL fDlgPosSaved = FALSE;
SWP swpDlg = {};
SWP swpDlgMin = {};
BOOL afLayoutPending[PAGE_COUNT] = {};

USHORT ausPageSelection[PAGE_COUNT] = {};
ULONG aulPageId[PAGE_COUNT] = {};

char *pszPreview = nullptr;
const char *pszPreviewTop = nullptr;
char *pszPreviewDesktop = nullptr;
const char *pszPreviewDesktopTop = nullptr;
ULONG ulPreviewTop = 0;
ULONG ulPreviewLines = 0;

char *pszUndo = nullptr;
BOOL fRunAwaitsText = FALSE;
int iRunAwaitsPage = -1;
BOOL fForceSnapshot = TRUE;

char *pszSource = nullptr;
char *pszResult = nullptr;
BOOL fDesktopInput = FALSE;
USHORT usSourceId = 0;
USHORT usResultId = 0;
TID tidWorker = 0;
TID tidBusy = 0;
std::atomic<BOOL> fJobRunning{FALSE};
std::atomic<BOOL> fSessionRunning{FALSE};
ULONG idSession = 0;
std::atomic<ULONG> ulJobOutput{OUTPUT_TEXT};
