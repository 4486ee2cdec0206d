// The undo snapshot: the clipboard text as the user last brought it from
// elsewhere, and its way back into the clipboard. The block holds the text,
// its NUL, then the desktop's own text behind it (empty when none) and a NUL.
#include <cstring>
#include <functional>
#include <string_view>

#include "jobs/jobs.h"

namespace {

// The last result the program put into the clipboard, as a digest: a job may
// end while the user is elsewhere, and the notice of its result must not
// pass for a text the user brought.
BOOL fStoredDigest = FALSE;
unsigned long long ullStoredDigest = 0;
size_t cchStored = 0;

// The standard library's string hash: several times faster than a byte loop
// on a big result, which is hashed on the user-interface thread.
unsigned long long DigestText(const char *psz, size_t cch) { return std::hash<std::string_view>()(std::string_view(psz, cch)); }

BOOL IsStoredResult(const char *psz)
{
    if (!fStoredDigest || psz == nullptr)
        return FALSE;
    const size_t cch = std::strlen(psz);
    return cch == cchStored && DigestText(psz, cch) == ullStoredDigest;
}

}  // namespace

void NoteStoredResult(const char *pszText)
{
    cchStored = std::strlen(pszText);
    ullStoredDigest = DigestText(pszText, cchStored);
    fStoredDigest = TRUE;
}

// The desktop's own text behind the clipboard text, if any: kept after the
// snapshot's NUL, so that the undo gives the desktop exactly what it held.
static const char *DesktopOriginal(void)
{
    const char *pszOriginal = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT));
    return pszOriginal ? pszOriginal : "";
}

void TakeSnapshot(void)
{
    // The program's own writes happen while the dialog is active, so they
    // never replace the text from before the first conversion; nor does a
    // result that reached the clipboard while the user was elsewhere.
    if (WinQueryActiveWindow(HWND_DESKTOP) == hwndDlg && !fForceSnapshot)
        return;
    if (IsStoredResult(pszPreview) && !fForceSnapshot)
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
