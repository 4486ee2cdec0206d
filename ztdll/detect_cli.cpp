// The detector's command-line forms: ?D INPUT OUTPUT and --detect.
#include <cstdio>

#include "core/forms.h"
#include "core/workbuf.h"
#include "ztdll/cli_args.h"
#include "ztdll/cli_io.h"
#include "ztdll/detect.h"

namespace {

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
        return CliUsageError("?D needs an INPUT and an OUTPUT file ('-' for standard input or output)");
    CliText text;
    if (const int iExit = CliReadText(argv[0], BUF_INPLACE, false, &text))
        return iExit;
    DetectResult result;
    DetectForm(text.pszSource, text.cch, &result);
    const size_t cch = ApplyDetection(text.pszSource, text.cch, result);
    const int iExit = CliWriteText(argv[1], text.pszSource, cch, false);
    CliFreeText(&text);
    return iExit;
}

int DetectListCommand(bool fVerbose, int cFiles, char **ppszFiles)
{
    static char szStandardInput[] = "-";
    static char *apszStandardInput[] = {szStandardInput};
    if (cFiles == 0) {
        ppszFiles = apszStandardInput;
        cFiles = 1;
    }
    int iExit = 0;
    for (int i = 0; i < cFiles; ++i) {
        const char *pszFile = ppszFiles[i];
        CliText text;
        if (CliReadText(pszFile, BUF_INPLACE, false, &text)) {
            iExit = 1;  // the others are still examined
            continue;
        }
        DetectResult result;
        DetectForm(text.pszSource, text.cch, &result);
        CliFreeText(&text);
        std::printf("%s\t%s\n", FormLabel(result.bForm), pszFile);
        if (fVerbose)
            PrintScores(result);
    }
    if (std::fflush(stdout) != 0) {
        CliError("cannot write to standard output");
        return 1;
    }
    return iExit;
}
