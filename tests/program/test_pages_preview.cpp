// The shared preview: one copy of the clipboard text shown on the five
// working pages, scrolled by lines on all of them at once, at most 4,096
// bytes handed to a page, and any number of lines reachable.
#include <cstring>

#include "os2/os2fault.h"
#include "pages/pages.h"
#include "resources/resource.h"
#include "test_jobs_fixture.h"

namespace {

class Preview : public JobsTest {
protected:
    const ULONG aiWorkingPages_[5] = {PAGE_AUTO, PAGE_MANUAL, PAGE_MIME, PAGE_VOLAPYUK, PAGE_EXTERNAL};

    static ULONG PageDlg(ULONG iPage) { return IDD_AUTO + 20 * iPage; }
    HWND TextOf(ULONG iPage) const { return PageControl(iPage, PageDlg(iPage) + IDO_PREVIEWTEXT); }
    HWND ScrollOf(ULONG iPage) const { return PageControl(iPage, PageDlg(iPage) + IDO_PREVIEWSCROLL); }

    // A change of the clipboard as the main dialog learns of it.
    void Copy(const char *pszText)
    {
        SetClipboard(pszText);
        RebuildPreview();
        Pump();
    }
    void Copy(const std::string &s) { Copy(s.c_str()); }

    // Every working page shows sText with the slider at sPos.
    void ExpectShown(const std::string &sText, SHORT sPos) const
    {
        for (ULONG iPage : aiWorkingPages_) {
            EXPECT_EQ(Text(TextOf(iPage)), sText) << "page " << iPage;
            EXPECT_EQ(Info(ScrollOf(iPage)).sScrollPos, sPos) << "page " << iPage;
        }
    }
    void Scroll(ULONG iPage, USHORT usCommand)
    {
        ASSERT_TRUE(PmActScroll(ScrollOf(iPage), usCommand));
        Pump();
    }
    void Drag(ULONG iPage, SHORT sPos)
    {
        ASSERT_TRUE(PmActDragSlider(ScrollOf(iPage), sPos));
        Pump();
    }
};

TEST_F(Preview, EveryPageShowsTheCopyWithItsLineCount)
{
    struct Row {
        const char *pszClipboard;  // null: no text
        const char *pszShown;
        ULONG cLines;
        bool fCopy;
    };
    const Row aRows[] = {
        {"a\nb\n", "a\nb\n", 2, true},
        {"a\r\nb", "a \nb", 1, true},  // carriage returns shown as blanks
        {"no line feeds", "no line feeds", 0, true},
        {"", "", 0, false},
        {nullptr, "", 0, false},
    };
    for (const Row &row : aRows) {
        Copy(row.pszClipboard);
        EXPECT_EQ(pszPreview != nullptr, row.fCopy) << row.pszShown;
        EXPECT_EQ(ulPreviewLines, row.cLines) << row.pszShown;
        ExpectShown(row.pszShown, 0);
        for (ULONG iPage : aiWorkingPages_) {
            EXPECT_EQ(Info(ScrollOf(iPage)).sScrollFirst, 0);
            EXPECT_EQ(Info(ScrollOf(iPage)).sScrollLast, static_cast<SHORT>(row.cLines)) << row.pszShown;
        }
        if (row.pszClipboard != nullptr) {
            EXPECT_EQ(Clipboard(), row.pszClipboard);  // the clipboard keeps its CRs
        }
    }
}

// Longer texts are scanned in words: CRs and line feeds at every place in a
// word, runs of them, and counts that pass what a byte holds.
TEST_F(Preview, EveryCarriageReturnIsBlankedAndEveryLineFeedCounted)
{
    for (const size_t cch : {size_t{7}, size_t{8}, size_t{2047}, size_t{2048}, size_t{5003}}) {
        std::string s(cch, 'x'), sShown(cch, 'x');
        ULONG cFeeds = 0;
        for (size_t i = 0; i < cch; ++i) {
            const size_t r = i * 7 % 11;
            if (r < 3 || i % 64 > 60) {
                s[i] = '\n';
                sShown[i] = '\n';
                ++cFeeds;
            } else if (r < 6) {
                s[i] = '\r';
                sShown[i] = ' ';
            } else {
                s[i] = static_cast<char>(0x80 + i % 0x70);  // high bytes: no false matches
                sShown[i] = s[i];
            }
        }
        Copy(s);
        ASSERT_NE(pszPreview, nullptr);
        EXPECT_EQ(std::string(pszPreview), sShown) << cch;
        EXPECT_EQ(ulPreviewLines, cFeeds) << cch;
    }
    Copy(std::string(4100, '\n'));
    EXPECT_EQ(ulPreviewLines, 4100u);
}

TEST_F(Preview, ScrollingOnOnePageMovesThemAll)
{
    Copy("a\nb\n");
    Scroll(PAGE_MANUAL, SB_LINEDOWN);
    ExpectShown("b\n", 1);
    Scroll(PAGE_MIME, SB_PAGEDOWN);
    ExpectShown("", 2);
    const ULONG cNotified = ScrollsNotified();
    Scroll(PAGE_AUTO, SB_LINEDOWN);  // at the end: stays, still notifies
    ExpectShown("", 2);
    EXPECT_EQ(ScrollsNotified(), cNotified + 1);
    Scroll(PAGE_EXTERNAL, SB_PAGEUP);
    ExpectShown("b\n", 1);
    Scroll(PAGE_VOLAPYUK, SB_LINEUP);
    Scroll(PAGE_VOLAPYUK, SB_LINEUP);  // at the top: stays, still notifies
    ExpectShown("a\nb\n", 0);
    EXPECT_EQ(ScrollsNotified(), cNotified + 4);
}

TEST_F(Preview, DraggingToTheTopIsAppliedOnRelease)
{
    Copy("a\nb\nc");
    Drag(PAGE_AUTO, 2);
    ExpectShown("c", 2);
    const ULONG cNotified = ScrollsNotified();
    Drag(PAGE_AUTO, 0);  // tracking at 0 is ignored; the release sets it
    ExpectShown("a\nb\nc", 0);
    EXPECT_EQ(ScrollsNotified(), cNotified + 1);
}

TEST_F(Preview, OnlyThePreviewScrollBarsScroll)
{
    Copy("a\nb\n");
    const ULONG cNotified = ScrollsNotified();
    WinSendMsg(Page(PAGE_MANUAL), WM_VSCROLL, MPFROMSHORT(999), MPFROM2SHORT(0, SB_LINEDOWN));
    WinSendMsg(Page(PAGE_MANUAL), WM_VSCROLL, MPFROMSHORT(143), MPFROM2SHORT(0, SB_ENDSCROLL));
    Pump();
    EXPECT_EQ(ScrollsNotified(), cNotified);
    EXPECT_EQ(ulPreviewTop, 0u);
}

TEST_F(Preview, APageIsHandedAtMost4096BytesAndTheCopyStaysWhole)
{
    Copy(std::string(10000, 'x'));
    ExpectShown(std::string(4096, 'x'), 0);
    EXPECT_EQ(std::string(pszPreview), std::string(10000, 'x'));

    Copy("a\n" + std::string(5000, 'y'));
    Scroll(PAGE_AUTO, SB_LINEDOWN);
    ExpectShown(std::string(4096, 'y'), 1);
    EXPECT_EQ(std::string(pszPreview), "a\n" + std::string(5000, 'y'));
}

TEST_F(Preview, TheLastOfMoreLinesThanTheSliderHoldsCanBeReached)
{
    const ULONG cLines = 100000;
    std::string sText;
    for (ULONG i = 0; i < cLines; ++i)
        sText += std::to_string(i) + "\n";
    Copy(sText);
    EXPECT_EQ(ulPreviewLines, cLines);
    EXPECT_EQ(Info(ScrollOf(PAGE_AUTO)).sScrollLast, 32767);

    auto fShownFrom = [&](ULONG ulLine) { return sText.substr(sText.find("\n" + std::to_string(ulLine) + "\n") + 1, 4096); };
    Scroll(PAGE_AUTO, SB_LINEDOWN);  // a step is one line, however little the slider moves
    ExpectShown(fShownFrom(1), 0);
    Drag(PAGE_MANUAL, 32767);
    ExpectShown("", 32767);
    EXPECT_EQ(ulPreviewTop, cLines);
    Scroll(PAGE_MANUAL, SB_LINEUP);
    ExpectShown("99999\n", 32766);
    Drag(PAGE_MIME, 16384);  // the first line at that slider position
    EXPECT_EQ(ulPreviewTop, 50002u);
    ExpectShown(fShownFrom(50002), 16384);
    Scroll(PAGE_MIME, SB_LINEUP);
    ExpectShown(fShownFrom(50001), 16383);
    Drag(PAGE_MIME, 16383);  // let go where it is: the line stays
    EXPECT_EQ(ulPreviewTop, 50001u);
}

TEST_F(Preview, RebuildTakesTheSnapshotBeforeTheCarriageReturnsGo)
{
    PmActDeactivate();
    Copy("from\r\nelsewhere");
    ASSERT_NE(pszUndo, nullptr);
    EXPECT_STREQ(pszUndo, "from\r\nelsewhere");
    WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
    Copy("our own");
    EXPECT_STREQ(pszUndo, "from\r\nelsewhere");
}

TEST_F(Preview, NoMemoryOrAnEmptiedClipboardGivesAnEmptyPreview)
{
    Copy("a\nb");
    char *pszOld = pszPreview;
    DosFaultAllocs(1);
    Copy("c\nd");
    EXPECT_EQ(pszPreview, nullptr);
    EXPECT_EQ(DosXQueryMemSize(pszOld), 0u);
    ExpectShown("", 0);
    EXPECT_EQ(Info(ScrollOf(PAGE_AUTO)).sScrollLast, 0);
    EXPECT_TRUE(Errors().empty());

    Copy("e\nf");
    Copy(nullptr);
    EXPECT_EQ(pszPreview, nullptr);
    ExpectShown("", 0);
}

}  // namespace
