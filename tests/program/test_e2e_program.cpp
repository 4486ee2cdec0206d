// The whole program, started headless and used as a person would: copy text
// elsewhere, turn pages, click, and look at the clipboard and the windows.
#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

#include "harness.h"
#include "jobs/jobs.h"
#include "os2/os2fault.h"
#include "core/forms.h"
#include "recode/recode.h"
#include "resources/resource.h"

namespace {

class Program : public ProgramTest {
public:
    using ProgramTest::Dialog;

protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }
};

// Copying "in another program": the dialog is not the active window then.
void CopyInAnotherProgram(Program *pTest, const std::string &sUtf8)
{
    PmActDeactivate();
    PmWaitIdle();
    PmActSetDesktopClipboard(Cp866Of(sUtf8).c_str());
    PmWaitIdle();
    PmActActivate(pTest->Dialog());
    PmWaitIdle();
}

// A job that only ends when it is killed: what a very long conversion is to
// the buttons, the busy picture and shutdown. Like the conversions it has no
// cleanups, so a kill unwinds straight through it; ThreadSanitizer's own
// instrumentation would give it some, so it is left out here.
// It writes its output first, so that whatever stores the buffer after it
// shows in the clipboard.
__attribute__((no_sanitize("thread"))) void SpinJob(ULONG)
{
    DosEnterCritSec();
    fJobRunning = TRUE;
    DosExitCritSec();
    std::memcpy(pszResult, "spun", 5);
    for (;;)
        asm volatile("" ::: "memory");
}

// The same, as the outside program's worker is while its program runs.
__attribute__((no_sanitize("thread"))) void SessionSpinJob(ULONG)
{
    DosEnterCritSec();
    fJobRunning = TRUE;
    DosExitCritSec();
    fSessionRunning = TRUE;
    for (;;)
        asm volatile("" ::: "memory");
}

// What the run button does, with the spinning job in place of DispatchJob's.
void StartSpinJob(void *)
{
    if (DosCreateThread(&tidBusy, BusyTimer, 0, 0, WORKER_STACK) != NO_ERROR)
        return;
    WinEnableWindow(WinWindowFromID(hwndDlg, IDC_RUN), FALSE);
    ReleaseClipboardViewer();
    StartJob(BUF_INPLACE, SpinJob, WORKER_STACK);
}

void StartSessionSpinJob(void *)
{
    WinEnableWindow(WinWindowFromID(hwndDlg, IDC_RUN), FALSE);
    ReleaseClipboardViewer();
    StartJob(BUF_INPLACE, SessionSpinJob, WORKER_STACK);
}

void SetSelection(void *pv)
{
    const auto *pSel = static_cast<const std::pair<int, USHORT> *>(pv);
    ausPageSelection[pSel->first] = pSel->second;
}

const char *const pszImpossible = "Такая пе" "p" "екоди" "p" "овка невозможна";
const char *const pszNoMemory = "H" "е хватает памяти";

