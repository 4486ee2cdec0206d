// Named queues inside the process. A waiting reader may be killed: it waits in
// pthread_cond_wait with deferred cancellation (the one blocking call whose
// cancellation both glibc and the thread sanitizer unwind cleanly), and a
// cleanup handler gives the lock back.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "os2/dos/dosint.h"
#include "os2/os2int.h"

namespace {

// Passes small messages between threads of one process through named first-in, first-out queues.
// DosCreateQueue enters a queue in two maps, name to handle and handle to queue, which change
// together under g_lock. Writers append an Element and wake the readers; DosReadQueue takes the
// front one or waits on the queue's condition variable. Data pointers are handed from writer to
// reader as they are, neither copied nor freed. Closing marks the queue, wakes its readers and
// removes both entries, while shared pointers keep the object alive for calls still using it.
struct Element {
  REQUESTDATA request;
  ULONG cb;
  PVOID pv;
  BYTE priority;
};

// Everything but the key changes under g_lock. The last shared_ptr destroys it, which can be a
// reader's, after the handle is gone.
struct Queue {
  std::string key;
  std::deque<Element> elements;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;  // with g_lock
  // Needed because a thread may have found the queue before it was closed: Write and the read loop
  // test this after taking the lock.
  bool closed = false;
  ~Queue() { pthread_cond_destroy(&changed); }
};

// Called with g_lock held.
void WakeReaders(Queue *q) { pthread_cond_broadcast(&q->changed); }

// Cleanup handler for a reader killed in its wait: pthread_cond_wait takes the mutex again before
// handlers run, so it must be released here.
void Unlock(void *m) { pthread_mutex_unlock(static_cast<pthread_mutex_t *>(m)); }

std::mutex g_lock;
std::map<HQUEUE, std::shared_ptr<Queue>> &Handles() {
  static auto *handles = new std::map<HQUEUE, std::shared_ptr<Queue>>;
  return *handles;
}
std::map<std::string, HQUEUE> &Names() {
  static auto *names = new std::map<std::string, HQUEUE>;
  return *names;
}
HQUEUE g_nextHandle = 1;

bool MakeKey(PCSZ name, std::string *key) {
  static const char kPrefix[] = "\\QUEUES\\";
  if (name == nullptr) return false;
  key->clear();
  for (const char *p = name; *p; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key->push_back(c);
  }
  return key->size() > sizeof kPrefix - 1 && key->compare(0, sizeof kPrefix - 1, kPrefix) == 0;
}

std::shared_ptr<Queue> Find(HQUEUE hq) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Handles().find(hq);
  return it == Handles().end() ? nullptr : it->second;
}

// Call without g_lock, which it takes itself and which is not recursive.
APIRET Write(const std::shared_ptr<Queue> &q, PID pid, ULONG ulRequest, ULONG cb, PVOID pv,
             ULONG prio) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (q->closed) return ERROR_QUE_INVALID_HANDLE;
  // The priority is cut to a byte and handed to the reader, but does not affect the order.
  q->elements.push_back(Element{{pid, ulRequest}, cb, pv,
                                static_cast<BYTE>(prio)});
  // Wakes all waiting readers. One takes the element; the others find the queue empty and wait
  // again.
  WakeReaders(q.get());
  return NO_ERROR;
}

}  // namespace

