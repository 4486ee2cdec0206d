#include <gtest/gtest.h>

#include <atomic>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os2/os2.h"
#include "os2/os2fault.h"
#include "tempdir.h"

namespace {

std::atomic<ULONG> g_seen{0};
std::atomic<bool> g_started{false};
std::atomic<ULONG> g_loops{0};

void RecordParam(ULONG param) { g_seen = param; }

void PureLoop(ULONG) {
  g_started = true;
  for (ULONG i = 0;; ++i) g_loops.store(i, std::memory_order_relaxed);
}

void LoopInsideCritSec(ULONG) {
  DosEnterCritSec();
  g_started = true;
  for (ULONG i = 0; i < 50000000u; ++i) g_loops.store(i, std::memory_order_relaxed);
  g_seen = 1;  // the kill waited for the critical section to end
  DosExitCritSec();
  for (ULONG i = 0;; ++i) g_loops.store(i, std::memory_order_relaxed);
}

void ExitEarly(ULONG) {
  g_seen = 1;
  DosExit(EXIT_THREAD, 0);
  g_seen = 2;
}

void WaitUntil(const std::atomic<bool> &flag) {
  while (!flag) std::this_thread::yield();
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Reads one termination element, waiting; returns the session's record.
SESSIONEND ReadEnd(HQUEUE hq) {
  REQUESTDATA req;
  ULONG cb = 0;
  PVOID pv = nullptr;
  BYTE prio;
  SESSIONEND end{};
  EXPECT_EQ(DosReadQueue(hq, &req, &cb, &pv, 0, DCWW_WAIT, &prio, 0), NO_ERROR);
  EXPECT_EQ(cb, sizeof(SESSIONEND));
  if (pv != nullptr) {
    end = *static_cast<SESSIONEND *>(pv);
    EXPECT_EQ(DosFreeMem(pv), NO_ERROR);
  }
  return end;
}

STARTDATA Start(const char *inputs, const char *queue) {
  STARTDATA sd{};
  sd.Length = 60;
  sd.Related = SSF_RELATED_CHILD;
  sd.FgBg = SSF_FGBG_BACK;
  sd.PgmName = const_cast<PSZ>(OS2_TEST_CHILD);
  sd.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char *>(inputs));
  sd.TermQ = reinterpret_cast<PBYTE>(const_cast<char *>(queue));
  sd.PgmControl = SSF_CONTROL_MINIMIZE;
  return sd;
}

}  // namespace

TEST(DosThreads, ThreadRunsWithItsArgumentAndSmallStackIsRaised) {
  g_seen = 0;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, RecordParam, 42, CREATE_READY, 4096), NO_ERROR);
  EXPECT_GT(tid, 1u);
  while (g_seen == 0) std::this_thread::yield();
  EXPECT_EQ(g_seen, 42u);
}

TEST(DosThreads, KillEndsAPureLoopAndLeavesNoLockHeld) {
  g_started = false;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, PureLoop, 0, 0, 4096), NO_ERROR);
  WaitUntil(g_started);
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  ULONG after = g_loops.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_loops.load(), after);  // it has stopped
  EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
  EXPECT_EQ(DosExitCritSec(), NO_ERROR);
  EXPECT_EQ(DosKillThread(tid), ERROR_INVALID_THREADID);  // already ended: harmless
}

TEST(DosThreads, KillWaitsForTheCriticalSectionToEnd) {
  g_started = false;
  g_seen = 0;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, LoopInsideCritSec, 0, 0, 4096), NO_ERROR);
  WaitUntil(g_started);
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  EXPECT_EQ(g_seen, 1u);
  EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
  EXPECT_EQ(DosExitCritSec(), NO_ERROR);
}

// Code with C++ objects and the heap (a library's) runs in a must-complete
// section: a kill waits for its end, beyond the bound a platform call gets,
// and lands there; the heap is whole afterwards.
TEST(DosThreads, KillWaitsForAMustCompleteSectionAndEndsTheThreadThere) {
  struct Library {
    static void Run(ULONG) {
      ULONG ulNesting = 0;
      DosEnterMustComplete(&ulNesting);
      DosEnterMustComplete(&ulNesting);
      g_seen = ulNesting;
      g_started = true;
      {
        std::vector<std::string> heap;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(3300);
        while (std::chrono::steady_clock::now() < tEnd) {
          heap.emplace_back(4096, 'x');
          if (heap.size() > 64) heap.clear();
        }
      }
      DosExitMustComplete(&ulNesting);
      g_seen = 10 + ulNesting;  // still inside the outer one
      DosExitMustComplete(&ulNesting);
      g_seen = 99;
    }
  };
  g_started = false;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, Library::Run, 0, 0, 0), NO_ERROR);
  WaitUntil(g_started);
  EXPECT_EQ(g_seen, 2u);
  const auto tStart = std::chrono::steady_clock::now();
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(3));
  EXPECT_EQ(g_seen, 11u);
  EXPECT_EQ(std::string(1 << 20, 'z').size(), 1u << 20);
  ULONG ulNesting = 7;
  EXPECT_EQ(DosExitMustComplete(&ulNesting), ERROR_INVALID_FUNCTION);  // not in one
}

