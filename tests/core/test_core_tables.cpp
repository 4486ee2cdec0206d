// The work-buffer kinds, the dispatch table and TrimLine.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/dispatch.h"
#include "core/forms.h"
#include "core/trimline.h"
#include "core/workbuf.h"

namespace {

TEST(LayoutWorkBuffer, SizesAndOffsetsOfEveryKind)
{
    struct Case {
        uint64_t L;
        uint64_t aSizeOffset[6][2];  // BUF_INPLACE .. BUF_DESKTOP
    };
    const Case aCases[] = {
        {0, {{15, 0}, {15, 14}, {15, 14}, {15, 14}, {15, 14}, {5, 4}}},
        {1, {{16, 0}, {22, 20}, {21, 19}, {20, 18}, {17, 15}, {9, 7}}},
        {45, {{60, 0}, {78, 32}, {156, 110}, {240, 194}, {105, 59}, {185, 139}}},
        {1000, {{1015, 0}, {1420, 419}, {3144, 2143}, {5015, 4014}, {2015, 1014}, {4005, 3004}}},
    };
    for (const Case &c : aCases)
        for (unsigned k = 0; k < 6; ++k) {
            const WorkBufferLayout layout = LayoutWorkBuffer(BUF_INPLACE + k, c.L);
            EXPECT_EQ(layout.cbBuffer, c.aSizeOffset[k][0]) << "kind " << BUF_INPLACE + k << " L " << c.L;
            EXPECT_EQ(layout.offSource, c.aSizeOffset[k][1]) << "kind " << BUF_INPLACE + k << " L " << c.L;
        }
    // An unknown kind is sized like BUF_INPLACE but placed at the end.
    EXPECT_EQ(LayoutWorkBuffer(99, 10).cbBuffer, 25u);
    EXPECT_EQ(LayoutWorkBuffer(99, 10).offSource, 14u);
    // No wrap for huge texts: the caller sees the true size and refuses it.
    EXPECT_GT(LayoutWorkBuffer(BUF_TOLATIN, 1ULL << 31).cbBuffer, 0xFFFFFFFFULL);
}

TEST(DispatchTable, RowsByRuleAndFixedRows)
{
    std::set<uint16_t> codes;
    for (unsigned i = 0; i < cDispatchRows; ++i)
        EXPECT_TRUE(codes.insert(aDispatchRows[i].usCode).second) << std::hex << aDispatchRows[i].usCode;
    EXPECT_EQ(cDispatchRows, 42u + 12u);

    for (unsigned s = 2; s <= 8; ++s)
        for (unsigned r = 2; r <= 8; ++r) {
            const DispatchRow *pRow = FindDispatchRow(MakeSelectionCode(s, r));
            if (s == r) {
                EXPECT_EQ(pRow, nullptr);
                continue;
            }
            ASSERT_NE(pRow, nullptr);
            EXPECT_EQ(pRow->usSourceId, 100 + s);
            EXPECT_EQ(pRow->usResultId, 100 + r);
            EXPECT_EQ(pRow->usKind, BUF_INPLACE);
            EXPECT_EQ(pRow->job, r == FORM_EBCDIC ? JOB_EBCDIC : JOB_RECODE);
        }

    struct Fixed {
        uint16_t usCode, usSourceId, usResultId, usKind;
        JobBody job;
    };
    const Fixed aFixed[] = {
        {0x090A, 0, 110, BUF_BASE64, JOB_MIME_ENCODE},       {0x090B, 0, 111, BUF_BASE64, JOB_MIME_ENCODE},
        {0x090C, 0, 0, BUF_QUOTED, JOB_TEXT_TO_QUOTED},      {0x0A09, 110, 0, BUF_INPLACE, JOB_MIME_DECODE},
        {0x0B09, 111, 0, BUF_INPLACE, JOB_MIME_DECODE},      {0x0C09, 0, 0, BUF_INPLACE, JOB_QUOTED_TO_TEXT},
        {0x020D, 102, 0, BUF_TOLATIN, JOB_CYR_TO_LITERARY},  {0x020E, 102, 0, BUF_TOLATIN, JOB_CYR_TO_VOLAPYUK},
        {0x020F, 102, 0, BUF_INPLACE, JOB_CYR_TO_TRANSLIT},  {0x0D02, 0, 102, BUF_FROMLATIN, JOB_LITERARY_TO_CYR},
        {0x0E02, 0, 102, BUF_FROMLATIN, JOB_VOLAPYUK_TO_CYR}, {0x0F02, 0, 102, BUF_INPLACE, JOB_TRANSLIT_TO_CYR},
    };
    for (const Fixed &f : aFixed) {
        const DispatchRow *pRow = FindDispatchRow(f.usCode);
        ASSERT_NE(pRow, nullptr) << std::hex << f.usCode;
        EXPECT_EQ(pRow->usSourceId, f.usSourceId);
        EXPECT_EQ(pRow->usResultId, f.usResultId);
        EXPECT_EQ(pRow->usKind, f.usKind);
        EXPECT_EQ(pRow->job, f.job);
    }
    // Refused: a form into itself, encoding to encoding, scheme to scheme, and
    // the rows that only the program has.
    for (uint16_t usCode : {0x0000, 0x0101, 0x0102, 0x0202, 0x0909, 0x0F0F, 0x0A0B, 0x0D0E, 0x0209, 0x0D03})
        EXPECT_EQ(FindDispatchRow(usCode), nullptr) << std::hex << usCode;
}

TEST(TrimLine, Cases)
{
    const std::pair<std::string, std::string> aCases[] = {
        {"  a b  ", "a b"}, {"a b\r\n", "a b"}, {"x\ty", "x"}, {"    ", ""}, {"", ""},
        {"\xE0\xE1 ", "\xE0\xE1"}, {" \t x", ""}, {"C:/ZT/ZT.EXE   ?D   <   >", "C:/ZT/ZT.EXE   ?D   <   >"},
    };
    for (const auto &[sIn, sExpected] : aCases) {
        std::string s = sIn;
        TrimLine(s.data());
        EXPECT_EQ(std::string(s.c_str()), sExpected) << '"' << sIn << '"';
    }
}

TEST(FormNames, LabelsAndAliases)
{
    const std::pair<const char *, unsigned> aCases[] = {
        {"cyr866", FORM_CYR866}, {"CP1251", FORM_WIN1251}, {"windows-1251", FORM_WIN1251},
        {"KOI8R", FORM_KOI8R},   {"iso8859-5", FORM_ISO},  {"Mac-Cyrillic", FORM_MAC},
        {"qp", FORM_QUOTED},     {"uu", FORM_UUENCODE},    {"utf-8", FORM_UTF8},
    };
    for (const auto &[pszName, bForm] : aCases) {
        const FormName *pForm = FindFormByName(pszName);
        ASSERT_NE(pForm, nullptr) << pszName;
        EXPECT_EQ(pForm->bForm, bForm) << pszName;
    }
    EXPECT_EQ(FindFormByName("cp1252"), nullptr);
    EXPECT_STREQ(FormLabel(FORM_KOI8R), "Koi8-r");
}

}  // namespace
