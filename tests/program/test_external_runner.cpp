// The outside program's runner, through the whole program: the command line
// typed into the External page, the clipboard text through the temporary
// files to real programs of the system, and the result back in the
// clipboard; its refusals, and the buttons and the shutdown ending a program
// that never ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/forms.h"
#include "harness.h"
#include "jobs/jobs.h"
#include "recode/recode.h"
#include "resources/resource.h"

namespace {

const char *const pszTempOpen = "Ошибка откpытия вpеменного файла";  // Latin p
const char *const pszTooLong = "Слишком длинное имя временного файла или строка параметров";
const char *const pszNoQueue = "Ошибка создания очереди завершения программы";
const char *const pszEmpty = "Внешняя программа выдала пустой файл";
const char *const pszNoStart = "Ошибка запуска внешней программы";

// Each test starts the program itself, once it is in the directory it needs.
class Runner : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        sTools_ = sDir_ + "/tools/";
        std::filesystem::create_directory(sTools_);
        // Small programs of our own, over the system's.
        WriteScript("upcase", "exec /usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n");
        WriteScript("size", "/usr/bin/wc -c < \"$1\" | /usr/bin/tr -d ' ' > \"$2\"\n");
        WriteScript("args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + sTools_ + "args.txt'\n");
        WriteScript("empty", ": > \"$2\"\n");
        // One that will not replace a file, and one that writes beside the
        // output name, moves it into place and leaves a file of its own there.
        WriteScript("noclobber", "set -C\nexec /usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n");
        WriteScript("renames", "/usr/bin/tr a-z A-Z < \"$1\" > \"$2.part\"\nmv \"$2.part\" \"$2\"\n"
                               "echo log > \"$(dirname \"$2\")/stray\"\n");
        // Writes part of a result, then never ends (until a signal ends it);
        // the stubborn one ignores TERM, and so does its sleep.
        const std::string sTellPid =
            "echo $$ > '" + sTools_ + "pid.tmp'\nmv '" + sTools_ + "pid.tmp' '" + sTools_ + "pid'\n";
        WriteScript("hang", "printf partial > \"$2\"\n" + sTellPid + "exec /bin/sleep 600\n");
        WriteScript("stubborn", "trap '' TERM\nprintf partial > \"$2\"\n" + sTellPid + "exec /bin/sleep 600\n");
    }

    // Clicks run with a program that does not end, and waits until it runs.
    void StartStuckProgram(const char *pszTool)
    {
        CopyElsewhere("text");
        SetCommand(Tool(pszTool) + " < >");
        ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
        ASSERT_TRUE(Within(10000, [this] {
            return fSessionRunning.load() && !ReadFile(Tool("pid").c_str()).empty();
        })) << "the program did not start";
        pid_ = static_cast<pid_t>(std::stol(ReadFile(Tool("pid").c_str())));
    }

    void ExpectEnded(pid_t pid)
    {
        EXPECT_TRUE(Within(10000, [pid] { return IsGone(pid); })) << "process " << pid << " still runs";
    }

    // Ended, or a zombie that only its new parent has not reaped yet.
    static bool IsGone(pid_t pid)
    {
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string sLine;
        std::getline(stat, sLine);
        const size_t iEnd = sLine.rfind(')');
        return iEnd != std::string::npos && iEnd + 2 < sLine.size() && sLine[iEnd + 2] == 'Z';
    }

    pid_t pid_ = 0;

    void WriteScript(const char *pszName, const std::string &sBody)
    {
        const std::string sPath = sTools_ + pszName;
        std::ofstream(sPath) << "#!/bin/sh\n" << sBody;
        ASSERT_EQ(chmod(sPath.c_str(), 0755), 0);
    }

    std::string Tool(const char *pszName) const { return sTools_ + pszName; }

    // What the user types into the page's field, unsaved.
    void SetCommand(const std::string &sCommand)
    {
        TurnTo(PAGE_EXTERNAL);
        const HWND hwndPage = Page(PAGE_EXTERNAL);
        OnUi([&] { WinSetDlgItemText(hwndPage, IDC_EXTERNAL_COMMAND, sCommand.c_str()); });
    }

