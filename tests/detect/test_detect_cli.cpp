// The detector's command line: output lines, --verbose, ?D and exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/codepages.h"
#include "core/forms.h"
#include "detect_helpers.h"
#include "ztdll/ztdll.h"

namespace {

class DetectCommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "detect-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const char *pszName, const std::string &bytes)
    {
        const std::string path = dir_ + "/" + pszName;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs ZTmain as the program's main entry would; returns the exit code.
    static int Run(std::vector<std::string> args, std::string *pOut = nullptr, std::string *pErr = nullptr)
    {
        args.insert(args.begin(), "quenrick");
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int iExit = ZTmain(static_cast<int>(argv.size()), argv.data());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        if (pOut)
            *pOut = out;
        if (pErr)
            *pErr = err;
        return iExit;
    }

    std::string dir_;
    const std::string cp866_ = Cp866Of("Съешь же ещё этих мягких французских булок да выпей чаю.");
};

TEST_F(DetectCommandLine, OneLinePerFileWithTheFormAndTheName)
{
    const std::string win = Write("win.txt", Encode(cp866_, FORM_WIN1251));
    const std::string koi = Write("koi.txt", Encode(cp866_, FORM_KOI8R));
    const std::string utf = Write("utf.txt", Encode(cp866_, FORM_UTF8));
    const std::string ascii = Write("ascii.txt", "plain text\n");
    std::string out;
    EXPECT_EQ(Run({"--detect", win, koi, utf, ascii}, &out), 0);
    EXPECT_EQ(out, "Win1251\t" + win + "\nKoi8-r\t" + koi + "\nUTF-8\t" + utf + "\nASCII\t" + ascii + "\n");
}

TEST_F(DetectCommandLine, VerboseAddsTheScoreOfEveryCandidate)
{
    const std::string iso = Write("iso.txt", Encode(cp866_, FORM_ISO));
    std::string out;
    EXPECT_EQ(Run({"--detect", "--verbose", iso}, &out), 0);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "ISO-8859-5\t" + iso + "\n");
    for (const char *pszLabel : {"Cyr866", "Win1251", "Koi8-r", "ISO-8859-5", "Macintosh", "EBCDIC", "UTF-8"})
        EXPECT_NE(out.find(std::string("\n\t") + pszLabel + "\t"), std::string::npos) << pszLabel;
}

TEST_F(DetectCommandLine, ExitCodes)
{
    const std::string good = Write("good.txt", Encode(cp866_, FORM_MAC));
    const std::string missing = dir_ + "/missing.txt";
    std::string out;
    EXPECT_EQ(Run({"--detect", missing, good}, &out), 1);
    EXPECT_EQ(out, "Macintosh\t" + good + "\n") << "the other files are still examined";
    EXPECT_EQ(Run({"--detect", "--bogus", good}), 2);
    EXPECT_EQ(Run({"?D", good}), 2);
    EXPECT_EQ(Run({"?D", missing, dir_ + "/out.txt"}), 1);
}

TEST_F(DetectCommandLine, FileFormWritesTheTextInCp866)
{
    const std::string in = Write("in.txt", Encode(cp866_, FORM_KOI8R));
    const std::string out = dir_ + "/out.txt";
    EXPECT_EQ(Run({"?D", in, out}), 0);
    EXPECT_EQ(Hex(Read(out)), Hex(cp866_));
    const std::string utf = Write("utf.txt", Encode(cp866_, FORM_UTF8));
    EXPECT_EQ(Run({"?D", utf, utf}), 0) << "the output may be the input";
    EXPECT_EQ(Hex(Read(utf)), Hex(cp866_));
}

TEST_F(DetectCommandLine, JunkIsUnknownAndLeftAsItIs)
{
    const std::string junk = std::string(4096, '\xE0');
    const std::string in = Write("junk.bin", junk);
    std::string out, err;
    EXPECT_EQ(Run({"--detect", in}, &out), 1);
    EXPECT_EQ(out, "unknown\t" + in + "\n");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"?D", in, dir_ + "/out.txt"},
          std::vector<std::string>{"--from", "Auto", "--to", "UTF-8", in, "-o", dir_ + "/out.txt"}}) {
        EXPECT_EQ(Run(args, nullptr, &err), 1) << args[0];
        EXPECT_NE(err.find("left as it is"), std::string::npos) << err;
        EXPECT_TRUE(Read(dir_ + "/out.txt") == junk) << args[0];
    }
}

