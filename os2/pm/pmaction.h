// The action API (ours): what a user does, and what a test or the display
// driver sees. Every call is safe from any thread: it runs on the thread of the
// window's queue (the user-interface thread for calls without a window) and
// waits until done, so that thread must be in a message loop (nested modal loops
// included) or be the caller itself.
#ifndef OS2_PM_PMACTION_H
#define OS2_PM_PMACTION_H

#include "os2/os2.h"

// ---------------------------------------------------------------------------
// Running on the user-interface thread
void PmRunOnUiThread(void (*pfn)(void *), void *pv);
// Queues pfn(pv) on the user-interface thread's queue and returns at once: its
// loop runs it, as it runs a posted message. FALSE when there is no such queue.
// How the display driver hands over what the user did.
BOOL PmPostToUiThread(void (*pfn)(void *), void *pv);
// From another thread: returns once the user-interface thread waits in its loop
// with no posted message and no call pending. On that thread itself: dispatches
// what is pending until nothing is (a WM_QUIT is left in the queue).
void PmWaitIdle(void);

// ---------------------------------------------------------------------------
// Input. Each returns FALSE when the window is not of the kind the action needs,
// or is disabled (a disabled control ignores the user).
BOOL PmActClick(HWND hwnd);         // button: push (WM_COMMAND, posted), radio, check box
BOOL PmActDoubleClick(HWND hwnd);   // button: a click, then BN_DBLCLICKED
// A key with KC_* modifiers (KC_SHIFT, KC_CTRL, KC_ALT). A virtual key that an
// accelerator table of the window's frame (or of its owners) holds posts that
// table's WM_COMMAND (CMDSRC_ACCELERATOR); otherwise WM_CHAR goes to hwnd.
BOOL PmActKey(HWND hwnd, USHORT vk, USHORT fsModifiers);
// Types into an entry field (after its text, or replacing it), up to its limit.
BOOL PmActType(HWND hwndEntry, PCSZ pszText, BOOL fReplace);
// Scroll bar: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, each followed by
// SB_ENDSCROLL, to the owner (WM_VSCROLL or WM_HSCROLL).
BOOL PmActScroll(HWND hwndScroll, USHORT usCommand);
// Drags the slider to sPos: SB_SLIDERTRACK, then on release the position is
// set and SB_SLIDERPOSITION and SB_ENDSCROLL follow.
BOOL PmActDragSlider(HWND hwndScroll, SHORT sPos);
BOOL PmActTurnPage(HWND hwndNotebook, ULONG idPage);
BOOL PmActMouseMove(HWND hwnd);

// Frames and dialogs: the same path as the user's (WM_ADJUSTWINDOWPOS first).
BOOL PmActMove(HWND hwnd, LONG x, LONG y);
BOOL PmActSize(HWND hwnd, LONG cx, LONG cy);
BOOL PmActMinimize(HWND hwnd);
BOOL PmActMaximize(HWND hwnd);
BOOL PmActRestore(HWND hwnd);
BOOL PmActClose(HWND hwnd);         // WM_CLOSE, posted, as from the system menu
BOOL PmActActivate(HWND hwnd);      // e.g. from the task list
void PmActDeactivate(void);         // the user went to another program

// The desktop clipboard, as another program sets and reads it.
BOOL PmActSetDesktopClipboard(PCSZ pszText);  // NULL: empty
// A text as the desktop's own bytes (pszOriginal: UTF-8, or 8-bit bytes),
// with pszText, the program's text a display's bridge makes of them (code
// page 866); pszOriginal NULL: as PmActSetDesktopClipboard.
BOOL PmActSetDesktopClipboardOriginal(PCSZ pszText, PCSZ pszOriginal);
// Length of the desktop's text (copies at most cb - 1 bytes and a NUL), -1: none.
LONG PmActQueryDesktopClipboard(PCH pchBuf, ULONG cb);
// Headless: another program took the clipboard and its text is still on the
// way; PmActSetDesktopClipboard delivers it.
BOOL PmActBeginDesktopClipboard(void);
// The desktop's own bytes behind its text, as PmActQueryDesktopClipboard
// counts; -1 when it holds none (a text the program wrote alone).
LONG PmActQueryDesktopClipboardOriginal(PCH pchBuf, ULONG cb);

