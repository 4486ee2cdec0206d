// The window on the desktop's own text: what another program copied reaches
// the Auto page, the preview and the MIME page as it is, a Unicode result goes
// back as Unicode, and a text the library leaves stays in the clipboard as it
// was. The program started headless, used as a person would.
#include <chrono>
#include <string>
#include <thread>

#include "harness.h"
#include "jobs/jobs.h"
#include "resources/resource.h"

namespace {

class OnDesktopText : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }

    // The page's preview text control.
    HWND PreviewOf(ULONG iPage) const
    {
        static const ULONG aidPage[] = {IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL};
        return PageControl(iPage, aidPage[iPage] + IDO_PREVIEWTEXT);
    }

    // The clipboard holds the desktop text and its view, exactly.
    void ExpectClipboardHolds(const std::string &sDesktop, const char *pszWhat)
    {
        EXPECT_EQ(DesktopClipboardOriginal(), sDesktop) << pszWhat;
        EXPECT_EQ(ClipboardBytes(), ViewOf(sDesktop)) << pszWhat;
    }
};

// The UTF-8 of "«Привет» — “мир” …" read as Windows-1251.
const char szTypographyMojibake[] = "В«РџСЂРёРІРµС‚В» вЂ” вЂњРјРёСЂвЂќ вЂ¦";

