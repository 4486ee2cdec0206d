// The command line's repair: --repair [--verbose] [INPUT [OUTPUT]].
#pragma once
#include <cstddef>

// argv/argc are what follows --repair. Returns the exit code.
int RepairCommand(int argc, char **argv);

// For --detect --verbose: a tab-indented line naming what the repair would
// undo in the text, when it is valid UTF-8 and something is wrong.
void PrintRepairChain(const char *pText, size_t cch);
