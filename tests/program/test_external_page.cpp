// The External page: its command field, the Save button and what it stores,
// and the field at the next opening of the dialog.
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "jobs/jobs.h"
#include "resources/resource.h"

namespace {

// Drives the running program through its External page: text goes in through the edit control,
// Save is clicked, and the outcome is read back from the field, from szExternalCommand and from
// VELMARO.CFG. SetUp starts the program and turns to the page, so a test body can use the field at
// once. Reopen minimizes and reactivates the dialog, then turns back to the page, to show what the
// field holds at the next opening.
class ExternalPage : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
        TurnTo(PAGE_EXTERNAL);
    }
    HWND Field() const { return PageControl(PAGE_EXTERNAL, IDC_EXTERNAL_COMMAND); }
    void Type(const std::string &s)
    {
        ASSERT_TRUE(PmActType(Field(), s.c_str(), TRUE));
        PmWaitIdle();
    }
    void Save() { Click(PageControl(PAGE_EXTERNAL, IDC_EXTERNAL_SAVE)); }
    std::string Command() const
    {
        std::string s;
        OnUi([&] { s = szExternalCommand; });
        return s;
    }
    void Reopen()
    {
        ASSERT_TRUE(PmActMinimize(Dialog()));
        PmWaitIdle();
        ASSERT_TRUE(PmActActivate(ReadOnUi(hwndFrame)));
        PmWaitIdle();
        ASSERT_TRUE(Info(Dialog()).fVisible);
        TurnTo(PAGE_EXTERNAL);
    }
};

TEST_F(ExternalPage, SaveStoresTheTrimmedCommandAndShowsIt)
{
    struct Row {
        std::string sTyped, sStored;
    };
    const Row aRows[] = {
        {"   /usr/bin/tr a-z A-Z   ", "/usr/bin/tr a-z A-Z"},
        {"cmd a\tb", "cmd a"},  // cut at the first control character
        {"", ""},
        {std::string(300, 'c'), std::string(254, 'c')},  // the field holds 255, Save takes 254
    };
    for (const Row &row : aRows) {
        Type(row.sTyped);
        // Checked before Save, which rewrites the field: 300 typed characters stand as 255 here
        // and as 254 afterwards.
        EXPECT_EQ(Text(Field()).size(), std::min<size_t>(row.sTyped.size(), 255));
        Save();
        EXPECT_EQ(Text(Field()), row.sStored);
        EXPECT_EQ(Command(), row.sStored);
        // The file holds the bare command with no line end, and the empty row has to replace the
        // "cmd a" of the row before it.
        EXPECT_EQ(ReadFile("VELMARO.CFG"), row.sStored);
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(ExternalPage, OtherCommandsAreAnsweredAndIgnored)
{
    Type("typed");
    const HWND hwndPage = Page(PAGE_EXTERNAL);
    for (USHORT id : {USHORT(DID_OK), USHORT(DID_CANCEL), USHORT(IDC_EXTERNAL_COMMAND), USHORT(0)}) {
        // Starts non-null, so the null expected below can only be the answer to the message.
        MRESULT mr = reinterpret_cast<MRESULT>(1);
        OnUi([&] { mr = WinSendMsg(hwndPage, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_OTHER, FALSE)); });
        EXPECT_EQ(mr, nullptr) << id;
    }
    PmWaitIdle();
    EXPECT_TRUE(Info(hwndPage).fExists);
    EXPECT_TRUE(Info(hwndPage).fVisible);
    EXPECT_EQ(Text(Field()), "typed");
    // None of the ids sent is that of Save, so the typed text stays in the field alone.
    EXPECT_EQ(Command(), "");
    EXPECT_EQ(ReadFile("VELMARO.CFG"), "");
}

TEST_F(ExternalPage, TheRunButtonTakesTheUnsavedEditAndTheNextOpeningShowsIt)
{
    Type("/usr/bin/tr a-z A-Z");
    Save();
    Reopen();
    EXPECT_EQ(Text(Field()), "/usr/bin/tr a-z A-Z");

    // An outside program that reads the input file and writes the output.
    std::ofstream("up") << "#!/bin/sh\nexec /usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n";
    std::filesystem::permissions("up", std::filesystem::perms::owner_all);
    // Left unsaved on purpose: the run has to use this text while the file keeps the command saved
    // above.
    Type(sDir_ + "/up < >");
    CopyElsewhere("text");
    Run();
    EXPECT_EQ(ClipboardUtf8(), "TEXT");
    EXPECT_EQ(ReadFile("VELMARO.CFG"), "/usr/bin/tr a-z A-Z") << "a run saves nothing";
    Reopen();
    EXPECT_EQ(Text(Field()), sDir_ + "/up < >");
}

}  // namespace
