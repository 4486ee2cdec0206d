// --repair: UTF-8 in, UTF-8 out, with the file rules of every conversion.
#include "ztdll/repair_cli.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/workbuf.h"
#include "ztdll/cli_io.h"
#include "ztdll/repair.h"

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

    CliText text;
    if (const int iExit = CliReadText(apszFiles[0], BUF_INPLACE, false, &text))
        return iExit;
    std::string sRepaired;
    RepairChain chain;
    size_t offInvalid;
    const bool fRepaired = RepairUtf8(text.pszSource, text.cch, &sRepaired, &chain, &offInvalid);
    if (offInvalid != text.cch) {
        CliError("%s is not valid UTF-8 at byte offset %zu", CliDisplayName(apszFiles[0], false), offInvalid);
        CliFreeText(&text);
        return 1;
    }
    if (fVerbose)
        std::fprintf(stderr, "quenrick: %s\n", DescribeChain(chain).c_str());
    const int iExit = fRepaired ? CliWriteText(apszFiles[1], sRepaired.data(), sRepaired.size(), false)
                                : CliWriteText(apszFiles[1], text.pszSource, text.cch, false);
    CliFreeText(&text);
    return iExit;
}

void PrintRepairChain(const char *pText, size_t cch)
{
    std::string sRepaired;
    RepairChain chain;
    if (RepairUtf8(pText, cch, &sRepaired, &chain))
        std::printf("\trepair\t%s\n", DescribeChain(chain).c_str());
}