TEST_F(Program, ConvertsOnEveryWorkingPage)
{
    struct Case {
        ULONG iPage;
        std::vector<ULONG> aidClicks;
        std::string sInput, sExpected;
    };
    const Case aCases[] = {
        {PAGE_MANUAL, {146, 153}, "\xCF\xF0\xE8\xE2\xE5\xF2", Cp866Of("Привет")},  // Win1251 -> Cyr866
        {PAGE_MIME, {165, 172}, "abc", "YWJj===\r\n"},                             // Text -> Base64
        {PAGE_MIME, {167}, "YWJj", "abc"},                                          // Base64 -> Text
        {PAGE_VOLAPYUK, {}, Cp866Of("Щука"), "SCHuka"},                             // Cyr866 -> Literary
        {PAGE_VOLAPYUK, {185, 192}, Cp866Of("Привет, мир!"), "<r>Privet, mir!"},   // Cyr866 -> Volapyuk
        {PAGE_AUTO, {}, Koi8Of("Привет, мир! Это текст в KOI8-R."), Cp866Of("Привет, мир! Это текст в KOI8-R.")},
    };
    for (const Case &c : aCases) {
        CopyBytesElsewhere(c.sInput);
        TurnTo(c.iPage);
        for (ULONG id : c.aidClicks)
            Click(PageControl(c.iPage, id));
        Run();
        EXPECT_EQ(ClipboardBytes(), c.sExpected) << "page " << c.iPage;
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(Program, AboutPageRunsNothing)
{
    CopyElsewhere("текст");
    TurnTo(PAGE_ABOUT);
    Run();
    EXPECT_EQ(ClipboardUtf8(), "текст");
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(Program, RefusedCodeShowsItsBoxAndLeavesTheClipboard)
{
    CopyElsewhere("текст");
    TurnTo(PAGE_MANUAL);
    std::pair<int, USHORT> sel{PAGE_MANUAL, 0x0202};
    PmRunOnUiThread(SetSelection, &sel);
    Run();
    EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszImpossible});
    EXPECT_EQ(ClipboardUtf8(), "текст");
}

TEST_F(Program, EmptyClipboardDoesNothingAndAnEmptyTextConverts)
{
    PmActSetDesktopClipboard(nullptr);
    PmWaitIdle();
    TurnTo(PAGE_MIME);
    Run();
    EXPECT_FALSE(ClipboardHasText());
    CopyElsewhere("");
    Run();  // Text -> UUencode of nothing is the closing line alone
    EXPECT_EQ(ClipboardBytes(), "\r\n`\r\n");
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(Program, UndoGivesBackTheTextCopiedElsewhereAfterTwoConversions)
{
    CopyInAnotherProgram(this, "Привет");
    TurnTo(PAGE_MANUAL);  // Cyr866 -> Koi8-r, twice
    Run();
    Run();
    EXPECT_NE(ClipboardUtf8(), "Привет");
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardUtf8(), "Привет");
    Click(DialogControl(IDC_UNDO));  // the snapshot stays
    EXPECT_EQ(ClipboardUtf8(), "Привет");
}

// A slow owner: the user copies elsewhere and is back in the dialog before
// the text has come. The change was made elsewhere, so its text is the one
// to undo to.
TEST_F(Program, UndoGivesATextThatCameAfterTheUserWasBack)
{
    CopyInAnotherProgram(this, "раньше");
    PmActDeactivate();
    ASSERT_TRUE(PmActBeginDesktopClipboard());
    PmWaitIdle();
    PmActActivate(Dialog());
    PmWaitIdle();
    CopyElsewhere("Привет");
    TurnTo(PAGE_MANUAL);
    Run();
    Run();
    EXPECT_NE(ClipboardUtf8(), "Привет");
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardUtf8(), "Привет");
}

// The program's own results are known by their change, not by their text:
// the bytes of an earlier result, copied again elsewhere (as a Western page
// shows Windows-1251 text), are the user's, however many recodings follow.
TEST_F(Program, UndoGivesAnEarlierResultCopiedAgainElsewhere)
{
    CopyInAnotherProgram(this, "Привет, мир");
    TurnTo(PAGE_MANUAL);
    Click(PageControl(PAGE_MANUAL, 145));  // Cyr866 -> Win1251
    Click(PageControl(PAGE_MANUAL, 154));
    Run();
    const std::string sResult = ClipboardBytes();
    ASSERT_NE(sResult, Cp866Of("Привет, мир"));
    PmActDeactivate();
    CopyBytesElsewhere(sResult);
    PmActActivate(Dialog());
    PmWaitIdle();
    // Ten different recodings: from Win1251 and from Koi8-r to five results each.
    const ULONG aidSources[] = {146, 147};
    const ULONG aidResults[2][5] = {{153, 155, 156, 157, 158}, {153, 154, 156, 157, 158}};
    for (int iSource = 0; iSource < 2; ++iSource)
        for (ULONG idResult : aidResults[iSource]) {
            Click(PageControl(PAGE_MANUAL, aidSources[iSource]));
            Click(PageControl(PAGE_MANUAL, idResult));
            Run();
        }
    EXPECT_NE(ClipboardBytes(), sResult);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardBytes(), sResult);
}

