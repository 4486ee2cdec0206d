// Fault injection for tests (ours): the next n calls of a kind fail as the
// system would report it. Counters are process-wide; 0 turns a fault off.
#ifndef OS2_OS2FAULT_H
#define OS2_OS2FAULT_H

#include "os2/os2.h"

// DosAllocMem and DosAllocSharedMem fail with ERROR_NOT_ENOUGH_MEMORY.
void DosFaultAllocs(ULONG cFail);
// DosCreateThread fails with ERROR_MAX_THRDS_REACHED.
void DosFaultThreadCreates(ULONG cFail);
// DosOpen fails with ERROR_OPEN_FAILED.
void DosFaultOpens(ULONG cFail);
// A DosOpen that would create a file fails with ERROR_ACCESS_DENIED, as in a
// directory this user may not write (not reset by Os2ClearFaults).
void DosFaultNewFiles(ULONG cFail);
// DosWrite writes nothing and fails with ERROR_WRITE_FAULT (not reset by
// Os2ClearFaults).
void DosFaultWrites(ULONG cFail);
// WinOpenClipbrd returns FALSE.
void PmFaultClipboardOpens(ULONG cFail);
// All of the above back to 0.
void Os2ClearFaults(void);

#endif
