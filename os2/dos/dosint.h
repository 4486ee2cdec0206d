// Internals shared by the dos modules.
#ifndef OS2_DOS_DOSINT_H
#define OS2_DOS_DOSINT_H

#include "os2/os2.h"

namespace os2 {
// Writes an element to the queue of that name; false when no such queue is open.
bool WriteQueueByName(PCSZ pszName, PID pid, ULONG ulRequest, ULONG cb, PVOID pv);
bool QueueExists(PCSZ pszName);
// Closes every file the thread opened and left open: it was killed.
void CloseFilesOfThread(TID tid);
}  // namespace os2

#endif
