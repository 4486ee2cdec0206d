// Threads on POSIX threads, killed by asynchronous cancellation. A thread's
// entry stays in the table until it has ended, and the thread detaches itself
// only when it leaves the table, so the pthread_t that DosKillThread cancels
// (under the same lock) is always still valid.
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "os2/dos/dosint.h"
#include "os2/os2fault.h"
#include "os2/os2int.h"

namespace {

const size_t kMinStack = 256 * 1024;
// How long a kill waits for a thread held in a platform call: the user
// interface that kills a worker must never freeze.
const auto kKillWait = std::chrono::seconds(3);

struct ThreadEntry {
  pthread_t thread;
  PFNTHREAD pfn;
  ULONG param;
  TID tid;
  bool killed;
  bool mustComplete;  // in a must-complete section: a kill waits for its end
};

// Never destroyed: threads may still be ending while the process exits.
std::mutex &g_lock = *new std::mutex;
std::condition_variable &g_ended = *new std::condition_variable;
std::map<TID, ThreadEntry *> &Table() {
  static auto *table = new std::map<TID, ThreadEntry *>;
  return *table;
}
TID g_nextTid = 2;  // 1 is the process's first thread
std::atomic<ULONG> g_failCreates{0};

thread_local TIB2 t_tib2;
thread_local TIB t_tib;
thread_local bool t_tibReady = false;

// Marks the end however the thread ends: return, DosExit or a kill. A key's
// destructor rather than a C++ one: ThreadMain must have nothing to unwind, as
// an asynchronous kill landing between calls in a frame with cleanups would end
// the process.
pthread_key_t g_endKey;
pthread_once_t g_endKeyOnce = PTHREAD_ONCE_INIT;

void ThreadEnded(void *pv) {
  auto *entry = static_cast<ThreadEntry *>(pv);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  // Only DosKillThread sets it, under the lock, before cancelling.
  if (__atomic_load_n(&entry->killed, __ATOMIC_ACQUIRE)) os2::CloseFilesOfThread(entry->tid);
  std::lock_guard<std::mutex> hold(g_lock);
  Table().erase(entry->tid);
  pthread_detach(pthread_self());
  delete entry;
  g_ended.notify_all();
}

void MakeEndKey() { pthread_key_create(&g_endKey, ThreadEnded); }

void *ThreadMain(void *pv) {
  auto *entry = static_cast<ThreadEntry *>(pv);
  pthread_setspecific(g_endKey, entry);
  t_tib2.tib2_ultid = entry->tid;
  t_tib.tib_ptib2 = &t_tib2;
  t_tib.tib_ordinal = entry->tid;
  t_tibReady = true;
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
  entry->pfn(entry->param);
  return nullptr;
}

// The lock of the critical section and this thread's depth in it; while inside,
// a kill waits.
pthread_mutex_t g_critSec = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
thread_local int t_critDepth = 0;
thread_local int t_critOldState = 0;  // as DeferKill gave it

// This thread's depth in must-complete sections, and its kill state before.
thread_local ULONG t_mustDepth = 0;
thread_local int t_mustOldState = 0;

// Tells a killer that this thread (one of ours, not the process's first) is
// in a must-complete section.
void MarkMustComplete(bool fInside) {
  pthread_once(&g_endKeyOnce, MakeEndKey);
  if (auto *entry = static_cast<ThreadEntry *>(pthread_getspecific(g_endKey)))
    __atomic_store_n(&entry->mustComplete, fInside, __ATOMIC_RELEASE);
}

}  // namespace

void DosFaultThreadCreates(ULONG cFail) { g_failCreates = cFail; }

TID Os2CurrentTid() {
  if (!t_tibReady) {
    t_tib2.tib2_ultid = 1;
    t_tib.tib_ptib2 = &t_tib2;
    t_tib.tib_ordinal = 1;
    t_tibReady = true;
  }
  return t_tib2.tib2_ultid;
}

PTIB Os2CurrentTib() {
  Os2CurrentTid();
  return &t_tib;
}