// Message boxes: idBox 0 answers the latest box still open.
BOOL PmActAnswerMessageBox(ULONG idBox, ULONG ulAnswer);
// Non-zero: every box from now on is answered at once with it (still recorded).
void PmActSetMessageBoxAutoAnswer(ULONG ulAnswer);

// ---------------------------------------------------------------------------
// Queries
typedef struct _PMWINDOWINFO {
  BOOL fExists;
  CHAR szClass[24];
  HWND hwndParent;
  HWND hwndOwner;
  ULONG id;
  ULONG flStyle;
  BOOL fVisible;   // itself and all its parents
  BOOL fEnabled;
  BOOL fActive;
  BOOL fMinimized;
  BOOL fMaximized;
  BOOL fTaskList;
  LONG x, y, cx, cy;
  ULONG ulChecked;
  SHORT sScrollPos, sScrollFirst, sScrollLast;
  ULONG ulTextLimit;
  ULONG idTopPage;
  ULONG cPages;
  ULONG idBitmap;
  HPOINTER hptrIcon;
  CHAR szFont[32];
  LONG lForeColor, lBackColor;
  ULONG flFrame;   // a frame's or dialog's creation flags (FCF_*), 0 for other windows
} PMWINDOWINFO;

typedef struct _PMPAGEINFO {
  ULONG id;
  USHORT usStyle;
  HWND hwndPage;
  CHAR szTab[64];
  CHAR szStatus[128];
} PMPAGEINFO;

typedef struct _PMBOXINFO {
  ULONG idBox;
  HWND hwndParent, hwndOwner;
  CHAR szText[256];
  CHAR szTitle[128];
  ULONG idWindow;
  ULONG flStyle;
  BOOL fOpen;
  ULONG ulAnswer;
} PMBOXINFO;

BOOL PmQueryWindow(HWND hwnd, PMWINDOWINFO *pInfo);
LONG PmQueryText(HWND hwnd, PCH pchBuf, ULONG cb);
// The desktop's own text a window's text stands for (PmSetWindowDesktopText),
// as PmQueryText counts; -1 when it has none.
LONG PmQueryDesktopText(HWND hwnd, PCH pchBuf, ULONG cb);
HWND PmFindWindow(HWND hwndParent, ULONG id);
HWND PmQueryActive(void);
HWND PmQueryViewer(void);
HPOINTER PmQueryPointer(void);
// The image files behind a pointer and a bitmap id: the length of the name
// (copies at most cb - 1 bytes and a NUL), -1 for a system pointer or an id
// without a file.
LONG PmQueryPointerFile(HPOINTER hptr, PCH pchBuf, ULONG cb);
LONG PmQueryBitmapFile(ULONG idBitmap, PCH pchBuf, ULONG cb);
ULONG PmQueryTaskList(HWND *ahwnd, ULONG c);  // frames with a task-list entry; returns the count
// Notebook pages by position; colours (BKA_*COLOR) and dimensions (BKA_MAJORTAB ...)
BOOL PmQueryNotebookPage(HWND hwndNotebook, ULONG iPage, PMPAGEINFO *pInfo);
BOOL PmQueryNotebookColor(HWND hwndNotebook, ULONG ulRegion, PLONG plColor);
BOOL PmQueryNotebookDimensions(HWND hwndNotebook, ULONG ulWhich, PLONG pcx, PLONG pcy);
// Message boxes shown so far, oldest first.
ULONG PmQueryMessageBoxCount(void);
BOOL PmQueryMessageBox(ULONG iBox, PMBOXINFO *pInfo);
// How often the program has changed the clipboard (closings of it after a
// change), since the process started.
ULONG PmQueryClipboardChanges(void);
// Beeps recorded by the headless driver.
ULONG PmQueryBeepCount(void);
BOOL PmQueryBeep(ULONG iBeep, PULONG pulFrequency, PULONG pulDuration);
// Forgets recorded boxes (closed ones) and beeps.
void PmClearRecords(void);

#endif
