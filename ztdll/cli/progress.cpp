#include "ztdll/cli/progress.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ztdll/cli/io.h"

namespace {

constexpr double dShowAfter = 1.0;    // seconds of work before the line appears
constexpr double dRedrawEvery = 0.2;  // on a terminal; elsewhere a line a second
constexpr double dLogEvery = 1.0;

// The thread that began it draws and clears; others only count bytes.
struct Progress {
    bool fOn = false;
    bool fTerminal = false;
    bool fShown = false;  // a line stands on the terminal now
    int cFiles = 0, cDone = 0;
    uint64_t cbTotal = 0;
    double dStart = 0, dLast = 0;
    std::thread::id idOwner;
};
Progress progress;
std::atomic<uint64_t> cbDone{0};

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void FormatLeft(double dSeconds, char *psz, size_t cb)
{
    const unsigned long ul = static_cast<unsigned long>(dSeconds + 0.5);
    if (ul < 60)
        std::snprintf(psz, cb, ", %lu s left", ul);
    else if (ul < 3600)
        std::snprintf(psz, cb, ", %lu:%02lu left", ul / 60, ul % 60);
    else
        std::snprintf(psz, cb, ", %lu:%02lu:%02lu left", ul / 3600, ul / 60 % 60, ul % 60);
}

void Draw(double dNow)
{
    Progress &p = progress;
    const double dElapsed = dNow - p.dStart;
    const uint64_t cbNow = cbDone.load(std::memory_order_relaxed);
    const double dRate = dElapsed > 0 ? static_cast<double>(cbNow) / dElapsed : 0;
    char szFiles[48] = "", szBytes[64], szLeft[32] = "";
    if (p.cFiles > 1)
        std::snprintf(szFiles, sizeof szFiles, "%d of %d files, ", p.cDone, p.cFiles);
    if (p.cbTotal)
        std::snprintf(szBytes, sizeof szBytes, "%.1f of %.1f MB", cbNow / 1e6, p.cbTotal / 1e6);
    else
        std::snprintf(szBytes, sizeof szBytes, "%.1f MB", cbNow / 1e6);
    if (p.cbTotal > cbNow && dRate > 0)
        FormatLeft(static_cast<double>(p.cbTotal - cbNow) / dRate, szLeft, sizeof szLeft);
    char szLine[200];
    int cch =
        std::snprintf(szLine, sizeof szLine, "quenrick: %s%s, %.1f MB/s%s", szFiles, szBytes, dRate / 1e6, szLeft);
    if (p.fTerminal) {
        // A line wider than the terminal would wrap, and a wrapped line cannot be cleared.
        winsize ws;
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && cch >= ws.ws_col)
            cch = ws.ws_col - 1;
        std::fprintf(stderr, "\r%.*s\033[K", cch, szLine);
        p.fShown = true;
    } else {
        std::fprintf(stderr, "%s\n", szLine);
    }
    std::fflush(stderr);
    p.dLast = dNow;
}

void Tick()
{
    if (std::this_thread::get_id() != progress.idOwner || !progress.fOn)
        return;
    const double dNow = Now();
    if (dNow - progress.dStart < dShowAfter)
        return;
    if (progress.dLast && dNow - progress.dLast < (progress.fTerminal ? dRedrawEvery : dLogEvery))
        return;
    Draw(dNow);
}

}  // namespace

void CliProgressBegin(CliProgress mode, bool fStdoutText, int cFiles, uint64_t cbTotal)
{
    progress = Progress{};
    progress.idOwner = std::this_thread::get_id();
    cbDone.store(0, std::memory_order_relaxed);
    const bool fTerminal = isatty(STDERR_FILENO) == 1;
    // Text going to the same terminal would be broken into by the line.
    const bool fStdoutTerminal = fStdoutText && isatty(STDOUT_FILENO) == 1;
    progress.fOn = mode == PROGRESS_ON || (mode == PROGRESS_AUTO && fTerminal && !fStdoutTerminal);
    progress.fTerminal = fTerminal;
    progress.cFiles = cFiles;
    progress.cbTotal = cbTotal;
    progress.dStart = Now();
}

uint64_t CliInputsSize(int cFiles, char *const *ppszFiles)
{
    uint64_t cb = 0;
    for (int i = 0; i < cFiles; ++i) {
        // What cannot be read (a directory, a missing file) adds nothing.
        struct stat st;
        if (!CliIsStandardStream(ppszFiles[i]) && (stat(ppszFiles[i], &st) != 0 || S_ISDIR(st.st_mode)))
            continue;
        if (CliIsStandardStream(ppszFiles[i]) || !S_ISREG(st.st_mode))
            return 0;
        cb += static_cast<uint64_t>(st.st_size);
    }
    return cb;
}

void CliProgressCount(uint64_t cb)
{
    cbDone.fetch_add(cb, std::memory_order_relaxed);
    Tick();
}

void CliProgressTick() { Tick(); }

void CliProgressFileDone()
{
    ++progress.cDone;
    Tick();
}

void CliProgressClear()
{
    if (std::this_thread::get_id() != progress.idOwner || !progress.fShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progress.fShown = false;
    progress.dLast = 0;  // drawn again at the next count
}

void CliProgressClearFor(int fd)
{
    if (std::this_thread::get_id() == progress.idOwner && progress.fShown && isatty(fd) == 1)
        CliProgressClear();
}

void CliProgressEnd()
{
    CliProgressClear();
    progress.fOn = false;
}
