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
#include "ztdll/auto.h"
#include "ztdll/cli/args.h"
#include "ztdll/cli/convert.h"
#include "ztdll/cli/clipboard_command.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/pairs.h"
#include "ztdll/cli/progress.h"
#include "ztdll/detect/detect.h"
#include "ztdll/cli/detect_command.h"

namespace {

constexpr const char *pszUsage =
    "Usage: quenrick [-f FORM] [-t FORM] [--strict] [-o OUTPUT] [FILE...]\n"
    "       quenrick -i [-n] [--backup[=SUFFIX]] [-f FORM] [-t FORM] FILE...\n"
    "       quenrick --repair [--verbose] [-i | -o OUTPUT] [FILE...]\n"
    "       quenrick --detect [--verbose] [--charset] [FILE...]\n"
    "       quenrick '?D' INPUT OUTPUT\n"
    "       quenrick --clipboard [--selection] [--repair | -f FORM -t FORM] [--notify]\n"
    "       quenrick --clipboard --undo\n"
    "       quenrick --list | --help | --version\n"
    "Without arguments quenrick opens its window and converts the clipboard.\n"
    "\n"
    "Converts Russian text between code pages, transfer encodings and Latin-letter\n"
    "schemes. Every FILE is an input ('-' or none: standard input), converted one\n"
    "after another to standard output or to OUTPUT, which is replaced only once\n"
    "the whole result is there (OUTPUT may be one of the FILEs).\n"
    "\n"
    "  -f, --from=FORM    the form the FILEs are in (default Auto: detect it; UTF-8\n"
    "                     or Text for a target that reads only those)\n"
    "  -t, --to=FORM      the form to write (default UTF-8; Text after Base64,\n"
    "                     UUencode or Quoted)\n"
    "  -o, --output=FILE  write to FILE instead of standard output\n"
    "  -i, --in-place     convert each FILE where it is, only where that changes it:\n"
    "                     files already in the form, empty files and files that\n"
    "                     are no text stay as they are\n"
    "  -n, --dry-run      with -i: list the files that would change, change none\n"
    "      --backup[=SUFFIX]  with -i: keep each changed file's old bytes under its\n"
    "                     name and SUFFIX (default ~)\n"
    "      --strict       a character the result cannot hold is an error\n"
    "      --progress     show progress on standard error, also where it is no terminal\n"
    "      --no-progress  never show progress\n"
    "      --detect       print the detected form of each FILE\n"
    "      --charset      with --detect: the name iconv knows instead of the form\n"
    "      --repair       undo a wrong decoding of UTF-8 text\n"
    "  -v, --verbose      with --detect, --repair or --clipboard: say why; with -i:\n"
    "                     name each file changed\n"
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
    "Translit, UTF-8 (code page 866 text as UTF-8), ICAO and GOST-B (the passport\n"
    "and the library transliteration of UTF-8 text; GOST-B also back) and, as a\n"
    "source, Auto (detect the form; Western or unknown 8-bit text is left as it is,\n"
    "UTF-8 is repaired only where it shows a wrong reading).\n"
    "Case does not matter.\n"
    "Between UTF-8 and Win1251, Koi8-r, ISO-8859-5 or Macintosh the whole code\n"
    "page is used; a character the target lacks becomes a close one or '?' and is\n"
    "counted, or with --strict ends the run with nothing written to a file OUTPUT.\n"
    "UUencode, Base64 and Quoted are this program's own forms, not those of the\n"
    "RFCs: other tools may not read them (see quenrick(1)).\n"
    "--repair undoes up to two wrong decodings of UTF-8 Russian text where the text\n"
    "shows them, leaving correct text as it is.\n"
    "Exit status: 0 done, 1 conversion or file error, 2 wrong usage or a NUL byte.\n";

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

// Help, version and the list go to standard output; a write that fails
// (a full disk) is an error like any other.
int PrintInfo(CliMode mode)
{
    if (mode == CLI_HELP)
        std::fputs(pszUsage, stdout);
    else if (mode == CLI_VERSION)
        std::fputs(pszVersion, stdout);
    else
        PrintCliPairs(stdout);
    return CliFlushStdout();
}

// What does not go together, told before anything is done.
int CheckCombination(const CliArgs &args)
{
    const char *pszMode = args.mode == CLI_DETECT ? "--detect" : "--repair";
    if (args.mode != CLI_CONVERT && (args.pszFrom || args.pszTo))
        return CliUsageError("--from and --to do not go with %s", pszMode);
    if (args.fCharset && args.mode != CLI_DETECT)
        return CliUsageError("--charset goes with --detect");
    if (args.mode == CLI_DETECT && (args.pszOutput || args.fInPlace))
        return CliUsageError("--detect prints to standard output; it takes no %s",
                             args.fInPlace ? "--in-place" : "--output");
    if (args.fInPlace && args.pszOutput)
        return CliUsageError("--in-place writes each file where it is; it takes no --output");
    if ((args.fDryRun || args.pszBackup) && !args.fInPlace)
        return CliUsageError("%s goes with --in-place", args.fDryRun ? "--dry-run" : "--backup");
    if (args.pszBackup && (!*args.pszBackup || std::strchr(args.pszBackup, '/')))
        return CliUsageError("the backup suffix must be a part of a file name: '%s'", args.pszBackup);
    if (args.fInPlace && args.cFiles == 0)
        return CliUsageError("--in-place needs the files to convert");
    for (int i = 0; args.fInPlace && i < args.cFiles; ++i)
        if (std::strcmp(args.ppszFiles[i], "-") == 0)
            return CliUsageError("standard input cannot be converted in place");
    return 0;
}

// Without -f the source is found out, without -t the target is UTF-8; a
// form that reads or writes only Unicode text or bytes takes UTF-8 or Text
// in their place (quenrick -t ICAO, -t Base64, -f Base64).
const FormName *DefaultForm(const char *pszGiven, const char *pszDefault, const FormName *pOther, bool fSource)
{
    if (pszGiven || !pOther)
        return FindFormByName(pszGiven ? pszGiven : pszDefault);
    CliPair pair;
    for (const char *pszName : {pszDefault, "UTF-8", "Text"}) {
        const FormName *pForm = FindFormByName(pszName);
        if (fSource ? FindCliPair(pForm->bForm, pOther->bForm, &pair) : FindCliPair(pOther->bForm, pForm->bForm, &pair))
            return pForm;
    }
    return FindFormByName(pszDefault);
}

int Convert(const CliArgs &args)
{
    const FormName *pGivenFrom = args.pszFrom ? ParseForm(args.pszFrom, "--from") : nullptr;
    const FormName *pGivenTo = args.pszTo ? ParseForm(args.pszTo, "--to") : nullptr;
    if ((args.pszFrom && !pGivenFrom) || (args.pszTo && !pGivenTo))
        return 2;
    const FormName *pFrom = DefaultForm(args.pszFrom, "Auto", pGivenTo, true);
    const FormName *pTo = DefaultForm(args.pszTo, "UTF-8", pFrom, false);
    CliJob job;
    if (!FindCliPair(pFrom->bForm, pTo->bForm, &job.pair))
        return RefusePair(pFrom, pTo);
    job.bFrom = pFrom->bForm;
    job.bTo = pTo->bForm;
    job.fStrict = args.fStrict;
    job.fVerbose = args.fVerbose;
    if (args.fInPlace)
        return ConvertInPlace(job, args.cFiles, args.ppszFiles, args);
    return ConvertInputs(job, args.cFiles, args.ppszFiles, args.pszOutput, args.progress);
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
    CliHoldStandardStreams();
    // A file size limit (ulimit -f) then fails a write with EFBIG, which is
    // reported; a reader that went away ends the program as it would end cat.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // The worker's option as the External page writes it: INPUT and OUTPUT follow.
    if (std::strcmp(argv[1], "?D") == 0) {
        CliProgressBegin(PROGRESS_AUTO, false, 1, 0);
        const int iExit = DetectFileCommand(argc - 2, argv + 2);
        CliProgressEnd();
        return iExit;
    }
    CliArgs args;
    if (const int iExit = ParseCliArgs(argc, argv, &args))
        return iExit;
    if (args.mode >= CLI_HELP)
        return PrintInfo(args.mode);
    if (args.fClipboard)
        return Clipboard(args);
    if (args.fNotify)
        return CliUsageError("--notify goes with --clipboard");
    if (const int iExit = CheckCombination(args))
        return iExit;
    if (args.mode == CLI_REPAIR) {
        CliJob job;
        job.fRepair = true;
        job.fVerbose = args.fVerbose;
        job.bTo = FORM_UTF8;
        if (args.fInPlace)
            return ConvertInPlace(job, args.cFiles, args.ppszFiles, args);
        return ConvertInputs(job, args.cFiles, args.ppszFiles, args.pszOutput, args.progress);
    }
    if (args.mode == CLI_DETECT) {
        CliProgressBegin(args.progress, true, args.cFiles, CliInputsSize(args.cFiles, args.ppszFiles));
        const int iExit = DetectListCommand(args.fVerbose, args.fCharset, args.cFiles, args.ppszFiles);
        CliProgressEnd();
        return iExit;
    }
    return Convert(args);
}

}  // namespace

extern "C" int ZTmain(int argc, char **argv)
{
    // The worker's call: no program name, the option, the text and its length.
    if (argc == 4 && argv && !argv[0] && argv[1] && std::strcmp(argv[1], "?D") == 0) {
        return DetectAndRecodeInPlace(argv[2], reinterpret_cast<uint32_t *>(argv[3])) == AUTO_RECODED ? 0 : 1;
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
