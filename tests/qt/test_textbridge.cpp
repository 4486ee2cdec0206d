// The clipboard's edge: CP866 out, desktop text in, one rule each way.
#include <gtest/gtest.h>

#include <random>

#include "core/bridge.h"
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

TEST(TextBridge, ExportsByOneRuleWhateverWasImported)
{
    TextBridge b;
    std::string bytes = b.Import("Ïðèâåò, ìèð");  // read as Windows-1252 bytes
    EXPECT_EQ(bytes, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");
    // Those bytes as a result (Cyr866 to Win1251 of "Привет, мир") go out as
    // CP866, as they would had nothing been read.
    EXPECT_EQ(b.Export(bytes), "╧ЁштхЄ, ьшЁ");
    EXPECT_EQ(TextBridge().Export(bytes), "╧ЁштхЄ, ьшЁ");
}

TEST(TextBridge, BytesThatAreNotUtf8AreTakenAsTheyAre)
{
    // Windows-1251 labelled UTF-8, with a stray lead byte at the end: never
    // U+FFFD; going out, those bytes are CP866 like any result (the exact
    // original goes back beside its text, not through the bridge).
    const std::string original = "\xff\xfe\xcf\xf0\xe8\xe2\xe5\xf2\n\xd0";
    const std::string bytes = TextBridge::Import(original);
    EXPECT_EQ(bytes, "\xff\xfe\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xd0");
    EXPECT_EQ(TextBridge::Export(bytes), "\u00a0\u25a0\u2567\u0401\u0448\u0442\u0445\u0404\n\u2568");
    EXPECT_EQ(TextBridge::Import(std::string("\xc3(ab\0cd", 7)), "\xc3(ab") << "up to the first NUL";
}

// Byte by byte: each CP866 byte's UTF-8, the CR of a CR LF left out.
std::string ExportedByteByByte(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        char ach[4];
        out.append(ach, Cp866ToUtf8(&s[i], 1, ach));
    }
    return out;
}

TEST(TextBridge, LineEndsGoOutAsLineFeeds)
{
    for (const char *psz : {"", "\r\n", "\r", "a\r", "\r\r\n", "\n\r", "\r\n\r\n\x84\r"})
        EXPECT_EQ(TextBridge::Export(psz), ExportedByteByByte(psz)) << psz;
}

// Big enough to be cut into slices, whatever the number of processors: a
// CR LF is split across every 4 KiB boundary, which every block and slice
// boundary is at this size.
TEST(TextBridge, ABigTextGoesOutAsByteByByte)
{
    std::string s(4096 * 840 * 2, ' ');
    std::mt19937 rng(7);
    for (char &c : s) {
        const unsigned r = rng() % 24;
        c = r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(1 + rng() % 255);
    }
    for (size_t i = 4096; i < s.size(); i += 4096) {
        s[i - 1] = '\r';
        s[i] = '\n';
    }
    s[4096 * 7 - 1] = '\r';
    s[4096 * 7] = 'x';  // and a CR alone there
    s.back() = '\r';
    EXPECT_TRUE(TextBridge::Export(s) == ExportedByteByByte(s));
}

TEST(TextBridge, ABigTextGoesOutSizedExactly)
{
    std::string bytes;
    while (bytes.size() <= TextBridge::kKeptWhole) bytes += "\x84\r\n";
    const QByteArray out = TextBridge::ExportText(bytes.data(), bytes.size());
    EXPECT_EQ(out.size(), out.capacity());
    EXPECT_EQ(TextBridge::Import(out.toStdString()), bytes);
}

}  // namespace
