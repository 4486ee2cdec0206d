// The Auto page's worker: the detection library recodes the work buffer in
// place into CP866. Its failures show only in the text it leaves, so this
// worker reports none.
#include <cstring>

#include "core/forms.h"
#include "jobs/jobs.h"
#include "recode/recode.h"
#include "ztdll/ztdll.h"

namespace {

ULONG AutoDetectStep(USHORT, USHORT usResult, char *pszText, char *)
{
    ULONG cchText = static_cast<ULONG>(std::strlen(pszText));
    char szOption[] = "?D";
    char *apszArgs[4] = {nullptr, szOption, pszText, reinterpret_cast<char *>(&cchText)};
    ZTmain(4, apszArgs);
    // Equal ids leave the text as the library made it.
    RecodeText(CODE_CYR866, usResult, pszText);
    return 0;
}

}  // namespace

void AutoDetectJob(ULONG) { RunWorkerStep(AutoDetectStep); }
