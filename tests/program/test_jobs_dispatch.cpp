// The dispatcher, its table of worker bodies and the worker protocol: every
// selection code from the page on top to the bytes in the clipboard.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/desktoptext.h"
#include "core/forms.h"
#include "os2/os2fault.h"
#include "recode/recode.h"
#include "resources/resource.h"
#include "harness.h"
#include "test_jobs_fixture.h"
#include "ztdll/ztdll.h"

namespace {

// Runs in a scratch directory that holds a USER.COD, so that the User rows
// convert too.
class Dispatch : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        pathOld_ = std::filesystem::current_path();
        pathDir_ = std::filesystem::temp_directory_path() /
                   ("quenrick-jobs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(pathDir_);
        std::filesystem::current_path(pathDir_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(pathOld_);
        std::filesystem::remove_all(pathDir_);
        JobsTest::TearDown();
    }
    static void WriteUserTable()
    {
        std::ofstream out("USER.COD", std::ios::binary);
        for (int i = 0; i < 256; ++i)
            out.put(static_cast<char>(i < 0x80 ? i : 0x80 + 0xFF - i));
    }
    // Runs the code from the Manual page's entry and waits for its end.
    void RunCode(USHORT usCode)
    {
        ausPageSelection[PAGE_MANUAL] = usCode;
        DispatchJob(hwndDlg);
        WaitForJobDone();
    }

    std::filesystem::path pathOld_, pathDir_;
};

// What the row's step makes of a text in a buffer laid out by its kind.
std::string ExpectedOutput(const DispatchRow &row, const std::string &sText, ULONG *pidError)
{
    const WorkBufferLayout layout = LayoutWorkBuffer(row.usKind, sText.size());
    std::vector<char> buffer(layout.cbBuffer, '\0');
    std::memcpy(buffer.data() + layout.offSource, sText.c_str(), sText.size() + 1);
    *pidError = row.pfnStep(row.usSourceId, row.usResultId, buffer.data() + layout.offSource, buffer.data());
    return buffer.data();
}

std::string AllBytes()
{
    std::string s;
    for (int i = 1; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

TEST_F(Dispatch, EveryRowOfTheTableConvertsInTheClipboardAsItsStepDoes)
{
    WriteUserTable();
    TurnTo(PAGE_MANUAL);
    const std::string asInputs[] = {
        "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!\r\n\x99\xE3\xAA\xA0 123",  // CP866 Cyrillic
        "SCHuka <r>Privet, mir!\r\nZh'", "0J/RgNC40LLQtdGC\r\nbegin 644 x\r\n#86)C\r\n`\r\nend\r\n",
        "=D0=9F a=3D=\r\nb", AllBytes(),
    };
    for (unsigned iRow = 0; iRow < cDispatchRows; ++iRow) {
        const DispatchRow &row = aDispatchRows[iRow];
        for (const std::string &sInput : asInputs) {
            ULONG idError = 0;
            const std::string sExpected = ExpectedOutput(row, sInput, &idError);
            SetClipboard(sInput);
            Errors().clear();
            RunCode(row.usCode);
            // Decoded UTF-8 reaches the desktop as that text, behind its view.
            const bool fDesktopText = (row.usCode & 0xFF) == FORM_TEXT && !sExpected.empty() &&
                                      IsValidUtf8(sExpected.data(), sExpected.size());
            ASSERT_EQ(Clipboard(), fDesktopText ? ViewOf(sExpected) : sExpected) << std::hex << "code 0x" << row.usCode;
            EXPECT_EQ(DesktopClipboardOriginal(), fDesktopText ? sExpected : "") << std::hex << "code 0x" << row.usCode;
            EXPECT_EQ(Errors(), idError ? std::vector<ULONG>{idError} : std::vector<ULONG>{}) << std::hex << row.usCode;
        }
    }
}

// Text that reads like escapes and soft line breaks comes back whole.
TEST_F(Dispatch, QuotedRoundTripInTheClipboardGivesTheTextBack)
{
    TurnTo(PAGE_MIME);
    const std::string sText = "x=10 =E0 =3D end=\r\nnext " + AllBytes() + std::string(30, '=');
    SetClipboard(sText);
    ausPageSelection[PAGE_MIME] = 0x090C;
    DispatchJob(hwndDlg);
    WaitForJobDone();
    const std::string sQuoted = Clipboard();
    const std::string sStart = "x=3D10 =3DE0 =3D3D end=3D\r\nnext ";
    EXPECT_EQ(sQuoted.substr(0, sStart.size()), sStart);
    ausPageSelection[PAGE_MIME] = 0x0C09;
    DispatchJob(hwndDlg);
    WaitForJobDone();
    EXPECT_EQ(Clipboard(), sText);
}

TEST_F(Dispatch, AFailingStepReportsItsIdAndStillEndsTheJob)
{
    TurnTo(PAGE_MANUAL);
    SetClipboard("\x8F\xE0\xA8\xA2\xA5\xE2");
    RunCode(0x0208);  // Cyr866 -> User, no USER.COD here
    EXPECT_EQ(Errors(), std::vector<ULONG>{903});
    EXPECT_EQ(Clipboard(), "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_FALSE(fJobRunning);
    EXPECT_EQ(pszResult, nullptr);
}

// A FIFO or a directory at USER.COD is no table: 903 at once, no wait for a
// writer.
TEST_F(Dispatch, AUserTableThatIsNoRegularFileGives903)
{
    TurnTo(PAGE_MANUAL);
    ASSERT_EQ(mkfifo("USER.COD", 0600), 0);
    SetClipboard("text");
    RunCode(0x0208);
    EXPECT_EQ(Errors(), std::vector<ULONG>{903});
    EXPECT_EQ(Clipboard(), "text");
    std::filesystem::remove("USER.COD");
    std::filesystem::create_directory("USER.COD");
    RunCode(0x0802);
    EXPECT_EQ(Errors(), (std::vector<ULONG>{903, 903}));
}

TEST_F(Dispatch, AutoPageRunsTheDetectionLibraryOverTheBuffer)
{
    TurnTo(PAGE_AUTO);
    std::string sKoi8 = "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0! \x9D\xE2\xAE \xE2\xA5\xAA\xE1\xE2 \xA2 KOI8.";
    RecodeText(CODE_CYR866, CODE_KOI8R, sKoi8.data());
    std::vector<char> buffer(sKoi8.size() + 15, '\0');
    std::memcpy(buffer.data(), sKoi8.c_str(), sKoi8.size() + 1);
    ULONG cch = static_cast<ULONG>(sKoi8.size());
    char szOption[] = "?D";
    char *apszArgs[] = {nullptr, szOption, buffer.data(), reinterpret_cast<char *>(&cch)};
    ZTmain(4, apszArgs);

    SetClipboard(sKoi8);
    DispatchJob(hwndDlg);
    WaitForJobDone();
    EXPECT_EQ(Clipboard(), std::string(buffer.data()));
    EXPECT_EQ(Clipboard(), "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0! \x9D\xE2\xAE \xE2\xA5\xAA\xE1\xE2 \xA2 KOI8.");
    EXPECT_EQ(usResultId, CODE_CYR866);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Dispatch, ExternalPageTakesAtMost254CharactersOfItsField)
{
    TurnTo(PAGE_EXTERNAL);
    const HWND hwndCommand = PageControl(PAGE_EXTERNAL, IDC_EXTERNAL_COMMAND);
    ASSERT_TRUE(PmActType(hwndCommand, std::string(300, 'c').c_str(), TRUE));
    EXPECT_EQ(Text(hwndCommand), std::string(255, 'c'));
    SetClipboard("text");
    DispatchJob(hwndDlg);
    WaitForJobDone();
    EXPECT_EQ(std::string(szExternalCommand), std::string(254, 'c'));
    // A command of 254 letters names no program: the runner says so and the
    // clipboard keeps its text.
    EXPECT_EQ(Clipboard(), "text");
    EXPECT_EQ(Errors(), std::vector<ULONG>{MSG_EXTERNAL_START});
}

TEST_F(Dispatch, CodesWithoutAWorkerEndAtOnceWithoutOpeningTheClipboard)
{
    struct Row {
        ULONG iPage;
        USHORT usCode;
        std::vector<ULONG> aidErrors;
    };
    const Row aRows[] = {
        {PAGE_ABOUT, 0x0000, {}},      {PAGE_MANUAL, 0x0202, {902}}, {PAGE_MIME, 0x0A0B, {902}},
        {PAGE_VOLAPYUK, 0x0D0E, {902}}, {PAGE_MANUAL, 0x0F0F, {902}}, {PAGE_MANUAL, 0x0100, {902}},
        {PAGE_MANUAL, 0x0209, {902}},
    };
    for (const Row &row : aRows) {
        TurnTo(row.iPage);
        SetClipboard("text");
        ausPageSelection[row.iPage] = row.usCode;
        usSourceId = usResultId = 77;
        Errors().clear();
        PmFaultClipboardOpens(1);
        DispatchJob(hwndDlg);
        WaitForJobDone();
        EXPECT_EQ(Errors(), row.aidErrors) << std::hex << row.usCode;
        EXPECT_EQ(usSourceId, 0) << std::hex << row.usCode;
        EXPECT_EQ(usResultId, 0) << std::hex << row.usCode;
        EXPECT_EQ(pszResult, nullptr);
        // The fault is still pending: nothing opened the clipboard.
        EXPECT_FALSE(WinOpenClipbrd(hab)) << std::hex << row.usCode;
        PmFaultClipboardOpens(0);
        EXPECT_EQ(Clipboard(), "text");
    }
}

TEST_F(Dispatch, ATopPageNotAmongThePageIdsOnlyEndsTheJob)
{
    TurnTo(PAGE_MANUAL);
    SetClipboard("text");
    const ULONG idManual = aulPageId[PAGE_MANUAL];
    aulPageId[PAGE_MANUAL] = 0;
    DispatchJob(hwndDlg);
    WaitForJobDone();
    aulPageId[PAGE_MANUAL] = idManual;
    EXPECT_EQ(JobsDone(), 1u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Clipboard(), "text");
}

TEST_F(Dispatch, EmptyClipboardEndsAtOnceAndAnEmptyTextRunsTheWorker)
{
    TurnTo(PAGE_MIME);  // Text -> UUencode
    SetClipboard(nullptr);
    const TID tidBefore = tidWorker;
    DispatchJob(hwndDlg);
    WaitForJobDone();
    EXPECT_EQ(tidWorker, tidBefore);
    EXPECT_FALSE(ClipboardHasText());

    SetClipboard("");
    DispatchJob(hwndDlg);
    WaitForJobDone();
    EXPECT_NE(tidWorker, tidBefore);
    EXPECT_EQ(Clipboard(), "\r\n`\r\n");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Dispatch, NoMemoryReports901AndNoThreadReportsNothing)
{
    TurnTo(PAGE_VOLAPYUK);
    SetClipboard("text");
    DosFaultAllocs(1);
    DispatchJob(hwndDlg);
    WaitForJobDone();
    EXPECT_EQ(Errors(), std::vector<ULONG>{901});
    EXPECT_EQ(Clipboard(), "text");

    Errors().clear();
    DosFaultThreadCreates(1);
    DispatchJob(hwndDlg);
    EXPECT_EQ(pszResult, nullptr);  // released: nothing is written back
    WaitForJobDone();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Clipboard(), "text");
}

TEST_F(Dispatch, AWorkerKilledMidwayLeavesATextThatStoresSafely)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer gives every function an unwinding cleanup; a kill
    // that lands between two calls of such a function ends the process in
    // std::terminate instead of the thread.
    GTEST_SKIP() << "a kill inside an instrumented conversion aborts under the thread sanitizer";
#endif
    TurnTo(PAGE_MIME);
    ausPageSelection[PAGE_MIME] = 0x090C;  // Text -> Quoted, a buffer three times the text
    SetClipboard(std::string(8 << 20, '\xE9'));
    DispatchJob(hwndDlg);
    ASSERT_NE(pszResult, nullptr);
    const ULONG cbBuffer = DosXQueryMemSize(pszResult);
    // As the cancel button does; the kill may come after the worker's own end.
    DosKillThread(tidWorker);
    WinPostMsg(hwndMainClient, UM_JOBDONE, MPVOID, MPVOID);
    WaitForJobDone();
    Pump();  // a UM_JOBDONE the worker posted before it died is handled too
    EXPECT_GE(JobsDone(), 1u);
    EXPECT_LE(JobsDone(), 2u);
    EXPECT_EQ(pszResult, nullptr);
    EXPECT_LT(Clipboard().size(), cbBuffer);
    EXPECT_FALSE(fJobRunning);
}

TEST_F(Dispatch, BusyTimerShowsTheBusyPictureWhileAJobRuns)
{
    fJobRunning = TRUE;
    ASSERT_EQ(DosCreateThread(&tidBusy, BusyTimer, 0, 0, WORKER_STACK), NO_ERROR);
    WaitForBusy();
    EXPECT_EQ(BusyShown(), 1u);
    fJobRunning = FALSE;
}

}  // namespace
