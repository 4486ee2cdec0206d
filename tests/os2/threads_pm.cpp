// The window system driven from another thread, as the display driver and the
// end-to-end tests drive it: the program's loop runs on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2/os2.h"
#include "os2/os2fault.h"
#include "os2/pm/pmaction.h"

namespace {

// Plain constants: UM_WORK carries one worker's value to the window, and kWorkers * kPerWorker is
// the total that ends the loop.
const ULONG UM_WORK = WM_USER + 6, UM_START = WM_USER + 1;
const ULONG kWorkers = 4, kPerWorker = 200;

// Set by the setup function on the loop's thread before any message is dispatched. The workers and
// the test read it only after PmWaitIdle has returned.
HWND g_hwnd;
std::vector<ULONG> g_received;  // touched by the user-interface thread only

MRESULT EXPENTRY CollectProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_WORK) {
    g_received.push_back(LONGFROMMP(mp1));
    // The loop ends by count, on the 800th message (4 * 200), and not by time. A lost message
    // would leave the count short and the loop running.
    if (g_received.size() == kWorkers * kPerWorker) WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    return nullptr;
  }
  if (msg == WM_USER + 9) return MRFROMLONG(LONGFROMMP(mp1) * 2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Each value names its sender and its place: worker 2's sixth post is 2 * 1000 + 5 = 2005.
// kPerWorker must stay at or below 1000, or the ranges of two workers would overlap.
void Poster(ULONG worker) {
  for (ULONG i = 0; i < kPerWorker; ++i) {
    DosEnterCritSec();
    WinPostMsg(g_hwnd, UM_WORK, MPFROMLONG(worker * 1000 + i), nullptr);
    DosExitCritSec();
  }
}

// The program: anchor block, queue, a window, the loop, shutdown.
class UiThread {
 public:
  // The thread starts in the constructor's body, when setup_ and hmq_ are already initialised,
  // because Run uses both at once.
  explicit UiThread(void (*setup)(HAB)) : setup_(setup) {
    thread_ = std::thread([this] { Run(); });
  }
  // After a failed assertion the flow may never reach its end: quit the loop.
  ~UiThread() {
    if (testing::Test::HasFailure()) WinPostQueueMsg(hmq_.load(), WM_QUIT, nullptr, nullptr);
    // The join waits for WM_QUIT, so a flow that succeeds must itself cause one. What the loop's
    // thread wrote can be read without a lock after this.
    thread_.join();
  }

 private:
  void Run() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Published before setup_ runs and atomic, since the destructor reads it from the test's
    // thread.
    hmq_ = hmq;
    // Setup runs on this thread because a window belongs to the thread that creates it, and the
    // loop below serves this thread's queue.
    setup_(hab);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }
  // A plain function pointer takes only lambdas without captures, so setup code hands its window
  // handles over in globals.
  void (*setup_)(HAB);
  std::atomic<HMQ> hmq_{0};
  std::thread thread_;
};

class PmThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    PmUseHeadlessDriver();
    g_received.clear();
  }
  // Resources, the automatic answer and faults outlive a single test, so they are reset here for
  // the next one.
  void TearDown() override {
    PmClearResources();
    PmActSetMessageBoxAutoAnswer(0);
    Os2ClearFaults();
  }
};

}  // namespace

TEST_F(PmThreadTest, PostsFromManyThreadsAllArriveInEachThreadsOrder) {
  {
    UiThread ui([](HAB hab) {
      WinRegisterClass(hab, "Collect", CollectProc, 0, 0);
      g_hwnd = WinCreateWindow(HWND_DESKTOP, "Collect", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1,
                               nullptr, nullptr);
    });
    PmWaitIdle();
    ULONG twice = 0;
    struct Args {
      ULONG *out;
    } args{&twice};
    // The empty title has length 0, so the callback stores 1. The added one tells a callback that
    // ran from the initial 0.
    PmRunOnUiThread([](void *pv) { *static_cast<Args *>(pv)->out = WinQueryWindowTextLength(g_hwnd) + 1; },
                    &args);
    EXPECT_EQ(twice, 1u);
    // A send from this thread runs on the window's own thread.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(g_hwnd, WM_USER + 9, MPFROMLONG(21), nullptr)), 42u);
    TID tids[kWorkers];
    for (ULONG w = 0; w < kWorkers; ++w) ASSERT_EQ(DosCreateThread(&tids[w], Poster, w, 0, 4096), NO_ERROR);
  }  // the loop ends on the last message
  ASSERT_EQ(g_received.size(), kWorkers * kPerWorker);
  // next[w] is the index expected from worker w: 2005 gives w = 2 and must find next[2] at 5.
  // Workers may interleave freely, but a gap, a repeat or a swap within one worker fails.
  std::vector<ULONG> next(kWorkers, 0);
  for (ULONG v : g_received) {
    ULONG w = v / 1000;
    // Must stay fatal, because w indexes next on the following line.
    ASSERT_LT(w, kWorkers);
    EXPECT_EQ(v % 1000, next[w]++) << "worker " << w;
  }
}

