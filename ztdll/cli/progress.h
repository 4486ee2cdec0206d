// The progress line: on a terminal, work that takes longer than about a
// second shows on standard error how many files and bytes are done, how fast
// and how long it will still take; the line is cleared when the work ends
// and before any message. Bytes are counted where inputs are read.
#pragma once
#include <cstdint>

#include "ztdll/cli/args.h"

// fStdoutText: the run writes its text to standard output, which on the same
// terminal the line would break into. cbTotal: the inputs' size, 0 when
// unknown (a pipe among them).
void CliProgressBegin(CliProgress progress, bool fStdoutText, int cFiles, uint64_t cbTotal);
// The size of the regular files among the paths, or 0 when one is a stream
// (standard input, a pipe, a device): what CliProgressBegin takes.
uint64_t CliInputsSize(int cFiles, char *const *ppszFiles);
// From any thread; only the one that began the line draws it.
void CliProgressCount(uint64_t cb);
// Draws the line where it is due (for the thread that began it, while it waits).
void CliProgressTick();
void CliProgressFileDone();
void CliProgressClear();
// Before text is written to fd: cleared when fd is the terminal it stands on.
void CliProgressClearFor(int fd);
void CliProgressEnd();
