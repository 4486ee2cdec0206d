// The Qt display driver: the window model shown with Qt widgets on the
// desktop, and the model's clipboard joined to the desktop's.
#ifndef OS2_DISPLAY_QT_QTDRIVER_H
#define OS2_DISPLAY_QT_QTDRIVER_H

#include "os2/pm/pmdriver.h"

const PMDRIVER *QtDriver(void);

// The hidden argument that starts the process keeping the clipboard's text
// after the program has exited.
#define QT_SERVE_CLIPBOARD_ARG "--serve-clipboard"
// Lets a program that exits owning the clipboard hand it to that process
// (off by default, so that tests leave nothing behind).
void QtKeepClipboardAfterExit(BOOL fKeep);
// The keeper's body: reads UTF-8 text on standard input, owns the clipboard
// with it until another program takes it. Returns the exit code.
int QtServeClipboard(void);
// Asks a copy already running on this display to bring its window back;
// TRUE when one answered.
BOOL QtHandOverToRunning(void);

// The driver is a module of its own (libquenrick-qt.so), loaded only when the
// window is wanted, so the command line starts without the desktop's
// libraries. Its one entry gives these.
typedef struct _QTDISPLAY {
  const PMDRIVER *(*pfnDriver)(void);
  int (*pfnServeClipboard)(void);
  BOOL (*pfnHandOverToRunning)(void);
  void (*pfnKeepClipboardAfterExit)(BOOL fKeep);
} QTDISPLAY;
#define QT_DISPLAY_MODULE "libquenrick-qt.so"
#define QT_DISPLAY_ENTRY "QuenrickQtDisplay"
extern "C" const QTDISPLAY *QuenrickQtDisplay(void);

#endif
