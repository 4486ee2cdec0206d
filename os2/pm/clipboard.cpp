// The clipboard: one opener at a time, CF_TEXT kept as our own copy, the
// desktop's clipboard behind it (through the driver), and the viewer.
#include <cstring>
#include <memory>

#include "os2/os2fault.h"
#include "os2/pm/pmint.h"

namespace pm {

namespace {
// A text's bytes and a NUL. New room is taken unfilled, its pages up front
// on several threads, so that a big text's copy into it does not stop at
// every page; it is kept while the next text fits.
class Bytes {
public:
  // Room for n bytes and a NUL; unset until Fit.
  char *Room(size_t n) {
    if (n + 1 > cb_) {
      p_.reset(new char[n + 1]);
      cb_ = n + 1;
      os2::TakePagesSideBySide(p_.get(), cb_);
    }
    return p_.get();
  }
  // The text written into the room, up to its first NUL within n bytes.
  void Fit(size_t n) {
    n_ = strnlen(p_.get(), n < cb_ ? n : cb_ - 1);
    p_[n_] = '\0';
  }
  void Assign(const char *p, size_t n) {
    memcpy(Room(n), p, n);
    p_[n] = '\0';
    n_ = n;
  }
  void Clear() {
    n_ = 0;
    if (p_) p_[0] = '\0';
  }
  void Release() {
    p_.reset();
    cb_ = n_ = 0;
  }
  const char *c_str() const { return p_ ? p_.get() : ""; }
  size_t size() const { return n_; }

private:
  std::unique_ptr<char[]> p_;
  size_t cb_ = 0, n_ = 0;
};

struct Clipboard {
  HWND viewer = 0;
  bool open = false;
  bool haveText = false;
  Bytes text;
  bool changed = false;        // by this program during the current opening
  bool desktopChanged = false; // by the desktop while it was open
  bool current = false;        // text is the desktop's, as of its last reported change
  bool pending = false;        // the driver is still reading the desktop: no text, no notice yet
  bool noAnswer = false;       // no text: its owner did not answer
  // Whose its last change was: this program's own write, or another
  // program's, made while changeActive was the active window (as the driver
  // saw it at that moment, whenever its text came); noticeActive is that of a
  // change heard while the clipboard was open.
  bool own = false;
  HWND changeActive = 0;
  HWND noticeActive = 0;
  // CF_DESKTOPTEXT, the desktop's own bytes behind text: asked of the driver
  // once per text (which lets go of a big one then) or put here, and kept
  // with the text.
  bool originalKnown = false;  // asked, or settled by what was put here
  bool haveOriginal = false;
  Bytes original;
};

Clipboard &C() {
  static auto *c = new Clipboard;
  return *c;
}
std::atomic<ULONG> g_failOpens{0};
std::atomic<ULONG> g_cChanges{0};  // closings that changed it, since the start

// No desktop text behind the clipboard text (known: none; else the driver is
// asked for it when it is wanted).
void ForgetOriginal(bool known) {
  Clipboard &c = C();
  c.originalKnown = known;
  c.haveOriginal = false;
  c.original.Release();  // its room too: a big one is not held beside the next text
}

// The desktop's text is read once per change: the driver reports every change
// another program makes, and what this program writes is what it holds.
void ReadDesktop() {
  Clipboard &c = C();
  const PMDRIVER *d = Drv();
  ForgetOriginal(false);
  LONG n = d ? d->queryClipboardText(nullptr, 0) : -1;
  c.pending = n == PMDRIVER_CLIPBOARD_PENDING;
  c.noAnswer = n == PMDRIVER_CLIPBOARD_NO_ANSWER;
  c.current = d != nullptr && !c.pending;  // pending: ask again at the next open
  if (n < 0) {
    c.haveText = false;
    c.text.Clear();
    return;
  }
  // Read into their places: a big text is not held twice on the way.
  const size_t cch = static_cast<size_t>(n);
  n = d->queryClipboardText(c.text.Room(cch), static_cast<ULONG>(cch + 1));
  c.haveText = n >= 0;
  c.text.Fit(n < 0 ? 0 : static_cast<size_t>(n));
}

void ReadDesktopIfChanged() {
  if (!C().current) ReadDesktop();
}

// A text still being read is announced once it is there.
void NotifyViewer() {
  if (C().pending) return;
  if (Window *v = Find(C().viewer)) Send(v, WM_DRAWCLIPBOARD, nullptr, nullptr);
}

void TakeDesktopChange(HWND hwndActive) {
  ReadDesktop();
  C().own = false;
  C().changeActive = hwndActive;
}

void DesktopChangedHere(void *pv) {
  Clipboard &c = C();
  if (S().cInit == 0) return;
  const HWND hwndActive = static_cast<HWND>(reinterpret_cast<uintptr_t>(pv));
  if (c.open) {
    c.desktopChanged = true;
    c.noticeActive = hwndActive;
    return;
  }
  TakeDesktopChange(hwndActive);
  NotifyViewer();
}
}  // namespace

void ClipboardWindowDestroyed(HWND hwnd) {
  if (C().viewer == hwnd) C().viewer = 0;
}

void ClipboardReset() {
  Clipboard &c = C();
  c = Clipboard{};
}

}  // namespace pm

