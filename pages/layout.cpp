// The page layout: when the main dialog changes size its own controls follow
// (the notebook grows, the right-hand buttons keep to the right edge), and
// each page fits itself to its new page area once, at its next size or show:
// the preview takes the spare room and the column of choices keeps to the
// page's right edge.
//
// The notebook places its page windows at x = 0, so the layout's margins come
// out as intended. The pm model reports an entry field's position exactly as
// it was set, margin style or not, so the command field moves by the same
// amounts as its neighbours; an extra correction would walk it away by 3
// units at every layout.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

namespace {

struct PageLayout {
    ULONG idPane;
    ULONG idReference;
    ULONG idFirst;
    ULONG idLast;
};

// Working pages in notebook order; the About page has no layout.
const PageLayout aPageLayout[] = {
    {121, 121, 120, 123},  // Auto: the pane is its own reference
    {141, 152, 140, 159},  // Manual: the result group box
    {161, 169, 160, 173},  // MIME
    {181, 189, 180, 193},  // Volapyuk
    {201, 204, 200, 208},  // External: the parameters group box
};

const ULONG cLaidOutPages = sizeof aPageLayout / sizeof aPageLayout[0];

enum ShiftKind { SHIFT_NONE, SHIFT_GROW, SHIFT_SCROLLBAR, SHIFT_MOVE };

ShiftKind ShiftKindOf(ULONG id)
{
    switch (id) {
    case 121: case 122: case 141: case 142: case 161: case 162: case 181: case 182: case 201: case 202:
        return SHIFT_GROW;
    case 123: case 143: case 163: case 183: case 203:
        return SHIFT_SCROLLBAR;
    }
    if ((id >= 144 && id <= 159) || (id >= 164 && id <= 173) || (id >= 184 && id <= 193) ||
        (id >= 204 && id <= 208))
        return SHIFT_MOVE;
    return SHIFT_NONE;
}

// The insert-behind argument without SWP_ZORDER: the stacking order stays.
void SetControlPos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    WinSetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, fl);
}

}  // namespace

void ShowControlRange(HWND hwndPage, ULONG idFirst, ULONG idLast, BOOL fShow)
{
    for (ULONG id = idFirst; id <= idLast && idFirst <= idLast; ++id) {
        const HWND hwnd = WinWindowFromID(hwndPage, id);
        if (hwnd != NULLHANDLE)
            WinShowWindow(hwnd, fShow);
    }
}

ULONG ShiftPageControl(HWND hwndPage, ULONG id, LONG dx, LONG dy)
{
    const HWND hwnd = WinWindowFromID(hwndPage, id);
    if (hwnd == NULLHANDLE)
        return 1;
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    switch (ShiftKindOf(id)) {
    case SHIFT_GROW:
        SetControlPos(hwnd, swp.x, swp.y, swp.cx + dx, swp.cy + dy, SWP_SIZE);
        break;
    case SHIFT_SCROLLBAR:
        SetControlPos(hwnd, swp.x + dx, swp.y, swp.cx, swp.cy + dy, SWP_MOVE | SWP_SIZE);
        break;
    case SHIFT_MOVE:
        SetControlPos(hwnd, swp.x + dx, swp.y, swp.cx, swp.cy, SWP_MOVE);
        break;
    case SHIFT_NONE:
        break;
    }
    return 0;
}

BOOL LayoutPage(HWND hwndPage, ULONG idPane, ULONG idReference, ULONG idFirst, ULONG idLast)
{
    SWP swpPage, swpRef, swpPane;
    WinQueryWindowPos(hwndPage, &swpPage);
    WinQueryWindowPos(WinWindowFromID(hwndPage, idReference), &swpRef);
    WinQueryWindowPos(WinWindowFromID(hwndPage, idPane), &swpPane);
    const LONG gap = swpPage.x + swpPage.cx - swpRef.x - swpRef.cx;
    const LONG dx = swpPage.x + gap - swpPane.x;
    const LONG dy = swpPage.cy - swpPane.cy;
    if (dx == 0 && dy == 0)
        return FALSE;
    for (ULONG id = idFirst; id <= idLast && idFirst <= idLast; ++id)
        ShiftPageControl(hwndPage, id, dx, dy);
    return TRUE;
}

ULONG ShiftDialogControl(HWND hwndDialog, ULONG id, const SWP *pswpOld, const SWP *pswpNew)
{
    const HWND hwnd = WinWindowFromID(hwndDialog, id);
    if (hwnd == NULLHANDLE)
        return 1;
    const LONG dcx = pswpNew->cx - pswpOld->cx;
    const LONG dcy = pswpNew->cy - pswpOld->cy;
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    switch (id) {
    case IDC_NOTEBOOK:
        SetControlPos(hwnd, swp.x, swp.y, swp.cx + dcx, swp.cy + dcy, SWP_SIZE);
        break;
    case IDC_RUN:
    case IDC_EXIT:
        SetControlPos(hwnd, swp.x + dcx, swp.y, swp.cx, swp.cy, SWP_MOVE);
        break;
    case IDC_BUSYPICTURE:
        // Integer division: each half rounded toward zero.
        SetControlPos(hwnd, swp.x + dcx / 2, swp.y + dcy / 2, swp.cx, swp.cy, SWP_MOVE);
        break;
    }
    return 0;
}

void ShiftDialogControls(HWND hwndDialog, const SWP *pswpOld, const SWP *pswpNew)
{
    for (ULONG id = IDD_MAIN; id <= IDC_NOTEBOOK; ++id)
        ShiftDialogControl(hwndDialog, id, pswpOld, pswpNew);
}

MRESULT TriggerPageLayout(HWND hwndPage, ULONG iPage, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const SWP *pswp = static_cast<const SWP *>(PVOIDFROMMP(mp1));
    if (iPage < cLaidOutPages && afLayoutPending[iPage] && pswp != nullptr &&
        (pswp->fl & (SWP_SIZE | SWP_SHOW | SWP_MAXIMIZE | SWP_RESTORE)) != 0) {
        afLayoutPending[iPage] = FALSE;
        ShowControlRange(hwndPage, aPageLayout[iPage].idFirst, aPageLayout[iPage].idLast, FALSE);
        // Posted: the layout runs once the window system has sized the page.
        WinPostMsg(hwndPage, UM_LAYOUT, MPVOID, MPVOID);
        return 0;
    }
    return WinDefDlgProc(hwndPage, msg, mp1, mp2);
}

void RunPageLayout(HWND hwndPage, ULONG iPage)
{
    if (iPage >= cLaidOutPages)
        return;
    const PageLayout &layout = aPageLayout[iPage];
    if (LayoutPage(hwndPage, layout.idPane, layout.idReference, layout.idFirst, layout.idLast))
        WinUpdateWindow(hwndPage);
    ShowControlRange(hwndPage, layout.idFirst, layout.idLast, TRUE);
}
