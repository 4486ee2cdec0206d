// The job machinery's shared types, private messages and globals.
//
// Every global is listed with who writes it and who reads it. The threads:
// the user-interface thread (UI: the message loop, every window procedure,
// the dispatcher, every clipboard access), at most one worker, and the short
// busy timer.
#ifndef JOBS_JOBS_H
#define JOBS_JOBS_H

#include <atomic>

#include "core/dispatch.h"
#include "core/msgids.h"
#include "core/workbuf.h"
#include "os2/os2.h"

// ---------------------------------------------------------------------------
// Private messages; mp1 and mp2 are 0 unless said otherwise.
#define UM_CLIPCHANGED (WM_USER + 1)      // client -> dialog: the clipboard changed
#define UM_LAYOUT (WM_USER + 2)           // page -> itself: lay the page out now
#define UM_PREVIEWNEW (WM_USER + 3)       // dialog -> all pages: new preview text
#define UM_PREVIEWPOS (WM_USER + 4)       // dialog -> all pages: new first shown line
#define UM_PREVIEWSCROLLED (WM_USER + 5)  // page -> dialog: the first line index changed
#define UM_JOBDONE (WM_USER + 6)          // dispatcher or worker -> client; client -> dialog
#define UM_WATCHCLIP (WM_USER + 7)        // dialog -> itself, client -> dialog: be the viewer again
#define UM_SHOWBUSY (WM_USER + 8)         // busy timer -> dialog: a job still runs after 1 s
#define UM_ERROR (WM_USER + 9)            // anyone -> client; mp1 = string id

#define PROGRAM_TITLE "Quenrick for OS/2 v0.05a"
#define PAGE_COUNT 6
#define WORKER_STACK 4096
#define EXTERNAL_WORKER_STACK 16384

// Positions of the pages in the notebook, in ausPageSelection, aulPageId and
// afLayoutPending.
enum PagePosition { PAGE_AUTO, PAGE_MANUAL, PAGE_MIME, PAGE_VOLAPYUK, PAGE_EXTERNAL, PAGE_ABOUT };

// ---------------------------------------------------------------------------
// Globals (jobs/globals.cpp). Written by -> read by.
extern HAB hab;                    // main, at start-up -> UI
extern HMQ hmq;                    // main -> main
extern HWND hwndFrame;             // main -> client, dialog
extern HWND hwndMainClient;        // client's WM_CREATE -> everyone (workers post to it)
extern HWND hwndDlg;               // dialog's WM_INITDLG -> UI, busy timer (posts); stays after the dialog
extern HWND hwndDesktop;           // client's WM_CREATE -> dialog
extern HPOINTER hptrBusy;          // client's WM_CREATE -> dialog
extern char szWorkDir[260];        // main -> external runner
extern char szInstanceName[16];    // main -> external runner
extern char szExternalCommand[256];  // LoadSettings, External page, DispatchJob -> runner, page

// The dialog (UI only).
extern ULONG cDlgOpen;             // client: 1 while WinDlgBox of the main dialog runs
extern BOOL fDlgPosSaved;
extern SWP swpDlg;                 // last known position and size of the dialog
extern SWP swpDlgMin;              // position and size at the very first opening: the minimum size
extern BOOL afLayoutPending[PAGE_COUNT];  // dialog sets, each page clears its own

// Pages (UI only).
extern USHORT ausPageSelection[PAGE_COUNT];  // pages -> DispatchJob
extern ULONG aulPageId[PAGE_COUNT];          // BuildNotebook -> DispatchJob, PostToAllPages

// The preview (UI only). The counters are 32 bits wide, so any text scrolls
// to its last line.
extern char *pszPreview;           // copy of the clipboard text, CRs made blanks; null: none
extern const char *pszPreviewTop;  // first byte of the first shown line
// The same of the desktop's own text where it is UTF-8 with the same lines:
// what the pages show. Null: the clipboard text is shown.
extern char *pszPreviewDesktop;
extern const char *pszPreviewDesktopTop;
extern ULONG ulPreviewTop;         // index of the first shown line
extern ULONG ulPreviewLines;       // line feeds in pszPreview

// The undo snapshot (UI only).
extern char *pszUndo;              // null: none; never an empty text
extern BOOL fForceSnapshot;        // TRUE until the first snapshot step