// Kills landing anywhere in a run of platform calls: afterwards memory, the
// critical section and queues all still work.
// A thread held inside a platform call (here: waiting for the critical
// section another thread keeps) cannot be ended at once; the kill returns all
// the same after its bound, and the thread ends as soon as it gets out.
TEST(DosThreads, KillOfAThreadHeldInAPlatformCallReturnsWithinItsBound) {
  struct Held {
    __attribute__((no_sanitize("thread"))) static void Run(ULONG) {
      g_started = true;
      DosEnterCritSec();
      g_seen = 7;
      DosExitCritSec();
      for (;;) g_loops.store(1, std::memory_order_relaxed);
    }
  };
  g_started = false;
  g_seen = 0;
  ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, Held::Run, 0, 0, 0), NO_ERROR);
  WaitUntil(g_started);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the wait for the lock
  const auto tStart = std::chrono::steady_clock::now();
  EXPECT_EQ(DosKillThread(tid), ERROR_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(10));
  ASSERT_EQ(DosExitCritSec(), NO_ERROR);
  while (DosKillThread(tid) == ERROR_TIMEOUT) {
  }
  EXPECT_EQ(g_seen, 7u);  // it got out of the call, and ended there
  EXPECT_EQ(DosKillThread(tid), ERROR_INVALID_THREADID);
}

// The files a killed thread had open are closed: a share mode it held no
// longer bars anyone.
TEST(DosThreads, AKilledThreadsFilesAreClosed) {
  static TempDir dir;
  static std::string path = dir.File("held");
  std::ofstream(path) << "x";
  // Like the workers it has no cleanups, so a kill unwinds straight through
  // it; ThreadSanitizer's instrumentation would give it some.
  struct Holder {
    __attribute__((no_sanitize("thread"))) static void Run(ULONG) {
      HFILE hf;
      ULONG action;
      if (DosOpen(path.c_str(), &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, nullptr) == NO_ERROR)
        g_started = true;
      for (;;) g_loops.store(2, std::memory_order_relaxed);
    }
  };
  g_started = false;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, Holder::Run, 0, 0, 0), NO_ERROR);
  WaitUntil(g_started);
  const ULONG kWriteShared = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE;
  HFILE hf;
  ULONG action;
  EXPECT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kWriteShared, nullptr),
            ERROR_SHARING_VIOLATION);
  ASSERT_EQ(DosKillThread(tid), NO_ERROR);
  ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kWriteShared, nullptr),
            NO_ERROR);
  DosClose(hf);
}

TEST(DosThreads, KillsAtAnyMomentOfPlatformCallsLeaveEverythingUsable) {
#ifdef __SANITIZE_THREAD__
  // The thread sanitizer wraps every function in a cleanup that calls its exit
  // hook; a kill landing inside that hook cannot be unwound (std::terminate).
  GTEST_SKIP() << "kills at arbitrary instructions do not survive TSan's instrumentation";
#endif
  static HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, "\\QUEUES\\TEST\\BUSY.QUE"), NO_ERROR);
  struct Busy {
    static void Run(ULONG) {
      g_started = true;
      for (;;) {
        PVOID p;
        if (DosAllocMem(&p, 64, PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR) DosFreeMem(p);
        DosEnterCritSec();
        DosExitCritSec();
        DosWriteQueue(hq, 1, 0, nullptr, 0);
        REQUESTDATA req;
        ULONG cb;
        PVOID pv;
        DosReadQueue(hq, &req, &cb, &pv, 0, DCWW_NOWAIT, nullptr, 0);
      }
    }
  };
  for (int i = 0; i < 200; ++i) {
    g_started = false;
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, Busy::Run, 0, 0, 0), NO_ERROR);
    WaitUntil(g_started);
    for (int y = 0; y < i % 7; ++y) std::this_thread::yield();
    ASSERT_EQ(DosKillThread(tid), NO_ERROR);
  }
  PVOID p;
  ASSERT_EQ(DosAllocMem(&p, 8, PAG_COMMIT), NO_ERROR);
  EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
  EXPECT_EQ(DosExitCritSec(), NO_ERROR);
  EXPECT_EQ(DosWriteQueue(hq, 2, 0, nullptr, 0), NO_ERROR);
  EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
}

