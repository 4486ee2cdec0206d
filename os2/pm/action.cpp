// The action API: user input and state queries, each run on the thread that
// owns the window (or the user-interface thread) and waited for.
#include <cstdio>
#include <cstring>

#include "os2/pm/pmaction.h"
#include "os2/pm/pmint.h"

using namespace pm;

namespace {

Queue *QueueOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(S().tableLock);
  if (hwnd != NULLHANDLE) {
    auto it = S().windows.find(hwnd == HWND_DESKTOP ? S().desktop : hwnd);
    if (it != S().windows.end() && it->second->mq != nullptr) return it->second->mq;
  }
  return S().mainQueue;
}

template <class F>
void OnThreadOf(HWND hwnd, F &&f) {
  auto trampoline = [](void *pv) { (*static_cast<std::remove_reference_t<F> *>(pv))(); };
  RunOn(QueueOf(hwnd), trampoline, &f);
}

template <class F>
BOOL WithWindow(HWND hwnd, F &&f) {
  BOOL ok = FALSE;
  OnThreadOf(hwnd, [&] {
    if (Window *w = Find(hwnd)) ok = f(w);
  });
  return ok;
}

bool Enabled(Window *w) {
  for (Window *p = w; p != nullptr && p->kind != Kind::Desktop; p = Find(p->parent))
    if (p->style & WS_DISABLED) return false;
  return true;
}

void SendScroll(Window *w, USHORT cmd, SHORT pos) {
  if (Window *o = Find(w->owner))
    Send(o, (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(w->id),
         MPFROM2SHORT(pos, cmd));
}

BOOL FramePos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  return WithWindow(hwnd, [&](Window *w) {
    if (w->kind == Kind::Desktop) return false;
    return SetPos(w, HWND_TOP, x, y, cx, cy, fl);
  });
}

void Copy(char *dst, size_t cb, const std::string &src) { snprintf(dst, cb, "%s", src.c_str()); }

}  // namespace

namespace pm {
LONG CopyOut(const std::string &s, PCH pchBuf, ULONG cb) {
  if (pchBuf != nullptr && cb > 0) {
    size_t n = std::min<size_t>(s.size(), cb - 1);
    memcpy(pchBuf, s.data(), n);
    pchBuf[n] = '\0';
  }
  return static_cast<LONG>(s.size());
}
}  // namespace pm

void PmRunOnUiThread(void (*pfn)(void *), void *pv) {
  RunOn(QueueOf(NULLHANDLE), pfn, pv);
}

BOOL PmPostToUiThread(void (*pfn)(void *), void *pv) {
  Queue *q = QueueOf(NULLHANDLE);
  return q != nullptr && PostCall(q, pfn, pv);
}

void PmWaitIdle(void) {
  Queue *q;
  {
    std::unique_lock<std::mutex> hold(S().tableLock);
    S().mainQueueCv.wait(hold, [] { return S().mainQueue != nullptr; });
    q = S().mainQueue;
  }
  if (q == ThisQueue()) {
    QMSG qmsg;
    while (GetMessage(q, &qmsg, 0, 0, false, false)) {
      if (qmsg.msg == WM_QUIT) break;
      GetMessage(q, &qmsg, 0, 0, true, false);
      WinDispatchMsg(1, &qmsg);
    }
    return;
  }
  int old = os2::DeferKill();
  {
    std::unique_lock<std::mutex> hold(q->m);
    q->cv.wait(hold, [q] { return q->blocked && q->posted.empty() && q->calls.empty(); });
  }
  os2::AllowKill(old);
}

BOOL PmActClick(HWND hwnd) {
  return WithWindow(hwnd, [](Window *w) {
    if (w->kind != Kind::Button || !Enabled(w)) return false;
    ClickButton(w, BN_CLICKED);
    return true;
  });
}

BOOL PmActDoubleClick(HWND hwnd) {
  return WithWindow(hwnd, [](Window *w) {
    if (w->kind != Kind::Button || !Enabled(w)) return false;
    HWND h = w->hwnd;
    ClickButton(w, BN_CLICKED);
    if ((w = Find(h)) != nullptr && (w->style & 0xF) != BS_PUSHBUTTON) ClickButton(w, BN_DBLCLICKED);
    return true;
  });
}

