// The shell of the running program: start-up values, the frame and the main
// dialog with its notebook, minimize and reopen, the minimum size, F3, the
// busy look, the error box, and the two modes of the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "harness.h"
#include "jobs/jobs.h"
#include "resources/resource.h"
#include "shell/shell.h"
#include "ztdll/ztdll.h"

// The next call of each fails when its flag is set, as the window system
// would fail it.
std::atomic<bool> fFailClass{false}, fFailFrame{false}, fFailQueue{false};

extern "C" {
// These pairs rely on the linker's --wrap option: calls to the function land in __wrap_, and
// __real_ reaches the function itself. What follows the prefix is the mangled C++ name, so extern
// "C" keeps it from being mangled again. A changed parameter type changes the mangled name, and
// the names here and in the link options must then follow.
BOOL __real__Z16WinRegisterClassjPKcPFPvjjS1_S1_Ejj(HAB, PCSZ, PFNWP, ULONG, ULONG);
BOOL __wrap__Z16WinRegisterClassjPKcPFPvjjS1_S1_Ejj(HAB hab, PCSZ psz, PFNWP pfn, ULONG fl, ULONG cb)
{
    // The exchange reads and clears the flag in one step, so one call fails and later ones go
    // through. A cleared flag also proves to the test that the call was made.
    return fFailClass.exchange(false) ? FALSE : __real__Z16WinRegisterClassjPKcPFPvjjS1_S1_Ejj(hab, psz, pfn, fl, cb);
}
HWND __real__Z18WinCreateStdWindowjjPjPKcS1_jjjS_(HWND, ULONG, PULONG, PCSZ, PCSZ, ULONG, HMODULE, ULONG, PHWND);
HWND __wrap__Z18WinCreateStdWindowjjPjPKcS1_jjjS_(HWND hwndParent, ULONG fl, PULONG pfl, PCSZ pszClass,
                                                  PCSZ pszTitle, ULONG flClient, HMODULE hmod, ULONG id,
                                                  PHWND phwndClient)
{
    // The failing path returns before the window system is asked, so no frame exists and
    // phwndClient is not written.
    if (fFailFrame.exchange(false))
        return NULLHANDLE;
    return __real__Z18WinCreateStdWindowjjPjPKcS1_jjjS_(hwndParent, fl, pfl, pszClass, pszTitle, flClient, hmod,
                                                        id, phwndClient);
}
HMQ __real__Z17WinCreateMsgQueueji(HAB, LONG);
HMQ __wrap__Z17WinCreateMsgQueueji(HAB hab, LONG cmsg)
{
    return fFailQueue.exchange(false) ? NULLHANDLE : __real__Z17WinCreateMsgQueueji(hab, cmsg);
}
}

