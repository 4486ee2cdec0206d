// The platform layer's whole API surface for the program: the types, constants
// and calls of the control program (Dos*) and the window system (Win*), built on
// POSIX and a headless window model. Calls report failure as values (a non-zero
// return code, FALSE or NULLHANDLE), never by exception. A call that exists only
// as a name fails with ERROR_NOT_SUPPORTED and a line on stderr.
//
// Threads: the thread that creates the first message queue is the user-interface
// thread. WinPostMsg and the Dos* calls may be used from any thread; every other
// Win* call belongs to the thread that owns the window's queue.
//
// Tracing: QUENRICK_TRACE=1 in the environment prints every call to stderr.
#ifndef OS2_OS2_H
#define OS2_OS2_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef int32_t BOOL;
typedef uint32_t BOOL32;
typedef void VOID;
typedef uintptr_t ULONG_PTR;   // a ULONG that may carry a pointer (clipboard data)

typedef char *PSZ;
typedef const char *PCSZ;
typedef char *PCH;
typedef char *PCHAR;
typedef void *PVOID;
typedef PVOID *PPVOID;
typedef ULONG *PULONG;
typedef LONG *PLONG;
typedef USHORT *PUSHORT;
typedef SHORT *PSHORT;
typedef BYTE *PBYTE;
typedef UCHAR *PUCHAR;
typedef BOOL *PBOOL;

typedef ULONG APIRET;
typedef ULONG LHANDLE;
typedef LHANDLE HAB, HMQ, HWND, HPS, HPOINTER, HBITMAP, HACCEL, HMODULE, HEV, HFILE,
                HQUEUE, PID, TID, HDC;
typedef HWND *PHWND;
typedef HFILE *PHFILE;
typedef HQUEUE *PHQUEUE;
typedef PID *PPID;
typedef TID *PTID;

typedef void *MPARAM;
typedef void *MRESULT;
typedef MPARAM *PMPARAM;

#define APIENTRY
#define EXPENTRY

#define TRUE 1
#define FALSE 0
#define NULLHANDLE ((LHANDLE)0)

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
typedef void (*PFNTHREAD)(ULONG ulArg);

// ---------------------------------------------------------------------------
// Message parameter packing
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(ULONG)(h))
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(ULONG)(UCHAR)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(ULONG)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MPFROMSH2CH(s, c1, c2) \
  ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s)) | (((ULONG)(UCHAR)(c1)) << 16) | \
                       (((ULONG)(UCHAR)(c2)) << 24)))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)(uintptr_t)(mp))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 24))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((ULONG)(uintptr_t)(mp) >> 16))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(ULONG)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) \
  ((MRESULT)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((ULONG)(uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | (((ULONG)(USHORT)(h)) << 16)))
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l)) >> 16))

// ---------------------------------------------------------------------------
// Return codes
enum Os2Error : ULONG {
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_ACCESS = 12,
  ERROR_INVALID_DRIVE = 15,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_CANNOT_MAKE = 82,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_OPEN_FAILED = 110,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_BAD_EXE_FORMAT = 193,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_INVALID_THREADID = 309,
  ERROR_QUE_DUPLICATE = 332,
  ERROR_QUE_NO_MEMORY = 334,
  ERROR_QUE_INVALID_HANDLE = 337,
  ERROR_QUE_EMPTY = 342,
  ERROR_QUE_NAME_NOT_EXIST = 343,
  ERROR_QUE_INVALID_NAME = 457,
  ERROR_SMG_INVALID_SESSION_ID = 369,
  ERROR_SMG_SESSION_NOT_FOUND = 463,
  ERROR_SMG_START_FAILED = 464,
  ERROR_MAX_THRDS_REACHED = 164,
  ERROR_TIMEOUT = 640,
};

// ---------------------------------------------------------------------------
// Memory
#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_COMMIT 0x0010
#define OBJ_TILE 0x0040
#define OBJ_GIVEABLE 0x0200
#define OBJ_GETTABLE 0x0100

// Blocks are zero-filled. cb 0 fails with ERROR_INVALID_PARAMETER. A block keeps
// its size; DosFreeMem of anything but the start of a live block fails.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);
// Ours: the size of a live block (0 for anything else).
ULONG DosXQueryMemSize(const void *pb);

