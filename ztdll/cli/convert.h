// What the command line does with its files: every operand an input,
// converted one after another into one output (standard output or -o), or
// each converted where it is (-i).
#pragma once
#include <cstdint>

#include "ztdll/cli/args.h"
#include "ztdll/cli/pairs.h"
#include "ztdll/cli/stream.h"

struct CliJob {
    bool fRepair = false;  // --repair; otherwise the pair
    CliPair pair;
    uint8_t bFrom = 0, bTo = 0;
    bool fStrict = false;
    bool fVerbose = false;
};

// One input into an output the caller opened, which the caller commits on 0
// (or when the report says the output is whole) and drops otherwise. Auto
// leaves text already in the target as it is: UTF-8 for a UTF-8 target is
// only repaired, a code page for the same page copied. fInPlace: text that
// is already in the target, also when a source was named (UTF-8 among the
// two), is left without a word, the report saying so.
int ConvertInput(const CliJob &job, CliInput *pIn, CliOutput *pOut, bool fInPlace, CliReport *pReport);

// The inputs (standard input when there are none) one after another into
// pszOutput (standard output when null). Returns the exit code.
int ConvertInputs(const CliJob &job, int cFiles, char **ppszFiles, const char *pszOutput, CliProgress progress);

// -i: every file converted where it is, a summary at the end on standard
// error. 0 when none failed, 1 otherwise.
int ConvertInPlace(const CliJob &job, int cFiles, char **ppszFiles, const CliArgs &args);