namespace {

class ShellTest : public ProgramTest {};

// The program ends on its own: its frame goes away at shutdown.
bool ProgramEndsByItself()
{
    // At least 2000 waits of 5 ms, about ten seconds, before giving up. A failing query counts as
    // gone, like a window that no longer exists.
    for (int i = 0; i < 2000; i++) {
        PMWINDOWINFO info{};
        if (!PmQueryWindow(hwndFrame, &info) || !info.fExists)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string CurrentDir()
{
    char szBuf[4096];
    return getcwd(szBuf, sizeof szBuf) ? szBuf : "";
}

TEST_F(ShellTest, StartUpRecordsTheDirectoryAndTheInstanceName)
{
    StartProgram();
    // The stored directory ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(std::string(szWorkDir), CurrentDir() + "/");
    char szPid[16];
    // The instance name is the process id in upper-case hexadecimal: process 26 would be "1A".
    std::snprintf(szPid, sizeof szPid, "%X", (unsigned)getpid());
    EXPECT_STREQ(szInstanceName, szPid);
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, StartedInTheRootTheDirectoryIsASingleSlash)
{
    // In the root, adding a slash to the current directory as elsewhere would give "//".
    ASSERT_EQ(chdir("/"), 0);
    StartProgram();
    EXPECT_STREQ(szWorkDir, "/");
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, AnInvisibleFrameOpensTheDialogWithItsNotebook)
{
    StartProgram();
    const PMWINDOWINFO frame = Info(hwndFrame);
    // The frame has no size, yet it is in the task list and owns the dialog; it is how the program
    // stays reachable when the dialog is closed.
    EXPECT_EQ(frame.cx, 0);
    EXPECT_EQ(frame.cy, 0);
    EXPECT_TRUE(frame.fTaskList);
    EXPECT_NE(frame.hptrIcon, NULLHANDLE);
    EXPECT_EQ(Text(hwndFrame), PROGRAM_TITLE);

    const PMWINDOWINFO dlg = Info(Dialog());
    EXPECT_EQ(Text(Dialog()), PROGRAM_TITLE);
    EXPECT_EQ(dlg.hptrIcon, frame.hptrIcon);
    EXPECT_EQ(dlg.hwndOwner, hwndFrame);
    EXPECT_TRUE(dlg.fActive);
    EXPECT_FALSE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
    EXPECT_EQ(PmQueryViewer(), hwndMainClient) << "the idle dialog makes the client the viewer";

    HWND hwndBook = DialogControl(IDC_NOTEBOOK);
    const PMWINDOWINFO book = Info(hwndBook);
    ASSERT_EQ(book.cPages, 6u);
    EXPECT_EQ(book.idTopPage, aulPageId[PAGE_AUTO]);
    // The expected texts are converted with Cp866Of, since the notebook holds bytes of code page
    // 866.
    const char *apszTab[] = {"Авто", "Вручную", "MIME", "Волапюк", "Внешний", "От  авторов"};
    const char *apszStatus[] = {"стр.1 из 6   Автоматическое распознавание кодовой страницы",
                                "стр.2 из 6", "стр.3 из 6",
                                "стр.4 из 6   Запись русских текстов латинскими буквами", "стр.5 из 6",
                                "стр.6 из 6"};
    // This list, the tabs and aulPageId must keep one order, as a single index runs through them
    // all.
    const ULONG aidDlg[] = {IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL, IDD_ABOUT};
    for (ULONG i = 0; i < 6; i++) {
        PMPAGEINFO page{};
        ASSERT_TRUE(PmQueryNotebookPage(hwndBook, i, &page));
        EXPECT_EQ(page.id, aulPageId[i]);
        EXPECT_EQ(page.usStyle, BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE);
        EXPECT_EQ(std::string(page.szTab), Cp866Of(apszTab[i])) << "page " << i;
        EXPECT_EQ(std::string(page.szStatus), Cp866Of(apszStatus[i])) << "page " << i;
        EXPECT_EQ(Info(page.hwndPage).id, aidDlg[i]) << "page " << i;
        EXPECT_EQ(Info(page.hwndPage).hwndParent, hwndBook) << "page " << i;
    }
    for (ULONG ulRegion : {BKA_BACKGROUNDPAGECOLOR, BKA_BACKGROUNDMAJORCOLOR, BKA_BACKGROUNDMINORCOLOR}) {
        LONG lColor = 0;
        ASSERT_TRUE(PmQueryNotebookColor(hwndBook, ulRegion, &lColor));
        EXPECT_EQ(lColor, 0xCCCCCC);
    }
    LONG cxTab = 0, cyTab = 0;
    ASSERT_TRUE(PmQueryNotebookDimensions(hwndBook, BKA_MAJORTAB, &cxTab, &cyTab));
    // The tab size is compared with the Run button and not with fixed numbers, so it holds for
    // whatever size the button has.
    EXPECT_EQ(cxTab, Info(DialogControl(IDC_RUN)).cx);
    EXPECT_EQ(cyTab, Info(DialogControl(IDC_RUN)).cy);
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, MinimizeClosesTheDialogAndActivationReopensItWhereItWas)
{
    StartProgram();
    ASSERT_TRUE(PmActMove(Dialog(), 40, 30));
    ASSERT_TRUE(PmActSize(Dialog(), 900, 400));
    PmWaitIdle();
    // Turned away from the first page so that the check after reopening means something: position
    // and size come back, the page does not, and the notebook starts at PAGE_AUTO again.
    TurnTo(PAGE_MIME);
    // Kept because minimizing destroys the dialog: the old handle must stop existing, and the
    // reopened dialog must have a new one.
    HWND hwndOld = Dialog();

    ASSERT_TRUE(PmActMinimize(Dialog()));
    PmWaitIdle();
    EXPECT_FALSE(Info(hwndOld).fExists);
    EXPECT_EQ(cDlgOpen, 0u);
    EXPECT_NE(PmQueryViewer(), hwndMainClient) << "the closed dialog gave the viewer role up";
    // With no buffer, only the count is asked for.
    ULONG cTask = PmQueryTaskList(nullptr, 0);
    EXPECT_EQ(cTask, 1u) << "the program is still there";

    ASSERT_TRUE(PmActActivate(hwndFrame));
    PmWaitIdle();
    ASSERT_TRUE(Info(Dialog()).fExists);
    ASSERT_TRUE(Info(Dialog()).fVisible);
    EXPECT_NE(Dialog(), hwndOld);
    const PMWINDOWINFO dlg = Info(Dialog());
    EXPECT_EQ(dlg.x, 40);
    EXPECT_EQ(dlg.y, 30);
    EXPECT_EQ(dlg.cx, 900);
    EXPECT_EQ(dlg.cy, 400);
    EXPECT_EQ(Info(DialogControl(IDC_NOTEBOOK)).idTopPage, aulPageId[PAGE_AUTO]);
    EXPECT_EQ(PmQueryViewer(), hwndMainClient);
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, TheDialogNeverGetsSmallerThanItsFirstSize)
{
    StartProgram();
    // Taken before any resize, as this first size is the lower limit for the rest of the run.
    PMWINDOWINFO first = Info(Dialog());
    // Away from the origin, so that a lost position shows.
    ASSERT_TRUE(PmActMove(Dialog(), 30, 20));
    PmWaitIdle();
    first.x = 30;
    first.y = 20;
    // Width and height are limited separately: one less in width and 50 more in height gives the
    // first width and the larger height. The last row is above both limits and passes unchanged.
    struct {
        LONG cx, cy, cxExpected, cyExpected;
    } aRows[] = {
        {100, 100, first.cx, first.cy},
        {first.cx - 1, first.cy + 50, first.cx, first.cy + 50},
        {first.cx + 60, first.cy - 1, first.cx + 60, first.cy},
        {first.cx + 10, first.cy + 10, first.cx + 10, first.cy + 10},
    };
    for (const auto &row : aRows) {
        ASSERT_TRUE(PmActSize(Dialog(), row.cx, row.cy));
        PmWaitIdle();
        const PMWINDOWINFO dlg = Info(Dialog());
        EXPECT_EQ(dlg.cx, row.cxExpected) << row.cx << " x " << row.cy;
        EXPECT_EQ(dlg.cy, row.cyExpected) << row.cx << " x " << row.cy;
        EXPECT_EQ(dlg.x, first.x) << "a resize keeps the position";
        EXPECT_EQ(dlg.y, first.y) << "a resize keeps the position";
        // swpDlg must hold the limited size, not the one asked for, together with the unchanged
        // position.
        EXPECT_EQ(swpDlg.cx, row.cxExpected);
        EXPECT_EQ(swpDlg.cy, row.cyExpected);
        EXPECT_EQ(swpDlg.x, first.x);
        EXPECT_EQ(swpDlg.y, first.y);
    }
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, F3LeavesTheProgramAsTheExitButtonDoes)
{
    StartProgram();
    // The key goes to the Run button, not to the dialog itself, so F3 has to work while a control
    // has the focus.
    ASSERT_TRUE(PmActKey(DialogControl(IDC_RUN), VK_F3, 0));
    EXPECT_TRUE(ProgramEndsByItself());
    // StopProgram still has to be called after the program ended by itself; it gives the exit
    // code.
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, ExitButtonEndsTheProgram)
{
    StartProgram();
    ASSERT_TRUE(PmActClick(DialogControl(IDC_EXIT)));
    EXPECT_TRUE(ProgramEndsByItself());
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(ShellTest, ErrorMessagesShowTheirStringInTheErrorBox)
{
    StartProgram();
    // Drops boxes recorded earlier, so the count of 1 and index 0 below belong to the message
    // posted here.
    TakeMessageBoxes();
    ASSERT_TRUE(WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(902), MPVOID));
    PmWaitIdle();
    ASSERT_EQ(PmQueryMessageBoxCount(), 1u);
    PMBOXINFO box{};
    ASSERT_TRUE(PmQueryMessageBox(0, &box));
    // Adjacent literals join into one string. The two separate "p" are Latin letters inside the
    // Cyrillic text; typed as Cyrillic ones they would give other bytes and the comparison would
    // fail.
    EXPECT_EQ(std::string(box.szText), Cp866Of("Такая пе" "p" "екоди" "p" "овка невозможна"));
    EXPECT_STREQ(box.szTitle, "Quenrick for OS/2 v0.05a");
    EXPECT_EQ(box.flStyle, 0x4040u);
    EXPECT_EQ(box.idWindow, 1001u);
    EXPECT_EQ(box.hwndOwner, HWND_DESKTOP);
    EXPECT_EQ(StopProgram(), 0);
}

// The busy look driven by the messages a job sends, without a job: the
// pointer over the dialog, the picture in place of the notebook.
TEST_F(ShellTest, BusyLookWhileAJobRunsAndBackAfterItsEnd)
{
    StartProgram();
    // Set by hand before the message is posted, because UM_SHOWBUSY takes effect only while a job
    // runs; the late notice at the end of this test shows the other case.
    fJobRunning = TRUE;
    ASSERT_TRUE(WinPostMsg(Dialog(), UM_SHOWBUSY, MPVOID, MPVOID));
    PmWaitIdle();
    EXPECT_FALSE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    // The pointer is looked at after a mouse move, since that is when a window sets it.
    ASSERT_TRUE(PmActMouseMove(Dialog()));
    EXPECT_EQ(PmQueryPointer(), hptrBusy);
    ASSERT_TRUE(PmActMouseMove(Dialog()));
    EXPECT_EQ(PmQueryPointer(), hptrBusy) << "held while the job runs";

    fJobRunning = FALSE;
    // The flag is already FALSE when UM_JOBDONE arrives, the same state in which the late
    // UM_SHOWBUSY is ignored.
    ASSERT_TRUE(WinPostMsg(Dialog(), UM_JOBDONE, MPVOID, MPVOID));
    PmWaitIdle();
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_FALSE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
    ASSERT_TRUE(PmActMouseMove(Dialog()));
    EXPECT_NE(PmQueryPointer(), hptrBusy);

    // A late notice after the end changes nothing.
    ASSERT_TRUE(WinPostMsg(Dialog(), UM_SHOWBUSY, MPVOID, MPVOID));
    PmWaitIdle();
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_EQ(StopProgram(), 0);
}

TEST(ShellEntry, WithArgumentsItIsTheCommandLineOfTheDetectionLibrary)
{
    char szName[] = "quenrick", szHelp[] = "--help", szBad[] = "--no-such-option";
    char *argvHelp[] = {szName, szHelp, nullptr};
    char *argvBad[] = {szName, szBad, nullptr};
    // Cleared first, so that the check at the end can only fail through a frame made in this test.
    hwndFrame = NULLHANDLE;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The library's own entry is run first to get the expected exit codes, so no number is fixed
    // here.
    const int iHelp = ZTmain(2, argvHelp);
    const int iBad = ZTmain(2, argvBad);
    EXPECT_EQ(ProgramMain(2, argvHelp), iHelp);
    EXPECT_EQ(ProgramMain(2, argvBad), iBad);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Two different codes are needed: if they were equal, a ProgramMain that returned one constant
    // would pass the comparisons above.
    EXPECT_NE(iHelp, iBad);
    EXPECT_EQ(hwndFrame, NULLHANDLE) << "no window in this mode";
}

TEST(ShellEntry, WithoutADisplayItBeepsSaysSoAndEndsWithOne)
{
    // Without a driver there is no display to open. The headless one is put back before the
    // checks, so later tests have it even when a check fails.
    PmUseDriver(nullptr);
    char szName[] = "quenrick";
    char *argv[] = {szName, nullptr};
    testing::internal::CaptureStderr();
    const int iExit = ProgramMain(1, argv);
    const std::string sErr = testing::internal::GetCapturedStderr();
    PmUseHeadlessDriver();
    EXPECT_EQ(iExit, 1);
    EXPECT_NE(sErr.find("quenrick: no display could be opened; "), std::string::npos) << sErr;
    // One line feed means the whole message is a single line.
    EXPECT_EQ(std::count(sErr.begin(), sErr.end(), '\n'), 1) << sErr;
    EXPECT_NE(sErr.find('\a'), std::string::npos) << "the beep without a window system";
}

// A failing start-up of the window system: the fixed English text in an
// error box (or, without a queue, the low beep) and the exit code 1, and no
// window left behind.
TEST(ShellEntry, StartUpFailuresOfTheWindowSystemEndWithOne)
{
    struct Row {
        // Points to the flag of the wrapper that is to fail; the wrapper clears it when it is
        // called.
        std::atomic<bool> *pfFail;
        const char *pszBox;  // nullptr: a beep
    };
    const Row aRows[] = {
        {&fFailClass, "Could Not Register Class"},
        {&fFailFrame, "Could Not Create Main Window"},
        {&fFailQueue, nullptr},
    };
    for (const Row &row : aRows) {
        SCOPED_TRACE(row.pszBox ? row.pszBox : "queue");
        PmUseHeadlessDriver();
        PmActSetMessageBoxAutoAnswer(0);  // the box stays until answered, as a person would
        *row.pfFail = true;
        int iExit = -1;
        // ProgramMain does not return while its error box is open, so it runs in its own thread
        // and this one answers the box. The thread writes iExit, which is therefore read only
        // after the join.
        std::thread program([&iExit] {
            char szName[] = "quenrick";
            char *argv[] = {szName, nullptr};
            iExit = ProgramMain(1, argv);
        });
        if (row.pszBox != nullptr) {
            PMBOXINFO box{};
            // An EXPECT and not an ASSERT: returning from here would destroy a thread that has not
            // been joined, and that ends the whole test process.
            EXPECT_TRUE(Within(10000, [&box] { return PmQueryMessageBoxCount() == 1 && PmQueryMessageBox(0, &box); }))
                << "no error box";
            EXPECT_STREQ(box.szText, row.pszBox);
            EXPECT_EQ(PmQueryTaskList(nullptr, 0), 0u) << "a frame is left";
            // Without this answer the box would stay open and the join below would wait forever.
            PmActAnswerMessageBox(box.idBox, MBID_OK);
        }
        program.join();
        EXPECT_EQ(iExit, 1);
        EXPECT_FALSE(*row.pfFail) << "the call was not made";
        if (row.pszBox == nullptr) {
            ULONG ulFrequency = 0, ulDuration = 0;
            // The last beep is the one to look at, as earlier ones may already be recorded.
            EXPECT_TRUE(PmQueryBeep(PmQueryBeepCount() - 1, &ulFrequency, &ulDuration));
            EXPECT_EQ(ulFrequency, 60u);
            EXPECT_EQ(ulDuration, 100u);
        }
    }
}

}  // namespace