// ---------------------------------------------------------------------------
// A dialog from a template, driven end to end: open it from the frame's
// activation, choose, type, press OK, answer the box that follows.
namespace {

const ULONG kDlg = 300;
const PMDLGITEM kItems[] = {
    {WC_STATIC, 301, "Source", 2, 2, 58, 40, SS_GROUPBOX | WS_GROUP | WS_VISIBLE, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 302, "A", 5, 3, 50, 8, BS_AUTORADIOBUTTON | WS_VISIBLE, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 303, "B", 5, 13, 50, 8, BS_AUTORADIOBUTTON | WS_VISIBLE, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_ENTRYFIELD, 304, "", 70, 16, 110, 6, ES_MARGIN | WS_VISIBLE, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 305, "OK", 70, 2, 54, 9, BS_PUSHBUTTON | WS_VISIBLE, nullptr, PMCLR_NONE, PMCLR_NONE},
};
// The closing 5 is the number of entries in kItems and has to change with them.
const PMDLGTEMPLATE kTemplate = {kDlg, "Choose", 10, 10, 200, 60, WS_VISIBLE | FS_SIZEBORDER,
                                 FCF_TITLEBAR | FCF_SYSMENU, "8.Helv", PMCLR_NONE, PMCLR_NONE,
                                 kItems, 5};

std::atomic<ULONG> g_choice{0};
std::string g_typed;     // written on the UI thread, read after it ended
std::atomic<ULONG> g_boxAnswer{0};
std::atomic<int> g_dlgResult{-1};
HWND g_frame, g_client;
// Nonzero from the handling of command 1002 until WinDlgBox has returned. The tests reset it
// before the loop's thread exists.
int g_dlgOpen;

MRESULT EXPENTRY ChooseDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // The first choice is made by a click, so it reaches g_choice through WM_CONTROL just as a
      // user's would.
      WinSendDlgItemMsg(hwnd, 302, BM_CLICK, nullptr, nullptr);
      WinSendDlgItemMsg(hwnd, 304, EM_SETTEXTLIMIT, MPFROMSHORT(20), nullptr);
      return nullptr;
    case WM_CONTROL:
      // The low half of mp1 is the control's id and the high half its notification code.
      if (SHORT2FROMMP(mp1) == BN_CLICKED) g_choice = SHORT1FROMMP(mp1);
      return nullptr;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == 305) {
        char buf[32];
        WinQueryDlgItemText(hwnd, 304, sizeof buf, buf);
        // The text is taken before the box opens and the dialog is dismissed. The limit of 20
        // characters set in WM_INITDLG leaves room in buf for the terminator.
        g_typed = buf;
        g_boxAnswer = WinMessageBox(HWND_DESKTOP, hwnd, "Sure?", "Choose", 1, MB_YESNO | MB_QUERY);
        WinDismissDlg(hwnd, DID_OK);
      } else {
        // Another command ends the dialog with its own id as the result, so DID_CANCEL comes out
        // of WinDlgBox as DID_CANCEL.
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      }
      return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY FrameClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_ACTIVATE:
      // The dialog is requested by a posted command, so the activation can finish before a modal
      // loop starts. A zero low half means deactivation and is ignored.
      if (SHORT1FROMMP(mp1) && g_dlgOpen == 0)
        WinPostMsg(g_frame, WM_COMMAND, MPFROMSHORT(1002), nullptr);
      return nullptr;
    case WM_COMMAND:
      // Checked again because two activations may both have posted before the first command was
      // handled.
      if (SHORT1FROMMP(mp1) == 1002 && g_dlgOpen == 0) {
        g_dlgOpen = 1;
        // Does not return until the dialog is dismissed. Its loop keeps dispatching on this
        // thread, so this procedure can be entered again meanwhile, and g_dlgOpen then stops a
        // second dialog.
        g_dlgResult = static_cast<int>(WinDlgBox(HWND_DESKTOP, g_frame, ChooseDlgProc, NULLHANDLE, kDlg, nullptr));
        g_dlgOpen = 0;
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      }
      return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

