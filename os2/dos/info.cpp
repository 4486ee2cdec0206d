// Process and thread information, the current directory and the beep.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "os2/os2int.h"

namespace os2 {
// Answers queries about the process, the thread and the current directory, and sounds the beep.
// Each entry point defers kills around a body that does the work. The beep goes to the function
// stored in this pointer, or to the terminal bell while it is null.
std::atomic<void (*)(ULONG, ULONG)> g_pfnBeep{nullptr};
}

__attribute__((noinline)) static APIRET DosGetInfoBlocksBody(PTIB *pptib, PPIB *pppib) {
  OS2_TRACE("DosGetInfoBlocks()");
  // One block for the whole process, refilled on each request. Callers get a pointer to it and
  // must not free it.
  static PIB pib;
  if (pppib != nullptr) {
    pib.pib_ulpid = static_cast<ULONG>(getpid());
    pib.pib_ulppid = static_cast<ULONG>(getppid());
    *pppib = &pib;
  }
  if (pptib != nullptr) *pptib = Os2CurrentTib();
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosQueryCurrentDiskBody(PULONG pdisknum, PULONG plogical) {
  OS2_TRACE("DosQueryCurrentDisk()");
  // There are no drive letters here, so the disk number and the drive map are both reported as
  // zero.
  if (pdisknum == nullptr || plogical == nullptr) return ERROR_INVALID_PARAMETER;
  *pdisknum = 0;
  *plogical = 0;
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosQueryCurrentDirBody(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  OS2_TRACE("DosQueryCurrentDir(%u)", disknum);
  if (pcbBuf == nullptr) return ERROR_INVALID_PARAMETER;
  std::string dir;
  // getcwd fails with ERANGE while the buffer is too small, so it doubles from 256 bytes. The last
  // try is 2 MiB; other errors end at once.
  for (size_t cb = 256;; cb *= 2) {
    std::string buf(cb, '\0');
    if (getcwd(buf.data(), cb) != nullptr) {
      dir.assign(buf.c_str());
      break;
    }
    if (errno != ERANGE || cb > (1u << 20)) return ERROR_PATH_NOT_FOUND;
  }
  ULONG need = static_cast<ULONG>(dir.size() + 1);
  // The length includes the terminator: /home/a needs 8. A null buffer serves to ask for the size.
  if (pBuf == nullptr || *pcbBuf < need) {
    *pcbBuf = need;
    return ERROR_BUFFER_OVERFLOW;
  }
  memcpy(pBuf, dir.c_str(), need);
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosBeepBody(ULONG frequency, ULONG duration) {
  OS2_TRACE("DosBeep(%u, %u)", frequency, duration);
  // Accepts 37 to 32767, both included.
  if (frequency < 0x25 || frequency > 0x7FFF) return ERROR_INVALID_PARAMETER;
  if (os2::g_pfnBeep.load() != nullptr) {
    (*os2::g_pfnBeep.load())(frequency, duration);
  } else {
    // The bell has neither pitch nor length, so both arguments are dropped.
    fputc('\a', stderr);
    fflush(stderr);
  }
  return NO_ERROR;
}

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosGetInfoBlocks(PTIB *pptib, PPIB *pppib) {
  int old = os2::DeferKill();
  APIRET rc = DosGetInfoBlocksBody(pptib, pppib);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  int old = os2::DeferKill();
  APIRET rc = DosQueryCurrentDiskBody(pdisknum, plogical);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  int old = os2::DeferKill();
  APIRET rc = DosQueryCurrentDirBody(disknum, pBuf, pcbBuf);
  os2::AllowKill(old);
  return rc;
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
  int old = os2::DeferKill();
  APIRET rc = DosBeepBody(frequency, duration);
  os2::AllowKill(old);
  return rc;
}
