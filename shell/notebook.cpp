// The main dialog's notebook: six pages, each a dialog of its own, built anew
// at every opening of the dialog. aulPageId is how the rest of the program
// finds them.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"
#include "shell/shell.h"

namespace {

#define NOTEBOOK_GREY 0xCCCCCCL  // red, green and blue 204

// The pages in notebook order.
const ULONG aidPageDlg[PAGE_COUNT] = {IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL,
                                      IDD_ABOUT};

// A page id without a case here gives NULL, and InsertPage then fails; so a new page needs its
// case here as well as its entry in aidPageDlg.
PFNWP PageProcOf(ULONG idDlg)
{
    switch (idDlg) {
    case IDD_AUTO:
        return AutoPageProc;
    case IDD_MANUAL:
        return ManualPageProc;
    case IDD_MIME:
        return MimePageProc;
    case IDD_VOLAPYUK:
        return VolapyukPageProc;
    case IDD_EXTERNAL:
        return ExternalPageProc;
    case IDD_ABOUT:
        return AboutPageProc;
    default:
        return NULL;
    }
}

}  // namespace

// Sets the colours and the tab size first, then adds the pages one by one through InsertPage. The
// first step that fails ends the build, and pages already inserted stay. InitMainDialog ignores
// the result, and marks the layouts pending before it calls this.
BOOL BuildNotebook(HWND hwndDialog)
{
    static const ULONG aulColorRegion[] = {BKA_BACKGROUNDPAGECOLOR, BKA_BACKGROUNDMAJORCOLOR,
                                           BKA_BACKGROUNDMINORCOLOR};
    HWND hwndBook = WinWindowFromID(hwndDialog, IDC_NOTEBOOK);
    SWP swpButton;

    for (ULONG ulRegion : aulColorRegion)
        if (!LONGFROMMR(WinSendMsg(hwndBook, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(NOTEBOOK_GREY),
                                   MPFROMLONG(ulRegion))))
            return FALSE;

    // The major tabs take the size of the dialog's buttons.
    if (!WinQueryWindowPos(WinWindowFromID(hwndDialog, IDC_RUN), &swpButton))
        return FALSE;
    if (!LONGFROMMR(WinSendMsg(hwndBook, BKM_SETDIMENSIONS, MPFROM2SHORT(swpButton.cx, swpButton.cy),
                               MPFROMSHORT(BKA_MAJORTAB))))
        return FALSE;

    for (ULONG iPage = 0; iPage < PAGE_COUNT; iPage++) {
        // The longest tab text, 915, is 11 characters and a NUL in code page 866; the longest
        // status line, 920, is 58 and a NUL.
        char szTab[16];
        char szStatus[80];
        WinLoadString(hab, NULLHANDLE, IDS_TAB_FIRST + iPage, sizeof szTab, szTab);
        WinLoadString(hab, NULLHANDLE, IDS_STATUS_FIRST + iPage, sizeof szStatus, szStatus);
        if (!InsertPage(hwndDialog, iPage, aidPageDlg[iPage], szTab, szStatus))
            return FALSE;
    }
    return TRUE;
}

BOOL InsertPage(HWND hwndDialog, ULONG iPage, ULONG idDlg, PCSZ pszTab, PCSZ pszStatus)
{
    if (iPage >= PAGE_COUNT)
        return FALSE;
    HWND hwndBook = WinWindowFromID(hwndDialog, IDC_NOTEBOOK);
    // BKA_LAST appends, so the order of the calls is the order of the tabs.
    const ULONG ulPageId = LONGFROMMR(WinSendMsg(
        hwndBook, BKM_INSERTPAGE, MPVOID,
        MPFROM2SHORT(BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
    if (ulPageId == 0)
        return FALSE;
    // Stored before the steps that can still fail: a page whose dialog does not load stays in the
    // notebook with its id but no window, the case PostToAllPages skips.
    aulPageId[iPage] = ulPageId;
    if (!LONGFROMMR(WinSendMsg(hwndBook, BKM_SETSTATUSLINETEXT, MPFROMLONG(ulPageId), MPFROMP(pszStatus))))
        return FALSE;
    if (!LONGFROMMR(WinSendMsg(hwndBook, BKM_SETTABTEXT, MPFROMLONG(ulPageId), MPFROMP(pszTab))))
        return FALSE;
    PFNWP pfnPage = PageProcOf(idDlg);
    if (pfnPage == NULL)
        return FALSE;
    HWND hwndPage = WinLoadDlg(hwndDialog, hwndDialog, pfnPage, NULLHANDLE, idDlg, NULL);
    if (hwndPage == NULLHANDLE)
        return FALSE;
    return LONGFROMMR(WinSendMsg(hwndBook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(ulPageId),
                                 MPFROMHWND(hwndPage))) != 0;
}

// Posts rather than sends, so it returns before the pages have handled the message; msg goes
// without parameters.
void PostToAllPages(HWND hwndDialog, ULONG msg)
{
    HWND hwndBook = WinWindowFromID(hwndDialog, IDC_NOTEBOOK);
    for (ULONG iPage = 0; iPage < PAGE_COUNT; iPage++) {
        HWND hwndPage = HWNDFROMMP(WinSendMsg(hwndBook, BKM_QUERYPAGEWINDOWHWND,
                                              MPFROMLONG(aulPageId[iPage]), MPVOID));
        if (hwndPage != NULLHANDLE)  // a page that never got its window
            WinPostMsg(hwndPage, msg, MPVOID, MPVOID);
    }
}
