// The desktop's mojibake comes in as the bytes it came from; every other text
// comes in as before.
#include <gtest/gtest.h>

#include <string>

#include "core/bridge.h"
#include "core/codepages.h"
#include "mojibake.h"

namespace {

Utf8Import Import(const std::string &s, std::string *pOut)
{
    pOut->assign(s.size(), '\0');
    const Utf8Import import = DesktopUtf8ToCp866(s.data(), s.size(), &(*pOut)[0]);
    pOut->resize(import.cchOut);
    return import;
}

TEST(BridgeMojibake, Utf8ReadInAWrongPageComesInAsTheUtf8Bytes)
{
    const std::string original = "Привет, мир — «Ёж» №5";
    for (unsigned iPage : {PAGE_WINDOWS1251, PAGE_WINDOWS1252, PAGE_ISO88591, PAGE_KOI8R, PAGE_MACCYRILLIC,
                           PAGE_ISO88595, PAGE_CP866}) {
        std::string out;
        const Utf8Import import = Import(ReadWrongly(original, iUtf8, iPage), &out);
        ASSERT_TRUE(import.fValid);
        EXPECT_EQ(out, original) << FullPageCharset(iPage);
    }
    // Twice: the bytes of the first wrong reading, for the Auto page to go on.
    std::string out;
    const std::string once = ReadWrongly(original, iUtf8, PAGE_WINDOWS1251);
    Import(ReadWrongly(once, iUtf8, PAGE_WINDOWS1251), &out);
    EXPECT_EQ(out, once);
}

// CP866 text that a desktop program read in another Cyrillic page comes in
// as the UTF-8 of what its bytes are, for the Auto page to convert.
TEST(BridgeMojibake, Cp866ReadInACyrillicPageComesInAsUtf8OfItsBytes)
{
    for (const char *pszOriginal : {"Привет, мир", "Съешь же ещё этих мягких булок, да выпей чаю. 5°"}) {
        for (unsigned iPage : {PAGE_WINDOWS1251, PAGE_MACCYRILLIC}) {
            const std::string seen = ReadWrongly(pszOriginal, PAGE_CP866, iPage);
            std::string out;
            ASSERT_TRUE(Import(seen, &out).fValid);
            EXPECT_EQ(out, pszOriginal) << seen;
        }
    }
}

TEST(BridgeMojibake, OtherTextComesInAsBefore)
{
    const struct {
        const char *pszDesktop;
        const char *pszCp866;
    } aRows[] = {
        {"Привет — «мир»", "\x8F\xE0\xA8\xA2\xA5\xE2 - \"\xAC\xA8\xE0\""},
        {"Ïðèâåò", "\xCF\xF0\xE8\xE2\xE5\xF2"},  // the Windows-1252 view
        {"café", "caf\xE9"},
        {"naïve Grüße", "na\xEFve Gr\xFC\xDF" "e"},
        {"Hello", "Hello"},
        {"Д—0", "\x84-0"},  // valid UTF-8 as Windows-1251 bytes, but of "ė0"
        // Letters CP866 lacks, whose bytes in a Cyrillic page read as no plain Russian.
        {"Ґанок", "\x83\xA0\xAD\xAE\xAA"},
        {"Привіт, світ", "\x8F\xE0\xA8\xA2i\xE2, \xE1\xA2i\xE2"},
        {"Љубав и Ђорђе", "?\xE3\xA1\xA0\xA2 \xA8 ?\xAE\xE0?\xA5"},
    };
    for (const auto &row : aRows) {
        std::string out;
        const Utf8Import import = Import(row.pszDesktop, &out);
        ASSERT_TRUE(import.fValid) << row.pszDesktop;
        EXPECT_EQ(out, row.pszCp866) << row.pszDesktop;
    }
    // Invalid UTF-8 stays invalid, overlong forms included.
    for (const char *pszBad : {"\xC3\xA9\xE0\x80\x80", "\xD0\xA0\xC2", "\xED\xA0\x80"}) {
        std::string out;
        EXPECT_FALSE(Import(pszBad, &out).fValid) << pszBad;
    }
}

}  // namespace