TEST(DosThreads, ExitEndsTheCallingThread) {
  g_seen = 0;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, ExitEarly, 0, 0, 0), NO_ERROR);
  while (g_seen == 0) std::this_thread::yield();
  while (DosKillThread(tid) == NO_ERROR) {
  }  // ended by now or killed; either way gone
  EXPECT_EQ(g_seen, 1u);
}

TEST(DosThreads, CreationFailuresAndUnknownIds) {
  TID tid = 5;
  DosFaultThreadCreates(1);
  EXPECT_EQ(DosCreateThread(&tid, RecordParam, 0, 0, 4096), ERROR_MAX_THRDS_REACHED);
  EXPECT_EQ(DosKillThread(0xFFFFFF), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosExitCritSec(), ERROR_INVALID_FUNCTION);  // not inside
}

TEST(DosCritSec, IsRecursiveAndExcludesOtherThreads) {
  static std::atomic<int> inside{0};
  static std::atomic<bool> overlap{false};
  static ULONG counter = 0;  // guarded by the critical section alone
  struct Worker {
    static void Run(ULONG) {
      for (int i = 0; i < 20000; ++i) {
        DosEnterCritSec();
        DosEnterCritSec();
        if (inside.fetch_add(1) != 0) overlap = true;
        ++counter;
        inside.fetch_sub(1);
        DosExitCritSec();
        DosExitCritSec();
      }
      g_seen.fetch_add(1);
    }
  };
  g_seen = 0;
  counter = 0;
  TID a, b;
  ASSERT_EQ(DosCreateThread(&a, Worker::Run, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(DosCreateThread(&b, Worker::Run, 0, 0, 0), NO_ERROR);
  while (g_seen < 2) std::this_thread::yield();
  DosEnterCritSec();
  EXPECT_EQ(counter, 40000u);
  DosExitCritSec();
  EXPECT_FALSE(overlap);
}

TEST(DosQueues, FirstInFirstOutWithWaitingReader) {
  HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO | QUE_CONVERT_ADDRESS, "\\QUEUES\\TEST\\FIFO.QUE"), NO_ERROR);
  HQUEUE dup;
  EXPECT_EQ(DosCreateQueue(&dup, QUE_FIFO, "\\queues\\test\\fifo.que"), ERROR_QUE_DUPLICATE);
  EXPECT_EQ(DosCreateQueue(&dup, QUE_FIFO, "NOPREFIX"), ERROR_QUE_INVALID_NAME);

  REQUESTDATA req;
  ULONG cb;
  PVOID pv;
  BYTE prio;
  EXPECT_EQ(DosReadQueue(hq, &req, &cb, &pv, 0, DCWW_NOWAIT, &prio, 0), ERROR_QUE_EMPTY);
  static char data[3] = {'a', 'b', 'c'};
  std::thread writer([hq] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (ULONG i = 0; i < 3; ++i) DosWriteQueue(hq, 10 + i, 1, &data[i], 0);
  });
  for (ULONG i = 0; i < 3; ++i) {
    ASSERT_EQ(DosReadQueue(hq, &req, &cb, &pv, 0, DCWW_WAIT, &prio, 0), NO_ERROR);
    EXPECT_EQ(req.ulData, 10 + i);
    EXPECT_EQ(pv, &data[i]);
  }
  writer.join();
  EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
  EXPECT_EQ(DosCloseQueue(hq), ERROR_QUE_INVALID_HANDLE);
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, "\\QUEUES\\TEST\\FIFO.QUE"), NO_ERROR);  // name free again
  EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
}

TEST(DosQueues, AReaderWaitingOnTheQueueCanBeKilled) {
  static HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, "\\QUEUES\\TEST\\KILL.QUE"), NO_ERROR);
  struct Reader {
    static void Run(ULONG) {
      REQUESTDATA req;
      ULONG cb;
      PVOID pv;
      g_started = true;
      DosReadQueue(hq, &req, &cb, &pv, 0, DCWW_WAIT, nullptr, 0);
      g_seen = 7;
    }
  };
  g_started = false;
  g_seen = 0;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, Reader::Run, 0, 0, 0), NO_ERROR);
  WaitUntil(g_started);
  // Give it time to reach the wait: the case under test is a kill there (a kill
  // on the way in is the test above, which TSan builds skip).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  EXPECT_EQ(g_seen, 0u);
  EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
}

TEST(DosSessions, EndOfASessionArrivesOnItsQueue) {
  const char *queue = "\\QUEUES\\TEST\\END.QUE";
  HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO | QUE_CONVERT_ADDRESS, queue), NO_ERROR);
  STARTDATA sd = Start("exit 3", queue);
  ULONG id = 0;
  PID pid = 0;
  ASSERT_EQ(DosStartSession(&sd, &id, &pid), NO_ERROR);
  EXPECT_NE(id, 0u);
  SESSIONEND end = ReadEnd(hq);
  EXPECT_EQ(end.idSession, id);
  EXPECT_EQ(end.usResult, 3);
  EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_SESSION_NOT_FOUND);  // over
  DosCloseQueue(hq);
}

