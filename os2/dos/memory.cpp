// Memory blocks: committed, zero-filled, tracked so that a stale or foreign
// pointer given to DosFreeMem fails instead of corrupting the heap.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "os2/os2fault.h"
#include "os2/os2int.h"

namespace {
std::mutex g_lock;
std::unordered_map<const void *, ULONG> &Blocks() {
  static auto *blocks = new std::unordered_map<const void *, ULONG>;
  return *blocks;
}
std::atomic<ULONG> g_failAllocs{0};

APIRET Allocate(PPVOID ppb, ULONG cb, const char *name, bool fWhole = false) {
  OS2_TRACE("%s(cb=%u)", name, cb);
  if (ppb == nullptr || cb == 0) return ERROR_INVALID_PARAMETER;
  *ppb = nullptr;
  if (os2::TakeFault(g_failAllocs)) return ERROR_NOT_ENOUGH_MEMORY;
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  void *p = calloc(1, cb);
  if (p == nullptr) {
    rc = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    // A shared block is given to the clipboard, so it is written whole.
    if (fWhole) os2::TakePagesSideBySide(p, cb);
    std::lock_guard<std::mutex> hold(g_lock);
    Blocks()[p] = cb;
    *ppb = p;
  }
  os2::AllowKill(old);
  return rc;
}
}  // namespace

void os2::TakePagesSideBySide(void *pv, size_t cb) {
  const size_t kMin = 4 << 20;
  if (cb < kMin) return;
  const size_t cbPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t cThreads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  const size_t cSlices = std::min(cThreads, cb / (kMin / 4));
  auto take = [=](size_t k) {
    volatile char *p = static_cast<char *>(pv);
    const size_t e = k + 1 == cSlices ? cb : cb / cSlices * (k + 1);
    for (size_t i = cb / cSlices * k; i < e; i += cbPage) p[i] = 0;
  };
  std::vector<std::thread> threads;
  for (size_t k = 1; k < cSlices; ++k) threads.emplace_back(take, k);
  take(0);
  for (std::thread &t : threads) t.join();
}

void DosFaultAllocs(ULONG cFail) { g_failAllocs = cFail; }

__attribute__((noinline)) static APIRET DosAllocMemBody(PPVOID ppb, ULONG cb, ULONG flag) {
  (void)flag;
  return Allocate(ppb, cb, "DosAllocMem");
}

__attribute__((noinline)) static APIRET DosAllocSharedMemBody(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag) {
  (void)flag;
  if (pszName != nullptr) return os2::NotSupported("DosAllocSharedMem with a name");
  return Allocate(ppb, cb, "DosAllocSharedMem", true);
}

__attribute__((noinline)) static APIRET DosFreeMemBody(PVOID pb) {
  OS2_TRACE("DosFreeMem(%p)", pb);
  int old = os2::DeferKill();
  bool found;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    found = Blocks().erase(pb) == 1;
  }
  if (found) free(pb);
  os2::AllowKill(old);
  return found ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

__attribute__((noinline)) static ULONG DosXQueryMemSizeBody(const void *pb) {
  int old = os2::DeferKill();
  ULONG cb = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Blocks().find(pb);
    if (it != Blocks().end()) cb = it->second;
  }
  os2::AllowKill(old);
  return cb;
}

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
  int old = os2::DeferKill();
  APIRET rc = DosAllocMemBody(ppb, cb, flag);
  os2::AllowKill(old);
  return rc;
}

APIRET DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag) {
  int old = os2::DeferKill();
  APIRET rc = DosAllocSharedMemBody(ppb, pszName, cb, flag);
  os2::AllowKill(old);
  return rc;
}

APIRET DosFreeMem(PVOID pb) {
  int old = os2::DeferKill();
  APIRET rc = DosFreeMemBody(pb);
  os2::AllowKill(old);
  return rc;
}

ULONG DosXQueryMemSize(const void *pb) {
  int old = os2::DeferKill();
  ULONG rc = DosXQueryMemSizeBody(pb);
  os2::AllowKill(old);
  return rc;
}
