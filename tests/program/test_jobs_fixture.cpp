#include "test_jobs_fixture.h"

#include "harness.h"

#include <chrono>
#include <thread>

#include "os2/os2fault.h"
#include "pages/pages.h"
#include "resources/resource.h"
#include "shell/shell.h"

namespace {

std::vector<ULONG> aidErrors;
ULONG cJobsDone;
ULONG cBusyShown;
ULONG cScrolled;

MRESULT EXPENTRY TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case UM_ERROR:
        aidErrors.push_back(LONGFROMMP(mp1));
        return 0;
    case UM_JOBDONE:
        // As the real client does: store, then clear the job flags.
        if (pszResult != nullptr)
            StoreResult();
        fJobRunning = FALSE;
        fSessionRunning = FALSE;
        ++cJobsDone;
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        hwndDlg = hwnd;
        BuildNotebook(hwnd);
        return 0;
    case UM_CLIPCHANGED:
        RebuildPreview();
        return 0;
    case UM_PREVIEWSCROLLED:
        ++cScrolled;
        MovePreviewTop();
        return 0;
    case UM_SHOWBUSY:
        ++cBusyShown;
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void FreeBlock(char *&psz)
{
    if (psz != nullptr)
        DosFreeMem(psz);
    psz = nullptr;
}

void ResetGlobals()
{
    FreeBlock(pszResult);
    pszSource = nullptr;
    FreeBlock(pszPreview);
    FreeBlock(pszUndo);
    pszPreviewTop = nullptr;
    ulPreviewTop = ulPreviewLines = 0;
    fForceSnapshot = TRUE;
    fJobRunning = FALSE;
    fSessionRunning = FALSE;
    usSourceId = usResultId = 0;
    szExternalCommand[0] = '\0';
    hwndDlg = hwndMainClient = NULLHANDLE;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        ausPageSelection[i] = 0;
        aulPageId[i] = 0;
    }
}

template <typename Condition>
void DispatchUntil(Condition fDone)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QMSG qmsg;
    while (!fDone() && std::chrono::steady_clock::now() < tEnd) {
        if (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &qmsg);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

std::vector<ULONG> &JobsTest::Errors() { return aidErrors; }
ULONG &JobsTest::JobsDone() { return cJobsDone; }
ULONG &JobsTest::BusyShown() { return cBusyShown; }
ULONG &JobsTest::ScrollsNotified() { return cScrolled; }

void JobsTest::SetUp()
{
    ResetGlobals();
    Errors().clear();
    JobsDone() = 0;
    BusyShown() = 0;
    ScrollsNotified() = 0;
    PmUseHeadlessDriver();
    hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, NULLHANDLE);
    ASSERT_TRUE(RegisterResources());
    ASSERT_TRUE(WinRegisterClass(hab, "JobsTestClient", TestClientProc, 0, 0));
    hwndMainClient = WinCreateWindow(HWND_DESKTOP, "JobsTestClient", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                     HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwndMainClient, NULLHANDLE);
    ASSERT_NE(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TestDlgProc, NULLHANDLE, IDD_MAIN, nullptr), NULLHANDLE);
    ASSERT_NE(Page(PAGE_ABOUT), NULLHANDLE) << "the notebook was not built";
    Pump();
}

void JobsTest::TearDown()
{
    PmActSetMessageBoxAutoAnswer(0);
    Os2ClearFaults();
    if (hwndDlg != NULLHANDLE)
        WinDestroyWindow(hwndDlg);
    if (hwndMainClient != NULLHANDLE)
        WinDestroyWindow(hwndMainClient);
    ResetGlobals();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    PmClearResources();
}

void JobsTest::WaitForJobDone()
{
    const ULONG cBefore = JobsDone();
    DispatchUntil([cBefore] { return cJobsDone > cBefore; });
    ASSERT_GT(JobsDone(), cBefore) << "the job did not end";
    Pump();
}

void JobsTest::WaitForBusy()
{
    DispatchUntil([] { return cBusyShown > 0; });
}

void JobsTest::SetClipboard(const char *pszText)
{
    ASSERT_TRUE(PmActSetDesktopClipboard(pszText));
    Pump();
}

bool JobsTest::ClipboardHasText() const { return PmActQueryDesktopClipboard(nullptr, 0) >= 0; }

std::string JobsTest::Clipboard() const { return DesktopClipboardBytes(); }

HWND JobsTest::Page(ULONG iPage) const
{
    return HWNDFROMMP(WinSendDlgItemMsg(hwndDlg, IDC_NOTEBOOK, BKM_QUERYPAGEWINDOWHWND,
                                        MPFROMLONG(aulPageId[iPage]), MPVOID));
}

HWND JobsTest::PageControl(ULONG iPage, ULONG id) const { return WinWindowFromID(Page(iPage), id); }

void JobsTest::TurnTo(ULONG iPage) const
{
    ASSERT_TRUE(PmActTurnPage(WinWindowFromID(hwndDlg, IDC_NOTEBOOK), aulPageId[iPage]));
    PmWaitIdle();
}

std::string JobsTest::Text(HWND hwnd) const { return WindowText(hwnd); }

PMWINDOWINFO JobsTest::Info(HWND hwnd) const
{
    PMWINDOWINFO info{};
    PmQueryWindow(hwnd, &info);
    return info;
}