// ---------------------------------------------------------------------------
// Threads and the critical section
#define CREATE_READY 0
#define CREATE_SUSPENDED 1
#define STACK_SPARSE 0
#define STACK_COMMITTED 2
#define EXIT_THREAD 0
#define EXIT_PROCESS 1

// The thread runs with asynchronous cancellation, so DosKillThread ends it at
// once; platform calls that take a lock defer a kill until they are done. A
// stack below 256 KiB is raised to it. CREATE_SUSPENDED is not supported.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG ulParam, ULONG flag, ULONG cbStack);
// Returns when the thread has ended, or with ERROR_TIMEOUT after a few
// seconds: the caller never waits without bound for a thread held in a
// platform call; the kill stays ordered and lands as that call returns. A
// thread in a must-complete section is waited for until it leaves it, where
// the kill ends it. The
// files a killed thread left open are closed when it ends. A thread that has
// already ended, the calling thread itself and unknown ids give
// ERROR_INVALID_THREADID.
// The kill may land on any instruction of the thread's own code, so a thread
// function that may be killed holds no C++ objects with destructors (plain
// procedural code, as the workers are); inside platform calls it is deferred,
// except in a waiting DosReadQueue, which it ends.
APIRET DosKillThread(TID tid);
void DosExit(ULONG ulAction, ULONG ulResult);
APIRET DosSleep(ULONG msec);
// One process-wide recursive lock. Other threads are not suspended: they only
// wait when they enter it too. A kill of a thread inside it takes effect when
// the thread leaves it.
APIRET DosEnterCritSec(void);
APIRET DosExitCritSec(void);
// A must-complete section: code that is not the program's own procedural
// code (a library that holds C++ objects or takes the heap's locks) runs in
// one, so that a kill never lands inside it: DosKillThread waits for the
// thread to leave the outermost section, however long that takes, and ends
// it there. Nested; *pulNesting gets the depth after the call.
APIRET DosEnterMustComplete(PULONG pulNesting);
APIRET DosExitMustComplete(PULONG pulNesting);
APIRET DosWaitThread(PTID ptid, ULONG option);  // not supported
#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

// ---------------------------------------------------------------------------
// Dynamic link modules
typedef void (*PFN)(void);
// Loads a shared library by file name (searched as the executable's own
// libraries are, when it holds no '/'). On failure the system's reason is
// copied into pszObjName (cbObjName bytes; may be NULL).
APIRET DosLoadModule(PSZ pszObjName, ULONG cbObjName, PCSZ pszModName, HMODULE *phmod);
// The address of an entry by name (ulOrdinal must be 0).
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ulOrdinal, PCSZ pszProcName, PFN *ppfn);
// The full path of a module's file; NULLHANDLE is the executable. A path that
// does not fit cbName bytes with its NUL: ERROR_BUFFER_OVERFLOW.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pchName);

// ---------------------------------------------------------------------------
// Process information
typedef struct _TIB2 {
  ULONG tib2_ultid;
  ULONG tib2_ulpri;
  ULONG tib2_version;
  USHORT tib2_usMCCount;
  USHORT tib2_fMCForceFlag;
} TIB2, *PTIB2;

typedef struct _TIB {
  PVOID tib_pexchain;
  PVOID tib_pstack;
  PVOID tib_pstacklimit;
  PTIB2 tib_ptib2;
  ULONG tib_version;
  ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
  ULONG pib_ulpid;
  ULONG pib_ulppid;
  ULONG pib_hmte;
  PCHAR pib_pchcmd;
  PCHAR pib_pchenv;
  ULONG pib_flstatus;
  ULONG pib_ultype;
} PIB, *PPIB;

APIRET DosGetInfoBlocks(PTIB *pptib, PPIB *pppib);

// Current directory on a system without drive letters:
//   DosQueryCurrentDisk gives drive 0 ("no drive letters") and a logical drive
//   map of 0.
//   DosQueryCurrentDir (any drive number) gives the absolute current directory
//   with '/' separators, beginning with '/' ("/" for the root, "/home/ann/texts"
//   otherwise). *pcbBuf is the buffer size in; on ERROR_BUFFER_OVERFLOW it is
//   set to the size needed (length + 1).
// So the working directory comes out as: no drive letter and colon when the
// drive is 0, '/' unless the text already starts with one, the text, and a final
// '/' unless it already ends in one: "/" for the root, "/home/ann/texts/".
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);

