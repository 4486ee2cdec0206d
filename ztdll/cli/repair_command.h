// The command line's repair: --repair [--verbose] [FILE...].
#pragma once
#include <cstddef>

#include "ztdll/cli/stream.h"

// The repair of one input into an output the caller opened, commits on 0 and
// drops otherwise; the report says whether the text was left as it came.
int RepairStream(CliInput *pIn, CliOutput *pOut, bool fVerbose, CliReport *pReport);

// For --detect --verbose: a tab-indented line naming what the repair would
// undo in the text, when it is valid UTF-8 and something is wrong.
void PrintRepairChain(const char *pText, size_t cch);