TEST(DosSessions, ArgumentsPassUnchangedAndStandardInputIsEmpty) {
  TempDir dir;
  std::string out = dir.File("argv.txt"), in = dir.File("stdin.txt");
  const char *queue = "\\QUEUES\\TEST\\ARGS.QUE";
  HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, queue), NO_ERROR);
  char q[512];
  ASSERT_EQ(DosQuoteArgument(out.c_str(), q, sizeof q), NO_ERROR);
  std::string inputs = std::string("args ") + q + " ?D   \"a b\" $HOME;rm `x` *";
  STARTDATA sd = Start(inputs.c_str(), queue);
  ULONG id;
  ASSERT_EQ(DosStartSession(&sd, &id, nullptr), NO_ERROR);
  EXPECT_EQ(ReadEnd(hq).usResult, 0);
  EXPECT_EQ(ReadFile(out), "?D\na b\n$HOME;rm\n`x`\n*\n");

  ASSERT_EQ(DosQuoteArgument(in.c_str(), q, sizeof q), NO_ERROR);
  inputs = std::string("stdin ") + q;
  sd = Start(inputs.c_str(), queue);
  ASSERT_EQ(DosStartSession(&sd, &id, nullptr), NO_ERROR);
  EXPECT_EQ(ReadEnd(hq).usResult, 0);
  EXPECT_EQ(ReadFile(in), "");
  DosCloseQueue(hq);
}

TEST(DosSessions, StopEndsASessionEarlyEvenOneIgnoringTerm) {
  const char *queue = "\\QUEUES\\TEST\\STOP.QUE";
  HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, queue), NO_ERROR);
  TempDir dir;
  std::string ready = dir.File("ready");
  struct Row {
    std::string inputs;
    int signal;
  } rows[] = {{"hang", SIGTERM}, {"stubborn " + ready, SIGKILL}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.inputs);
    STARTDATA sd = Start(row.inputs.c_str(), queue);
    ULONG id;
    ASSERT_EQ(DosStartSession(&sd, &id, nullptr), NO_ERROR);
    if (row.signal == SIGKILL)  // let it ignore TERM first
      while (!std::filesystem::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    SESSIONEND end = ReadEnd(hq);
    EXPECT_EQ(end.idSession, id);
    EXPECT_EQ(end.usResult, 0x8000 | row.signal);
  }
  DosCloseQueue(hq);
}

TEST(DosSessions, ChildrenDoNotOutliveTheProgram) {
  TempDir dir;
  std::string ready = dir.File("ready");
  std::string command = std::string(OS2_TEST_PARENT) + " " + OS2_TEST_CHILD + " " + ready;
  ASSERT_EQ(system(command.c_str()), 0);
  int pid = 0;
  if (FILE *f = fopen(ready.c_str(), "r")) {
    EXPECT_EQ(fscanf(f, "%d", &pid), 1);
    fclose(f);
  }
  ASSERT_GT(pid, 0);
  // Killed at the program's exit: gone, or a zombie until its new parent reaps it.
  auto gone = [pid] {
    std::string stat;
    if (FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
      char buf[512] = {};
      stat = fgets(buf, sizeof buf, f) ? buf : "";
      fclose(f);
    }
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
  };
  for (int i = 0; i < 200 && !gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(gone()) << "the stubborn child outlived the program";
  if (!gone()) kill(pid, SIGKILL);
}

TEST(DosSessions, AProgramThatCannotStartFailsAndWritesNoElement) {
  const char *queue = "\\QUEUES\\TEST\\FAIL.QUE";
  HQUEUE hq;
  ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, queue), NO_ERROR);
  TempDir dir;
  std::string missing = dir.File("no-such-program");
  STARTDATA sd = Start("", queue);
  sd.PgmName = missing.data();
  ULONG id = 0;
  EXPECT_EQ(DosStartSession(&sd, &id, nullptr), ERROR_FILE_NOT_FOUND);
  sd.PgmName = const_cast<PSZ>("");
  EXPECT_EQ(DosStartSession(&sd, &id, nullptr), ERROR_FILE_NOT_FOUND);
  sd = Start("exit 0", "\\QUEUES\\TEST\\NOBODY.QUE");
  EXPECT_EQ(DosStartSession(&sd, &id, nullptr), ERROR_QUE_NAME_NOT_EXIST);
  REQUESTDATA req;
  ULONG cb;
  PVOID pv;
  EXPECT_EQ(DosReadQueue(hq, &req, &cb, &pv, 0, DCWW_NOWAIT, nullptr, 0), ERROR_QUE_EMPTY);
  DosCloseQueue(hq);
}