// Recorded by the display driver (headless: see pmaction.h); with no window
// system open it rings the terminal bell on stderr.
APIRET DosBeep(ULONG frequency, ULONG duration);

// ---------------------------------------------------------------------------
// Files
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

// Open flags (what to do when the file exists: low nibble; when it does not:
// high nibble)
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010
// Ours: create a new file exclusively, never through a symbolic link, mode 0600
// (O_CREAT|O_EXCL|O_NOFOLLOW); an existing name fails with ERROR_FILE_EXISTS.
// The other action bits are ignored with it.
#define OPEN_ACTION_X_CREATE_EXCLUSIVE 0x00010000
// Ours: do not follow a symbolic link in the last part of the name (O_NOFOLLOW);
// a link fails with ERROR_ACCESS_DENIED.
#define OPEN_FLAGS_X_NOFOLLOW 0x00020000

// Open mode
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000

// Action reported by DosOpen
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

#define FIL_STANDARD 1

typedef struct _FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
} FDATE;
typedef struct _FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
} FTIME;

typedef struct _FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

typedef struct _EAOP2 *PEAOP2;

// Names are POSIX paths, used as they are. Every file is opened O_CLOEXEC and
// O_NONBLOCK, so that no open waits for a FIFO's other end, and only a regular
// file opens: a FIFO, device or socket fails with ERROR_ACCESS_DENIED.
// Sharing (OPEN_SHARE_*) is enforced between the opens of this process, by
// device and inode; other processes are not restrained (POSIX has no mandatory
// share modes). cbFile sets the size of a file that is created or replaced.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hf, const void *pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosClose(HFILE hf);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
// FIL_STANDARD of whatever the name leads to (through symbolic links), opened
// or not: a directory has FILE_DIRECTORY, anything that is neither a file nor
// a directory (a device, FIFO or socket) FILE_SYSTEM. Nothing there gives
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
// Sets the dates of last write and last access (FIL_STANDARD); a date and time
// of all zeros leaves that one as it is. The other fields are not used.
APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
// Ours: what names an open file on its system (device and inode), so that a
// file opened again by name can be told to be the very same one; and whether
// it belongs to this process's user and how many names (hard links) it has.
typedef struct _FILEIDENTITY {
  unsigned long long ullDevice;
  unsigned long long ullInode;
  BOOL fOwnFile;
  ULONG cLinks;
  ULONG ulMode;  // its permission bits (0777 and the set-id and sticky bits)
} FILEIDENTITY, *PFILEIDENTITY;
APIRET DosQueryFileIdentity(HFILE hf, PFILEIDENTITY pIdentity);
// Ours: sets an open file's permission bits; FILEMODE_DEFAULT gives those a
// file created now would get (0666 less the process's umask).
#define FILEMODE_DEFAULT 0xFFFFFFFFu
APIRET DosSetFileMode(HFILE hf, ULONG ulMode);
// Ours: the name that a chain of symbolic links at pszName ends at, each
// relative link taken from its own directory; pszName itself when it is no
// link or does not exist. The last name need not exist (a dangling link).
APIRET DosQueryPathTarget(PCSZ pszName, PSZ pszTarget, ULONG cbTarget);
APIRET DosDelete(PCSZ pszFile);
// Makes a new directory (peaop2 must be NULL). Ours: for this user alone
// (mode 0700); a name that holds anything, a link included, fails with
// ERROR_FILE_EXISTS.
APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
// Ours: removes a directory of this user's with everything in it, never
// following a symbolic link (one inside goes as a link). Anything else at the
// name (a link to a directory, a file, another user's directory) stays, with
// ERROR_ACCESS_DENIED; nothing there gives ERROR_PATH_NOT_FOUND.
APIRET DosXDeleteTree(PCSZ pszDirName);
// Renames a file; an existing file of the new name is replaced in one step
// (rename(2)), so a file written beside its final name and moved over it is
// never seen half written.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);

// ---------------------------------------------------------------------------
// Queues: named, in this process, first in first out
#define QUE_FIFO 0
#define QUE_LIFO 1
#define QUE_PRIORITY 2
#define QUE_NOCONVERT_ADDRESS 0
#define QUE_CONVERT_ADDRESS 4

