// The About page: nothing to convert and no preview; its code stays 0x0000.
#include "jobs/jobs.h"
#include "pages/pages.h"

MRESULT EXPENTRY AboutPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        ausPageSelection[PAGE_ABOUT] = SELECTION_NOTHING;
        return 0;
    case UM_LAYOUT:
    case UM_PREVIEWNEW:
    case UM_PREVIEWPOS:
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
