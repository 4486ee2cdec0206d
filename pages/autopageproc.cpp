// The Auto page: the detection library picks the source code page, so the
// page has nothing to choose and always holds Auto -> Cyr866.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

MRESULT EXPENTRY AutoPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        ausPageSelection[PAGE_AUTO] = SELECTION_AUTO;
        return 0;
    }
    return PreviewPageDefProc(hwnd, msg, mp1, mp2, PAGE_AUTO, IDD_AUTO);
}