typedef struct _REQUESTDATA {
  PID pid;       // the process that wrote the element
  ULONG ulData;  // the element's request code
} REQUESTDATA, *PREQUESTDATA;

// Names begin with "\QUEUES\" and compare without regard to ASCII case. A name
// that is still open gives ERROR_QUE_DUPLICATE. Only QUE_FIFO ordering is kept.
APIRET DosCreateQueue(PHQUEUE phq, ULONG ulPriority, PCSZ pszName);
APIRET DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName);
APIRET DosWriteQueue(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority);
// Only the first element is read (ulElement 0). fWait DCWW_WAIT blocks until an
// element arrives; DCWW_NOWAIT gives ERROR_QUE_EMPTY. hsem is not used.
APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf,
                    ULONG ulElement, BOOL32 fWait, PBYTE ppriority, HEV hsem);
APIRET DosCloseQueue(HQUEUE hq);

// ---------------------------------------------------------------------------
// Sessions
#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001
#define SSF_CONTROL_MAXIMIZE 0x0002
#define SSF_CONTROL_MINIMIZE 0x0004
#define SSF_CONTROL_NOAUTOCLOSE 0x0008
#define SSF_CONTROL_SETPOS 0x8000

#define STOP_SESSION_SPECIFIED 0
#define STOP_SESSION_ALL 1

typedef struct _STARTDATA {
  USHORT Length;  // any non-zero value (60 in the original layout): all fields are read
  USHORT Related;
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;
  PBYTE PgmInputs;
  PBYTE TermQ;
  PBYTE Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;
  ULONG ObjectBuffLen;
} STARTDATA, *PSTARTDATA;

// The element written to the termination queue when a session ends: request
// code 0, pid the child's; the data block (DosFreeMem it) holds this record.
typedef struct _SESSIONEND {
  USHORT idSession;
  USHORT usResult;  // exit code; 0x8000 + signal number when ended by a signal
} SESSIONEND;

// Starts PgmName with posix_spawn (a name without '/' is searched in PATH),
// never through a shell; PgmInputs is split into arguments by DosSplitArguments.
// The child leads a POSIX session of its own (so a process group of its own) and
// gets standard input from /dev/null. When it ends, whatever is still running
// in its session, and every descendant seen while it ran (looked for every
// 50 ms), is killed, so nothing it started outlives it;
// Environment, titles, positions and session types are not used. A program that
// cannot be started fails (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_EXE_FORMAT, ...) and writes nothing to the queue. A TermQ that names
// no open queue fails with ERROR_QUE_NAME_NOT_EXIST.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);
// TERM to every process of the session, KILL 2 s later if it has not ended.
// Returns at once; the end arrives through the termination queue as usual.
APIRET DosStopSession(ULONG scope, ULONG idSession);

// Ours: the one rule by which a parameter text becomes arguments. Blanks
// (space, TAB) separate arguments; a double quote starts or ends a quoted part,
// in which blanks are kept; backslashes are literal except before a double
// quote: 2n backslashes and a quote give n backslashes and start or end a quoted
// part, 2n+1 backslashes and a quote give n backslashes and a literal quote.
// apszArgv receives pointers into pchBuf (NUL-terminated arguments) and a final
// NULL; ERROR_BUFFER_OVERFLOW when cArgvMax or cbBuf is too small.
APIRET DosSplitArguments(PCSZ pszText, PSZ *apszArgv, ULONG cArgvMax, PCH pchBuf, ULONG cbBuf,
                         PULONG pcArgs);
// Ours: writes pszArg so that DosSplitArguments gives it back as one argument,
// unchanged (quoted only when needed). ERROR_BUFFER_OVERFLOW when it does not fit.
APIRET DosQuoteArgument(PCSZ pszArg, PCH pchBuf, ULONG cbBuf);

// ---------------------------------------------------------------------------
// Window system: coordinates, messages, records
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

typedef struct _SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

typedef LONG COLOR;

// Special windows
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// Window styles
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTISELECT 0x00040000UL

// Class styles
#define CS_MOVENOTIFY 0x0001
#define CS_SIZEREDRAW 0x0004
#define CS_HITTEST 0x0008

