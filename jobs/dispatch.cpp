// From the page on top to a running worker: the selection code is looked up
// in the text core's table (or among the two rows that need the program
// itself), its code ids are set, the clipboard text is loaded and the row's
// worker body is started.
#include "core/forms.h"
#include "jobs/jobs.h"
#include "resources/resource.h"

namespace {

// The worker body that runs each kind of core row.
struct JobBodyRow {
    JobBody job;
    PFNTHREAD pfnWorker;
};

const JobBodyRow aJobBodies[] = {
    {JOB_RECODE, RecodeJob},
    {JOB_EBCDIC, EbcdicJob},
    {JOB_MIME_ENCODE, MimeEncodeJob},
    {JOB_MIME_DECODE, MimeDecodeJob},
    {JOB_TEXT_TO_QUOTED, TextToQuotedJob},
    {JOB_QUOTED_TO_TEXT, QuotedToTextJob},
    {JOB_CYR_TO_LITERARY, CyrToLiteraryJob},
    {JOB_LITERARY_TO_CYR, LiteraryToCyrJob},
    {JOB_CYR_TO_VOLAPYUK, CyrToVolapyukJob},
    {JOB_VOLAPYUK_TO_CYR, VolapyukToCyrJob},
    {JOB_CYR_TO_TRANSLIT, CyrToTranslitJob},
    {JOB_TRANSLIT_TO_CYR, TranslitToCyrJob},
};

// The rows that the text core cannot hold: the outside program and the
// detection library.
struct ProgramRow {
    USHORT usCode;
    USHORT usSourceId;
    USHORT usResultId;
    USHORT usKind;
    PFNTHREAD pfnWorker;
    ULONG cbStack;
};

const ProgramRow aProgramRows[] = {
    {SELECTION_EXTERNAL, CODE_NONE, CODE_NONE, BUF_INPLACE, ExternalJob, EXTERNAL_WORKER_STACK},
    {SELECTION_AUTO, CODE_NONE, CODE_CYR866, BUF_INPLACE, AutoDetectJob, WORKER_STACK},
};

PFNTHREAD FindJobBody(JobBody job)
{
    for (const JobBodyRow &row : aJobBodies)
        if (row.job == job)
            return row.pfnWorker;
    return nullptr;
}

const ProgramRow *FindProgramRow(USHORT usCode)
{
    for (const ProgramRow &row : aProgramRows)
        if (row.usCode == usCode)
            return &row;
    return nullptr;
}

void PostJobDone(void) { WinPostMsg(hwndMainClient, UM_JOBDONE, MPVOID, MPVOID); }

// The run button also takes an unsaved edit of the command line.
void ReadExternalCommand(HWND hwndBook, ULONG idPage)
{
    const HWND hwndPage = HWNDFROMMP(WinSendMsg(hwndBook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(idPage), MPVOID));
    LONG cch = WinQueryWindowText(WinWindowFromID(hwndPage, IDC_EXTERNAL_COMMAND), 255, szExternalCommand);
    if (cch < 0)
        cch = 0;
    szExternalCommand[cch] = '\0';
}

}  // namespace

int QueryTopPage(HWND hwndDialog)
{
    const HWND hwndBook = WinWindowFromID(hwndDialog, IDC_NOTEBOOK);
    const ULONG idTop = LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
    // 0 is no page; a notebook built only in part may leave ids unset.
    for (int i = 0; i < PAGE_COUNT && idTop != 0; ++i)
        if (aulPageId[i] == idTop)
            return i;
    return -1;
}

void DispatchJob(HWND hwndDialog) { DispatchPageJob(hwndDialog, QueryTopPage(hwndDialog)); }

void DispatchPageJob(HWND hwndDialog, int iPage)
{
    if (iPage < 0 || iPage >= PAGE_COUNT) {
        PostJobDone();
        return;
    }

    usSourceId = 0;
    usResultId = 0;
    const USHORT usCode = ausPageSelection[iPage];
    if (usCode == SELECTION_NOTHING) {
        PostJobDone();
        return;
    }

    if (const ProgramRow *pRow = FindProgramRow(usCode)) {
        if (usCode == SELECTION_EXTERNAL)
            ReadExternalCommand(WinWindowFromID(hwndDialog, IDC_NOTEBOOK), aulPageId[iPage]);
        usSourceId = pRow->usSourceId;
        usResultId = pRow->usResultId;
        StartJob(pRow->usKind, pRow->pfnWorker, pRow->cbStack);
        return;
    }

    const DispatchRow *pRow = FindDispatchRow(usCode);
    const PFNTHREAD pfnWorker = pRow ? FindJobBody(pRow->job) : nullptr;
    if (pfnWorker == nullptr) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_IMPOSSIBLE), MPVOID);
        PostJobDone();
        return;
    }
    usSourceId = pRow->usSourceId;
    usResultId = pRow->usResultId;
    StartJob(pRow->usKind, pfnWorker, WORKER_STACK);
}

void StartJob(USHORT usKind, PFNTHREAD pfnWorker, ULONG cbStack)
{
    LoadJobBuffers(usKind, pfnWorker);
    if (pszResult == nullptr) {
        PostJobDone();
        return;
    }
    if (DosCreateThread(&tidWorker, pfnWorker, 0, CREATE_READY | STACK_SPARSE, cbStack) != NO_ERROR) {
        // Nothing may be written back.
        DosFreeMem(pszResult);
        pszResult = nullptr;
        pszSource = nullptr;
        PostJobDone();
    }
}
