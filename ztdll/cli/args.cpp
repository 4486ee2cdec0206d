#include "ztdll/cli/args.h"

#include <getopt.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

enum LongOnly {
    OPT_VERBOSE = 0x100,
    OPT_DETECT,
    OPT_REPAIR,
    OPT_CHARSET,
    OPT_STRICT,
    OPT_BACKUP,
    OPT_PROGRESS,
    OPT_NO_PROGRESS,
    OPT_CLIPBOARD,
    OPT_SELECTION,
    OPT_UNDO,
    OPT_NOTIFY,
};

// The suffix of --backup without a value, as cp and mv have it.
constexpr const char *pszBackupDefault = "~";

const char szShort[] = ":f:t:o:inlVhv";
const option aLong[] = {
    {"from", required_argument, nullptr, 'f'},
    {"to", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"list", no_argument, nullptr, 'l'},
    {"version", no_argument, nullptr, 'V'},
    {"help", no_argument, nullptr, 'h'},
    {"verbose", no_argument, nullptr, OPT_VERBOSE},
    {"detect", no_argument, nullptr, OPT_DETECT},
    {"repair", no_argument, nullptr, OPT_REPAIR},
    {"charset", no_argument, nullptr, OPT_CHARSET},
    {"strict", no_argument, nullptr, OPT_STRICT},
    {"in-place", no_argument, nullptr, 'i'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"backup", optional_argument, nullptr, OPT_BACKUP},
    {"progress", no_argument, nullptr, OPT_PROGRESS},
    {"no-progress", no_argument, nullptr, OPT_NO_PROGRESS},
    {"clipboard", no_argument, nullptr, OPT_CLIPBOARD},
    {"selection", no_argument, nullptr, OPT_SELECTION},
    {"undo", no_argument, nullptr, OPT_UNDO},
    {"notify", no_argument, nullptr, OPT_NOTIFY},
    {nullptr, 0, nullptr, 0},
};

// The option as the user wrote it: a long one is the word getopt has just
// passed (up to any '='), a short one the letter in optopt.
void NameOption(char **argv, bool fLong, char *pszName, size_t cb)
{
    if (fLong) {
        const char *pszArg = argv[optind - 1];
        std::snprintf(pszName, cb, "%.*s", static_cast<int>(std::strcspn(pszArg, "=")), pszArg);
    } else {
        std::snprintf(pszName, cb, "-%c", optopt);
    }
}

bool IsKnown(int iOption)
{
    return iOption >= 0x100 || (iOption > 0 && iOption != ':' && std::strchr(szShort, iOption));
}

// What a missing value should have been.
const char *ValueKind(int iOption) { return iOption == 'o' ? "a file" : "a form"; }

// Help, version and list answer whatever else is asked (in that order of
// precedence); the two work modes exclude each other.
int SetMode(CliArgs *pArgs, CliMode mode, const char *pszOption)
{
    if (mode >= CLI_HELP) {
        if (pArgs->mode < CLI_HELP || mode < pArgs->mode)
            pArgs->mode = mode;
    } else if (pArgs->mode == CLI_CONVERT || pArgs->mode == mode) {
        pArgs->mode = mode;
    } else if (pArgs->mode < CLI_HELP) {
        return CliUsageError("%s cannot be combined with another mode", pszOption);
    }
    return 0;
}

}  // namespace

int CliUsageError(const char *pszFormat, ...)
{
    std::fputs("quenrick: ", stderr);
    va_list args;
    va_start(args, pszFormat);
    std::vfprintf(stderr, pszFormat, args);
    va_end(args);
    std::fputs("\nTry 'quenrick --help'.\n", stderr);
    return 2;
}

int ParseCliArgs(int argc, char **argv, CliArgs *pArgs)
{
    *pArgs = CliArgs{};
    optind = 0;  // glibc: start afresh, ZTmain may be called more than once
    opterr = 0;
    int iOption;
    while ((iOption = getopt_long(argc, argv, szShort, aLong, nullptr)) != -1) {
        char szName[64] = "";
        int iExit = 0;
        switch (iOption) {
        case 'f': pArgs->pszFrom = optarg; break;
        case 't': pArgs->pszTo = optarg; break;
        case 'o': pArgs->pszOutput = optarg; break;
        case OPT_CHARSET: pArgs->fCharset = true; break;
        case 'v':
        case OPT_VERBOSE: pArgs->fVerbose = true; break;
        case OPT_STRICT: pArgs->fStrict = true; break;
        case 'i': pArgs->fInPlace = true; break;
        case 'n': pArgs->fDryRun = true; break;
        case OPT_BACKUP: pArgs->pszBackup = optarg ? optarg : pszBackupDefault; break;
        case OPT_PROGRESS: pArgs->progress = PROGRESS_ON; break;
        case OPT_NO_PROGRESS: pArgs->progress = PROGRESS_OFF; break;
        case OPT_CLIPBOARD: pArgs->fClipboard = true; break;
        case OPT_SELECTION: pArgs->fClipboard = pArgs->fSelection = true; break;
        case OPT_UNDO: pArgs->fClipboard = pArgs->fUndo = true; break;
        case OPT_NOTIFY: pArgs->fNotify = true; break;
        case 'l': iExit = SetMode(pArgs, CLI_LIST, "--list"); break;
        case 'V': iExit = SetMode(pArgs, CLI_VERSION, "--version"); break;
        case 'h': iExit = SetMode(pArgs, CLI_HELP, "--help"); break;
        case OPT_DETECT: iExit = SetMode(pArgs, CLI_DETECT, "--detect"); break;
        case OPT_REPAIR: iExit = SetMode(pArgs, CLI_REPAIR, "--repair"); break;
        case ':':  // a value is missing only at the end, so the last word is the option
            NameOption(argv, std::strncmp(argv[optind - 1], "--", 2) == 0, szName, sizeof szName);
            return CliUsageError("option '%s' needs %s after it", szName, ValueKind(optopt));
        default:
            // optopt 0: an unknown or ambiguous long option; a known one: a long
            // option given a value it does not take; otherwise an unknown letter.
            NameOption(argv, !optopt || IsKnown(optopt), szName, sizeof szName);
            if (optopt && IsKnown(optopt))
                return CliUsageError("option '%s' takes no value", szName);
            return CliUsageError(optopt ? "unknown option '%s'" : "unknown or ambiguous option '%s'", szName);
        }
        if (iExit)
            return iExit;
    }
    pArgs->ppszFiles = argv + optind;
    pArgs->cFiles = argc - optind;
    return 0;
}
