// The command line's repair: --repair [--verbose] [INPUT [OUTPUT]].
#pragma once
#include <cstddef>

// The files after the options (INPUT, OUTPUT), pszOutput from -o. Returns
// the exit code.
int RepairCommand(bool fVerbose, int cFiles, char **ppszFiles, const char *pszOutput);

// For --detect --verbose: a tab-indented line naming what the repair would
// undo in the text, when it is valid UTF-8 and something is wrong.
void PrintRepairChain(const char *pText, size_t cch);
