/*
 * Loads a dialog from a template and drives its controls the way a user or a program would, then
 * checks state, geometry and the messages that reach the owner. Most tests share a fixture that
 * has the dialog loaded and its messages logged, and clear that log before an action so that
 * counts cover it alone. The modal tests use their own window procedures, which steer nested
 * message loops by posting to one another. A notebook test builds its window by hand and follows
 * its pages through insertion, turning and resizing.
 */
#include "pmfixture.h"

namespace {

const ULONG kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
// WS_GROUP on each box starts a new group, which is what separates the two columns of radio
// buttons.
const ULONG kGroupBox = SS_GROUPBOX | WS_GROUP | WS_VISIBLE;

// Two columns of radio buttons, a push button and an entry field, in the
// arrangement of a page: group box 10 with 11..13, group box 20 with 21..23.
const PMDLGITEM kItems[] = {
    {WC_STATIC, 10, "Source", 198, 2, 58, 83, kGroupBox, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 11, "Cyr866", 201, 3, 53, 8, kRadio, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 12, "Win1251", 201, 13, 53, 8, kRadio, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 13, "Koi8-r", 201, 23, 53, 8, kRadio, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_STATIC, 20, "Result", 258, 2, 58, 83, kGroupBox, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 21, "Cyr866", 262, 3, 53, 8, kRadio, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 22, "Win1251", 262, 13, 53, 8, kRadio, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 23, "Koi8-r", 262, 23, 53, 8, kRadio, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_BUTTON, 30, "Run", 251, 0, 54, 9, BS_PUSHBUTTON | WS_VISIBLE, nullptr, PMCLR_NONE, PMCLR_NONE},
    {WC_ENTRYFIELD, 40, "", 202, 16, 110, 6, ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE, nullptr,
     PMCLR_NONE, PMCLR_NONE},
    {WC_STATIC, 50, "preview", 3, 3, 180, 78, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE,
     "8.Courier", PMCLR_NONE, 0xFFFFDC},
    {WC_SCROLLBAR, 60, "", 184, 2, 9, 80, SBS_VERT | WS_TABSTOP | WS_VISIBLE, nullptr, PMCLR_NONE,
     PMCLR_NONE},
    {WC_STATIC, 70, "#101", 80, 60, 21, 16, SS_BITMAP, nullptr, PMCLR_NONE, PMCLR_NONE},
};
const PMDLGTEMPLATE kDialog = {
    100, "Quenrick for OS/2", 0, 0, 360, 140,
    WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_SIZEBORDER | FS_SCREENALIGN,
    FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE,
    kItems, sizeof kItems / sizeof kItems[0]};

// Gives each test a freshly loaded dialog 100 with LogDlgProc as its procedure. The template is
// registered before loading, since WinLoadDlg is given just the number.
class PmDialogTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    ASSERT_TRUE(PmRegisterDialog(&kDialog));
    PmRegisterBitmap(101, "busy.png");
    dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LogDlgProc, NULLHANDLE, 100, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
  }
  HWND Item(ULONG id) { return WinWindowFromID(dlg, id); }
  // The check state comes back in the low half of the result: 1 for the selected button, 0 for the
  // others.
  ULONG Checked(ULONG id) { return SHORT1FROMMR(WinSendMsg(Item(id), BM_QUERYCHECK, nullptr, nullptr)); }
  HWND dlg = 0;
};

}  // namespace

TEST_F(PmDialogTest, DialogUnitsBecomeWindowCoordinatesFromTheFont) {
  // Headless metrics: characters 8 x 16 pixels, so a unit is 2 pixels each way.
  struct Row {
    // Id 100 stands for the dialog itself; the other ids are items in it.
    ULONG id;
    // Expected pixels are the template's units doubled: button 11 at 201, 3 with size 53 by 8
    // lands at 402, 6 with size 106 by 16.
    LONG x, y, cx, cy;
  } rows[] = {{100, 0, 0, 720, 280}, {11, 402, 6, 106, 16}, {30, 502, 0, 108, 18}, {60, 368, 4, 18, 160}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(r.id == 100 ? dlg : Item(r.id), &swp));
    EXPECT_EQ(swp.x, r.x);
    EXPECT_EQ(swp.y, r.y);
    EXPECT_EQ(swp.cx, r.cx);
    EXPECT_EQ(swp.cy, r.cy);
  }
  // Mapping works in place, so the second call with FALSE must turn the pixels back into the units
  // given here: 3 becomes 6, then 3 again.
  POINTL pts[2] = {{3, 7}, {360, 140}};
  ASSERT_TRUE(WinMapDlgPoints(dlg, pts, 2, TRUE));
  EXPECT_EQ(pts[0].x, 6);
  EXPECT_EQ(pts[0].y, 14);
  EXPECT_EQ(pts[1].x, 720);
  ASSERT_TRUE(WinMapDlgPoints(dlg, pts, 2, FALSE));
  EXPECT_EQ(pts[0].x, 3);
  EXPECT_EQ(pts[1].y, 140);
}

