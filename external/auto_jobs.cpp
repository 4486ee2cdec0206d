// The Auto page's worker. On the desktop's own text the detection library
// decides and gives the new text as Unicode, so that nothing code page 866
// lacks is lost; on the program's own text (no desktop text behind it) it
// recodes the work buffer in place into CP866. Either way a text the library
// leaves is not stored: the clipboard stays as it was. Its failures show only
// in the text it leaves, so this worker reports none. The library's decision
// on a desktop text holds C++ objects and takes the heap: a kill waits for
// its end.
#include <cstring>

#include "core/forms.h"
#include "jobs/jobs.h"
#include "recode/recode.h"
#include "ztdll/ztdll.h"

namespace {

ULONG AutoDetectStep(USHORT, USHORT usResult, char *pszText, char *pszOut)
{
    ULONG cchText = static_cast<ULONG>(std::strlen(pszText));
    if (fDesktopInput) {
        // The buffer (BUF_DESKTOP) has the library's room for the new text at its start.
        char szOption[] = "?U";
        char *apszArgs[5] = {nullptr, szOption, pszText, reinterpret_cast<char *>(&cchText), pszOut};
        ULONG ulNesting = 0;
        DosEnterMustComplete(&ulNesting);
        const int iDecision = ZTmain(5, apszArgs);
        DosExitMustComplete(&ulNesting);
        ulJobOutput = iDecision == 0 ? OUTPUT_DESKTOPTEXT : OUTPUT_NONE;
        return 0;
    }
    char szOption[] = "?D";
    char *apszArgs[4] = {nullptr, szOption, pszText, reinterpret_cast<char *>(&cchText)};
    if (ZTmain(4, apszArgs) != 0)
        return 0;  // left as it was
    // Equal ids leave the text as the library made it.
    RecodeText(CODE_CYR866, usResult, pszText);
    ulJobOutput = OUTPUT_TEXT;
    return 0;
}

}  // namespace

void AutoDetectJob(ULONG) { RunWorkerStep(AutoDetectStep); }