TEST_F(Program, UndoWithoutSnapshotLeavesTheClipboardEmpty)
{
    Click(DialogControl(IDC_UNDO));
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(Program, ClearEmptiesTheClipboard)
{
    CopyElsewhere("текст");
    Click(DialogControl(IDC_CLEAR));
    EXPECT_FALSE(ClipboardHasText());
}

TEST_F(Program, CancelDuringALongJobKillsItAndRestoresTheSnapshot)
{
    CopyInAnotherProgram(this, "оригинал");
    PmRunOnUiThread(StartSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fJobRunning.load(); }));
    EXPECT_FALSE(Info(DialogControl(IDC_RUN)).fEnabled);
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardUtf8(), "оригинал");
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
}

TEST_F(Program, ClearDuringALongJobKillsItAndEmptiesTheClipboard)
{
    CopyElsewhere("текст");
    PmRunOnUiThread(StartSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fJobRunning.load(); }));
    Click(DialogControl(IDC_CLEAR));
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
}

// Run pressed while another program's text is still on its way: the job
// waits for it, busy and stoppable as a running one, converts as the page on
// top when it was pressed says, and undoes to it.
TEST_F(Program, RunWhileTheTextIsOnItsWayStartsWhenItArrives)
{
    CopyInAnotherProgram(this, "раньше");
    TurnTo(PAGE_MANUAL);  // Cyr866 -> Koi8-r
    ASSERT_TRUE(PmActBeginDesktopClipboard());
    PmWaitIdle();
    ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
    PmWaitIdle();
    TurnTo(PAGE_MIME);  // Text -> UUencode were it read now
    EXPECT_TRUE(fJobRunning.load());
    EXPECT_FALSE(Info(DialogControl(IDC_RUN)).fEnabled);
    EXPECT_TRUE(Within(3000, [this] {
        PmWaitIdle();
        return Info(DialogControl(IDC_BUSYPICTURE)).fVisible;
    })) << "the busy look after a second";
    CopyElsewhere("Привет");
    WaitUntilSettled();
    EXPECT_EQ(ClipboardBytes(), "\xf0\xd2\xc9\xd7\xc5\xd4");
    EXPECT_FALSE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardUtf8(), "Привет") << "the awaited text is the snapshot";
}

TEST_F(Program, UndoOrClearWhileRunWaitsForTheTextEndsTheWait)
{
    for (const ULONG idButton : {IDC_UNDO, IDC_CLEAR}) {
        SCOPED_TRACE(idButton);
        CopyInAnotherProgram(this, "оригинал");
        ASSERT_TRUE(PmActBeginDesktopClipboard());
        PmWaitIdle();
        ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
        PmWaitIdle();
        ASSERT_TRUE(fJobRunning.load());
        Click(DialogControl(idButton));
        EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
        if (idButton == IDC_UNDO)
            EXPECT_EQ(ClipboardUtf8(), "оригинал");
        else
            EXPECT_FALSE(ClipboardHasText());
        CopyElsewhere("поздно");  // arrives after the wait: nothing runs on it
        PmWaitIdle();
        EXPECT_EQ(ClipboardUtf8(), "поздно");
        EXPECT_FALSE(fJobRunning.load());
    }
}

// The wait needs the page on top: minimizing ends it, and closing ends the
// program as during a job.
TEST_F(Program, MinimizingOrClosingWhileRunWaitsEndsTheWait)
{
    CopyInAnotherProgram(this, "оригинал");
    ASSERT_TRUE(PmActBeginDesktopClipboard());
    PmWaitIdle();
    ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
    PmWaitIdle();
    ASSERT_TRUE(PmActMinimize(Dialog()));
    PmWaitIdle();
    EXPECT_FALSE(fJobRunning.load());
    CopyElsewhere("поздно");
    ASSERT_TRUE(PmActActivate(ReadOnUi(hwndFrame)));
    ASSERT_TRUE(Within(5000, [this] {
        PmWaitIdle();
        return ReadOnUi(cDlgOpen) == 1 && Info(Dialog()).fExists && Info(Dialog()).fVisible;
    }));
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
    EXPECT_EQ(ClipboardUtf8(), "поздно");

    ASSERT_TRUE(PmActBeginDesktopClipboard());
    PmWaitIdle();
    ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
    PmWaitIdle();
    ASSERT_TRUE(fJobRunning.load());
    EXPECT_EQ(StopProgram(), 0);
}

