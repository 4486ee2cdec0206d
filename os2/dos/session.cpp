// Child sessions: posix_spawn of the program, never through a shell, as the
// leader of a POSIX session of its own; a reaper thread per session waits for
// its end and writes it to the termination queue. Whatever the program started
// is ended with it, when it ends or is stopped and at the program's exit:
// every process still in its session (its process group and the groups a
// job-control shell makes in it), and every descendant the reaper saw while
// it ran, also one that made a session of its own.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <cstdio>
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
// How often a running session's descendants are looked for.
const auto kTrackInterval = std::chrono::milliseconds(50);

struct Session {
  ULONG id;
  pid_t pid;
  std::string termQueue;
  bool ended = false;
  std::map<pid_t, unsigned long long> descendants;  // id -> start time
  std::mutex lock;
  std::condition_variable endedCv;
};

std::mutex g_lock;
std::map<ULONG, std::shared_ptr<Session>> &Sessions() {
  static auto *sessions = new std::map<ULONG, std::shared_ptr<Session>>;
  return *sessions;
}
ULONG g_nextId = 1;

struct ProcessInfo {
  pid_t pid, ppid, session;
  unsigned long long start;  // since boot: with the id, names one process for good
};

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> list;
  DIR *dir = opendir("/proc");
  if (dir == nullptr) return list;
  while (struct dirent *de = readdir(dir)) {
    char *end = nullptr;
    long pid = strtol(de->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    char path[64], stat[1024];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) continue;
    stat[n] = '\0';
    // pid (name) state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice threads itrealvalue
    // starttime: the name may hold anything but ends at the last ')'.
    const char *p = strrchr(stat, ')');
    char state;
    long ppid, pgrp, session;
    unsigned long long start;
    if (p != nullptr &&
        sscanf(p + 1, " %c %ld %ld %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
               &state, &ppid, &pgrp, &session, &start) == 5 &&
        state != 'Z')
      list.push_back(ProcessInfo{static_cast<pid_t>(pid), static_cast<pid_t>(ppid),
                                 static_cast<pid_t>(session), start});
  }
  closedir(dir);
  return list;
}

// Notes every process that descends from the session's leader or stays in
// its session, so that one that left both (a session of its own, a parent
// that ended) is still known at the end. Under s->lock.
void TrackDescendants(Session *s, const std::vector<ProcessInfo> &list) {
  bool grown = true;
  while (grown) {
    grown = false;
    for (const ProcessInfo &pi : list) {
      if (pi.pid == s->pid || s->descendants.count(pi.pid) != 0) continue;
      if (pi.session == s->pid || pi.ppid == s->pid || s->descendants.count(pi.ppid) != 0) {
        s->descendants[pi.pid] = pi.start;
        grown = true;
      }
    }
  }
}

// Signals every process of the session and every descendant seen, under
// s->lock, with the processes listed just before. The leader is not reaped
// before this, so its id cannot name another session.
void SignalSessionLocked(Session *s, int sig, const std::vector<ProcessInfo> &list) {
  kill(-s->pid, sig);
  TrackDescendants(s, list);
  for (const ProcessInfo &pi : list) {
    auto it = s->descendants.find(pi.pid);
    if (it != s->descendants.end() && it->second == pi.start) kill(pi.pid, sig);
  }
}

void SignalSession(Session *s, int sig) {
  std::vector<ProcessInfo> list = ListProcesses();
  std::lock_guard<std::mutex> hold(s->lock);
  SignalSessionLocked(s, sig, list);
}

// Child sessions do not outlive the program: a stop's KILL after the grace
// period runs on a thread that ends with the process, so whatever still runs
// at exit is killed here.
void KillSessionsAtExit() {
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto &kv : Sessions()) SignalSession(kv.second.get(), SIGKILL);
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
  siginfo_t info;
  memset(&info, 0, sizeof info);
  // Wait without reaping, so the process id (and group) cannot be reused while
  // a stop could still signal it; meanwhile note what it starts.
  for (;;) {
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(s->pid), &info, WEXITED | WNOWAIT | WNOHANG) != 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (info.si_pid != 0) break;
    std::vector<ProcessInfo> list = ListProcesses();
    {
      std::lock_guard<std::mutex> hold(s->lock);
      TrackDescendants(s.get(), list);
    }
    std::this_thread::sleep_for(kTrackInterval);
  }
  USHORT result = info.si_code == CLD_EXITED ? static_cast<USHORT>(info.si_status & 0xFF)
                                             : static_cast<USHORT>(0x8000 | (info.si_status & 0xFF));
  // What it left running would go on writing where the next job reads.
  SignalSession(s.get(), SIGKILL);
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->ended = true;
    int status;
    while (waitpid(s->pid, &status, 0) < 0 && errno == EINTR) {
    }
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
  hold.unlock();
  std::vector<ProcessInfo> list = ListProcesses();
  hold.lock();
  if (!s->ended) SignalSessionLocked(s.get(), SIGKILL, list);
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
  pid_t pid = -1;
  int e = strchr(psd->PgmName, '/') != nullptr
              ? posix_spawn(&pid, psd->PgmName, &actions, &attr, argv.data(), environ)
              : posix_spawnp(&pid, psd->PgmName, &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  APIRET rc = NO_ERROR;
  if (e != 0) {
    rc = FromSpawnError(e);
  } else {
    auto s = std::make_shared<Session>();
    s->pid = pid;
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
    std::vector<ProcessInfo> list = ListProcesses();
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->ended) continue;
    SignalSessionLocked(s.get(), SIGTERM, list);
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
