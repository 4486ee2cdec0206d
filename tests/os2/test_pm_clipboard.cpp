/*
 * Exercises the clipboard from both sides: the program's Win calls, and the PmAct calls that stand
 * for the rest of the desktop. Text travels as a shared memory block between open and close.
 * Closing is the point where the program's changes reach the desktop and where a registered viewer
 * is told of them.
 */
#include <cstring>

#include "pmfixture.h"

namespace {

// The caller owns the block and must free it, whether or not the clipboard accepted it.
PVOID SharedText(const char *text) {
  PVOID p = nullptr;
  EXPECT_EQ(DosAllocSharedMem(&p, nullptr, static_cast<ULONG>(strlen(text) + 1),
                              OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ),
            NO_ERROR);
  memcpy(p, text, strlen(text) + 1);
  return p;
}

// A negative length means the desktop holds no text, which keeps "no text" distinct from an empty
// string.
std::string Desktop() {
  char buf[256];
  LONG n = PmActQueryDesktopClipboard(buf, sizeof buf);
  return n < 0 ? "(none)" : std::string(buf);
}

// Stores text in one full open, empty, set and close cycle. A refused open returns before anything
// is touched; after that the close is reached even if setting the data fails.
bool Store(HAB hab, const char *text) {
  if (!WinOpenClipbrd(hab)) return false;
  WinEmptyClipbrd(hab);
  PVOID p = SharedText(text);
  bool ok = WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(p), CF_TEXT, CFI_POINTER);
  DosFreeMem(p);  // the clipboard has its own copy
  WinCloseClipbrd(hab);
  return ok;
}

}  // namespace

TEST_F(PmTest, ClipboardTextGoesToTheDesktopAndBack) {
  EXPECT_EQ(Desktop(), "(none)");
  ASSERT_TRUE(Store(hab, "Привет\r\n"));
  EXPECT_EQ(Desktop(), "Привет\r\n");
  ASSERT_TRUE(PmActSetDesktopClipboard("from elsewhere"));
  ASSERT_TRUE(WinOpenClipbrd(hab));
  ULONG fl = 0;
  EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &fl));
  EXPECT_EQ(fl, static_cast<ULONG>(CFI_POINTER));
  auto *text = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_TEXT));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "from elsewhere");
  EXPECT_FALSE(WinOpenClipbrd(hab));  // one opener at a time
  EXPECT_TRUE(WinEmptyClipbrd(hab));
  EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &fl));
  EXPECT_TRUE(WinCloseClipbrd(hab));
  EXPECT_EQ(Desktop(), "(none)");
  EXPECT_FALSE(WinEmptyClipbrd(hab));  // not open
}

TEST_F(PmTest, ClipboardRefusesWhatIsNotASharedBlock) {
  ASSERT_TRUE(WinOpenClipbrd(hab));
  static char notABlock[] = "x";
  EXPECT_FALSE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(notABlock), CF_TEXT, CFI_POINTER));
  PVOID p = SharedText("y");
  // The block is a proper shared one this time; the CFI_HANDLE flag alone makes text data
  // unacceptable.
  EXPECT_FALSE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(p), CF_TEXT, CFI_HANDLE));
  DosFreeMem(p);
  WinCloseClipbrd(hab);
  // The single forced failure is used up by the first open, so the second succeeds.
  PmFaultClipboardOpens(1);
  EXPECT_FALSE(WinOpenClipbrd(hab));
  EXPECT_TRUE(WinOpenClipbrd(hab));
  WinCloseClipbrd(hab);
}

TEST_F(PmTest, ViewerHearsEveryChangeAndOnlyTheViewer) {
  HWND viewer = Top(), other = Top();
  // Counts the notices one window has received. The log is not cleared in this test, so the
  // expected numbers are running totals: 1 on registering, then 2, 3 and 4.
  auto Draws = [](HWND h) {
    size_t n = 0;
    for (const LoggedMsg &m : Logged(WM_DRAWCLIPBOARD)) n += m.hwnd == h;
    return n;
  };
  ASSERT_TRUE(WinOpenClipbrd(hab));
  ASSERT_TRUE(WinSetClipbrdViewer(hab, viewer));
  EXPECT_EQ(Draws(viewer), 1u);  // at once
  EXPECT_EQ(WinQueryClipbrdViewer(hab), viewer);
  WinCloseClipbrd(hab);
  EXPECT_EQ(Draws(viewer), 1u);  // nothing changed

  ASSERT_TRUE(Store(hab, "ours"));  // delivered once, on closing
  EXPECT_EQ(Draws(viewer), 2u);
  PmActSetDesktopClipboard("theirs");
  EXPECT_EQ(Draws(viewer), 3u);

  ASSERT_TRUE(WinOpenClipbrd(hab));  // a desktop change while open waits for the close
  PmActSetDesktopClipboard("later");
  EXPECT_EQ(Draws(viewer), 3u);
  auto *text = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_TEXT));
  EXPECT_STREQ(text, "theirs");  // still valid while open
  WinCloseClipbrd(hab);
  EXPECT_EQ(Draws(viewer), 4u);

  ASSERT_TRUE(WinSetClipbrdViewer(hab, NULLHANDLE));
  // With no viewer registered, neither change may raise the total of 4.
  Store(hab, "unheard");
  PmActSetDesktopClipboard("unheard too");
  EXPECT_EQ(Draws(viewer), 4u);
  EXPECT_EQ(Draws(other), 0u);
  WinSetClipbrdViewer(hab, viewer);
  // Destroying the viewer's window must also end its registration, so that no dead handle is left
  // behind.
  WinDestroyWindow(viewer);
  EXPECT_EQ(WinQueryClipbrdViewer(hab), NULLHANDLE);
}
