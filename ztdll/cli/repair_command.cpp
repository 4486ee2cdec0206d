// --repair: UTF-8 in, UTF-8 out, with the file rules of every conversion.
#include "ztdll/cli/repair_command.h"

#include <cstdio>

#include "ztdll/cli/io.h"
#include "ztdll/cli/stream.h"

namespace {

int RepairUsage(const char *pszProblem)
{
    CliError("%s", pszProblem);
    std::fputs("Try 'quenrick --help'.\n", stderr);
    return 2;
}

}  // namespace

int RepairCommand(bool fVerbose, int cFiles, char **ppszFiles, const char *pszOutput)
{
    if (cFiles > 2 || (cFiles > 1 && pszOutput))
        return RepairUsage("too many files: give at most INPUT and OUTPUT");
    const char *apszFiles[2] = {cFiles > 0 ? ppszFiles[0] : nullptr, cFiles > 1 ? ppszFiles[1] : pszOutput};

    CliInput in;
    if (CliOpenInput(apszFiles[0], &in))
        return 1;
    CliOutput out;
    if (CliOpenOutput(apszFiles[1], &out)) {
        CliCloseInput(&in);
        return 1;
    }
    CliReport report;
    const int iExit = RepairStream(&in, &out, fVerbose, &report);
    CliCloseInput(&in);
    if (iExit) {
        CliAbortOutput(&out);
        return iExit;
    }
    return CliCommitOutput(&out);
}
