// The undo snapshot: the clipboard text as the user last brought it from
// elsewhere, and its way back into the clipboard. The block holds the text,
// its NUL, then the desktop's own text behind it (empty when none) and a NUL.
#include <cstring>

#include "jobs/jobs.h"

// The desktop's own text behind the clipboard text, if any: kept after the
// snapshot's NUL, so that the undo gives the desktop exactly what it held.
static const char *DesktopOriginal(void)
{
    const char *pszOriginal = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT));
    return pszOriginal ? pszOriginal : "";
}

void TakeSnapshot(void)
{
    // A text the user brought: a change another program made while the
    // dialog was not the active window, judged at the moment of the change
    // (its text may come later, after the user came back). The program's own
    // writes, results and undos alike, are known by the change, not by their
    // text, so a result the user copies again elsewhere is theirs.
    if (!fForceSnapshot && (PmQueryClipbrdOwnChange(hab) || PmQueryClipbrdChangeActive(hab) == hwndDlg))
        return;
    fForceSnapshot = FALSE;
    if (pszUndo != nullptr)
        DosFreeMem(pszUndo);
    pszUndo = nullptr;

    if (pszPreview == nullptr || pszPreview[0] == '\0')
        return;
    const BOOL fOpen = WinOpenClipbrd(hab);
    const char *pszOriginal = fOpen ? DesktopOriginal() : "";
    const size_t cb = std::strlen(pszPreview) + 1;
    const size_t cbOriginal = std::strlen(pszOriginal) + 1;
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, static_cast<ULONG>(cb + cbOriginal), PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR) {
        std::memcpy(pv, pszPreview, cb);
        std::memcpy(static_cast<char *>(pv) + cb, pszOriginal, cbOriginal);
        pszUndo = static_cast<char *>(pv);
    }
    if (fOpen)
        WinCloseClipbrd(hab);
}

void RestoreSnapshot(void)
{
    if (!WinOpenClipbrd(hab))
        return;
    if (pszUndo == nullptr || pszUndo[0] == '\0') {
        // Without a snapshot only a text is emptied: what else the clipboard
        // holds (another program's image or files) is not ours to drop.
        ULONG flInfo = 0;
        if (WinQueryClipbrdFmtInfo(hab, CF_TEXT, &flInfo))
            WinEmptyClipbrd(hab);
        WinCloseClipbrd(hab);
        return;
    }
    const size_t cb = std::strlen(pszUndo) + 1;
    PVOID pvShared = nullptr;
    if (DosAllocSharedMem(&pvShared, nullptr, static_cast<ULONG>(cb),
                          OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ) != NO_ERROR) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_NO_MEMORY), MPVOID);
        WinCloseClipbrd(hab);
        return;
    }
    std::memcpy(pvShared, pszUndo, cb);
    WinEmptyClipbrd(hab);
    WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(pvShared), CF_TEXT, CFI_POINTER);
    DosFreeMem(pvShared);
    const char *pszOriginal = pszUndo + cb;
    const size_t cbOriginal = std::strlen(pszOriginal) + 1;
    if (cbOriginal > 1 && DosAllocSharedMem(&pvShared, nullptr, static_cast<ULONG>(cbOriginal),
                                            OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ) == NO_ERROR) {
        std::memcpy(pvShared, pszOriginal, cbOriginal);
        WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(pvShared), CF_DESKTOPTEXT, CFI_POINTER);
        DosFreeMem(pvShared);
    }
    WinCloseClipbrd(hab);
}
