#include "pmfixture.h"

namespace {

const ULONG UM_A = WM_USER + 1, UM_B = WM_USER + 2, UM_C = WM_USER + 3, UM_D = WM_USER + 4;

// UM_A posts UM_B and sends UM_C; UM_C posts UM_D.
MRESULT EXPENTRY OrderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Record(hwnd, msg, mp1, mp2);
  if (msg == UM_A) {
    WinPostMsg(hwnd, UM_B, nullptr, nullptr);
    WinSendMsg(hwnd, UM_C, nullptr, nullptr);
  } else if (msg == UM_C) {
    WinPostMsg(hwnd, UM_D, nullptr, nullptr);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY MinSizeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_ADJUSTWINDOWPOS) {
    auto *swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
    if (swp->fl & SWP_SIZE) {
      if (swp->cx < 100) swp->cx = 100;
      if (swp->cy < 50) swp->cy = 50;
    }
    if (swp->fl & SWP_MOVE) swp->fl &= ~SWP_MOVE;  // refuses to move
    return nullptr;
  }
  return LogWndProc(hwnd, msg, mp1, mp2);
}

std::vector<ULONG> Msgs(HWND hwnd) {
  std::vector<ULONG> out;
  for (const LoggedMsg &m : Log())
    if (m.hwnd == hwnd && m.msg >= WM_USER) out.push_back(m.msg);
  return out;
}

}  // namespace

TEST_F(PmTest, SendRunsAtOncePostWaitsForTheLoop) {
  ASSERT_TRUE(WinRegisterClass(hab, "Order", OrderProc, 0, 0));
  HWND hwnd = Top("Order");
  WinPostMsg(hwnd, UM_A, nullptr, nullptr);
  WinSendMsg(hwnd, UM_D, nullptr, nullptr);  // before the loop: at once
  EXPECT_EQ(Msgs(hwnd), (std::vector<ULONG>{UM_D}));
  Pump();
  // UM_A dispatched, UM_C sent inside it, then the posts in the order made.
  EXPECT_EQ(Msgs(hwnd), (std::vector<ULONG>{UM_D, UM_A, UM_C, UM_B, UM_D}));
}

TEST_F(PmTest, GetMsgDeliversInOrderAndEndsOnQuit) {
  HWND hwnd = Top();
  for (ULONG m : {UM_A, UM_B, UM_C}) WinPostMsg(hwnd, m, MPFROMLONG(m), nullptr);
  WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
  WinPostMsg(hwnd, UM_D, nullptr, nullptr);
  QMSG qmsg;
  std::vector<ULONG> got;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
    got.push_back(qmsg.msg);
    WinDispatchMsg(hab, &qmsg);
  }
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_QUIT));
  EXPECT_EQ(got, (std::vector<ULONG>{UM_A, UM_B, UM_C}));
  EXPECT_EQ(Msgs(hwnd), got);
}

TEST_F(PmTest, AdjustWindowPosCorrectsTheProposal) {
  ASSERT_TRUE(WinRegisterClass(hab, "MinSize", MinSizeProc, 0, 0));
  HWND hwnd = Top("MinSize");
  struct Row {
    LONG x, y, cx, cy;
    ULONG fl;
    LONG ex, ey, ecx, ecy;
  } rows[] = {
      {0, 0, 40, 80, SWP_SIZE, 0, 0, 100, 80},
      {0, 0, 300, 20, SWP_SIZE, 0, 0, 300, 50},
      {0, 0, 10, 10, SWP_SIZE, 0, 0, 100, 50},
      {0, 0, 200, 200, SWP_SIZE, 0, 0, 200, 200},
      {7, 9, 5, 5, SWP_MOVE, 0, 0, 200, 200},          // the move is refused
      {7, 9, 5, 5, SWP_ACTIVATE, 0, 0, 200, 200},      // neither applied
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.cx << "x" << r.cy << " fl " << r.fl);
    ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_TOP, r.x, r.y, r.cx, r.cy, r.fl));
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwnd, &swp));
    EXPECT_EQ(swp.x, r.ex);
    EXPECT_EQ(swp.y, r.ey);
    EXPECT_EQ(swp.cx, r.ecx);
    EXPECT_EQ(swp.cy, r.ecy);
  }
}

