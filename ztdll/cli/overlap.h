// Reading ahead and writing behind, each on a thread of its own, so that a
// large file's reads, its conversion and its writes overlap instead of
// taking turns. Only for regular files: a read from one never waits for
// anyone, so the reader can always be stopped, and a write to one has no
// reader to go away. The caller's thread is the only one that prints.
#pragma once
#include <cstddef>
#include <sys/types.h>

struct CliAhead;
struct CliBehind;

// The bytes after each slot that a caller may change (a conversion in
// place writes a little past its text, and puts it back).
constexpr size_t cbAheadSpare = 64;

// Slots of cbSlot bytes read from fd's offset onwards, with pread; when the
// readers stop, the offset is put after the bytes the caller took, as a
// plain reader would leave it.
CliAhead *CliStartAhead(int fd, size_t cbSlot);
// As read(2) on the file: bytes, 0 at its end, -1 with errno set.
ssize_t CliAheadRead(CliAhead *pAhead, char *p, size_t cb);
// Where the next bytes lie: up to cb of them, at *pp until the next call; as
// CliAheadRead otherwise. The bytes may be changed there.
ssize_t CliAheadView(CliAhead *pAhead, size_t cb, char **pp);
// Stops the readers.
void CliStopAhead(CliAhead *pAhead);

// Writes into fd, in slots of cbSlot bytes.
CliBehind *CliStartBehind(int fd, size_t cbSlot);
// Takes the bytes; 0, or the errno of a write that has failed (nothing more is written then).
int CliBehindWrite(CliBehind *pBehind, const char *p, size_t cb);
// Writes all it holds and stops: 0, or the errno of the write that failed.
int CliFinishBehind(CliBehind *pBehind);
// Stops at once; what it still held is not written.
void CliStopBehind(CliBehind *pBehind);
