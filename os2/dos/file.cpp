// Files on POSIX descriptors. Handles are our own numbers, checked on every
// call. Share modes are kept between this process's opens (by device and
// inode): POSIX offers no mandatory sharing, so other processes are not held.
// Each handle remembers the thread that opened it, so that the files of a
// killed thread can be closed for it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <mutex>
#include <vector>

#include "os2/dos/dosint.h"
#include "os2/os2fault.h"
#include "os2/os2int.h"

namespace {

struct OpenFile {
  int fd;
  dev_t dev;
  ino_t ino;
  bool read, write;
  bool denyRead, denyWrite;
  TID owner;
};

std::mutex g_lock;
std::map<HFILE, OpenFile> &Files() {
  static auto *files = new std::map<HFILE, OpenFile>;
  return *files;
}
HFILE g_nextHandle = 0x100;
std::atomic<ULONG> g_failOpens{0};
std::atomic<ULONG> g_failNewFiles{0};
std::atomic<ULONG> g_failWrites{0};

APIRET FromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case ELOOP: case EISDIR: case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_OPEN_FAILED;
  }
}

bool Conflicts(const OpenFile &a, const OpenFile &b) {
  return (a.write && b.denyWrite) || (a.read && b.denyRead) || (b.write && a.denyWrite) ||
         (b.read && a.denyRead);
}

void PackDateTime(time_t t, FDATE *pd, FTIME *pt) {
  struct tm tm;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  pd->year = static_cast<USHORT>(year);
  pd->month = static_cast<USHORT>(tm.tm_mon + 1);
  pd->day = static_cast<USHORT>(tm.tm_mday);
  pt->hours = static_cast<USHORT>(tm.tm_hour);
  pt->minutes = static_cast<USHORT>(tm.tm_min);
  pt->twosecs = static_cast<USHORT>(tm.tm_sec / 2);
}

APIRET OpenLocked(PCSZ name, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG flags, ULONG mode) {
  OpenFile of{};
  ULONG access = mode & 0x0007;
  if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
  of.read = access != OPEN_ACCESS_WRITEONLY;
  of.write = access != OPEN_ACCESS_READONLY;
  switch (mode & 0x0070) {
    case OPEN_SHARE_DENYREADWRITE: of.denyRead = of.denyWrite = true; break;
    case OPEN_SHARE_DENYWRITE: of.denyWrite = true; break;
    case OPEN_SHARE_DENYREAD: of.denyRead = true; break;
    case OPEN_SHARE_DENYNONE: break;
    default: return ERROR_INVALID_PARAMETER;
  }
  // Never waiting for the other end of a FIFO: such a wait could not be
  // ended by a kill, which is deferred in here.
  int oflags = O_CLOEXEC | O_NONBLOCK | (of.read && of.write ? O_RDWR : of.write ? O_WRONLY : O_RDONLY);
  if (flags & OPEN_FLAGS_X_NOFOLLOW) oflags |= O_NOFOLLOW;
  ULONG ifExists = flags & 0x000F, ifNew = flags & 0x00F0;
  bool exclusive = (flags & OPEN_ACTION_X_CREATE_EXCLUSIVE) != 0;
  if (!exclusive && ifExists > OPEN_ACTION_REPLACE_IF_EXISTS) return ERROR_INVALID_PARAMETER;
  if (!exclusive && ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW) return ERROR_INVALID_PARAMETER;
  bool mayCreate = exclusive || ifNew == OPEN_ACTION_CREATE_IF_NEW;
  if (mayCreate && !of.write && cbFile != 0) return ERROR_INVALID_ACCESS;

  int fd = -1;
  ULONG action = 0;
  if (mayCreate && g_failNewFiles != 0) {
    struct stat st;
    if ((exclusive || lstat(name, &st) != 0) && os2::TakeFault(g_failNewFiles)) return ERROR_ACCESS_DENIED;
  }
  if (exclusive) {
    fd = open(name, oflags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) return FromErrno(errno);
    action = FILE_CREATED;
  } else {
    struct stat st;
    bool exists = (flags & OPEN_FLAGS_X_NOFOLLOW ? lstat(name, &st) : stat(name, &st)) == 0;
    if (exists) {
      if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
      if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS && !of.write) return ERROR_INVALID_ACCESS;
      fd = open(name, oflags);
      if (fd < 0) return FromErrno(errno);
      action = FILE_EXISTED;
    } else {
      if (!mayCreate) return ERROR_OPEN_FAILED;
      // O_EXCL so that a file appearing in between is not silently taken over.
      fd = open(name, oflags | O_CREAT | O_EXCL, 0666);
      if (fd < 0) return FromErrno(errno);
      action = FILE_CREATED;
    }
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  of.fd = fd;
  of.owner = Os2CurrentTid();
  of.dev = st.st_dev;
  of.ino = st.st_ino;
  for (auto &kv : Files()) {
    if (kv.second.dev == of.dev && kv.second.ino == of.ino && Conflicts(kv.second, of)) {
      // A file we created just now would not conflict; one that existed stays.
      close(fd);
      return ERROR_SHARING_VIOLATION;
    }
  }
  if (action == FILE_EXISTED && ifExists == OPEN_ACTION_REPLACE_IF_EXISTS) {
    if (ftruncate(fd, 0) != 0) {
      close(fd);
      return ERROR_WRITE_FAULT;
    }
    action = FILE_TRUNCATED;
  }
  if (action != FILE_EXISTED && cbFile != 0 && ftruncate(fd, cbFile) != 0) {
    close(fd);
    return ERROR_DISK_FULL;
  }
  HFILE hf = g_nextHandle++;
  Files()[hf] = of;
  *phf = hf;
  if (pulAction != nullptr) *pulAction = action;
  return NO_ERROR;
}

