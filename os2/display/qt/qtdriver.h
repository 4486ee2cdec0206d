// The Qt display driver: the window model shown with Qt widgets on the
// desktop, and the model's clipboard joined to the desktop's. It is a module
// of its own (libquenrick-qt.so), loaded by the platform only when a window is
// wanted, so that the command line starts without the desktop's libraries;
// its one export gives this table.
#ifndef OS2_DISPLAY_QT_QTDRIVER_H
#define OS2_DISPLAY_QT_QTDRIVER_H

#include "os2/pm/pmdriver.h"

const PMDRIVER *QtDriver(void);

#endif
