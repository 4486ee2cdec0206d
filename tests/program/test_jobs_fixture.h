// A headless window system with the program's resources, a stand-in for the
// client window that records what jobs post to it, and a stand-in main
// dialog whose notebook holds the six real pages. Routines of jobs/ and
// pages/ are called directly on the test's own (user-interface) thread.
#ifndef TESTS_PROGRAM_TEST_JOBS_FIXTURE_H
#define TESTS_PROGRAM_TEST_JOBS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/jobs.h"
#include "os2/os2.h"
#include "os2/pm/pmaction.h"

class JobsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // What reached the client window: UM_ERROR ids in order, UM_JOBDONE count.
    static std::vector<ULONG> &Errors();
    static ULONG &JobsDone();
    // What reached the stand-in dialog: UM_SHOWBUSY, UM_PREVIEWSCROLLED.
    static ULONG &BusyShown();
    static ULONG &ScrollsNotified();

    // Dispatches until the client has handled one more UM_JOBDONE (the store
    // included) or a generous bound has passed.
    void WaitForJobDone();
    // Dispatches until the stand-in dialog has seen UM_SHOWBUSY, with a bound.
    void WaitForBusy();
    // Dispatches everything pending.
    void Pump() { PmWaitIdle(); }

    // The clipboard as another program sees it (NUL-free texts only).
    void SetClipboard(const char *pszText);
    void SetClipboard(const std::string &s) { SetClipboard(s.c_str()); }
    bool ClipboardHasText() const;
    std::string Clipboard() const;

    HWND Page(ULONG iPage) const;
    HWND PageControl(ULONG iPage, ULONG id) const;
    void TurnTo(ULONG iPage) const;
    std::string Text(HWND hwnd) const;
    PMWINDOWINFO Info(HWND hwnd) const;
};

#endif
