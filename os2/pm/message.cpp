// Anchor blocks, message queues, sending and posting, and the message loop.
#include <time.h>

#include <cstdio>

#include "os2/pm/pmint.h"

namespace pm {

// Carries messages and calls between threads and runs the message loop. A thread owns at most one
// Queue, held in ThisQueue; others add to its posted or calls list and wake it, and the owner
// takes the work out in GetMessage. S().tableLock guards the window and queue tables and is taken
// before a queue's own lock, so a queue found there stays alive during a post. Send calls the
// window procedure directly on the owning thread and otherwise waits in RunOn, so a thread that
// stops fetching messages blocks its senders. WinInitialize must succeed before WinCreateMsgQueue.
State &S() {
  static auto *state = new State;
  return *state;
}
// Returns a reference so that creating and destroying a queue can set the slot; it is null on a
// thread without a queue.
Queue *&ThisQueue() {
  static thread_local Queue *queue = nullptr;
  return queue;
}

namespace {
HMQ g_nextHmq = 1;

// Monotonic, so changes to the wall clock don't disturb message times. 12 s and 345678901 ns give
// 12345.
ULONG NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONG>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Two zeros mean no filter; otherwise both ends are included.
bool InRange(ULONG msg, ULONG first, ULONG last) {
  if (first == 0 && last == 0) return true;
  return msg >= first && msg <= last;
}

struct SendArgs {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  MRESULT result;
};

// Runs on the receiving thread. The handle is looked up afresh because the window may have been
// destroyed while the call was queued; the sender then gets a null result.
void SendHere(void *pv) {
  auto *a = static_cast<SendArgs *>(pv);
  Window *w = Find(a->hwnd);
  a->result = w ? Send(w, a->msg, a->mp1, a->mp2) : nullptr;
}

void BeepToDriver(ULONG frequency, ULONG duration) {
  if (const PMDRIVER *d = Drv()) d->beep(frequency, duration);
}

// The one wait of every queue: on the user-interface thread the driver runs
// the desktop's events meanwhile; elsewhere the thread sleeps.
void WaitForWork(Queue *q) {
  // The woken flag is kept under q->m, so a wake that comes before the wait is not lost.
  std::unique_lock<std::mutex> hold(q->m);
  if (S().fDriverPumps && pthread_equal(pthread_self(), S().uiThread)) {
    while (!q->woken) {
      // The lock is released while the driver pumps, since WakeQueue needs it to set the flag.
      hold.unlock();
      Drv()->pumpEvents();
      hold.lock();
    }
  } else {
    q->cv.wait(hold, [q] { return q->woken; });
  }
  // One wake may stand for several items; GetMessage scans the lists again afterwards, so a single
  // flag is enough.
  q->woken = false;
}
}  // namespace

// The text sits in a buffer of the calling thread and may be overwritten by that thread's next
// call.
const char *Name(ULONG msg) {
  static thread_local char buf[32];
  return os2::MessageName(msg, buf, sizeof buf);
}

void WakeQueue(Queue *q) {
  {
    std::lock_guard<std::mutex> hold(q->m);
    q->woken = true;
  }
  // Wakes everyone, because threads waiting in RunOn for a call to finish share this condition
  // variable with the queue's owner.
  q->cv.notify_all();
  // The user-interface thread may be inside pumpEvents, where the condition variable doesn't reach
  // it.
  if (S().fDriverPumps) Drv()->wakeUp();
}

// A window without a queue counts as belonging to whichever thread asks.
bool IsOwnThread(const Window *w) { return w->mq == nullptr || w->mq == ThisQueue(); }

MRESULT Send(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!IsOwnThread(w)) {
    // The arguments can live on this stack because RunOn doesn't return while the call is
    // outstanding. If the queue no longer exists, the result stays null.
    SendArgs a{w->hwnd, msg, mp1, mp2, nullptr};
    RunOn(w->mq, SendHere, &a);
    return a.result;
  }
  OS2_TRACE("send %s to 0x%X (mp1=%p, mp2=%p)", Name(msg), w->hwnd, mp1, mp2);
  if (w->pfn == nullptr) return nullptr;
  return w->pfn(w->hwnd, msg, mp1, mp2);
}

