#include "ztdll/cli/convert.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "core/forms.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/progress.h"
#include "ztdll/detect/detect.h"

namespace {

}  // namespace

int ConvertInput(const CliJob &job, CliInput *pIn, CliOutput *pOut, bool fInPlace, CliReport *pReport)
{
    *pReport = CliReport{};
    if (job.fRepair)
        return RepairStream(pIn, pOut, job.fVerbose, pReport);
    const CliPair &pair = job.pair;
    if (pair.fDetect) {
        const int iExit = StreamDetected(pair, pIn, pOut, job.fStrict, false, pReport);
        // In place, a file Auto leaves as it came is not written.
        pReport->fAlready = fInPlace && iExit == 0 && pReport->fLeft && pReport->bForm != FORM_UNKNOWN &&
                            pReport->bForm != FORM_WIN1252;
        return iExit;
    }
    // Where a named source meets UTF-8, what the text is in shows for sure:
    // in place, a file already in the target is not converted a second time.
    const bool fUtf8Side = job.bFrom == FORM_UTF8 || job.bTo == FORM_UTF8;
    if (fInPlace && fUtf8Side) {
        DetectResult result;
        if (const int iExit = CliDetectSample(pIn, &result))
            return iExit;
        if (result.bForm == job.bTo || (job.bTo == FORM_UTF8 && result.bForm == FORM_ASCII)) {
            pReport->bForm = result.bForm;
            pReport->fLeft = pReport->fAlready = true;
            return 0;
        }
        if (!CliRewindInput(pIn))
            return 1;
        pReport->bForm = job.bFrom;
    }
    return StreamConversion(pair, pIn, pOut, job.fStrict);
}

int ConvertInputs(const CliJob &job, int cFiles, char **ppszFiles, const char *pszOutput, CliProgress progress)
{
    static char szStandardInput[] = "-";
    static char *apszStandardInput[] = {szStandardInput};
    if (cFiles == 0) {
        ppszFiles = apszStandardInput;
        cFiles = 1;
    }
    CliOutput out;
    if (CliOpenOutput(pszOutput, &out))
        return 1;
    CliProgressBegin(progress, out.fd == 1, cFiles, CliInputsSize(cFiles, ppszFiles));
    // A file is written whole or not at all; a stream takes what there is.
    const bool fFileOut = out.fReplace;
    bool fWhole = true;
    int iExit = 0;
    for (int i = 0; i < cFiles && fWhole; ++i) {
        CliInput in;
        if (CliOpenInput(ppszFiles[i], &in)) {
            iExit = 1;  // as iconv: the other files are still converted
            fWhole = !fFileOut;
            continue;
        }
        CliReport report;
        const int iRun = ConvertInput(job, &in, &out, false, &report);
        CliCloseInput(&in);
        CliProgressFileDone();
        if (iRun != 0 && !report.fComplete) {
            iExit = iRun;  // as iconv: a conversion error ends the run
            fWhole = false;
        } else if (iRun != 0 || (job.pair.fDetect && !job.fRepair && report.bForm == FORM_UNKNOWN)) {
            iExit = iRun ? iRun : 1;  // written as it came, and said so
        }
    }
    CliProgressEnd();
    if (fFileOut && !fWhole) {
        CliAbortOutput(&out);
        return iExit;
    }
    const int iCommit = CliCommitOutput(&out);
    return iCommit ? iCommit : iExit;
}
