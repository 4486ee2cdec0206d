// Internals of the window model. Window state is touched only on the thread
// that owns the window's queue; the handle table and the queues are locked so
// that WinPostMsg and the action calls can come from any thread.
#ifndef OS2_PM_PMINT_H
#define OS2_PM_PMINT_H

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os2/os2.h"
#include "os2/os2int.h"
#include "os2/pm/pmdriver.h"

namespace pm {

enum class Kind { Generic, Desktop, Frame, Static, Button, Entry, Scroll, Notebook };

struct Call {
  void (*pfn)(void *);
  void *pv;
  bool done = false;
  bool posted = false;  // nobody waits: freed once run
};

struct Queue {
  HMQ hmq = 0;
  pthread_t thread;
  std::mutex m;
  std::condition_variable cv;  // idle watchers and callers waiting for a call to finish
  std::deque<QMSG> posted;
  std::deque<Call *> calls;
  bool blocked = false;        // waiting in its loop with nothing to do
  bool woken = false;          // work arrived since the loop last looked
  std::set<HWND> invalid;      // windows to paint (only its thread touches this)
};

struct NbPage {
  ULONG id;
  USHORT style;
  std::string tab, status;
  HWND hwnd = 0;
};

struct Window {
  HWND hwnd = 0;
  std::string cls;
  Kind kind = Kind::Generic;
  PFNWP pfn = nullptr;
  HWND parent = 0, owner = 0;
  ULONG id = 0;
  ULONG style = 0;
  ULONG classStyle = 0;
  std::string text;
  bool haveDesktopText = false;  // desktopText: the desktop's own text that text stands for
  std::string desktopText;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::vector<unsigned char> words;
  Queue *mq = nullptr;
  std::vector<HWND> children;  // in creation order
  bool destroying = false;
  // Presentation parameters
  std::string font;
  LONG fore = PMCLR_NONE, back = PMCLR_NONE;
  // Frames and dialogs
  bool isDialog = false;
  ULONG fcf = 0;
  HPOINTER icon = 0;
  ULONG accelId = 0;
  bool taskEntry = false;
  bool minimized = false, maximized = false, haveRestore = false;
  LONG rx = 0, ry = 0, rcx = 0, rcy = 0;
  bool dismissed = false;
  ULONG result = 0;
  // Buttons
  ULONG checked = 0;
  // Entry fields
  ULONG textLimit = 32;
  // Scroll bars
  SHORT sbPos = 0, sbFirst = 0, sbLast = 0;
  // Static bitmaps
  ULONG idBitmap = 0;
  // Notebooks
  std::vector<NbPage> pages;
  ULONG topPage = 0;
  ULONG nextPageId = 1;
  std::map<ULONG, LONG> nbColors;
  std::map<ULONG, ULONG> nbDims;
};

struct State {
  std::mutex tableLock;  // windows, queues
  std::map<HWND, Window *> windows;
  HWND nextHwnd = 0x80000001;
  std::vector<Queue *> queues;
  std::vector<Queue *> deadQueues;
  Queue *mainQueue = nullptr;
  std::condition_variable mainQueueCv;
  const PMDRIVER *driver = nullptr;  // the completed table: every entry set
  bool fDriverChosen = false;
  bool fDriverPumps = false;          // the driver runs the desktop's events in the loop's wait
  pthread_t uiThread{};               // the thread that initialized the window system
  int cInit = 0;
  HWND desktop = 0;
  HWND active = 0;
  HWND focus = 0;
  HPOINTER pointer = 0;
};

State &S();
// This thread's queue (a function: an extern thread_local trips the sanitizers).
Queue *&ThisQueue();

const PMDRIVER *Drv();
// The headless driver's clipboard: another program's text now on its way,
// its change made while hwndActive was active (false under another driver);
// and whether such a text is still on its way, with that window.
bool HeadlessBeginRead(HWND hwndActive);
bool HeadlessChangeOnItsWay(HWND *phwndActive);
// The driver to open: the one a test chose, else the one the environment names
// (loaded once); nullptr when none can be had.
const PMDRIVER *ChosenDriver();
// Marks work for the queue and wakes its thread's wait. Caller holds no queue lock.
void WakeQueue(Queue *q);
// The window for a handle (HWND_DESKTOP maps to the desktop); nullptr when stale.
Window *Find(HWND hwnd);
bool IsOwnThread(const Window *w);
MRESULT Send(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2);
bool Post(Queue *q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs pfn(pv) on the queue's thread (at once when that is this thread).
void RunOn(Queue *q, void (*pfn)(void *), void *pv);
// Queues pfn(pv) for the queue's thread and returns (never runs it here).
bool PostCall(Queue *q, void (*pfn)(void *), void *pv);
bool GetMessage(Queue *q, PQMSG pqmsg, ULONG first, ULONG last, bool remove, bool wait);

// The length rule of the query calls: copies at most cb - 1 bytes of s and a
// NUL (nothing when pchBuf is null or cb 0) and returns the length of s.
LONG CopyOut(const std::string &s, PCH pchBuf, ULONG cb);

HWND CreateWin(HWND hwndParent, PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y, LONG cx,
               LONG cy, HWND hwndOwner, ULONG id, PVOID pCtlData, PFNWP pfnOverride,
               ULONG cbExtra);
bool SetPos(Window *w, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
void Invalidate(Window *w, bool children);
bool IsVisible(const Window *w);
void Activate(Window *w);
void Deactivate();
// The window's text, and the desktop's own text it stands for (NULL: none).
void SetText(Window *w, PCSZ psz, PCSZ pszDesktop = nullptr);

// Procedures of the system's classes, and their defaults.
MRESULT FrameDefault(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY FrameProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY StaticProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY ButtonProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY EntryProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY ScrollProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY NotebookProc(HWND, ULONG, MPARAM, MPARAM);
void NotebookSized(Window *w);
bool NotebookTurn(Window *nb, ULONG idPage);
void ClickButton(Window *w, USHORT notify);

// Resources
struct DialogItem {
  std::string cls, text, font;
  ULONG id;
  SHORT x, y, cx, cy;
  ULONG style;
  LONG fore, back;
};
struct DialogTemplate {
  ULONG id;
  std::string title, font;
  SHORT x, y, cx, cy;
  ULONG style, fcf;
  LONG fore, back;
  std::vector<DialogItem> items;
};
const DialogTemplate *FindDialog(ULONG id);
bool FindAccel(ULONG idTable, USHORT fs, USHORT key, USHORT *pcmd);
bool AccelExists(ULONG idTable);
ULONG BitmapExists(ULONG id);
std::string PointerFile(HPOINTER hptr);
std::string BitmapFile(ULONG id);
void DialogUnitsToPixels(PCSZ pszFont, LONG *px, LONG *py);

// Clipboard
void ClipboardWindowDestroyed(HWND hwnd);
void ClipboardReset();
// Message boxes
void MessageBoxesReset();

// Trace helpers
const char *Name(ULONG msg);

}  // namespace pm

#endif
