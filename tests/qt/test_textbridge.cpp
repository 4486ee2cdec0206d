// The clipboard's edge: CP866 out, desktop text in, and exact restore.
#include <gtest/gtest.h>

#include "os2/display/qt/textbridge.h"

namespace {

struct Row {
    const char *pszDesktop;  // UTF-8
    const char *pszCp866;
};

TEST(TextBridge, ImportsDesktopTextAsTheCoreRuleSays)
{
    const Row aRows[] = {
        {"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},
        {"Ïðèâåò", "\xCF\xF0\xE8\xE2\xE5\xF2"},          // Windows-1252 bytes kept
        {"a\nb", "a\r\nb"},                             // lines end in CR LF inside
        {"a\r\nb", "a\r\nb"},
        {"Да \xE2\x80\x94 \xE2\x80\x9Cx\xE2\x80\x9D", "\x84\xA0 - \"x\""},  // close characters
        {"\xE2\x80\x94", "\x97"},                     // all Windows-1252: its bytes
        {"", ""},
    };
    for (const Row &r : aRows) {
        TextBridge b;
        EXPECT_EQ(b.Import(r.pszDesktop), r.pszCp866) << r.pszDesktop;
    }
}

TEST(TextBridge, ExportsCp866AsUnicodeWithLfLineEnds)
{
    TextBridge b;
    EXPECT_EQ(b.Export("\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0"), "Привет, мир");
    EXPECT_EQ(b.Export("a\r\nb"), "a\nb");
    // Every byte comes back as itself.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    TextBridge fresh;
    EXPECT_EQ(fresh.Import(fresh.Export(all)), [&] {
        std::string s;  // a lone LF gains its CR on the way in
        for (char c : all) {
            if (c == '\n' && (s.empty() || s.back() != '\r')) s += '\r';
            s += c;
        }
        return s;
    }());
}

TEST(TextBridge, PuttingTheReadBytesBackRestoresTheOriginal)
{
    TextBridge b;
    const std::string original = "\xE2\x80\x9C\xD0\x94\xE2\x80\x9D \xE2\x80\x94 text\n";  // “Д” — text
    std::string bytes = b.Import(original);
    EXPECT_EQ(bytes, "\"\x84\" - text\r\n");
    EXPECT_EQ(b.Export(bytes), original);
    // Changed bytes are new text.
    EXPECT_EQ(b.Export("\"\x84\" - text!"), "\"Д\" - text!");
}

TEST(TextBridge, RemembersOnlyTheLastFewTexts)
{
    TextBridge b;
    const std::string dash = "Д\xE2\x80\x94";  // CP866 has no dash: it becomes '-'
    std::string first = b.Import(dash + "0");
    for (size_t i = 1; i <= TextBridge::kRemembered; ++i) b.Import(dash + std::to_string(i));
    EXPECT_EQ(b.Export(first), "Д-0");
    std::string last = "\x84-" + std::to_string(TextBridge::kRemembered);
    EXPECT_EQ(b.Export(last), dash + std::to_string(TextBridge::kRemembered));
}

TEST(TextBridge, BytesThatAreNotUtf8AreTakenAsTheyAreAndGoBackExactly)
{
    TextBridge b;
    // Windows-1251 labelled UTF-8, with a stray lead byte at the end.
    const std::string original = "\xff\xfe\xcf\xf0\xe8\xe2\xe5\xf2\n\xd0";
    const std::string bytes = b.Import(original);
    EXPECT_EQ(bytes, "\xff\xfe\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xd0");
    EXPECT_EQ(b.Export(bytes), original);
    EXPECT_EQ(b.Import(std::string("\xc3(ab\0cd", 7)), "\xc3(ab") << "up to the first NUL";
}

TEST(TextBridge, ABigTextIsRememberedByItsHashAndStillRestoredExactly)
{
    TextBridge b;
    std::string original;
    while (original.size() <= TextBridge::kKeptWhole) original += "\xE2\x80\x9CД\xE2\x80\x9D\n";
    std::string bytes = b.Import(original);
    EXPECT_EQ(b.Export(bytes), original);
    bytes[0] = 'x';  // same length, other bytes: a conversion, not the original
    EXPECT_EQ(b.Export(bytes).substr(0, 4), "xД\"");
}

}  // namespace