APIRET FillStatus(const struct stat &st, FILESTATUS3 *fs) {
  if (st.st_size > 0xFFFFFFFFLL) return ERROR_BUFFER_OVERFLOW;
  *fs = FILESTATUS3{};
  PackDateTime(st.st_ctime, &fs->fdateCreation, &fs->ftimeCreation);
  PackDateTime(st.st_atime, &fs->fdateLastAccess, &fs->ftimeLastAccess);
  PackDateTime(st.st_mtime, &fs->fdateLastWrite, &fs->ftimeLastWrite);
  fs->cbFile = static_cast<ULONG>(st.st_size);
  fs->cbFileAlloc = static_cast<ULONG>(st.st_blocks * 512 > 0xFFFFFFFFLL ? 0xFFFFFFFF : st.st_blocks * 512);
  fs->attrFile = (st.st_mode & S_IWUSR) ? FILE_NORMAL : FILE_READONLY;
  if (S_ISDIR(st.st_mode)) fs->attrFile |= FILE_DIRECTORY;
  else if (!S_ISREG(st.st_mode)) fs->attrFile |= FILE_SYSTEM;
  return NO_ERROR;
}

bool Lookup(HFILE hf, OpenFile *pof) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Files().find(hf);
  if (it == Files().end()) return false;
  *pof = it->second;
  return true;
}

}  // namespace

void os2::CloseFilesOfThread(TID tid) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto it = Files().begin(); it != Files().end();) {
    if (it->second.owner == tid) {
      close(it->second.fd);
      it = Files().erase(it);
    } else {
      ++it;
    }
  }
}

void DosFaultOpens(ULONG cFail) { g_failOpens = cFail; }
void DosFaultNewFiles(ULONG cFail) { g_failNewFiles = cFail; }
void DosFaultWrites(ULONG cFail) { g_failWrites = cFail; }

