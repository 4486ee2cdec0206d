// Dialogs from registered templates: creation in dialog units, WM_INITDLG,
// the modal loop on the calling thread, dismissal and the default procedure.
#include <cstdio>

#include "os2/pm/pmint.h"

using namespace pm;

// Builds dialogs from templates and runs them modally. WinLoadDlg creates the frame hidden, then
// its controls, sends WM_INITDLG and only then shows it, so the half-built dialog is not seen.
// WinDismissDlg does not destroy anything: it stores the result and hides the window, and the loop
// in WinProcessDlg sees the flag before it fetches another message. WinDlgBox joins the steps and
// destroys the window at the end. Handlers may destroy the dialog themselves, so its handle is
// looked up again after messages.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  OS2_TRACE("WinLoadDlg(%u)", idDlg);
  const DialogTemplate *t = FindDialog(idDlg);
  if (t == nullptr || hmod != NULLHANDLE) return NULLHANDLE;
  LONG x = t->x, y = t->y, cx = t->cx, cy = t->cy;
  DialogUnitsToPixels(t->font.c_str(), &x, &y);
  DialogUnitsToPixels(t->font.c_str(), &cx, &cy);
  HWND hwnd = CreateWin(hwndParent, WC_FRAME, t->title.c_str(), t->style & ~WS_VISIBLE, x, y, cx,
                        cy, hwndOwner, idDlg, nullptr, pfnDlgProc ? pfnDlgProc : WinDefDlgProc, 0);
  Window *w = Find(hwnd);
  if (w == nullptr) return NULLHANDLE;
  w->fcf = t->fcf;
  w->font = t->font;
  w->fore = t->fore;
  w->back = t->back;
  for (const DialogItem &item : t->items) {
    LONG ix = item.x, iy = item.y, icx = item.cx, icy = item.cy;
    DialogUnitsToPixels(t->font.c_str(), &ix, &iy);
    DialogUnitsToPixels(t->font.c_str(), &icx, &icy);
    HWND hc = CreateWin(hwnd, item.cls.c_str(), item.text.c_str(), item.style, ix, iy, icx, icy,
                        hwnd, item.id, nullptr, nullptr, 0);
    Window *c = Find(hc);
    if (c == nullptr) {
      fprintf(stderr, "os2: dialog %u: control %u of class \"%s\" could not be created\n", idDlg,
              item.id, item.cls.c_str());
      // One failed control gives up the whole dialog, so a caller does not get one with parts
      // missing.
      WinDestroyWindow(hwnd);
      return NULLHANDLE;
    }
    c->font = item.font.empty() ? t->font : item.font;
    c->fore = item.fore;
    c->back = item.back;
    if (c->fore != PMCLR_NONE || c->back != PMCLR_NONE || !item.font.empty())
      Drv()->windowChanged(hc, PMSTATE_PRESPARAM);
  }
  Drv()->windowChanged(hwnd, PMSTATE_PRESPARAM);
  Send(w, WM_INITDLG, nullptr, pCreateParams);
  if ((w = Find(hwnd)) == nullptr) return NULLHANDLE;
  // A dialog dismissed while it handled WM_INITDLG stays hidden, and WinProcessDlg then returns
  // its result at once.
  if ((t->style & WS_VISIBLE) && !w->dismissed) SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
  return Find(hwnd) ? hwnd : NULLHANDLE;
}

ULONG WinProcessDlg(HWND hwndDlg) {
  OS2_TRACE("WinProcessDlg(0x%X)", hwndDlg);
  Window *w = Find(hwndDlg);
  // The loop reads the calling thread's queue, so the dialog must belong to that thread.
  if (w == nullptr || !w->isDialog || !IsOwnThread(w)) return DID_ERROR;
  if (!w->dismissed) SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
  Queue *q = ThisQueue();
  QMSG qmsg;
  for (;;) {
    // Checked before each fetch: the last dispatch may have dismissed or destroyed the dialog, and
    // GetMessage could then wait for a message that does not come.
    w = Find(hwndDlg);
    if (w == nullptr) return DID_ERROR;
    if (w->dismissed) return w->result;
    GetMessage(q, &qmsg, 0, 0, true, true);
    if (qmsg.msg == WM_QUIT) {
      // The quit message has been taken out of the queue, so it is posted again for the outer
      // loop, which has to end as well.
      WinPostQueueMsg(q->hmq, WM_QUIT, qmsg.mp1, qmsg.mp2);
      if ((w = Find(hwndDlg)) != nullptr) WinDismissDlg(hwndDlg, DID_ERROR);
      return DID_ERROR;
    }
    WinDispatchMsg(1, &qmsg);
  }
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  HWND hwnd = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
  if (hwnd == NULLHANDLE) return DID_ERROR;
  ULONG result = WinProcessDlg(hwnd);
  WinDestroyWindow(hwnd);
  return result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  OS2_TRACE("WinDismissDlg(0x%X, %u)", hwndDlg, usResult);
  Window *w = Find(hwndDlg);
  if (w == nullptr || !w->isDialog) return FALSE;
  w->dismissed = true;
  w->result = usResult;
  SetPos(w, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window *w = Find(hwnd);
  if (w == nullptr) return nullptr;
  switch (msg) {
    case WM_COMMAND:
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_CLOSE:
      // Closing turns into a cancel command, so a dialog procedure that handles WM_COMMAND can
      // treat both alike. Left to the default, it dismisses with DID_CANCEL.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_INITDLG:
    case WM_CONTROL:
    case WM_ACTIVATE:
      return nullptr;
    default:
      return FrameDefault(w, msg, mp1, mp2);
  }
}

BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords) {
  OS2_TRACE("WinMapDlgPoints(0x%X)", static_cast<unsigned>(hwndDlg));
  Window *w = Find(hwndDlg);
  if (w == nullptr || (prgwptl == nullptr && cwpt != 0)) return FALSE;
  LONG cxChar = 4, cyChar = 8;  // one character in dialog units
  DialogUnitsToPixels(w->font.c_str(), &cxChar, &cyChar);
  for (ULONG i = 0; i < cwpt; ++i) {
    if (fCalcWindowCoords) {
      DialogUnitsToPixels(w->font.c_str(), &prgwptl[i].x, &prgwptl[i].y);
    } else {
      // Scales back by the pixel size of one character, 4 by 8 units. If cxChar is 8, 12 pixels
      // give 12 * 4 / 8 = 6 units; fractions are dropped. The zero test avoids a division by zero.
      prgwptl[i].x = cxChar ? prgwptl[i].x * 4 / cxChar : 0;
      prgwptl[i].y = cyChar ? prgwptl[i].y * 8 / cyChar : 0;
    }
  }
  return TRUE;
}