TEST_F(PmTest, SizeMoveShowHideSendTheirNotices) {
  HWND hwnd = Top("Log", 0);
  Log().clear();
  WinSetWindowPos(hwnd, HWND_TOP, 5, 6, 70, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  std::vector<ULONG> seq;
  for (const LoggedMsg &m : Log()) seq.push_back(m.msg);
  EXPECT_EQ(seq, (std::vector<ULONG>{WM_ADJUSTWINDOWPOS, WM_SHOW, WM_SIZE}));
  EXPECT_EQ(SHORT1FROMMP(Logged(WM_SIZE)[0].mp2), 70);
  EXPECT_EQ(SHORT2FROMMP(Logged(WM_SIZE)[0].mp2), 80);
  EXPECT_TRUE(WinIsWindowVisible(hwnd));
  EXPECT_TRUE(WinShowWindow(hwnd, FALSE));
  EXPECT_FALSE(WinIsWindowVisible(hwnd));
}

TEST_F(PmTest, MaximizeAndRestoreProposeTheirTargets) {
  HWND hwnd = Top();
  WinSetWindowPos(hwnd, HWND_TOP, 10, 20, 300, 200, SWP_MOVE | SWP_SIZE);
  Log().clear();
  ASSERT_TRUE(PmActMaximize(hwnd));
  auto adj = Logged(WM_ADJUSTWINDOWPOS);
  ASSERT_EQ(adj.size(), 1u);
  SWP max;
  WinGetMaxPosition(hwnd, &max);
  PMWINDOWINFO info;
  PmQueryWindow(hwnd, &info);
  EXPECT_TRUE(info.fMaximized);
  EXPECT_EQ(info.cx, max.cx);
  EXPECT_EQ(info.cy, max.cy);
  ASSERT_TRUE(PmActRestore(hwnd));
  PmQueryWindow(hwnd, &info);
  EXPECT_FALSE(info.fMaximized);
  EXPECT_EQ(info.x, 10);
  EXPECT_EQ(info.y, 20);
  EXPECT_EQ(info.cx, 300);
  EXPECT_EQ(info.cy, 200);
  ASSERT_TRUE(PmActMinimize(hwnd));
  PmQueryWindow(hwnd, &info);
  EXPECT_TRUE(info.fMinimized);
  EXPECT_TRUE(WinQueryWindowULong(hwnd, QWL_STYLE) & WS_MINIMIZED);
}

TEST_F(PmTest, StandardFrameWithoutPositionHasZeroSizeAndATaskEntry) {
  static const ACCEL accel[] = {{AF_VIRTUALKEY, VK_F3, 1003}};
  PmRegisterAccelTable(1000, accel, 1);
  PmRegisterPointer(1000, "icon.png");
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
  ASSERT_EQ(fcf, 0xC80Bu);
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "Log", "Quenrick", 0, NULLHANDLE,
                                  1000, &client);
  ASSERT_NE(frame, NULLHANDLE);
  ASSERT_NE(client, NULLHANDLE);
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
  EXPECT_EQ(Logged(WM_CREATE).size(), 1u);
  SWP swp;
  WinQueryWindowPos(frame, &swp);
  EXPECT_EQ(swp.cx, 0);
  EXPECT_EQ(swp.cy, 0);
  EXPECT_TRUE(WinIsWindowVisible(frame));
  HWND tasks[4];
  ASSERT_EQ(PmQueryTaskList(tasks, 4), 1u);
  EXPECT_EQ(tasks[0], frame);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, nullptr, nullptr)),
            WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1000));

  // Activation alone: position and size stay, the client hears WM_ACTIVATE.
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 10, 10, SWP_ACTIVATE));
  WinQueryWindowPos(frame, &swp);
  EXPECT_EQ(swp.cx, 0);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
  auto act = Logged(WM_ACTIVATE);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].hwnd, client);
  EXPECT_EQ(SHORT1FROMMP(act[0].mp1), TRUE);

  // F3 from the frame's table arrives as the client's command; other keys do not.
  Log().clear();
  EXPECT_TRUE(PmActKey(client, VK_F3, 0));
  EXPECT_TRUE(PmActKey(client, VK_F4, 0));
  Pump();
  auto cmds = Logged(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].hwnd, client);
  EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), 1003);
  EXPECT_EQ(SHORT1FROMMP(cmds[0].mp2), CMDSRC_ACCELERATOR);
  EXPECT_EQ(Logged(WM_CHAR).size(), 1u);
}

