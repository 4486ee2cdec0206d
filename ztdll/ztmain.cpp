// ZTmain: the worker's detection call, and the whole command line.
#include "ztdll/ztdll.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/dispatch.h"
#include "core/forms.h"
#include "core/msgids.h"
#include "core/workbuf.h"
#include "ztdll/cli_io.h"
#include "ztdll/cli_pairs.h"
#include "ztdll/detect.h"
#include "ztdll/repair_cli.h"

namespace {

constexpr const char *pszUsage =
    "Usage: quenrick --from FORM --to FORM [INPUT [OUTPUT]]\n"
    "       quenrick --detect [--verbose] [FILE...]\n"
    "       quenrick --repair [--verbose] [INPUT [OUTPUT]]\n"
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
    "--detect prints the detected form of each file; ?D writes INPUT recoded from\n"
    "its detected code page into code page 866. --repair undoes up to two wrong\n"
    "decodings of UTF-8 Russian text, leaving correct text as it is.\n"
    "Exit status: 0 done, 1 conversion or file error, 2 wrong usage.\n";

void PrintUserCodError(uint32_t idError)
{
    if (idError == MSG_USERCOD_OPEN)
        CliError("cannot open USER.COD in the current directory (the User code page is read from it)");
    else if (idError == MSG_USERCOD_READ)
        CliError("cannot read 256 bytes from USER.COD (the User code page needs a table of 256 bytes)");
    else
        CliError("the conversion failed (message %u)", idError);
}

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

int RunConversion(const FormName *pFrom, const FormName *pTo, const char *pszInput, const char *pszOutput)
{
    CliPair pair;
    if (!FindCliPair(pFrom->bForm, pTo->bForm, &pair))
        return RefusePair(pFrom, pTo);

    CliText text;
    const unsigned usKind = pair.pRow ? pair.pRow->usKind : static_cast<unsigned>(BUF_INPLACE);
    if (const int iExit = CliReadText(pszInput, usKind, pair.fUtf8In, &text))
        return iExit;

    uint32_t idError = 0;
    if (pair.fDetect) {
        uint32_t cch = static_cast<uint32_t>(text.cch);
        DetectAndRecodeInPlace(text.pszSource, &cch);
    }
    if (pair.pRow)
        idError = pair.pRow->pfnStep(pair.pRow->usSourceId, pair.pRow->usResultId, text.pszSource, text.pBuffer);
    int iExit = 0;
    if (idError) {
        PrintUserCodError(idError);
        iExit = 1;
    } else {
        iExit = CliWriteText(pszOutput, text.pBuffer, std::strlen(text.pBuffer), pair.fUtf8Out);
    }
    CliFreeText(&text);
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
    const char *pszFrom = nullptr, *pszTo = nullptr;
    const char *apszFiles[2] = {nullptr, nullptr};
    int cFiles = 0;
    for (int i = 1; i < argc; ++i) {
        const char *pszArg = argv[i];
        if (i == 1 && std::strcmp(pszArg, "?D") == 0)
            return DetectFileCommand(argc - 2, argv + 2);
        if (i == 1 && std::strcmp(pszArg, "--detect") == 0)
            return DetectListCommand(argc - 2, argv + 2);
        if (i == 1 && std::strcmp(pszArg, "--repair") == 0)
            return RepairCommand(argc - 2, argv + 2);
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
    return RunConversion(pFrom, pTo, apszFiles[0], apszFiles[1]);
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
