// The Volapyuk page: Cyr866 into one of the three Latin-letter schemes, or
// one of them back into Cyr866. Scheme to scheme cannot be chosen.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

namespace {

const USHORT ausForm[] = {0x02, 0x0D, 0x0E, 0x0F};  // Cyr866, Literary, Volapyuk, Translit

void ClickButton(HWND hwnd, ULONG id) { WinSendDlgItemMsg(hwnd, id, BM_CLICK, MPVOID, MPVOID); }

void EnableResults(HWND hwnd, BOOL fCyr866)
{
    WinEnableWindow(WinWindowFromID(hwnd, IDC_VOLAPYUK_RESULT_FIRST), fCyr866);
    for (ULONG id = IDC_VOLAPYUK_RESULT_FIRST + 1; id <= IDC_VOLAPYUK_RESULT_LAST; ++id)
        WinEnableWindow(WinWindowFromID(hwnd, id), !fCyr866);
}

// Text in Latin letters can only become Cyr866.
void ForceVolapyukResultCyr866(HWND hwnd)
{
    EnableResults(hwnd, TRUE);
    ClickButton(hwnd, IDC_VOLAPYUK_RESULT_FIRST);
}

}  // namespace

MRESULT EXPENTRY VolapyukPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    USHORT &usCode = ausPageSelection[PAGE_VOLAPYUK];
    switch (msg) {
    case WM_INITDLG:
        ClickButton(hwnd, IDC_VOLAPYUK_SOURCE_FIRST);
        return 0;
    case WM_CONTROL: {
        // A double-click notification counts as a click.
        const USHORT id = SHORT1FROMMP(mp1);
        if (id == IDC_VOLAPYUK_SOURCE_FIRST) {
            usCode = MakeSelectionCode(FORM_CYR866, 0);
            EnableResults(hwnd, FALSE);
            ClickButton(hwnd, IDC_VOLAPYUK_RESULT_FIRST + 1);
        } else if (id > IDC_VOLAPYUK_SOURCE_FIRST && id <= IDC_VOLAPYUK_SOURCE_LAST) {
            usCode = static_cast<USHORT>(ausForm[id - IDC_VOLAPYUK_SOURCE_FIRST] << 8);
            ForceVolapyukResultCyr866(hwnd);
        } else if (id >= IDC_VOLAPYUK_RESULT_FIRST && id <= IDC_VOLAPYUK_RESULT_LAST) {
            usCode = static_cast<USHORT>((usCode & 0xFF00) | ausForm[id - IDC_VOLAPYUK_RESULT_FIRST]);
        }
        return 0;
    }
    }
    return PreviewPageDefProc(hwnd, msg, mp1, mp2, PAGE_VOLAPYUK, IDD_VOLAPYUK);
}
