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

namespace {

bool IsStandardStream(const char *pszPath) { return !pszPath || std::strcmp(pszPath, "-") == 0; }

// One read call moves at most about 2 GiB on Linux: bigger requests are cut.
constexpr size_t cbReadMax = 1u << 30;

mode_t NewFileMode()
{
    const mode_t umaskOld = umask(0);
    umask(umaskOld);
    return 0666 & ~umaskOld;
}

// A file only we can see, in the directory of sTarget: O_TMPFILE where the
// file system has it, else a named one.
int CreateHidden(CliOutput *pOut, const std::string &sDir)
{
    int fd = open(sDir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    pOut->sTemp = sDir + "/.quenrick-XXXXXX";
    fd = mkostemp(pOut->sTemp.data(), O_CLOEXEC);
    if (fd < 0)
        pOut->sTemp.clear();
    return fd;
}

}  // namespace

namespace {
char szLastError[1024];
}

void CliError(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLastError, sizeof szLastError, pszFormat, args);
    va_end(args);
    std::fprintf(stderr, "quenrick: %s\n", szLastError);
}

const char *CliLastError(void) { return szLastError; }

const char *CliDisplayName(const char *pszPath, bool fOutput)
{
    if (IsStandardStream(pszPath))
        return fOutput ? "standard output" : "standard input";
    return pszPath;
}

int CliOpenInput(const char *pszPath, CliInput *pIn)
{
    *pIn = CliInput{};
    pIn->pszName = CliDisplayName(pszPath, false);
    pIn->fd = IsStandardStream(pszPath) ? STDIN_FILENO : open(pszPath, O_RDONLY | O_CLOEXEC);
    if (pIn->fd < 0) {
        CliError("cannot open %s: %s", pIn->pszName, std::strerror(errno));
        return 1;
    }
    return 0;
}

