// Message boxes: recorded, shown through the driver, and answered through the
// action API while a nested message loop keeps the program's messages flowing.
#include <cstdio>
#include <cstring>

#include "os2/pm/pmaction.h"
#include "os2/pm/pmint.h"

namespace pm {

namespace {
// Shows message boxes and keeps a record of them that other threads can query and answer.
// WinMessageBox adds a Box, shows it through the driver and runs a nested message loop until the
// box is no longer open. Answers and queries travel as calls to the main queue's thread through
// RunOn; when GetMessage has run one it returns WM_NULL, and the loop then tests the box again.
// The list has no lock of its own.
struct Box {
  ULONG id;
  HWND parent, owner;
  std::string text, title;
  ULONG idWindow, style;
  bool open;
  ULONG answer;
};

struct Boxes {
  std::vector<Box> list;
  ULONG nextId = 1;
  // Atomic because it is set directly, without RunOn.
  std::atomic<ULONG> autoAnswer{0};
};

Boxes &B() {
  static auto *b = new Boxes;
  return *b;
}

Box *FindBox(ULONG id) {
  for (Box &b : B().list)
    if (b.id == id) return &b;
  return nullptr;
}

struct AnswerArgs {
  ULONG idBox, answer;
  BOOL ok;
};

// Id 0 picks the newest open box: with 1 and 2 open and 3 closed, it answers 2. A box already
// closed can't be answered again.
void AnswerHere(void *pv) {
  auto *a = static_cast<AnswerArgs *>(pv);
  Box *box = nullptr;
  if (a->idBox == 0) {
    for (auto it = B().list.rbegin(); it != B().list.rend(); ++it)
      if (it->open) {
        box = &*it;
        break;
      }
  } else {
    box = FindBox(a->idBox);
  }
  a->ok = box != nullptr && box->open;
  if (a->ok) {
    box->open = false;
    box->answer = a->answer;
  }
}

struct QueryArgs {
  ULONG index;
  PMBOXINFO *info;
  BOOL ok;
  ULONG count;
};

void QueryHere(void *pv) {
  auto *a = static_cast<QueryArgs *>(pv);
  // The count is set even when info is null, which is how PmQueryMessageBoxCount gets it.
  a->count = static_cast<ULONG>(B().list.size());
  a->ok = a->info != nullptr && a->index < a->count;
  if (!a->ok) return;
  const Box &b = B().list[a->index];
  PMBOXINFO &i = *a->info;
  i = PMBOXINFO{};
  i.idBox = b.id;
  i.hwndParent = b.parent;
  i.hwndOwner = b.owner;
  snprintf(i.szText, sizeof i.szText, "%s", b.text.c_str());
  snprintf(i.szTitle, sizeof i.szTitle, "%s", b.title.c_str());
  i.idWindow = b.idWindow;
  i.flStyle = b.style;
  i.fOpen = b.open;
  i.ulAnswer = b.answer;
}

Queue *UiQueue() {
  std::lock_guard<std::mutex> hold(S().tableLock);
  return S().mainQueue;
}
}  // namespace

void MessageBoxesReset() {
  B().list.clear();
}

}  // namespace pm

using namespace pm;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
  OS2_TRACE("WinMessageBox(\"%s\", \"%s\", %u, 0x%X)", pszText ? pszText : "",
            pszCaption ? pszCaption : "", idWindow, flStyle);
  Queue *q = ThisQueue();
  if (S().cInit == 0 || q == nullptr) return MBID_ERROR;
  Boxes &bs = B();
  ULONG id = bs.nextId++;
  bs.list.push_back(Box{id, hwndParent, hwndOwner, pszText ? pszText : "",
                        pszCaption ? pszCaption : "", idWindow, flStyle, true, 0});
  Drv()->showMessageBox(id, hwndOwner, pszText ? pszText : "", pszCaption ? pszCaption : "", flStyle);
  // A nonzero automatic answer closes the box before the loop, which is then skipped; zero means
  // none is set.
  if (ULONG a = bs.autoAnswer.load()) {
    FindBox(id)->open = false;
    FindBox(id)->answer = a;
  }
  QMSG qmsg;
  // The box is looked up by id on each pass, since a nested box can grow the vector and move its
  // elements.
  while (FindBox(id) != nullptr && FindBox(id)->open) {
    GetMessage(q, &qmsg, 0, 0, true, true);
    if (qmsg.msg == WM_QUIT) {
      // The quit is posted again so that the program's outer loop ends too.
      WinPostQueueMsg(q->hmq, WM_QUIT, qmsg.mp1, qmsg.mp2);
      if (Box *b = FindBox(id)) b->open = false, b->answer = MBID_ERROR;
      break;
    }
    WinDispatchMsg(1, &qmsg);
  }
  Box *b = FindBox(id);
  ULONG answer = b ? b->answer : MBID_ERROR;
  Drv()->closeMessageBox(id, answer);
  return answer;
}

BOOL PmActAnswerMessageBox(ULONG idBox, ULONG ulAnswer) {
  AnswerArgs a{idBox, ulAnswer, FALSE};
  // Without a main queue nothing runs and ok stays FALSE.
  if (Queue *q = UiQueue()) RunOn(q, AnswerHere, &a);
  return a.ok;
}

void PmActSetMessageBoxAutoAnswer(ULONG ulAnswer) { B().autoAnswer = ulAnswer; }

ULONG PmQueryMessageBoxCount(void) {
  QueryArgs a{0, nullptr, FALSE, 0};
  if (Queue *q = UiQueue()) RunOn(q, QueryHere, &a);
  return a.count;
}

BOOL PmQueryMessageBox(ULONG iBox, PMBOXINFO *pInfo) {
  QueryArgs a{iBox, pInfo, FALSE, 0};
  if (Queue *q = UiQueue()) RunOn(q, QueryHere, &a);
  return a.ok;
}

void PmClearRecordedBoxes() {
  auto &l = B().list;
  // Open boxes are kept because a WinMessageBox loop is still waiting on them.
  std::vector<Box> open;
  for (Box &b : l)
    if (b.open) open.push_back(b);
  l.swap(open);
}