TEST_F(PmTest, ActivationMovesBetweenTopWindows) {
  HWND a = Top(), b = Top();
  Log().clear();
  WinSetActiveWindow(HWND_DESKTOP, a);
  WinSetActiveWindow(HWND_DESKTOP, b);
  WinSetActiveWindow(HWND_DESKTOP, b);  // already active: nothing
  auto act = Logged(WM_ACTIVATE);
  ASSERT_EQ(act.size(), 3u);
  EXPECT_EQ(act[0].hwnd, a);
  EXPECT_EQ(SHORT1FROMMP(act[0].mp1), TRUE);
  EXPECT_EQ(act[1].hwnd, a);
  EXPECT_EQ(SHORT1FROMMP(act[1].mp1), FALSE);
  EXPECT_EQ(act[2].hwnd, b);
  PmActDeactivate();
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
  WinSetActiveWindow(HWND_DESKTOP, a);
  WinShowWindow(a, FALSE);  // hiding the active window leaves none active
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(PmTest, StaleAndWrongHandlesFail) {
  HWND hwnd = Top();
  HWND child = WinCreateWindow(hwnd, "Log", "x", 0, 0, 0, 1, 1, hwnd, HWND_TOP, 5, nullptr, nullptr);
  ASSERT_NE(child, NULLHANDLE);
  EXPECT_TRUE(WinDestroyWindow(hwnd));
  for (HWND h : {hwnd, child, static_cast<HWND>(0x12345)}) {
    EXPECT_FALSE(WinIsWindow(hab, h));
    EXPECT_FALSE(WinPostMsg(h, UM_A, nullptr, nullptr));
    EXPECT_EQ(WinSendMsg(h, UM_A, nullptr, nullptr), nullptr);
    EXPECT_FALSE(WinSetWindowText(h, "t"));
    EXPECT_FALSE(WinSetWindowPos(h, HWND_TOP, 0, 0, 1, 1, SWP_SIZE));
    EXPECT_FALSE(WinDestroyWindow(h));
  }
  EXPECT_EQ(Logged(WM_DESTROY).size(), 2u);
  EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr,
                            nullptr),
            NULLHANDLE);
}

TEST_F(PmTest, TextsAndWindowWords) {
  HWND hwnd = Top();
  ASSERT_TRUE(WinSetWindowText(hwnd, "Quenrick for OS/2 v0.05a"));
  char buf[8];
  EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buf, buf), 7);
  EXPECT_STREQ(buf, "Quenric");
  EXPECT_TRUE(WinSetWindowULong(hwnd, 4, 0xDEADBEEF));
  EXPECT_EQ(WinQueryWindowULong(hwnd, 4), 0xDEADBEEFu);
  EXPECT_FALSE(WinSetWindowULong(hwnd, 5, 1));  // past the 8 bytes of the class
  EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_ID), 1);
}

