// Shared internals of the platform layer: tracing, loud stubs, kill deferral.
#ifndef OS2_OS2INT_H
#define OS2_OS2INT_H

#include <pthread.h>

#include <atomic>

#include "os2/os2.h"

namespace os2 {

bool TraceOn();
void TraceLine(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
const char *MessageName(ULONG msg, char *buf, size_t cb);
// Prints "os2: <name> is not supported" once per call site and returns the code.
ULONG NotSupported(const char *name);

// A kill (asynchronous cancellation) must never land while a platform call holds
// a lock or is half-way through changing shared state. Deferring switches the
// type to deferred as well as disabling: a kill signal already on its way when
// the state changes is then only recorded (the signal handler looks at the type,
// not the state). Restoring is a plain call, not a destructor: a pending kill
// acts inside it and unwinds from there. The value keeps state and type.
inline int DeferKill() {
  int type = 0, state = 0;
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
  return state | (type << 4);
}
inline void AllowKill(int old) {
  pthread_setcancelstate(old & 0xF, nullptr);
  pthread_setcanceltype(old >> 4, nullptr);
}
// The state part alone, for a wait that a kill may end (type stays deferred).
inline void AllowKillWhileWaiting(int old) { pthread_setcancelstate(old & 0xF, nullptr); }
inline void EndWaiting() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr); }

// Takes a big block's fresh pages up front, several threads at once: most of
// what the first copy into it costs. Writes a zero into each page, so only
// for a block that is zero or not yet written (os2/dos/memory.cpp).
void TakePagesSideBySide(void *pv, size_t cb);

// Fault injection: a counter of calls still to fail.
bool TakeFault(std::atomic<ULONG> &counter);

// Where DosBeep goes while a window system is open (set by pm).
extern std::atomic<void (*)(ULONG frequency, ULONG duration)> g_pfnBeep;

}  // namespace os2

TID Os2CurrentTid();
PTIB Os2CurrentTib();

#define OS2_TRACE(...)                      \
  do {                                      \
    if (::os2::TraceOn()) ::os2::TraceLine(__VA_ARGS__); \
  } while (0)

#endif
