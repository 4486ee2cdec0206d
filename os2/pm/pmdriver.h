// The display driver interface (ours): the one way the window model shows
// itself and hears the desktop. The model owns all state; a driver mirrors it and
// feeds user input back through the action calls (pmaction.h). Every entry is
// called on the user-interface thread except wakeUp and beep, which come from
// any thread.
//
// The table crosses a module loaded at run time, so it carries its size and
// version: the platform refuses a table it does not know, copies the rest and
// fills every slot the driver left empty with a null entry of its own, so that
// the model calls each entry without looking.
#ifndef OS2_PM_PMDRIVER_H
#define OS2_PM_PMDRIVER_H

#include "os2/os2.h"

// Raised on every change of the table's layout or of an entry's meaning.
#define PMDRIVER_VERSION 7

// What changed in a window (windowChanged): the driver asks the model for the rest.
#define PMSTATE_ACTIVE 0x0001    // activation, for frames and dialogs
#define PMSTATE_MINMAX 0x0002    // minimized, maximized or restored
#define PMSTATE_CHECK 0x0004     // a button's check state
#define PMSTATE_SCROLL 0x0008    // a scroll bar's range or position
#define PMSTATE_NOTEBOOK 0x0010  // pages, texts or the top page of a notebook
#define PMSTATE_PRESPARAM 0x0020 // font or colours
#define PMSTATE_VISIBLE 0x0040   // shown or hidden
#define PMSTATE_POS 0x0080       // position or size (children placed from the lower left move too)
#define PMSTATE_TEXT 0x0100      // the window's text
#define PMSTATE_ENABLED 0x0200   // enabled or disabled
#define PMSTATE_PAINT 0x0400     // to be painted again

// The hidden argument that starts the driver's clipboard keeper (see serveClipboard).
#define PMDRIVER_SERVE_CLIPBOARD_ARG "--serve-clipboard"

#define PMDRIVER_CLIPBOARD_PENDING (-2)
#define PMDRIVER_CLIPBOARD_NO_ANSWER (-3)  // the owner did not answer in time: no text

typedef struct PMDRIVER {
  ULONG cbSize;     // sizeof(PMDRIVER) as the driver was built
  ULONG ulVersion;  // PMDRIVER_VERSION as the driver was built
  const char *pszName;
  BOOL (*open)(void);   // FALSE: no display; WinInitialize then fails
  void (*close)(void);

  // Windows
  void (*createWindow)(HWND hwnd, HWND hwndParent, PCSZ pszClass, ULONG flStyle);
  void (*destroyWindow)(HWND hwnd);
  void (*windowChanged)(HWND hwnd, ULONG flWhat);  // PMSTATE_*
  void (*queryScreenSize)(PLONG pcx, PLONG pcy);
  // Font metrics for dialog units: average character width and height in pixels.
  void (*queryFontMetrics)(PCSZ pszFont, PLONG plAveCharWidth, PLONG plCharHeight);

  // Painting
  void (*fillRect)(HWND hwnd, const RECTL *prcl, LONG lColor);

  // Pointer (pszImageFile NULL for a system pointer)
  void (*setPointer)(HPOINTER hptr, PCSZ pszImageFile);

  // Message boxes: shown until the model closes them; the driver reports the
  // user's answer with PmActAnswerMessageBox.
  void (*showMessageBox)(ULONG idBox, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG flStyle);
  void (*closeMessageBox)(ULONG idBox, ULONG ulAnswer);

  // Desktop clipboard, as 8-bit text. query returns the text's length and
  // copies at most cb - 1 bytes and a NUL (cb 0: length only), -1 when the
  // desktop holds no text, or PMDRIVER_CLIPBOARD_PENDING while its text is
  // still being read (treated as no text, and no viewer told until the read
  // is reported), or PMDRIVER_CLIPBOARD_NO_ANSWER when the read ended without
  // an answer from the owner (no text). write with NULL empties it. A change made by another
  // program is reported with PmDesktopClipboardChanged.
  LONG (*queryClipboardText)(PCH pchBuf, ULONG cb);
  BOOL (*writeClipboardText)(PCSZ pszText);
  // The desktop's own bytes behind what queryClipboardText gave (UTF-8 or
  // not, as their owner sent them), with the same length rule (-1: none, as
  // for a text this program wrote); write puts such bytes on the desktop
  // exactly, pszText being the program's text they stand for.
  LONG (*queryClipboardOriginal)(PCH pchBuf, ULONG cb);
  BOOL (*writeClipboardOriginal)(PCSZ pszOriginal, PCSZ pszText);

  // Beep (any thread)
  void (*beep)(ULONG frequency, ULONG duration);

  // The message loop is the model's, and so is its waiting. A driver with
  // events of its own runs them in pumpEvents, which the user-interface thread
  // calls while it has nothing to do: it blocks until an event came or wakeUp
  // (any thread) was called, a wake before the pump not being lost. Without
  // pumpEvents the loop sleeps until the model has work.
  void (*pumpEvents)(void);
  void (*wakeUp)(void);

  // Starts of the driver's own, before the program runs (PmStartDisplay).
  // The keeper's body (PMDRIVER_SERVE_CLIPBOARD_ARG): serves the text it reads
  // on standard input as the desktop's clipboard until another program takes
  // it; returns the exit code.
  int (*serveClipboard)(void);
  // Asks a copy already running on this display to bring its window back;
  // TRUE when one answered.
  BOOL (*handOverToRunning)(void);
  // Lets a program that exits owning the clipboard hand it to the keeper (off
  // until asked, so that tests leave nothing behind).
  void (*keepClipboardAfterExit)(BOOL fKeep);
  // The command line's hand on the desktop clipboard (CLIPDIALOGUE_ARG MODE,
  // core/clipdialogue.h): the dialogue on standard input and output; stays
  // serving what it was handed. Returns the exit code.
  int (*clipboardHelper)(PCSZ pszMode);
} PMDRIVER;

// The entry a display module exports, and the module the platform loads for
// the desktop.
#define PMDRIVER_ENTRY "QuenrickDisplayDriver"
#define PMDRIVER_QT_MODULE "libquenrick-qt.so"
typedef const PMDRIVER *(*PFNPMDRIVER)(void);

// Called by a driver (any thread) when the desktop clipboard changed from
// outside, or when the text of such a change has come. hwndActive is this
// program's window that was active when the change happened, as the driver
// saw it at that moment (NULLHANDLE: none, the user was in another program):
// a text that arrives late keeps the state of its change.
void PmDesktopClipboardChanged(HWND hwndActive);
// Called by a driver on the user-interface thread when the desktop changed and
// its text is still being read: the next open asks the driver again, and no
// viewer hears of it until PmDesktopClipboardChanged.
void PmDesktopClipboardPending(void);

#endif