    // The temporary names of this process: a folder in the working
    // directory named after the process id in upper-case hexadecimal, and
    // the two files in it.
    static std::string Instance()
    {
        char szPid[16];
        std::snprintf(szPid, sizeof szPid, "%X", static_cast<unsigned>(getpid()));
        return szPid;
    }
    std::string TempDir() const
    {
        std::string sWorkDir;
        OnUi([&] { sWorkDir = szWorkDir; });
        return sWorkDir + Instance() + ".$$D";
    }
    std::string TempName(const char *pszExt) const { return TempDir() + "/" + Instance() + pszExt; }

    void ExpectNoTemporaryFile() const
    {
        struct stat st;
        EXPECT_NE(lstat(TempDir().c_str(), &st), 0) << "the job's folder is left";
    }

    std::string sTools_;
};

TEST_F(Runner, RealConvertersTurnTheClipboardText)
{
    StartProgram();
    const std::string sRussian = "Привет, мир! Это текст в KOI8-R.";
    struct Row {
        std::string sCommand, sInput, sExpected;
    };
    const Row aRows[] = {
        {Tool("upcase") + " < >", "Hello, world\r\n", "HELLO, WORLD\r\n"},
        {"/usr/bin/iconv -f KOI8-R -t CP866 -o > <", Koi8Of(sRussian), Cp866Of(sRussian)},
        {std::string(QUENRICK_EXE) + "   ?D   <   >", Koi8Of(sRussian), Cp866Of(sRussian)},
        {Tool("size") + " < >", "", "0\n"},  // an empty text gives an empty input file
        {Tool("noclobber") + " < >", "text", "TEXT"},  // the output name is free
        {Tool("renames") + " < >", "text", "TEXT"},
    };
    for (const Row &row : aRows) {
        CopyBytesElsewhere(row.sInput);
        SetCommand(row.sCommand);
        Run();
        EXPECT_EQ(ClipboardBytes(), row.sExpected) << row.sCommand;
        EXPECT_TRUE(TakeMessageBoxes().empty()) << row.sCommand;
        ExpectNoTemporaryFile();
    }
}

TEST_F(Runner, ParametersAreSplitAtBlanksAndTheNamesSubstitutedInsideEachArgument)
{
    StartProgram();
    const std::string sIn = TempName(".$$I"), sOut = TempName(".$$O");
    struct Row {
        std::string sParams, sArgs;
    };
    const Row aRows[] = {
        {"", ""},  // a command without a space
        {" -i< -o> ", "[-i" + sIn + "][-o" + sOut + "]"},
        {"<<>> x", "[" + sIn + sIn + sOut + sOut + "][x]"},
        {"a b\tc d", "[a][b]"},                          // a TAB ends the parameters
        {"\"two words\" 'x;y' $HOME", "[two words]['x;y'][$HOME]"},  // no shell
    };
    for (const Row &row : aRows) {
        std::filesystem::remove(Tool("args.txt"));
        CopyElsewhere("текст");
        SetCommand(Tool("args") + (row.sParams.empty() ? "" : " " + row.sParams));
        Run();
        EXPECT_EQ(ReadFile(Tool("args.txt").c_str()), row.sArgs) << row.sParams;
        // The program wrote no output file: 905, and the clipboard stays.
        EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszTempOpen}) << row.sParams;
        EXPECT_EQ(ClipboardUtf8(), "текст");
        ExpectNoTemporaryFile();
    }
}

TEST_F(Runner, FailuresSayWhatHappenedAndLeaveTheClipboard)
{
    StartProgram();
    struct Row {
        std::string sCommand, sBox;
    };
    const Row aRows[] = {
        {"/bin/true < >", pszTempOpen},                          // writes no output
        {Tool("empty") + " < >", pszEmpty},                      // writes an empty one
        {sDir_ + "/no such program < >", pszNoStart},
        {" /bin/true < >", pszNoStart},                          // an empty program name
        {Tool("upcase") + " " + std::string(30, '<') + " >", pszTooLong},
    };
    for (const Row &row : aRows) {
        CopyElsewhere("текст");
        SetCommand(row.sCommand);
        Run();
        EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{row.sBox}) << row.sCommand;
        EXPECT_EQ(ClipboardUtf8(), "текст") << row.sCommand;
        ExpectNoTemporaryFile();
    }
}

