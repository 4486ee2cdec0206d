#include "harness.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/bridge.h"
#include "core/forms.h"
#include "recode/recode.h"
#include "jobs/jobs.h"
#include "resources/resource.h"
#include "shell/shell.h"

namespace {

struct PageQuery {
    ULONG iPage;
    HWND hwndPage;
};

// Has to run on the user-interface thread, since it reads hwndDlg and aulPageId. The handle goes
// back through the caller's PageQuery, which stays alive because the caller waits.
void QueryPageOnUi(void *pv)
{
    PageQuery *pQuery = static_cast<PageQuery *>(pv);
    HWND hwndBook = WinWindowFromID(hwndDlg, IDC_NOTEBOOK);
    pQuery->hwndPage = HWNDFROMMP(WinSendMsg(hwndBook, BKM_QUERYPAGEWINDOWHWND,
                                             MPFROMLONG(aulPageId[pQuery->iPage]), MPVOID));
}

// A text by the action API's length rule, "" when there is none.
std::string Queried(LONG (*pfnQuery)(PCH, ULONG))
{
    const LONG cch = pfnQuery(nullptr, 0);
    if (cch < 0)
        return "";
    std::string s(static_cast<size_t>(cch) + 1, '\0');
    pfnQuery(s.data(), static_cast<ULONG>(s.size()));
    s.resize(static_cast<size_t>(cch));
    return s;
}

std::string QueriedOf(HWND hwnd, LONG (*pfnQuery)(HWND, PCH, ULONG))
{
    const LONG cch = pfnQuery(hwnd, nullptr, 0);
    std::string s(cch > 0 ? static_cast<size_t>(cch) + 1 : 1, '\0');
    const LONG cchGot = pfnQuery(hwnd, s.data(), static_cast<ULONG>(s.size()));
    s.resize(cchGot > 0 ? static_cast<size_t>(cchGot) : 0);
    return s;
}

}  // namespace

std::string DesktopClipboardOriginal() { return Queried(PmActQueryDesktopClipboardOriginal); }

std::string WindowText(HWND hwnd) { return QueriedOf(hwnd, PmQueryText); }

std::string WindowDesktopText(HWND hwnd) { return QueriedOf(hwnd, PmQueryDesktopText); }

std::string DesktopClipboardBytes() { return Queried(PmActQueryDesktopClipboard); }

std::string Koi8Of(const std::string &sUtf8)
{
    std::string s = Cp866Of(sUtf8);
    // Recoded in place: both code pages use one byte a character, so the length stays the same.
    RecodeText(CODE_CYR866, CODE_KOI8R, s.data());
    return s;
}

std::string Utf8Of(const std::string &sCp866)
{
    // A CP866 character takes at most three bytes in UTF-8. Six Cyrillic letters reserve 18 bytes,
    // use 12, and the string is cut to that.
    std::string s(3 * sCp866.size(), '\0');
    s.resize(Cp866ToUtf8(sCp866.data(), sCp866.size(), s.data()));
    return s;
}

void ProgramTest::SetUp()
{
    char szBuf[4096];
    sOldDir_ = getcwd(szBuf, sizeof szBuf) ? szBuf : ".";
    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char szTemplate[] = "/tmp/quenrick-program-XXXXXX";
    sDir_ = mkdtemp(szTemplate);
    ASSERT_EQ(chdir(sDir_.c_str()), 0);
}

