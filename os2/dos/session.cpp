// Child sessions. Each program runs under a guard of its own: a process
// forked from here that starts it with posix_spawn (never through a shell) as
// the leader of a POSIX session of its own, and is the subreaper of
// everything it starts, so that nothing the program started can get away from
// it, also a process that made a session of its own and whose parent ended at
// once. When the program ends, or is stopped, the guard ends all that is left
// and only then reports the end; a reaper thread here writes it to the
// termination queue. The guard talks to this process over a socket: "T" asks
// it to end them all with TERM, "K" with KILL, and its closing (this process
// gone, however) is a KILL too. Nothing else of this process is touched: the
// clipboard's keeper, say, is no descendant of any guard.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2/dos/dosint.h"
#include "os2/os2int.h"

extern char **environ;

namespace {

const auto kStopGrace = std::chrono::seconds(2);

struct Session {
  ULONG id;
  pid_t guard, pid;
  int fd;  // the guard's socket; closed once ended
  std::string termQueue;
  bool ended = false;
  std::mutex lock;
  std::condition_variable endedCv;
};

std::mutex g_lock;
std::map<ULONG, std::shared_ptr<Session>> &Sessions() {
  static auto *sessions = new std::map<ULONG, std::shared_ptr<Session>>;
  return *sessions;
}
ULONG g_nextId = 1;

// What the guard reports first: the spawn's error number, or 0 and the pid.
struct Started {
  int err;
  pid_t pid;
};

// ---------------------------------------------------------------------------
// The guard. It runs in a child forked from a process with threads, so it
// calls only what is safe there: system calls, no allocation, no locks.

bool WriteAll(int fd, const void *pv, size_t cb) {
  const char *p = static_cast<const char *>(pv);
  while (cb > 0) {
    ssize_t n = write(fd, p, cb);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, cb -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void *pv, size_t cb) {
  char *p = static_cast<char *>(pv);
  while (cb > 0) {
    ssize_t n = read(fd, p, cb);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, cb -= static_cast<size_t>(n);
  }
  return true;
}

long ParseNumber(const char *p, const char **pEnd) {
  long n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  *pEnd = p;
  return n;
}

// Calls f(number) for each entry of a directory whose name is a number.
template <class F>
bool ForEachNumberIn(const char *pszDir, F f) {
  int dir = open(pszDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(8) char buf[4096];
  for (;;) {
    long cb = syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (cb <= 0) break;
    for (long off = 0; off < cb;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      unsigned short reclen;
      memcpy(&reclen, buf + off + 16, sizeof reclen);
      const char *pszName = buf + off + 19, *pEnd;
      long n = ParseNumber(pszName, &pEnd);
      if (pEnd != pszName && *pEnd == '\0') f(n, dir);
      off += reclen;
    }
  }
  close(dir);
  return true;
}

// The parent of a process, from /proc; -1 when it is gone.
pid_t ParentOf(pid_t pid) {
  char path[32] = "/proc/", stat[512];
  char digits[16];
  int cDigits = 0;
  for (long n = pid; n > 0 || cDigits == 0; n /= 10) digits[cDigits++] = static_cast<char>('0' + n % 10);
  char *p = path + 6;
  while (cDigits > 0) *p++ = digits[--cDigits];
  memcpy(p, "/stat", 6);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (n <= 0) return -1;
  stat[n] = '\0';
  // pid (name) state ppid ...: the name may hold anything but ends at the last ')'.
  const char *pClose = strrchr(stat, ')');
  if (pClose == nullptr || pClose[1] != ' ' || pClose[2] == '\0' || pClose[3] != ' ') return -1;
  const char *pEnd;
  return static_cast<pid_t>(ParseNumber(pClose + 4, &pEnd));
}

// Signals every descendant of the guard, found by their parents (which never
// break off under a subreaper), the program's process group first.
const int kDescendantsMax = 4096;
void SignalDescendants(pid_t pidProgram, int sig) {
  kill(-pidProgram, sig);
  pid_t apid[kDescendantsMax];
  int c = 0;
  apid[c++] = getpid();
  for (int cBefore = 0; cBefore != c && c < kDescendantsMax;) {
    cBefore = c;
    ForEachNumberIn("/proc", [&](long n, int) {
      const pid_t pid = static_cast<pid_t>(n), ppid = ParentOf(pid);
      bool fKnown = false, fChild = false;
      for (int i = 0; i < c; ++i) fKnown |= apid[i] == pid, fChild |= apid[i] == ppid;
      if (fChild && !fKnown && c < kDescendantsMax) apid[c++] = pid;
    });
  }
  for (int i = 1; i < c; ++i) kill(apid[i], sig);
}

// Ends the guard's children round by round: killing one makes its own
// children the guard's. A child cannot be reaped by anyone else, so its id
// names it until the guard reaps it.
void EndAllChildren() {
  const pid_t self = getpid();
  for (;;) {
    const bool fLooked = ForEachNumberIn("/proc", [self](long n, int) {
      if (ParentOf(static_cast<pid_t>(n)) == self) kill(static_cast<pid_t>(n), SIGKILL);
    });
    if (!fLooked) return;  // nothing to look at: what is left goes to the system
    int status;
    if (waitpid(-1, &status, 0) < 0 && errno == ECHILD) return;
  }
}

// What an exec would close is closed here too (the other sessions' sockets,
// the display's connection), so that the guard holds nothing of this process.
void CloseOnExecDescriptors(int fdKeep) {
  ForEachNumberIn("/proc/self/fd", [fdKeep](long n, int dir) {
    const int fd = static_cast<int>(n);
    const int fl = fd > 2 && fd != fdKeep && fd != dir ? fcntl(fd, F_GETFD) : -1;
    if (fl >= 0 && (fl & FD_CLOEXEC)) close(fd);
  });
}

struct SpawnArgs {
  const char *pszProgram;
  bool fSearchPath;
  posix_spawn_file_actions_t *pActions;
  posix_spawnattr_t *pAttr;
  char **argv;
};

[[noreturn]] void RunGuard(int fd, const SpawnArgs &a) {
  CloseOnExecDescriptors(fd);
  setsid();  // away from this process's terminal and its signals
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
  sa.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &sa, nullptr);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_SETMASK, &chld, nullptr);  // heard through the signalfd

  Started started{0, -1};
  started.err = a.fSearchPath ? posix_spawnp(&started.pid, a.pszProgram, a.pActions, a.pAttr, a.argv, environ)
                              : posix_spawn(&started.pid, a.pszProgram, a.pActions, a.pAttr, a.argv, environ);
  WriteAll(fd, &started, sizeof started);
  if (started.err != 0) _exit(0);

  const int sfd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
  bool fAsked = true;  // the socket still open
  int status = 0;
  for (bool fEnded = false; !fEnded;) {
    struct pollfd p[2] = {{fAsked ? fd : -1, POLLIN, 0}, {sfd, POLLIN, 0}};
    poll(p, 2, sfd < 0 ? 50 : -1);
    if (fAsked && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char c = 'K';
      const ssize_t n = read(fd, &c, 1);
      if (n >= 0 || (errno != EINTR && errno != EAGAIN)) {
        fAsked = n > 0;  // closed: this process is gone, and so is all it started
        SignalDescendants(started.pid, fAsked && c == 'T' ? SIGTERM : SIGKILL);
      }
    }
    signalfd_siginfo si;
    while (sfd >= 0 && read(sfd, &si, sizeof si) > 0) {
    }
    int ws;
    for (pid_t w; (w = waitpid(-1, &ws, WNOHANG)) > 0;)
      if (w == started.pid) status = ws, fEnded = true;
  }
  // What it left running would go on writing where the next job reads.
  EndAllChildren();
  WriteAll(fd, &status, sizeof status);
  _exit(0);
}

// ---------------------------------------------------------------------------
// This process's side.

// Asks the guard, under s->lock, while the session has not ended.
void Tell(Session *s, char c) {
  if (!s->ended) (void)!send(s->fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Child sessions do not outlive the program: a stop's KILL after the grace
// period runs on a thread that ends with the process, so whatever still runs
// at exit is killed here (and a guard whose socket closes kills it anyway).
void KillSessionsAtExit() {
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto &kv : Sessions()) {
    std::lock_guard<std::mutex> holdSession(kv.second->lock);
    Tell(kv.second.get(), 'K');
  }
}

APIRET FromSpawnError(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_SMG_START_FAILED;
  }
}

void Reap(std::shared_ptr<Session> s) {
  // The guard reports the end once all the program started has ended too.
  int status = 0;
  const bool fReported = ReadAll(s->fd, &status, sizeof status);
  while (waitpid(s->guard, nullptr, 0) < 0 && errno == EINTR) {
  }
  USHORT result = !fReported          ? static_cast<USHORT>(0x8000 | SIGKILL)
                  : WIFEXITED(status) ? static_cast<USHORT>(WEXITSTATUS(status) & 0xFF)
                                      : static_cast<USHORT>(0x8000 | (WTERMSIG(status) & 0xFF));
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->ended = true;
    close(s->fd);
  }
  s->endedCv.notify_all();
  {
    std::lock_guard<std::mutex> hold(g_lock);
    Sessions().erase(s->id);
  }
  if (!s->termQueue.empty()) {
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, sizeof(SESSIONEND), PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR) {
      auto *end = static_cast<SESSIONEND *>(pv);
      end->idSession = static_cast<USHORT>(s->id);
      end->usResult = result;
      if (!os2::WriteQueueByName(s->termQueue.c_str(), static_cast<PID>(s->pid), 0,
                                 sizeof(SESSIONEND), pv))
        DosFreeMem(pv);
    }
  }
}

