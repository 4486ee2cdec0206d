// The detector's command-line forms: ?D INPUT OUTPUT and --detect.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/forms.h"
#include "core/workbuf.h"
#include "ztdll/cli_io.h"
#include "ztdll/detect.h"
#include "ztdll/repair_cli.h"

namespace {

int UsageError(const char *pszProblem)
{
    CliError("%s", pszProblem);
    std::fputs("Try 'quenrick --help'.\n", stderr);
    return 2;
}

void PrintScores(const DetectResult &result)
{
    for (unsigned i = 0; i < cDetectForms; ++i) {
        const char *pszLabel = FormLabel(abDetectForms[i]);
        if (result.aiScore[i] == iNotCandidate)
            std::printf("\t%s\t-\n", pszLabel);
        else
            std::printf("\t%s\t%.1f\t%u letters\n", pszLabel, result.aiScore[i] / 16.0, result.acLetters[i]);
    }
    if (result.bRepairRead)
        std::printf("\trepair\t%s read as %s\t%.1f\n", FormLabel(result.bRepairTrue), FormLabel(result.bRepairRead),
                    result.iRepairScore / 16.0);
}

}  // namespace

int DetectFileCommand(int argc, char **argv)
{
    if (argc != 2)
        return UsageError("?D needs an INPUT and an OUTPUT file ('-' for standard input or output)");
    CliText text;
    if (const int iExit = CliReadText(argv[0], BUF_INPLACE, false, &text))
        return iExit;
    uint32_t cch = static_cast<uint32_t>(text.cch);
    DetectAndRecodeInPlace(text.pszSource, &cch);
    const int iExit = CliWriteText(argv[1], text.pszSource, cch, false);
    CliFreeText(&text);
    return iExit;
}

int DetectListCommand(int argc, char **argv)
{
    bool fVerbose = false, fOptionsDone = false;
    int cFiles = 0;
    for (int i = 0; i < argc; ++i) {
        if (fOptionsDone || argv[i][0] != '-' || argv[i][1] == '\0')
            ++cFiles;
        else if (std::strcmp(argv[i], "--") == 0)
            fOptionsDone = true;
        else if (std::strcmp(argv[i], "--verbose") == 0 || std::strcmp(argv[i], "-v") == 0)
            fVerbose = true;
        else {
            CliError("unknown option '%s' for --detect", argv[i]);
            std::fputs("Try 'quenrick --help'.\n", stderr);
            return 2;
        }
    }

    static char szStandardInput[] = "-";
    char *apszStandardInput[] = {szStandardInput};
    char **ppszFiles = cFiles ? argv : apszStandardInput;
    const int cArgs = cFiles ? argc : 1;
    int iExit = 0;
    fOptionsDone = false;
    for (int i = 0; i < cArgs; ++i) {
        const char *pszFile = ppszFiles[i];
        if (cFiles && !fOptionsDone && pszFile[0] == '-' && pszFile[1] != '\0') {
            fOptionsDone = std::strcmp(pszFile, "--") == 0;
            continue;
        }
        CliText text;
        if (CliReadText(pszFile, BUF_INPLACE, false, &text)) {
            iExit = 1;  // the others are still examined
            continue;
        }
        DetectResult result;
        DetectForm(text.pszSource, text.cch, &result);
        std::printf("%s\t%s\n", FormLabel(result.bForm), pszFile);
        if (fVerbose)
            PrintScores(result);
        if (fVerbose)
            PrintRepairChain(text.pszSource, text.cch);
        CliFreeText(&text);
    }
    if (std::fflush(stdout) != 0) {
        CliError("cannot write to standard output");
        return 1;
    }
    return iExit;
}