// The desktop's own text beside a window's text: set with it, dropped by the
// next text set alone; an entry field's text is the user's, never one.
TEST_F(PmTest, AWindowCarriesTheDesktopsOwnTextBesideItsText) {
  HWND hwnd = WinCreateWindow(Top(), WC_STATIC, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 7, nullptr, nullptr);
  HWND entry = WinCreateWindow(Top(), WC_ENTRYFIELD, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 8, nullptr, nullptr);
  char buf[32];
  EXPECT_EQ(PmQueryDesktopText(hwnd, buf, sizeof buf), -1);
  ASSERT_TRUE(PmSetWindowDesktopText(hwnd, "\"\x8F\" - \xAC", "«П» — м"));
  EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buf, buf), 7);
  EXPECT_STREQ(buf, "\"\x8F\" - \xAC");
  EXPECT_EQ(PmQueryDesktopText(hwnd, buf, sizeof buf), 13);
  EXPECT_STREQ(buf, "«П» — м");
  EXPECT_EQ(PmQueryDesktopText(hwnd, buf, 5), 13);  // at most cb - 1 bytes
  EXPECT_STREQ(buf, "«П");
  ASSERT_TRUE(WinSetWindowText(hwnd, "x"));
  EXPECT_EQ(PmQueryDesktopText(hwnd, buf, sizeof buf), -1);
  EXPECT_FALSE(PmSetWindowDesktopText(entry, "x", "x"));
  EXPECT_FALSE(PmSetWindowDesktopText(static_cast<HWND>(0x12345), "x", "x"));
}

TEST_F(PmTest, WithoutADriverInitializeFails) {
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  PmUseDriver(nullptr);
  EXPECT_EQ(WinInitialize(0), NULLHANDLE);
  PmUseHeadlessDriver();
  hab = WinInitialize(0);
  ASSERT_NE(hab, NULLHANDLE);
  hmq = WinCreateMsgQueue(hab, 0);
}

TEST_F(PmTest, StringTableCopiesWhatFits) {
  static const PMSTRING strings[] = {{901, "\x8D\xA5 \xE5\xA2\xA0\xE2\xA0\xA5\xE2 \xAF\xA0\xAC\xEF\xE2\xA8"},
                                     {915, "От  авторов"},
                                     {896, ""}};
  ASSERT_TRUE(PmRegisterStrings(strings, 3));
  char buf[80];
  EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 915, sizeof buf, buf), static_cast<LONG>(strlen("От  авторов")));
  EXPECT_STREQ(buf, "От  авторов");
  EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 901, 5, buf), 4);
  EXPECT_STREQ(buf, "\x8D\xA5 \xE5");
  EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 896, sizeof buf, buf), 0);
  EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 12345, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(PmTest, MessageBoxIsRecordedAndAnswered) {
  PmActSetMessageBoxAutoAnswer(MBID_OK);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Could Not Register Class",
                          "Quenrick for OS/2 v0.05a", 1001, MB_OK | MB_ERROR | MB_MOVEABLE),
            static_cast<ULONG>(MBID_OK));
  ASSERT_EQ(PmQueryMessageBoxCount(), 1u);
  PMBOXINFO box;
  ASSERT_TRUE(PmQueryMessageBox(0, &box));
  EXPECT_STREQ(box.szText, "Could Not Register Class");
  EXPECT_STREQ(box.szTitle, "Quenrick for OS/2 v0.05a");
  EXPECT_EQ(box.flStyle, 0x4040u);
  EXPECT_EQ(box.idWindow, 1001u);
  EXPECT_FALSE(box.fOpen);
}

TEST_F(PmTest, PointerAndBeep) {
  PmRegisterPointer(1004, "busy.png");
  HPOINTER busy = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1004);
  ASSERT_NE(busy, NULLHANDLE);
  EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1005), NULLHANDLE);
  EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, busy));
  EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), busy);
  HWND hwnd = Top();
  PmActMouseMove(hwnd);  // the default procedure puts the arrow back
  EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));

  EXPECT_EQ(DosBeep(60, 100), NO_ERROR);
  ASSERT_EQ(PmQueryBeepCount(), 1u);
  ULONG f, d;
  ASSERT_TRUE(PmQueryBeep(0, &f, &d));
  EXPECT_EQ(f, 60u);
  EXPECT_EQ(d, 100u);
}
