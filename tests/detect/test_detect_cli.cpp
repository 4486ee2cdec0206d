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
    static int Run(std::vector<std::string> args, std::string *pOut = nullptr)
    {
        args.insert(args.begin(), "quenrick");
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int iExit = ZTmain(static_cast<int>(argv.size()), argv.data());
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (pOut)
            *pOut = out;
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

}  // namespace