void ProgramTest::TearDown()
{
    // Also reached after a failed assertion. Destroying a thread_ that was not joined would
    // terminate the test process.
    if (fRunning_)
        StopProgram();
    if (chdir(sOldDir_.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << sOldDir_;
    std::filesystem::remove_all(sDir_);
}

void ProgramTest::StartProgram()
{
    PmUseHeadlessDriver();
    // Boxes are answered at once, so none holds up the program; TakeMessageBoxes reads their
    // records later.
    PmActSetMessageBoxAutoAnswer(MBID_OK);
    thread_ = std::thread([this] {
        static char szName[] = "quenrick";
        char *argv[] = {szName, nullptr};
        iExit_ = ProgramMain(1, argv);
    });
    // Set before the first assertion that can fail, so that TearDown still stops the program.
    fRunning_ = true;
    // The action API is safe from this thread once the user-interface thread
    // has its queue (PmWaitIdle waits for that); the program's globals never are.
    PmWaitIdle();
    ASSERT_TRUE(Within(10000, [] {
        PMWINDOWINFO info{};
        const HWND hwnd = PmQueryActive();
        return hwnd != NULLHANDLE && PmQueryWindow(hwnd, &info) && info.fExists && info.fVisible &&
               info.id == IDD_MAIN;
    })) << "the main dialog did not open";
    PmWaitIdle();
}

int ProgramTest::StopProgram()
{
    if (!fRunning_)
        return iExit_;
    PMWINDOWINFO info{};
    // With the dialog minimized there is no dialog window to close, so the main client gets
    // WM_CLOSE instead.
    const HWND hwndDialog = Dialog();
    if (PmQueryWindow(hwndDialog, &info) && info.fExists)
        PmActClose(hwndDialog);
    else
        WinPostMsg(ReadOnUi(hwndMainClient), WM_CLOSE, MPVOID, MPVOID);
    // The program's thread writes iExit_, so it may be read only after the join.
    thread_.join();
    fRunning_ = false;
    return iExit_;
}

HWND ProgramTest::Dialog() const { return ReadOnUi(hwndDlg); }
HWND ProgramTest::DialogControl(ULONG id) const { return PmFindWindow(Dialog(), id); }

HWND ProgramTest::Page(ULONG iPage) const
{
    PageQuery query{iPage, NULLHANDLE};
    PmRunOnUiThread(QueryPageOnUi, &query);
    return query.hwndPage;
}

HWND ProgramTest::PageControl(ULONG iPage, ULONG id) const { return PmFindWindow(Page(iPage), id); }

void ProgramTest::TurnTo(ULONG iPage)
{
    ASSERT_TRUE(PmActTurnPage(DialogControl(IDC_NOTEBOOK), ReadOnUi(aulPageId[iPage])));
    PmWaitIdle();
}

void ProgramTest::Click(HWND hwnd)
{
    ASSERT_TRUE(PmActClick(hwnd));
    WaitUntilSettled();
}

void ProgramTest::WaitUntilSettled()
{
    // A job ends on its own thread and then posts; the run button comes back
    // once the dialog has handled the job's end.
    PmWaitIdle();
    EXPECT_TRUE(Within(10000, [this] {
        PmWaitIdle();
        PMWINDOWINFO info{};
        // A click may have closed the dialog. There is no run button to wait for then, and the
        // job's end is enough.
        const bool fDialogGone = !PmQueryWindow(Dialog(), &info) || !info.fExists;
        return !fJobRunning.load() && (fDialogGone || Info(DialogControl(IDC_RUN)).fEnabled);
    })) << "the job did not end";
    PmWaitIdle();
}

void ProgramTest::CopyElsewhere(const std::string &sUtf8) { CopyBytesElsewhere(Cp866Of(sUtf8)); }

void ProgramTest::CopyBytesElsewhere(const std::string &sCp866)
{
    ASSERT_TRUE(PmActSetDesktopClipboard(sCp866.c_str()));
    PmWaitIdle();
}

void ProgramTest::CopyDesktopTextElsewhere(const std::string &sDesktop)
{
    ASSERT_TRUE(PmActSetDesktopClipboardOriginal(ViewOf(sDesktop).c_str(), sDesktop.c_str()));
    PmWaitIdle();
}

void ProgramTest::CopyDesktopTextInAnotherProgram(const std::string &sDesktop)
{
    PmActDeactivate();
    PmWaitIdle();
    CopyDesktopTextElsewhere(sDesktop);
    PmActActivate(Dialog());
    PmWaitIdle();
}

std::string ProgramTest::DesktopText() const
{
    const std::string sOriginal = DesktopClipboardOriginal();
    if (!sOriginal.empty())
        return sOriginal;
    std::string s;
    for (const char c : ClipboardUtf8()) {
        if (c == '\n' && !s.empty() && s.back() == '\r')
            s.pop_back();
        s += c;
    }
    return s;
}

bool ProgramTest::ClipboardHasText() const { return PmActQueryDesktopClipboard(nullptr, 0) >= 0; }

std::string ProgramTest::ClipboardBytes() const { return DesktopClipboardBytes(); }

std::string ProgramTest::ClipboardUtf8() const { return Utf8Of(ClipboardBytes()); }

std::string ProgramTest::Text(HWND hwnd) const { return WindowText(hwnd); }

PMWINDOWINFO ProgramTest::Info(HWND hwnd) const
{
    PMWINDOWINFO info{};
    PmQueryWindow(hwnd, &info);
    return info;
}

void ProgramTest::WriteFile(const char *pszName, const std::string &sContent) const
{
    // Binary mode keeps the line ends exactly as given. A relative name lands in the scratch
    // directory.
    std::FILE *pFile = std::fopen(pszName, "wb");
    ASSERT_NE(pFile, nullptr);
    std::fwrite(sContent.data(), 1, sContent.size(), pFile);
    std::fclose(pFile);
}

std::string ProgramTest::ReadFile(const char *pszName) const
{
    // A file that can't be opened reads as "", the same as an empty one.
    std::string s;
    if (std::FILE *pFile = std::fopen(pszName, "rb")) {
        char ab[4096];
        size_t cb;
        while ((cb = std::fread(ab, 1, sizeof ab, pFile)) > 0)
            s.append(ab, cb);
        std::fclose(pFile);
    }
    return s;
}

std::vector<std::string> ProgramTest::TakeMessageBoxes()
{
    std::vector<std::string> boxes;
    const ULONG cBoxes = PmQueryMessageBoxCount();
    for (ULONG i = 0; i < cBoxes; ++i) {
        PMBOXINFO box{};
        if (PmQueryMessageBox(i, &box))
            boxes.push_back(Utf8Of(box.szText));
    }
    // Cleared after copying, so the next call reports only newer boxes.
    PmClearRecords();
    return boxes;
}