// The run button pressed while the clipboard's text was still on its way
// from the program that holds it (UI only): the job starts once it is there,
// and until then the dialog looks and stops as during a job (fJobRunning).
extern BOOL fRunAwaitsText;
extern int iRunAwaitsPage;         // the page on top when that run was pressed

// The current job. The UI thread writes these before a worker exists and
// reads them again only after its UM_JOBDONE (or after killing it).
extern char *pszSource;            // the input inside the work buffer
extern char *pszResult;            // the work buffer's start: every worker's output
extern BOOL fDesktopInput;         // the input is the desktop's own text (CF_DESKTOPTEXT)
extern USHORT usSourceId;          // code ids; 0: not given
extern USHORT usResultId;
extern TID tidWorker;              // last worker started: the buttons and shutdown kill it
extern TID tidBusy;                // written, never read
extern std::atomic<BOOL> fJobRunning;      // worker's first step -> cleared by the client
extern std::atomic<BOOL> fSessionRunning;  // external worker -> cleared by it and the client
extern ULONG idSession;            // external worker -> buttons, shutdown
// What the client stores of the output at pszResult: set with the work
// buffer, and by the Auto page's worker once the library has decided.
#define OUTPUT_TEXT 0         // the program's text (CF_TEXT)
#define OUTPUT_DESKTOPTEXT 1  // a desktop text where it is valid UTF-8 (and its view); else as OUTPUT_TEXT
#define OUTPUT_NONE 2         // nothing: the clipboard stays as it was
extern std::atomic<ULONG> ulJobOutput;

// ---------------------------------------------------------------------------
// Work buffers and the clipboard (jobs/, UI thread only)
void LoadWorkBuffers(USHORT usKind);
// LoadWorkBuffers for a job's worker: a job on the Text side of its
// conversion takes the desktop's own text where the clipboard holds one, and
// each job's output is stored as it stands for.
void LoadJobBuffers(USHORT usKind, PFNTHREAD pfnWorker);
void StoreResult(void);
void TakeSnapshot(void);           // snapshot step, on the fresh preview copy
void RestoreSnapshot(void);        // cancel button while no job runs: undo
void ClearClipboard(void);         // clear button while no job runs
void WatchClipboard(void);         // UM_WATCHCLIP: the client becomes viewer again
void ReleaseClipboardViewer(void); // give the viewer role up (never another program's)

// Dispatch and the worker protocol (jobs/)
void DispatchJob(HWND hwndDialog);
// The position (PAGE_AUTO ...) of the page on top of the dialog's notebook;
// -1 when it is none of the six.
int QueryTopPage(HWND hwndDialog);
// DispatchJob for the page at a position given: a run that waited for its
// text converts with the page that was on top when it was pressed.
void DispatchPageJob(HWND hwndDialog, int iPage);
void StartJob(USHORT usKind, PFNTHREAD pfnWorker, ULONG cbStack);
void BusyTimer(ULONG ulArg);
// The common frame of every worker body: mark the job running, run the
// conversion step on the work buffer, post its error id, post UM_JOBDONE, end.
void RunWorkerStep(PFNSTEP pfnStep);

// Worker bodies (each in the *_jobs.cpp file of its folder)
void RecodeJob(ULONG ulArg);
void EbcdicJob(ULONG ulArg);
void MimeEncodeJob(ULONG ulArg);
void MimeDecodeJob(ULONG ulArg);
void TextToQuotedJob(ULONG ulArg);
void QuotedToTextJob(ULONG ulArg);
void CyrToLiteraryJob(ULONG ulArg);
void LiteraryToCyrJob(ULONG ulArg);
void CyrToVolapyukJob(ULONG ulArg);
void VolapyukToCyrJob(ULONG ulArg);
void CyrToTranslitJob(ULONG ulArg);
void TranslitToCyrJob(ULONG ulArg);
void AutoDetectJob(ULONG ulArg);
void ExternalJob(ULONG ulArg);
// Deletes the temporary files of an outside program's job that was killed
// before it could (external/external_jobs.cpp; shutdown, after the kill).
void DeleteExternalFilesLeft(void);

// ---------------------------------------------------------------------------
// Settings (external/config.cpp)
void LoadSettings(void);
void SaveSettings(void);

#endif
