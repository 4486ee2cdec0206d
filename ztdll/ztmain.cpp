// ZTmain: the worker's detection call, and the whole command line.
#include "ztdll/ztdll.h"

#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>

#include "core/dispatch.h"
#include "core/forms.h"
#include "core/msgids.h"
#include "core/workbuf.h"
#include "ztdll/cli_io.h"
#include "ztdll/cli_pairs.h"
#include "ztdll/cli_stream.h"
#include "ztdll/detect.h"

namespace {

constexpr const char *pszUsage =
    "Usage: quenrick --from FORM --to FORM [--strict] [INPUT [OUTPUT]]\n"
    "       quenrick --detect [--verbose] [FILE...]\n"
    "       quenrick ?D INPUT OUTPUT\n"
    "       quenrick --list | --help | --version\n"
    "\n"
    "Converts Russian text between code pages, transfer encodings and Latin-letter\n"
    "schemes. INPUT and OUTPUT are files; '-' or none means standard input and\n"
    "output. OUTPUT may be INPUT: it is replaced only once the result is complete.\n"
    "FORM is one of Cyr866, Win1251, Koi8-r, ISO-8859-5, Macintosh, EBCDIC, User\n"
    "(the table in ./USER.COD), Text, UUencode, Base64, Quoted, Literary, Volapyuk,\n"
    "Translit, UTF-8 (code page 866 text as UTF-8) and, as a source, Auto (detect\n"
    "the code page). Case does not matter. 'quenrick --list' shows every pair.\n"
    "Between UTF-8 and Win1251, Koi8-r, ISO-8859-5 or Macintosh the whole code\n"
    "page is used; a character the target lacks becomes a close one or '?' and is\n"
    "counted, or with --strict ends the run with nothing written to a file OUTPUT.\n"
    "--detect prints the detected form of each file; ?D writes INPUT recoded from\n"
    "its detected code page into code page 866.\n"
    "Exit status: 0 done, 1 conversion or file error, 2 wrong usage.\n";

int RefusePair(const FormName *pFrom, const FormName *pTo)
{
    if (pFrom->bForm == FORM_EXTERNAL || pTo->bForm == FORM_EXTERNAL)
        CliError("the External form runs an outside program from the window; it has no command-line pair");
    else
        CliError("there is no conversion from %s to %s ('quenrick --list' shows the pairs)", pFrom->pszLabel,
                 pTo->pszLabel);
    return 2;
}

const FormName *ParseForm(const char *pszName, const char *pszOption)
{
    const FormName *pForm = FindFormByName(pszName);
    if (!pForm || pForm->bForm == FORM_ASCII) {
        CliError("unknown form '%s' for %s ('quenrick --list' shows the forms)", pszName, pszOption);
        return nullptr;
    }
    return pForm;
}

int RunConversion(const FormName *pFrom, const FormName *pTo, const char *pszInput, const char *pszOutput,
                  bool fStrict)
{
    CliPair pair;
    if (!FindCliPair(pFrom->bForm, pTo->bForm, &pair))
        return RefusePair(pFrom, pTo);

    CliInput in;
    if (CliOpenInput(pszInput, &in))
        return 1;
    const int iExit = pair.fDetect ? StreamDetected(pair, &in, pszOutput, fStrict)
                                   : StreamConversion(pair, &in, pszOutput, fStrict);
    CliCloseInput(&in);
    return iExit;
}

int Usage(const char *pszProblem)
{
    CliError("%s", pszProblem);
    std::fputs("Try 'quenrick --help'.\n", stderr);
    return 2;
}

int CommandLine(int argc, char **argv)
{
    // A file size limit (ulimit -f) and a closed pipe then fail a write with
    // EFBIG or EPIPE, which is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const char *pszFrom = nullptr, *pszTo = nullptr;
    bool fStrict = false;
    const char *apszFiles[2] = {nullptr, nullptr};
    int cFiles = 0;
    for (int i = 1; i < argc; ++i) {
        const char *pszArg = argv[i];
        if (i == 1 && std::strcmp(pszArg, "?D") == 0)
            return DetectFileCommand(argc - 2, argv + 2);
        if (i == 1 && std::strcmp(pszArg, "--detect") == 0)
            return DetectListCommand(argc - 2, argv + 2);
        if (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0) {
            std::fputs(pszUsage, stdout);
            return 0;
        }
        if (std::strcmp(pszArg, "--version") == 0) {
            std::puts("quenrick " QUENRICK_VERSION);
            return 0;
        }
        if (std::strcmp(pszArg, "--list") == 0) {
            PrintCliPairs(stdout);
            return 0;
        }
        const char **ppszValue = std::strcmp(pszArg, "--from") == 0 ? &pszFrom
                                 : std::strcmp(pszArg, "--to") == 0 ? &pszTo
                                                                     : nullptr;
        if (ppszValue) {
            if (i + 1 >= argc)
                return Usage("an option needs a form after it");
            *ppszValue = argv[++i];
            continue;
        }
        if (std::strcmp(pszArg, "--strict") == 0) {
            fStrict = true;
            continue;
        }
        if (std::strncmp(pszArg, "--from=", 7) == 0) {
            pszFrom = pszArg + 7;
            continue;
        }
        if (std::strncmp(pszArg, "--to=", 5) == 0) {
            pszTo = pszArg + 5;
            continue;
        }
        if (pszArg[0] == '-' && pszArg[1] != '\0') {
            CliError("unknown option '%s'", pszArg);
            std::fputs("Try 'quenrick --help'.\n", stderr);
            return 2;
        }
        if (cFiles == 2)
            return Usage("too many files: give at most INPUT and OUTPUT");
        apszFiles[cFiles++] = pszArg;
    }
    if (!pszFrom || !pszTo)
        return Usage("both --from FORM and --to FORM are needed");
    const FormName *pFrom = ParseForm(pszFrom, "--from");
    const FormName *pTo = ParseForm(pszTo, "--to");
    if (!pFrom || !pTo)
        return 2;
    return RunConversion(pFrom, pTo, apszFiles[0], apszFiles[1], fStrict);
}

}  // namespace

extern "C" int ZTmain(int argc, char **argv)
{
    // The worker's call: no program name, the option, the text and its length.
    if (argc == 4 && argv && !argv[0] && argv[1] && std::strcmp(argv[1], "?D") == 0) {
        DetectAndRecodeInPlace(argv[2], reinterpret_cast<uint32_t *>(argv[3]));
        return 0;
    }
    if (argc < 2 || !argv)
        return Usage("no arguments");
    return CommandLine(argc, argv);
}
