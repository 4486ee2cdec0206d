// The MIME page: plain text into one of the three encodings, or one of them
// back into text. Encoding to encoding cannot be chosen: the result buttons
// that would give it are disabled.
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"

namespace {

const USHORT ausResultForm[] = {0x09, 0x0A, 0x0B, 0x0C};  // Text, UUencode, Base64, Quoted

void ClickButton(HWND hwnd, ULONG id) { WinSendDlgItemMsg(hwnd, id, BM_CLICK, MPVOID, MPVOID); }

void EnableResults(HWND hwnd, BOOL fText)
{
    WinEnableWindow(WinWindowFromID(hwnd, IDC_MIME_RESULT_FIRST), fText);
    for (ULONG id = IDC_MIME_RESULT_FIRST + 1; id <= IDC_MIME_RESULT_LAST; ++id)
        WinEnableWindow(WinWindowFromID(hwnd, id), !fText);
}

// An encoded source can only become text.
void ForceMimeResultText(HWND hwnd)
{
    EnableResults(hwnd, TRUE);
    ClickButton(hwnd, IDC_MIME_RESULT_FIRST);
}

}  // namespace

MRESULT EXPENTRY MimePageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    USHORT &usCode = ausPageSelection[PAGE_MIME];
    switch (msg) {
    case WM_INITDLG:
        ClickButton(hwnd, IDC_MIME_SOURCE_FIRST);
        return 0;
    case WM_CONTROL: {
        // A double-click notification counts as a click.
        const USHORT id = SHORT1FROMMP(mp1);
        if (id == IDC_MIME_SOURCE_FIRST) {
            usCode = MakeSelectionCode(FORM_TEXT, 0);
            EnableResults(hwnd, FALSE);
            ClickButton(hwnd, IDC_MIME_RESULT_FIRST + 1);
        } else if (id > IDC_MIME_SOURCE_FIRST && id <= IDC_MIME_SOURCE_LAST) {
            usCode = static_cast<USHORT>(ausResultForm[id - IDC_MIME_SOURCE_FIRST] << 8);
            ForceMimeResultText(hwnd);
        } else if (id >= IDC_MIME_RESULT_FIRST && id <= IDC_MIME_RESULT_LAST) {
            usCode = static_cast<USHORT>((usCode & 0xFF00) | ausResultForm[id - IDC_MIME_RESULT_FIRST]);
        }
        return 0;
    }
    }
    return PreviewPageDefProc(hwnd, msg, mp1, mp2, PAGE_MIME, IDD_MIME);
}
