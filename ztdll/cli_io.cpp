#include "ztdll/cli_io.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bridge.h"
#include "core/workbuf.h"

namespace {

bool IsStandardStream(const char *pszPath) { return !pszPath || std::strcmp(pszPath, "-") == 0; }

bool WriteAll(int fd, const char *p, size_t cb)
{
    while (cb > 0) {
        const ssize_t cbWritten = write(fd, p, cb);
        if (cbWritten < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += cbWritten;
        cb -= static_cast<size_t>(cbWritten);
    }
    return true;
}

// UTF-8 goes out in slices so that the output needs no second copy of the text.
bool WriteConverted(int fd, const char *pText, size_t cch, bool fUtf8)
{
    if (!fUtf8)
        return WriteAll(fd, pText, cch);
    constexpr size_t cchSlice = 64 * 1024;
    static char abSlice[3 * cchSlice];
    for (size_t off = 0; off < cch; off += cchSlice) {
        const size_t cchPart = cch - off < cchSlice ? cch - off : cchSlice;
        if (!WriteAll(fd, abSlice, Cp866ToUtf8(pText + off, cchPart, abSlice)))
            return false;
    }
    return true;
}

// Large work buffers come straight from the system in huge pages where it
// has them: reading 64 MiB into fresh memory otherwise spends more time in
// page faults than in the conversion. Small ones come from the heap, which
// costs far less per file for many small files.
constexpr size_t cbMapped = 4u << 20;

char *AllocBlock(size_t cb)
{
    if (cb < cbMapped)
        return static_cast<char *>(std::malloc(cb));
    void *p = mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    madvise(p, cb, MADV_HUGEPAGE);
    return static_cast<char *>(p);
}

void FreeBlock(char *p, size_t cb)
{
    if (cb < cbMapped)
        std::free(p);
    else
        munmap(p, cb);
}

// Returns the grown block, or null with the old one still allocated.
char *GrowBlock(char *p, size_t cbOld, size_t cbNew)
{
    if (cbNew < cbMapped)
        return static_cast<char *>(std::realloc(p, cbNew));
    if (cbOld < cbMapped) {
        char *pNew = AllocBlock(cbNew);
        if (pNew) {
            std::memcpy(pNew, p, cbOld);
            std::free(p);
        }
        return pNew;
    }
    void *pNew = mremap(p, cbOld, cbNew, MREMAP_MAYMOVE);
    if (pNew == MAP_FAILED)
        return nullptr;
    madvise(pNew, cbNew, MADV_HUGEPAGE);
    return static_cast<char *>(pNew);
}

// Reads to the end of the file into a block at offset off, growing the block
// as needed. A regular file is read into a block of cbFor(its size) at once.
// cbRegular is the size of a regular file plus one, else 0.
template <typename SizeFor>
bool ReadAll(int fd, size_t cbRegular, SizeFor cbFor, size_t off, char **ppBlock, size_t *pcbBlock, size_t *pcbRead)
{
    size_t cbBlock = cbRegular ? cbFor(cbRegular - 1) + 1 : off + (64u << 10);
    char *pBlock = AllocBlock(cbBlock);
    if (!pBlock)
        return false;
    size_t cbRead = 0;
    for (;;) {
        if (off + cbRead == cbBlock) {
            char *pGrown = GrowBlock(pBlock, cbBlock, cbBlock * 2);
            if (!pGrown) {
                FreeBlock(pBlock, cbBlock);
                errno = ENOMEM;
                return false;
            }
            pBlock = pGrown;
            cbBlock *= 2;
        }
        const size_t cbWanted = cbBlock - off - cbRead;
        const ssize_t cb = read(fd, pBlock + off + cbRead, cbWanted);
        if (cb == 0)
            break;
        if (cb < 0) {
            if (errno == EINTR)
                continue;
            const int iError = errno;
            FreeBlock(pBlock, cbBlock);
            errno = iError;
            return false;
        }
        cbRead += static_cast<size_t>(cb);
        // A regular file gives less than asked only at its end: no second read.
        if (cbRegular && static_cast<size_t>(cb) < cbWanted)
            break;
    }
    *ppBlock = pBlock;
    *pcbBlock = cbBlock;
    *pcbRead = cbRead;
    return true;
}

}  // namespace

void CliError(const char *pszFormat, ...)
{
    char szLine[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLine, sizeof szLine, pszFormat, args);
    va_end(args);
    std::fprintf(stderr, "quenrick: %s\n", szLine);
}

// A real path is returned as the caller's own pointer and kept in pszName, so the path must
// outlive the input or output it names.
const char *CliDisplayName(const char *pszPath, bool fOutput)
{
    if (IsStandardStream(pszPath))
        return fOutput ? "standard output" : "standard input";
    return pszPath;
}

int CliReadText(const char *pszPath, unsigned usKind, bool fUtf8, CliText *pText)
{
    *pText = CliText{};
    const char *pszName = CliDisplayName(pszPath, false);
    const int fd = IsStandardStream(pszPath) ? STDIN_FILENO : open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CliError("cannot open %s: %s", pszName, std::strerror(errno));
        return 1;
    }
    // Read where the kind wants the text, so that usually nothing moves; UTF-8
    // shrinks on its way in and is moved into place afterwards.
    const uint64_t cbMax = SIZE_MAX / 8;
    auto cbFor = [&](size_t cch) { return static_cast<size_t>(LayoutWorkBuffer(usKind, cch < cbMax ? cch : cbMax).cbBuffer); };
    auto offFor = [&](size_t cch) { return static_cast<size_t>(LayoutWorkBuffer(usKind, cch).offSource); };
    struct stat st;
    const bool fRegular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const size_t offRead = fRegular && !fUtf8 ? offFor(static_cast<size_t>(st.st_size)) : 0;
    char *pBlock;
    size_t cbBlock, cch;
    const size_t cbRegular = fRegular ? static_cast<size_t>(st.st_size) + 1 : 0;
    const bool fRead = ReadAll(fd, cbRegular, cbFor, offRead, &pBlock, &cbBlock, &cch);
    const int iError = errno;
    if (fd != STDIN_FILENO)
        close(fd);
    if (!fRead) {
        CliError("cannot read %s: %s", pszName, std::strerror(iError));
        return 1;
    }
    char *pRead = pBlock + offRead;
    auto Fail = [&](int iExit) {
        FreeBlock(pBlock, cbBlock);
        return iExit;
    };
    if (const void *pNul = std::memchr(pRead, 0, cch)) {
        CliError("%s holds a NUL byte at offset %zu; text with NUL bytes cannot be converted", pszName,
                 static_cast<size_t>(static_cast<const char *>(pNul) - pRead));
        return Fail(2);
    }
    if (fUtf8) {
        const Utf8Import import = Utf8ToCp866(pRead, cch, pRead);
        if (!import.fValid) {
            CliError("%s is not valid UTF-8 at byte offset %zu", pszName, import.offError);
            return Fail(1);
        }
        if (import.cReplaced)
            CliError("%zu character%s of %s %s no place in code page 866 and became close characters or '?'",
                     import.cReplaced, import.cReplaced == 1 ? "" : "s", pszName,
                     import.cReplaced == 1 ? "has" : "have");
        cch = import.cchOut;
    }
    const WorkBufferLayout layout = LayoutWorkBuffer(usKind, cch);
    if (layout.cbBuffer > UINT32_MAX) {
        CliError("%s is too large for this conversion (%zu bytes)", pszName, cch);
        return Fail(1);
    }
    if (layout.cbBuffer > cbBlock) {
        char *pGrown = GrowBlock(pBlock, cbBlock, layout.cbBuffer);
        if (!pGrown) {
            CliError("not enough memory for %s (%llu bytes)", pszName,
                     static_cast<unsigned long long>(layout.cbBuffer));
            return Fail(1);
        }
        pRead = pGrown + (pRead - pBlock);
        pBlock = pGrown;
        cbBlock = layout.cbBuffer;
    }
    char *pszSource = pBlock + layout.offSource;
    if (pszSource != pRead)
        std::memmove(pszSource, pRead, cch);
    pszSource[cch] = '\0';
    pText->pBuffer = pBlock;
    pText->cbBuffer = cbBlock;
    pText->pszSource = pszSource;
    pText->cch = cch;
    return 0;
}