TEST_F(PmThreadTest, ActionsDriveADialogFromATemplateEndToEnd) {
  ASSERT_TRUE(PmRegisterDialog(&kTemplate));
  g_dlgOpen = 0;
  {
    UiThread ui([](HAB hab) {
      WinRegisterClass(hab, "FrameClient", FrameClientProc, CS_SIZEREDRAW, 0);
      ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_TASKLIST;
      g_frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "FrameClient", "App", 0,
                                   NULLHANDLE, 1000, &g_client);
      // Activation comes after g_frame is assigned, because FrameClientProc posts to that handle.
      WinSetWindowPos(g_frame, HWND_TOP, 0, 0, 10, 10, SWP_ACTIVATE);
    });
    PmWaitIdle();
    HWND dlg = PmQueryActive();
    PMWINDOWINFO info;
    ASSERT_TRUE(PmQueryWindow(dlg, &info));
    EXPECT_EQ(info.id, kDlg);
    EXPECT_TRUE(info.fVisible);
    // The template's width of 200 dialog units becomes 400 pixels here.
    EXPECT_EQ(info.cx, 400);
    EXPECT_EQ(g_choice, 302u);
    HWND b = PmFindWindow(dlg, 303), a = PmFindWindow(dlg, 302);
    ASSERT_TRUE(PmActClick(b));
    ASSERT_TRUE(PmQueryWindow(a, &info));
    EXPECT_EQ(info.ulChecked, 0u);
    EXPECT_EQ(g_choice, 303u);
    ASSERT_TRUE(PmActType(PmFindWindow(dlg, 304), "a text longer than twenty", TRUE));
    ASSERT_TRUE(PmActClick(PmFindWindow(dlg, 305)));
    PmWaitIdle();  // the box is up, in its own loop
    ASSERT_EQ(PmQueryMessageBoxCount(), 1u);
    PMBOXINFO box;
    ASSERT_TRUE(PmQueryMessageBox(0, &box));
    EXPECT_TRUE(box.fOpen);
    EXPECT_STREQ(box.szText, "Sure?");
    EXPECT_EQ(box.hwndOwner, dlg);
    EXPECT_TRUE(PmQueryWindow(dlg, &info) && info.fVisible);  // still there under the box
    ASSERT_TRUE(PmActAnswerMessageBox(0, MBID_YES));
    EXPECT_FALSE(PmActAnswerMessageBox(0, MBID_NO));  // none open any more
  }
  EXPECT_EQ(g_boxAnswer, static_cast<ULONG>(MBID_YES));
  EXPECT_EQ(g_dlgResult, DID_OK);
  // The typed text has 25 characters, and the field's limit cuts it after the twentieth.
  EXPECT_EQ(g_typed, "a text longer than t");
}

TEST_F(PmThreadTest, ClosingTheDialogFromTheActionApiEndsTheModalLoop) {
  ASSERT_TRUE(PmRegisterDialog(&kTemplate));
  g_dlgOpen = 0;
  // Reset to a value that is no dialog result, so one left by an earlier test can't satisfy the
  // check at the end.
  g_dlgResult = -1;
  {
    UiThread ui([](HAB hab) {
      WinRegisterClass(hab, "FrameClient", FrameClientProc, 0, 0);
      ULONG fcf = FCF_TASKLIST;
      // Neither visible nor activated in setup, so no dialog opens until the test activates the
      // frame.
      g_frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "FrameClient", "App", 0, NULLHANDLE, 1,
                                   &g_client);
    });
    PmWaitIdle();
    EXPECT_EQ(PmQueryActive(), NULLHANDLE);
    ASSERT_TRUE(PmActActivate(g_frame));  // as from the task list
    PmWaitIdle();
    HWND dlg = PmQueryActive();
    ASSERT_NE(dlg, g_frame);
    ASSERT_TRUE(PmActClose(dlg));
  }
  EXPECT_EQ(g_dlgResult, DID_CANCEL);
}