TEST_F(PmDialogTest, TemplateDataReachesTheWindows) {
  EXPECT_EQ(Logged(WM_INITDLG).size(), 1u);
  EXPECT_TRUE(WinIsWindowVisible(dlg));
  PMWINDOWINFO info;
  ASSERT_TRUE(PmQueryWindow(Item(50), &info));
  EXPECT_STREQ(info.szFont, "8.Courier");
  EXPECT_EQ(info.lBackColor, 0xFFFFDC);
  EXPECT_TRUE(info.flStyle & DT_WORDBREAK);
  ASSERT_TRUE(PmQueryWindow(Item(11), &info));
  EXPECT_STREQ(info.szFont, "8.Helv");  // the dialog's
  ASSERT_TRUE(PmQueryWindow(Item(70), &info));
  // The bitmap number is taken from the item's text, "#101".
  EXPECT_EQ(info.idBitmap, 101u);
  // Item 70 is the one in the template without WS_VISIBLE, so it stays hidden inside a visible
  // dialog.
  EXPECT_FALSE(info.fVisible);
  char title[64];
  WinQueryWindowText(dlg, sizeof title, title);
  EXPECT_STREQ(title, "Quenrick for OS/2");
}

TEST_F(PmDialogTest, RadioColumnsSelectIndependentlyAndNotify) {
  struct Row {
    ULONG click;
    // True clicks as the user would, false sends BM_CLICK; both must select and notify alike.
    bool viaAction;
    // The rows build on each other, because the dialog is not reset between them. Clicking 22
    // leaves 11 selected in the other column, while 13 then takes the selection from 11.
    std::vector<ULONG> checked;  // of 11, 12, 13, 21, 22, 23
  } rows[] = {
      {11, false, {1, 0, 0, 0, 0, 0}},
      {22, true, {1, 0, 0, 0, 1, 0}},
      {13, true, {0, 0, 1, 0, 1, 0}},
      {21, false, {0, 0, 1, 1, 0, 0}},
      {21, false, {0, 0, 1, 1, 0, 0}},  // again: stays selected, notifies again
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.click);
    // Without this the notices of earlier rows would add up and the count of one below would fail.
    Log().clear();
    if (r.viaAction) ASSERT_TRUE(PmActClick(Item(r.click)));
    else WinSendMsg(Item(r.click), BM_CLICK, nullptr, nullptr);
    std::vector<ULONG> got;
    for (ULONG id : {11, 12, 13, 21, 22, 23}) got.push_back(Checked(id));
    EXPECT_EQ(got, r.checked);
    auto ctl = Logged(WM_CONTROL);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].hwnd, dlg);
    // The first parameter packs two values: the button's id in the low half and the kind of notice
    // in the high half.
    EXPECT_EQ(SHORT1FROMMP(ctl[0].mp1), r.click);
    EXPECT_EQ(SHORT2FROMMP(ctl[0].mp1), BN_CLICKED);
  }
  Log().clear();
  // A double click is reported as an ordinary click followed by the double click, so an owner that
  // handles just BN_CLICKED still reacts.
  ASSERT_TRUE(PmActDoubleClick(Item(12)));
  auto ctl = Logged(WM_CONTROL);
  ASSERT_EQ(ctl.size(), 2u);
  EXPECT_EQ(SHORT2FROMMP(ctl[0].mp1), BN_CLICKED);
  EXPECT_EQ(SHORT2FROMMP(ctl[1].mp1), BN_DBLCLICKED);
  EXPECT_EQ(Checked(12), 1u);
}

TEST_F(PmDialogTest, ADisabledButtonIgnoresClicks) {
  WinEnableWindow(Item(22), FALSE);
  WinEnableWindow(Item(30), FALSE);
  Log().clear();
  EXPECT_FALSE(PmActClick(Item(22)));
  // Sending the message directly must not get round the disabled state either.
  WinSendMsg(Item(22), BM_CLICK, nullptr, nullptr);
  EXPECT_FALSE(PmActClick(Item(30)));
  // Push button commands are posted, so an empty log proves something only after the queue has
  // been run.
  Pump();
  EXPECT_EQ(Checked(22), 0u);
  EXPECT_TRUE(Logged(WM_CONTROL).empty());
  EXPECT_TRUE(Logged(WM_COMMAND).empty());
  WinEnableWindow(Item(30), TRUE);
  EXPECT_TRUE(PmActClick(Item(30)));
  EXPECT_TRUE(Logged(WM_COMMAND).empty());  // posted
  Pump();
  auto cmd = Logged(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(cmd[0].mp1), 30);
  EXPECT_EQ(SHORT1FROMMP(cmd[0].mp2), CMDSRC_PUSHBUTTON);
  EXPECT_FALSE(WinIsWindowVisible(dlg));  // the default procedure dismissed it
}

TEST_F(PmDialogTest, EntryFieldKeepsToItsLimit) {
  HWND ef = Item(40);
  // The limit counts characters without the NUL, so 300 characters are cut to 255 and need a
  // buffer of 256 to be read in full.
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(ef, EM_SETTEXTLIMIT, MPFROMSHORT(255), nullptr)));
  std::string longText(300, 'x');
  WinSetWindowText(ef, longText.c_str());
  EXPECT_EQ(WinQueryWindowTextLength(ef), 255);
  char buf[256];
  EXPECT_EQ(WinQueryWindowText(ef, 255, buf), 254);  // buffer 255: 254 and a NUL
  // TRUE replaces what the field holds and FALSE adds to the end, which gives the joined text
  // checked below.
  ASSERT_TRUE(PmActType(ef, "C:/ZT/ZT.EXE", TRUE));
  ASSERT_TRUE(PmActType(ef, "   ?D", FALSE));
  WinQueryWindowText(ef, sizeof buf, buf);
  EXPECT_STREQ(buf, "C:/ZT/ZT.EXE   ?D");
}

TEST_F(PmDialogTest, ScrollBarCommandsReachTheOwner) {
  HWND sb = Item(60);
  // Sets position 2 in the range 0 to 5.
  ASSERT_TRUE(LONGFROMMR(WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(2), MPFROM2SHORT(0, 5))));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, nullptr, nullptr)), 2);
  WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(9), nullptr);  // kept in range
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, nullptr, nullptr)), 5);
  // A position away from both ends, so each command below has room in either direction.
  WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(3), nullptr);
  struct Row {
    USHORT cmd;
  } rows[] = {{SB_LINEUP}, {SB_LINEDOWN}, {SB_PAGEUP}, {SB_PAGEDOWN}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.cmd);
    Log().clear();
    // One action gives two messages: the command itself and then SB_ENDSCROLL.
    ASSERT_TRUE(PmActScroll(sb, r.cmd));
    auto v = Logged(WM_VSCROLL);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(v[0].mp1), 60);
    EXPECT_EQ(SHORT2FROMMP(v[0].mp2), r.cmd);
    // The position stays at 3 in all four rows: the bar reports the request but does not move by
    // itself, so moving it with SBM_SETPOS is up to the owner.
    EXPECT_EQ(SHORT1FROMMP(v[0].mp2), 3);
    EXPECT_EQ(SHORT2FROMMP(v[1].mp2), SB_ENDSCROLL);
  }
  Log().clear();
  // A drag reports the new position while tracking, again on release and then ends the scroll.
  // Unlike the commands above, it leaves the bar at the dragged position.
  ASSERT_TRUE(PmActDragSlider(sb, 0));
  auto v = Logged(WM_VSCROLL);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(SHORT2FROMMP(v[0].mp2), SB_SLIDERTRACK);
  EXPECT_EQ(SHORT1FROMMP(v[0].mp2), 0);
  EXPECT_EQ(SHORT2FROMMP(v[1].mp2), SB_SLIDERPOSITION);
  EXPECT_EQ(SHORT2FROMMP(v[2].mp2), SB_ENDSCROLL);
  PMWINDOWINFO info;
  PmQueryWindow(sb, &info);
  EXPECT_EQ(info.sScrollPos, 0);
  EXPECT_EQ(info.sScrollLast, 5);
}

namespace {
// The window procedures and the test share their findings through these variables, so the test
// sets them before it starts the loop.
HWND g_client, g_dlgSeen;
ULONG g_result;
bool g_clientGotPostWhileModal;
// Above zero while the client is inside WinDlgBox; this is how it can tell that a message arrived
// during the modal loop.
int g_depth;

MRESULT EXPENTRY ModalDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    g_dlgSeen = hwnd;
    // Posted rather than sent, so it waits in the queue until a message loop dispatches it to the
    // client.
    WinPostMsg(g_client, WM_USER + 7, MPFROMHWND(hwnd), nullptr);
    return nullptr;
  }
  if (msg == WM_COMMAND) {
    // The command's id becomes the result of WinDlgBox.
    WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_USER + 1:
      ++g_depth;
      // Does not return until the dialog is dismissed. Meanwhile this same procedure is entered
      // again for WM_USER + 7.
      g_result = WinDlgBox(HWND_DESKTOP, hwnd, ModalDlgProc, NULLHANDLE, 100, nullptr);
      --g_depth;
      // Ends the test's outer loop, and must come after the dialog has returned or the modal loop
      // would meet the quit first.
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    case WM_USER + 7:  // the dialog's post, while WinDlgBox still runs
      g_clientGotPostWhileModal = g_depth == 1;
      // The handle arrived in the message, so the client can answer the dialog before WinDlgBox
      // has returned anything to it.
      WinPostMsg(HWNDFROMMP(mp1), WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
      return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
}  // namespace

TEST_F(PmDialogTest, ModalLoopKeepsTheOwnersMessagesFlowing) {
  ASSERT_TRUE(WinRegisterClass(hab, "Client", ClientProc, 0, 0));
  g_client = Top("Client");
  g_result = 0;
  g_depth = 0;
  g_clientGotPostWhileModal = false;
  // Starts the whole chain: the client opens the dialog, the dialog posts to the client, the
  // client posts DID_OK back, the dialog is dismissed with it and the client posts the quit that
  // ends the loop below. If the modal loop held back the owner's messages, the test would hang
  // here instead of failing.
  WinPostMsg(g_client, WM_USER + 1, nullptr, nullptr);
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  EXPECT_TRUE(g_clientGotPostWhileModal);
  EXPECT_EQ(g_result, static_cast<ULONG>(DID_OK));
  EXPECT_FALSE(WinIsWindow(hab, g_dlgSeen));  // WinDlgBox destroyed it
}

TEST_F(PmTest, NotebookPagesInsertQueryAndTurn) {
  HWND owner = Top();
  HWND nb = WinCreateWindow(owner, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP | BKS_TABBEDDIALOG,
                            16, 20, 704, 258, owner, HWND_TOP, 107, nullptr, nullptr);
  ASSERT_NE(nb, NULLHANDLE);
  for (ULONG region : {BKA_BACKGROUNDPAGECOLOR, BKA_BACKGROUNDMAJORCOLOR, BKA_BACKGROUNDMINORCOLOR})
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(nb, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0xCCCCCC), MPFROMLONG(region))));
  // Region 99 is unknown and must be refused.
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(nb, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0), MPFROMLONG(99))));
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(nb, BKM_SETDIMENSIONS, MPFROM2SHORT(108, 18), MPFROMLONG(BKA_MAJORTAB))));
  MPARAM style = MPFROM2SHORT(BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST);
  // The first value goes into the low half: the three style flags make 0x0141, and BKA_LAST is the
  // 2 in the high half.
  ASSERT_EQ(LONGFROMMP(style), 0x00020141u);
  ULONG ids[3];
  HWND pages[3];
  for (int i = 0; i < 3; ++i) {
    // BKA_LAST appends, so ids[0] to ids[2] follow the page order that the queries below rely on.
    // Zero would mean failure.
    ids[i] = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, nullptr, style));
    ASSERT_NE(ids[i], 0u);
    // Created hidden, 10 by 10 and outside the notebook; attaching it as a page is what gives it
    // its parent, size and visibility.
    pages[i] = WinCreateWindow(owner, "Log", "", 0, 0, 0, 10, 10, owner, HWND_TOP, 120 + i, nullptr, nullptr);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(nb, BKM_SETSTATUSLINETEXT, MPFROMLONG(ids[i]), MPFROMP("стр.1 из 6"))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(nb, BKM_SETTABTEXT, MPFROMLONG(ids[i]), MPFROMP("От  авторов"))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(nb, BKM_SETPAGEWINDOWHWND, MPFROMLONG(ids[i]), MPFROMHWND(pages[i]))));
  }
  MPARAM topQuery = MPFROM2SHORT(BKA_TOP, BKA_MAJOR);
  ASSERT_EQ(LONGFROMMP(topQuery), 0x00400020u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, nullptr, topQuery)), ids[0]);
  // BKA_NEXT is relative to the page named in the first parameter, whereas BKA_LAST needs no page.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, MPFROMLONG(ids[0]), MPFROM2SHORT(BKA_NEXT, 0))), ids[1]);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_LAST, 0))), ids[2]);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGECOUNT, nullptr, nullptr)), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(HWNDFROMMP(WinSendMsg(nb, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(ids[i]), nullptr)), pages[i]);
  char tab[32];
  // The text is written to the caller's buffer through this structure, and the message returns its
  // length in bytes without the NUL.
  BOOKTEXT bt{tab, sizeof tab};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYTABTEXT, MPFROMLONG(ids[2]), MPFROMP(&bt))),
            strlen("От  авторов"));
  EXPECT_STREQ(tab, "От  авторов");
  // There is no page 999 to insert after, so no page is made and the id is 0.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, MPFROMLONG(999), MPFROM2SHORT(0, BKA_NEXT))), 0u);

  // Only the top page shows, sized to the page area: the notebook less the tabs
  // and less the status line below it (a line of the font, 16, and margins).
  EXPECT_TRUE(WinIsWindowVisible(pages[0]));
  EXPECT_FALSE(WinIsWindowVisible(pages[1]));
  SWP swp;
  WinQueryWindowPos(pages[0], &swp);
  EXPECT_EQ(swp.cx, 704);
  EXPECT_EQ(swp.y, 20);
  EXPECT_EQ(swp.cy, 220);
  EXPECT_EQ(WinQueryWindow(pages[0], QW_PARENT), nb);

  Log().clear();
  ASSERT_TRUE(PmActTurnPage(nb, ids[1]));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, nullptr, topQuery)), ids[1]);
  EXPECT_FALSE(WinIsWindowVisible(pages[0]));
  EXPECT_TRUE(WinIsWindowVisible(pages[1]));
  // Keeps the flags of the last position change logged for the new top page: it must be shown,
  // sized and moved in a single step.
  ULONG showFlags = 0;
  for (const LoggedMsg &m : Logged(WM_ADJUSTWINDOWPOS))
    if (m.hwnd == pages[1]) showFlags = m.swpFlags;
  EXPECT_EQ(showFlags, static_cast<ULONG>(SWP_SHOW | SWP_SIZE | SWP_MOVE));
  auto ctl = Logged(WM_CONTROL);
  ASSERT_EQ(ctl.size(), 1u);
  EXPECT_EQ(SHORT2FROMMP(ctl[0].mp1), BKN_PAGESELECTED);

  // The notebook grows: the top page follows.
  WinSetWindowPos(nb, HWND_TOP, 0, 0, 784, 298, SWP_SIZE);
  WinQueryWindowPos(pages[1], &swp);
  EXPECT_EQ(swp.cx, 784);
  // The same deduction applies to the new height: 298 less 18 and 20 is 260.
  EXPECT_EQ(swp.cy, 260);
  PMPAGEINFO pi;
  ASSERT_TRUE(PmQueryNotebookPage(nb, 0, &pi));
  EXPECT_STREQ(pi.szStatus, "стр.1 из 6");
  LONG color;
  EXPECT_TRUE(PmQueryNotebookColor(nb, BKA_BACKGROUNDMAJORCOLOR, &color));
  EXPECT_EQ(color, 0xCCCCCC);
}

namespace {
// Posts a quit as soon as the dialog is set up, so the modal loop meets it before anything has
// dismissed the dialog.
MRESULT EXPENTRY QuitDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
}  // namespace

TEST_F(PmDialogTest, AQuitInsideTheModalLoopEndsTheDialogAndTheOuterLoop) {
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, QuitDlgProc, NULLHANDLE, 100, nullptr),
            static_cast<ULONG>(DID_ERROR));
  QMSG qmsg;
  // The modal loop takes the quit out of the queue, so it has to post it again; otherwise this
  // call would find nothing and wait forever.
  EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));  // the quit was passed on
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, QuitDlgProc, NULLHANDLE, 999, nullptr),
            static_cast<ULONG>(DID_ERROR));  // no such template
}