bool Post(Queue *q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Called with the table locked, so q stays alive.
  {
    std::lock_guard<std::mutex> hold(q->m);
    QMSG qmsg{hwnd, msg, mp1, mp2, NowMs(), {0, 0}, 0};
    q->posted.push_back(qmsg);
  }
  WakeQueue(q);
  return true;
}

// Queues a call without waiting for it. The pointer q is only compared with the live queues until
// it is found, so a stale one is not followed. On false nothing was queued and pv is still the
// caller's to release.
bool PostCall(Queue *q, void (*pfn)(void *), void *pv) {
  int old = os2::DeferKill();
  bool known = false;
  {
    std::lock_guard<std::mutex> table(S().tableLock);
    for (Queue *each : S().queues) known = known || each == q;
    if (known) {
      auto *call = new Call{pfn, pv};
      // Marks the call as heap-owned: whoever takes it off the queue deletes it instead of setting
      // done.
      call->posted = true;
      {
        std::lock_guard<std::mutex> hold(q->m);
        q->calls.push_back(call);
      }
      WakeQueue(q);
    }
  }
  os2::AllowKill(old);
  return known;
}

// Runs pfn on the queue's thread and waits for it. On the own thread, or with no queue, it runs
// directly, since waiting for oneself would never end. For a queue that no longer exists it
// returns without running pfn, so callers preset their result.
void RunOn(Queue *q, void (*pfn)(void *), void *pv) {
  if (q == ThisQueue() || q == nullptr) {
    pfn(pv);
    return;
  }
  int old = os2::DeferKill();
  // Lives on this stack, so the function must not leave before done is set.
  Call call{pfn, pv};
  bool known = false;
  {
    std::lock_guard<std::mutex> table(S().tableLock);
    for (Queue *each : S().queues) known = known || each == q;
    if (known) {
      {
        std::lock_guard<std::mutex> hold(q->m);
        q->calls.push_back(&call);
      }
      WakeQueue(q);
    }
  }
  if (known) {
    std::unique_lock<std::mutex> hold(q->m);
    // WinDestroyMsgQueue also sets done, without running the call, so that the caller isn't left
    // waiting.
    q->cv.wait(hold, [&] { return call.done; });
  }
  os2::AllowKill(old);
}

// Serves queued calls first, then posted messages, then paints. With wait it returns once it has a
// message; without, it returns false when nothing matches. With remove false the message stays for
// the next fetch.
bool GetMessage(Queue *q, PQMSG pqmsg, ULONG first, ULONG last, bool remove, bool wait) {
  for (;;) {
    std::unique_lock<std::mutex> hold(q->m);
    if (!q->calls.empty()) {
      Call *c = q->calls.front();
      q->calls.pop_front();
      // The call runs unlocked because it may itself post to this queue.
      hold.unlock();
      c->pfn(c->pv);
      hold.lock();
      if (c->posted)
        delete c;
      else
        c->done = true;
      q->cv.notify_all();
      if (wait) {
        // Back to the loop with WM_NULL, so that a modal loop sees what the call
        // changed (an answered box, a dismissed dialog).
        *pqmsg = QMSG{NULLHANDLE, WM_NULL, nullptr, nullptr, NowMs(), {0, 0}, 0};
        return true;
      }
      continue;
    }
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      // WM_QUIT passes any filter, so a loop that fetches just a narrow range can still end.
      if (it->msg == WM_QUIT || InRange(it->msg, first, last)) {
        *pqmsg = *it;
        if (remove) q->posted.erase(it);
        return true;
      }
    }
    hold.unlock();
    if (InRange(WM_PAINT, first, last)) {
      // Paint messages are not stored but made from the list of invalid windows. Entries of
      // vanished windows are dropped; a hidden window keeps its entry until it is visible.
      for (auto it = q->invalid.begin(); it != q->invalid.end();) {
        Window *w = Find(*it);
        if (w == nullptr) {
          it = q->invalid.erase(it);
          continue;
        }
        if (IsVisible(w)) {
          *pqmsg = QMSG{w->hwnd, WM_PAINT, nullptr, nullptr, NowMs(), {0, 0}, 0};
          if (remove) q->invalid.erase(it);
          return true;
        }
        ++it;
      }
    }
    if (!wait) return false;
    hold.lock();
    // The lock was released during the paint scan, so work that arrived meanwhile is picked up
    // before blocking.
    if (!q->calls.empty() || !q->posted.empty()) continue;
    // Announces to threads waiting on q->cv that this queue has run out of work.
    q->blocked = true;
    q->cv.notify_all();
    hold.unlock();
    WaitForWork(q);
    hold.lock();
    q->blocked = false;
  }
}

}  // namespace pm