using namespace pm;

void PmFaultClipboardOpens(ULONG cFail) { g_failOpens = cFail; }

void Os2ClearFaults(void) {
  DosFaultAllocs(0);
  DosFaultThreadCreates(0);
  DosFaultOpens(0);
  PmFaultClipboardOpens(0);
}

void PmDesktopClipboardChanged(HWND hwndActive) {
  Queue *q;
  {
    std::lock_guard<std::mutex> hold(S().tableLock);
    q = S().mainQueue;
  }
  if (q != nullptr) RunOn(q, DesktopChangedHere, reinterpret_cast<void *>(static_cast<uintptr_t>(hwndActive)));
}

void PmDesktopClipboardPending(void) { C().current = false; }

BOOL WinOpenClipbrd(HAB hab) {
  OS2_TRACE("WinOpenClipbrd(%u)", hab);
  Clipboard &c = C();
  if (hab == 0 || S().cInit == 0 || c.open) return FALSE;
  if (os2::TakeFault(g_failOpens)) return FALSE;
  c.open = true;
  c.changed = c.desktopChanged = false;
  ReadDesktopIfChanged();
  return TRUE;
}

BOOL WinCloseClipbrd(HAB hab) {
  OS2_TRACE("WinCloseClipbrd(%u)", hab);
  Clipboard &c = C();
  if (!c.open) return FALSE;
  c.open = false;
  bool notify = false;
  if (c.changed) {
    ++g_cChanges;
    // A desktop that did not take it holds something else: read it next time.
    // The desktop's own text where the program put it with its bytes.
    const bool fOriginal =
        c.haveText && c.haveOriginal && Drv()->writeClipboardOriginal(c.original.c_str(), c.text.c_str());
    if (!fOriginal) ForgetOriginal(true);
    c.current = fOriginal || Drv()->writeClipboardText(c.haveText ? c.text.c_str() : nullptr) != FALSE;
    // Ours once the desktop took it; else whatever the desktop holds, read
    // again at the next open, as a change made here and now.
    c.own = c.current;
    c.changeActive = S().active;
    notify = true;
  } else if (c.desktopChanged) {
    TakeDesktopChange(c.noticeActive);
    notify = true;
  }
  c.changed = c.desktopChanged = false;
  if (notify) NotifyViewer();
  return TRUE;
}

BOOL WinEmptyClipbrd(HAB hab) {
  OS2_TRACE("WinEmptyClipbrd(%u)", hab);
  Clipboard &c = C();
  if (!c.open) return FALSE;
  c.haveText = false;
  c.noAnswer = false;
  c.text.Clear();
  ForgetOriginal(true);
  c.changed = true;
  return TRUE;
}

