// The default procedure the five working pages chain to: their preview and
// layout messages differ only in the page's position and template id.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

MRESULT PreviewPageDefProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG iPage, ULONG idDialog)
{
    switch (msg) {
    case WM_VSCROLL:
        ScrollPreview(hwnd, mp1, mp2, idDialog + IDO_PREVIEWSCROLL);
        return 0;
    case WM_ADJUSTWINDOWPOS:
        return TriggerPageLayout(hwnd, iPage, msg, mp1, mp2);
    case UM_LAYOUT:
        RunPageLayout(hwnd, iPage);
        return 0;
    case UM_PREVIEWNEW:
        ShowPreviewNew(hwnd, idDialog + IDO_PREVIEWTEXT, idDialog + IDO_PREVIEWSCROLL);
        return 0;
    case UM_PREVIEWPOS:
        ShowPreviewPos(hwnd, idDialog + IDO_PREVIEWTEXT, idDialog + IDO_PREVIEWSCROLL);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
