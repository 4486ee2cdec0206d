// The layout on resizing: the main dialog's controls follow its size, and
// each working page fits itself to its page area once after every change, at
// its next size or show.
#include <map>
#include <vector>

#include "harness.h"
#include "jobs/jobs.h"
#include "resources/resource.h"

namespace {

struct Pos {
    LONG x, y, cx, cy;
    bool operator==(const Pos &o) const { return x == o.x && y == o.y && cx == o.cx && cy == o.cy; }
};

std::ostream &operator<<(std::ostream &os, const Pos &p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.cx << ", " << p.cy << ")";
}

struct PageRange {
    ULONG iPage, idPane, idReference, idFirst, idLast;
};

const PageRange aPages[] = {
    {PAGE_AUTO, 121, 121, 121, 123},
    {PAGE_MANUAL, 141, 152, 141, 159},
    {PAGE_MIME, 161, 169, 161, 173},
    {PAGE_VOLAPYUK, 181, 189, 181, 193},
    {PAGE_EXTERNAL, 201, 204, 201, 208},
};

class Layout : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }

    Pos PosOf(HWND hwnd) const
    {
        const PMWINDOWINFO info = Info(hwnd);
        return {info.x, info.y, info.cx, info.cy};
    }
    Pos DialogPos(ULONG id) const { return PosOf(DialogControl(id)); }
    Pos PagePos(ULONG iPage, ULONG id) const { return PosOf(PageControl(iPage, id)); }

    void SizeDialogBy(LONG dcx, LONG dcy)
    {
        const Pos dlg = PosOf(Dialog());
        ASSERT_TRUE(PmActSize(Dialog(), dlg.cx + dcx, dlg.cy + dcy));
        PmWaitIdle();
    }

    std::map<ULONG, Pos> PageControls(const PageRange &page) const
    {
        std::map<ULONG, Pos> positions;
        for (ULONG id = page.idFirst; id <= page.idLast; ++id)
            if (PageControl(page.iPage, id) != NULLHANDLE)
                positions[id] = PagePos(page.iPage, id);
        return positions;
    }

    // Fitted: the reference control keeps the pane's left margin from the
    // page's right edge, the pane is as tall as the page, all is shown.
    void ExpectFitted(const PageRange &page) const
    {
        const Pos pagePos = PosOf(Page(page.iPage));
        const Pos pane = PagePos(page.iPage, page.idPane);
        const Pos ref = PagePos(page.iPage, page.idReference);
        EXPECT_EQ(pagePos.x, 0) << "page " << page.iPage;
        EXPECT_EQ(ref.x + ref.cx, pagePos.cx - pane.x) << "page " << page.iPage;
        EXPECT_EQ(pane.cy, pagePos.cy) << "page " << page.iPage;
        for (ULONG id = page.idFirst; id <= page.idLast; ++id) {
            if (HWND hwnd = PageControl(page.iPage, id)) {
                EXPECT_TRUE(Info(hwnd).fVisible) << "page " << page.iPage << " control " << id;
            }
        }
    }
};

TEST_F(Layout, DialogControlsFollowAGrowthAndAnOddShrink)
{
    struct Step {
        LONG dcx, dcy;
    };
    // -7 moves the busy picture by -3: each half rounded toward zero.
    const Step aSteps[] = {{40, 20}, {-7, -7}, {-33, -13}};
    for (const Step &step : aSteps) {
        std::map<ULONG, Pos> before;
        for (ULONG id = IDC_BUSYPICTURE; id <= IDC_NOTEBOOK; ++id)
            before[id] = DialogPos(id);
        SizeDialogBy(step.dcx, step.dcy);
        const Pos &book = before[IDC_NOTEBOOK];
        EXPECT_EQ(DialogPos(IDC_NOTEBOOK), (Pos{book.x, book.y, book.cx + step.dcx, book.cy + step.dcy}));
        for (ULONG id : {IDC_RUN, IDC_EXIT}) {
            const Pos &p = before[id];
            EXPECT_EQ(DialogPos(id), (Pos{p.x + step.dcx, p.y, p.cx, p.cy})) << id;
        }
        const Pos &busy = before[IDC_BUSYPICTURE];
        EXPECT_EQ(DialogPos(IDC_BUSYPICTURE), (Pos{busy.x + step.dcx / 2, busy.y + step.dcy / 2, busy.cx, busy.cy}))
            << step.dcx << " x " << step.dcy;
        for (ULONG id : {IDC_CLEAR, IDC_UNDO, IDC_PRODUCTLINE})
            EXPECT_EQ(DialogPos(id), before[id]) << id;
    }
}

TEST_F(Layout, TheExternalPageGrowsUpwardAndToTheRight)
{
    TurnTo(PAGE_EXTERNAL);
    const PageRange &page = aPages[PAGE_EXTERNAL];
    ExpectFitted(page);
    const std::map<ULONG, Pos> before = PageControls(page);
    const Pos pageBefore = PosOf(Page(PAGE_EXTERNAL));
    SizeDialogBy(40, 20);
    const Pos pageAfter = PosOf(Page(PAGE_EXTERNAL));
    EXPECT_EQ(pageAfter.cx, pageBefore.cx + 40);
    EXPECT_EQ(pageAfter.cy, pageBefore.cy + 20);
    struct Row {
        ULONG id;
        LONG dx, dy, dcx, dcy;
    };
    const Row aRows[] = {
        {201, 0, 0, 40, 20},  {202, 0, 0, 40, 20},  {203, 40, 0, 0, 20}, {204, 40, 0, 0, 0},
        {205, 40, 0, 0, 0},   {206, 40, 0, 0, 0},   {207, 40, 0, 0, 0},  {208, 40, 0, 0, 0},
    };
    for (const Row &row : aRows) {
        const Pos &p = before.at(row.id);
        EXPECT_EQ(PagePos(PAGE_EXTERNAL, row.id), (Pos{p.x + row.dx, p.y + row.dy, p.cx + row.dcx, p.cy + row.dcy}))
            << row.id;
    }
    ExpectFitted(page);
}

