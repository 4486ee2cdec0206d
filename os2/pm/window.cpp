// Windows: the handle table, classes, creation and destruction, positions,
// visibility, enabling, texts, window words and activation.
#include <cstring>

#include "os2/pm/pmint.h"

namespace pm {

namespace {
struct ClassInfo {
  PFNWP pfn;
  ULONG style;
  ULONG cbData;
  Kind kind;
};

std::map<std::string, ClassInfo> &Classes() {
  static auto *classes = new std::map<std::string, ClassInfo>;
  return *classes;
}

bool BuiltIn(const std::string &name, ClassInfo *pci) {
  static const struct {
    const char *name;
    PFNWP pfn;
    Kind kind;
  } kBuiltIn[] = {
      {"#1", FrameProc, Kind::Frame},         {"#3", ButtonProc, Kind::Button},
      {"#5", StaticProc, Kind::Static},       {"#6", EntryProc, Kind::Entry},
      {"#8", ScrollProc, Kind::Scroll},       {"#40", NotebookProc, Kind::Notebook},
  };
  for (const auto &b : kBuiltIn)
    if (name == b.name) {
      *pci = ClassInfo{b.pfn, 0, 0, b.kind};
      return true;
    }
  return false;
}

bool HasUserProc(const Window *w) {
  return w->kind == Kind::Generic || (w->kind == Kind::Frame && w->isDialog);
}

void Destroy(Window *w) {
  if (w->destroying) return;
  w->destroying = true;
  State &s = S();
  Send(w, WM_DESTROY, nullptr, nullptr);
  std::vector<HWND> doomed = w->children;
  {
    std::lock_guard<std::mutex> hold(s.tableLock);
    for (auto &kv : s.windows)
      if (kv.second->owner == w->hwnd && kv.second->parent == s.desktop) doomed.push_back(kv.first);
  }
  for (HWND h : doomed)
    if (Window *c = Find(h)) Destroy(c);
  ClipboardWindowDestroyed(w->hwnd);
  if (s.active == w->hwnd) s.active = 0;
  if (s.focus == w->hwnd) s.focus = 0;
  if (Window *p = Find(w->parent)) {
    auto &sib = p->children;
    for (auto it = sib.begin(); it != sib.end(); ++it)
      if (*it == w->hwnd) {
        sib.erase(it);
        break;
      }
  }
  Drv()->destroyWindow(w->hwnd);
  {
    std::lock_guard<std::mutex> hold(s.tableLock);
    s.windows.erase(w->hwnd);
  }
  delete w;
}

bool WordSlot(Window *w, LONG index, size_t cb) {
  return index >= 0 && static_cast<size_t>(index) + cb <= w->words.size();
}
}  // namespace

Window *Find(HWND hwnd) {
  State &s = S();
  if (hwnd == HWND_DESKTOP) hwnd = s.desktop;
  if (hwnd == 0) return nullptr;
  std::lock_guard<std::mutex> hold(s.tableLock);
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second;
}

bool IsVisible(const Window *w) {
  while (w != nullptr) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->kind == Kind::Desktop) return true;
    w = Find(w->parent);
  }
  return false;
}

void Invalidate(Window *w, bool children) {
  if (HasUserProc(w) && w->mq != nullptr) w->mq->invalid.insert(w->hwnd);
  Drv()->windowChanged(w->hwnd, PMSTATE_PAINT);
  if (children)
    for (HWND h : w->children)
      if (Window *c = Find(h)) Invalidate(c, true);
}