TEST_F(OnDesktopText, AutoLeavesCorrectTextAndTheClipboardUntouchedAndUndoIsExact)
{
    const char *const apszTexts[] = {
        "Café crème brûlée",           "Größe und Übermaß",  // Western
        "价格 100 €",                                         // Chinese
        "«Привет» — мир №1",                                 // typographic Russian
        "ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ", "ЗАО ТОРГОВЫЙ ДОМ",    // all capitals
        "Привет, мир\nвторая строка",
    };
    TurnTo(PAGE_AUTO);
    for (const char *pszText : apszTexts) {
        CopyDesktopTextInAnotherProgram(pszText);
        const ULONG cChanges = PmQueryClipboardChanges();
        Run();
        EXPECT_EQ(PmQueryClipboardChanges(), cChanges) << "stored something for " << pszText;
        ExpectClipboardHolds(pszText, pszText);
        Click(DialogControl(IDC_UNDO));
        ExpectClipboardHolds(pszText, "undo");
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(OnDesktopText, AutoRepairsMojibakeIntoUnicodeOnceAndUndoGivesItBack)
{
    struct Case {
        std::string sSeen, sWant;
    };
    const Case aCases[] = {
        {"РџСЂРёРІРµС‚, РјРёСЂ", "Привет, мир"},     // UTF-8 read as Windows-1251
        {"ÐŸÑ€Ð¸Ð²ÐµÑ‚", "Привет"},                 // UTF-8 read as Windows-1252
        {"Ïðèâåò, ìèð", "Привет, мир"},            // Windows-1251 shown as Windows-1252
        {szTypographyMojibake, "«Привет» — “мир” …"},  // its typography kept
        {"\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", "Привет, мир"},  // 8-bit bytes, not UTF-8
    };
    TurnTo(PAGE_AUTO);
    for (const Case &c : aCases) {
        CopyDesktopTextInAnotherProgram(c.sSeen);
        Run();
        ExpectClipboardHolds(c.sWant, c.sSeen.c_str());
        EXPECT_EQ(WindowDesktopText(PreviewOf(PAGE_MANUAL)), c.sWant) << c.sSeen;
        // The repaired text is correct text: the second run leaves it.
        const ULONG cChanges = PmQueryClipboardChanges();
        Run();
        EXPECT_EQ(PmQueryClipboardChanges(), cChanges) << c.sSeen;
        Click(DialogControl(IDC_UNDO));
        ExpectClipboardHolds(c.sSeen, "undo");
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// All-capital KOI8-R bytes: repaired with their capitals, or left; never
// lower-cased.
TEST_F(OnDesktopText, AutoKeepsTheCapitalsOf8BitText)
{
    const std::string sKoi8 = Koi8Of("ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ");
    CopyDesktopTextInAnotherProgram(sKoi8);
    TurnTo(PAGE_AUTO);
    Run();
    const std::string sGot = DesktopClipboardOriginal();
    EXPECT_TRUE(sGot == sKoi8 || sGot == "ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ") << Hex(sGot);
}

// The program's own text (no desktop text behind it) goes to the library's
// worker call; a text it leaves is not stored either.
TEST_F(OnDesktopText, AutoOnTheProgramsOwnTextLeavesWhatTheLibraryLeaves)
{
    CopyBytesElsewhere("Caf\xE9 cr\xE8me br\xFBl\xE9\x65");
    TurnTo(PAGE_AUTO);
    const ULONG cChanges = PmQueryClipboardChanges();
    Run();
    EXPECT_EQ(PmQueryClipboardChanges(), cChanges);
    EXPECT_EQ(ClipboardBytes(), "Caf\xE9 cr\xE8me br\xFBl\xE9\x65");
    CopyBytesElsewhere(Koi8Of("Привет, мир! Это текст в KOI8-R."));
    Run();
    EXPECT_EQ(ClipboardBytes(), Cp866Of("Привет, мир! Это текст в KOI8-R."));
    EXPECT_EQ(DesktopClipboardOriginal(), "");
}

// The library's decision holds C++ objects and the heap: undo while it runs
// waits for it and ends the job, never the program, and stores nothing.
TEST_F(OnDesktopText, UndoWhileTheAutoPageDecidesEndsTheJobAndGivesTheTextBack)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a kill that lands before the library is called aborts under the thread sanitizer";
#endif
    std::string sBig;
    while (sBig.size() < (16u << 20))
        sBig += "РџСЂРёРІРµС‚, РјРёСЂ\n";
    CopyDesktopTextInAnotherProgram(sBig);
    TurnTo(PAGE_AUTO);
    for (int iDelayMs : {5, 15, 30, 50, 80, 120}) {
        ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
        ASSERT_TRUE(Within(10000, [] { return fJobRunning.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(iDelayMs));
        Click(DialogControl(IDC_UNDO));
        EXPECT_EQ(DesktopClipboardOriginal(), sBig) << iDelayMs;
        EXPECT_TRUE(Info(Dialog()).fExists);
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(OnDesktopText, ThePreviewShowsTheTextAsCopiedAndScrollsByItsLines)
{
    const std::string sText = "«Привет» — “мир” …\r\nвторая строка\nтретья";
    CopyDesktopTextElsewhere(sText);
    for (ULONG iPage = PAGE_AUTO; iPage <= PAGE_EXTERNAL; ++iPage) {
        EXPECT_EQ(WindowDesktopText(PreviewOf(iPage)), "«Привет» — “мир” … \nвторая строка\nтретья") << iPage;
        EXPECT_EQ(WindowText(PreviewOf(iPage)), Cp866Of("\"Привет\" - \"мир\" . \nвторая строка \nтретья")) << iPage;
    }
    TurnTo(PAGE_MIME);
    ASSERT_TRUE(PmActScroll(PageControl(PAGE_MIME, IDD_MIME + IDO_PREVIEWSCROLL), SB_LINEDOWN));
    PmWaitIdle();
    EXPECT_EQ(WindowDesktopText(PreviewOf(PAGE_AUTO)), "вторая строка\nтретья");
    EXPECT_EQ(WindowText(PreviewOf(PAGE_AUTO)), Cp866Of("вторая строка \nтретья"));

    // 8-bit bytes show as the program reads them.
    CopyDesktopTextElsewhere("\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(WindowDesktopText(PreviewOf(PAGE_AUTO)), "");
    EXPECT_EQ(WindowText(PreviewOf(PAGE_AUTO)), "\xCF\xF0\xE8\xE2\xE5\xF2");

    // At most 4,096 bytes, ended at a character's start.
    std::string sLong = "a";
    for (int i = 0; i < 3000; ++i)
        sLong += "я";
    CopyDesktopTextElsewhere(sLong);
    EXPECT_EQ(WindowDesktopText(PreviewOf(PAGE_AUTO)), sLong.substr(0, 4095));
    EXPECT_EQ(WindowText(PreviewOf(PAGE_AUTO)).size(), 3001u);
}

TEST_F(OnDesktopText, MimeBase64OfARussianDesktopTextIsBase64sAndComesBack)
{
    CopyDesktopTextInAnotherProgram("Привет, мир");
    TurnTo(PAGE_MIME);
    Click(PageControl(PAGE_MIME, 165));  // Text
    Click(PageControl(PAGE_MIME, 172));  // -> Base64
    Run();
    EXPECT_EQ(DesktopText(), "0J/RgNC40LLQtdGCLCDQvNC40YA=\n");  // printf 'Привет, мир' | base64
    Click(PageControl(PAGE_MIME, 167));  // Base64 -> Text
    Run();
    ExpectClipboardHolds("Привет, мир", "decoded");
    Click(DialogControl(IDC_UNDO));
    ExpectClipboardHolds("Привет, мир", "undo");
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(OnDesktopText, MimeRoundTripsEveryEncodingOfTheDesktopTextAndDecodes8BitAsBefore)
{
    const std::string sText = "«Привет» — “мир” … €\nстрока";
    struct Case {
        ULONG idResult, idSource;  // Text -> the encoding, the encoding -> Text
        std::string sStart;        // how the encoded text starts
    };
    const Case aCases[] = {
        {171, 166, "M"},                  // UUencode: a full line of 45 bytes
        {172, 167, "wqvQn9GA0LjQstC1"},   // Base64 of the UTF-8
        {173, 168, "=C2=AB=D0=9F=D1=80"}, // Quoted-printable of the UTF-8
    };
    TurnTo(PAGE_MIME);
    for (const Case &c : aCases) {
        CopyDesktopTextElsewhere(sText);
        Click(PageControl(PAGE_MIME, 165));
        Click(PageControl(PAGE_MIME, c.idResult));
        Run();
        EXPECT_EQ(DesktopText().substr(0, c.sStart.size()), c.sStart) << c.idResult;
        Click(PageControl(PAGE_MIME, c.idSource));
        Run();
        ExpectClipboardHolds(sText, c.sStart.c_str());
    }
    // Base64 of CP866 bytes decodes to those bytes, as 8-bit text.
    CopyBytesElsewhere("j+CooqXiLCCsqOA=");
    Click(PageControl(PAGE_MIME, 167));
    Run();
    EXPECT_EQ(ClipboardBytes(), Cp866Of("Привет, мир"));
    EXPECT_EQ(DesktopClipboardOriginal(), "");
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

}  // namespace
