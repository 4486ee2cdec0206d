// Outputs: a regular file is replaced only by a complete result, and the
// file that takes its place keeps what it was.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "ztdll/cli/io.h"
#include "ztdll/cli/overlap.h"
#include "ztdll/cli/progress.h"

namespace {

constexpr size_t cbCopyPiece = 256u << 10;
// A regular file is written behind once this many pieces have gone into it.
constexpr uint64_t cPiecesBeforeBehind = 2;

mode_t NewFileMode()
{
    const mode_t umaskOld = umask(0);
    umask(umaskOld);
    return 0666 & ~umaskOld;
}

std::string DirectoryOf(const std::string &sPath)
{
    const size_t offSlash = sPath.rfind('/');
    return offSlash == std::string::npos ? "." : offSlash == 0 ? "/" : sPath.substr(0, offSlash);
}

// A file only we can see, in sDir: O_TMPFILE where the file system has it,
// else a named one (*psTemp).
int CreateHidden(const std::string &sDir, std::string *psTemp)
{
    int fd = open(sDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    *psTemp = sDir + "/.quenrick-XXXXXX";
    fd = mkostemp(psTemp->data(), O_CLOEXEC);
    if (fd < 0)
        psTemp->clear();
    return fd;
}

// Gives a hidden file a name at last: the final one when it is free (then
// nothing ever stood beside it), else one beside it that the caller renames
// over the final one at once. 0, or -1 with errno.
int NameHidden(int fd, const std::string &sFinal, bool fFinalFree, std::string *psName)
{
    char szFdPath[64];
    std::snprintf(szFdPath, sizeof szFdPath, "/proc/self/fd/%d", fd);
    auto fnLink = [&](const std::string &sName) {
        // AT_EMPTY_PATH needs a capability; the /proc name does not.
        return linkat(fd, "", AT_FDCWD, sName.c_str(), AT_EMPTY_PATH) == 0 ||
               ((errno == ENOENT || errno == EPERM) &&
                linkat(AT_FDCWD, szFdPath, AT_FDCWD, sName.c_str(), AT_SYMLINK_FOLLOW) == 0);
    };
    if (fFinalFree) {
        if (fnLink(sFinal)) {
            *psName = sFinal;
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    const std::string sDir = DirectoryOf(sFinal);
    for (int iTry = 0; iTry < 100; ++iTry) {
        const std::string sName = sDir + "/.quenrick-" + std::to_string(getpid()) + "-" + std::to_string(iTry);
        if (fnLink(sName)) {
            *psName = sName;
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Owner and group, extended attributes (access lists among them) and mode of
// the file at fdFrom, on the file at fdTo. Where the owner or the group
// cannot be given, the file stays ours without the set-user-id and
// set-group-id bits, which would lend our rights to whoever runs it.
int KeepAttributes(int fdFrom, const struct stat &st, int fdTo, const char *pszName)
{
    mode_t mode = st.st_mode & 07777;
    if (fchown(fdTo, st.st_uid, st.st_gid) != 0) {
        const bool fGroup = fchown(fdTo, static_cast<uid_t>(-1), st.st_gid) == 0;
        if (st.st_uid != geteuid())
            mode &= ~(S_ISUID | S_ISGID);
        else if (!fGroup)
            mode &= ~S_ISGID;
    }
    const ssize_t cbNames = flistxattr(fdFrom, nullptr, 0);
    if (cbNames < 0 && errno != ENOTSUP) {
        CliError("cannot read the extended attributes of %s: %s", pszName, std::strerror(errno));
        return 1;
    }
    std::vector<char> abNames(cbNames > 0 ? static_cast<size_t>(cbNames) : 0);
    const ssize_t cbGot = cbNames > 0 ? flistxattr(fdFrom, abNames.data(), abNames.size()) : 0;
    if (cbGot < 0) {
        CliError("cannot read the extended attributes of %s: %s", pszName, std::strerror(errno));
        return 1;
    }
    std::vector<char> abValue;
    for (ssize_t off = 0; off < cbGot; off += static_cast<ssize_t>(std::strlen(&abNames[off])) + 1) {
        const char *pszAttr = &abNames[off];
        const ssize_t cbValue = fgetxattr(fdFrom, pszAttr, nullptr, 0);
        abValue.resize(cbValue > 0 ? static_cast<size_t>(cbValue) : 1);
        const ssize_t cbRead = cbValue >= 0 ? fgetxattr(fdFrom, pszAttr, abValue.data(), abValue.size()) : -1;
        if (cbRead < 0 || fsetxattr(fdTo, pszAttr, abValue.data(), static_cast<size_t>(cbRead), 0) != 0) {
            CliError("cannot keep the extended attribute %s of %s: %s", pszAttr, pszName, std::strerror(errno));
            return 1;
        }
    }
    // Last: an access list sets the mode's group bits, and chown clears the set-id bits.
    if (fchmod(fdTo, mode) != 0) {
        CliError("cannot set the mode of %s: %s", pszName, std::strerror(errno));
        return 1;
    }
    return 0;
}

// cb bytes from fdFrom into fdTo, both from offset 0.
int CopyBytes(int fdFrom, int fdTo, uint64_t cb)
{
    std::vector<char> ab(cbCopyPiece);
    for (uint64_t off = 0; off < cb;) {
        const size_t cbWant = cb - off < ab.size() ? static_cast<size_t>(cb - off) : ab.size();
        const ssize_t cbGot = pread(fdFrom, ab.data(), cbWant, static_cast<off_t>(off));
        if (cbGot <= 0) {
            if (cbGot < 0 && errno == EINTR)
                continue;
            if (cbGot == 0)
                errno = EIO;  // the file shrank under us
            return -1;
        }
        for (ssize_t cbPut = 0; cbPut < cbGot;) {
            const ssize_t cbWrote =
                pwrite(fdTo, ab.data() + cbPut, static_cast<size_t>(cbGot - cbPut), static_cast<off_t>(off) + cbPut);
            if (cbWrote < 0 && errno == EINTR)
                continue;
            if (cbWrote < 0)
                return -1;
            cbPut += cbWrote;
        }
        off += static_cast<uint64_t>(cbGot);
    }
    return 0;
}

// The target of a path that names a link, or the path itself. A link to
// nothing (or a loop of links) is refused: writing through it would make a
// file where the link points, or put a file in the link's place.
int ResolveTarget(const char *pszPath, CliOutput *pOut)
{
    pOut->sTarget = pszPath;
    struct stat stLink;
    if (lstat(pszPath, &stLink) != 0 || !S_ISLNK(stLink.st_mode))
        return 0;
    char *pszReal = realpath(pszPath, nullptr);
    if (!pszReal) {
        if (errno == ENOENT)
            CliError("cannot write %s: it is a symbolic link to nothing", pszPath);
        else
            CliError("cannot write %s: %s", pszPath, std::strerror(errno));
        return 1;
    }
    pOut->sTarget = pszReal;
    std::free(pszReal);
    return 0;
}

// The hidden file that will take the target's place, with what the target
// keeps; the target itself opened for writing, as the shell would open it.
int PrepareReplacement(CliOutput *pOut)
{
    const char *pszName = pOut->pszName;
    const bool fExists = pOut->stTarget.st_nlink > 0;
    if (fExists) {
        pOut->fdTarget = open(pOut->sTarget.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (pOut->fdTarget < 0) {
            CliError("cannot write %s: %s", pszName, std::strerror(errno));
            return 1;
        }
        pOut->fRewrite = pOut->stTarget.st_nlink > 1;
    }
    pOut->fd = CreateHidden(DirectoryOf(pOut->sTarget), &pOut->sTemp);
    if (pOut->fd < 0 && pOut->fRewrite) {
        // Only the file itself is written: its directory need not be writable.
        const char *pszTmp = std::getenv("TMPDIR");
        pOut->fd = CreateHidden(pszTmp && *pszTmp ? pszTmp : "/tmp", &pOut->sTemp);
    }
    if (pOut->fd < 0) {
        CliError("cannot create a file beside %s: %s", pszName, std::strerror(errno));
        CliAbortOutput(pOut);
        return 1;
    }
    pOut->fOwnFd = pOut->fReplace = true;
    // A file rewritten where it is keeps all it was by itself.
    int iExit = 0;
    if (fExists && !pOut->fRewrite) {
        iExit = KeepAttributes(pOut->fdTarget, pOut->stTarget, pOut->fd, pszName);
    } else if (!fExists && fchmod(pOut->fd, NewFileMode()) != 0) {
        CliError("cannot set the mode of %s: %s", pszName, std::strerror(errno));
        iExit = 1;
    }
    if (iExit)
        CliAbortOutput(pOut);
    return iExit;
}

// The old file under its backup name: another name of it where it is
// replaced, a copy of it where it is rewritten.
int KeepBackup(CliOutput *pOut)
{
    const std::string sBackup = pOut->sTarget + pOut->pszBackup;
    if (unlink(sBackup.c_str()) != 0 && errno != ENOENT) {
        CliError("cannot replace the backup %s: %s", sBackup.c_str(), std::strerror(errno));
        return 1;
    }
    if (!pOut->fRewrite) {
        if (link(pOut->sTarget.c_str(), sBackup.c_str()) == 0)
            return 0;
        CliError("cannot keep %s as %s: %s", pOut->pszName, sBackup.c_str(), std::strerror(errno));
        return 1;
    }
    std::string sTemp, sNamed;
    const int fdOld = open(pOut->sTarget.c_str(), O_RDONLY | O_CLOEXEC);
    const int fdCopy = fdOld < 0 ? -1 : CreateHidden(DirectoryOf(pOut->sTarget), &sTemp);
    int iExit = fdCopy < 0 || CopyBytes(fdOld, fdCopy, static_cast<uint64_t>(pOut->stTarget.st_size)) != 0;
    if (iExit)
        CliError("cannot keep %s as %s: %s", pOut->pszName, sBackup.c_str(), std::strerror(errno));
    else
        iExit = KeepAttributes(fdOld, pOut->stTarget, fdCopy, pOut->pszName);
    if (!iExit &&
        (sTemp.empty() ? NameHidden(fdCopy, sBackup, true, &sNamed) : rename(sTemp.c_str(), sBackup.c_str())) != 0) {
        CliError("cannot keep %s as %s: %s", pOut->pszName, sBackup.c_str(), std::strerror(errno));
        iExit = 1;
    }
    if (iExit && !sTemp.empty())
        unlink(sTemp.c_str());
    if (fdCopy >= 0)
        close(fdCopy);
    if (fdOld >= 0)
        close(fdOld);
    return iExit;
}

// The complete result copied into the file itself, so that every name of it
// sees the result: the room for it taken first, so that a full disk stops
// the copy before it starts.
int RewriteTarget(CliOutput *pOut)
{
    const off_t cb = static_cast<off_t>(pOut->cbWritten);
    if (cb > pOut->stTarget.st_size && fallocate(pOut->fdTarget, FALLOC_FL_KEEP_SIZE, 0, cb) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
        return 1;
    }
    if (CopyBytes(pOut->fd, pOut->fdTarget, pOut->cbWritten) != 0 || ftruncate(pOut->fdTarget, cb) != 0) {
        CliError("cannot write %s: %s; it may now hold part of the result", pOut->pszName, std::strerror(errno));
        return 1;
    }
    return 0;
}

// The hidden file takes the target's place: named and renamed with nothing
// else in between, the signals that can be held held meanwhile, so that no
// copy of the result is ever left beside the target.
int PutInPlace(CliOutput *pOut)
{
    // The data written out first: then naming and renaming have no work to
    // wait for (a file system may write the data out in a rename that
    // replaces a file), and a write that fails on the disk fails here,
    // before the old file is gone.
    if (sync_file_range(pOut->fd, 0, 0,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
        errno != ESPIPE && errno != EINVAL && errno != ENOSYS) {
        CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
        return 1;
    }
    sigset_t setAll, setOld;
    sigfillset(&setAll);
    sigprocmask(SIG_BLOCK, &setAll, &setOld);
    const bool fFree = pOut->stTarget.st_nlink == 0;
    int iExit = 0;
    if (pOut->sTemp.empty() && NameHidden(pOut->fd, pOut->sTarget, fFree, &pOut->sTemp) != 0)
        iExit = 1;
    else if (pOut->sTemp != pOut->sTarget && rename(pOut->sTemp.c_str(), pOut->sTarget.c_str()) != 0)
        iExit = 1;
    const int iErrno = errno;
    if (iExit && !pOut->sTemp.empty() && pOut->sTemp != pOut->sTarget)
        unlink(pOut->sTemp.c_str());
    sigprocmask(SIG_SETMASK, &setOld, nullptr);
    if (iExit)
        CliError("cannot write %s: %s", pOut->pszName, std::strerror(iErrno));
    pOut->sTemp.clear();
    return iExit;
}

int CloseKept(int *pfd, const char *pszName)
{
    const int fd = *pfd;
    *pfd = -1;
    // A close can report what a device or a network file system did not take.
    if (fd >= 0 && close(fd) != 0) {
        CliError("cannot write %s: %s", pszName, std::strerror(errno));
        return 1;
    }
    return 0;
}

// In place: the output has turned out to differ from the file. What came
// before is the file's own bytes.
int StartDiffering(CliOutput *pOut)
{
    pOut->fDiffers = true;
    if (pOut->fDryRun)
        return 0;
    if (PrepareReplacement(pOut))
        return 1;
    if (CopyBytes(pOut->fdCompare, pOut->fd, pOut->cbWritten) != 0 ||
        lseek(pOut->fd, static_cast<off_t>(pOut->cbWritten), SEEK_SET) < 0) {
        CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
        return 1;
    }
    return 0;
}

// While in place: how many of the cb bytes at p the file holds as they are
// at the output's offset.
size_t SameBytes(CliOutput *pOut, const char *p, size_t cb)
{
    char ab[64u << 10];
    size_t cbSame = 0;
    while (cbSame < cb) {
        const size_t cbWant = cb - cbSame < sizeof ab ? cb - cbSame : sizeof ab;
        const ssize_t cbGot = pread(pOut->fdCompare, ab, cbWant, static_cast<off_t>(pOut->cbWritten + cbSame));
        if (cbGot < 0 && errno == EINTR)
            continue;
        if (cbGot <= 0 || std::memcmp(ab, p + cbSame, static_cast<size_t>(cbGot)) != 0)
            break;
        cbSame += static_cast<size_t>(cbGot);
    }
    return cbSame;
}

// A large output to a regular file: a write there never waits for a reader.
bool WritesBehind(CliOutput *pOut)
{
    if (pOut->iRegular < 0) {
        struct stat st;
        pOut->iRegular = fstat(pOut->fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    return pOut->iRegular && pOut->cbWritten >= cPiecesBeforeBehind * CliPieceSize();
}

int ReportWriteError(CliOutput *pOut, int iErrno)
{
    CliError("cannot write %s: %s", pOut->pszName, std::strerror(iErrno));
    return 1;
}

// All that is written behind is in the file; 0, or 1 after the message.
int FinishWriting(CliOutput *pOut)
{
    CliBehind *const pBehind = pOut->pBehind;
    pOut->pBehind = nullptr;
    const int iErrno = pBehind ? CliFinishBehind(pBehind) : 0;
    return iErrno ? ReportWriteError(pOut, iErrno) : 0;
}

}  // namespace

int CliOpenOutput(const char *pszPath, CliOutput *pOut)
{
    *pOut = CliOutput{};
    pOut->pszName = CliDisplayName(pszPath, true);
    if (CliIsStandardStream(pszPath)) {
        pOut->fd = STDOUT_FILENO;
        return 0;
    }
    struct stat st;
    const bool fExists = stat(pszPath, &st) == 0;
    if (!fExists && errno != ENOENT) {
        CliError("cannot write %s: %s", pszPath, std::strerror(errno));
        return 1;
    }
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
    if (ResolveTarget(pszPath, pOut))
        return 1;
    if (fExists)
        pOut->stTarget = st;
    return PrepareReplacement(pOut);
}

int CliOpenInPlace(const char *pszPath, bool fDryRun, const char *pszBackup, CliOutput *pOut)
{
    *pOut = CliOutput{};
    pOut->pszName = pszPath;
    pOut->fDryRun = fDryRun;
    pOut->pszBackup = pszBackup;
    if (ResolveTarget(pszPath, pOut))
        return 1;
    pOut->fdCompare = open(pOut->sTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (pOut->fdCompare < 0)
        pOut->fdCompare = open(pOut->sTarget.c_str(), O_RDONLY | O_CLOEXEC);
    if (pOut->fdCompare < 0 || fstat(pOut->fdCompare, &pOut->stTarget) != 0) {
        CliError("cannot open %s: %s", pszPath, std::strerror(errno));
        CliAbortOutput(pOut);
        return 1;
    }
    if (!S_ISREG(pOut->stTarget.st_mode)) {
        CliError("cannot convert %s in place: it is not a regular file", pszPath);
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
    if (pOut->fdCompare >= 0 && !pOut->fDiffers) {
        const size_t cbSame = SameBytes(pOut, p, cb);
        pOut->cbWritten += cbSame;
        p += cbSame;
        cb -= cbSame;
        if (cb > 0 && StartDiffering(pOut))
            return 1;
    }
    if (pOut->fDryRun) {
        pOut->cbWritten += cb;
        return 0;
    }
    if (cb > 0)
        CliProgressClearFor(pOut->fd);
    if (!pOut->pBehind && WritesBehind(pOut))
        pOut->pBehind = CliStartBehind(pOut->fd, CliPieceSize());
    if (pOut->pBehind) {
        if (const int iErrno = CliBehindWrite(pOut->pBehind, p, cb))
            return ReportWriteError(pOut, iErrno);
        pOut->cbWritten += cb;
        return 0;
    }
    while (cb > 0) {
        const ssize_t cbWritten = write(pOut->fd, p, cb < cbCliIoMax ? cb : cbCliIoMax);
        if (cbWritten < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                CliEndOnClosedPipe();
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
    if (FinishWriting(pOut)) {
        CliAbortOutput(pOut);
        return 1;
    }
    if (pOut->fdCompare >= 0) {
        // The result may be a part of the file only: that differs too.
        if (!pOut->fDiffers && pOut->cbWritten != static_cast<uint64_t>(pOut->stTarget.st_size) &&
            StartDiffering(pOut)) {
            CliAbortOutput(pOut);
            return 1;
        }
        const bool fDiffers = pOut->fDiffers;
        if (!fDiffers || pOut->fDryRun) {
            CliAbortOutput(pOut);
            pOut->fUnchanged = !fDiffers;
            // Whether it could be written is still worth telling.
            if (fDiffers && access(pOut->sTarget.c_str(), W_OK) != 0) {
                CliError("cannot write %s: %s", pOut->pszName, std::strerror(errno));
                return 1;
            }
            return 0;
        }
        CloseKept(&pOut->fdCompare, pOut->pszName);
    }
    if (!pOut->fReplace) {
        if (pOut->fOwnFd)
            return CloseKept(&pOut->fd, pOut->pszName);
        pOut->fd = -1;
        return 0;
    }
    int iExit = pOut->pszBackup && pOut->stTarget.st_nlink > 0 ? KeepBackup(pOut) : 0;
    if (!iExit)
        iExit = pOut->fRewrite ? RewriteTarget(pOut) : PutInPlace(pOut);
    if (iExit) {
        CliAbortOutput(pOut);
        return 1;
    }
    if (pOut->fRewrite && !pOut->sTemp.empty())
        unlink(pOut->sTemp.c_str());
    // Only once it has its place: until then a kill leaves nothing behind.
    pOut->fReplace = false;
    iExit = CloseKept(&pOut->fd, pOut->pszName);
    iExit |= CloseKept(&pOut->fdTarget, pOut->pszName);
    return iExit;
}

void CliAbortOutput(CliOutput *pOut)
{
    // A stream keeps what came before the failure; a file about to take
    // another's place goes anyway.
    if (pOut->pBehind && pOut->fReplace) {
        CliStopBehind(pOut->pBehind);
        pOut->pBehind = nullptr;
    }
    FinishWriting(pOut);
    if (pOut->fd >= 0 && pOut->fOwnFd)
        close(pOut->fd);
    pOut->fd = -1;
    if (pOut->fReplace && !pOut->sTemp.empty())
        unlink(pOut->sTemp.c_str());
    pOut->sTemp.clear();
    pOut->fReplace = false;
    for (int *pfd : {&pOut->fdTarget, &pOut->fdCompare})
        if (*pfd >= 0) {
            close(*pfd);
            *pfd = -1;
        }
}

const char *CliWrittenNote(const CliOutput *pOut)
{
    return !pOut->fReplace && pOut->fdCompare < 0 && pOut->cbWritten > 0 ? "; what came before it has been written"
                                                                         : "";
}

int CliFlushStdout()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    if (errno == EPIPE)
        CliEndOnClosedPipe();
    CliError("cannot write to standard output: %s", std::strerror(errno));
    return 1;
}

void CliEndOnClosedPipe()
{
    CliProgressEnd();
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGPIPE);
    _exit(128 + SIGPIPE);
}

void CliHoldStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor: this one, as the lower ones are open.
        const int fdHeld = open("/dev/null", O_PATH | O_CLOEXEC);
        if (fdHeld >= 0 && fdHeld != fd)
            close(fdHeld);
    }
}
