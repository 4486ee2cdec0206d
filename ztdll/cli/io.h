// File input and output of the command line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

struct CliAhead;
struct CliBehind;

// Prints "quenrick: " and the message as one line on standard error.
void CliError(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Prints a line of text on standard output (fd 1) or standard error (2).
void CliSay(int fd, const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));

// What a thread that converts a file for another says (-i's workers): kept
// in order, for the main thread to print when that file's turn comes.
struct CliMessages {
    std::vector<std::pair<int, std::string>> aLines;  // fd and line
};
// From now on this thread's messages go to *pMessages; null: printed again.
void CliCaptureMessages(CliMessages *pMessages);
void CliPrintMessages(const CliMessages &messages);
// The message CliError printed last on this thread ("" before the first),
// for a caller that tells it elsewhere too.
const char *CliLastError(void);

// "-" or none: the standard stream.
bool CliIsStandardStream(const char *pszPath);
// One read or write call moves at most about 2 GiB on Linux: bigger requests are cut.
constexpr size_t cbCliIoMax = 1u << 30;

// Says that the input holds a NUL at byte offset off (pszNote after it);
// returns the exit code that goes with it, 2.
int CliRefuseNul(const char *pszName, uint64_t off, const char *pszNote = "");

// The name to show for a path ("standard input"/"standard output" for "-").
const char *CliDisplayName(const char *pszPath, bool fOutput);

// The bytes of input a piece holds (QUENRICK_PIECE_SIZE, held within bounds).
size_t CliPieceSize();

// The processors this process may run on (at least 1), which the machine's
// count overstates under taskset or in a container.
unsigned CliProcessors();

// An input read in pieces. A regular file is read to its end as it is then:
// a short read is never taken for the end, and a file that grows or shrinks
// meanwhile is converted as read.
struct CliInput {
    int fd = -1;
    const char *pszName = nullptr;
    uint64_t cbRead = 0;  // bytes read so far: the offset of the next byte
    bool fEnd = false;
    bool fSourceEnd = false;  // fd has reached its end
    // An input in memory: its bytes.
    const char *pMemory = nullptr;
    size_t cbMemory = 0;
    uint64_t cbCounted = 0;  // bytes the progress line has been told of (a read again is not counted)
    uint64_t cbSize = 0;     // a regular file's size when opened, an input in memory's; 0 for a stream
    CliAhead *pAhead = nullptr;  // a large file is read ahead on a thread
};

// 0, or 1 after the message. fKeepTimes: the file's access time stays as
// it was where the system allows (a file left as it is keeps all its times).
int CliOpenInput(const char *pszPath, CliInput *pIn, bool fKeepTimes = false);
// Back to a file's first byte, for a second reading of it; false, after
// the message, for an input that cannot be read again (a pipe).
bool CliRewindInput(CliInput *pIn);
// Reads until cb bytes or the end; sets fEnd at the end. Returns the bytes
// read, or -1 after the message.
long long CliRead(CliInput *pIn, char *p, size_t cb);
// The same without a copy where the input is read ahead: *pp then points
// into the input's own buffer, valid (and the caller's to change, with
// cbAheadSpare bytes after them) until the next read, and fewer than cb bytes may come
// before the end; elsewhere the bytes are read to p as CliRead reads them.
long long CliReadAt(CliInput *pIn, char *p, size_t cb, char **pp);
void CliCloseInput(CliInput *pIn);
// An input that is the cb bytes at p.
void CliMemoryInput(const char *pszName, const char *p, size_t cb, CliInput *pIn);

// An output. A regular file (or a new name) is written into a file no one
// can see and put in place by CliCommitOutput only: a run that fails or is
// killed leaves the old file as it was and nothing beside it. The new file
// keeps what the old one was: owner and group (where they cannot be kept,
// without the set-user-id and set-group-id bits), mode, access lists and
// extended attributes. A file with more than one name is rewritten where it
// is once the result is complete, so that every name sees it. A file the
// user may not write is refused, as the shell refuses it. A link is followed
// and its target replaced (a link to nothing is an error); standard output,
// pipes, FIFOs and devices are written straight into.
struct CliOutput {
    int fd = -1;
    const char *pszName = nullptr;
    bool fReplace = false;  // fd is a hidden file that replaces sTarget at the end
    bool fOwnFd = false;
    std::string sTarget, sTemp;  // sTemp: a named temporary file where the file system has no hidden ones
    uint64_t cbWritten = 0;
    // The file replaced, when there is one: open for writing (so it may be
    // written), the source of what the new file keeps.
    int fdTarget = -1;
    struct stat stTarget {};
    bool fRewrite = false;  // it has other names: rewritten where it is
    // In place (CliOpenInPlace): the output is compared with the file, and
    // nothing is written while it is the same.
    int fdCompare = -1;
    bool fDiffers = false;
    bool fDryRun = false;          // nothing is ever written
    const char *pszBackup = nullptr;  // suffix of the name the old file is kept under
    bool fUnchanged = false;       // after the commit: the file was left as it was
    std::string *psMemory = nullptr;  // an output in memory: written here, not to fd
    int iRegular = -1;                // fd is a regular file (-1: not asked yet) ...
    CliBehind *pBehind = nullptr;     // ... written behind on a thread once the output is large
};

// Each returns 0, or 1 after the message.
int CliOpenOutput(const char *pszPath, CliOutput *pOut);
// The regular file pszPath as the output of its own conversion: it is
// replaced (and its old bytes kept under pszBackup's suffix, when given) only
// when the result differs from what it holds; fDryRun: never.
int CliOpenInPlace(const char *pszPath, bool fDryRun, const char *pszBackup, CliOutput *pOut);
// An output that appends to *ps; its commit does nothing more.
void CliMemoryOutput(const char *pszName, std::string *ps, CliOutput *pOut);
int CliWrite(CliOutput *pOut, const char *p, size_t cb);
int CliCommitOutput(CliOutput *pOut);
// Drops a replacing output (the old file stays) and closes any other.
void CliAbortOutput(CliOutput *pOut);
// For a message about bad input: what a stream has been given before it.
const char *CliWrittenNote(const CliOutput *pOut);

// Flushes standard output (written through stdio); 0, or 1 after the message.
int CliFlushStdout();
// A reader that went away ends the program as it ends cat: quietly, by
// SIGPIPE. Called where a write fails with EPIPE.
[[noreturn]] void CliEndOnClosedPipe();
// Descriptors 0, 1 and 2 closed at the start are held by placeholders that
// can be neither read nor written, so that no file opened later becomes a
// standard stream.
void CliHoldStandardStreams();

// Reads the input to its end to see that it holds no NUL byte: 0, or the
// exit code (2 for a NUL) after the message.
int CliCheckText(CliInput *pIn);

