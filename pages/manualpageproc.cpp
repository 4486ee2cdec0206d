// The Manual page: a source and a result code page. The result twin of the
// chosen source is disabled, so no code page is ever recoded into itself.
// A simulated click reaches this procedure at once (the button sends its
// WM_CONTROL), so each rule below sees the code its clicks have set.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

namespace {

void ClickButton(HWND hwnd, ULONG id) { WinSendDlgItemMsg(hwnd, id, BM_CLICK, MPVOID, MPVOID); }

// Every result becomes choosable again, and Cyr866 is chosen.
void EnableManualResults(HWND hwnd)
{
    for (ULONG id = IDC_MANUAL_RESULT_FIRST; id <= IDC_MANUAL_RESULT_LAST; ++id)
        WinEnableWindow(WinWindowFromID(hwnd, id), TRUE);
    ClickButton(hwnd, IDC_MANUAL_RESULT_FIRST);
}

void ChooseSource(HWND hwnd, USHORT id)
{
    const USHORT usForm = id - (IDC_MANUAL_SOURCE_FIRST - 2);
    ausPageSelection[PAGE_MANUAL] = static_cast<USHORT>(usForm << 8);
    EnableManualResults(hwnd);
    WinEnableWindow(WinWindowFromID(hwnd, id + (IDC_MANUAL_RESULT_FIRST - IDC_MANUAL_SOURCE_FIRST)), FALSE);
    // Cyr866 has just lost its default result: Koi8-r instead.
    if (id == IDC_MANUAL_SOURCE_FIRST)
        ClickButton(hwnd, IDC_MANUAL_RESULT_FIRST + 2);
}

}  // namespace

MRESULT EXPENTRY ManualPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        ClickButton(hwnd, IDC_MANUAL_SOURCE_FIRST);
        return 0;
    case WM_CONTROL: {
        // A double-click notification counts as a click.
        const USHORT id = SHORT1FROMMP(mp1);
        if (id >= IDC_MANUAL_SOURCE_FIRST && id <= IDC_MANUAL_SOURCE_LAST)
            ChooseSource(hwnd, id);
        else if (id >= IDC_MANUAL_RESULT_FIRST && id <= IDC_MANUAL_RESULT_LAST)
            ausPageSelection[PAGE_MANUAL] =
                static_cast<USHORT>((ausPageSelection[PAGE_MANUAL] & 0xFF00) | (id - (IDC_MANUAL_RESULT_FIRST - 2)));
        return 0;
    }
    }
    return PreviewPageDefProc(hwnd, msg, mp1, mp2, PAGE_MANUAL, IDD_MANUAL);
}
