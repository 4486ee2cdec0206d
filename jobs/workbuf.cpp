// The work buffer: the clipboard text copied in before a job, the job's
// output put back after it. Both run on the user-interface thread.
#include <cstring>

#include "jobs/jobs.h"

void LoadWorkBuffers(USHORT usKind)
{
    if (pszResult != nullptr)
        DosFreeMem(pszResult);
    pszResult = nullptr;
    pszSource = nullptr;

    if (!WinOpenClipbrd(hab))
        return;
    ULONG flInfo = 0;
    const char *pszText = nullptr;
    if (WinQueryClipbrdFmtInfo(hab, CF_TEXT, &flInfo))
        pszText = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_TEXT));
    if (pszText == nullptr) {
        WinCloseClipbrd(hab);
        return;
    }

    const size_t cchText = std::strlen(pszText);
    // Sized wide: a text whose buffer would not fit 32 bits is refused, never
    // wrapped into a small block.
    const WorkBufferLayout layout = LayoutWorkBuffer(usKind, cchText);
    PVOID pvBuffer = nullptr;
    if (layout.cbBuffer > 0xFFFFFFFFu ||
        DosAllocMem(&pvBuffer, static_cast<ULONG>(layout.cbBuffer), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_NO_MEMORY), MPVOID);
        WinCloseClipbrd(hab);
        return;
    }
    pszResult = static_cast<char *>(pvBuffer);
    pszSource = pszResult + layout.offSource;
    std::memcpy(pszSource, pszText, cchText + 1);
    WinCloseClipbrd(hab);
}

void StoreResult(void)
{
    // Bounded by the block, so an output that lost its NUL cannot run past it.
    const ULONG cbBlock = DosXQueryMemSize(pszResult);
    const void *pvEnd = std::memchr(pszResult, '\0', cbBlock);
    const size_t cchText = pvEnd ? static_cast<const char *>(pvEnd) - pszResult : cbBlock;
    PVOID pvShared = nullptr;
    if (DosAllocSharedMem(&pvShared, nullptr, static_cast<ULONG>(cchText + 1),
                          OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ) != NO_ERROR) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_NO_MEMORY), MPVOID);
        return;
    }
    char *pszShared = static_cast<char *>(pvShared);
    std::memcpy(pszShared, pszResult, cchText);
    pszShared[cchText] = '\0';
    // Let go of the work buffer before the clipboard makes its copies.
    DosFreeMem(pszResult);
    pszResult = nullptr;
    pszSource = nullptr;

    if (WinOpenClipbrd(hab)) {
        WinEmptyClipbrd(hab);
        WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(pszShared), CF_TEXT, CFI_POINTER);
        WinCloseClipbrd(hab);
    }
    // The clipboard keeps a copy of its own.
    DosFreeMem(pvShared);
}
