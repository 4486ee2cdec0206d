// The simple controls: static texts, buttons (with automatic radio groups),
// entry fields and scroll bars.
#include "os2/pm/pmint.h"

namespace pm {

namespace {
// Keeps the state of the simple controls in their Window and answers their messages. Clicks from
// BM_CLICK and from the action API meet in ClickButton, which updates check marks first and tells
// the owner last. SetCheck and SetScroll store a value before they report it, so the driver finds
// the new state. The button, entry and scroll bar procedures look their handle up on each message,
// give null for a window that is gone, and pass what they do not handle to WinDefWindowProc.
ULONG ButtonType(const Window *w) { return w->style & 0x000F; }

bool StartsGroup(const Window *w) {
  return (w->style & WS_GROUP) || (w->kind == Kind::Static && (w->style & 0x7F) == SS_GROUPBOX);
}

// The siblings that form w's control group, in order.
std::vector<Window *> Group(Window *w) {
  std::vector<Window *> group;
  Window *p = Find(w->parent);
  if (p == nullptr) return group;
  std::vector<Window *> sib;
  size_t self = 0;
  for (HWND h : p->children)
    if (Window *c = Find(h)) {
      if (c == w) self = sib.size();
      sib.push_back(c);
    }
  // Goes back to the nearest group start, or to the first sibling. The forward search begins after
  // w, so a w that starts a group does not end it. For siblings A, B, C, D with A and C starting
  // groups, B gives start 0 and end 2: A and B.
  size_t start = self;
  while (start > 0 && !StartsGroup(sib[start])) --start;
  size_t end = self + 1;
  while (end < sib.size() && !StartsGroup(sib[end])) ++end;
  group.assign(sib.begin() + static_cast<long>(start), sib.begin() + static_cast<long>(end));
  return group;
}

void SetCheck(Window *w, ULONG check) {
  // An unchanged value is not reported to the driver.
  if (w->checked == check) return;
  w->checked = check;
  Drv()->windowChanged(w->hwnd, PMSTATE_CHECK);
}

void SetScroll(Window *w, SHORT pos, SHORT first, SHORT last) {
  w->sbFirst = first;
  w->sbLast = last;
  // An inverted range skips the clamping. With 0 to 10, a position of 12 is stored as 10.
  if (first <= last) {
    if (pos < first) pos = first;
    if (pos > last) pos = last;
  }
  w->sbPos = pos;
  Drv()->windowChanged(w->hwnd, PMSTATE_SCROLL);
}
}  // namespace

void ClickButton(Window *w, USHORT notify) {
  if (w->style & WS_DISABLED) return;
  HWND hwnd = w->hwnd;
  HWND owner = w->owner;
  switch (ButtonType(w)) {
    case BS_PUSHBUTTON:
      // Posted, so the click returns before the owner acts on it. The notify code is not looked
      // at: each call posts one command.
      WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
      return;
    case BS_AUTORADIOBUTTON:
      if (notify == BN_CLICKED) {
        SetCheck(w, 1);
        for (Window *c : Group(w))
          if (c != w && c->kind == Kind::Button && ButtonType(c) == BS_AUTORADIOBUTTON)
            SetCheck(c, 0);
      }
      break;
    case BS_AUTOCHECKBOX:
      if (notify == BN_CLICKED) SetCheck(w, w->checked ? 0 : 1);
      break;
    default:
      break;
  }
  // Comes after the check marks, so the owner's handler can query the new state. That handler may
  // destroy the button, so w is not used after Send.
  if (Window *o = Find(owner))
    Send(o, WM_CONTROL, MPFROM2SHORT(w->id, notify), MPFROMHWND(hwnd));
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window *w = Find(hwnd);
  if (w == nullptr) return nullptr;
  switch (msg) {
    case BM_CLICK:
      ClickButton(w, BN_CLICKED);
      return nullptr;
    case BM_QUERYCHECK:
      return MRFROMSHORT(w->checked);
    case BM_SETCHECK: {
      ULONG old = w->checked;
      SetCheck(w, SHORT1FROMMP(mp1));
      return MRFROMSHORT(old);
    }
    case BM_QUERYCHECKINDEX: {
      SHORT index = 0;
      // Counts only the buttons of the group: for a static text, an unchecked and a checked button
      // the answer is 1.
      for (Window *c : Group(w)) {
        if (c->kind != Kind::Button) continue;
        if (c->checked) return MRFROMSHORT(index);
        ++index;
      }
      return MRFROMSHORT(-1);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window *w = Find(hwnd);
  if (w == nullptr) return nullptr;
  switch (msg) {
    case EM_SETTEXTLIMIT:
      w->textLimit = SHORT1FROMMP(mp1);
      if (w->text.size() > w->textLimit) SetText(w, w->text.substr(0, w->textLimit).c_str());
      return MRFROMLONG(TRUE);
    case EM_SETREADONLY: {
      BOOL old = (w->style & ES_READONLY) != 0;
      if (SHORT1FROMMP(mp1)) w->style |= ES_READONLY;
      else w->style &= ~static_cast<ULONG>(ES_READONLY);
      return MRFROMLONG(old);
    }
    case EM_QUERYREADONLY:
      return MRFROMLONG((w->style & ES_READONLY) != 0);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY ScrollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window *w = Find(hwnd);
  if (w == nullptr) return nullptr;
  switch (msg) {
    case SBM_SETSCROLLBAR:
      // mp1 holds the position, mp2 the first and last values in its low and high words. The casts
      // bring back negative numbers: 0xFFFF is -1.
      SetScroll(w, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT1FROMMP(mp2)),
                static_cast<SHORT>(SHORT2FROMMP(mp2)));
      return MRFROMLONG(TRUE);
    case SBM_SETPOS:
      SetScroll(w, static_cast<SHORT>(SHORT1FROMMP(mp1)), w->sbFirst, w->sbLast);
      return MRFROMLONG(TRUE);
    case SBM_QUERYPOS:
      return MRFROMSHORT(w->sbPos);
    case SBM_QUERYRANGE:
      return MRFROM2SHORT(w->sbFirst, w->sbLast);
    case SBM_SETTHUMBSIZE:
      return MRFROMLONG(TRUE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm
