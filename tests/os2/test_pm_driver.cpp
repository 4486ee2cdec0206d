// The driver boundary: a table of another version is refused with one line,
// empty slots are served by null entries, each change reaches windowChanged
// with what changed, and the model's wait runs a pumping driver's events and
// wakes it for work from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "os2/os2.h"
#include "os2/pm/pmaction.h"
#include "os2/pm/pmdriver.h"

namespace {

std::vector<std::pair<HWND, ULONG>> g_changes;

void RecordChange(HWND hwnd, ULONG fl) { g_changes.emplace_back(hwnd, fl); }

bool Changed(HWND hwnd, ULONG fl) {
  return std::any_of(g_changes.begin(), g_changes.end(),
                     [&](const std::pair<HWND, ULONG> &c) { return c.first == hwnd && (c.second & fl); });
}

// Only the entries under test; the platform supplies the rest.
const PMDRIVER kSparse = {
    .cbSize = sizeof(PMDRIVER),
    .ulVersion = PMDRIVER_VERSION,
    .pszName = "sparse",
    .windowChanged = RecordChange,
};

class DriverTest : public testing::Test {
 protected:
  void TearDown() override {
    if (hmq) WinDestroyMsgQueue(hmq);
    if (hab) WinTerminate(hab);
    PmUseHeadlessDriver();
  }
  void Start(const PMDRIVER *pDriver) {
    PmUseDriver(pDriver);
    hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, NULLHANDLE);
  }
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
};

TEST_F(DriverTest, ATableOfAnotherVersionOrSizeIsRefusedWithOneLine) {
  struct Row {
    ULONG cbSize, ulVersion;
  };
  const Row rows[] = {
      {sizeof(PMDRIVER), PMDRIVER_VERSION + 1},
      {sizeof(PMDRIVER), PMDRIVER_VERSION - 1},
      {sizeof(PMDRIVER) - sizeof(void *), PMDRIVER_VERSION},
      {0, 0},
  };
  for (const Row &row : rows) {
    PMDRIVER d = kSparse;
    d.cbSize = row.cbSize;
    d.ulVersion = row.ulVersion;
    testing::internal::CaptureStderr();
    PmUseDriver(&d);
    const HAB h = WinInitialize(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(h, NULLHANDLE) << "version " << row.ulVersion << " size " << row.cbSize;
    if (h) WinTerminate(h);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("interface version " + std::to_string(row.ulVersion)), std::string::npos) << err;
  }
}

TEST_F(DriverTest, EmptySlotsAreNullEntriesAndChangesSayWhatChanged) {
  g_changes.clear();
  Start(&kSparse);
  HWND hwnd = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "a", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 7,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, NULLHANDLE);
  struct Row {
    const char *pszWhat;
    BOOL (*pfn)(HWND);
    ULONG fl;
  };
  const Row rows[] = {
      {"show", [](HWND h) { return WinShowWindow(h, TRUE); }, PMSTATE_VISIBLE},
      {"text", [](HWND h) { return WinSetWindowText(h, "b"); }, PMSTATE_TEXT},
      {"desktop text", [](HWND h) { return PmSetWindowDesktopText(h, "\"b\"", "«b»"); }, PMSTATE_TEXT},
      {"enable", [](HWND h) { return WinEnableWindow(h, FALSE); }, PMSTATE_ENABLED},
      {"size", [](HWND h) { return WinSetWindowPos(h, HWND_TOP, 1, 2, 30, 40, SWP_MOVE | SWP_SIZE); }, PMSTATE_POS},
      {"paint", [](HWND h) { return WinInvalidateRect(h, nullptr, FALSE); }, PMSTATE_PAINT},
  };
  for (const Row &row : rows) {
    g_changes.clear();
    EXPECT_TRUE(row.pfn(hwnd)) << row.pszWhat;
    EXPECT_TRUE(Changed(hwnd, row.fl)) << row.pszWhat;
  }
  // The clipboard and the boxes go to null entries: no text, nothing shown, no crash.
  PmActSetMessageBoxAutoAnswer(MBID_OK);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OK), static_cast<ULONG>(MBID_OK));
  PmActSetMessageBoxAutoAnswer(0);
  EXPECT_EQ(PmActQueryDesktopClipboard(nullptr, 0), -1);
  WinDestroyWindow(hwnd);
}

TEST_F(DriverTest, WhatTheDriverNeedsIsInThePublicQueries) {
  Start(&kSparse);
  ASSERT_TRUE(PmRegisterPointer(12, "pictures/busy.png"));
  ASSERT_TRUE(PmRegisterBitmap(13, "pictures/about.png"));
  char sz[8];
  EXPECT_EQ(PmQueryPointerFile(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 12), sz, sizeof sz), 17);
  EXPECT_STREQ(sz, "picture") << "cut to the buffer";
  EXPECT_EQ(PmQueryPointerFile(WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE), sz, sizeof sz), -1);
  EXPECT_EQ(PmQueryBitmapFile(13, nullptr, 0), 18);
  EXPECT_EQ(PmQueryBitmapFile(14, sz, sizeof sz), -1);

  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON;
  HWND hwndClient = NULLHANDLE;
  ASSERT_TRUE(WinRegisterClass(hab, "DriverTestClient", WinDefWindowProc, 0, 0));
  HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "DriverTestClient", "", 0, NULLHANDLE, 0, &hwndClient);
  PMWINDOWINFO info;
  ASSERT_TRUE(PmQueryWindow(hwndFrame, &info));
  EXPECT_EQ(info.flFrame, fcf);
  ASSERT_TRUE(PmQueryWindow(hwndClient, &info));
  EXPECT_EQ(info.flFrame, 0u);
  WinDestroyWindow(hwndFrame);
  PmClearResources();
}

TEST_F(DriverTest, APostedCallRunsInTheLoopNotInThePoster) {
  Start(&kSparse);
  static int s_runs;
  s_runs = 0;
  ASSERT_TRUE(PmPostToUiThread([](void *) { ++s_runs; }, nullptr));
  EXPECT_EQ(s_runs, 0) << "returns before the call ran";
  PmWaitIdle();
  EXPECT_EQ(s_runs, 1);
}

// A desktop clipboard that counts how often the model reads it.
struct Desktop {
  std::string text = "one";
  int cReads = 0;
} g_desktop;

LONG CountedQuery(PCH pchBuf, ULONG cb) {
  if (pchBuf != nullptr) ++g_desktop.cReads;  // the length probe is free
  if (pchBuf != nullptr && cb > 0) snprintf(pchBuf, cb, "%s", g_desktop.text.c_str());
  return static_cast<LONG>(g_desktop.text.size());
}

BOOL CountedWrite(PCSZ psz) {
  g_desktop.text = psz ? psz : "";
  return TRUE;
}

std::string ClipboardText(HAB hab) {
  EXPECT_TRUE(WinOpenClipbrd(hab));
  const char *psz = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_TEXT));
  std::string s = psz ? psz : "";
  WinCloseClipbrd(hab);
  return s;
}

struct Original {
  std::string sRead = "“Д”", sWritten, sWrittenText;
  int cPlainWrites = 0, cReads = 0;
} g_original;

LONG OriginalQuery(PCH pchBuf, ULONG cb) {
  if (pchBuf != nullptr) ++g_original.cReads;
  if (pchBuf != nullptr && cb > 0) snprintf(pchBuf, cb, "%s", g_original.sRead.c_str());
  return static_cast<LONG>(g_original.sRead.size());
}
BOOL OriginalWrite(PCSZ psz, PCSZ pszText) {
  g_original.sWritten = psz;
  g_original.sWrittenText = pszText;
  return TRUE;
}
BOOL PlainWrite(PCSZ psz) {
  ++g_original.cPlainWrites;
  return CountedWrite(psz);
}

// A driver with the desktop's own text behind its text, started afresh.
PMDRIVER OriginalsDriver() {
  PMDRIVER d = kSparse;
  d.queryClipboardText = CountedQuery;
  d.writeClipboardText = PlainWrite;
  d.queryClipboardOriginal = OriginalQuery;
  d.writeClipboardOriginal = OriginalWrite;
  g_desktop = Desktop{};
  g_original = Original{};
  return d;
}

void SetData(HAB hab, ULONG fmt, const char *pszText, BOOL fExpected) {
  PSZ psz = nullptr;
  const ULONG cb = static_cast<ULONG>(strlen(pszText) + 1);
  ASSERT_EQ(DosAllocSharedMem(reinterpret_cast<PPVOID>(&psz), nullptr, cb, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE), NO_ERROR);
  memcpy(psz, pszText, cb);
  EXPECT_EQ(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(psz), fmt, CFI_POINTER), fExpected) << pszText;
  DosFreeMem(psz);
}

TEST_F(DriverTest, TheDesktopsOwnTextGoesBackOnlyBesideItsBytes) {
  const PMDRIVER d = OriginalsDriver();
  Start(&d);
  ASSERT_TRUE(WinOpenClipbrd(hab));
  const char *psz = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT));
  EXPECT_STREQ(psz, "“Д”");
  WinEmptyClipbrd(hab);
  EXPECT_EQ(WinQueryClipbrdData(hab, CF_DESKTOPTEXT), 0u);
  SetData(hab, CF_DESKTOPTEXT, "“Д”", FALSE);  // stands for a text: none there
  SetData(hab, CF_TEXT, "\"\x84\"", TRUE);
  SetData(hab, CF_DESKTOPTEXT, "“Д”", TRUE);
  WinCloseClipbrd(hab);
  EXPECT_EQ(g_original.sWritten, "“Д”");
  EXPECT_EQ(g_original.sWrittenText, "\"\x84\"");
  EXPECT_EQ(g_original.cPlainWrites, 0);
  // Kept with the text it was put beside, in later openings too.
  ASSERT_TRUE(WinOpenClipbrd(hab));
  EXPECT_STREQ(reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT)), "“Д”");
  WinCloseClipbrd(hab);

  // Bytes alone (a result) go the plain way; the text set drops the original.
  ASSERT_TRUE(WinOpenClipbrd(hab));
  SetData(hab, CF_TEXT, "\"\x84\"", TRUE);
  EXPECT_EQ(WinQueryClipbrdData(hab, CF_DESKTOPTEXT), 0u);
  WinCloseClipbrd(hab);
  EXPECT_EQ(g_original.cPlainWrites, 1);
  EXPECT_EQ(g_desktop.text, "\"\x84\"");
}

// Asked of the driver once per change (which may then let go of a big one)
// and kept with its text until the clipboard changes.
TEST_F(DriverTest, TheDesktopsOwnTextIsAskedOncePerChangeAndKept) {
  const PMDRIVER d = OriginalsDriver();
  Start(&d);
  auto Original = [this] {
    EXPECT_TRUE(WinOpenClipbrd(hab));
    const char *psz = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT));
    std::string s = psz ? psz : "(none)";
    WinCloseClipbrd(hab);
    return s;
  };
  EXPECT_EQ(Original(), "“Д”");
  g_original.sRead = "asked again";
  EXPECT_EQ(Original(), "“Д”");
  EXPECT_EQ(g_original.cReads, 1);
  PmDesktopClipboardChanged(NULLHANDLE);
  EXPECT_EQ(Original(), "asked again");
  EXPECT_EQ(g_original.cReads, 2);
  // A text the program puts there alone has none.
  ASSERT_TRUE(WinOpenClipbrd(hab));
  SetData(hab, CF_TEXT, "x", TRUE);
  WinCloseClipbrd(hab);
  EXPECT_EQ(Original(), "(none)");
  EXPECT_EQ(g_original.cReads, 2);
}

TEST_F(DriverTest, TheDesktopIsReadOncePerChange) {
  PMDRIVER d = kSparse;
  d.queryClipboardText = CountedQuery;
  d.writeClipboardText = CountedWrite;
  g_desktop = Desktop{};
  Start(&d);
  ULONG fl;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ClipboardText(hab), "one");
    EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &fl));
  }
  EXPECT_EQ(g_desktop.cReads, 1);

  g_desktop.text = "two";
  PmDesktopClipboardChanged(NULLHANDLE);
  EXPECT_EQ(ClipboardText(hab), "two");
  EXPECT_EQ(ClipboardText(hab), "two");
  EXPECT_EQ(g_desktop.cReads, 2);

  // What the program writes is what the desktop holds: no read back.
  ASSERT_TRUE(WinOpenClipbrd(hab));
  PSZ psz = nullptr;
  ASSERT_EQ(DosAllocSharedMem(reinterpret_cast<PPVOID>(&psz), nullptr, 6, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE), NO_ERROR);
  snprintf(psz, 6, "three");
  EXPECT_TRUE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(psz), CF_TEXT, CFI_POINTER));
  WinCloseClipbrd(hab);
  DosFreeMem(psz);
  EXPECT_EQ(g_desktop.text, "three");
  EXPECT_EQ(ClipboardText(hab), "three");
  EXPECT_EQ(g_desktop.cReads, 2);
}

// Whose the last change was: the program's own write, known as such whatever
// its text, or another program's with the window the driver saw active when
// it was made (one heard while the clipboard was open counts at the close).
TEST_F(DriverTest, AChangeIsTheProgramsOwnOrCarriesTheWindowActiveWhenItWasMade) {
  PMDRIVER d = kSparse;
  d.queryClipboardText = CountedQuery;
  d.writeClipboardText = CountedWrite;
  g_desktop = Desktop{};
  Start(&d);
  const HWND hwndHere = WinQueryDesktopWindow(hab, NULLHANDLE);  // any handle of ours
  PmDesktopClipboardChanged(hwndHere);
  EXPECT_FALSE(PmQueryClipbrdOwnChange(hab));
  EXPECT_EQ(PmQueryClipbrdChangeActive(hab), hwndHere);

  ASSERT_TRUE(WinOpenClipbrd(hab));
  SetData(hab, CF_TEXT, g_desktop.text.c_str(), TRUE);  // the same text, written by us
  WinCloseClipbrd(hab);
  EXPECT_TRUE(PmQueryClipbrdOwnChange(hab));
  EXPECT_EQ(PmQueryClipbrdChangeActive(hab), NULLHANDLE);

  ASSERT_TRUE(WinOpenClipbrd(hab));
  g_desktop.text = "elsewhere";
  PmDesktopClipboardChanged(NULLHANDLE);
  EXPECT_TRUE(PmQueryClipbrdOwnChange(hab));
  WinCloseClipbrd(hab);
  EXPECT_FALSE(PmQueryClipbrdOwnChange(hab));
  EXPECT_EQ(PmQueryClipbrdChangeActive(hab), NULLHANDLE);
  EXPECT_EQ(ClipboardText(hab), "elsewhere");
}

// A driver still reading the desktop: no text meanwhile, and no viewer told
// until the read is reported.
bool g_fReading = false;
LONG ReadingQuery(PCH pchBuf, ULONG cb) {
  if (g_fReading) return PMDRIVER_CLIPBOARD_PENDING;
  return CountedQuery(pchBuf, cb);
}

int g_cDraws = 0;
MRESULT EXPENTRY ViewerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DRAWCLIPBOARD) ++g_cDraws;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(DriverTest, ATextStillBeingReadIsNoTextAndTellsTheViewerOnlyOnceThere) {
  PMDRIVER d = kSparse;
  d.queryClipboardText = ReadingQuery;
  d.writeClipboardText = CountedWrite;
  g_desktop = Desktop{};
  g_fReading = true;
  g_cDraws = 0;
  Start(&d);
  ASSERT_TRUE(WinRegisterClass(hab, "PendingViewer", ViewerProc, 0, 0));
  const HWND viewer = WinCreateWindow(HWND_DESKTOP, "PendingViewer", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(viewer, NULLHANDLE);
  ASSERT_TRUE(WinOpenClipbrd(hab));
  ASSERT_TRUE(WinSetClipbrdViewer(hab, viewer));
  ULONG fl;
  EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &fl));
  WinCloseClipbrd(hab);
  EXPECT_EQ(g_cDraws, 0) << "a text not yet there is not announced";
  EXPECT_TRUE(PmQueryClipbrdPending(hab));

  g_fReading = false;
  PmDesktopClipboardChanged(NULLHANDLE);
  PmWaitIdle();
  EXPECT_EQ(g_cDraws, 1);
  EXPECT_EQ(ClipboardText(hab), "one");
  EXPECT_FALSE(PmQueryClipbrdPending(hab));

  // Another change under way: the old text is not offered meanwhile.
  g_fReading = true;
  g_desktop.text = "two";
  PmDesktopClipboardPending();
  ASSERT_TRUE(WinOpenClipbrd(hab));
  EXPECT_EQ(WinQueryClipbrdData(hab, CF_TEXT), 0u);
  WinCloseClipbrd(hab);
  g_fReading = false;
  PmDesktopClipboardChanged(NULLHANDLE);
  PmWaitIdle();
  EXPECT_EQ(g_cDraws, 2);
  EXPECT_EQ(ClipboardText(hab), "two");
  WinDestroyWindow(viewer);
}

// A read its owner never answered: no text, said so until a text comes.
bool g_fNoAnswer = false;
LONG SilentQuery(PCH pchBuf, ULONG cb) {
  if (g_fNoAnswer) return PMDRIVER_CLIPBOARD_NO_ANSWER;
  return CountedQuery(pchBuf, cb);
}

TEST_F(DriverTest, AnOwnerThatDidNotAnswerIsNoTextAndSaidSo) {
  PMDRIVER d = kSparse;
  d.queryClipboardText = SilentQuery;
  d.writeClipboardText = CountedWrite;
  g_desktop = Desktop{};
  g_fNoAnswer = true;
  Start(&d);
  ASSERT_TRUE(WinOpenClipbrd(hab));
  ULONG fl;
  EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &fl));
  EXPECT_TRUE(PmQueryClipbrdNoAnswer(hab));
  WinCloseClipbrd(hab);

  g_fNoAnswer = false;
  PmDesktopClipboardChanged(NULLHANDLE);
  PmWaitIdle();
  EXPECT_EQ(ClipboardText(hab), "one");
  EXPECT_FALSE(PmQueryClipbrdNoAnswer(hab));
}

// A driver whose pump blocks until woken, as a toolkit's event loop does.
struct Pump {
  std::mutex m;
  std::condition_variable cv;
  bool fWoken = false;
  int cPumps = 0;
} g_pump;

void PumpOnce() {
  std::unique_lock<std::mutex> hold(g_pump.m);
  ++g_pump.cPumps;
  g_pump.cv.wait(hold, [] { return g_pump.fWoken; });
  g_pump.fWoken = false;
}

void WakePump() {
  std::lock_guard<std::mutex> hold(g_pump.m);
  g_pump.fWoken = true;
  g_pump.cv.notify_all();
}

TEST_F(DriverTest, TheLoopPumpsTheDriversEventsAndWorkFromAnotherThreadWakesIt) {
  PMDRIVER d = kSparse;
  d.pumpEvents = PumpOnce;
  d.wakeUp = WakePump;
  Start(&d);
  std::thread poster([this] {
    // Once the loop is in the driver's pump, a post must bring it out.
    for (;;) {
      std::lock_guard<std::mutex> hold(g_pump.m);
      if (g_pump.cPumps > 0) break;
    }
    WinPostQueueMsg(hmq, WM_USER + 5, nullptr, nullptr);
  });
  QMSG qmsg;
  ASSERT_TRUE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
  poster.join();
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_USER + 5));
  EXPECT_GE(g_pump.cPumps, 1);
}

}  // namespace
