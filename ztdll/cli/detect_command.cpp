// The detector's command-line forms: ?D INPUT OUTPUT and --detect.
#include <cstdint>
#include <cstdio>

#include "core/codepages.h"
#include "core/forms.h"
#include "core/workbuf.h"
#include "ztdll/cli/args.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/pairs.h"
#include "ztdll/cli/progress.h"
#include "ztdll/cli/stream.h"
#include "ztdll/detect/detect.h"
#include "ztdll/auto.h"
#include "ztdll/repair/repair.h"
#include "ztdll/cli/detect_command.h"

namespace {

// The name iconv, Python and browsers accept for a detected form; null for
// the forms no other tool knows.
const char *CharsetOf(unsigned bForm)
{
    switch (bForm) {
    case FORM_CYR866: return FullPageCharset(PAGE_CP866);
    case FORM_WIN1251: return FullPageCharset(PAGE_WINDOWS1251);
    case FORM_KOI8R: return FullPageCharset(PAGE_KOI8R);
    case FORM_ISO: return FullPageCharset(PAGE_ISO88595);
    case FORM_MAC: return FullPageCharset(PAGE_MACCYRILLIC);
    case FORM_WIN1252: return FullPageCharset(PAGE_WINDOWS1252);
    case FORM_UTF8: return "UTF-8";
    case FORM_ASCII: return "US-ASCII";
    case FORM_UNKNOWN: return "unknown";
    case FORM_UTF16LE: case FORM_UTF16BE: case FORM_UTF32LE: case FORM_UTF32BE: return FormLabel(bForm);
    default: return nullptr;
    }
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
}

}  // namespace

int DetectFileCommand(int argc, char **argv)
{
    if (argc != 2)
        return CliUsageError("?D needs an INPUT and an OUTPUT file ('-' for standard input or output)");
    CliPair pair;
    FindCliPair(FORM_AUTO, FORM_CYR866, &pair);
    return ConvertFile(pair, argv[0], argv[1], false, true);
}

int DetectListCommand(bool fVerbose, bool fCharset, int cFiles, char **ppszFiles)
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
        // Judged on a sample, as Auto judges it; the rest is read to see that
        // it is text.
        DetectResult result;
        AutoDecision decision;
        CliInput in;
        int iRead = CliOpenInput(pszFile, &in);
        if (iRead == 0)
            iRead = CliDecideSample(&in, &decision, &result);
        if (iRead == 0 && !IsWideForm(decision.bForm))
            iRead = CliCheckText(&in);
        CliCloseInput(&in);
        CliProgressFileDone();
        if (iRead) {
            iExit = iRead > iExit ? iRead : iExit;  // the others are still examined
            continue;
        }
        const char *pszName = fCharset ? CharsetOf(decision.bForm) : FormLabel(decision.bForm);
        if (!pszName) {
            CliError("%s is in the %s form, which has no name other tools accept", CliDisplayName(pszFile, false),
                     FormLabel(result.bForm));
            pszName = "-";
            iExit = 1;
        }
        if (decision.bForm == FORM_UNKNOWN && iExit == 0)
            iExit = 1;
        std::printf("%s\t%s\n", pszName, pszFile);
        if (fVerbose) {
            PrintScores(result);
            if (decision.fRepair) {
                RepairChain chain = decision.chain;
                chain.fByLine = !chain.cLayers;
                std::printf("\trepair\t%s\n", chain.cLayers ? DescribeChain(chain).c_str() : "some lines");
            }
        }
    }
    return CliFlushStdout() ? 1 : iExit;
}
