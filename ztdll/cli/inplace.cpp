// -i: each file converted where it is, and only where that changes it.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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
    const char *pszFile;
};

// One file's way through: checked, converted into a hidden file, and put in
// its place (or left) at its turn.
struct FileRun {
    const char *pszFile = nullptr;
    Outcome outcome = cOutcomes;  // decided before the conversion; cOutcomes: to be converted
    size_t iDone = 0;             // its entry among the files done
    CliOutput out;
    CliReport report;
    int iExit = 0;
    CliMessages messages;         // what a worker's conversion said
};

// Before the conversion, on the main thread in the order of the files: what
// the file is, and whether it was reached already.
Outcome CheckFile(const char *pszFile, std::vector<Done> *pDone, size_t *piDone)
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
            CliError("skipped %s: the same file as %s", pszFile, done.pszFile);
            return OUTCOME_TWICE;
        }
    *piDone = pDone->size();
    pDone->push_back(Done{st.st_dev, st.st_ino, pszFile});
    return st.st_size == 0 ? OUTCOME_EMPTY : cOutcomes;
}

// The conversion into the file's hidden replacement, which stays hidden:
// on any thread.
void ConvertFile(const CliJob &job, const CliArgs &args, FileRun *pRun)
{
    CliInput in;
    if (CliOpenInput(pRun->pszFile, &in, true)) {
        pRun->outcome = OUTCOME_FAILED;
        return;
    }
    if (CliOpenInPlace(pRun->pszFile, args.fDryRun, args.pszBackup, &pRun->out)) {
        CliCloseInput(&in);
        pRun->outcome = OUTCOME_FAILED;
        return;
    }
    pRun->iExit = ConvertInput(job, &in, &pRun->out, true, &pRun->report);
    CliCloseInput(&in);
}

// At the file's turn, on the main thread: the result put in place (or
// dropped), and said.
Outcome FinishFile(const CliJob &job, const CliArgs &args, FileRun *pRun, std::vector<Done> *pDone)
{
    if (pRun->outcome != cOutcomes)
        return pRun->outcome;
    const char *pszFile = pRun->pszFile;
    CliOutput &out = pRun->out;
    if (pRun->report.fAlready) {
        CliAbortOutput(&out);
        return OUTCOME_ALREADY;
    }
    if (pRun->iExit) {
        CliAbortOutput(&out);
        return pRun->iExit == 2 ? OUTCOME_NOT_TEXT : OUTCOME_FAILED;
    }
    if (CliCommitOutput(&out))
        return OUTCOME_FAILED;
    // A replaced file is a new one, and the old one's number may come again.
    struct stat st;
    if (!out.fUnchanged && !args.fDryRun && stat(pszFile, &st) == 0)
        (*pDone)[pRun->iDone].ino = st.st_ino;
    const CliReport &report = pRun->report;
    if (out.fUnchanged)
        return report.bForm == FORM_WIN1252   ? OUTCOME_WESTERN
               : report.bForm == FORM_UNKNOWN ? OUTCOME_NOT_TEXT
                                              : OUTCOME_ALREADY;
    const unsigned bFrom = job.fRepair ? unsigned{FORM_UTF8} : report.bForm ? report.bForm : job.bFrom;
    const char *pszFrom = FormLabel(bFrom);
    if (args.fDryRun)
        CliSay(STDOUT_FILENO, "%s\t%s\n", pszFrom, pszFile);
    else if (args.fVerbose && job.fRepair)
        CliSay(STDERR_FILENO, "quenrick: %s: repaired\n", pszFile);
    else if (args.fVerbose)
        CliSay(STDERR_FILENO, "quenrick: %s: %s -> %s\n", pszFile, pszFrom, FormLabel(job.bTo));
    return OUTCOME_CONVERTED;
}

// Workers convert the files the main thread has checked while it puts the
// results in place in order, each file's messages at its turn. Up to
// cInFlight files are between the two.
constexpr unsigned cWorkersMax = 4;
constexpr size_t cInFlight = 16;

struct Workers {
    const CliJob *pJob;
    const CliArgs *pArgs;
    FileRun aRuns[cInFlight];
    bool afConverted[cInFlight] = {};
    std::mutex mutex;
    std::condition_variable cvQueued, cvConverted;
    std::vector<size_t> aiQueued;  // files to convert, in order
    size_t iNextQueued = 0;
    bool fStop = false;
};

