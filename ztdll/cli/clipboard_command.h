// --clipboard [CONVERSION]: the desktop's text converted as a file holding it
// would be, and put back.
#pragma once

#include "ztdll/cli/args.h"
#include "ztdll/cli/pairs.h"

// The conversion asked for: the repair, or a pair of forms.
struct ClipConversion {
    bool fRepair = true;
    CliPair pair;
    unsigned bFrom = 0, bTo = 0;
    bool fStrict = false;
};

// Reads the clipboard (the selection with --selection), converts, puts the
// result on the clipboard; with --undo puts back what the last run replaced.
// Returns the exit code after one line on standard error for what went wrong.
int ClipboardCommand(const CliArgs &args, const ClipConversion &conversion);
