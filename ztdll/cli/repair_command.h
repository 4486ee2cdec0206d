// The command line's repair: --repair [--verbose] [INPUT [OUTPUT]].
#pragma once

// The files after the options (INPUT, OUTPUT), pszOutput from -o. Returns
// the exit code.
int RepairCommand(bool fVerbose, int cFiles, char **ppszFiles, const char *pszOutput);
