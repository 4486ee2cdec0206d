#include "ztdll/cli/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ztdll/cli/overlap.h"
#include "ztdll/cli/progress.h"

bool CliIsStandardStream(const char *pszPath) { return !pszPath || std::strcmp(pszPath, "-") == 0; }

namespace {

thread_local char szLastError[1024];
thread_local CliMessages *pCaptured = nullptr;

void PutLine(int fd, const char *pszLine)
{
    if (pCaptured) {
        pCaptured->aLines.emplace_back(fd, pszLine);
        return;
    }
    if (fd == STDERR_FILENO) {
        CliProgressClear();
        std::fputs(pszLine, stderr);
    } else {
        CliProgressClearFor(STDOUT_FILENO);
        std::fputs(pszLine, stdout);
    }
}

}  // namespace

void CliError(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLastError, sizeof szLastError, pszFormat, args);
    va_end(args);
    const std::string sLine = std::string("quenrick: ") + szLastError + "\n";
    PutLine(STDERR_FILENO, sLine.c_str());
}

void CliSay(int fd, const char *pszFormat, ...)
{
    char szLine[4096];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLine, sizeof szLine, pszFormat, args);
    va_end(args);
    PutLine(fd, szLine);
}

void CliCaptureMessages(CliMessages *pMessages) { pCaptured = pMessages; }

void CliPrintMessages(const CliMessages &messages)
{
    for (const auto &[fd, sLine] : messages.aLines)
        PutLine(fd, sLine.c_str());
}

int CliRefuseNul(const char *pszName, uint64_t off, const char *pszNote)
{
    CliError("%s holds a NUL byte at offset %llu; text with NUL bytes cannot be converted%s", pszName,
             static_cast<unsigned long long>(off), pszNote);
    return 2;
}

const char *CliLastError(void) { return szLastError; }

const char *CliDisplayName(const char *pszPath, bool fOutput)
{
    if (CliIsStandardStream(pszPath))
        return fOutput ? "standard output" : "standard input";
    return pszPath;
}

int CliOpenInput(const char *pszPath, CliInput *pIn, bool fKeepTimes)
{
    *pIn = CliInput{};
    pIn->pszName = CliDisplayName(pszPath, false);
    if (CliIsStandardStream(pszPath))
        pIn->fd = STDIN_FILENO;
    else if (!fKeepTimes || (pIn->fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NOATIME)) < 0)
        pIn->fd = open(pszPath, O_RDONLY | O_CLOEXEC);  // O_NOATIME is for the file's owner only
    if (pIn->fd < 0) {
        CliError("cannot open %s: %s", pIn->pszName, std::strerror(errno));
        return 1;
    }
    struct stat st;
    if (fstat(pIn->fd, &st) == 0 && S_ISREG(st.st_mode))
        pIn->cbSize = static_cast<uint64_t>(st.st_size);
    return 0;
}

bool CliRewindInput(CliInput *pIn)
{
    if (pIn->pAhead) {
        CliStopAhead(pIn->pAhead);
        pIn->pAhead = nullptr;
    }
    if (pIn->pMemory || lseek(pIn->fd, 0, SEEK_SET) != 0) {
        CliError("cannot read %s a second time", pIn->pszName);
        return false;
    }
    pIn->cbRead = 0;
    pIn->fEnd = pIn->fSourceEnd = false;
    return true;
}

