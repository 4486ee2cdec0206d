// -i: each file converted where it is, and only where that changes it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "core/forms.h"
#include "ztdll/cli/convert.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/progress.h"

namespace {

enum Outcome {
    OUTCOME_CONVERTED,
    OUTCOME_ALREADY,  // the result would be the file's own bytes
    OUTCOME_WESTERN,  // Auto: text, but not Russian
    OUTCOME_EMPTY,
    OUTCOME_NOT_TEXT,  // a NUL byte, or bytes that read as no text
    OUTCOME_NOT_FILE,  // a directory, a device, a FIFO
    OUTCOME_TWICE,     // a name of a file already done
    OUTCOME_FAILED,
    cOutcomes,
};

// How the summary counts each outcome; the first for a run that changes
// files, the second for a dry run ("%s" is the target form).
const char *const apszCounted[cOutcomes][2] = {
    {"converted", "to convert"},
    {"already %s", "already %s"},
    {"left: Western text", "left: Western text"},
    {"empty", "empty"},
    {"skipped: not text", "skipped: not text"},
    {"skipped: not regular files", "skipped: not regular files"},
    {"skipped: named twice", "skipped: named twice"},
    {"failed", "failed"},
};

struct Done {
    dev_t dev;
    ino_t ino;
    const char *pszName;
};

Outcome ConvertOne(const CliJob &job, const CliArgs &args, const char *pszFile, std::vector<Done> *pDone)
{
    struct stat st;
    if (stat(pszFile, &st) != 0) {
        CliError("cannot open %s: %s", pszFile, std::strerror(errno));
        return OUTCOME_FAILED;
    }
    if (!S_ISREG(st.st_mode)) {
        CliError("skipped %s: %s", pszFile, S_ISDIR(st.st_mode) ? "a directory" : "not a regular file");
        return OUTCOME_NOT_FILE;
    }
    // Through a link or another name the same file is done once.
    for (const Done &done : *pDone)
        if (done.dev == st.st_dev && done.ino == st.st_ino) {
            CliError("skipped %s: the same file as %s", pszFile, done.pszName);
            return OUTCOME_TWICE;
        }
    pDone->push_back(Done{st.st_dev, st.st_ino, pszFile});
    if (st.st_size == 0)
        return OUTCOME_EMPTY;

    CliInput in;
    if (CliOpenInput(pszFile, &in, true))
        return OUTCOME_FAILED;
    CliOutput out;
    if (CliOpenInPlace(pszFile, args.fDryRun, args.pszBackup, &out)) {
        CliCloseInput(&in);
        return OUTCOME_FAILED;
    }
    CliReport report;
    const int iExit = ConvertInput(job, &in, &out, true, &report);
    CliCloseInput(&in);
    if (report.fAlready) {
        CliAbortOutput(&out);
        return OUTCOME_ALREADY;
    }
    if (iExit) {
        CliAbortOutput(&out);
        return iExit == 2 ? OUTCOME_NOT_TEXT : OUTCOME_FAILED;
    }
    if (CliCommitOutput(&out))
        return OUTCOME_FAILED;
    // A replaced file is a new one, and the old one's number may come again.
    if (!out.fUnchanged && !args.fDryRun && stat(pszFile, &st) == 0)
        pDone->back().ino = st.st_ino;
    if (out.fUnchanged)
        return report.bForm == FORM_WIN1252   ? OUTCOME_WESTERN
               : report.bForm == FORM_UNKNOWN ? OUTCOME_NOT_TEXT
                                              : OUTCOME_ALREADY;
    const unsigned bFrom = job.fRepair ? unsigned{FORM_UTF8} : report.bForm ? report.bForm : job.bFrom;
    const char *pszFrom = FormLabel(bFrom);
    if (args.fDryRun) {
        CliProgressClearFor(1);
        std::printf("%s\t%s\n", pszFrom, pszFile);
    } else if (args.fVerbose) {
        CliProgressClear();
        if (job.fRepair)
            std::fprintf(stderr, "quenrick: %s: repaired\n", pszFile);
        else
            std::fprintf(stderr, "quenrick: %s: %s -> %s\n", pszFile, pszFrom, FormLabel(job.bTo));
    }
    return OUTCOME_CONVERTED;
}

void PrintSummary(const CliJob &job, bool fDryRun, const int acOutcomes[cOutcomes])
{
    std::string sLine;
    for (int i = 0; i < cOutcomes; ++i) {
        if (!acOutcomes[i])
            continue;
        const char *pszWords = apszCounted[i][fDryRun];
        if (job.fRepair && i == OUTCOME_CONVERTED)
            pszWords = fDryRun ? "to repair" : "repaired";
        char szPart[96];
        if (job.fRepair && i == OUTCOME_ALREADY)
            std::snprintf(szPart, sizeof szPart, "%d with nothing to repair", acOutcomes[i]);
        else {
            char szWords[64];
            std::snprintf(szWords, sizeof szWords, pszWords, FormLabel(job.bTo));
            std::snprintf(szPart, sizeof szPart, "%d %s", acOutcomes[i], szWords);
        }
        sLine += sLine.empty() ? "" : ", ";
        sLine += szPart;
    }
    CliProgressClear();
    std::fprintf(stderr, "quenrick: %s\n", sLine.c_str());
}

}  // namespace

int ConvertInPlace(const CliJob &job, int cFiles, char **ppszFiles, const CliArgs &args)
{
    CliProgressBegin(args.progress, args.fDryRun, cFiles, CliInputsSize(cFiles, ppszFiles));
    std::vector<Done> done;
    int acOutcomes[cOutcomes] = {};
    for (int i = 0; i < cFiles; ++i) {
        ++acOutcomes[ConvertOne(job, args, ppszFiles[i], &done)];
        CliProgressFileDone();
    }
    CliProgressEnd();
    PrintSummary(job, args.fDryRun, acOutcomes);
    if (args.fDryRun && CliFlushStdout())
        return 1;
    return acOutcomes[OUTCOME_FAILED] ? 1 : 0;
}
