// The single instance's socket: in a directory of the user's alone, made so
// when missing and refused when someone else could enter it; a hand-over is
// taken only from a peer of the same user.
#include <gtest/gtest.h>

#include <QApplication>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "os2/display/qt/qtdriver.h"
#include "os2/display/qt/qtint.h"
#include "os2/os2.h"
#include "os2/pm/pmaction.h"

namespace {

// A scratch XDG_RUNTIME_DIR of the test's own.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X's.
        char szTemplate[] = "quenrick-instance-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        char szReal[PATH_MAX];
        // The template is a relative name, and realpath turns it into the absolute path the
        // environment variable needs.
        ASSERT_NE(realpath(szTemplate, szReal), nullptr);
        sRuntime = szReal;
        const char *old = getenv("XDG_RUNTIME_DIR");
        // An unset variable and an empty one are different, so the flag is kept beside the old
        // value and TearDown knows whether to set or to unset.
        fHadRuntime = old != nullptr;
        if (old) sOldRuntime = old;
        setenv("XDG_RUNTIME_DIR", sRuntime.c_str(), 1);
        sDir = sRuntime + "/quenrick-" + std::to_string(getuid());
    }
    void TearDown() override
    {
        if (fHadRuntime)
            setenv("XDG_RUNTIME_DIR", sOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::string cmd = "rm -rf '" + sRuntime + "'";
        (void)!system(cmd.c_str());
    }
    std::string sRuntime, sDir, sOldRuntime;
    bool fHadRuntime = false;
};

TEST_F(InstanceTest, TheSocketLivesInADirectoryOnlyTheUserCanEnter)
{
    const std::string path = qtd::InstanceSocketPath();
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // path begins with the directory. SetUp only computes that name; the call above has to create
    // the directory.
    EXPECT_EQ(path.rfind(sDir + "/", 0), 0u) << path;
    struct stat st;
    // lstat does not follow links, so a link to a directory would fail the next check.
    ASSERT_EQ(lstat(sDir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(qtd::InstanceSocketPath(), path) << "the same directory on the next start";
}

TEST_F(InstanceTest, ADirectoryOthersCouldEnterOrReplaceIsRefused)
{
    struct Row {
        const char *pszWhat;
        // The lambdas in the table capture nothing and so convert to plain function pointers; each
        // gets the paths it needs as arguments.
        void (*pfnMake)(const std::string &sDir, const std::string &sRuntime);
    };
    // mkdir's mode is reduced by the umask, which is why the first row sets its mode again with
    // chmod. The link's target is itself private, so only the link can be the reason for refusing
    // it.
    const Row rows[] = {
        {"open to all", [](const std::string &d, const std::string &) { mkdir(d.c_str(), 0777), chmod(d.c_str(), 0777); }},
        {"open to the group", [](const std::string &d, const std::string &) { mkdir(d.c_str(), 0750); }},
        {"a link to a private one",
         [](const std::string &d, const std::string &r) {
             mkdir((r + "/elsewhere").c_str(), 0700);
             (void)!symlink((r + "/elsewhere").c_str(), d.c_str());
         }},
        {"a file", [](const std::string &d, const std::string &) { close(open(d.c_str(), O_CREAT | O_WRONLY, 0600)); }},
    };
    for (const Row &row : rows) {
        // Clears what the row before left behind. The link's target is named separately because rm
        // removes a link without touching what it points to.
        std::string cmd = "rm -rf '" + sDir + "' '" + sRuntime + "/elsewhere'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        row.pfnMake(sDir, sRuntime);
        // An empty path is how a refusal is reported. The handing-over side must refuse the same
        // directory as well.
        EXPECT_EQ(qtd::InstanceSocketPath(), "") << row.pszWhat;
        EXPECT_FALSE(qtd::HandOverToRunning()) << row.pszWhat;
    }
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Runs the driver's and the model's events for a while, or until fDone.
template <class F>
bool PumpUntil(F fDone, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Qt gets up to 20 ms, then the model's queue is emptied, and only then is the condition
        // tested, so a request that arrives through Qt has reached the model by that time.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        PmWaitIdle();
        if (fDone()) return true;
    }
    // Asked once more after the deadline, so that a condition met during the last round still
    // counts.
    return fDone();
}

TEST_F(InstanceTest, AHandOverIsTakenOnlyFromTheSameUser)
{
    // Only root can switch a child process to another user id.
    if (getuid() != 0) GTEST_SKIP() << "needs to start a peer as another user";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("DISPLAY", ":quenrick-instance-test", 1);
    PmUseDriver(QtDriver());
    HAB hab = WinInitialize(0);  // the driver listens
    ASSERT_NE(hab, NULLHANDLE);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "InstanceClient", ClientProc, 0, 0));
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_TASKLIST;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "InstanceClient", "T", 0, NULLHANDLE, 0, &client);
    WinSetWindowPos(frame, HWND_TOP, 10, 10, 200, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // The window is minimized so that an accepted hand-over can be seen: it restores the window.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE);
    auto fRestored = [frame] {
        PMWINDOWINFO i;
        return PmQueryWindow(frame, &i) && !i.fMinimized;
    };
    ASSERT_FALSE(fRestored());

    // Another user who got past the directory (opened here on purpose).
    const std::string path = qtd::InstanceSocketPath();
    ASSERT_FALSE(path.empty());
    // The modes are opened only after the path has been obtained, because InstanceSocketPath
    // refuses a directory that others can enter. With the file system out of the way, only the
    // server's check of the peer can turn the request down.
    chmod(sRuntime.c_str(), 0755);
    chmod(sDir.c_str(), 0711);
    chmod(path.c_str(), 0777);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, since the process may no longer do so once it has given up
        // root. The exit codes tell a failed switch, 2, from a failed connect, 3.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The copy includes the terminating zero, and the whole path has to fit into sun_path.
        memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) _exit(3);
        (void)!write(fd, "activate\n", 9);
        char c;
        (void)!read(fd, &c, 1);  // until the server lets go
        // Leaves without running exit handlers or the rest of the test in the forked copy. Code 0
        // only says that the socket was reached; whether the request was accepted shows in the
        // parent's window.
        _exit(0);
    }
    int status = 0;
    // The server runs in this very process, so a blocking waitpid would keep it from answering and
    // the child from ending. With WNOHANG the call returns 0 while the child still runs.
    EXPECT_TRUE(PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer reached the socket";
    EXPECT_FALSE(PumpUntil(fRestored, 500)) << "another user's hand-over was taken";

    // The same user's is.
    chmod(sDir.c_str(), 0700);
    // The directory is private again by now, as HandOverToRunning would otherwise refuse it before
    // connecting.
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(qtd::HandOverToRunning() ? 0 : 1);
    EXPECT_TRUE(PumpUntil(fRestored, 5000)) << "the user's own hand-over was lost";
    // The window may be restored before the child has ended, so the child is waited for separately
    // and its own verdict read.
    EXPECT_TRUE(PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    unsetenv("DISPLAY");
}

}  // namespace