BOOL WinSetClipbrdData(HAB hab, ULONG_PTR ulData, ULONG fmt, ULONG rgfFmtInfo) {
  OS2_TRACE("WinSetClipbrdData(%u, fmt %u, 0x%X)", hab, fmt, rgfFmtInfo);
  Clipboard &c = C();
  if (!c.open) return FALSE;
  if (fmt != CF_TEXT && fmt != CF_DESKTOPTEXT) {
    os2::NotSupported("WinSetClipbrdData of a format other than CF_TEXT");
    return FALSE;
  }
  const char *p = reinterpret_cast<const char *>(ulData);
  ULONG cb = DosXQueryMemSize(p);
  if (!(rgfFmtInfo & CFI_POINTER) || p == nullptr || cb == 0) return FALSE;
  if (fmt == CF_DESKTOPTEXT) {
    // It stands for a text: only beside one.
    if (!c.haveText) return FALSE;
    c.original.Assign(p, strnlen(p, cb));
    c.haveOriginal = c.originalKnown = true;
    c.changed = true;
    return TRUE;
  }
  c.text.Assign(p, strnlen(p, cb));
  c.haveText = true;
  ForgetOriginal(true);
  c.changed = true;
  return TRUE;
}

ULONG_PTR WinQueryClipbrdData(HAB hab, ULONG fmt) {
  OS2_TRACE("WinQueryClipbrdData(%u, fmt %u)", hab, fmt);
  Clipboard &c = C();
  if (c.open && fmt == CF_DESKTOPTEXT) {
    // The driver's, for the text it last gave (-1 when that is no longer so).
    if (!c.originalKnown && c.haveText && c.current) {
      c.originalKnown = true;
      const PMDRIVER *d = Drv();
      LONG n = d->queryClipboardOriginal(nullptr, 0);
      if (n >= 0) {
        const size_t cb = static_cast<size_t>(n);
        n = d->queryClipboardOriginal(c.original.Room(cb), static_cast<ULONG>(cb + 1));
      }
      c.haveOriginal = n >= 0;
      if (n >= 0)
        c.original.Fit(static_cast<size_t>(n));
      else
        c.original.Clear();
    }
    return c.haveOriginal ? reinterpret_cast<ULONG_PTR>(c.original.c_str()) : 0;
  }
  if (!c.open || fmt != CF_TEXT || !c.haveText) return 0;
  return reinterpret_cast<ULONG_PTR>(c.text.c_str());
}

ULONG PmQueryClipboardChanges(void) { return g_cChanges; }

BOOL PmQueryClipbrdNoAnswer(HAB hab) {
  (void)hab;
  return C().noAnswer && !C().haveText;
}

BOOL PmQueryClipbrdOwnChange(HAB hab) {
  (void)hab;
  return C().own;
}

HWND PmQueryClipbrdChangeActive(HAB hab) {
  (void)hab;
  return C().own ? NULLHANDLE : C().changeActive;
}

BOOL PmQueryClipbrdPending(HAB hab) {
  (void)hab;
  if (!C().open) ReadDesktopIfChanged();
  return C().pending;
}

BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo) {
  OS2_TRACE("WinQueryClipbrdFmtInfo(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  Clipboard &c = C();
  if (!c.open) ReadDesktopIfChanged();
  if (fmt != CF_TEXT || !c.haveText) return FALSE;
  if (prgfFmtInfo) *prgfFmtInfo = CFI_POINTER;
  return TRUE;
}

BOOL WinSetClipbrdViewer(HAB hab, HWND hwndNewClipViewer) {
  OS2_TRACE("WinSetClipbrdViewer(%u, 0x%X)", hab, hwndNewClipViewer);
  if (S().cInit == 0) return FALSE;
  Window *w = nullptr;
  if (hwndNewClipViewer != NULLHANDLE && (w = Find(hwndNewClipViewer)) == nullptr) return FALSE;
  C().viewer = w ? w->hwnd : 0;
  ReadDesktopIfChanged();
  if (w && !C().pending) Send(w, WM_DRAWCLIPBOARD, nullptr, nullptr);
  return TRUE;
}

HWND WinQueryClipbrdViewer(HAB hab) {
  OS2_TRACE("WinQueryClipbrdViewer(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  return C().viewer;
}
