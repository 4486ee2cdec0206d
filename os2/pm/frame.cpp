// Standard frame windows: title, icon, accelerators, task-list entry, and the
// client window that receives what the frame passes on.
#include "os2/pm/pmint.h"

namespace pm {

// Answers messages for frame windows and builds a frame with an optional client inside it.
// FrameProc looks the window up and passes it to FrameDefault, which answers from the frame's own
// state, forwards to the child with the id FID_CLIENT, or falls back on WinDefWindowProc. A dialog
// is treated as having no client. WinCreateStdWindow creates the frame hidden, sizes it, adds the
// client and shows it last, looking the handle up again at the end because the frame may be gone
// by then.
MRESULT FrameDefault(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND hwnd = w->hwnd;
  HWND client = w->isDialog ? NULLHANDLE : WinWindowFromID(hwnd, FID_CLIENT);
  switch (msg) {
    case WM_QUERYICON:
      return MRFROMLONG(w->icon);
    case WM_SETICON:
      w->icon = LONGFROMMP(mp1);
      Drv()->windowChanged(hwnd, PMSTATE_PRESPARAM);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
    case WM_ACTIVATE:
    case WM_CONTROL:
      if (client) return WinSendMsg(client, msg, mp1, mp2);
      return nullptr;
    case WM_CLOSE:
      if (client) return WinSendMsg(client, msg, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SYSCOMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case SC_MINIMIZE: SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE); return nullptr;
        case SC_MAXIMIZE: SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE); return nullptr;
        case SC_RESTORE: SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE); return nullptr;
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
      }
    case WM_SIZE:
      // The client covers the frame's whole cx by cy from the origin; nothing is held back for a
      // title bar or border.
      if (client) WinSetWindowPos(client, HWND_TOP, 0, 0, w->cx, w->cy, SWP_MOVE | SWP_SIZE);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window *w = Find(hwnd);
  return w ? FrameDefault(w, msg, mp1, mp2) : nullptr;
}

}  // namespace pm

using namespace pm;

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient) {
  OS2_TRACE("WinCreateStdWindow(class \"%s\", title \"%s\")", pszClientClass ? pszClientClass : "",
            pszTitle ? pszTitle : "");
  if (phwndClient) *phwndClient = NULLHANDLE;
  if (hmod != NULLHANDLE) return NULLHANDLE;
  ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
  // WS_VISIBLE is held back here and honoured at the end, so a frame without its client is never
  // shown.
  HWND hwnd = CreateWin(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0, 0,
                        NULLHANDLE, idResources, nullptr, nullptr, 0);
  Window *w = Find(hwnd);
  if (w == nullptr) return NULLHANDLE;
  w->fcf = fcf;
  w->taskEntry = (fcf & FCF_TASKLIST) != 0;
  if (fcf & FCF_ICON) w->icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, idResources);
  // A missing table leaves accelId as it was and does not fail the creation.
  if ((fcf & FCF_ACCELTABLE) && AccelExists(idResources)) w->accelId = idResources;
  if (fcf & FCF_SHELLPOSITION) {
    Window *p = Find(w->parent);
    // In a parent of 1024 by 768 this gives position 128, 96 and size 768 by 576. It comes before
    // the client is created, which takes its size from the frame.
    SetPos(w, HWND_TOP, p->cx / 8, p->cy / 8, p->cx * 3 / 4, p->cy * 3 / 4, SWP_MOVE | SWP_SIZE);
  }
  Drv()->windowChanged(hwnd, PMSTATE_PRESPARAM);
  if (pszClientClass != nullptr) {
    HWND client = CreateWin(hwnd, pszClientClass, nullptr, flClientStyle | WS_VISIBLE, 0, 0,
                            w->cx, w->cy, hwnd, FID_CLIENT, nullptr, nullptr, 0);
    if (client == NULLHANDLE) {
      // No frame outlives a failed client, and *phwndClient is still NULLHANDLE from the start.
      WinDestroyWindow(hwnd);
      return NULLHANDLE;
    }
    if (phwndClient) *phwndClient = client;
  }
  if ((w = Find(hwnd)) != nullptr && (flStyle & WS_VISIBLE))
    SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
  return Find(hwnd) ? hwnd : NULLHANDLE;
}
