// The detector's command-line forms: ?D INPUT OUTPUT, --detect and the
// detection step of --from Auto.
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
#include "ztdll/cli/repair_command.h"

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
    if (result.bRepairRead)
        std::printf("\trepair\t%s read as %s\t%.1f\n", FormLabel(result.bRepairTrue), FormLabel(result.bRepairRead),
                    result.iRepairScore / 16.0);
}

// Says on standard error why the text was left as it is; returns the exit
// code that goes with it.
int ReportLeft(const DetectApplied &applied, const char *pszInput)
{
    const char *pszName = CliDisplayName(pszInput, false);
    switch (applied.bOutcome) {
    case DETECT_LEFT_WESTERN:
        CliError("%s reads as Western text (Windows-1252), not Russian: left as it is", pszName);
        return 0;
    case DETECT_LEFT_UNKNOWN:
        CliError("%s reads as Russian text in no code page: left as it is", pszName);
        return 0;  // the caller's to tell, from the report
    case DETECT_LEFT_INVALID:
        CliError("%s is UTF-8 by its start but not valid UTF-8 at byte offset %zu: left as it is", pszName,
                 applied.offInvalid);
        return 1;
    default:
        return 0;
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

int DetectForConversion(char *pszText, size_t *pcch, const char *pszInput, CliOutput *pOut, bool fKeepInvalid,
                        CliReport *pReport)
{
    uint32_t cchRepaired = 0;
    if (*pcch <= UINT32_MAX && RepairInPlace(pszText, *pcch, &cchRepaired)) {
        *pcch = cchRepaired;
        if (pReport->bForm == FORM_UNKNOWN)
            pReport->bForm = FORM_CYR866;  // two pages confused, now undone
        return iDetectRecoded;
    }
    DetectResult result;
    DetectForm(pszText, *pcch, &result);
    const DetectApplied applied = ApplyDetection(pszText, *pcch, result);
    *pcch = applied.cch;
    if (applied.bOutcome == DETECT_RECODED)
        return iDetectRecoded;
    const int iLeft = ReportLeft(applied, pszInput);
    if (applied.bOutcome == DETECT_LEFT_INVALID && !fKeepInvalid)
        return iLeft;
    pReport->fLeft = pReport->fComplete = true;
    if (CliWrite(pOut, pszText, applied.cch))
        return 1;
    return applied.bOutcome == DETECT_LEFT_UNKNOWN ? 0 : iLeft;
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
        // Judged on a sample; the rest is read to see that it is text. The
        // repair's verbose line needs the whole text.
        DetectResult result;
        CliText text;
        bool fRead;
        if (fVerbose) {
            fRead = CliReadText(pszFile, BUF_INPLACE, false, &text) == 0;
            if (fRead)
                DetectForm(text.pszSource, text.cch, &result);
        } else {
            CliInput in;
            fRead = CliOpenInput(pszFile, &in) == 0 && CliDetectSample(&in, &result) == 0 && CliCheckText(&in) == 0;
            CliCloseInput(&in);
        }
        CliProgressFileDone();
        if (!fRead) {
            iExit = 1;  // the others are still examined
            continue;
        }
        const char *pszName = fCharset ? CharsetOf(result.bForm) : FormLabel(result.bForm);
        if (!pszName) {
            CliError("%s is in the %s form, which has no name other tools accept", CliDisplayName(pszFile, false),
                     FormLabel(result.bForm));
            pszName = "-";
            iExit = 1;
        }
        if (result.bForm == FORM_UNKNOWN)
            iExit = 1;
        std::printf("%s\t%s\n", pszName, pszFile);
        if (fVerbose) {
            PrintScores(result);
            PrintRepairChain(text.pszSource, text.cch);
            CliFreeText(&text);
        }
    }
    return CliFlushStdout() ? 1 : iExit;
}