namespace {

// Bytes of input a piece holds by default, and the bounds of
// QUENRICK_PIECE_SIZE, which tests make small so that pieces are cut
// everywhere. Of 128 KiB to 1 MiB, 256 and 512 KiB ran fastest (the slots
// read ahead are pieces too); the buffers of the step that grows its text
// fivefold stay far below the memory bound.
constexpr size_t cbPieceDefault = 512u << 10;
constexpr size_t cbPieceMin = 64;
constexpr size_t cbPieceMax = 1u << 20;
// A file of this many pieces or more is read ahead.
constexpr uint64_t cPiecesAhead = 8;

void StartAheadForLarge(CliInput *pIn)
{
    const size_t cbPiece = CliPieceSize();
    if (!pIn->pAhead && pIn->fd >= 0 && !pIn->pMemory && !pIn->fSourceEnd && pIn->cbSize >= cPiecesAhead * cbPiece)
        pIn->pAhead = CliStartAhead(pIn->fd, cbPiece);
}

// One read from wherever the input's next bytes are.
ssize_t ReadOnce(CliInput *pIn, char *p, size_t cb)
{
    if (cb > cbCliIoMax)
        cb = cbCliIoMax;
    if (pIn->cbMemory > 0 || pIn->pMemory) {
        const size_t cbTaken = cb < pIn->cbMemory ? cb : pIn->cbMemory;
        std::memcpy(p, pIn->pMemory, cbTaken);
        pIn->pMemory += cbTaken;
        pIn->cbMemory -= cbTaken;
        if (cbTaken == 0)
            pIn->fSourceEnd = true;
        return static_cast<ssize_t>(cbTaken);
    }
    if (pIn->fSourceEnd)
        return 0;
    const ssize_t cbGot = pIn->pAhead ? CliAheadRead(pIn->pAhead, p, cb) : read(pIn->fd, p, cb);
    if (cbGot == 0)
        pIn->fSourceEnd = true;
    return cbGot;
}

int ReportReadError(const CliInput *pIn)
{
    CliError("cannot read %s at byte offset %llu: %s", pIn->pszName, static_cast<unsigned long long>(pIn->cbRead),
             std::strerror(errno));
    return -1;
}

void CountRead(CliInput *pIn)
{
    if (!pIn->pMemory && pIn->cbRead > pIn->cbCounted) {
        CliProgressCount(pIn->cbRead - pIn->cbCounted);
        pIn->cbCounted = pIn->cbRead;
    }
}

}  // namespace

unsigned CliProcessors()
{
    cpu_set_t set;
    const unsigned c = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                                   : std::thread::hardware_concurrency();
    return c == 0 ? 1 : c;
}

size_t CliPieceSize()
{
    if (const char *psz = std::getenv("QUENRICK_PIECE_SIZE")) {
        const unsigned long long cb = std::strtoull(psz, nullptr, 10);
        if (cb >= cbPieceMin)
            return cb < cbPieceMax ? static_cast<size_t>(cb) : cbPieceMax;
    }
    return cbPieceDefault;
}

long long CliRead(CliInput *pIn, char *p, size_t cb)
{
    StartAheadForLarge(pIn);
    size_t cbDone = 0;
    while (cbDone < cb && !pIn->fEnd) {
        const ssize_t cbGot = ReadOnce(pIn, p + cbDone, cb - cbDone);
        if (cbGot < 0) {
            if (errno == EINTR)
                continue;
            return ReportReadError(pIn);
        }
        if (cbGot == 0 && pIn->fSourceEnd)
            pIn->fEnd = true;
        cbDone += static_cast<size_t>(cbGot);
        pIn->cbRead += static_cast<uint64_t>(cbGot);
    }
    CountRead(pIn);
    return static_cast<long long>(cbDone);
}

long long CliReadAt(CliInput *pIn, char *p, size_t cb, char **pp)
{
    StartAheadForLarge(pIn);
    *pp = p;
    if (!pIn->pAhead)
        return CliRead(pIn, p, cb);
    if (pIn->fEnd || cb == 0)
        return 0;
    const ssize_t cbGot = CliAheadView(pIn->pAhead, cb < cbCliIoMax ? cb : cbCliIoMax, pp);
    if (cbGot < 0)
        return ReportReadError(pIn);
    if (cbGot == 0)
        pIn->fSourceEnd = pIn->fEnd = true;
    pIn->cbRead += static_cast<uint64_t>(cbGot);
    CountRead(pIn);
    return cbGot;
}

void CliMemoryInput(const char *pszName, const char *p, size_t cb, CliInput *pIn)
{
    *pIn = CliInput{};
    pIn->pszName = pszName;
    pIn->pMemory = p ? p : "";
    pIn->cbMemory = cb;
    pIn->cbSize = cb;
}

void CliCloseInput(CliInput *pIn)
{
    if (pIn->pAhead) {
        CliStopAhead(pIn->pAhead);
        pIn->pAhead = nullptr;
    }
    if (pIn->fd > STDIN_FILENO)
        close(pIn->fd);
    pIn->fd = -1;
}

int CliCheckText(CliInput *pIn)
{
    static char abPiece[256u << 10];
    while (!pIn->fEnd) {
        const uint64_t off = pIn->cbRead;
        const long long cb = CliRead(pIn, abPiece, sizeof abPiece);
        if (cb < 0)
            return 1;
        if (const void *pNul = std::memchr(abPiece, 0, static_cast<size_t>(cb))) {
            return CliRefuseNul(pIn->pszName, off + static_cast<uint64_t>(static_cast<const char *>(pNul) - abPiece));
        }
    }
    return 0;
}
