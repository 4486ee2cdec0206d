// The work buffer and every transfer between it and the clipboard: load,
// store, snapshot, restore, clear and the viewer role.
#include <cstring>

#include "os2/os2fault.h"
#include "test_jobs_fixture.h"

namespace {

using WorkBuffers = JobsTest;

TEST_F(WorkBuffers, SizeAndInputPlaceFollowTheKind)
{
    struct Row {
        USHORT usKind;
        ULONG cchText, cbBuffer, offSource;
    };
    const Row aRows[] = {
        {BUF_INPLACE, 0, 15, 0},       {BUF_BASE64, 0, 15, 14},      {BUF_QUOTED, 0, 15, 14},
        {BUF_TOLATIN, 0, 15, 14},      {BUF_FROMLATIN, 0, 15, 14},   {BUF_INPLACE, 1, 16, 0},
        {BUF_BASE64, 1, 22, 20},       {BUF_QUOTED, 1, 21, 19},      {BUF_TOLATIN, 1, 20, 18},
        {BUF_FROMLATIN, 1, 17, 15},    {BUF_INPLACE, 45, 60, 0},     {BUF_BASE64, 45, 78, 32},
        {BUF_QUOTED, 45, 156, 110},    {BUF_TOLATIN, 45, 240, 194},  {BUF_FROMLATIN, 45, 105, 59},
        {BUF_INPLACE, 1000, 1015, 0},  {BUF_BASE64, 1000, 1420, 419}, {BUF_QUOTED, 1000, 3144, 2143},
        {BUF_TOLATIN, 1000, 5015, 4014}, {BUF_FROMLATIN, 1000, 2015, 1014},
        {999, 10, 25, 14},  // an unknown kind: sized in place, placed at the end
    };
    for (const Row &row : aRows) {
        std::string sText(row.cchText, 'a');
        for (size_t i = 0; i < sText.size(); ++i)
            sText[i] = static_cast<char>('a' + i % 26);
        SetClipboard(sText);
        LoadWorkBuffers(row.usKind);
        ASSERT_NE(pszResult, nullptr) << row.usKind << "/" << row.cchText;
        EXPECT_EQ(DosXQueryMemSize(pszResult), row.cbBuffer) << row.usKind << "/" << row.cchText;
        EXPECT_EQ(static_cast<ULONG>(pszSource - pszResult), row.offSource) << row.usKind << "/" << row.cchText;
        EXPECT_EQ(std::memcmp(pszSource, sText.c_str(), sText.size() + 1), 0) << row.usKind << "/" << row.cchText;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorkBuffers, ANewLoadReleasesTheOldBuffer)
{
    SetClipboard("first");
    LoadWorkBuffers(BUF_INPLACE);
    char *pszOld = pszResult;
    ASSERT_NE(pszOld, nullptr);
    SetClipboard(nullptr);
    LoadWorkBuffers(BUF_INPLACE);
    EXPECT_EQ(DosXQueryMemSize(pszOld), 0u);
    EXPECT_EQ(pszResult, nullptr);
    EXPECT_EQ(pszSource, nullptr);
}

TEST_F(WorkBuffers, NothingLoadsWithoutTextOrClipboardAndNoMemoryReports901)
{
    SetClipboard(nullptr);
    LoadWorkBuffers(BUF_INPLACE);
    EXPECT_EQ(pszResult, nullptr);

    SetClipboard("text");
    PmFaultClipboardOpens(1);
    LoadWorkBuffers(BUF_INPLACE);
    EXPECT_EQ(pszResult, nullptr);
    EXPECT_TRUE(Errors().empty());

    DosFaultAllocs(1);
    LoadWorkBuffers(BUF_QUOTED);
    EXPECT_EQ(pszResult, nullptr);
    EXPECT_EQ(pszSource, nullptr);
    Pump();
    EXPECT_EQ(Errors(), std::vector<ULONG>{901});
    // The clipboard was closed on that path too.
    ASSERT_TRUE(WinOpenClipbrd(hab));
    WinCloseClipbrd(hab);
}

TEST_F(WorkBuffers, StoreResultPutsTheOutputIntoTheClipboardAndFreesTheBuffer)
{
    SetClipboard("input");
    LoadWorkBuffers(BUF_TOLATIN);
    std::strcpy(pszResult, "output");
    char *pszBuffer = pszResult;
    StoreResult();
    EXPECT_EQ(Clipboard(), "output");
    EXPECT_EQ(pszResult, nullptr);
    EXPECT_EQ(pszSource, nullptr);
    EXPECT_EQ(DosXQueryMemSize(pszBuffer), 0u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorkBuffers, StoreWithoutMemoryReports901AndKeepsBufferAndClipboard)
{
    SetClipboard("input");
    LoadWorkBuffers(BUF_INPLACE);
    std::strcpy(pszResult, "out");
    DosFaultAllocs(1);
    StoreResult();
    Pump();
    EXPECT_EQ(Errors(), std::vector<ULONG>{901});
    EXPECT_EQ(Clipboard(), "input");
    ASSERT_NE(pszResult, nullptr);
    EXPECT_STREQ(pszResult, "out");
}

TEST_F(WorkBuffers, StoreIntoAClipboardThatCannotOpenDropsTheOutputSilently)
{
    SetClipboard("input");
    LoadWorkBuffers(BUF_INPLACE);
    std::strcpy(pszResult, "out");
    PmFaultClipboardOpens(1);
    StoreResult();
    Pump();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Clipboard(), "input");
    EXPECT_EQ(pszResult, nullptr);
}

// A text held as the preview copy, as the preview's rebuild leaves it.
void SetPreviewCopy(const char *pszText)
{
    if (pszPreview != nullptr)
        DosFreeMem(pszPreview);
    pszPreview = nullptr;
    if (pszText == nullptr)
        return;
    PVOID pv = nullptr;
    ASSERT_EQ(DosAllocMem(&pv, static_cast<ULONG>(std::strlen(pszText) + 1), PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
    std::strcpy(static_cast<char *>(pv), pszText);
    pszPreview = static_cast<char *>(pv);
}

// How the clipboard last changed, as the snapshot step judges it.
enum ClipboardChange { CHANGE_ELSEWHERE, CHANGE_HERE, CHANGE_OWN, CHANGE_ELSEWHERE_THEN_BACK };

void MakeChange(JobsTest *pTest, ClipboardChange change, const char *pszText)
{
    if (change == CHANGE_OWN) {
        PVOID pv = nullptr;
        ASSERT_EQ(DosAllocSharedMem(&pv, nullptr, static_cast<ULONG>(std::strlen(pszText) + 1),
                                    OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ),
                  NO_ERROR);
        std::strcpy(static_cast<char *>(pv), pszText);
        ASSERT_TRUE(WinOpenClipbrd(hab));
        WinEmptyClipbrd(hab);
        WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(pv), CF_TEXT, CFI_POINTER);
        WinCloseClipbrd(hab);
        DosFreeMem(pv);
    } else {
        if (change == CHANGE_HERE)
            WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
        else
            PmActDeactivate();
        pTest->SetClipboard(pszText);
    }
    // The user is back in the dialog before the snapshot step runs.
    if (change == CHANGE_ELSEWHERE_THEN_BACK)
        WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
}

TEST_F(WorkBuffers, SnapshotIsTakenOnlyOfAChangeMadeElsewhereOrWhenForced)
{
    struct Row {
        ClipboardChange change;
        BOOL fForce;
        const char *pszText;
        const char *pszUndoExpected;  // null: none
    };
    const Row aRows[] = {
        {CHANGE_ELSEWHERE, FALSE, "elsewhere", "elsewhere"},
        {CHANGE_ELSEWHERE_THEN_BACK, FALSE, "elsewhere", "elsewhere"},  // judged by the change
        {CHANGE_HERE, TRUE, "first notice", "first notice"},
        {CHANGE_HERE, FALSE, "another program's while here", "before"},
        {CHANGE_OWN, FALSE, "our own write", "before"},  // kept
        {CHANGE_ELSEWHERE, FALSE, nullptr, nullptr},     // no text: no snapshot
    };
    for (const Row &row : aRows) {
        PmActDeactivate();
        SetClipboard("before");
        SetPreviewCopy("before");
        fForceSnapshot = TRUE;
        TakeSnapshot();
        ASSERT_STREQ(pszUndo, "before");

        MakeChange(this, row.change, row.pszText);
        fForceSnapshot = row.fForce;
        SetPreviewCopy(row.pszText);
        TakeSnapshot();
        if (row.pszUndoExpected == nullptr)
            EXPECT_EQ(pszUndo, nullptr) << row.pszText;
        else
            EXPECT_STREQ(pszUndo, row.pszUndoExpected) << row.pszText;
        EXPECT_FALSE(fForceSnapshot);
    }
}

TEST_F(WorkBuffers, RestorePutsTheSnapshotBackAgainAndAgain)
{
    PmActDeactivate();
    SetPreviewCopy("original\r\n");
    TakeSnapshot();
    SetClipboard("converted");
    RestoreSnapshot();
    EXPECT_EQ(Clipboard(), "original\r\n");
    SetClipboard("converted again");
    RestoreSnapshot();
    EXPECT_EQ(Clipboard(), "original\r\n");
    EXPECT_STREQ(pszUndo, "original\r\n");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WorkBuffers, RestoreWithoutSnapshotEmptiesAndWithoutMemoryReports901)
{
    SetClipboard("text");
    RestoreSnapshot();
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_TRUE(Errors().empty());

    PmActDeactivate();
    SetPreviewCopy("snapshot");
    TakeSnapshot();
    SetClipboard("text");
    DosFaultAllocs(1);
    RestoreSnapshot();
    Pump();
    EXPECT_EQ(Errors(), std::vector<ULONG>{901});
    EXPECT_EQ(Clipboard(), "text");
    ASSERT_TRUE(WinOpenClipbrd(hab));
    WinCloseClipbrd(hab);
}

TEST_F(WorkBuffers, ClearEmptiesTheClipboard)
{
    SetClipboard("text");
    ClearClipboard();
    EXPECT_FALSE(ClipboardHasText());
}

TEST_F(WorkBuffers, ViewerRoleIsTakenAndGivenUpButNeverTakenFromAnother)
{
    WatchClipboard();
    EXPECT_EQ(PmQueryViewer(), hwndMainClient);
    ReleaseClipboardViewer();
    EXPECT_EQ(PmQueryViewer(), NULLHANDLE);

    ASSERT_TRUE(WinSetClipbrdViewer(hab, hwndDlg));  // another program's viewer
    ReleaseClipboardViewer();
    EXPECT_EQ(PmQueryViewer(), hwndDlg);
    WatchClipboard();
    EXPECT_EQ(PmQueryViewer(), hwndMainClient);
}

}  // namespace