__attribute__((noinline)) static APIRET DosOpenBody(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  OS2_TRACE("DosOpen(\"%s\", flags=0x%X, mode=0x%X)", pszFileName ? pszFileName : "(null)",
            fsOpenFlags, fsOpenMode);
  (void)ulAttribute;
  if (pszFileName == nullptr || phf == nullptr) return ERROR_INVALID_PARAMETER;
  if (peaop2 != nullptr) return os2::NotSupported("DosOpen with extended attributes");
  *phf = 0;
  if (*pszFileName == '\0') return ERROR_FILE_NOT_FOUND;
  if (os2::TakeFault(g_failOpens)) return ERROR_OPEN_FAILED;
  int old = os2::DeferKill();
  APIRET rc;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    rc = OpenLocked(pszFileName, phf, pulAction, cbFile, fsOpenFlags, fsOpenMode);
  }
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosReadBody(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  OS2_TRACE("DosRead(%u, cb=%u)", hf, cbRead);
  if (pcbActual == nullptr || (pBuffer == nullptr && cbRead != 0)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  OpenFile of;
  if (!Lookup(hf, &of)) return ERROR_INVALID_HANDLE;
  if (!of.read) return ERROR_ACCESS_DENIED;
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  ULONG done = 0;
  while (done < cbRead) {
    ssize_t n = read(of.fd, static_cast<char *>(pBuffer) + done, cbRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = ERROR_READ_FAULT;
      break;
    }
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  *pcbActual = done;
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosWriteBody(HFILE hf, const void *pBuffer, ULONG cbWrite, PULONG pcbActual) {
  OS2_TRACE("DosWrite(%u, cb=%u)", hf, cbWrite);
  if (pcbActual == nullptr || (pBuffer == nullptr && cbWrite != 0)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  OpenFile of;
  if (!Lookup(hf, &of)) return ERROR_INVALID_HANDLE;
  if (!of.write) return ERROR_ACCESS_DENIED;
  if (os2::TakeFault(g_failWrites)) return ERROR_WRITE_FAULT;
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  ULONG done = 0;
  while (done < cbWrite) {
    ssize_t n = write(of.fd, static_cast<const char *>(pBuffer) + done, cbWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      rc = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
      break;
    }
    done += static_cast<ULONG>(n);
  }
  *pcbActual = done;
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosCloseBody(HFILE hf) {
  OS2_TRACE("DosClose(%u)", hf);
  int old = os2::DeferKill();
  APIRET rc = NO_ERROR;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Files().find(hf);
    if (it == Files().end()) {
      rc = ERROR_INVALID_HANDLE;
    } else {
      close(it->second.fd);
      Files().erase(it);
    }
  }
  os2::AllowKill(old);
  return rc;
}

__attribute__((noinline)) static APIRET DosQueryFileInfoBody(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  OS2_TRACE("DosQueryFileInfo(%u, level=%u)", hf, ulInfoLevel);
  if (ulInfoLevel != FIL_STANDARD) return os2::NotSupported("DosQueryFileInfo at this level");
  if (pInfo == nullptr || cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  OpenFile of;
  if (!Lookup(hf, &of)) return ERROR_INVALID_HANDLE;
  struct stat st;
  if (fstat(of.fd, &st) != 0) return ERROR_ACCESS_DENIED;
  return FillStatus(st, static_cast<FILESTATUS3 *>(pInfo));
}

__attribute__((noinline)) static APIRET DosQueryPathInfoBody(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  OS2_TRACE("DosQueryPathInfo(\"%s\", level=%u)", pszPathName ? pszPathName : "(null)", ulInfoLevel);
  if (ulInfoLevel != FIL_STANDARD) return os2::NotSupported("DosQueryPathInfo at this level");
  if (pszPathName == nullptr) return ERROR_INVALID_PARAMETER;
  if (pInfo == nullptr || cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  struct stat st;
  if (stat(pszPathName, &st) != 0) return FromErrno(errno);
  return FillStatus(st, static_cast<FILESTATUS3 *>(pInfo));
}

// A date of all zeros leaves that time as it is.
static struct timespec UnpackDateTime(FDATE d, FTIME t) {
  struct timespec ts{};
  if (d.day == 0 && d.month == 0 && d.year == 0 && t.hours == 0 && t.minutes == 0 && t.twosecs == 0) {
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  struct tm tm{};
  tm.tm_year = d.year + 1980 - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = t.hours;
  tm.tm_min = t.minutes;
  tm.tm_sec = t.twosecs * 2;
  tm.tm_isdst = -1;
  ts.tv_sec = mktime(&tm);
  return ts;
}

__attribute__((noinline)) static APIRET DosSetFileInfoBody(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  OS2_TRACE("DosSetFileInfo(%u, level=%u)", hf, ulInfoLevel);
  if (ulInfoLevel != FIL_STANDARD) return os2::NotSupported("DosSetFileInfo at this level");
  if (pInfo == nullptr || cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  OpenFile of;
  if (!Lookup(hf, &of)) return ERROR_INVALID_HANDLE;
  if (!of.write) return ERROR_ACCESS_DENIED;
  const auto *fs = static_cast<const FILESTATUS3 *>(pInfo);
  struct timespec times[2] = {UnpackDateTime(fs->fdateLastAccess, fs->ftimeLastAccess),
                              UnpackDateTime(fs->fdateLastWrite, fs->ftimeLastWrite)};
  if (futimens(of.fd, times) != 0) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosQueryFileIdentityBody(HFILE hf, PFILEIDENTITY pIdentity) {
  OS2_TRACE("DosQueryFileIdentity(%u)", hf);
  if (pIdentity == nullptr) return ERROR_INVALID_PARAMETER;
  OpenFile of;
  if (!Lookup(hf, &of)) return ERROR_INVALID_HANDLE;
  struct stat st;
  if (fstat(of.fd, &st) != 0) return ERROR_ACCESS_DENIED;
  pIdentity->ullDevice = of.dev;
  pIdentity->ullInode = of.ino;
  pIdentity->fOwnFile = st.st_uid == geteuid();
  pIdentity->cLinks = st.st_nlink > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(st.st_nlink);
  pIdentity->ulMode = st.st_mode & 07777;
  return NO_ERROR;
}

// The process's umask, read without changing it (umask(2) would, for every
// thread at once).
static mode_t QueryUmask() {
  mode_t mask = 022;
  if (FILE *f = fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned m;
    while (fgets(line, sizeof line, f) != nullptr)
      if (sscanf(line, "Umask: %o", &m) == 1) mask = static_cast<mode_t>(m);
    fclose(f);
  }
  return mask;
}

__attribute__((noinline)) static APIRET DosSetFileModeBody(HFILE hf, ULONG ulMode) {
  OS2_TRACE("DosSetFileMode(%u, 0%o)", hf, ulMode);
  OpenFile of;
  if (!Lookup(hf, &of)) return ERROR_INVALID_HANDLE;
  mode_t mode = ulMode == FILEMODE_DEFAULT ? (0666 & ~QueryUmask()) : static_cast<mode_t>(ulMode & 07777);
  if (fchmod(of.fd, mode) != 0) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosQueryPathTargetBody(PCSZ pszName, PSZ pszTarget, ULONG cbTarget) {
  OS2_TRACE("DosQueryPathTarget(\"%s\")", pszName ? pszName : "(null)");
  if (pszName == nullptr || pszTarget == nullptr) return ERROR_INVALID_PARAMETER;
  std::string name = pszName;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops == 40) return ERROR_ACCESS_DENIED;  // a loop, as ELOOP
    char link[4096];
    ssize_t n = readlink(name.c_str(), link, sizeof link - 1);
    if (n < 0) return FromErrno(errno);
    link[n] = '\0';
    if (link[0] == '/') {
      name = link;
    } else {
      size_t slash = name.rfind('/');
      name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + link;
    }
  }
  if (name.size() + 1 > cbTarget) return ERROR_BUFFER_OVERFLOW;
  memcpy(pszTarget, name.c_str(), name.size() + 1);
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosDeleteBody(PCSZ pszFile) {
  OS2_TRACE("DosDelete(\"%s\")", pszFile ? pszFile : "(null)");
  if (pszFile == nullptr) return ERROR_INVALID_PARAMETER;
  struct stat st;
  if (lstat(pszFile, &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (unlink(pszFile) != 0) return FromErrno(errno);
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosCreateDirBody(PCSZ pszDirName, PEAOP2 peaop2) {
  OS2_TRACE("DosCreateDir(\"%s\")", pszDirName ? pszDirName : "(null)");
  if (pszDirName == nullptr) return ERROR_INVALID_PARAMETER;
  if (peaop2 != nullptr) return os2::NotSupported("DosCreateDir with extended attributes");
  if (mkdir(pszDirName, 0700) != 0) return FromErrno(errno);
  return NO_ERROR;
}

// Deeper than any program's scratch goes; what lies below stays.
const int kTreeDepth = 16;

// Removes what the directory open at fd holds, never through a link.
static void RemoveContents(int fd, int depth) {
  std::vector<std::string> names;
  const int fdList = dup(fd);  // fdopendir takes it over
  if (DIR *dir = fdList >= 0 ? fdopendir(fdList) : nullptr) {
    while (struct dirent *de = readdir(dir))
      if (strcmp(de->d_name, ".") != 0 && strcmp(de->d_name, "..") != 0) names.emplace_back(de->d_name);
    closedir(dir);
  } else if (fdList >= 0) {
    close(fdList);
  }
  for (const std::string &name : names) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlinkat(fd, name.c_str(), 0);
      continue;
    }
    const int fdSub = depth < kTreeDepth ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fdSub >= 0) {
      RemoveContents(fdSub, depth + 1);
      close(fdSub);
    }
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

__attribute__((noinline)) static APIRET DosXDeleteTreeBody(PCSZ pszDirName) {
  OS2_TRACE("DosXDeleteTree(\"%s\")", pszDirName ? pszDirName : "(null)");
  if (pszDirName == nullptr) return ERROR_INVALID_PARAMETER;
  const int fd = open(pszDirName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  RemoveContents(fd, 0);
  close(fd);
  if (unlinkat(AT_FDCWD, pszDirName, AT_REMOVEDIR) != 0) return FromErrno(errno);
  return NO_ERROR;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
  OS2_TRACE("DosMove(\"%s\", \"%s\")", pszOld ? pszOld : "(null)", pszNew ? pszNew : "(null)");
  if (pszOld == nullptr || pszNew == nullptr) return ERROR_INVALID_PARAMETER;
  if (rename(pszOld, pszNew) != 0) return FromErrno(errno);
  return NO_ERROR;
}

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  int old = os2::DeferKill();
  APIRET rc = DosOpenBody(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode, peaop2);
  os2::AllowKill(old);
  return rc;
}

APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  int old = os2::DeferKill();
  APIRET rc = DosReadBody(hf, pBuffer, cbRead, pcbActual);
  os2::AllowKill(old);
  return rc;
}

APIRET DosWrite(HFILE hf, const void *pBuffer, ULONG cbWrite, PULONG pcbActual) {
  int old = os2::DeferKill();
  APIRET rc = DosWriteBody(hf, pBuffer, cbWrite, pcbActual);
  os2::AllowKill(old);
  return rc;
}

APIRET DosClose(HFILE hf) {
  int old = os2::DeferKill();
  APIRET rc = DosCloseBody(hf);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  int old = os2::DeferKill();
  APIRET rc = DosQueryFileInfoBody(hf, ulInfoLevel, pInfo, cbInfoBuf);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  int old = os2::DeferKill();
  APIRET rc = DosQueryPathInfoBody(pszPathName, ulInfoLevel, pInfo, cbInfoBuf);
  os2::AllowKill(old);
  return rc;
}

APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  int old = os2::DeferKill();
  APIRET rc = DosSetFileInfoBody(hf, ulInfoLevel, pInfo, cbInfoBuf);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQueryFileIdentity(HFILE hf, PFILEIDENTITY pIdentity) {
  int old = os2::DeferKill();
  APIRET rc = DosQueryFileIdentityBody(hf, pIdentity);
  os2::AllowKill(old);
  return rc;
}

APIRET DosSetFileMode(HFILE hf, ULONG ulMode) {
  int old = os2::DeferKill();
  APIRET rc = DosSetFileModeBody(hf, ulMode);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQueryPathTarget(PCSZ pszName, PSZ pszTarget, ULONG cbTarget) {
  int old = os2::DeferKill();
  APIRET rc = DosQueryPathTargetBody(pszName, pszTarget, cbTarget);
  os2::AllowKill(old);
  return rc;
}

APIRET DosDelete(PCSZ pszFile) {
  int old = os2::DeferKill();
  APIRET rc = DosDeleteBody(pszFile);
  os2::AllowKill(old);
  return rc;
}

APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
  int old = os2::DeferKill();
  APIRET rc = DosCreateDirBody(pszDirName, peaop2);
  os2::AllowKill(old);
  return rc;
}

APIRET DosXDeleteTree(PCSZ pszDirName) {
  int old = os2::DeferKill();
  APIRET rc = DosXDeleteTreeBody(pszDirName);
  os2::AllowKill(old);
  return rc;
}