namespace {

// One read from wherever the input's next bytes are.
ssize_t ReadOnce(CliInput *pIn, char *p, size_t cb)
{
    if (cb > cbReadMax)
        cb = cbReadMax;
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

int CliOpenOutput(const char *pszPath, CliOutput *pOut)
{
    *pOut = CliOutput{};
    pOut->pszName = CliDisplayName(pszPath, true);
    if (IsStandardStream(pszPath)) {
        pOut->fd = STDOUT_FILENO;
        return 0;
    }
    struct stat st;
    const bool fExists = stat(pszPath, &st) == 0;
    struct stat stOut;
    // A name for our own standard output (/dev/stdout, /proc/self/fd/1) is
    // written through it, whatever it leads to.
    if (fExists && fstat(STDOUT_FILENO, &stOut) == 0 && st.st_dev == stOut.st_dev && st.st_ino == stOut.st_ino) {
        pOut->fd = STDOUT_FILENO;
        return 0;
    }
    if (fExists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            CliError("cannot write %s: %s", pszPath, std::strerror(EISDIR));
            return 1;
        }
        pOut->fd = open(pszPath, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (pOut->fd < 0) {
            CliError("cannot open %s: %s", pszPath, std::strerror(errno));
            return 1;
        }
        pOut->fOwnFd = true;
        return 0;
    }

    // The target of a link is replaced, so the link stays.
    pOut->sTarget = pszPath;
    struct stat stLink;
    if (lstat(pszPath, &stLink) == 0 && S_ISLNK(stLink.st_mode)) {
        if (char *pszReal = realpath(pszPath, nullptr)) {
            pOut->sTarget = pszReal;
            std::free(pszReal);
        }
    }
    const size_t offSlash = pOut->sTarget.rfind('/');
    const std::string sDir = offSlash == std::string::npos ? "." : offSlash == 0 ? "/" : pOut->sTarget.substr(0, offSlash);
    pOut->fd = CreateHidden(pOut, sDir);
    if (pOut->fd < 0) {
        CliError("cannot create a file beside %s: %s", pszPath, std::strerror(errno));
        return 1;
    }
    pOut->fOwnFd = pOut->fReplace = true;
    if (fchmod(pOut->fd, fExists ? st.st_mode & 07777 : NewFileMode()) != 0) {
        CliError("cannot set the mode of %s: %s", pszPath, std::strerror(errno));
        CliAbortOutput(pOut);
        return 1;
    }
    return 0;
}

void CliMemoryOutput(const char *pszName, std::string *ps, CliOutput *pOut)
{
    *pOut = CliOutput{};
    pOut->pszName = pszName;
    pOut->psMemory = ps;
}

int CliWrite(CliOutput *pOut, const char *p, size_t cb)
{
    if (pOut->psMemory) {
        pOut->psMemory->append(p, cb);
        pOut->cbWritten += cb;
        return 0;
    }
    while (cb > 0) {
        const ssize_t cbWritten = write(pOut->fd, p, cb < cbReadMax ? cb : cbReadMax);
        if (cbWritten < 0) {
            if (errno == EINTR)
                continue;
            CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
            return 1;
        }
        p += cbWritten;
        cb -= static_cast<size_t>(cbWritten);
        pOut->cbWritten += static_cast<uint64_t>(cbWritten);
    }
    return 0;
}

int CliCommitOutput(CliOutput *pOut)
{
    if (!pOut->fReplace) {
        const int fd = pOut->fd;
        pOut->fd = -1;
        // A close can report what a device did not take.
        if (pOut->fOwnFd && close(fd) != 0) {
            CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // A hidden file gets a name only now, under which it replaces the target.
    if (pOut->sTemp.empty()) {
        char szFdPath[64];
        std::snprintf(szFdPath, sizeof szFdPath, "/proc/self/fd/%d", pOut->fd);
        const size_t offSlash = pOut->sTarget.rfind('/');
        for (int iTry = 0; iTry < 100 && pOut->sTemp.empty(); ++iTry) {
            std::string sName = (offSlash == std::string::npos ? std::string() : pOut->sTarget.substr(0, offSlash + 1)) +
                                ".quenrick-" + std::to_string(getpid()) + "-" + std::to_string(iTry);
            if (linkat(pOut->fd, "", AT_FDCWD, sName.c_str(), AT_EMPTY_PATH) == 0 ||
                ((errno == ENOENT || errno == EPERM) &&
                 linkat(AT_FDCWD, szFdPath, AT_FDCWD, sName.c_str(), AT_SYMLINK_FOLLOW) == 0))
                pOut->sTemp = sName;
            else if (errno != EEXIST)
                break;
        }
        if (pOut->sTemp.empty()) {
            CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
            CliAbortOutput(pOut);
            return 1;
        }
    }
    if (close(pOut->fd) != 0 || rename(pOut->sTemp.c_str(), pOut->sTarget.c_str()) != 0) {
        pOut->fd = -1;
        CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
        CliAbortOutput(pOut);
        return 1;
    }
    pOut->fd = -1;
    pOut->fReplace = false;
    return 0;
}

void CliAbortOutput(CliOutput *pOut)
{
    if (pOut->fd >= 0 && pOut->fOwnFd)
        close(pOut->fd);
    pOut->fd = -1;
    if (pOut->fReplace && !pOut->sTemp.empty())
        unlink(pOut->sTemp.c_str());
    pOut->fReplace = false;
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
            CliError("%s holds a NUL byte at offset %zu; text with NUL bytes cannot be converted", in.pszName,
                     cch + static_cast<size_t>(static_cast<const char *>(pNul) - (pBlock + cch)));
            iExit = 2;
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
            CliError("%s holds a NUL byte at offset %llu; text with NUL bytes cannot be converted", pIn->pszName,
                     static_cast<unsigned long long>(off + static_cast<uint64_t>(static_cast<const char *>(pNul) - abPiece)));
            return 2;
        }
    }
    return 0;
}