void CliFreeText(CliText *pText)
{
    if (pText->pBuffer)
        FreeBlock(pText->pBuffer, pText->cbBuffer);
    *pText = CliText{};
}

int CliWriteText(const char *pszPath, const char *pText, size_t cch, bool fUtf8)
{
    if (IsStandardStream(pszPath)) {
        if (!WriteConverted(STDOUT_FILENO, pText, cch, fUtf8)) {
            if (errno != EPIPE)
                CliError("cannot write standard output: %s", std::strerror(errno));
            return 1;
        }
        return 0;
    }

    // Write beside the final file (the target of a link, so the link stays)
    // and rename over it once complete.
    std::string sTarget = pszPath;
    struct stat st;
    if (lstat(pszPath, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *pszReal = realpath(pszPath, nullptr)) {
            sTarget = pszReal;
            std::free(pszReal);
        }
    }
    const size_t offSlash = sTarget.rfind('/');
    const std::string sDir = offSlash == std::string::npos ? "." : sTarget.substr(0, offSlash + 1);
    std::string sTemp = sDir + (offSlash == std::string::npos ? "/" : "") + ".quenrick-XXXXXX";
    const int fd = mkostemp(sTemp.data(), O_CLOEXEC);
    if (fd < 0) {
        CliError("cannot create a file beside %s: %s", pszPath, std::strerror(errno));
        return 1;
    }
    mode_t mode;
    if (stat(sTarget.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t umaskOld = umask(0);
        umask(umaskOld);
        mode = 0666 & ~umaskOld;
    }
    bool fOk = fchmod(fd, mode) == 0 && WriteConverted(fd, pText, cch, fUtf8);
    int iError = errno;
    if (close(fd) != 0 && fOk) {
        fOk = false;
        iError = errno;
    }
    if (fOk && rename(sTemp.c_str(), sTarget.c_str()) != 0) {
        fOk = false;
        iError = errno;
    }
    if (!fOk) {
        unlink(sTemp.c_str());
        CliError("cannot write %s: %s", pszPath, std::strerror(iError));
        return 1;
    }
    return 0;
}
