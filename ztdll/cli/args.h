// The command line's options, read with getopt_long into a plain struct that
// the dispatcher acts on. Options come in any order and "--" ends them.
#pragma once

enum CliMode {
    CLI_CONVERT,  // [-f FORM] [-t FORM] [FILE...]: every file an input
    CLI_DETECT,   // --detect [FILE...]
    CLI_REPAIR,   // --repair [FILE...]
    CLI_HELP,
    CLI_VERSION,
    CLI_LIST,
};

// --progress, --no-progress, or neither: shown on a terminal only.
enum CliProgress { PROGRESS_AUTO, PROGRESS_ON, PROGRESS_OFF };

struct CliArgs {
    CliMode mode = CLI_CONVERT;
    const char *pszFrom = nullptr;
    const char *pszTo = nullptr;
    const char *pszOutput = nullptr;  // -o
    bool fVerbose = false;
    bool fStrict = false;
    bool fCharset = false;   // --detect: names iconv accepts
    bool fInPlace = false;   // -i: each file converted where it is
    bool fDryRun = false;    // -n: with -i, say what would change
    const char *pszBackup = nullptr;  // --backup: the suffix of the copy kept
    CliProgress progress = PROGRESS_AUTO;
    // --clipboard: the desktop's text instead of files; --selection reads the
    // selected text, --undo puts back what the last run replaced, --notify
    // says what was done on the desktop too.
    bool fClipboard = false, fSelection = false, fUndo = false, fNotify = false;
    char **ppszFiles = nullptr;  // the operands, in order
    int cFiles = 0;
};

// Reads argv as main receives it (argv[0] the program's name). May reorder
// argv, as getopt_long does. Returns 0, or 2 after printing what is wrong.
int ParseCliArgs(int argc, char **argv, CliArgs *pArgs);

// The one place the usage problem is told: the message, then the pointer to --help.
int CliUsageError(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