TEST_F(Runner, AQueueThatCannotBeCreatedStopsTheJobBeforeTheProgram)
{
    StartProgram();
    char szPid[16];
    std::snprintf(szPid, sizeof szPid, "%X", static_cast<unsigned>(getpid()));
    HQUEUE hq = NULLHANDLE;
    ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, (std::string("\\QUEUES\\VELMARO\\") + szPid + ".QUE").c_str()), NO_ERROR);
    CopyElsewhere("text");
    SetCommand(Tool("upcase") + " < >");
    Run();
    EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszNoQueue});
    EXPECT_EQ(ClipboardUtf8(), "text");
    ExpectNoTemporaryFile();
    ASSERT_EQ(DosCloseQueue(hq), NO_ERROR);
    Run();
    EXPECT_EQ(ClipboardUtf8(), "TEXT");
}

TEST_F(Runner, AFolderNameHeldByALinkOrAnythingNotOursIsNeverFollowedNorRemoved)
{
    StartProgram();
    const std::string sVictim = sDir_ + "/victim";
    std::filesystem::create_directory(sVictim);
    WriteFile((sVictim + "/kept").c_str(), "keep");
    enum Kind { LINK, FILE, FOREIGN };
    for (const Kind kind : {LINK, FILE, FOREIGN}) {
        const std::string sName = TempDir();
        if (kind == LINK) {
            ASSERT_EQ(symlink(sVictim.c_str(), sName.c_str()), 0);
        } else if (kind == FILE) {
            WriteFile(sName.c_str(), "not a folder");
        } else {
            ASSERT_EQ(mkdir(sName.c_str(), 0755), 0);
            WriteFile((sName + "/theirs").c_str(), "theirs");
            if (geteuid() != 0 || chown(sName.c_str(), 65534, 65534) != 0) {
                std::printf("note: another user's folder needs root to make: left out\n");
                std::filesystem::remove_all(sName);
                continue;
            }
        }
        CopyElsewhere("text");
        SetCommand(Tool("upcase") + " < >");
        Run();
        EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszTempOpen}) << kind;
        EXPECT_EQ(ClipboardUtf8(), "text");
        EXPECT_EQ(ReadFile((sVictim + "/kept").c_str()), "keep");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sVictim), {}), 1) << kind;
        struct stat st;
        EXPECT_EQ(lstat(sName.c_str(), &st), 0) << "what is not ours stays";
        if (kind == FOREIGN) {
            EXPECT_EQ(ReadFile((sName + "/theirs").c_str()), "theirs");
        }
        std::filesystem::remove_all(sName);
    }
    // A folder of this user's left by an earlier job of this process (one
    // killed, say) goes, and its old result with it.
    ASSERT_EQ(mkdir(TempDir().c_str(), 0700), 0);
    WriteFile(TempName(".$$I").c_str(), "stale input");
    WriteFile(TempName(".$$O").c_str(), "stale result");
    SetCommand("/bin/true < >");
    Run();
    EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszTempOpen}) << "not the stale result";
    EXPECT_EQ(ClipboardUtf8(), "text");
    ExpectNoTemporaryFile();
}

class RunnerInAStrangeDirectory : public Runner {
protected:
    void SetUp() override
    {
        Runner::SetUp();
        const std::string sStrange = sDir_ + "/a dir; with 'quotes' & $x";
        std::filesystem::create_directory(sStrange);
        ASSERT_EQ(chdir(sStrange.c_str()), 0);
    }
};

TEST_F(RunnerInAStrangeDirectory, KeepsEachNameOneArgument)
{
    StartProgram();
    CopyElsewhere("text");
    SetCommand(Tool("upcase") + " < >");
    Run();
    EXPECT_EQ(ClipboardUtf8(), "TEXT");
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_NE(TempName(".$$I").find("a dir; with"), std::string::npos);
    ExpectNoTemporaryFile();
}