TEST_F(Layout, EveryWorkingPageFitsWhenFirstShownAndAfterAReopening)
{
    for (const PageRange &page : aPages) {
        TurnTo(page.iPage);
        ExpectFitted(page);
    }
    SizeDialogBy(90, 30);
    ASSERT_TRUE(PmActMinimize(Dialog()));
    PmWaitIdle();
    ASSERT_TRUE(PmActActivate(ReadOnUi(hwndFrame)));
    PmWaitIdle();
    ASSERT_TRUE(Info(Dialog()).fVisible);
    for (const PageRange &page : aPages) {
        TurnTo(page.iPage);
        ExpectFitted(page);
    }
}

TEST_F(Layout, AHiddenPageWaitsUntilItIsShownAndIsLaidOutOnce)
{
    TurnTo(PAGE_MANUAL);
    TurnTo(PAGE_EXTERNAL);
    const std::map<ULONG, Pos> manualBefore = PageControls(aPages[PAGE_MANUAL]);
    SizeDialogBy(50, 10);
    EXPECT_EQ(PageControls(aPages[PAGE_MANUAL]), manualBefore) << "hidden and not sized: not laid out";
    EXPECT_TRUE(ReadOnUi(afLayoutPending[PAGE_MANUAL]));
    EXPECT_FALSE(ReadOnUi(afLayoutPending[PAGE_EXTERNAL]));
    TurnTo(PAGE_MANUAL);
    EXPECT_FALSE(ReadOnUi(afLayoutPending[PAGE_MANUAL]));
    ExpectFitted(aPages[PAGE_MANUAL]);
    EXPECT_EQ(PagePos(PAGE_MANUAL, 152).x, manualBefore.at(152).x + 50);
}

TEST_F(Layout, ALayoutOfAFittingPageMovesNothingButShowsItsControls)
{
    TurnTo(PAGE_MIME);
    const PageRange &page = aPages[PAGE_MIME];
    const std::map<ULONG, Pos> before = PageControls(page);
    const HWND hwndPage = Page(PAGE_MIME);
    OnUi([&] {
        for (ULONG id = page.idFirst; id <= page.idLast; ++id)
            WinShowWindow(WinWindowFromID(hwndPage, id), FALSE);
        WinPostMsg(hwndPage, UM_LAYOUT, MPVOID, MPVOID);
    });
    PmWaitIdle();
    EXPECT_EQ(PageControls(page), before);
    ExpectFitted(page);
}

TEST_F(Layout, TheAboutPageNeverMoves)
{
    TurnTo(PAGE_ABOUT);
    std::map<ULONG, Pos> before;
    for (ULONG id = IDC_ABOUT_BITMAP; id <= IDC_ABOUT_LAST_TEXT; ++id)
        before[id] = PagePos(PAGE_ABOUT, id);
    SizeDialogBy(70, 40);
    TurnTo(PAGE_AUTO);
    ASSERT_TRUE(PmActMaximize(Dialog()));
    PmWaitIdle();
    TurnTo(PAGE_ABOUT);
    for (ULONG id = IDC_ABOUT_BITMAP; id <= IDC_ABOUT_LAST_TEXT; ++id) {
        EXPECT_EQ(PagePos(PAGE_ABOUT, id), before[id]) << id;
        EXPECT_TRUE(Info(PageControl(PAGE_ABOUT, id)).fVisible) << id;
    }
}

TEST_F(Layout, RepeatedGrowAndShrinkCyclesReturnEveryControlToItsPlace)
{
    std::vector<std::map<ULONG, Pos>> first;
    for (const PageRange &page : aPages) {
        TurnTo(page.iPage);
        first.push_back(PageControls(page));
    }
    std::map<ULONG, Pos> dialogFirst;
    for (ULONG id = IDC_BUSYPICTURE; id <= IDC_NOTEBOOK; ++id)
        dialogFirst[id] = DialogPos(id);
    const Pos dlgFirst = PosOf(Dialog());

    for (int iCycle = 0; iCycle < 3; ++iCycle) {
        SizeDialogBy(61, 37);
        for (const PageRange &page : aPages) {
            TurnTo(page.iPage);
            ExpectFitted(page);
        }
        ASSERT_TRUE(PmActMaximize(Dialog()));
        PmWaitIdle();
        for (const PageRange &page : aPages) {
            TurnTo(page.iPage);
            ExpectFitted(page);
        }
        ASSERT_TRUE(PmActRestore(Dialog()));
        PmWaitIdle();
        ExpectFitted(aPages[PAGE_EXTERNAL]);  // the page on top, at the restored size
        ASSERT_TRUE(PmActSize(Dialog(), dlgFirst.cx, dlgFirst.cy));
        PmWaitIdle();
        for (const PageRange &page : aPages) {
            TurnTo(page.iPage);
            EXPECT_EQ(PageControls(page), first[page.iPage]) << "cycle " << iCycle << " page " << page.iPage;
        }
    }
    for (ULONG id = IDC_BUSYPICTURE; id <= IDC_NOTEBOOK; ++id)
        EXPECT_EQ(DialogPos(id), dialogFirst[id]) << id;
}

}  // namespace
