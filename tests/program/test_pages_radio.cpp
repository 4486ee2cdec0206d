// The radio rules of the Manual, MIME and Volapyuk pages and the selection
// code each page holds: no meaningless pair can be chosen, and every source
// click resets the result to its default.
#include "resources/resource.h"
#include "test_jobs_fixture.h"

namespace {

using Pages = JobsTest;

// A page code keeps the source form in its high byte and the result form in its low byte. The
// Manual page starts with 0x0204: source 2 is button 145, result 4 is button 153 + 2 = 155, and
// 153 is disabled because it would repeat form 2.
TEST_F(Pages, EachPageStartsWithItsInitialCode)
{
    const USHORT ausExpected[PAGE_COUNT] = {0x0102, 0x0204, 0x090A, 0x020D, 0x0101, 0x0000};
    for (int i = 0; i < PAGE_COUNT; ++i)
        EXPECT_EQ(ausPageSelection[i], ausExpected[i]) << "page " << i;
    EXPECT_EQ(Info(PageControl(PAGE_MANUAL, 145)).ulChecked, 1u);
    EXPECT_EQ(Info(PageControl(PAGE_MANUAL, 155)).ulChecked, 1u);
    EXPECT_FALSE(Info(PageControl(PAGE_MANUAL, 153)).fEnabled);
}

// One column of choices: the buttons, and the form each stands for.
struct ChoicePage {
    ULONG iPage;
    ULONG idSourceFirst, idResultFirst;
    // Entry i belongs to the button idResultFirst + i, so the order here must follow the control
    // ids.
    std::vector<USHORT> ausForm;
};

// After clicking a source: its code, and which result buttons are enabled.
struct SourceRule {
    USHORT usCode;
    std::vector<bool> afEnabled;
};

// The first loop checks the state right after the source click, the second then clicks through the
// results. It ends on the last enabled result, so on the Manual page the next source click starts
// from a result that is not the default, and a missing reset shows. An ASSERT here leaves only
// this helper, not the test that called it.
void CheckSourceRule(Pages *pTest, const ChoicePage &page, ULONG iSource, const SourceRule &rule, bool fDouble)
{
    const HWND hwndSource = pTest->PageControl(page.iPage, page.idSourceFirst + iSource);
    ASSERT_TRUE(fDouble ? PmActDoubleClick(hwndSource) : PmActClick(hwndSource));
    PmWaitIdle();
    EXPECT_EQ(ausPageSelection[page.iPage], rule.usCode) << "source " << page.idSourceFirst + iSource;
    for (ULONG i = 0; i < page.ausForm.size(); ++i) {
        const HWND hwndResult = pTest->PageControl(page.iPage, page.idResultFirst + i);
        const PMWINDOWINFO info = pTest->Info(hwndResult);
        EXPECT_EQ(info.fEnabled != FALSE, rule.afEnabled[i]) << "result " << page.idResultFirst + i;
        // Exactly the button whose form equals the low byte may be checked; for 0x090A that is
        // form 10.
        EXPECT_EQ(info.ulChecked != 0, page.ausForm[i] == (rule.usCode & 0xFF)) << "result " << page.idResultFirst + i;
    }
    // Every enabled result gives its pair; a disabled one cannot be clicked.
    const USHORT usSource = static_cast<USHORT>(rule.usCode & 0xFF00);
    for (ULONG i = 0; i < page.ausForm.size(); ++i) {
        const HWND hwndResult = pTest->PageControl(page.iPage, page.idResultFirst + i);
        // Read anew before each click, since the clicks build on one another: with source 3, the
        // disabled form 3 must leave the 0x0302 that the click on form 2 gave.
        const USHORT usBefore = ausPageSelection[page.iPage];
        const BOOL fClicked = fDouble ? PmActDoubleClick(hwndResult) : PmActClick(hwndResult);
        PmWaitIdle();
        EXPECT_EQ(fClicked != FALSE, rule.afEnabled[i]);
        EXPECT_EQ(ausPageSelection[page.iPage], rule.afEnabled[i] ? usSource | page.ausForm[i] : usBefore)
            << "result " << page.idResultFirst + i;
    }
}

TEST_F(Pages, ManualPageNeverPairsACodePageWithItself)
{
    const ChoicePage page{PAGE_MANUAL, 145, 153, {2, 3, 4, 5, 6, 7, 8}};
    for (bool fDouble : {false, true})
        for (USHORT usForm = 2; usForm <= 8; ++usForm) {
            // The default result is form 2, except for source 2 itself, which falls to 4: 0x0302
            // for source 3, but 0x0204 for source 2.
            SourceRule rule{static_cast<USHORT>(usForm << 8 | (usForm == 2 ? 4 : 2)), {}};
            for (USHORT r = 2; r <= 8; ++r)
                rule.afEnabled.push_back(r != usForm);
            CheckSourceRule(this, page, usForm - 2, rule, fDouble);
        }
}

TEST_F(Pages, MimePageGoesFromTextToAnEncodingOrBack)
{
    // Form 9 pairs only with 10, 11 and 12, and each of those only with 9, so every rule enables
    // either the first result or the other three.
    const ChoicePage page{PAGE_MIME, 165, 170, {9, 10, 11, 12}};
    const SourceRule aRules[] = {
        {0x090A, {false, true, true, true}},
        {0x0A09, {true, false, false, false}},
        {0x0B09, {true, false, false, false}},
        {0x0C09, {true, false, false, false}},
    };
    for (bool fDouble : {false, true})
        for (ULONG i = 0; i < 4; ++i)
            CheckSourceRule(this, page, i, aRules[i], fDouble);
}

TEST_F(Pages, VolapyukPageGoesFromCyr866ToALatinSchemeOrBack)
{
    // The forms are not consecutive here: button 191 is 13, not 3, which is why they are listed
    // and not computed.
    const ChoicePage page{PAGE_VOLAPYUK, 185, 190, {2, 13, 14, 15}};
    const SourceRule aRules[] = {
        {0x020D, {false, true, true, true}},
        {0x0D02, {true, false, false, false}},
        {0x0E02, {true, false, false, false}},
        {0x0F02, {true, false, false, false}},
    };
    for (bool fDouble : {false, true})
        for (ULONG i = 0; i < 4; ++i)
            CheckSourceRule(this, page, i, aRules[i], fDouble);
}

TEST_F(Pages, ClickingTheChosenSourceAgainResetsTheResult)
{
    struct Row {
        ULONG iPage, idSource, idResult;
        USHORT usChosen, usReset;
    };
    // In the first row button 146 is source 3 and 157 is result 153 + 4, form 6, giving 0x0306;
    // clicking 146 again must go back to 0x0302 although the source did not change.
    const Row aRows[] = {
        {PAGE_MANUAL, 146, 157, 0x0306, 0x0302},
        {PAGE_MANUAL, 145, 159, 0x0208, 0x0204},
        {PAGE_MIME, 165, 173, 0x090C, 0x090A},
        {PAGE_VOLAPYUK, 185, 193, 0x020F, 0x020D},
    };
    for (const Row &row : aRows) {
        ASSERT_TRUE(PmActClick(PageControl(row.iPage, row.idSource)));
        ASSERT_TRUE(PmActClick(PageControl(row.iPage, row.idResult)));
        EXPECT_EQ(ausPageSelection[row.iPage], row.usChosen);
        ASSERT_TRUE(PmActClick(PageControl(row.iPage, row.idSource)));
        EXPECT_EQ(ausPageSelection[row.iPage], row.usReset);
    }
}

TEST_F(Pages, TurningPagesChangesNoCode)
{
    // Button 167 is the third source, form 11, so the code becomes 0x0B09. A page that set its
    // initial code again when turned to would bring back 0x090A.
    ASSERT_TRUE(PmActClick(PageControl(PAGE_MIME, 167)));
    for (ULONG iPage = 0; iPage < PAGE_COUNT; ++iPage)
        TurnTo(iPage);
    const USHORT ausExpected[PAGE_COUNT] = {0x0102, 0x0204, 0x0B09, 0x020D, 0x0101, 0x0000};
    for (int i = 0; i < PAGE_COUNT; ++i)
        EXPECT_EQ(ausPageSelection[i], ausExpected[i]) << "page " << i;
}

}  // namespace