BOOL PmActKey(HWND hwnd, USHORT vk, USHORT fsModifiers) {
  return WithWindow(hwnd, [&](Window *w) {
    USHORT fs = AF_VIRTUALKEY | ((fsModifiers & KC_SHIFT) ? AF_SHIFT : 0) |
                ((fsModifiers & KC_CTRL) ? AF_CONTROL : 0) | ((fsModifiers & KC_ALT) ? AF_ALT : 0);
    // The frames above the window, then the frames that own them.
    std::vector<Window *> chain;
    for (Window *p = w; p != nullptr && p->kind != Kind::Desktop;) {
      chain.push_back(p);
      Window *up = Find(p->parent);
      if (up == nullptr || up->kind == Kind::Desktop) up = Find(p->owner);
      p = up;
      if (chain.size() > 64) break;
    }
    for (Window *f : chain) {
      USHORT cmd;
      if (f->kind == Kind::Frame && f->accelId != 0 && FindAccel(f->accelId, fs, vk, &cmd)) {
        WinPostMsg(f->hwnd, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
      }
    }
    Send(w, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | fsModifiers, 1, 0), MPFROM2SHORT(0, vk));
    return true;
  });
}

BOOL PmActType(HWND hwndEntry, PCSZ pszText, BOOL fReplace) {
  return WithWindow(hwndEntry, [&](Window *w) {
    if (w->kind != Kind::Entry || !Enabled(w) || (w->style & ES_READONLY)) return false;
    std::string t = fReplace ? "" : w->text;
    t += pszText ? pszText : "";
    SetText(w, t.c_str());
    HWND h = w->hwnd;
    if (Window *o = Find(w->owner)) Send(o, WM_CONTROL, MPFROM2SHORT(w->id, EN_CHANGE), MPFROMHWND(h));
    return true;
  });
}

BOOL PmActScroll(HWND hwndScroll, USHORT usCommand) {
  if (usCommand < SB_LINEUP || usCommand > SB_PAGEDOWN) return FALSE;
  return WithWindow(hwndScroll, [&](Window *w) {
    if (w->kind != Kind::Scroll || !Enabled(w)) return false;
    HWND h = w->hwnd;
    SendScroll(w, usCommand, w->sbPos);
    if ((w = Find(h)) != nullptr) SendScroll(w, SB_ENDSCROLL, w->sbPos);
    return true;
  });
}

BOOL PmActDragSlider(HWND hwndScroll, SHORT sPos) {
  return WithWindow(hwndScroll, [&](Window *w) {
    if (w->kind != Kind::Scroll || !Enabled(w)) return false;
    SHORT pos = sPos;
    if (w->sbFirst <= w->sbLast) {
      if (pos < w->sbFirst) pos = w->sbFirst;
      if (pos > w->sbLast) pos = w->sbLast;
    }
    HWND h = w->hwnd;
    SendScroll(w, SB_SLIDERTRACK, pos);
    if ((w = Find(h)) == nullptr) return true;
    w->sbPos = pos;
    Drv()->windowChanged(h, PMSTATE_SCROLL);
    SendScroll(w, SB_SLIDERPOSITION, pos);
    if ((w = Find(h)) != nullptr) SendScroll(w, SB_ENDSCROLL, w->sbPos);
    return true;
  });
}

BOOL PmActTurnPage(HWND hwndNotebook, ULONG idPage) {
  return WithWindow(hwndNotebook, [&](Window *w) {
    return w->kind == Kind::Notebook && Enabled(w) && NotebookTurn(w, idPage);
  });
}

BOOL PmActMouseMove(HWND hwnd) {
  return WithWindow(hwnd, [](Window *w) {
    Send(w, WM_MOUSEMOVE, MPFROM2SHORT(w->cx / 2, w->cy / 2), MPFROM2SHORT(0, 0));
    return true;
  });
}