// Frame styles and creation flags
#define FS_ICON 0x0001
#define FS_ACCELTABLE 0x0002
#define FS_SHELLPOSITION 0x0004
#define FS_TASKLIST 0x0008
#define FS_NOBYTEALIGN 0x0010
#define FS_NOMOVEWITHOWNER 0x0020
#define FS_SYSMODAL 0x0040
#define FS_DLGBORDER 0x0080
#define FS_BORDER 0x0100
#define FS_SCREENALIGN 0x0200
#define FS_MOUSEALIGN 0x0400
#define FS_SIZEBORDER 0x0800

#define FCF_TITLEBAR 0x00000001
#define FCF_SYSMENU 0x00000002
#define FCF_MENU 0x00000004
#define FCF_SIZEBORDER 0x00000008
#define FCF_MINBUTTON 0x00000010
#define FCF_MAXBUTTON 0x00000020
#define FCF_MINMAX 0x00000030
#define FCF_VERTSCROLL 0x00000040
#define FCF_HORZSCROLL 0x00000080
#define FCF_DLGBORDER 0x00000100
#define FCF_BORDER 0x00000200
#define FCF_SHELLPOSITION 0x00000400
#define FCF_TASKLIST 0x00000800
#define FCF_NOBYTEALIGN 0x00001000
#define FCF_NOMOVEWITHOWNER 0x00002000
#define FCF_ICON 0x00004000
#define FCF_ACCELTABLE 0x00008000
#define FCF_SYSMODAL 0x00010000
#define FCF_SCREENALIGN 0x00020000
#define FCF_MOUSEALIGN 0x00040000
#define FCF_STANDARD 0x0000CC3F

// Frame control ids
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

// Window positioning flags
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

// Window query relations
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_FRAMEOWNER 7

// Window words (negative indexes are the system's; 0 onwards the class's bytes,
// and frames and dialogs have 4 bytes of their own at QWL_USER)
#define QWL_USER 0
#define QWS_ID (-1)
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_HMQ (-4)

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITDLG 0x003B
#define WM_QUERYICON 0x0040
#define WM_SETICON 0x0041
#define WM_MINMAXFRAME 0x0046
#define WM_DRAWCLIPBOARD 0x0062
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_CHAR 0x007A
#define WM_USER 0x1000

// WM_COMMAND sources (low word of mp2)
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// WM_SYSCOMMAND commands
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008

// Dialog results
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// Static control styles
#define SS_TEXT 0x0001
#define SS_GROUPBOX 0x0002
#define SS_ICON 0x0003
#define SS_BITMAP 0x0004
#define SS_FGNDRECT 0x0005
#define SS_HALFTONERECT 0x0006
#define SS_BKGNDRECT 0x0007
#define SS_AUTOSIZE 0x0040
// Text drawing flags, used as static text styles
#define DT_LEFT 0x0000
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000

// Button styles, messages and notifications
#define BS_PUSHBUTTON 0x0000
#define BS_CHECKBOX 0x0001
#define BS_AUTOCHECKBOX 0x0002
#define BS_RADIOBUTTON 0x0003
#define BS_AUTORADIOBUTTON 0x0004
#define BS_DEFAULT 0x0400
#define BS_NOPOINTERFOCUS 0x0800
#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126
#define BN_CLICKED 1
#define BN_DBLCLICKED 2

// Entry field
#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_AUTOSCROLL 0x0004
#define ES_MARGIN 0x0008
#define ES_READONLY 0x0040
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
#define EM_QUERYREADONLY 0x014E
#define EM_SETREADONLY 0x014F
#define EN_CHANGE 0x0004

// Scroll bar
#define SBS_HORZ 0
#define SBS_VERT 1
#define SBM_SETSCROLLBAR 0x01A0
#define SBM_SETPOS 0x01A1
#define SBM_QUERYPOS 0x01A2
#define SBM_QUERYRANGE 0x01A3
#define SBM_SETTHUMBSIZE 0x01A6
#define SB_LINEUP 1
#define SB_LINEDOWN 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_SLIDERTRACK 5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