HWND CreateWin(HWND hwndParent, PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y, LONG cx,
               LONG cy, HWND hwndOwner, ULONG id, PVOID pCtlData, PFNWP pfnDialog, ULONG cbExtra) {
  State &s = S();
  Window *parent = Find(hwndParent);
  if (parent == nullptr || pszClass == nullptr || ThisQueue() == nullptr) return NULLHANDLE;
  if (hwndOwner != NULLHANDLE && Find(hwndOwner) == nullptr) return NULLHANDLE;
  ClassInfo ci;
  std::string cls = pszClass;
  if (!BuiltIn(cls, &ci)) {
    auto it = Classes().find(cls);
    if (it == Classes().end()) return NULLHANDLE;
    ci = it->second;
  }
  auto *w = new Window;
  w->cls = cls;
  w->kind = ci.kind;
  w->pfn = pfnDialog ? pfnDialog : ci.pfn;
  w->isDialog = pfnDialog != nullptr;
  w->parent = parent->hwnd;
  w->owner = hwndOwner == HWND_DESKTOP ? s.desktop : hwndOwner;
  w->id = id;
  w->style = flStyle;
  w->classStyle = ci.style;
  w->x = x;
  w->y = y;
  w->cx = cx < 0 ? 0 : cx;
  w->cy = cy < 0 ? 0 : cy;
  w->mq = ThisQueue();
  w->words.assign(ci.cbData + (w->kind == Kind::Frame ? 4 : 0) + cbExtra, 0);
  if (w->kind == Kind::Static && (flStyle & 0x7F) == SS_BITMAP && pszText && pszText[0] == '#')
    w->idBitmap = static_cast<ULONG>(strtoul(pszText + 1, nullptr, 10));
  {
    std::lock_guard<std::mutex> hold(s.tableLock);
    w->hwnd = s.nextHwnd++;
    s.windows[w->hwnd] = w;
  }
  parent->children.push_back(w->hwnd);
  if (pszText) SetText(w, pszText);
  Drv()->createWindow(w->hwnd, parent->hwnd, pszClass, flStyle);
  Drv()->windowChanged(w->hwnd, PMSTATE_POS);
  HWND hwnd = w->hwnd;
  if (!w->isDialog && Send(w, WM_CREATE, pCtlData, nullptr) != nullptr) {
    Destroy(w);
    return NULLHANDLE;
  }
  if ((w = Find(hwnd)) == nullptr) return NULLHANDLE;
  if (w->style & WS_VISIBLE) {
    Invalidate(w, false);
    Drv()->windowChanged(hwnd, PMSTATE_VISIBLE);
  }
  return hwnd;
}

void SetText(Window *w, PCSZ psz, PCSZ pszDesktop) {
  std::string t = psz ? psz : "";
  if (w->kind == Kind::Entry && t.size() > w->textLimit) t.resize(w->textLimit);
  w->text = t;
  w->haveDesktopText = pszDesktop != nullptr;
  w->desktopText = pszDesktop ? pszDesktop : "";
  Drv()->windowChanged(w->hwnd, PMSTATE_TEXT);
}

void Activate(Window *w) {
  State &s = S();
  while (w != nullptr && w->parent != s.desktop && w->kind != Kind::Desktop) w = Find(w->parent);
  if (w == nullptr || w->kind == Kind::Desktop || s.active == w->hwnd) return;
  HWND old = s.active;
  s.active = w->hwnd;
  if (Window *o = Find(old)) {
    Send(o, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(old));
    Drv()->windowChanged(old, PMSTATE_ACTIVE);
  }
  HWND hwnd = w->hwnd;
  Send(w, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(hwnd));
  Drv()->windowChanged(hwnd, PMSTATE_ACTIVE);
}

void Deactivate() {
  State &s = S();
  HWND old = s.active;
  s.active = 0;
  if (Window *o = Find(old)) {
    Send(o, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(old));
    Drv()->windowChanged(old, PMSTATE_ACTIVE);
  }
}

