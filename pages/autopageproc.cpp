// The Auto page: the detection library picks the source code page, so the
// page has nothing to choose and always holds Auto -> Cyr866.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

MRESULT EXPENTRY AutoPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        ausPageSelection[PAGE_AUTO] = 0x0102;
        return 0;
    case WM_VSCROLL:
        ScrollPreview(hwnd, mp1, mp2, IDD_AUTO + IDO_PREVIEWSCROLL);
        return 0;
    case WM_ADJUSTWINDOWPOS:
        return TriggerPageLayout(hwnd, PAGE_AUTO, msg, mp1, mp2);
    case UM_LAYOUT:
        RunPageLayout(hwnd, PAGE_AUTO);
        return 0;
    case UM_PREVIEWNEW:
        ShowPreviewNew(hwnd, IDD_AUTO + IDO_PREVIEWTEXT, IDD_AUTO + IDO_PREVIEWSCROLL);
        return 0;
    case UM_PREVIEWPOS:
        ShowPreviewPos(hwnd, IDD_AUTO + IDO_PREVIEWTEXT, IDD_AUTO + IDO_PREVIEWSCROLL);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