// Notebook styles, messages and attributes
#define BKS_BACKPAGESBR 0x00000001
#define BKS_BACKPAGESBL 0x00000002
#define BKS_BACKPAGESTR 0x00000004
#define BKS_BACKPAGESTL 0x00000008
#define BKS_MAJORTABRIGHT 0x00000000
#define BKS_MAJORTABLEFT 0x00000010
#define BKS_MAJORTABTOP 0x00000040
#define BKS_MAJORTABBOTTOM 0x00000080
#define BKS_SQUARETABS 0x00000000
#define BKS_ROUNDEDTABS 0x00000100
#define BKS_POLYGONTABS 0x00000200
#define BKS_SOLIDBIND 0x00000000
#define BKS_SPIRALBIND 0x00000400
#define BKS_TABBEDDIALOG 0x00000800
#define BKS_STATUSTEXTLEFT 0x00000000
#define BKS_STATUSTEXTRIGHT 0x00001000
#define BKS_STATUSTEXTCENTER 0x00002000
#define BKS_TABTEXTLEFT 0x00000000
#define BKS_TABTEXTRIGHT 0x00004000
#define BKS_TABTEXTCENTER 0x00008000

#define BKM_DELETEPAGE 0x0354
#define BKM_INSERTPAGE 0x0355
#define BKM_QUERYPAGECOUNT 0x0356
#define BKM_QUERYPAGEID 0x0359
#define BKM_QUERYPAGEWINDOWHWND 0x035B
#define BKM_QUERYSTATUSLINETEXT 0x035C
#define BKM_QUERYTABTEXT 0x035D
#define BKM_SETDIMENSIONS 0x035E
#define BKM_SETPAGEWINDOWHWND 0x0360
#define BKM_SETSTATUSLINETEXT 0x0361
#define BKM_SETTABTEXT 0x0363
#define BKM_SETNOTEBOOKCOLORS 0x0364
#define BKM_TURNTOPAGE 0x0366

#define BKN_PAGESELECTED 130

// Page insertion and query (page kind in the low word of mp2 of BKM_INSERTPAGE,
// order in the high word; for BKM_QUERYPAGEID the order first)
#define BKA_STATUSTEXTON 0x0001
#define BKA_MAJOR 0x0040
#define BKA_MINOR 0x0080
#define BKA_AUTOPAGESIZE 0x0100
#define BKA_END 0x0200
#define BKA_LAST 0x0002
#define BKA_FIRST 0x0004
#define BKA_NEXT 0x0008
#define BKA_PREV 0x0010
#define BKA_TOP 0x0020
// Dimensions (mp2 of BKM_SETDIMENSIONS)
#define BKA_MAJORTAB 1
#define BKA_MINORTAB 2
#define BKA_PAGEBUTTON 3
// Colour regions (mp2 of BKM_SETNOTEBOOKCOLORS)
#define BKA_BACKGROUNDPAGECOLORINDEX 1
#define BKA_BACKGROUNDPAGECOLOR 2
#define BKA_BACKGROUNDMAJORCOLORINDEX 3
#define BKA_BACKGROUNDMAJORCOLOR 4
#define BKA_BACKGROUNDMINORCOLORINDEX 5
#define BKA_BACKGROUNDMINORCOLOR 6
#define BKA_FOREGROUNDMAJORCOLORINDEX 7
#define BKA_FOREGROUNDMAJORCOLOR 8
#define BKA_FOREGROUNDMINORCOLORINDEX 9
#define BKA_FOREGROUNDMINORCOLOR 10

// mp2 of WM_CONTROL with BKN_PAGESELECTED, sent to the owner after a page turn
typedef struct _PAGESELECTNOTIFY {
  HWND hwndBook;
  ULONG ulPageIdCur;
  ULONG ulPageIdNew;
} PAGESELECTNOTIFY, *PPAGESELECTNOTIFY;

typedef struct _BOOKTEXT {
  PSZ pString;
  ULONG textLen;  // buffer size in
} BOOKTEXT, *PBOOKTEXT;

// Window classes of the system (names; compare as texts)
#define WC_FRAME ((PCSZ) "#1")
#define WC_BUTTON ((PCSZ) "#3")
#define WC_STATIC ((PCSZ) "#5")
#define WC_ENTRYFIELD ((PCSZ) "#6")
#define WC_SCROLLBAR ((PCSZ) "#8")
#define WC_NOTEBOOK ((PCSZ) "#40")

// Colours
#define SYSCLR_WINDOW (-20L)
#define CLR_BLACK (-1L)
#define CLR_WHITE (-2L)
#define CLR_DEFAULT (-3L)

