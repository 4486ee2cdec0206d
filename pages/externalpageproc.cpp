// The External page: the outside program's command line in an entry field,
// stored by its Save button; the run button takes the field as it stands.
#include "core/trimline.h"
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

namespace {

// At most 254 characters of the field, trimmed; the field shows what is kept.
void SaveCommand(HWND hwnd)
{
    const HWND hwndField = WinWindowFromID(hwnd, IDC_EXTERNAL_COMMAND);
    LONG cch = WinQueryWindowText(hwndField, 255, szExternalCommand);
    if (cch < 0)
        cch = 0;
    szExternalCommand[cch] = '\0';
    TrimLine(szExternalCommand);
    WinSetWindowText(hwndField, szExternalCommand);
    SaveSettings();
}

}  // namespace

MRESULT EXPENTRY ExternalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        ausPageSelection[PAGE_EXTERNAL] = SELECTION_EXTERNAL;
        WinSendDlgItemMsg(hwnd, IDC_EXTERNAL_COMMAND, EM_SETTEXTLIMIT, MPFROMSHORT(255), MPVOID);
        WinSetDlgItemText(hwnd, IDC_EXTERNAL_COMMAND, szExternalCommand);
        return 0;
    case WM_COMMAND:
        // Never to the default procedure: it would dismiss the page.
        if (SHORT1FROMMP(mp1) == IDC_EXTERNAL_SAVE)
            SaveCommand(hwnd);
        return 0;
    }
    return PreviewPageDefProc(hwnd, msg, mp1, mp2, PAGE_EXTERNAL, IDD_EXTERNAL);
}