__attribute__((noinline)) static APIRET DosCreateQueueBody(PHQUEUE phq, ULONG ulPriority, PCSZ pszName) {
  OS2_TRACE("DosCreateQueue(\"%s\", 0x%X)", pszName ? pszName : "(null)", ulPriority);
  if (phq == nullptr) return ERROR_INVALID_PARAMETER;
  *phq = 0;
  std::string key;
  if (!MakeKey(pszName, &key)) return ERROR_QUE_INVALID_NAME;
  if ((ulPriority & 3) != QUE_FIFO) return os2::NotSupported("DosCreateQueue other than QUE_FIFO");
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Names().count(key) != 0) {
      rc = ERROR_QUE_DUPLICATE;
    } else {
      auto q = std::make_shared<Queue>();
      q->key = key;
      HQUEUE hq = g_nextHandle++;
      Handles()[hq] = q;
      Names()[key] = hq;
      *phq = hq;
    }
  }
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosOpenQueueBody(PPID ppid, PHQUEUE phq, PCSZ pszName) {
  OS2_TRACE("DosOpenQueue(\"%s\")", pszName ? pszName : "(null)");
  std::string key;
  if (phq == nullptr || !MakeKey(pszName, &key)) return ERROR_QUE_INVALID_NAME;
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Names().find(key);
  if (it == Names().end()) return ERROR_QUE_NAME_NOT_EXIST;
  *phq = it->second;
  if (ppid != nullptr) *ppid = static_cast<PID>(getpid());
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosWriteQueueBody(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority) {
  OS2_TRACE("DosWriteQueue(%u, request=%u, cb=%u)", hq, ulRequest, cbData);
  int old = os2::DeferKill();
  auto q = Find(hq);
  APIRET rc = q ? Write(q, static_cast<PID>(getpid()), ulRequest, cbData, pbData, ulPriority)
                : ERROR_QUE_INVALID_HANDLE;
  // Dropped before kills are allowed again, as this may be the last reference and so destroy the
  // queue.
  q.reset();
  os2::AllowKill(old);
  return rc;
}

// outer: the caller's kill state, for the wait.
__attribute__((noinline)) static APIRET DosReadQueueBody(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf,
                    ULONG ulElement, BOOL32 fWait, PBYTE ppriority, HEV hsem, int outer) {
  OS2_TRACE("DosReadQueue(%u, wait=%u)", hq, fWait);
  (void)hsem;
  if (pRequest == nullptr || pcbData == nullptr || ppbuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (ulElement != 0) return os2::NotSupported("DosReadQueue of an element other than the first");
  int old = os2::DeferKill();
  auto q = Find(hq);
  APIRET rc = q ? NO_ERROR : ERROR_QUE_INVALID_HANDLE;
  if (q) {
    // pthread_cond_wait needs the raw mutex. It is locked by hand and not by a guard, because on a
    // kill the cleanup handler must release it.
    pthread_mutex_t *m = g_lock.native_handle();
    pthread_mutex_lock(m);
    for (;;) {
      // Tested before the elements, so what is unread at closing is not delivered.
      if (q->closed) {
        rc = ERROR_QUE_INVALID_HANDLE;
        break;
      }
      if (!q->elements.empty()) {
        Element e = q->elements.front();
        q->elements.pop_front();
        *pRequest = e.request;
        *pcbData = e.cb;
        *ppbuf = e.pv;
        if (ppriority != nullptr) *ppriority = e.priority;
        break;
      }
      if (fWait == DCWW_NOWAIT) {
        rc = ERROR_QUE_EMPTY;
        break;
      }
      // Uses the state from before DosReadQueue deferred kills. The local old was taken inside
      // that deferral, and with it a waiting reader could not be killed.
      os2::AllowKillWhileWaiting(outer);
      pthread_cleanup_push(Unlock, m);
      pthread_cond_wait(&q->changed, m);
      // Removes the handler without running it: after a normal wake the mutex is still needed for
      // the next round.
      pthread_cleanup_pop(0);
      os2::EndWaiting();
    }
    pthread_mutex_unlock(m);
  }
  q.reset();
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosCloseQueueBody(HQUEUE hq) {
  OS2_TRACE("DosCloseQueue(%u)", hq);
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Handles().find(hq);
    if (it == Handles().end()) {
      rc = ERROR_QUE_INVALID_HANDLE;
    } else {
      it->second->closed = true;
      WakeReaders(it->second.get());  // a waiting reader returns with an error
      // Erasing the name frees it for a new queue at once, even while readers are still leaving
      // this one.
      Names().erase(it->second->key);
      Handles().erase(it);
    }
  }
  os2::AllowKill(old);
  return rc;
}

namespace os2 {
bool WriteQueueByName(PCSZ pszName, PID pid, ULONG ulRequest, ULONG cb, PVOID pv) {
  std::string key;
  if (!MakeKey(pszName, &key)) return false;
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Names().find(key);
    if (it == Names().end()) return false;
    q = Handles()[it->second];
  }
  // The lock was released after the search, so the queue may have been closed since; Write then
  // refuses and the result is false.
  return Write(q, pid, ulRequest, cb, pv, 0) == NO_ERROR;
}
bool QueueExists(PCSZ pszName) {
  std::string key;
  if (!MakeKey(pszName, &key)) return false;
  std::lock_guard<std::mutex> hold(g_lock);
  // True only for the moment of the check: the queue may close before the caller acts on it.
  return Names().count(key) != 0;
}
}  // namespace os2

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosCreateQueue(PHQUEUE phq, ULONG ulPriority, PCSZ pszName) {
  int old = os2::DeferKill();
  APIRET rc = DosCreateQueueBody(phq, ulPriority, pszName);
  os2::AllowKill(old);
  return rc;
}

APIRET DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName) {
  int old = os2::DeferKill();
  APIRET rc = DosOpenQueueBody(ppid, phq, pszName);
  os2::AllowKill(old);
  return rc;
}

APIRET DosWriteQueue(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority) {
  int old = os2::DeferKill();
  APIRET rc = DosWriteQueueBody(hq, ulRequest, cbData, pbData, ulPriority);
  os2::AllowKill(old);
  return rc;
}

APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf,
                    ULONG ulElement, BOOL32 fWait, PBYTE ppriority, HEV hsem) {
  int old = os2::DeferKill();
  // Passes old on, the kill state to be restored while the body waits.
  APIRET rc = DosReadQueueBody(hq, pRequest, pcbData, ppbuf, ulElement, fWait, ppriority, hsem, old);
  os2::AllowKill(old);
  return rc;
}

APIRET DosCloseQueue(HQUEUE hq) {
  int old = os2::DeferKill();
  APIRET rc = DosCloseQueueBody(hq);
  os2::AllowKill(old);
  return rc;
}