TEST_F(Program, BusyPictureAndPointerOnlyAfterOneSecond)
{
    CopyElsewhere("текст");
    PmRunOnUiThread(StartSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fJobRunning.load(); }));
    PmWaitIdle();
    EXPECT_FALSE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_TRUE(Within(3000, [this] {
        PmWaitIdle();
        return Info(DialogControl(IDC_BUSYPICTURE)).fVisible && !Info(DialogControl(IDC_NOTEBOOK)).fVisible;
    }));
    PmActMouseMove(Dialog());
    PmWaitIdle();
    EXPECT_EQ(PmQueryPointer(), ReadOnUi(hptrBusy));
    Click(DialogControl(IDC_CLEAR));
    EXPECT_FALSE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
}

TEST_F(Program, ClosingWhileAJobRunsEndsTheProgramWithoutStoringTheJob)
{
    CopyElsewhere("текст");
    PmRunOnUiThread(StartSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fJobRunning.load(); }));
    const TID tid = ReadOnUi(tidWorker);
    EXPECT_EQ(StopProgram(), 0);
    EXPECT_EQ(ClipboardUtf8(), "текст");
    EXPECT_EQ(DosKillThread(tid), ERROR_INVALID_THREADID) << "the worker outlived the program";
}

TEST_F(Program, ReopenedWhileAJobRunsTheDialogStartsBusy)
{
    CopyElsewhere("текст");
    PmRunOnUiThread(StartSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fJobRunning.load(); }));
    ASSERT_TRUE(PmActMinimize(Dialog()));
    PmWaitIdle();
    ASSERT_TRUE(PmActActivate(ReadOnUi(hwndFrame)));
    ASSERT_TRUE(Within(5000, [this] {
        PmWaitIdle();
        return ReadOnUi(cDlgOpen) == 1 && Info(Dialog()).fExists && Info(Dialog()).fVisible;
    }));
    EXPECT_FALSE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_BUSYPICTURE)).fVisible);
    EXPECT_FALSE(Info(DialogControl(IDC_RUN)).fEnabled);
    Click(DialogControl(IDC_CLEAR));
    EXPECT_TRUE(Info(DialogControl(IDC_NOTEBOOK)).fVisible);
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
}

// An outside program's worker ended while its session still counted as
// running (killed in its wait): the next job is no session, and the buttons
// kill it rather than stop a session that is gone.
TEST_F(Program, AJobsEndClearsTheSessionFlagForTheNextJob)
{
    CopyElsewhere("текст");
    PmRunOnUiThread(StartSessionSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fSessionRunning.load(); }));
    OnUi([] {
        DosKillThread(tidWorker);
        WinPostMsg(hwndMainClient, UM_JOBDONE, MPVOID, MPVOID);
    });
    WaitUntilSettled();
    PmRunOnUiThread(StartSpinJob, nullptr);
    ASSERT_TRUE(Within(5000, [] { return fJobRunning.load(); }));
    Click(DialogControl(IDC_CLEAR));
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
}

// Closed while idle, the dialog gives the viewer role up before the program
// goes: no clipboard notice reaches a program on its way out.
TEST_F(Program, ClosingTheDialogGivesUpTheViewerRole)
{
    ASSERT_TRUE(Within(5000, [] {
        PmWaitIdle();
        return PmQueryViewer() == ReadOnUi(hwndMainClient);
    }));
    // The client's close, which the dialog's posts, is where the loop ends:
    // the viewer as it stands then.
    static PFNWP pfnClient;
    static HWND hwndViewerAtClose;
    struct Watch {
        static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
        {
            if (msg == WM_CLOSE)
                hwndViewerAtClose = WinQueryClipbrdViewer(hab);
            return pfnClient(hwnd, msg, mp1, mp2);
        }
    };
    hwndViewerAtClose = ReadOnUi(hwndMainClient);
    OnUi([] { pfnClient = WinSubclassWindow(hwndMainClient, Watch::Proc); });
    EXPECT_EQ(StopProgram(), 0);
    EXPECT_EQ(hwndViewerAtClose, NULLHANDLE);
}