// Presentation parameters
#define PP_FOREGROUNDCOLOR 1
#define PP_BACKGROUNDCOLOR 3
#define PP_FONTNAMESIZE 15

// Clipboard
#define CF_TEXT 1
#define CF_BITMAP 2
#define CFI_OWNERFREE 0x0001
#define CFI_OWNERDISPLAY 0x0002
#define CFI_POINTER 0x0400
#define CFI_HANDLE 0x0200

// Message boxes
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_ERROR MB_ICONHAND
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_INFORMATION MB_ICONASTERISK
#define MB_QUERY MB_ICONQUESTION
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF

// Keys (WM_CHAR: mp1 = flags, repeat, scan code; mp2 = character, virtual key)
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_NEWLINE 0x08
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_ENTER 0x1E
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F10 0x29
#define VK_F12 0x2B

// Accelerators
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020

typedef struct _ACCEL {
  USHORT fs;
  USHORT key;
  USHORT cmd;
} ACCEL, *PACCEL;

// System pointers
#define SPTR_ARROW 1
#define SPTR_WAIT 3

// ---------------------------------------------------------------------------
// Window system calls
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
// Without FCF_SHELLPOSITION the frame has zero size at the origin; it still
// has its task-list entry (FCF_TASKLIST) and icon.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// Positions are relative to the parent's lower left corner. WM_ADJUSTWINDOWPOS
// goes to the window first with the proposed SWP (for SWP_MAXIMIZE and
// SWP_RESTORE already holding the target position and size); what the
// procedure leaves in it is applied.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinGetMaxPosition(HWND hwnd, PSWP pswp);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies at most cchBufferMax - 1 characters and a NUL; returns the count copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
// A window's text with the desktop's own text it stands for (ours): pszText
// is the window's text (code page 866) as WinSetWindowText sets it, and
// pszDesktop the same text as the desktop has it (UTF-8), which a display
// shows in its place (NULL: none). WinSetWindowText sets a text without one.
BOOL PmSetWindowDesktopText(HWND hwnd, PCSZ pszText, PCSZ pszDesktop);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

// Activation: the active window is a top-level frame or dialog (or none, once
// the active one is hidden or destroyed, or the user went to another program).
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);

// Messages. WinSendMsg to a window of another thread waits until that thread's
// loop has run the procedure (the owning thread must be in its message loop).
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// Blocks without spinning; FALSE on WM_QUIT. A WM_NULL for no window comes back after an
// action from another thread ran (dispatching it does nothing). Window filters are not supported
// (hwndFilter must be NULLHANDLE); a message range is.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
#define PM_REMOVE 1
#define PM_NOREMOVE 0
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Dialogs. Templates come from PmRegisterDialog (pmresource below); hmod must be
// NULLHANDLE. WinDlgBox runs its modal loop on the calling thread: posted
// messages of every window keep flowing. A WM_QUIT that arrives in a modal loop
// ends the dialog with DID_ERROR and is posted again for the outer loop.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog units to window coordinates (fCalcWindowCoords TRUE) or back, from the
// metrics of the dialog's font: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords);

// Painting
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
BOOL WinFillRect(HPS hps, const RECTL *prcl, LONG lColor);
BOOL WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);

// Clipboard: one opener at a time. CF_TEXT data is handed as a block from
// DosAllocSharedMem with CFI_POINTER; the clipboard keeps its own copy, so the
// block may be freed right after WinSetClipbrdData. The pointer that
// WinQueryClipbrdData gives stays valid while the clipboard is open. Changes go
// to the desktop, and WM_DRAWCLIPBOARD to the viewer, when it is closed.
// CF_DESKTOPTEXT (this platform's own): the desktop's text (UTF-8) that the
// current CF_TEXT was read from, while it is such a text. Whoever keeps a text
// to put back later (an undo) keeps this with it and sets it after CF_TEXT,
// and the desktop gets its text back exactly; setting CF_TEXT drops it.
#define CF_DESKTOPTEXT 0x7E01
BOOL WinOpenClipbrd(HAB hab);
BOOL WinCloseClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
BOOL WinSetClipbrdData(HAB hab, ULONG_PTR ulData, ULONG fmt, ULONG rgfFmtInfo);
ULONG_PTR WinQueryClipbrdData(HAB hab, ULONG fmt);
BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);
// Makes hwnd the viewer (NULLHANDLE: none) and sends it WM_DRAWCLIPBOARD at once.
BOOL WinSetClipbrdViewer(HAB hab, HWND hwndNewClipViewer);
HWND WinQueryClipbrdViewer(HAB hab);