__attribute__((noinline)) static APIRET DosCreateThreadBody(PTID ptid, PFNTHREAD pfn, ULONG ulParam, ULONG flag, ULONG cbStack) {
  OS2_TRACE("DosCreateThread(pfn=%p, param=%u, flag=%u, cbStack=%u)", (void *)pfn, ulParam, flag,
            cbStack);
  if (ptid == nullptr || pfn == nullptr) return ERROR_INVALID_PARAMETER;
  if (flag & CREATE_SUSPENDED) return os2::NotSupported("DosCreateThread(CREATE_SUSPENDED)");
  if (os2::TakeFault(g_failCreates)) return ERROR_MAX_THRDS_REACHED;
  pthread_once(&g_endKeyOnce, MakeEndKey);
  int old = os2::DeferKill();
  auto *entry = new ThreadEntry;
  entry->pfn = pfn;
  entry->param = ulParam;
  entry->killed = false;
  entry->mustComplete = false;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t cb = cbStack;
  if (cb < kMinStack) cb = kMinStack;
  pthread_attr_setstacksize(&attr, cb);
  APIRET rc = NO_ERROR;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    entry->tid = g_nextTid++;
    Table()[entry->tid] = entry;
    *ptid = entry->tid;
    if (pthread_create(&entry->thread, &attr, ThreadMain, entry) != 0) {
      Table().erase(entry->tid);
      delete entry;
      *ptid = 0;
      rc = ERROR_MAX_THRDS_REACHED;
    }
  }
  pthread_attr_destroy(&attr);
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosKillThreadBody(TID tid) {
  OS2_TRACE("DosKillThread(%u)", tid);
  if (tid == Os2CurrentTid()) return ERROR_INVALID_THREADID;
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  {
    std::unique_lock<std::mutex> hold(g_lock);
    auto it = Table().find(tid);
    if (it == Table().end()) {
      rc = ERROR_INVALID_THREADID;
    } else {
      ThreadEntry *entry = it->second;
      __atomic_store_n(&entry->killed, true, __ATOMIC_RELEASE);
      pthread_cancel(entry->thread);
      // Bounded, but not for a must-complete section: it ends where it leaves that.
      while (!g_ended.wait_for(hold, kKillWait, [&] { return Table().find(tid) == Table().end(); }))
        if (!__atomic_load_n(&entry->mustComplete, __ATOMIC_ACQUIRE)) {
          rc = ERROR_TIMEOUT;
          break;
        }
    }
  }
  os2::AllowKill(old);
  return rc;
}

void DosExit(ULONG ulAction, ULONG ulResult) {
  os2::DeferKill();  // the exit itself unwinds; nothing may cut into the trace
  OS2_TRACE("DosExit(%u, %u)", ulAction, ulResult);
  if (ulAction == EXIT_PROCESS) exit(static_cast<int>(ulResult));
  pthread_exit(nullptr);
}

APIRET DosSleep(ULONG msec) {
  int old = os2::DeferKill();
  OS2_TRACE("DosSleep(%u)", msec);
  os2::AllowKill(old);
  struct timespec ts;
  ts.tv_sec = msec / 1000;
  ts.tv_nsec = static_cast<long>(msec % 1000) * 1000000L;
  if (msec == 0) {
    sched_yield();
    return NO_ERROR;
  }
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  return NO_ERROR;
}

APIRET DosEnterCritSec(void) {
  int old = os2::DeferKill();
  OS2_TRACE("DosEnterCritSec()");
  pthread_mutex_lock(&g_critSec);
  if (t_critDepth++ == 0) t_critOldState = old;
  return NO_ERROR;
}

APIRET DosExitCritSec(void) {
  OS2_TRACE("DosExitCritSec()");
  if (t_critDepth == 0) return ERROR_INVALID_FUNCTION;
  int restore = --t_critDepth == 0 ? t_critOldState : os2::DeferKill();
  pthread_mutex_unlock(&g_critSec);
  os2::AllowKill(restore);
  return NO_ERROR;
}

APIRET DosEnterMustComplete(PULONG pulNesting) {
  int old = os2::DeferKill();
  OS2_TRACE("DosEnterMustComplete()");
  if (t_mustDepth++ == 0) {
    t_mustOldState = old;
    MarkMustComplete(true);
  }
  if (pulNesting) *pulNesting = t_mustDepth;
  return NO_ERROR;
}

APIRET DosExitMustComplete(PULONG pulNesting) {
  OS2_TRACE("DosExitMustComplete()");
  if (t_mustDepth == 0) return ERROR_INVALID_FUNCTION;
  int restore = os2::DeferKill();
  if (--t_mustDepth == 0) {
    restore = t_mustOldState;
    MarkMustComplete(false);
  }
  if (pulNesting) *pulNesting = t_mustDepth;
  // A kill that waited lands here.
  os2::AllowKill(restore);
  return NO_ERROR;
}

APIRET DosWaitThread(PTID, ULONG) { return os2::NotSupported("DosWaitThread"); }

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG ulParam, ULONG flag, ULONG cbStack) {
  int old = os2::DeferKill();
  APIRET rc = DosCreateThreadBody(ptid, pfn, ulParam, flag, cbStack);
  os2::AllowKill(old);
  return rc;
}

APIRET DosKillThread(TID tid) {
  int old = os2::DeferKill();
  APIRET rc = DosKillThreadBody(tid);
  os2::AllowKill(old);
  return rc;
}
