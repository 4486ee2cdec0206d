#include "ztdll/cli/convert.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "core/forms.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/progress.h"
#include "ztdll/cli/repair_command.h"
#include "ztdll/detect/detect.h"

namespace {

// The input as it came, into the output.
int CopyInput(CliInput *pIn, CliOutput *pOut)
{
    std::vector<char> ab(CliPieceSize());
    while (!pIn->fEnd) {
        const uint64_t off = pIn->cbRead;
        const long long cb = CliRead(pIn, ab.data(), ab.size());
        if (cb < 0)
            return 1;
        if (const void *pNul = std::memchr(ab.data(), 0, static_cast<size_t>(cb)))
            return CliRefuseNul(pIn->pszName, off + static_cast<uint64_t>(static_cast<const char *>(pNul) - ab.data()),
                                CliWrittenNote(pOut));
        if (CliWrite(pOut, ab.data(), static_cast<size_t>(cb)))
            return 1;
    }
    return 0;
}

}  // namespace

int ConvertInput(const CliJob &job, CliInput *pIn, CliOutput *pOut, bool fInPlace, CliReport *pReport)
{
    *pReport = CliReport{};
    if (job.fRepair)
        return RepairStream(pIn, pOut, job.fVerbose, pReport);
    const CliPair &pair = job.pair;
    // Where a named source meets UTF-8, what the text is in shows for sure:
    // in place, a file already in the target is not converted a second time.
    const bool fUtf8Side = job.bFrom == FORM_UTF8 || job.bTo == FORM_UTF8;
    if (pair.fDetect || (fInPlace && fUtf8Side)) {
        DetectResult result;
        if (const int iExit = CliDetectSample(pIn, &result))
            return iExit;
        const bool fInTarget = (result.bForm == job.bTo && !result.bRepairRead) ||
                               (!pair.fDetect && job.bTo == FORM_UTF8 && result.bForm == FORM_ASCII);
        if (pair.fDetect && result.bForm == FORM_UTF8 && job.bTo == FORM_UTF8) {
            // UTF-8 needs no recoding to be UTF-8: only a wrong reading undone.
            const int iExit = RepairStream(pIn, pOut, false, pReport);
            pReport->bForm = FORM_UTF8;
            return iExit;
        }
        if (fInTarget) {
            pReport->bForm = result.bForm;
            pReport->fLeft = true;
            if (fInPlace) {
                pReport->fAlready = true;
                return 0;
            }
            return CopyInput(pIn, pOut);
        }
        if (!pair.fDetect)
            pReport->bForm = job.bFrom;
        // A page found is the page named: into UTF-8 through the whole
        // published page, so that « » — № survive as they do with -f.
        CliPair found;
        if (pair.fDetect && job.bTo == FORM_UTF8 && result.bForm != FORM_CYR866 && IsCodePageForm(result.bForm) &&
            !result.bRepairRead && FindCliPair(result.bForm, FORM_UTF8, &found) && found.iFullPage >= 0) {
            pReport->bForm = result.bForm;
            return StreamConversion(found, pIn, pOut, job.fStrict);
        }
    }
    if (pair.fDetect)
        return StreamDetected(pair, pIn, pOut, job.fStrict, false, pReport);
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