bool SetPos(Window *w, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  OS2_TRACE("WinSetWindowPos(0x%X, %d, %d, %d, %d, 0x%X)", w->hwnd, x, y, cx, cy, fl);
  HWND hwnd = w->hwnd;
  SWP swp{fl, cy, cx, y, x, behind, hwnd, 0, 0};
  bool normal = !w->minimized && !w->maximized;
  if (fl & SWP_MAXIMIZE) {
    SWP max;
    WinGetMaxPosition(hwnd, &max);
    swp.x = max.x, swp.y = max.y, swp.cx = max.cx, swp.cy = max.cy;
  } else if (fl & SWP_MINIMIZE) {
    swp.x = w->x, swp.y = w->y, swp.cx = w->cx, swp.cy = w->cy;
  } else if ((fl & SWP_RESTORE) && !normal && w->haveRestore) {
    swp.x = w->rx, swp.y = w->ry, swp.cx = w->rcx, swp.cy = w->rcy;
  } else if (fl & SWP_RESTORE) {
    // Nothing to restore to: the window keeps where it is.
    swp.x = w->x, swp.y = w->y, swp.cx = w->cx, swp.cy = w->cy;
  }
  if (!(fl & SWP_NOADJUST)) {
    Send(w, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), nullptr);
    if ((w = Find(hwnd)) == nullptr) return false;
  }
  ULONG f = swp.fl;
  LONG ocx = w->cx, ocy = w->cy, ox = w->x, oy = w->y;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool stateChanged = false;
  if ((f & (SWP_MINIMIZE | SWP_MAXIMIZE)) && normal) {
    w->haveRestore = true;
    w->rx = w->x, w->ry = w->y, w->rcx = w->cx, w->rcy = w->cy;
  }
  if (f & SWP_MINIMIZE) {
    stateChanged = !w->minimized;
    w->minimized = true, w->maximized = false;
  } else if (f & SWP_MAXIMIZE) {
    stateChanged = !w->maximized;
    w->maximized = true, w->minimized = false;
    w->x = swp.x, w->y = swp.y, w->cx = swp.cx, w->cy = swp.cy;
  } else if (f & SWP_RESTORE) {
    stateChanged = !normal;
    w->minimized = w->maximized = false;
    w->x = swp.x, w->y = swp.y, w->cx = swp.cx, w->cy = swp.cy;
  }
  if (f & SWP_MOVE) w->x = swp.x, w->y = swp.y;
  if (f & SWP_SIZE) w->cx = swp.cx < 0 ? 0 : swp.cx, w->cy = swp.cy < 0 ? 0 : swp.cy;
  w->style = (w->style & ~(WS_MINIMIZED | WS_MAXIMIZED)) | (w->minimized ? WS_MINIMIZED : 0) |
             (w->maximized ? WS_MAXIMIZED : 0);
  if (f & SWP_SHOW) w->style |= WS_VISIBLE;
  if (f & SWP_HIDE) w->style &= ~WS_VISIBLE;
  bool visible = (w->style & WS_VISIBLE) != 0;
  const PMDRIVER *d = Drv();
  if (w->x != ox || w->y != oy || w->cx != ocx || w->cy != ocy) {
    d->windowChanged(hwnd, PMSTATE_POS);
  }
  if (stateChanged) d->windowChanged(hwnd, PMSTATE_MINMAX);
  if (visible != wasVisible) {
    d->windowChanged(hwnd, PMSTATE_VISIBLE);
    Send(w, WM_SHOW, MPFROMSHORT(visible), nullptr);
    if ((w = Find(hwnd)) == nullptr) return true;
    if (visible) Invalidate(w, true);
    if (!visible && S().active == hwnd) Deactivate();
  }
  if ((w = Find(hwnd)) == nullptr) return true;
  if (w->cx != ocx || w->cy != ocy) {
    Send(w, WM_SIZE, MPFROM2SHORT(ocx, ocy), MPFROM2SHORT(w->cx, w->cy));
    if ((w = Find(hwnd)) == nullptr) return true;
    if (w->kind == Kind::Notebook) NotebookSized(w);
    if (w->classStyle & CS_SIZEREDRAW) Invalidate(w, false);
  } else if (w->x != ox || w->y != oy) {
    Send(w, WM_MOVE, nullptr, nullptr);
  }
  if ((w = Find(hwnd)) == nullptr) return true;
  if (f & SWP_ACTIVATE) Activate(w);
  else if ((f & SWP_DEACTIVATE) && S().active == hwnd) Deactivate();
  return true;
}

}  // namespace pm