void ConvertQueued(Workers *w)
{
    for (;;) {
        size_t iFile;
        {
            std::unique_lock<std::mutex> lock(w->mutex);
            w->cvQueued.wait(lock, [w] { return w->fStop || w->iNextQueued < w->aiQueued.size(); });
            if (w->iNextQueued >= w->aiQueued.size())
                return;
            iFile = w->aiQueued[w->iNextQueued++];
        }
        FileRun &run = w->aRuns[iFile % cInFlight];
        CliCaptureMessages(&run.messages);
        ConvertFile(*w->pJob, *w->pArgs, &run);
        CliCaptureMessages(nullptr);
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->afConverted[iFile % cInFlight] = true;
        }
        w->cvConverted.notify_all();
    }
}

// Many files at once where that cannot change a result: without --backup,
// whose copies are names that a later file may be.
unsigned WorkersFor(int cFiles, const CliArgs &args)
{
    const unsigned cCores = CliProcessors();
    if (args.pszBackup || cFiles < 2 || cCores < 2)
        return 0;
    return cCores < cWorkersMax ? cCores : cWorkersMax;
}

void ConvertWithWorkers(const CliJob &job, const CliArgs &args, int cFiles, char **ppszFiles, unsigned cWorkers,
                        int acOutcomes[cOutcomes])
{
    Workers w;
    w.pJob = &job;
    w.pArgs = &args;
    std::vector<Done> done;
    std::vector<std::thread> aThreads;
    for (unsigned i = 0; i < cWorkers; ++i)
        aThreads.emplace_back(ConvertQueued, &w);
    const size_t cAll = static_cast<size_t>(cFiles);
    for (size_t iChecked = 0, iFinished = 0; iFinished < cAll;) {
        // Checked as far as there is room: a file that needs no conversion is done at once.
        while (iChecked < cAll && iChecked - iFinished < cInFlight) {
            FileRun &run = w.aRuns[iChecked % cInFlight];
            run = FileRun{};
            run.pszFile = ppszFiles[iChecked];
            CliCaptureMessages(&run.messages);
            run.outcome = CheckFile(run.pszFile, &done, &run.iDone);
            CliCaptureMessages(nullptr);
            std::lock_guard<std::mutex> lock(w.mutex);
            w.afConverted[iChecked % cInFlight] = run.outcome != cOutcomes;
            if (run.outcome == cOutcomes) {
                w.aiQueued.push_back(iChecked);
                w.cvQueued.notify_one();
            }
            ++iChecked;
        }
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            while (!w.afConverted[iFinished % cInFlight]) {
                w.cvConverted.wait_for(lock, std::chrono::milliseconds(100));
                CliProgressTick();
            }
        }
        FileRun &run = w.aRuns[iFinished % cInFlight];
        CliPrintMessages(run.messages);
        ++acOutcomes[FinishFile(job, args, &run, &done)];
        CliProgressFileDone();
        ++iFinished;
    }
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.fStop = true;
    }
    w.cvQueued.notify_all();
    for (std::thread &thread : aThreads)
        thread.join();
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
    CliSay(STDERR_FILENO, "quenrick: %s\n", sLine.c_str());
}

}  // namespace

int ConvertInPlace(const CliJob &job, int cFiles, char **ppszFiles, const CliArgs &args)
{
    CliProgressBegin(args.progress, args.fDryRun, cFiles, CliInputsSize(cFiles, ppszFiles));
    int acOutcomes[cOutcomes] = {};
    if (const unsigned cWorkers = WorkersFor(cFiles, args)) {
        ConvertWithWorkers(job, args, cFiles, ppszFiles, cWorkers, acOutcomes);
    } else {
        std::vector<Done> done;
        for (int i = 0; i < cFiles; ++i) {
            FileRun run;
            run.pszFile = ppszFiles[i];
            run.outcome = CheckFile(run.pszFile, &done, &run.iDone);
            if (run.outcome == cOutcomes)
                ConvertFile(job, args, &run);
            ++acOutcomes[FinishFile(job, args, &run, &done)];
            CliProgressFileDone();
        }
    }
    CliProgressEnd();
    PrintSummary(job, args.fDryRun, acOutcomes);
    if (args.fDryRun && CliFlushStdout())
        return 1;
    return acOutcomes[OUTCOME_FAILED] ? 1 : 0;
}