using namespace pm;

HAB WinInitialize(ULONG flOptions) {
  OS2_TRACE("WinInitialize(0x%X)", flOptions);
  State &s = S();
  // Calls nest through cInit: the first opens the driver and makes the desktop, later ones just
  // count up. The count rises after success alone, so a failed attempt can be repeated.
  if (s.cInit == 0 && ChosenDriver() == nullptr) {
    OS2_TRACE("WinInitialize: no display driver was selected");
    return NULLHANDLE;
  }
  if (s.cInit == 0) {
    // The thread making the first call becomes the user-interface thread, the one on which
    // WaitForWork pumps the driver.
    s.uiThread = pthread_self();
    // The program says so to its user; the trace names the driver.
    if (!s.driver->open()) {
      OS2_TRACE("WinInitialize: driver \"%s\" could not open a display", s.driver->pszName);
      return NULLHANDLE;
    }
    LONG cx = 1024, cy = 768;
    s.driver->queryScreenSize(&cx, &cy);
    auto *d = new Window;
    d->kind = Kind::Desktop;
    d->cls = "#32766";
    d->style = WS_VISIBLE;
    d->cx = cx;
    d->cy = cy;
    {
      std::lock_guard<std::mutex> hold(s.tableLock);
      d->hwnd = s.nextHwnd++;
      s.windows[d->hwnd] = d;
    }
    s.desktop = d->hwnd;
    s.pointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    os2::g_pfnBeep = BeepToDriver;
  }
  ++s.cInit;
  return 1;
}

