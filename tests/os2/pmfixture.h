// A headless window system per test, and a log of the messages windows receive.
#ifndef TESTS_OS2_PMFIXTURE_H
#define TESTS_OS2_PMFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2/os2.h"
#include "os2/os2fault.h"
#include "os2/pm/pmaction.h"

struct LoggedMsg {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  ULONG swpFlags;  // WM_ADJUSTWINDOWPOS: the proposal's flags when it arrived
  bool operator==(const LoggedMsg &o) const { return hwnd == o.hwnd && msg == o.msg; }
};

inline std::vector<LoggedMsg> &Log() {
  static std::vector<LoggedMsg> log;
  return log;
}

// Messages of one kind in the log, in order.
inline std::vector<LoggedMsg> Logged(ULONG msg) {
  std::vector<LoggedMsg> out;
  for (const LoggedMsg &m : Log())
    if (m.msg == msg) out.push_back(m);
  return out;
}

inline void Record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ULONG fl = msg == WM_ADJUSTWINDOWPOS ? static_cast<PSWP>(PVOIDFROMMP(mp1))->fl : 0;
  if (msg != WM_PAINT) Log().push_back({hwnd, msg, mp1, mp2, fl});
}

inline MRESULT EXPENTRY LogWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Record(hwnd, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline MRESULT EXPENTRY LogDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Record(hwnd, msg, mp1, mp2);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class PmTest : public testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    PmUseHeadlessDriver();
    hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, NULLHANDLE);
    ASSERT_TRUE(WinRegisterClass(hab, "Log", LogWndProc, CS_SIZEREDRAW, 8));
  }
  void TearDown() override {
    PmActSetMessageBoxAutoAnswer(0);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    PmClearResources();
    Os2ClearFaults();
  }
  HWND Top(PCSZ cls = "Log", ULONG style = WS_VISIBLE) {
    return WinCreateWindow(HWND_DESKTOP, cls, "", style, 0, 0, 100, 100, NULLHANDLE, HWND_TOP, 1,
                           nullptr, nullptr);
  }
  // Dispatches what is pending.
  void Pump() { PmWaitIdle(); }

  HAB hab = 0;
  HMQ hmq = 0;
};

#endif
