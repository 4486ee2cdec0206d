#include "ztdll/cli/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/workbuf.h"
#include "ztdll/cli/progress.h"

bool CliIsStandardStream(const char *pszPath) { return !pszPath || std::strcmp(pszPath, "-") == 0; }

namespace {
char szLastError[1024];
}

void CliError(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLastError, sizeof szLastError, pszFormat, args);
    va_end(args);
    CliProgressClear();
    std::fprintf(stderr, "quenrick: %s\n", szLastError);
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
    return 0;
}

bool CliRewindInput(CliInput *pIn)
{
    if (pIn->pMemory || pIn->fdSpool >= 0 || lseek(pIn->fd, 0, SEEK_SET) != 0) {
        CliError("cannot read %s a second time", pIn->pszName);
        return false;
    }
    pIn->cbRead = 0;
    pIn->fEnd = pIn->fSourceEnd = false;
    return true;
}

namespace {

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
    if (pIn->fdSpool >= 0) {
        if (pIn->cbSpool > 0) {
            const ssize_t cbGot = read(pIn->fdSpool, p, cb < pIn->cbSpool ? cb : pIn->cbSpool);
            if (cbGot > 0)
                pIn->cbSpool -= static_cast<uint64_t>(cbGot);
            if (cbGot != 0)
                return cbGot;
        }
        close(pIn->fdSpool);
        pIn->fdSpool = -1;
    }
    if (pIn->fSourceEnd)
        return 0;
    const ssize_t cbGot = read(pIn->fd, p, cb);
    if (cbGot == 0)
        pIn->fSourceEnd = true;
    return cbGot;
}

}  // namespace

long long CliRead(CliInput *pIn, char *p, size_t cb)
{
    size_t cbDone = 0;
    while (cbDone < cb && !pIn->fEnd) {
        const ssize_t cbGot = ReadOnce(pIn, p + cbDone, cb - cbDone);
        if (cbGot < 0) {
            if (errno == EINTR)
                continue;
            CliError("cannot read %s at byte offset %llu: %s", pIn->pszName,
                     static_cast<unsigned long long>(pIn->cbRead), std::strerror(errno));
            return -1;
        }
        if (cbGot == 0 && pIn->fSourceEnd && pIn->fdSpool < 0)
            pIn->fEnd = true;
        cbDone += static_cast<size_t>(cbGot);
        pIn->cbRead += static_cast<uint64_t>(cbGot);
    }
    if (!pIn->pMemory && pIn->cbRead > pIn->cbCounted) {
        CliProgressCount(pIn->cbRead - pIn->cbCounted);
        pIn->cbCounted = pIn->cbRead;
    }
    return static_cast<long long>(cbDone);
}

void CliMemoryInput(const char *pszName, const char *p, size_t cb, CliInput *pIn)
{
    *pIn = CliInput{};
    pIn->pszName = pszName;
    pIn->pMemory = p ? p : "";
    pIn->cbMemory = cb;
}

int CliLookAhead(CliInput *pIn, char *pScratch, size_t cbScratch,
                 long long (*pfnLook)(void *, const char *, size_t, bool), void *pv)
{
    if (pIn->pMemory) {
        const long long cbTaken = pfnLook(pv, pIn->pMemory, pIn->cbMemory, true);
        return cbTaken == -2 ? 1 : 0;
    }
    struct stat st;
    const off_t offStart = fstat(pIn->fd, &st) == 0 && S_ISREG(st.st_mode) ? lseek(pIn->fd, 0, SEEK_CUR) : -1;
    int fdSpool = -1;
    if (offStart < 0) {
        const char *pszTmp = std::getenv("TMPDIR");
        fdSpool = open(pszTmp && *pszTmp ? pszTmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fdSpool < 0) {
            CliError("cannot make a spool file to read %s ahead: %s", pIn->pszName, std::strerror(errno));
            return 1;
        }
    }
    const uint64_t cbReadBefore = pIn->cbRead;
    size_t cbHeld = 0;
    int iExit = 0;
    for (;;) {
        const long long cbGot = CliRead(pIn, pScratch + cbHeld, cbScratch - cbHeld);
        if (cbGot < 0) {
            iExit = 1;
            break;
        }
        if (fdSpool >= 0) {
            CliOutput spool;
            spool.fd = fdSpool;
            spool.pszName = "the spool file";
            if (CliWrite(&spool, pScratch + cbHeld, static_cast<size_t>(cbGot))) {
                iExit = 1;
                break;
            }
        }
        cbHeld += static_cast<size_t>(cbGot);
        const long long cbTaken = pfnLook(pv, pScratch, cbHeld, pIn->fEnd);
        if (cbTaken == -2)
            iExit = 1;
        if (cbTaken < 0 || pIn->fEnd)
            break;
        std::memmove(pScratch, pScratch + cbTaken, cbHeld - static_cast<size_t>(cbTaken));
        cbHeld -= static_cast<size_t>(cbTaken);
    }
    if (iExit) {
        if (fdSpool >= 0)
            close(fdSpool);
        return iExit;
    }
    if (offStart >= 0) {
        if (lseek(pIn->fd, offStart, SEEK_SET) < 0) {
            CliError("cannot read %s again: %s", pIn->pszName, std::strerror(errno));
            return 1;
        }
        pIn->fSourceEnd = false;
    } else {
        pIn->cbSpool = pIn->cbRead - cbReadBefore;
        if (lseek(fdSpool, 0, SEEK_SET) < 0) {
            close(fdSpool);
            return 1;
        }
        pIn->fdSpool = fdSpool;
    }
    pIn->cbRead = cbReadBefore;
    pIn->fEnd = false;
    return 0;
}