TEST_F(DetectCommandLine, WesternTextIsNamedAndLeftAsItIs)
{
    const std::string western = DesktopCp866Of("Grüße aus München, café");  // Windows-1252 bytes
    const std::string in = Write("de.txt", western);
    std::string out;
    EXPECT_EQ(Run({"--detect", in}, &out), 0);
    EXPECT_EQ(out, "Windows-1252\t" + in + "\n");
    EXPECT_EQ(Run({"--from", "Auto", "--to", "Koi8-r", in, "-o", dir_ + "/out.txt"}), 0);
    EXPECT_EQ(Hex(Read(dir_ + "/out.txt")), Hex(western));
}

TEST_F(DetectCommandLine, LateInvalidUtf8FailsWithItsOffset)
{
    std::string text;
    while (text.size() < 70 * 1024)
        text += Encode(cp866_, FORM_UTF8) + "\n";
    const std::string bad = text + "\xFF" + Encode(cp866_, FORM_UTF8);
    const std::string in = Write("late.txt", bad);
    const std::string output = dir_ + "/out.txt";
    std::string err;
    EXPECT_EQ(Run({"--from", "Auto", "--to", "UTF-8", in, "-o", output}, nullptr, &err), 1);
    EXPECT_NE(err.find("offset " + std::to_string(text.size())), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(output)) << "nothing is written";
    EXPECT_EQ(Run({"?D", in, output}, nullptr, &err), 1);
    EXPECT_TRUE(Read(output) == bad) << "?D leaves the text as it was";
}

// What --detect --charset names, iconv reads back into the text itself.
TEST_F(DetectCommandLine, CharsetNamesAreWhatIconvAccepts)
{
    const char *const pszUtf8 = "Съешь же ещё этих мягких французских булок, Ёжик, да выпей чаю.";
    const unsigned aiPages[] = {PAGE_CP866, PAGE_WINDOWS1251, PAGE_KOI8R, PAGE_ISO88595, PAGE_MACCYRILLIC, cFullPages};
    for (unsigned iPage : aiPages) {
        const std::string in = Write("page.txt", iPage == cFullPages ? pszUtf8 : InFullPage(pszUtf8, iPage));
        std::string out;
        ASSERT_EQ(Run({"--detect", "--charset", in}, &out), 0) << iPage;
        const std::string charset = out.substr(0, out.find('\t'));
        const std::string command =
            "iconv -f '" + charset + "' -t UTF-8 '" + in + "' > '" + dir_ + "/iconv.txt' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << charset;
        EXPECT_EQ(Read(dir_ + "/iconv.txt"), pszUtf8) << charset;
    }
    std::string out, err;
    const std::string ascii = Write("ascii.txt", "plain\n");
    const std::string ebcdic = Write("ebcdic.txt", Encode(cp866_, FORM_EBCDIC));
    EXPECT_EQ(Run({"--detect", "--charset", ascii}, &out), 0);
    EXPECT_EQ(out, "US-ASCII\t" + ascii + "\n");
    EXPECT_EQ(Run({"--detect", "--charset", ebcdic}, &out, &err), 1);
    EXPECT_EQ(out, "-\t" + ebcdic + "\n");
    EXPECT_NE(err.find("EBCDIC"), std::string::npos) << err;
}

}  // namespace