class RunnerInADeepDirectory : public Runner {
protected:
    void SetUp() override
    {
        Runner::SetUp();
        // The names of the temporary files come out longer than 255.
        const std::string sDeep = sDir_ + "/" + std::string(250 - sDir_.size() - 1, 'd');
        std::filesystem::create_directory(sDeep);
        ASSERT_EQ(chdir(sDeep.c_str()), 0);
    }
};

TEST_F(RunnerInADeepDirectory, RefusesNamesThatDoNotFit)
{
    StartProgram();
    CopyElsewhere("text");
    SetCommand(Tool("upcase") + " < >");
    Run();
    EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszTooLong});
    EXPECT_EQ(ClipboardUtf8(), "text");
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

class RunnerStopping : public Runner {
protected:
    void SetUp() override
    {
        Runner::SetUp();
        StartProgram();
        StartStuckProgram("hang");
    }

    void ExpectEnded()
    {
        Runner::ExpectEnded(pid_);
        ExpectNoTemporaryFile();
    }
};

TEST_F(RunnerStopping, CancelEndsTheProgramAndTakesWhatItWrote)
{
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardUtf8(), "partial");
    EXPECT_TRUE(TakeMessageBoxes().empty());
    ExpectEnded();
}

TEST_F(RunnerStopping, ClearEndsTheProgramAndTakesWhatItWrote)
{
    Click(DialogControl(IDC_CLEAR));
    EXPECT_EQ(ClipboardUtf8(), "partial");
    ExpectEnded();
    EXPECT_TRUE(Info(DialogControl(IDC_RUN)).fEnabled);
}

// The run button gives the viewer role up for the job, and its end takes it
// back.
TEST_F(RunnerStopping, TheClientIsNoClipboardViewerWhileTheJobRuns)
{
    const HWND hwndClient = ReadOnUi(hwndMainClient);
    EXPECT_NE(PmQueryViewer(), hwndClient);
    Click(DialogControl(IDC_UNDO));
    EXPECT_TRUE(Within(5000, [hwndClient] { return PmQueryViewer() == hwndClient; }));
    ExpectEnded();
}

TEST_F(RunnerStopping, ClosingTheDialogEndsTheProgramAndTheProcess)
{
    EXPECT_EQ(StopProgram(), 0);
    ExpectEnded();
}

TEST_F(Runner, ClosingWhileAProgramIgnoresTermEndsItAndDeletesTheTemporaryFiles)
{
    StartProgram();
    StartStuckProgram("stubborn");
    EXPECT_EQ(StopProgram(), 0);
    ExpectNoTemporaryFile();  // the clipboard text is not left on disk
    ExpectEnded(pid_);
}

// Whatever the outside program leaves at the output name other than a
// regular file of the user's, made by it or by the program: no hang, no
// result, the clipboard as it was, and later jobs unharmed.
TEST_F(Runner, AFifoOrAForeignFileAtTheOutputNameIsNotTaken)
{
    StartProgram();
    const std::string sSecret = sDir_ + "/secret";
    WriteFile(sSecret.c_str(), "secret");
    WriteScript("fifo", "rm -f \"$2\"\n/usr/bin/mkfifo \"$2\"\n");
    WriteScript("hardlink", "rm -f \"$2\"\nln '" + sSecret + "' \"$2\"\n");
    const std::string asCommands[] = {"/usr/bin/mkfifo >", Tool("fifo") + " < >", Tool("hardlink") + " < >"};
    for (const std::string &sCommand : asCommands) {
        CopyElsewhere("text");
        SetCommand(sCommand);
        Run();
        EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{pszTempOpen}) << sCommand;
        EXPECT_EQ(ClipboardUtf8(), "text") << sCommand;
        ExpectNoTemporaryFile();
        SetCommand(Tool("upcase") + " < >");
        Run();
        EXPECT_EQ(ClipboardUtf8(), "TEXT") << "after " << sCommand;
        EXPECT_TRUE(TakeMessageBoxes().empty()) << "after " << sCommand;
    }
}