TEST_F(Program, MemoryFailureGives901AndLeavesTheClipboard)
{
    CopyElsewhere("текст");
    TurnTo(PAGE_VOLAPYUK);
    DosFaultAllocs(1);
    Run();
    Os2ClearFaults();
    EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszNoMemory});
    EXPECT_EQ(ClipboardUtf8(), "текст");
}

TEST_F(Program, PreviewOnEveryPageScrollsTogether)
{
    CopyElsewhere("a\r\nb\r\nc");
    const ULONG aiPages[] = {PAGE_AUTO, PAGE_MANUAL, PAGE_MIME, PAGE_VOLAPYUK, PAGE_EXTERNAL};
    for (ULONG iPage : aiPages) {
        const ULONG idPage = 120 + 20 * iPage;
        EXPECT_EQ(Text(PageControl(iPage, idPage + IDO_PREVIEWTEXT)), "a \nb \nc") << iPage;
        const PMWINDOWINFO scroll = Info(PageControl(iPage, idPage + IDO_PREVIEWSCROLL));
        EXPECT_EQ(scroll.sScrollFirst, 0);
        EXPECT_EQ(scroll.sScrollLast, 2);
    }
    TurnTo(PAGE_MANUAL);
    ASSERT_TRUE(PmActScroll(PageControl(PAGE_MANUAL, 143), SB_LINEDOWN));
    PmWaitIdle();
    for (ULONG iPage : aiPages) {
        const ULONG idPage = 120 + 20 * iPage;
        EXPECT_EQ(Text(PageControl(iPage, idPage + IDO_PREVIEWTEXT)), "b \nc") << iPage;
        EXPECT_EQ(Info(PageControl(iPage, idPage + IDO_PREVIEWSCROLL)).sScrollPos, 1);
    }
    EXPECT_EQ(ClipboardBytes(), "a\r\nb\r\nc");  // the clipboard keeps its CRs

    CopyElsewhere(std::string(10000, 'x'));
    EXPECT_EQ(Text(PageControl(PAGE_AUTO, 122)).size(), 4096u);
}

TEST_F(Program, MinimizeClosesTheDialogAndActivationReopensItAsNew)
{
    TurnTo(PAGE_MIME);
    Click(PageControl(PAGE_MIME, 167));  // Base64 -> Text
    ASSERT_TRUE(PmActMove(Dialog(), 40, 30));
    PmWaitIdle();
    const PMWINDOWINFO before = Info(Dialog());
    const HWND hwndOld = Dialog();
    ASSERT_TRUE(PmActMinimize(Dialog()));
    PmWaitIdle();
    EXPECT_FALSE(Info(hwndOld).fExists);
    EXPECT_EQ(ReadOnUi(cDlgOpen), 0u);
    ASSERT_TRUE(PmActActivate(ReadOnUi(hwndFrame)));
    ASSERT_TRUE(Within(5000, [this] {
        PmWaitIdle();
        return ReadOnUi(cDlgOpen) == 1 && Info(Dialog()).fExists && Info(Dialog()).fVisible;
    }));
    const PMWINDOWINFO after = Info(Dialog());
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
    EXPECT_EQ(Info(DialogControl(IDC_NOTEBOOK)).idTopPage, ReadOnUi(aulPageId[PAGE_AUTO]));
    EXPECT_EQ(ReadOnUi(ausPageSelection[PAGE_MIME]), 0x090A);
    EXPECT_EQ(ReadOnUi(ausPageSelection[PAGE_MANUAL]), 0x0204);
}

TEST_F(Program, ShrinkingBelowTheFirstSizeSnapsBack)
{
    const PMWINDOWINFO first = Info(Dialog());
    ASSERT_TRUE(PmActSize(Dialog(), first.cx - 50, first.cy + 20));
    PmWaitIdle();
    EXPECT_EQ(Info(Dialog()).cx, first.cx);
    EXPECT_EQ(Info(Dialog()).cy, first.cy + 20);
    ASSERT_TRUE(PmActSize(Dialog(), first.cx - 50, first.cy - 50));
    PmWaitIdle();
    EXPECT_EQ(Info(Dialog()).cx, first.cx);
    EXPECT_EQ(Info(Dialog()).cy, first.cy);
}

}  // namespace