BOOL WinTerminate(HAB hab) {
  OS2_TRACE("WinTerminate(%u)", hab);
  State &s = S();
  if (hab == 0 || s.cInit == 0) return FALSE;
  // An inner WinTerminate only lowers the count; the last one tears down.
  if (--s.cInit > 0) return TRUE;
  Window *d = Find(s.desktop);
  if (d != nullptr) {
    // A copy, so that destroying windows can't disturb the iteration.
    std::vector<HWND> tops = d->children;
    for (HWND h : tops) WinDestroyWindow(h);
    std::lock_guard<std::mutex> hold(s.tableLock);
    s.windows.erase(d->hwnd);
    delete d;
  }
  s.desktop = 0;
  s.active = s.focus = 0;
  ClipboardReset();
  MessageBoxesReset();
  os2::g_pfnBeep = nullptr;
  s.driver->close();
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
  OS2_TRACE("WinCreateMsgQueue(%u, %d)", hab, cmsg);
  State &s = S();
  // A second queue on the same thread is refused.
  if (hab == 0 || s.cInit == 0 || ThisQueue() != nullptr) return NULLHANDLE;
  auto *q = new Queue;
  q->thread = pthread_self();
  {
    std::lock_guard<std::mutex> hold(s.tableLock);
    q->hmq = g_nextHmq++;
    s.queues.push_back(q);
    // The first queue becomes the main queue, to which the message box functions send their calls.
    if (s.mainQueue == nullptr) s.mainQueue = q;
  }
  s.mainQueueCv.notify_all();
  ThisQueue() = q;
  return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  OS2_TRACE("WinDestroyMsgQueue(%u)", hmq);
  State &s = S();
  Queue *q = ThisQueue();
  // A thread can destroy just its own queue.
  if (q == nullptr || q->hmq != hmq) return FALSE;
  std::vector<HWND> mine;
  {
    std::lock_guard<std::mutex> hold(s.tableLock);
    // Handles are collected under the lock and the windows destroyed after it is released. Only
    // direct children of the desktop are listed.
    for (auto &kv : s.windows)
      if (kv.second->mq == q && kv.second->parent == s.desktop) mine.push_back(kv.first);
  }
  for (HWND h : mine) WinDestroyWindow(h);
  {
    std::lock_guard<std::mutex> hold(s.tableLock);
    for (auto it = s.queues.begin(); it != s.queues.end(); ++it)
      if (*it == q) {
        s.queues.erase(it);
        break;
      }
    if (s.mainQueue == q) s.mainQueue = nullptr;
    std::lock_guard<std::mutex> qhold(q->m);
    for (Call *c : q->calls)
      if (c->posted)
        delete c;  // its data leaks: the thread it was for is gone
      else
        c->done = true;
    q->calls.clear();
    q->cv.notify_all();
  }
  ThisQueue() = nullptr;
  // Kept, not freed: a caller woken above may still be leaving q->m.
  std::lock_guard<std::mutex> hold(s.tableLock);
  s.deadQueues.push_back(q);
  return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  OS2_TRACE("WinSendMsg(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  // Messages sent to the desktop or an unknown handle are dropped with a null result.
  if (w == nullptr || w->kind == Kind::Desktop) return nullptr;
  return Send(w, msg, mp1, mp2);
}

__attribute__((noinline)) static BOOL WinPostMsgBody(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  OS2_TRACE("post %s to 0x%X (mp1=%p, mp2=%p)", Name(msg), hwnd, mp1, mp2);
  int old = os2::DeferKill();
  BOOL ok = FALSE;
  {
    std::lock_guard<std::mutex> hold(S().tableLock);
    Queue *q = nullptr;
    if (hwnd == NULLHANDLE) {
      // Without a window the message goes to the calling thread's own queue, and fails if it has
      // none.
      q = ThisQueue();
    } else {
      auto it = S().windows.find(hwnd);
      // A window being destroyed takes no more posts.
      if (it != S().windows.end() && !it->second->destroying) q = it->second->mq;
    }
    if (q != nullptr) ok = Post(q, hwnd, msg, mp1, mp2);
  }
  os2::AllowKill(old);
  return ok;
}

__attribute__((noinline)) static BOOL WinPostQueueMsgBody(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  OS2_TRACE("post %s to queue %u", Name(msg), hmq);
  int old = os2::DeferKill();
  BOOL ok = FALSE;
  {
    std::lock_guard<std::mutex> hold(S().tableLock);
    for (Queue *q : S().queues)
      if (q->hmq == hmq) ok = Post(q, NULLHANDLE, msg, mp1, mp2);
  }
  os2::AllowKill(old);
  return ok;
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
  OS2_TRACE("WinGetMsg(0x%X)", static_cast<unsigned>(hab));
  if (hab == 0 || pqmsg == nullptr || ThisQueue() == nullptr) return FALSE;
  if (hwndFilter != NULLHANDLE) {
    os2::NotSupported("WinGetMsg with a window filter");
    return FALSE;
  }
  GetMessage(ThisQueue(), pqmsg, msgFilterFirst, msgFilterLast, true, true);
  // FALSE means WM_QUIT, but also bad arguments or a thread without a queue.
  return pqmsg->msg != WM_QUIT;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl) {
  if (hab == 0 || pqmsg == nullptr || ThisQueue() == nullptr) return FALSE;
  if (hwndFilter != NULLHANDLE) {
    os2::NotSupported("WinPeekMsg with a window filter");
    return FALSE;
  }
  // Unlike WinGetMsg this returns TRUE for WM_QUIT, so the caller must check the message itself.
  return GetMessage(ThisQueue(), pqmsg, msgFilterFirst, msgFilterLast, (fl & PM_REMOVE) != 0, false);
}

MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg) {
  OS2_TRACE("WinDispatchMsg(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  if (pqmsg == nullptr) return nullptr;
  Window *w = Find(pqmsg->hwnd);
  // A message is dispatched just on the window's own thread; a window destroyed since the message
  // was queued is skipped.
  if (w == nullptr || !IsOwnThread(w)) return nullptr;
  OS2_TRACE("dispatch %s to 0x%X", Name(pqmsg->msg), pqmsg->hwnd);
  return w->pfn ? w->pfn(w->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2) : nullptr;
}

ULONG WinStartTimer(HAB, HWND, ULONG, ULONG) {
  OS2_TRACE("WinStartTimer()");
  os2::NotSupported("WinStartTimer");
  return 0;
}
BOOL WinStopTimer(HAB, HWND, ULONG) {
  OS2_TRACE("WinStopTimer()");
  os2::NotSupported("WinStopTimer");
  return FALSE;
}

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  int old = os2::DeferKill();
  BOOL rc = WinPostMsgBody(hwnd, msg, mp1, mp2);
  os2::AllowKill(old);
  return rc;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  int old = os2::DeferKill();
  BOOL rc = WinPostQueueMsgBody(hmq, msg, mp1, mp2);
  os2::AllowKill(old);
  return rc;
}