// The files lie in a folder of the job's own that nobody else may enter, the
// input file readable by this user alone, and the output name is free when
// the program starts.
TEST_F(Runner, TheFilesLieInAFolderOfTheJobsOwnWithTheOutputNameFree)
{
    StartProgram();
    WriteScript("looks", "{ [ -e \"$2\" ] && echo taken || echo free; stat -c %a \"$(dirname \"$2\")\" \"$1\"; } > '" +
                             sTools_ + "seen'\nexec /usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n");
    CopyElsewhere("text");
    SetCommand(Tool("looks") + " < >");
    Run();
    EXPECT_EQ(ClipboardUtf8(), "TEXT");
    EXPECT_EQ(ReadFile(Tool("seen").c_str()), "free\n700\n600\n");
    ExpectNoTemporaryFile();
}

// Children left running, in the program's process group, in a group of
// their own inside its session, or in a session of their own, end when the
// program ends: none writes a new output file after the job.
TEST_F(Runner, WhatTheProgramStartedEndsWithIt)
{
    StartProgram();
    WriteScript("spawner", "/bin/sleep 300 &\necho $! > '" + sTools_ + "bg'\nset -m\n/bin/sleep 300 &\necho $! > '" +
                               sTools_ + "job'\nset +m\n/usr/bin/setsid /bin/sleep 300 &\necho $! > '" + sTools_ +
                               "session'\n/usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n"
                               "(/bin/sleep 0.5; while :; do echo x >> \"$2\"; /bin/sleep 0.05; done) &\n"
                               "echo $! > '" + sTools_ + "loop'\n/bin/sleep 0.3\n");
    CopyElsewhere("text");
    SetCommand(Tool("spawner") + " < >");
    Run();
    EXPECT_EQ(ClipboardUtf8(), "TEXT");
    for (const char *pszPid : {"bg", "job", "session", "loop"})
        ExpectEnded(static_cast<pid_t>(std::stol(ReadFile(Tool(pszPid).c_str()))));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ExpectNoTemporaryFile();
}

// A process that leaves the program's session at once, its parent ending at
// once too, before anything could see it there: it ends with the job all the
// same, every time.
TEST_F(Runner, AProcessThatLeavesTheSessionAtOnceEndsWithTheJob)
{
    StartProgram();
    WriteScript("leaver", "/usr/bin/setsid /bin/sleep 300 &\necho $! > '" + sTools_ +
                              "leaver.pid'\nexec /usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n");
    SetCommand(Tool("leaver") + " < >");
    for (int i = 0; i < 10; ++i) {
        CopyElsewhere("text");
        Run();
        EXPECT_EQ(ClipboardUtf8(), "TEXT");
        ExpectEnded(static_cast<pid_t>(std::stol(ReadFile(Tool("leaver.pid").c_str()))));
    }
}

// The job ends while the user works in another program: its result is not
// taken for a text the user brought, and undo still gives the original.
TEST_F(Runner, UndoAfterAJobThatEndsWhileTheDialogIsInactiveGivesTheOriginal)
{
    StartProgram();
    PmActDeactivate();
    CopyElsewhere("original");
    PmActActivate(Dialog());
    PmWaitIdle();
    WriteScript("slow", "/bin/sleep 0.5\nexec /usr/bin/tr a-z A-Z < \"$1\" > \"$2\"\n");
    SetCommand(Tool("slow") + " < >");
    ASSERT_TRUE(PmActClick(DialogControl(IDC_RUN)));
    ASSERT_TRUE(Within(10000, [] { return fSessionRunning.load(); }));
    PmActDeactivate();
    WaitUntilSettled();
    EXPECT_EQ(ClipboardUtf8(), "ORIGINAL");
    PmActActivate(Dialog());
    PmWaitIdle();
    Click(DialogControl(IDC_UNDO));
    EXPECT_EQ(ClipboardUtf8(), "original");
}

}  // namespace
