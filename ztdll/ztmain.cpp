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
#include "ztdll/cli/args.h"
#include "ztdll/cli/clipboard_command.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/pairs.h"
#include "ztdll/auto.h"
#include "ztdll/cli/stream.h"
#include "ztdll/detect/detect.h"
#include "ztdll/cli/repair_command.h"

namespace {

constexpr const char *pszUsage =
    "Usage: quenrick -f FORM -t FORM [--strict] [INPUT [OUTPUT]]\n"
    "       quenrick --detect [--verbose] [FILE...]\n"
    "       quenrick --repair [--verbose] [INPUT [OUTPUT]]\n"
    "       quenrick '?D' INPUT OUTPUT\n"
    "       quenrick --clipboard [--selection] [--repair | -f FORM -t FORM] [--notify]\n"
    "       quenrick --clipboard --undo\n"
    "       quenrick --list | --help | --version\n"
    "Without arguments quenrick opens its window and converts the clipboard.\n"
    "\n"
    "Converts Russian text between code pages, transfer encodings and Latin-letter\n"
    "schemes. INPUT and OUTPUT are files; '-' or none means standard input and\n"
    "output. OUTPUT may be INPUT: it is replaced only once the result is complete.\n"
    "\n"
    "  -f, --from=FORM    the form INPUT is in\n"
    "  -t, --to=FORM      the form to write\n"
    "  -o, --output=FILE  write to FILE (instead of a second operand)\n"
    "      --strict       a character the result cannot hold is an error\n"
    "      --detect       print the detected form of each FILE\n"
    "      --charset      with --detect: the name iconv knows instead of the form\n"
    "      --repair       undo a wrong decoding of UTF-8 text\n"
    "  -v, --verbose      with --detect, --repair or --clipboard: say why\n"
    "      --clipboard    convert the desktop clipboard's text (--repair unless\n"
    "                     -f and -t are given) and put the result back\n"
    "      --selection    with --clipboard: read the selected text instead\n"
    "      --undo         with --clipboard: put back what the last run replaced\n"
    "      --notify       with --clipboard: say what was done in a notification\n"
    "  -l, --list         show the forms and every pair of them\n"
    "  -h, --help         show this help\n"
    "  -V, --version      show the version and the licence\n"
    "      --             end of options: what follows is a file\n"
    "  '?D' INPUT OUTPUT  (first argument only) write INPUT recoded from its\n"
    "                     detected code page into code page 866\n"
    "\n"
    "FORM is one of Cyr866, Win1251, Koi8-r, ISO-8859-5, Macintosh, EBCDIC, User\n"
    "(the table in ./USER.COD), Text, UUencode, Base64, Quoted, Literary, Volapyuk,\n"
    "Translit, UTF-8 (code page 866 text as UTF-8) and, as a source, Auto (detect\n"
    "the code page). Case does not matter.\n"
    "Between UTF-8 and Win1251, Koi8-r, ISO-8859-5 or Macintosh the whole code\n"
    "page is used; a character the target lacks becomes a close one or '?' and is\n"
    "counted, or with --strict ends the run with nothing written to a file OUTPUT.\n"
    "UUencode, Base64 and Quoted are this program's own forms, not those of the\n"
    "RFCs: other tools may not read them (see quenrick(1)).\n"
    "--repair undoes up to two wrong decodings of UTF-8 Russian text, leaving\n"
    "correct text as it is.\n"
    "Exit status: 0 done, 1 conversion or file error, 2 wrong usage.\n";

constexpr const char *pszVersion =
    "quenrick " QUENRICK_VERSION "\n"
    "License MIT: the file LICENSE, or /usr/share/doc/quenrick/copyright.\n"
    "This is free software: you are free to change and redistribute it.\n";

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
    if (!pForm || IsDetectorAnswer(pForm->bForm)) {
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
    return ConvertFile(pair, pszInput, pszOutput, fStrict, false);
}

// Help, version and the list go to standard output; a write that fails
// (a full disk, a closed pipe) is an error like any other.
int PrintInfo(CliMode mode)
{
    if (mode == CLI_HELP)
        std::fputs(pszUsage, stdout);
    else if (mode == CLI_VERSION)
        std::fputs(pszVersion, stdout);
    else
        PrintCliPairs(stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        CliError("cannot write to standard output");
        return 1;
    }
    return 0;
}

int Convert(const CliArgs &args)
{
    if (!args.pszFrom || !args.pszTo)
        return CliUsageError("both --from FORM and --to FORM are needed");
    const char *pszInput = args.cFiles > 0 ? args.ppszFiles[0] : nullptr;
    const char *pszOutput = args.cFiles > 1 ? args.ppszFiles[1] : args.pszOutput;
    if (args.cFiles > 2 || (args.cFiles > 1 && args.pszOutput))
        return CliUsageError("too many files: give at most INPUT and OUTPUT");
    const FormName *pFrom = ParseForm(args.pszFrom, "--from");
    const FormName *pTo = ParseForm(args.pszTo, "--to");
    if (!pFrom || !pTo)
        return 2;
    return RunConversion(pFrom, pTo, pszInput, pszOutput, args.fStrict);
}

// --clipboard and its conversion: the repair unless a pair is named.
int Clipboard(const CliArgs &args)
{
    if (args.cFiles > 0 || args.pszOutput)
        return CliUsageError("--clipboard takes no files: the text comes from the clipboard and goes back to it");
    if (args.mode == CLI_DETECT)
        return CliUsageError("--detect does not go with --clipboard");
    ClipConversion conversion;
    conversion.fStrict = args.fStrict;
    if (args.fUndo) {
        if (args.mode == CLI_REPAIR || args.pszFrom || args.pszTo || args.fSelection)
            return CliUsageError("--undo puts back what the last run replaced: it takes no conversion and no --selection");
        return ClipboardCommand(args, conversion);
    }
    if (args.pszFrom || args.pszTo) {
        if (!args.pszFrom || !args.pszTo)
            return CliUsageError("both --from FORM and --to FORM are needed");
        const FormName *pFrom = ParseForm(args.pszFrom, "--from");
        const FormName *pTo = ParseForm(args.pszTo, "--to");
        if (!pFrom || !pTo)
            return 2;
        if (!FindCliPair(pFrom->bForm, pTo->bForm, &conversion.pair))
            return RefusePair(pFrom, pTo);
        conversion.fRepair = false;
        conversion.bFrom = pFrom->bForm;
        conversion.bTo = pTo->bForm;
    }
    return ClipboardCommand(args, conversion);
}

int CommandLine(int argc, char **argv)
{
    // A file size limit (ulimit -f) and a closed pipe then fail a write with
    // EFBIG or EPIPE, which is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // The worker's option as the External page writes it: INPUT and OUTPUT follow.
    if (std::strcmp(argv[1], "?D") == 0)
        return DetectFileCommand(argc - 2, argv + 2);
    CliArgs args;
    if (const int iExit = ParseCliArgs(argc, argv, &args))
        return iExit;
    if (args.mode >= CLI_HELP)
        return PrintInfo(args.mode);
    if (args.mode != CLI_CONVERT && (args.pszFrom || args.pszTo))
        return CliUsageError("--from and --to do not go with --%s", args.mode == CLI_DETECT ? "detect" : "repair");
    if (args.fCharset && args.mode != CLI_DETECT)
        return CliUsageError("--charset goes with --detect");
    if (args.fClipboard)
        return Clipboard(args);
    if (args.fNotify)
        return CliUsageError("--notify goes with --clipboard");
    if (args.mode == CLI_REPAIR)
        return RepairCommand(args.fVerbose, args.cFiles, args.ppszFiles, args.pszOutput);
    if (args.mode == CLI_DETECT) {
        if (args.pszOutput)
            return CliUsageError("--detect prints to standard output; it takes no --output");
        return DetectListCommand(args.fVerbose, args.fCharset, args.cFiles, args.ppszFiles);
    }
    return Convert(args);
}

}  // namespace

extern "C" int ZTmain(int argc, char **argv)
{
    // The worker's call: no program name, the option, the text and its length.
    if (argc == 4 && argv && !argv[0] && argv[1] && std::strcmp(argv[1], "?D") == 0) {
        return DetectAndRecodeInPlace(argv[2], reinterpret_cast<uint32_t *>(argv[3])) == DETECT_RECODED ? 0 : 1;
    }
    // The window's call on the desktop's own text: the text, its length and
    // the room for the new text; 0 when it changed, 1 when it is to be left.
    if (argc == 5 && argv && !argv[0] && argv[1] && std::strcmp(argv[1], "?U") == 0) {
        if (!argv[2] || !argv[3] || !argv[4])
            return 1;
        return DecideDesktopText(argv[2], reinterpret_cast<uint32_t *>(argv[3]), argv[4]) ? 0 : 1;
    }
    if (argc < 2 || !argv || !argv[1])
        return CliUsageError("no arguments");
    return CommandLine(argc, argv);
}
