// The process that keeps the program's text on the desktop clipboard after it
// exits, and the socket a second start finds the first one by.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <memory>

#include "os2/display/qt/qtint.h"
#include "os2/display/qt/served.h"
#include "os2/display/qt/wlclip.h"
#include "os2/pm/pmdriver.h"

extern char **environ;

namespace qtd {
namespace {

bool g_fKeep = false;
QLocalServer *g_pServer = nullptr;

// Hands the text to a process of our own that serves it until another program
// owns the clipboard. Waits a moment for it to take over, never longer.
void HandToKeeper(const QByteArray &bytes)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    exe[n] = '\0';
    // The text in a memory file of its own as the keeper's input: written at
    // once however big, and read by the keeper while we are already gone.
    int in = memfd_create("quenrick-clipboard", MFD_CLOEXEC);
    if (in < 0) return;
    size_t done = 0;
    const size_t cb = static_cast<size_t>(bytes.size());
    while (done < cb) {
        ssize_t w = write(in, bytes.constData() + done, cb - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    int out[2];
    if (done < cb || lseek(in, 0, SEEK_SET) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        close(in);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    char arg[] = PMDRIVER_SERVE_CLIPBOARD_ARG;
    char *argv[] = {exe, arg, nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, exe, &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(in), close(out[1]);
    if (rc == 0) {
        // Until it owns the clipboard, so that nothing taken meanwhile is
        // overwritten by it and a paste right after the exit finds the text;
        // a start on a busy machine can take a while, but never forever.
        struct pollfd p = {out[0], POLLIN, 0};
        char ack;
        if (poll(&p, 1, 3000) > 0) (void)!read(out[0], &ack, 1);
    }
    close(out[0]);
}

void Activate()
{
    Act([] {
        HWND ahwnd[4];
        ULONG n = PmQueryTaskList(ahwnd, 4);
        for (ULONG i = 0; i < n && i < 4; ++i) {
            PMWINDOWINFO info;
            if (PmQueryWindow(ahwnd[i], &info) && info.fMinimized) PmActRestore(ahwnd[i]);
            PmActActivate(ahwnd[i]);
        }
    });
}

}  // namespace

void KeepAfterExit(const QByteArray &bytes)
{
    // On native Wayland the keeper owns the clipboard through a data-control
    // protocol, where the compositor offers one; where it does not, the
    // keeper goes at once and the compositor's own keeping is all there is.
    if (g_fKeep) HandToKeeper(bytes);
}

namespace {

// Where the socket lives: a directory of this user's alone, so that nobody
// else can put a socket of theirs in its place or reach ours.
std::string InstanceDir()
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    std::string dir = std::string(runtime && *runtime ? runtime : "/tmp") + "/quenrick-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return "";
    return dir;
}

// An activation token as compositors make them: short, printable, one word.
bool SaneToken(const std::string &s)
{
    if (s.empty() || s.size() > 256) return false;
    for (char c : s)
        if (!(isalnum(static_cast<unsigned char>(c)) || (c != '\0' && strchr("-_.:+/=", c)))) return false;
    return true;
}

// The other end of a connection runs as this user.
bool PeerIsUs(int fd)
{
    struct ucred cred;
    socklen_t cb = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &cb) == 0 && cred.uid == getuid();
}

}  // namespace

std::string InstanceSocketPath()
{
    std::string dir = InstanceDir();
    if (dir.empty()) return "";
    // Named after the X display; in a Wayland session without one, after the
    // Wayland display.
    const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    std::string display = x && *x ? x : wayland && *wayland ? std::string("wayland-") + wayland : "";
    for (char &c : display)
        if (c == '/' || c == ':') c = '_';
    return dir + "/instance-" + display;
}

void InstanceListen()
{
    if (g_pServer != nullptr) return;
    std::string sPath = InstanceSocketPath();
    if (sPath.empty()) {
        fprintf(stderr, "quenrick: no directory of this user's alone for the single-instance socket; "
                        "a second start opens a second window\n");
        return;
    }
    g_pServer = new QLocalServer;
    g_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    QString path = QString::fromStdString(sPath);
    QLocalServer::removeServer(path);  // a copy that answered would have taken this start
    if (!g_pServer->listen(path)) return;
    QObject::connect(g_pServer, &QLocalServer::newConnection, [] {
        while (QLocalSocket *s = g_pServer->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (!PeerIsUs(static_cast<int>(s->socketDescriptor()))) {
                s->abort();
                continue;
            }
            QObject::connect(s, &QLocalSocket::readyRead, [s] {
                const QList<QByteArray> lines = s->readAll().split('\n');
                if (!lines.contains("activate")) return s->disconnectFromServer();
                // The launcher's token lets a Wayland compositor raise the window
                // (where Qt's platform passes it on through xdg-activation).
                for (const QByteArray &line : lines)
                    if (line.startsWith("token ") && SaneToken(line.mid(6).toStdString()))
                        qputenv("XDG_ACTIVATION_TOKEN", line.mid(6));
                Activate();
                s->disconnectFromServer();
            });
        }
    });
}

void InstanceStop()
{
    if (g_pServer == nullptr) return;
    g_pServer->close();
    delete g_pServer;
    g_pServer = nullptr;
}

void KeepClipboardAfterExit(BOOL fKeep) { g_fKeep = fKeep != FALSE; }

BOOL HandOverToRunning()
{
    const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    if ((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0')) return FALSE;
    std::string path = InstanceSocketPath();
    if (path.empty()) return FALSE;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return FALSE;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && PeerIsUs(fd);
    if (ok) {
        std::string msg = "activate\n";
        const char *token = getenv("XDG_ACTIVATION_TOKEN");
        if (token && SaneToken(token)) msg += std::string("token ") + token + "\n";
        ok = send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(msg.size());
        // Wait for the answer (the running copy closes): it has heard us then.
        struct pollfd p = {fd, POLLIN, 0};
        char c;
        if (ok && poll(&p, 1, 2000) > 0) (void)!read(fd, &c, 1);
    }
    close(fd);
    return ok;
}

namespace {

class XServed : public Served {
public:
    XServed()
    {
        QObject::connect(Clip(), &QClipboard::dataChanged, [this] {
            if (!Clip()->ownsClipboard() && onLost) onLost();
        });
    }
    bool Own(const QByteArray &bytes) override
    {
        // The bytes as they came, valid UTF-8 or not, held once.
        auto *md = new QMimeData;
        md->setData("text/plain", bytes);
        md->setData("text/plain;charset=utf-8", bytes);
        Clip()->setMimeData(md, QClipboard::Clipboard);
        return Clip()->ownsClipboard();
    }

private:
    static QClipboard *Clip() { return QGuiApplication::clipboard(); }
};

// The socket a later --undo asks on, while the text it would put back is
// held. A newer keeper's socket takes the name over; ours is removed only
// while the name is still ours.
struct UndoPort {
    int fd = -1;
    std::string sPath;
    dev_t dev = 0;
    ino_t ino = 0;
    QSocketNotifier *pNotifier = nullptr;
};

// Keepers put their socket at the name and take it away under a lock of the
// name's own: a newer keeper's socket, moved in between an older one's look
// and its removal, was removed with it.
int LockName(const std::string &sPath)
{
    const int fd = open((sPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) flock(fd, LOCK_EX);
    return fd;
}

void UnlockName(int fd)
{
    if (fd >= 0) close(fd);
}

void ClosePort(UndoPort &port)
{
    if (port.fd < 0) return;
    port.pNotifier->setEnabled(false);
    port.pNotifier->deleteLater();  // it may be the notifier now calling us
    port.pNotifier = nullptr;
    const int fdLock = LockName(port.sPath);
    struct stat st;
    if (stat(port.sPath.c_str(), &st) == 0 && st.st_dev == port.dev && st.st_ino == port.ino) unlink(port.sPath.c_str());
    UnlockName(fdLock);
    close(port.fd);
    port.fd = -1;
}

bool OpenPort(UndoPort &port, const std::string &sPath)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sTemp = sPath + "." + std::to_string(getpid());
    if (sPath.empty() || sTemp.size() >= sizeof addr.sun_path) return false;
    memcpy(addr.sun_path, sTemp.c_str(), sTemp.size() + 1);
    port.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (port.fd < 0) return false;
    unlink(sTemp.c_str());
    struct stat st;
    bool fOpen = bind(port.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(port.fd, 4) == 0 &&
                 stat(sTemp.c_str(), &st) == 0;
    if (fOpen) {
        const int fdLock = LockName(sPath);
        fOpen = rename(sTemp.c_str(), sPath.c_str()) == 0;
        UnlockName(fdLock);
    }
    if (!fOpen) {
        unlink(sTemp.c_str());
        close(port.fd);
        port.fd = -1;
        return false;
    }
    port.sPath = sPath;
    port.dev = st.st_dev;
    port.ino = st.st_ino;
    return true;
}

std::string DeskName(Desk desk)
{
    const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    std::string name = desk == Desk::X ? std::string("x") + (x ? x : "")
                                       : std::string("wayland-") + (wayland && *wayland ? wayland : "wayland-0");
    for (char &c : name)
        if (c == '/' || c == ':') c = '_';
    return name;
}

}  // namespace

std::string KeeperSocketPath(Desk desk)
{
    const std::string dir = InstanceDir();
    return dir.empty() ? "" : dir + "/keeper-" + DeskName(desk);
}

std::unique_ptr<Served> ServeOnX() { return std::make_unique<XServed>(); }

void LetGoOfStreams()
{
    const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

int KeepServing(Served &served, Desk desk, bool fUndoable, QByteArray original, const std::function<void()> &ready)
{
    served.onLost = [] { QCoreApplication::quit(); };
    UndoPort port;
    if (fUndoable && OpenPort(port, KeeperSocketPath(desk))) {
        port.pNotifier = new QSocketNotifier(port.fd, QSocketNotifier::Read);
        QObject::connect(port.pNotifier, &QSocketNotifier::activated, [&] {
            const int fd = accept4(port.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            // Asked by a process of this user's, in one line, at once.
            char ach[16] = "";
            struct pollfd p = {fd, POLLIN, 0};
            const bool fAsked = PeerIsUs(fd) && poll(&p, 1, 1000) > 0 && read(fd, ach, sizeof ach - 1) > 0 &&
                                strncmp(ach, "undo\n", 5) == 0;
            const bool fDone = fAsked && served.Own(original);
            (void)!send(fd, fDone ? "1" : "0", 1, MSG_NOSIGNAL);
            close(fd);
            if (fDone) {
                // Put back once: what it replaced is gone now.
                original = QByteArray();
                ClosePort(port);
            }
        });
    }
    // Said to be served only once an undo can reach us.
    ready();
    const int iExit = QCoreApplication::exec();
    ClosePort(port);
    return iExit;
}

std::string AskKeeperToUndo(Desk desk)
{
    const std::string sNothing = "nothing to undo: the text of the last --clipboard run is no longer on the clipboard";
    const std::string path = KeeperSocketPath(desk);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return sNothing;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return sNothing;
    char chAnswer = '0';
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && PeerIsUs(fd) &&
        send(fd, "undo\n", 5, MSG_NOSIGNAL) == 5) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 3000) > 0 && read(fd, &chAnswer, 1) != 1) chAnswer = '0';
    }
    close(fd);
    return chAnswer == '1' ? "" : sNothing;
}

int ServeClipboard()
{
    QByteArray text;
    struct stat st;
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode)) text.reserve(static_cast<qsizetype>(st.st_size));
    char buf[1 << 16];
    for (ssize_t n; (n = read(0, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) text.append(buf, n);
    static int argc = 1;
    static char arg0[] = "quenrick";
    static char *argv[] = {arg0, nullptr};
    // On the desk the window was on (its platform is in our environment).
    const char *platform = getenv("QT_QPA_PLATFORM");
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<Served> served;
    Desk desk = Desk::X;
    if (platform && strncmp(platform, "wayland", 7) == 0) {
        desk = Desk::Wayland;
        WlOpen open;
        std::shared_ptr<WlClip> clip = WlClipConnect(&open);
        if (!clip) return 1;  // the compositor keeps the text, or nothing can
        app = std::make_unique<QCoreApplication>(argc, argv);
        served = ServeOnWayland(std::move(clip));
    } else {
        setenv("QT_QPA_PLATFORM", "xcb", 0);
        switch (ChoosePlatform()) {
        case 0:
            std::fputs("quenrick: " PMDRIVER_SERVE_CLIPBOARD_ARG " needs a display it can open\n", stderr);
            return 1;
        case -1:
            return 1;  // said why in one line
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
        served = ServeOnX();
    }
    const bool fOwned = served->Own(text);
    text = QByteArray();
    if (!fOwned) return 1;
    // Owning it now: let the program go.
    return KeepServing(*served, desk, false, QByteArray(), [] {
        (void)!write(1, "1", 1);
        LetGoOfStreams();
    });
}

}  // namespace qtd
