// The External page, for now its preview, its selection and the command line
// in its field; Save and the layout come with the outside program's runner.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

MRESULT EXPENTRY ExternalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        ausPageSelection[PAGE_EXTERNAL] = 0x0101;
        WinSendDlgItemMsg(hwnd, IDC_EXTERNAL_COMMAND, EM_SETTEXTLIMIT, MPFROMSHORT(255), MPVOID);
        WinSetDlgItemText(hwnd, IDC_EXTERNAL_COMMAND, szExternalCommand);
        return 0;
    case WM_COMMAND:
        // The default procedure would dismiss the page.
        return 0;
    case WM_VSCROLL:
        ScrollPreview(hwnd, mp1, mp2, IDD_EXTERNAL + IDO_PREVIEWSCROLL);
        return 0;
    case UM_PREVIEWNEW:
        ShowPreviewNew(hwnd, IDD_EXTERNAL + IDO_PREVIEWTEXT, IDD_EXTERNAL + IDO_PREVIEWSCROLL);
        return 0;
    case UM_PREVIEWPOS:
        ShowPreviewPos(hwnd, IDD_EXTERNAL + IDO_PREVIEWTEXT, IDD_EXTERNAL + IDO_PREVIEWSCROLL);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