using namespace pm;

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData) {
  OS2_TRACE("WinRegisterClass(\"%s\")", pszClassName ? pszClassName : "(null)");
  if (hab == 0 || pszClassName == nullptr || *pszClassName == '\0' || *pszClassName == '#' ||
      pfnWndProc == nullptr)
    return FALSE;
  Classes()[pszClassName] = ClassInfo{pfnWndProc, flStyle, cbWindowData, Kind::Generic};
  return TRUE;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
  OS2_TRACE("WinCreateWindow(class \"%s\", id %u)", pszClass ? pszClass : "(null)", id);
  (void)hwndInsertBehind;
  if (pPresParams != nullptr) {
    os2::NotSupported("WinCreateWindow with presentation parameters");
    return NULLHANDLE;
  }
  return CreateWin(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy, hwndOwner, id, pCtlData,
                   nullptr, 0);
}

BOOL WinDestroyWindow(HWND hwnd) {
  OS2_TRACE("WinDestroyWindow(0x%X)", hwnd);
  Window *w = Find(hwnd);
  if (w == nullptr || w->kind == Kind::Desktop || !IsOwnThread(w)) return FALSE;
  Destroy(w);
  return TRUE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
  OS2_TRACE("WinIsWindow(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  return Find(hwnd) != nullptr;
}

HWND WinQueryDesktopWindow(HAB hab, HDC hdc) {
  OS2_TRACE("WinQueryDesktopWindow(0x%X)", static_cast<unsigned>(hab));
  (void)hab, (void)hdc;
  return S().desktop;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  OS2_TRACE("WinQueryWindow(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return NULLHANDLE;
  switch (cmd) {
    case QW_PARENT: return w->parent;
    case QW_OWNER: case QW_FRAMEOWNER: return w->owner;
    case QW_TOP: return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_BOTTOM: return w->children.empty() ? NULLHANDLE : w->children.back();
    case QW_NEXT: case QW_PREV: {
      Window *p = Find(w->parent);
      if (p == nullptr) return NULLHANDLE;
      auto &sib = p->children;
      for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i] == hwnd) {
          if (cmd == QW_NEXT) return i + 1 < sib.size() ? sib[i + 1] : NULLHANDLE;
          return i > 0 ? sib[i - 1] : NULLHANDLE;
        }
      return NULLHANDLE;
    }
    default: return NULLHANDLE;
  }
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  OS2_TRACE("WinWindowFromID(0x%X)", static_cast<unsigned>(hwndParent));
  Window *p = Find(hwndParent);
  if (p == nullptr) return NULLHANDLE;
  for (HWND h : p->children)
    if (Window *c = Find(h))
      if (c->id == id) return h;
  return NULLHANDLE;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  OS2_TRACE("WinSendDlgItemMsg(0x%X)", static_cast<unsigned>(hwndDlg));
  return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  OS2_TRACE("WinSetWindowPos(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr || w->kind == Kind::Desktop || !IsOwnThread(w)) return FALSE;
  return SetPos(w, hwndInsertBehind, x, y, cx, cy, fl);
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  OS2_TRACE("WinQueryWindowPos(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr || pswp == nullptr) return FALSE;
  *pswp = SWP{(w->minimized ? SWP_MINIMIZE : 0u) | (w->maximized ? SWP_MAXIMIZE : 0u),
              w->cy, w->cx, w->y, w->x, HWND_TOP, w->hwnd, 0, 0};
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
  OS2_TRACE("WinQueryWindowRect(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr || prcl == nullptr) return FALSE;
  *prcl = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

BOOL WinGetMaxPosition(HWND hwnd, PSWP pswp) {
  OS2_TRACE("WinGetMaxPosition(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  Window *p = w ? Find(w->parent) : nullptr;
  if (p == nullptr || pswp == nullptr) return FALSE;
  *pswp = SWP{SWP_MAXIMIZE | SWP_MOVE | SWP_SIZE, p->cy, p->cx, 0, 0, HWND_TOP, hwnd, 0, 0};
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  OS2_TRACE("WinShowWindow(0x%X)", static_cast<unsigned>(hwnd));
  return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
  OS2_TRACE("WinIsWindowVisible(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  return w != nullptr && IsVisible(w);
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  OS2_TRACE("WinEnableWindow(0x%X, %d)", hwnd, fEnable);
  Window *w = Find(hwnd);
  if (w == nullptr || w->kind == Kind::Desktop) return FALSE;
  bool was = !(w->style & WS_DISABLED);
  if (fEnable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  if (was != (fEnable != 0)) {
    Drv()->windowChanged(hwnd, PMSTATE_ENABLED);
    Send(w, WM_ENABLE, MPFROMSHORT(fEnable != 0), nullptr);
  }
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  OS2_TRACE("WinIsWindowEnabled(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  return w != nullptr && !(w->style & WS_DISABLED);
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  OS2_TRACE("WinSetWindowText(0x%X, \"%s\")", hwnd, pszText ? pszText : "");
  Window *w = Find(hwnd);
  if (w == nullptr || w->kind == Kind::Desktop) return FALSE;
  SetText(w, pszText);
  if (w->kind == Kind::Entry && w->owner)
    if (Window *o = Find(w->owner))
      Send(o, WM_CONTROL, MPFROM2SHORT(w->id, EN_CHANGE), MPFROMHWND(hwnd));
  return TRUE;
}

BOOL PmSetWindowDesktopText(HWND hwnd, PCSZ pszText, PCSZ pszDesktop) {
  OS2_TRACE("PmSetWindowDesktopText(0x%X, \"%s\")", hwnd, pszDesktop ? pszDesktop : "");
  Window *w = Find(hwnd);
  // An entry field's text is the user's to edit, in the program's code page.
  if (w == nullptr || w->kind == Kind::Desktop || w->kind == Kind::Entry) return FALSE;
  SetText(w, pszText, pszDesktop);
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
  OS2_TRACE("WinQueryWindowText(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr || pchBuffer == nullptr || cchBufferMax <= 0) return 0;
  size_t n = w->text.size();
  if (n > static_cast<size_t>(cchBufferMax - 1)) n = static_cast<size_t>(cchBufferMax - 1);
  memcpy(pchBuffer, w->text.data(), n);
  pchBuffer[n] = '\0';
  return static_cast<LONG>(n);
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  OS2_TRACE("WinQueryWindowTextLength(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  return w ? static_cast<LONG>(w->text.size()) : 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  OS2_TRACE("WinSetDlgItemText(0x%X)", static_cast<unsigned>(hwndDlg));
  return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  OS2_TRACE("WinQueryDlgItemText(0x%X)", static_cast<unsigned>(hwndDlg));
  return static_cast<ULONG>(WinQueryWindowText(WinWindowFromID(hwndDlg, idItem), cchBufferMax, pchBuffer));
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  OS2_TRACE("WinQueryWindowULong(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return 0;
  if (index == QWL_STYLE) return w->style;
  if (!WordSlot(w, index, 4)) return 0;
  ULONG v;
  memcpy(&v, &w->words[index], 4);
  return v;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  OS2_TRACE("WinSetWindowULong(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return FALSE;
  if (index == QWL_STYLE) {
    w->style = ul;
    return TRUE;
  }
  if (!WordSlot(w, index, 4)) return FALSE;
  memcpy(&w->words[index], &ul, 4);
  return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  OS2_TRACE("WinQueryWindowUShort(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return 0;
  if (index == QWS_ID) return static_cast<USHORT>(w->id);
  if (!WordSlot(w, index, 2)) return 0;
  USHORT v;
  memcpy(&v, &w->words[index], 2);
  return v;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
  OS2_TRACE("WinSetWindowUShort(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return FALSE;
  if (index == QWS_ID) {
    w->id = us;
    return TRUE;
  }
  if (!WordSlot(w, index, 2)) return FALSE;
  memcpy(&w->words[index], &us, 2);
  return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  OS2_TRACE("WinQueryWindowPtr(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return nullptr;
  if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->pfn);
  if (!WordSlot(w, index, sizeof(PVOID))) return nullptr;
  PVOID p;
  memcpy(&p, &w->words[index], sizeof p);
  return p;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  OS2_TRACE("WinSetWindowPtr(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr || !WordSlot(w, index, sizeof(PVOID))) return FALSE;
  memcpy(&w->words[index], &p, sizeof p);
  return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  OS2_TRACE("WinSubclassWindow(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr || pfnwp == nullptr) return nullptr;
  PFNWP old = w->pfn;
  w->pfn = pfnwp;
  return old;
}

BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd) {
  OS2_TRACE("WinSetActiveWindow(0x%X)", hwnd);
  (void)hwndDesktop;
  Window *w = Find(hwnd);
  if (w == nullptr || w->kind == Kind::Desktop) return FALSE;
  Activate(w);
  return TRUE;
}

HWND WinQueryActiveWindow(HWND hwndDesktop) {
  OS2_TRACE("WinQueryActiveWindow(0x%X)", static_cast<unsigned>(hwndDesktop));
  (void)hwndDesktop;
  return S().active;
}

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus) {
  OS2_TRACE("WinSetFocus(0x%X)", static_cast<unsigned>(hwndDesktop));
  (void)hwndDesktop;
  if (hwndFocus != NULLHANDLE && Find(hwndFocus) == nullptr) return FALSE;
  S().focus = hwndFocus;
  return TRUE;
}

HWND WinQueryFocus(HWND hwndDesktop) {
  OS2_TRACE("WinQueryFocus(0x%X)", static_cast<unsigned>(hwndDesktop));
  (void)hwndDesktop;
  return S().focus;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
  OS2_TRACE("WinBeginPaint(0x%X)", static_cast<unsigned>(hwnd));
  (void)hps;
  Window *w = Find(hwnd);
  if (w == nullptr) return NULLHANDLE;
  if (w->mq) w->mq->invalid.erase(hwnd);
  if (prclPaint) *prclPaint = RECTL{0, 0, w->cx, w->cy};
  return static_cast<HPS>(hwnd);  // one presentation space per window
}

BOOL WinEndPaint(HPS hps) { return Find(static_cast<HWND>(hps)) != nullptr; }

BOOL WinFillRect(HPS hps, const RECTL *prcl, LONG lColor) {
  OS2_TRACE("WinFillRect(0x%X)", static_cast<unsigned>(hps));
  Window *w = Find(static_cast<HWND>(hps));
  if (w == nullptr || prcl == nullptr) return FALSE;
  Drv()->fillRect(w->hwnd, prcl, lColor);
  return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren) {
  OS2_TRACE("WinInvalidateRect(0x%X)", static_cast<unsigned>(hwnd));
  (void)prcl;
  Window *w = Find(hwnd);
  if (w == nullptr) return FALSE;
  Invalidate(w, fIncludeChildren != 0);
  return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
  OS2_TRACE("WinUpdateWindow(0x%X)", static_cast<unsigned>(hwnd));
  Window *w = Find(hwnd);
  if (w == nullptr) return FALSE;
  std::vector<HWND> todo{hwnd};
  for (size_t i = 0; i < todo.size(); ++i) {
    Window *c = Find(todo[i]);
    if (c == nullptr) continue;
    for (HWND h : c->children) todo.push_back(h);
    if (c->mq && c->mq->invalid.erase(c->hwnd) && IsVisible(c)) Send(c, WM_PAINT, nullptr, nullptr);
  }
  return TRUE;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  (void)mp2;
  Window *w = Find(hwnd);
  if (w == nullptr) return nullptr;
  switch (msg) {
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    case WM_PAINT:
      if (w->mq) w->mq->invalid.erase(hwnd);
      return nullptr;
    case WM_MOUSEMOVE:
      WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
      return MRFROMLONG(TRUE);
    case WM_SYSCOMMAND:
      if (SHORT1FROMMP(mp1) == SC_CLOSE) WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
      return nullptr;
    default:
      return nullptr;
  }
}