// Resources (see pmresource below): hmod must be NULLHANDLE.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL WinDestroyPointer(HPOINTER hptr);
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
HPOINTER WinQueryPointer(HWND hwndDesktop);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);

// Modal; records the box with the driver and runs a message loop until the box
// is answered (headless: through the action API).
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// Timers exist only as names here.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---------------------------------------------------------------------------
// Resources, registered by the program at start-up (ours). The data passed in
// is copied. Texts are 8-bit (code page 866), NUL-terminated.
typedef struct _PMSTRING {
  ULONG id;
  PCSZ psz;
} PMSTRING;

// Colours in templates: RGB 0xRRGGBB, or PMCLR_NONE for the default.
#define PMCLR_NONE (-1L)

typedef struct _PMDLGITEM {
  PCSZ pszClass;    // WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_SCROLLBAR, WC_NOTEBOOK or a registered class
  ULONG id;
  PCSZ pszText;     // "#n" on an SS_BITMAP static names bitmap resource n
  SHORT x, y, cx, cy;  // dialog units, origin at the dialog's lower left
  ULONG flStyle;
  PCSZ pszFont;     // presentation font, e.g. "8.Courier"; NULL: the dialog's
  LONG lForeColor;  // PMCLR_NONE for the default
  LONG lBackColor;
} PMDLGITEM;

typedef struct _PMDLGTEMPLATE {
  ULONG id;
  PCSZ pszTitle;
  SHORT x, y, cx, cy;  // dialog units, relative to the parent
  ULONG flStyle;       // WS_* and FS_*
  ULONG flFrame;       // FCF_*
  PCSZ pszFont;        // e.g. "8.Helv"
  LONG lForeColor;
  LONG lBackColor;
  const PMDLGITEM *aItems;
  ULONG cItems;
} PMDLGTEMPLATE;

BOOL PmRegisterStrings(const PMSTRING *aStrings, ULONG cStrings);
BOOL PmRegisterDialog(const PMDLGTEMPLATE *pTemplate);
BOOL PmRegisterPointer(ULONG id, PCSZ pszImageFile);
BOOL PmRegisterBitmap(ULONG id, PCSZ pszImageFile);
BOOL PmRegisterAccelTable(ULONG id, const ACCEL *aAccel, ULONG cAccel);
// Forgets every registered resource (tests).
void PmClearResources(void);

// TRUE when the clipboard holds no text because the program that owns the
// desktop's clipboard did not answer in time (ours: shown, not an error).
BOOL PmQueryClipbrdNoAnswer(HAB hab);
// TRUE while the clipboard holds what this program itself put there: its
// last change was one of its own openings, known as such whatever the text
// (ours).
BOOL PmQueryClipbrdOwnChange(HAB hab);
// The window of this program that was active when another program made the
// clipboard's last change, at the moment it made it (its text may have come
// later); NULLHANDLE when none was, or for a change of the program's own
// (ours).
HWND PmQueryClipbrdChangeActive(HAB hab);
// TRUE while the desktop's clipboard is still being read from the program
// that owns it (ours): its text, or that it has none, reaches the viewer
// as a change once the read has ended.
BOOL PmQueryClipbrdPending(HAB hab);

// ---------------------------------------------------------------------------
// Display drivers (ours). WinInitialize opens the selected driver; with none
// selected it takes the one QUENRICK_DRIVER names ("qt", the default: the
// desktop's module; "headless"), and fails when that cannot be had. The
// headless driver keeps the desktop clipboard in memory and records boxes and
// beeps (pmaction.h). PmUseDriver(NULL) selects no driver at all.
struct PMDRIVER;
void PmUseHeadlessDriver(void);
void PmUseDriver(const struct PMDRIVER *pDriver);
// The start of the process, before the program: a start with arguments is the
// command line and loads nothing. Otherwise the driver may take the start for
// itself (its clipboard keeper, or a second start that hands over to the copy
// already running): TRUE then, with the exit code in *piExit.
BOOL PmStartDisplay(int argc, char *argv[], int *piExit);

#endif
