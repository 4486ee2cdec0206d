// The display driver interface (ours): the one way the window model shows
// itself and hears the desktop. The model owns all state; a driver mirrors it and
// feeds user input back through the action calls (pmaction.h). Every entry is
// called on the user-interface thread except wake and beep, which come from any
// thread. Entries a driver does not need may be NULL, except wait and wake.
#ifndef OS2_PM_PMDRIVER_H
#define OS2_PM_PMDRIVER_H

#include "os2/os2.h"

// What changed in a window (setState): the driver asks the model for the rest.
#define PMSTATE_ACTIVE 0x0001    // activation, for frames and dialogs
#define PMSTATE_MINMAX 0x0002    // minimized, maximized or restored
#define PMSTATE_CHECK 0x0004     // a button's check state
#define PMSTATE_SCROLL 0x0008    // a scroll bar's range or position
#define PMSTATE_NOTEBOOK 0x0010  // pages, texts or the top page of a notebook
#define PMSTATE_PRESPARAM 0x0020 // font or colours

struct PMDRIVER {
  const char *pszName;
  BOOL (*open)(void);   // FALSE: no display; WinInitialize then fails
  void (*close)(void);

  // Windows
  void (*createWindow)(HWND hwnd, HWND hwndParent, PCSZ pszClass, ULONG flStyle);
  void (*destroyWindow)(HWND hwnd);
  void (*showWindow)(HWND hwnd, BOOL fVisible);
  void (*setWindowPos)(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy);
  void (*setWindowText)(HWND hwnd, PCSZ pszText);
  void (*enableWindow)(HWND hwnd, BOOL fEnabled);
  void (*setState)(HWND hwnd, ULONG flWhat);
  void (*queryScreenSize)(PLONG pcx, PLONG pcy);
  // Font metrics for dialog units: average character width and height in pixels.
  void (*queryFontMetrics)(PCSZ pszFont, PLONG plAveCharWidth, PLONG plCharHeight);

  // Painting
  void (*invalidate)(HWND hwnd);
  void (*fillRect)(HWND hwnd, const RECTL *prcl, LONG lColor);

  // Pointer (pszImageFile NULL for a system pointer)
  void (*setPointer)(HPOINTER hptr, PCSZ pszImageFile);

  // Message boxes: shown until the model closes them; the driver reports the
  // user's answer with PmActAnswerMessageBox.
  void (*showMessageBox)(ULONG idBox, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG flStyle);
  void (*closeMessageBox)(ULONG idBox, ULONG ulAnswer);

  // Desktop clipboard, as 8-bit text. query returns the text's length and
  // copies at most cb - 1 bytes and a NUL (cb 0: length only), or -1 when the
  // desktop holds no text. write with NULL empties it. A change made by another
  // program is reported with PmDesktopClipboardChanged.
  LONG (*queryClipboardText)(PCH pchBuf, ULONG cb);
  BOOL (*writeClipboardText)(PCSZ pszText);

  // Beep (any thread)
  void (*beep)(ULONG frequency, ULONG duration);

  // The message loop: wait blocks the queue's thread until wake was called for
  // that queue (a wake before the wait is not lost); wake comes from any thread.
  void (*wait)(HMQ hmq);
  void (*wake)(HMQ hmq);
};

// Called by a driver (any thread) when the desktop clipboard changed from outside.
void PmDesktopClipboardChanged(void);

#endif