BOOL PmActMove(HWND hwnd, LONG x, LONG y) { return FramePos(hwnd, x, y, 0, 0, SWP_MOVE); }
BOOL PmActSize(HWND hwnd, LONG cx, LONG cy) { return FramePos(hwnd, 0, 0, cx, cy, SWP_SIZE); }
BOOL PmActMinimize(HWND hwnd) { return FramePos(hwnd, 0, 0, 0, 0, SWP_MINIMIZE); }
BOOL PmActMaximize(HWND hwnd) { return FramePos(hwnd, 0, 0, 0, 0, SWP_MAXIMIZE); }
BOOL PmActRestore(HWND hwnd) { return FramePos(hwnd, 0, 0, 0, 0, SWP_RESTORE); }

BOOL PmActClose(HWND hwnd) {
  return WithWindow(hwnd, [](Window *w) {
    return WinPostMsg(w->hwnd, WM_CLOSE, nullptr, nullptr) != FALSE;
  });
}

BOOL PmActActivate(HWND hwnd) {
  return WithWindow(hwnd, [](Window *w) {
    if (w->kind == Kind::Desktop) return false;
    Activate(w);
    return true;
  });
}

void PmActDeactivate(void) {
  OnThreadOf(NULLHANDLE, [] { Deactivate(); });
}

BOOL PmActSetDesktopClipboard(PCSZ pszText) { return PmActSetDesktopClipboardOriginal(pszText, nullptr); }

BOOL PmActSetDesktopClipboardOriginal(PCSZ pszText, PCSZ pszOriginal) {
  BOOL ok = FALSE;
  HWND hwndActive = NULLHANDLE;
  OnThreadOf(NULLHANDLE, [&] {
    // The text of a change already begun keeps the moment it began.
    if (!HeadlessChangeOnItsWay(&hwndActive)) hwndActive = S().active;
    if (Drv() && pszText && pszOriginal)
      ok = Drv()->writeClipboardOriginal(pszOriginal, pszText);
    else if (Drv())
      ok = Drv()->writeClipboardText(pszText);
  });
  if (ok) PmDesktopClipboardChanged(hwndActive);
  return ok;
}

BOOL PmActBeginDesktopClipboard(void) {
  BOOL ok = FALSE;
  OnThreadOf(NULLHANDLE, [&] {
    ok = HeadlessBeginRead(S().active);
    if (ok) PmDesktopClipboardPending();
  });
  return ok;
}

LONG PmActQueryDesktopClipboard(PCH pchBuf, ULONG cb) {
  LONG n = -1;
  OnThreadOf(NULLHANDLE, [&] {
    if (Drv()) n = Drv()->queryClipboardText(pchBuf, cb);
  });
  return n;
}

LONG PmActQueryDesktopClipboardOriginal(PCH pchBuf, ULONG cb) {
  LONG n = -1;
  OnThreadOf(NULLHANDLE, [&] {
    if (Drv()) n = Drv()->queryClipboardOriginal(pchBuf, cb);
  });
  return n;
}

BOOL PmQueryWindow(HWND hwnd, PMWINDOWINFO *pInfo) {
  if (pInfo == nullptr) return FALSE;
  *pInfo = PMWINDOWINFO{};
  return WithWindow(hwnd, [&](Window *w) {
    PMWINDOWINFO &i = *pInfo;
    i.fExists = TRUE;
    Copy(i.szClass, sizeof i.szClass, w->cls);
    i.hwndParent = w->parent;
    i.hwndOwner = w->owner;
    i.id = w->id;
    i.flStyle = w->style;
    i.fVisible = IsVisible(w);
    i.fEnabled = !(w->style & WS_DISABLED);
    i.fActive = S().active == w->hwnd;
    i.fMinimized = w->minimized;
    i.fMaximized = w->maximized;
    i.fTaskList = w->taskEntry;
    i.x = w->x, i.y = w->y, i.cx = w->cx, i.cy = w->cy;
    i.ulChecked = w->checked;
    i.sScrollPos = w->sbPos, i.sScrollFirst = w->sbFirst, i.sScrollLast = w->sbLast;
    i.ulTextLimit = w->textLimit;
    i.idTopPage = w->topPage;
    i.cPages = static_cast<ULONG>(w->pages.size());
    i.idBitmap = w->idBitmap;
    i.hptrIcon = w->icon;
    Copy(i.szFont, sizeof i.szFont, w->font);
    i.lForeColor = w->fore, i.lBackColor = w->back;
    i.flFrame = w->fcf;
    return true;
  });
}