void KillAfterGrace(std::shared_ptr<Session> s) {
  std::unique_lock<std::mutex> hold(s->lock);
  if (s->endedCv.wait_for(hold, kStopGrace, [&] { return s->ended; })) return;
  Tell(s.get(), 'K');
}

// Forks the guard of a new session; NO_ERROR with the guard, its socket and
// the program's pid, or the error of the start.
APIRET StartGuarded(const SpawnArgs &a, pid_t *pGuard, int *pFd, pid_t *pPid) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return ERROR_SMG_START_FAILED;
  const pid_t guard = fork();
  if (guard == 0) RunGuard(sv[1], a);
  close(sv[1]);
  Started started{0, -1};
  if (guard < 0 || !ReadAll(sv[0], &started, sizeof started) || started.err != 0) {
    close(sv[0]);
    if (guard > 0)
      while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
      }
    return guard < 0 || started.err == 0 ? ERROR_SMG_START_FAILED : FromSpawnError(started.err);
  }
  *pGuard = guard;
  *pFd = sv[0];
  *pPid = started.pid;
  return NO_ERROR;
}

}  // namespace

__attribute__((noinline)) static APIRET DosStartSessionBody(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
  OS2_TRACE("DosStartSession(\"%s\", \"%s\")", psd && psd->PgmName ? psd->PgmName : "(null)",
            psd && psd->PgmInputs ? reinterpret_cast<const char *>(psd->PgmInputs) : "");
  if (psd == nullptr || psd->Length == 0) return ERROR_INVALID_PARAMETER;
  if (psd->PgmName == nullptr || psd->PgmName[0] == '\0') return ERROR_FILE_NOT_FOUND;
  const char *termQ = reinterpret_cast<const char *>(psd->TermQ);
  if (termQ != nullptr && *termQ != '\0' && !os2::QueueExists(termQ))
    return ERROR_QUE_NAME_NOT_EXIST;

  const char *inputs = psd->PgmInputs ? reinterpret_cast<const char *>(psd->PgmInputs) : "";
  size_t cbArgs = strlen(inputs) + 1;
  std::vector<char> args(cbArgs);
  std::vector<char *> argv(cbArgs / 2 + 3);
  ULONG cArgs = 0;
  if (DosSplitArguments(inputs, argv.data() + 1, static_cast<ULONG>(argv.size() - 1), args.data(),
                        static_cast<ULONG>(cbArgs), &cArgs) != NO_ERROR)
    return ERROR_INVALID_PARAMETER;
  argv[0] = psd->PgmName;

  int old = os2::DeferKill();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const SpawnArgs spawn{psd->PgmName, strchr(psd->PgmName, '/') == nullptr, &actions, &attr, argv.data()};
  pid_t guard = -1, pid = -1;
  int fd = -1;
  APIRET rc = StartGuarded(spawn, &guard, &fd, &pid);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc == NO_ERROR) {
    auto s = std::make_shared<Session>();
    s->guard = guard;
    s->pid = pid;
    s->fd = fd;
    if (termQ != nullptr) s->termQueue = termQ;
    static const int iAtExit = atexit(KillSessionsAtExit);
    (void)iAtExit;
    {
      std::lock_guard<std::mutex> hold(g_lock);
      s->id = g_nextId++;
      if (g_nextId > 0xFFFF) g_nextId = 1;
      Sessions()[s->id] = s;
    }
    if (pidSession != nullptr) *pidSession = s->id;
    if (ppid != nullptr) *ppid = static_cast<PID>(pid);
    std::thread(Reap, s).detach();
  }
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosStopSessionBody(ULONG scope, ULONG idSession) {
  OS2_TRACE("DosStopSession(%u, %u)", scope, idSession);
  int old = os2::DeferKill();
  std::vector<std::shared_ptr<Session>> targets;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (scope == STOP_SESSION_ALL) {
      for (auto &kv : Sessions()) targets.push_back(kv.second);
    } else {
      auto it = Sessions().find(idSession);
      if (it != Sessions().end()) targets.push_back(it->second);
    }
  }
  APIRET rc = NO_ERROR;
  if (scope == STOP_SESSION_SPECIFIED && targets.empty()) rc = ERROR_SMG_SESSION_NOT_FOUND;
  for (auto &s : targets) {
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->ended) continue;
    Tell(s.get(), 'T');
    std::thread(KillAfterGrace, s).detach();
  }
  os2::AllowKill(old);
  return rc;
}

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
  int old = os2::DeferKill();
  APIRET rc = DosStartSessionBody(psd, pidSession, ppid);
  os2::AllowKill(old);
  return rc;
}

APIRET DosStopSession(ULONG scope, ULONG idSession) {
  int old = os2::DeferKill();
  APIRET rc = DosStopSessionBody(scope, idSession);
  os2::AllowKill(old);
  return rc;
}