namespace {

// Auto to UTF-8 is the detected page read as iconv reads it: every sign the
// page holds comes through, as --from that page gives it.
TEST_F(DetectCommandLine, AutoToUtf8IsThePublishedPage)
{
    const struct {
        unsigned iPage;
        const char *pszText;
    } aRows[] = {
        {PAGE_WINDOWS1251, "«Ёлки» — №5, «Ёж»… и ещё раз: Українські землі, Київ і Львів"},
        {PAGE_WINDOWS1251, "Каретка ^ та знак долара $ є спеціальними символами, які позначають"},
        {PAGE_WINDOWS1251, "ЗАО ТОРГОВЫЙ ДОМ «ВНИМАНИЕ» — ОПАСНО ДЛЯ ЖИЗНИ"},
        {PAGE_MACCYRILLIC, "«Ёлки» — №5, «Ёж»… и ещё раз: всё хорошо"},
        {PAGE_ISO88595, "ЁЛКИ СТОЯЛИ В СНЕГУ, И ЁЖИК ШЁЛ ДОМОЙ №5"},
        {PAGE_KOI8R, "Ёлки стояли в снегу, и ёжик шёл домой по тропинке ┌─┐"},
        {PAGE_CP866, "Ёлки стояли в снегу, и ёжик шёл домой №5 ░▒▓"},
        // One odd word ("bномер") is no reason to read the text through another page.
        {PAGE_ISO88595, "кода). \"Магия\" для NMU повторной компиляции включается путём использования суффикса в "
                        "номере версии пакет, имеющего следующий вид: bномер. Например, если последняя версия"},
    };
    for (const auto &row : aRows) {
        const std::string in = Write("page.txt", InFullPage(row.pszText, row.iPage));
        std::string out;
        EXPECT_EQ(Run({"--from", "Auto", "--to", "UTF-8", in}, &out), 0) << FullPageCharset(row.iPage);
        EXPECT_EQ(out, row.pszText) << FullPageCharset(row.iPage);
    }
}

// Auto counts what the target lacks on every path, and --strict stops there
// with nothing written to a file.
TEST_F(DetectCommandLine, AutoCountsWhatTheTargetLacksAndStrictStops)
{
    const std::string w1251 = Write("w.txt", InFullPage("«Ёлки» — №5, ещё раз", PAGE_WINDOWS1251));
    const std::string utf8 = Write("u.txt", "«Ёлки» — №5 €, ещё раз");
    for (const std::string &in : {w1251, utf8}) {
        for (const char *pszTo : {"Cyr866", "Koi8-r"}) {
            std::string err;
            EXPECT_EQ(Run({"--from", "Auto", "--to", pszTo, in, "-o", dir_ + "/out.txt"}, nullptr, &err), 0) << pszTo;
            EXPECT_NE(err.find("no place in"), std::string::npos) << err;
            std::filesystem::remove(dir_ + "/out.txt");
            EXPECT_EQ(Run({"--from", "Auto", "--to", pszTo, "--strict", in, "-o", dir_ + "/out.txt"}, nullptr, &err), 1)
                << pszTo;
            EXPECT_NE(err.find("has no place in"), std::string::npos) << err;
            EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.txt")) << pszTo;
        }
    }
}

// UTF-16 and UTF-32, with a byte order mark or by where their NULs stand, are
// named and read whole.
TEST_F(DetectCommandLine, Utf16AndUtf32AreNamedAndReadWhole)
{
    const std::u32string text = U"Привет, мир — «тест» №5 ёж. Hello, world.\n";
    auto Units = [&](int cbUnit, bool fBig, bool fMark) {
        std::string out;
        std::u32string all = fMark ? U"\uFEFF" + text : text;
        for (char32_t c : all) {
            const uint32_t u = c;
            for (int i = 0; i < cbUnit; ++i) {
                const int iShift = fBig ? 8 * (cbUnit - 1 - i) : 8 * i;
                out += static_cast<char>(u >> iShift & 0xFF);
            }
        }
        return out;
    };
    const struct {
        int cbUnit;
        bool fBig;
        const char *pszName;
    } aForms[] = {{2, false, "UTF-16LE"}, {2, true, "UTF-16BE"}, {4, false, "UTF-32LE"}, {4, true, "UTF-32BE"}};
    for (const auto &form : aForms) {
        for (bool fMark : {true, false}) {
            const std::string in = Write("wide.txt", Units(form.cbUnit, form.fBig, fMark));
            std::string out;
            EXPECT_EQ(Run({"--detect", in}, &out), 0) << form.pszName << fMark;
            EXPECT_EQ(out, std::string(form.pszName) + "\t" + in + "\n") << fMark;
            EXPECT_EQ(Run({"--from", "Auto", "--to", "UTF-8", in}, &out), 0) << form.pszName << fMark;
            EXPECT_EQ(out, EncodeUtf8(text)) << form.pszName << fMark;
        }
    }
    // A lone surrogate is no UTF-16: an error with its offset, nothing written.
    const std::string bad = Write("bad.txt", std::string("\xFF\xFE" "A\0\x00\xD8" "B\0", 8));
    std::string err;
    EXPECT_EQ(Run({"--from", "Auto", "--to", "UTF-8", bad, "-o", dir_ + "/bad.out"}, nullptr, &err), 1);
    EXPECT_NE(err.find("not valid UTF-16LE at byte offset 4"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/bad.out"));
}

}  // namespace
