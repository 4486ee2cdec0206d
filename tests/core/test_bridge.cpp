#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "core/bridge.h"
#include "tests/support/support.h"

namespace {

std::string ToUtf8(const std::string &sCp866)
{
    std::string s(3 * sCp866.size(), '\0');
    s.resize(Cp866ToUtf8(sCp866.data(), sCp866.size(), s.data()));
    return s;
}

std::string IconvCp866ToUtf8(const std::string &sCp866)
{
    iconv_t cd = iconv_open("UTF-8", "CP866");
    std::string sIn = sCp866, sOut(4 * sIn.size() + 4, '\0');
    char *pIn = sIn.data(), *pOut = sOut.data();
    size_t cbIn = sIn.size(), cbOut = sOut.size();
    EXPECT_NE(iconv(cd, &pIn, &cbIn, &pOut, &cbOut), static_cast<size_t>(-1));
    iconv_close(cd);
    sOut.resize(sOut.size() - cbOut);
    return sOut;
}

TEST(Bridge, EveryCp866ByteGoesOutAsTheCodePageSaysAndComesBack)
{
    std::string sAll;
    for (int b = 1; b < 256; ++b)
        sAll += static_cast<char>(b);
    const std::string sUtf8 = ToUtf8(sAll);
    EXPECT_EQ(sUtf8, IconvCp866ToUtf8(sAll));
    std::string sBack(sUtf8.size(), '\0');
    const Utf8Import import = Utf8ToCp866(sUtf8.data(), sUtf8.size(), sBack.data());
    ASSERT_TRUE(import.fValid);
    EXPECT_EQ(import.cReplaced, 0u);
    EXPECT_FALSE(import.fWindows1252);
    sBack.resize(import.cchOut);
    EXPECT_EQ(Hex(sBack), Hex(sAll));
}

// The desktop's text, with the window's guesses.
TEST(Bridge, DesktopImportCases)
{
    struct Case {
        std::string sUtf8, sExpected;
        size_t cReplaced;
        bool fWindows1252;
    };
    const Case aCases[] = {
        {"Привет, мир!\r\n", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!\r\n", 0, false},
        // Windows-1251 bytes shown as Windows-1252: taken back as those bytes.
        {"Ïðèâåò, ìèð", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", 0, true},
        {"«Ёлка» — №5…", "\"\xF0\xAB\xAA\xA0\" - \xFC" "5.", 4, false},
        {"x\xE2\x82\xACy", "x\x80y", 0, true},          // € alone: Windows-1252 has it, CP866 does not
        {"€ и Ï", "? \xA8 I", 2, false},                 // Cyrillic: not a Western text
        {"\xEF\xBB\xBFok", "ok", 0, false},             // a leading byte order mark is dropped
        {"° · \xC2\xA0", "\xF8 \xFA \xFF", 0, false},   // signs CP866 has stay themselves
        {"", "", 0, false},
    };
    for (const Case &c : aCases) {
        std::string s = c.sUtf8;
        const Utf8Import import = DesktopUtf8ToCp866(s.data(), s.size(), s.data());
        ASSERT_TRUE(import.fValid) << c.sUtf8;
        s.resize(import.cchOut);
        EXPECT_EQ(Hex(s), Hex(c.sExpected)) << c.sUtf8;
        EXPECT_EQ(import.cReplaced, c.cReplaced) << c.sUtf8;
        EXPECT_EQ(import.fWindows1252, c.fWindows1252) << c.sUtf8;
    }
}

// Everywhere else: each character as the code page has it, or a close one.
TEST(Bridge, PlainImportGuessesNothing)
{
    const std::pair<std::string, std::string> aCases[] = {
        {"Ïðèâåò, ìèð", "I?eaao, ie?"},
        {"x\xE2\x82\xACy", "x?y"},
        {"ÐŸÑ€Ð¸Ð²ÐµÑ‚", "??N???????N'"},
        {"Привет — «мир»", "\x8F\xE0\xA8\xA2\xA5\xE2 - \"\xAC\xA8\xE0\""},
    };
    for (const auto &[sUtf8, sExpected] : aCases) {
        std::string s = sUtf8;
        const Utf8Import import = Utf8ToCp866(s.data(), s.size(), s.data());
        ASSERT_TRUE(import.fValid) << sUtf8;
        EXPECT_FALSE(import.fWindows1252) << sUtf8;
        s.resize(import.cchOut);
        EXPECT_EQ(Hex(s), Hex(sExpected)) << sUtf8;
    }
}

TEST(Bridge, InvalidUtf8ReportsItsOffset)
{
    const std::pair<std::string, size_t> aCases[] = {
        {"ab\xC0\x80", 2},          // overlong
        {"abc\xED\xA0\x80", 3},     // surrogate
        {"\xF4\x90\x80\x80", 0},    // beyond U+10FFFF
        {"ok\xD0", 2},              // cut at the end
        {"12345678\x80", 8},        // stray continuation byte after an ASCII run
        {"\xD0\x9F\xD0", 2},
    };
    for (const auto &[s, off] : aCases) {
        std::string sOut(s.size(), '\0');
        const Utf8Import import = Utf8ToCp866(s.data(), s.size(), sOut.data());
        EXPECT_FALSE(import.fValid) << Hex(s);
        EXPECT_EQ(import.offError, off) << Hex(s);
    }
}

}  // namespace