void CliCloseInput(CliInput *pIn)
{
    if (pIn->fdSpool >= 0)
        close(pIn->fdSpool);
    pIn->fdSpool = -1;
    if (pIn->fd > STDIN_FILENO)
        close(pIn->fd);
    pIn->fd = -1;
}

int CliReadText(const char *pszPath, unsigned usKind, bool, CliText *pText)
{
    *pText = CliText{};
    CliInput in;
    if (CliOpenInput(pszPath, &in))
        return 1;
    const int iExit = CliReadInput(&in, pText, usKind);
    CliCloseInput(&in);
    return iExit;
}

int CliReadInput(CliInput *pIn, CliText *pText, unsigned usKind)
{
    CliInput &in = *pIn;
    *pText = CliText{};
    size_t cbBlock = 1u << 20, cch = 0;
    char *pBlock = static_cast<char *>(std::malloc(cbBlock));
    bool fMemory = pBlock != nullptr;
    int iExit = fMemory ? 0 : 1;
    while (iExit == 0 && !in.fEnd) {
        if (cch + 1 == cbBlock) {
            char *pGrown = static_cast<char *>(std::realloc(pBlock, cbBlock * 2));
            if (!pGrown) {
                fMemory = false;
                iExit = 1;
                break;
            }
            pBlock = pGrown;
            cbBlock *= 2;
        }
        const long long cb = CliRead(&in, pBlock + cch, cbBlock - 1 - cch);
        if (cb < 0)
            iExit = 1;
        else if (const void *pNul = std::memchr(pBlock + cch, 0, static_cast<size_t>(cb))) {
            iExit = CliRefuseNul(in.pszName, cch + static_cast<size_t>(static_cast<const char *>(pNul) - (pBlock + cch)));
        } else
            cch += static_cast<size_t>(cb);
    }
    const WorkBufferLayout layout = LayoutWorkBuffer(usKind, cch);
    if (iExit == 0 && layout.cbBuffer > cbBlock) {
        char *pGrown = static_cast<char *>(std::realloc(pBlock, layout.cbBuffer));
        if (pGrown) {
            pBlock = pGrown;
            cbBlock = layout.cbBuffer;
        } else {
            fMemory = false;
            iExit = 1;
        }
    }
    if (iExit) {
        if (!fMemory)
            CliError("not enough memory for %s", in.pszName);
        std::free(pBlock);
        return iExit;
    }
    char *pszSource = pBlock + layout.offSource;
    std::memmove(pszSource, pBlock, cch);
    pszSource[cch] = '\0';
    *pText = CliText{pBlock, cbBlock, pszSource, cch};
    return 0;
}

void CliFreeText(CliText *pText)
{
    std::free(pText->pBuffer);
    *pText = CliText{};
}

int CliWriteText(const char *pszPath, const char *pText, size_t cch, bool)
{
    CliOutput out;
    if (CliOpenOutput(pszPath, &out))
        return 1;
    if (CliWrite(&out, pText, cch)) {
        CliAbortOutput(&out);
        return 1;
    }
    return CliCommitOutput(&out);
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
