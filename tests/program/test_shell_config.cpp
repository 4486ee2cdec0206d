// VELMARO.CFG: what start-up reads from it and what a save leaves on disk,
// also when the save fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "jobs/jobs.h"
#include "os2/os2.h"
#include "os2/os2fault.h"
#include "os2/pm/pmaction.h"

namespace {

// Each test works in a new directory made the current one, because the settings file is named
// without a path. Errors are not shown but collected from the message queue with TakeErrors.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        char szBuf[4096];
        sOldDir_ = getcwd(szBuf, sizeof szBuf) ? szBuf : ".";
        char szTemplate[] = "/tmp/quenrick-config-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        sDir_ = szTemplate;
        ASSERT_EQ(chdir(sDir_.c_str()), 0);
        // Errors are posted to the client window: here the test's own queue.
        PmUseHeadlessDriver();
        // The order matters: the queue needs the anchor block, and the window belongs to the
        // thread whose queue exists when it is created.
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
        ASSERT_TRUE(WinRegisterClass(hab, "ConfigClient", WinDefWindowProc, 0, 0));
        hwndMainClient = WinCreateWindow(HWND_DESKTOP, "ConfigClient", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                         HWND_TOP, 1, NULL, NULL);
        // A fixed name makes the name of the temporary file known: the link test below places its
        // link at VELMARO.CFG.1A.new.
        std::snprintf(szInstanceName, sizeof szInstanceName, "1A");
    }
    void TearDown() override
    {
        // Faults go first, so that one a test left unused cannot reach the next test.
        Os2ClearFaults();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        hwndMainClient = NULLHANDLE;
        // The directory is left before it is removed, so the process does not stay in a deleted
        // one.
        if (chdir(sOldDir_.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << sOldDir_;
        std::filesystem::remove_all(sDir_);
    }

    // The ids of the error messages posted so far, in order.
    std::vector<ULONG> TakeErrors()
    {
        std::vector<ULONG> aid;
        QMSG qmsg;
        // The filter takes UM_ERROR alone, and PM_REMOVE empties the queue of it, so each call
        // returns just the errors since the last one.
        while (WinPeekMsg(hab, &qmsg, NULLHANDLE, UM_ERROR, UM_ERROR, PM_REMOVE))
            aid.push_back(LONGFROMMP(qmsg.mp1));
        return aid;
    }
    static void Write(const char *pszName, const std::string &s)
    {
        std::FILE *pFile = std::fopen(pszName, "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(s.data(), 1, s.size(), pFile);
        std::fclose(pFile);
    }
    // A missing file also reads as the empty string; tests that must tell the two apart look at
    // Names.
    static std::string Read(const char *pszName)
    {
        std::string s;
        if (std::FILE *pFile = std::fopen(pszName, "rb")) {
            char ab[1024];
            size_t cb;
            while ((cb = std::fread(ab, 1, sizeof ab, pFile)) > 0)
                s.append(ab, cb);
            std::fclose(pFile);
        }
        return s;
    }
    static void SetCommand(const char *psz)
    {
        // The text goes through "%s" so that a percent sign in a command is not taken as a format;
        // longer text is cut to the buffer.
        std::snprintf(szExternalCommand, sizeof szExternalCommand, "%s", psz);
    }
    // Every name in the directory: a save leaves nothing but VELMARO.CFG.
    std::vector<std::string> Names() const
    {
        // The order of a directory listing is not defined, so the result is compared only with
        // lists of at most one name.
        std::vector<std::string> as;
        for (const auto &entry : std::filesystem::directory_iterator(sDir_))
            as.push_back(entry.path().filename().string());
        return as;
    }

    std::string sDir_, sOldDir_;
};

TEST_F(ConfigTest, StartUpReadsTheFirstLineTrimmedAndAtMost255Bytes)
{
    const std::string s300(300, 'z');
    // The cut comes before the trimming: 250 letters and 5 blanks fill the 255 bytes, the b's are
    // dropped, and the blanks, now at the end, go too, leaving 250.
    struct {
        const char *pszCase;
        bool fFile;
        std::string sContent, sExpected;
    } aRows[] = {
        {"no file", false, "", ""},
        {"empty file", true, "", ""},
        {"as saved", true, "C:/ZT/ZT.EXE   ?D   <   >", "C:/ZT/ZT.EXE   ?D   <   >"},
        {"by hand, CR LF and a second line", true, "  /usr/bin/zt ?D < >  \r\nsecond line\r\n",
         "/usr/bin/zt ?D < >"},
        {"a TAB ends it", true, "x\ty", "x"},
        {"300 bytes", true, s300, std::string(255, 'z')},
        {"blanks after byte 255 are cut", true, std::string(250, 'a') + "     bbbbb", std::string(250, 'a')},
        {"Cyrillic bytes are kept", true, "\x8F\xE0\xA8\xA2\xA5\xE2", "\x8F\xE0\xA8\xA2\xA5\xE2"},
    };
    for (const auto &row : aRows) {
        std::remove("VELMARO.CFG");
        if (row.fFile)
            Write("VELMARO.CFG", row.sContent);
        // The buffer is filled without a terminating zero, so the load has to write its own, also
        // for a missing file.
        std::memset(szExternalCommand, 'x', sizeof szExternalCommand);
        LoadSettings();
        EXPECT_EQ(std::string(szExternalCommand), row.sExpected) << row.pszCase;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ConfigTest, SaveWritesExactlyTheCommandAndReadsBack)
{
    for (const char *psz : {"C:/ZT/ZT.EXE   ?D   <   >", "ab", ""}) {
        // The old text is longer than each new one, so a save that overwrote without shortening
        // the file would leave a tail behind.
        Write("VELMARO.CFG", "an older, longer command line");
        SetCommand(psz);
        SaveSettings();
        EXPECT_EQ(Read("VELMARO.CFG"), psz);
        EXPECT_EQ(Names(), std::vector<std::string>{"VELMARO.CFG"}) << "a file left beside it";
        // Cleared so that "ab" can only come back from the file, not from what SetCommand left in
        // memory.
        std::memset(szExternalCommand, 0, sizeof szExternalCommand);
        LoadSettings();
        EXPECT_STREQ(szExternalCommand, psz);
    }
    std::remove("VELMARO.CFG");
    SetCommand("new");
    SaveSettings();
    EXPECT_EQ(Read("VELMARO.CFG"), "new") << "created when missing";
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ConfigTest, FailedSaveKeepsTheOldFileAndTheNewCommandInMemory)
{
    Write("VELMARO.CFG", "old command");
    SetCommand("new command");
    DosFaultOpens(1);
    SaveSettings();
    EXPECT_EQ(TakeErrors(), std::vector<ULONG>{908});
    EXPECT_EQ(Read("VELMARO.CFG"), "old command");
    EXPECT_STREQ(szExternalCommand, "new command");
}

// What is not a regular file is never replaced: a link to a device or a FIFO
// (a way to keep no settings), or a directory, is refused with 908 and left
// as it was, and nothing is left beside it. The device is a node of the
// test's own (the null device), made where it can be.
TEST_F(ConfigTest, SaveLeavesADeviceAFifoOrADirectoryAsTheyAre)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    const bool fDevice = mknod("null", S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!fDevice)
        std::printf("note: no device node can be made here (not root): the device row is left out\n");
    std::filesystem::create_directory("directory");
    struct Row {
        const char *pszTarget;
        bool fLink;
        mode_t type;
    } aRows[] = {{"fifo", true, S_IFIFO}, {"null", true, S_IFCHR}, {"directory", false, S_IFDIR}};
    SetCommand("new command");
    for (const Row &row : aRows) {
        if (row.type == S_IFCHR && !fDevice)
            continue;
        std::filesystem::remove("VELMARO.CFG");
        if (row.fLink)
            std::filesystem::create_symlink(row.pszTarget, "VELMARO.CFG");
        else
            std::filesystem::rename(row.pszTarget, "VELMARO.CFG");
        const auto names = Names();
        SaveSettings();
        EXPECT_EQ(TakeErrors(), std::vector<ULONG>{908}) << row.pszTarget;
        struct stat st;
        ASSERT_EQ(stat("VELMARO.CFG", &st), 0) << row.pszTarget;
        EXPECT_EQ(st.st_mode & S_IFMT, row.type) << row.pszTarget << " replaced";
        if (row.type == S_IFCHR) {
            EXPECT_EQ(st.st_rdev, makedev(1, 3));
        }
        EXPECT_EQ(std::filesystem::is_symlink("VELMARO.CFG"), row.fLink) << row.pszTarget;
        EXPECT_EQ(Names(), names) << "a file left beside " << row.pszTarget;
    }
    EXPECT_STREQ(szExternalCommand, "new command");
}

// A file the user protected stays as it is (908). As root every file may be
// written, so the case runs as a user that is not root: ctest runs it as
// nobody too (program_config_as_nobody).
TEST_F(ConfigTest, SaveLeavesAReadOnlyFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write a read-only file; program_config_as_nobody runs this case as nobody";
    Write("VELMARO.CFG", "protected command");
    ASSERT_EQ(chmod("VELMARO.CFG", 0444), 0);
    SetCommand("new command");
    SaveSettings();
    EXPECT_EQ(TakeErrors(), std::vector<ULONG>{908});
    EXPECT_EQ(Read("VELMARO.CFG"), "protected command");
    struct stat st;
    ASSERT_EQ(stat("VELMARO.CFG", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(Names(), std::vector<std::string>{"VELMARO.CFG"});
}

// A file with a second name, or another user's that this one may write, is
// rewritten in place: every name sees the new command, and the file keeps its
// owner and mode.
TEST_F(ConfigTest, SaveRewritesInPlaceAFileWithOtherNamesOrAnotherOwner)
{
    struct Row {
        const char *pszCase;
        bool fHardLink;
        uid_t uidOwner;  // (uid_t)-1: the user's own
    } aRows[] = {{"a hard link", true, (uid_t)-1}, {"another user's file", false, 65534}};
    for (const Row &row : aRows) {
        std::filesystem::remove("VELMARO.CFG");
        std::filesystem::remove("second name");
        Write("VELMARO.CFG", "an old and longer command");
        ASSERT_EQ(chmod("VELMARO.CFG", 0646), 0);
        if (row.fHardLink)
            std::filesystem::create_hard_link("VELMARO.CFG", "second name");
        if (row.uidOwner != (uid_t)-1 && (geteuid() != 0 || chown("VELMARO.CFG", row.uidOwner, (gid_t)-1) != 0)) {
            std::printf("note: %s needs root to give the file away: left out\n", row.pszCase);
            continue;
        }
        struct stat stBefore, stAfter;
        ASSERT_EQ(stat("VELMARO.CFG", &stBefore), 0);
        SetCommand("new command");
        SaveSettings();
        EXPECT_TRUE(TakeErrors().empty()) << row.pszCase;
        EXPECT_EQ(Read("VELMARO.CFG"), "new command") << row.pszCase;
        if (row.fHardLink) {
            EXPECT_EQ(Read("second name"), "new command");
        }
        ASSERT_EQ(stat("VELMARO.CFG", &stAfter), 0);
        EXPECT_EQ(stAfter.st_ino, stBefore.st_ino) << row.pszCase;
        EXPECT_EQ(stAfter.st_uid, stBefore.st_uid) << row.pszCase;
        EXPECT_EQ(stAfter.st_mode & 07777, 0646u) << row.pszCase;
    }
}

TEST_F(ConfigTest, SaveNeverWritesThroughALinkAtItsNewName)
{
    Write("VELMARO.CFG", "old command");
    Write("elsewhere", "not ours");
    // The name is built with the instance name "1A" from SetUp. If the save followed the link,
    // "elsewhere" would hold the new command; it must refuse with 908 instead.
    std::filesystem::create_symlink("elsewhere", "VELMARO.CFG.1A.new");
    SetCommand("new command");
    SaveSettings();
    EXPECT_EQ(TakeErrors(), std::vector<ULONG>{908});
    EXPECT_EQ(Read("elsewhere"), "not ours");
    EXPECT_EQ(Read("VELMARO.CFG"), "old command");
}

// A user's dotfile linked in stays linked; the file it names is replaced
// beside itself, and a private file stays private.
TEST_F(ConfigTest, SaveReplacesWhatALinkNamesAndKeepsTheMode)
{
    std::filesystem::create_directory("dotfiles");
    Write("dotfiles/velmaro.cfg", "old command");
    ASSERT_EQ(chmod("dotfiles/velmaro.cfg", 0600), 0);
    // A relative target is resolved from the directory of the link, here the test directory.
    std::filesystem::create_symlink("dotfiles/velmaro.cfg", "VELMARO.CFG");
    SetCommand("new command");
    SaveSettings();
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_TRUE(std::filesystem::is_symlink("VELMARO.CFG"));
    EXPECT_EQ(Read("dotfiles/velmaro.cfg"), "new command");
    struct stat st;
    ASSERT_EQ(stat("dotfiles/velmaro.cfg", &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("dotfiles"), {}), 1) << "a file left beside it";

    std::filesystem::remove("VELMARO.CFG");
    Write("VELMARO.CFG", "old command");
    // A second mode, different from 0600, shows that the mode is taken over from the old file and
    // not a fixed value.
    ASSERT_EQ(chmod("VELMARO.CFG", 0640), 0);
    SaveSettings();
    ASSERT_EQ(stat("VELMARO.CFG", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Read("VELMARO.CFG"), "new command");
}

// Where only the file may be written, it is rewritten in place; a rewrite
// that fails puts the old command back and says so.
TEST_F(ConfigTest, SaveRewritesInPlaceWhereTheDirectoryTakesNoNewFile)
{
    Write("VELMARO.CFG", "old command");
    SetCommand("new command");
    // Creating a file is made to fail while the existing one can still be opened, which leads the
    // save to the rewrite in place, without an error.
    DosFaultNewFiles(1);
    SaveSettings();
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Read("VELMARO.CFG"), "new command");

    SetCommand("newer command");
    DosFaultNewFiles(1);
    // Now the rewrite fails as well. The file must hold "new command" from the save above, while
    // memory keeps "newer command".
    DosFaultWrites(1);
    SaveSettings();
    DosFaultWrites(0);
    EXPECT_EQ(TakeErrors(), std::vector<ULONG>{909});
    EXPECT_EQ(Read("VELMARO.CFG"), "new command");
    EXPECT_STREQ(szExternalCommand, "newer command");

    std::remove("VELMARO.CFG");
    // With no old file to rewrite and no new one allowed, nothing can be saved: 908, and the
    // directory stays empty.
    DosFaultNewFiles(1);
    SaveSettings();
    DosFaultNewFiles(0);
    EXPECT_EQ(TakeErrors(), std::vector<ULONG>{908});
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// Something other than a regular file at VELMARO.CFG: start-up never waits on
// it and takes the empty command.
TEST_F(ConfigTest, AFifoOrDirectoryAtTheNameGivesTheEmptyCommand)
{
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a load that
    // waited would hang the test.
    ASSERT_EQ(mkfifo("VELMARO.CFG", 0600), 0);
    SetCommand("left over");
    LoadSettings();
    EXPECT_STREQ(szExternalCommand, "");
    std::remove("VELMARO.CFG");
    std::filesystem::create_directory("VELMARO.CFG");
    SetCommand("left over");
    LoadSettings();
    EXPECT_STREQ(szExternalCommand, "");
    EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