namespace {

LONG CopyName(const std::string &s, PCH pchBuf, ULONG cb) {
  if (s.empty()) return -1;
  if (pchBuf != nullptr && cb > 0) Copy(pchBuf, cb, s);
  return static_cast<LONG>(s.size());
}

}  // namespace

LONG PmQueryPointerFile(HPOINTER hptr, PCH pchBuf, ULONG cb) { return CopyName(PointerFile(hptr), pchBuf, cb); }

LONG PmQueryBitmapFile(ULONG idBitmap, PCH pchBuf, ULONG cb) { return CopyName(BitmapFile(idBitmap), pchBuf, cb); }

LONG PmQueryText(HWND hwnd, PCH pchBuf, ULONG cb) {
  LONG n = -1;
  WithWindow(hwnd, [&](Window *w) {
    n = CopyOut(w->text, pchBuf, cb);
    return true;
  });
  return n;
}

LONG PmQueryDesktopText(HWND hwnd, PCH pchBuf, ULONG cb) {
  LONG n = -1;
  WithWindow(hwnd, [&](Window *w) {
    if (w->haveDesktopText) n = CopyOut(w->desktopText, pchBuf, cb);
    return true;
  });
  return n;
}

HWND PmFindWindow(HWND hwndParent, ULONG id) {
  HWND found = NULLHANDLE;
  OnThreadOf(hwndParent, [&] { found = WinWindowFromID(hwndParent, id); });
  return found;
}

HWND PmQueryActive(void) {
  HWND h = NULLHANDLE;
  OnThreadOf(NULLHANDLE, [&] { h = S().active; });
  return h;
}

HWND PmQueryViewer(void) {
  HWND h = NULLHANDLE;
  OnThreadOf(NULLHANDLE, [&] { h = WinQueryClipbrdViewer(1); });
  return h;
}

HPOINTER PmQueryPointer(void) {
  HPOINTER h = NULLHANDLE;
  OnThreadOf(NULLHANDLE, [&] { h = S().pointer; });
  return h;
}

ULONG PmQueryTaskList(HWND *ahwnd, ULONG c) {
  ULONG n = 0;
  OnThreadOf(NULLHANDLE, [&] {
    Window *d = Find(S().desktop);
    if (d == nullptr) return;
    for (HWND h : d->children)
      if (Window *w = Find(h))
        if (w->taskEntry) {
          if (ahwnd != nullptr && n < c) ahwnd[n] = h;
          ++n;
        }
  });
  return n;
}

BOOL PmQueryNotebookPage(HWND hwndNotebook, ULONG iPage, PMPAGEINFO *pInfo) {
  if (pInfo == nullptr) return FALSE;
  return WithWindow(hwndNotebook, [&](Window *w) {
    if (w->kind != Kind::Notebook || iPage >= w->pages.size()) return false;
    const NbPage &p = w->pages[iPage];
    *pInfo = PMPAGEINFO{};
    pInfo->id = p.id;
    pInfo->usStyle = p.style;
    pInfo->hwndPage = p.hwnd;
    Copy(pInfo->szTab, sizeof pInfo->szTab, p.tab);
    Copy(pInfo->szStatus, sizeof pInfo->szStatus, p.status);
    return true;
  });
}

BOOL PmQueryNotebookColor(HWND hwndNotebook, ULONG ulRegion, PLONG plColor) {
  return WithWindow(hwndNotebook, [&](Window *w) {
    auto it = w->nbColors.find(ulRegion);
    if (it == w->nbColors.end() || plColor == nullptr) return false;
    *plColor = it->second;
    return true;
  });
}

BOOL PmQueryNotebookDimensions(HWND hwndNotebook, ULONG ulWhich, PLONG pcx, PLONG pcy) {
  return WithWindow(hwndNotebook, [&](Window *w) {
    auto it = w->nbDims.find(ulWhich);
    if (it == w->nbDims.end()) return false;
    if (pcx) *pcx = static_cast<SHORT>(it->second & 0xFFFF);
    if (pcy) *pcy = static_cast<SHORT>(it->second >> 16);
    return true;
  });
}
