// The work buffer: the clipboard text copied in before a job, the job's
// output put back after it. Both run on the user-interface thread.
//
// The desktop's own text (CF_DESKTOPTEXT) is the Text side of a conversion:
// the Auto page decides on it and the encoders encode its bytes, so that
// nothing code page 866 lacks is lost on the way, and a decoded text that is
// UTF-8 goes back to the desktop as that text.
#include <cstring>

#include "core/desktoptext.h"
#include "jobs/jobs.h"

namespace {

// The jobs with a Text side: where the clipboard holds a desktop text, the
// Auto page and the encoders take it (into a buffer of usDesktopKind); the
// output of each stands for what ulOutput says (the Auto page's worker says
// it once its library has decided: until then, nothing).
struct TextSideRow {
    PFNTHREAD pfnWorker;
    USHORT usDesktopKind;  // 0: the clipboard text is the input
    ULONG ulOutput;
};

const TextSideRow aTextSides[] = {
    {AutoDetectJob, BUF_DESKTOP, OUTPUT_NONE},
    {MimeEncodeJob, BUF_BASE64, OUTPUT_TEXT},
    {TextToQuotedJob, BUF_QUOTED, OUTPUT_TEXT},
    {MimeDecodeJob, 0, OUTPUT_DESKTOPTEXT},
    {QuotedToTextJob, 0, OUTPUT_DESKTOPTEXT},
};

void FreeWorkBuffer(void)
{
    if (pszResult != nullptr)
        DosFreeMem(pszResult);
    pszResult = nullptr;
    pszSource = nullptr;
}

void Load(USHORT usKind, USHORT usDesktopKind)
{
    FreeWorkBuffer();
    fDesktopInput = FALSE;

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
    const char *pszDesktop =
        usDesktopKind != 0 ? reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT)) : nullptr;
    if (pszDesktop != nullptr && pszDesktop[0] != '\0') {
        pszText = pszDesktop;
        usKind = usDesktopKind;
        fDesktopInput = TRUE;
    }

    const size_t cchText = std::strlen(pszText);
    // Sized wide: a text whose buffer would not fit 32 bits is refused, never
    // wrapped into a small block.
    const WorkBufferLayout layout = LayoutWorkBuffer(usKind, cchText);
    PVOID pvBuffer = nullptr;
    if (layout.cbBuffer > 0xFFFFFFFFu ||
        DosAllocMem(&pvBuffer, static_cast<ULONG>(layout.cbBuffer), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_NO_MEMORY), MPVOID);
        fDesktopInput = FALSE;
        WinCloseClipbrd(hab);
        return;
    }
    pszResult = static_cast<char *>(pvBuffer);
    pszSource = pszResult + layout.offSource;
    std::memcpy(pszSource, pszText, cchText + 1);
    WinCloseClipbrd(hab);
}

// A giveable copy of cch bytes and a NUL, for the clipboard; null (and 901
// posted) when there is no memory for it.
char *CopyToSharedBlock(const char *pch, size_t cch)
{
    PVOID pvShared = nullptr;
    if (cch >= 0xFFFFFFFFu || DosAllocSharedMem(&pvShared, nullptr, static_cast<ULONG>(cch + 1),
                                                OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ) != NO_ERROR) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_NO_MEMORY), MPVOID);
        return nullptr;
    }
    char *pszShared = static_cast<char *>(pvShared);
    std::memcpy(pszShared, pch, cch);
    pszShared[cch] = '\0';
    return pszShared;
}

// Puts a result into the clipboard in place of what it held: its text, and
// the desktop's own text behind it where there is one (null: none); frees
// both blocks, of which the clipboard keeps copies.
void PutResult(char *pszText, char *pszDesktop)
{
    if (WinOpenClipbrd(hab)) {
        WinEmptyClipbrd(hab);
        if (WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(pszText), CF_TEXT, CFI_POINTER)) {
            if (pszDesktop != nullptr)
                WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(pszDesktop), CF_DESKTOPTEXT, CFI_POINTER);
        }
        WinCloseClipbrd(hab);
    }
    DosFreeMem(pszText);
    if (pszDesktop != nullptr)
        DosFreeMem(pszDesktop);
}

// A desktop text as the result: the program's view of it as the clipboard
// text, and its own bytes behind that, so that the desktop gets them exactly.
void StoreDesktopResult(size_t cchResult)
{
    const size_t cbRoom = DesktopViewRoom(pszResult, cchResult);
    PVOID pvView = nullptr;
    if (cbRoom >= 0xFFFFFFFFu || DosAllocSharedMem(&pvView, nullptr, static_cast<ULONG>(cbRoom + 1),
                                                   OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ) != NO_ERROR) {
        WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(MSG_NO_MEMORY), MPVOID);
        return;
    }
    char *pszView = static_cast<char *>(pvView);
    pszView[WriteDesktopView(pszResult, cchResult, pszView, cbRoom)] = '\0';
    char *pszDesktop = CopyToSharedBlock(pszResult, cchResult);
    if (pszDesktop == nullptr) {
        DosFreeMem(pvView);
        return;
    }
    FreeWorkBuffer();
    PutResult(pszView, pszDesktop);
}

}  // namespace

void LoadWorkBuffers(USHORT usKind)
{
    Load(usKind, 0);
    ulJobOutput = OUTPUT_TEXT;
}

void LoadJobBuffers(USHORT usKind, PFNTHREAD pfnWorker)
{
    const TextSideRow *pRow = nullptr;
    for (const TextSideRow &row : aTextSides)
        if (row.pfnWorker == pfnWorker)
            pRow = &row;
    Load(usKind, pRow ? pRow->usDesktopKind : 0);
    ulJobOutput = pRow ? pRow->ulOutput : OUTPUT_TEXT;
}

void StoreResult(void)
{
    // Bounded by the block, so an output that lost its NUL cannot run past it.
    const ULONG cbBlock = DosXQueryMemSize(pszResult);
    const void *pvEnd = std::memchr(pszResult, '\0', cbBlock);
    const size_t cchText = pvEnd ? static_cast<const char *>(pvEnd) - pszResult : cbBlock;
    const ULONG ulOutput = ulJobOutput;
    if (ulOutput == OUTPUT_NONE) {
        FreeWorkBuffer();
        return;
    }
    if (ulOutput == OUTPUT_DESKTOPTEXT && cchText > 0 && IsValidUtf8(pszResult, cchText)) {
        StoreDesktopResult(cchText);
        return;
    }
    char *pszShared = CopyToSharedBlock(pszResult, cchText);
    if (pszShared == nullptr)
        return;
    // Let go of the work buffer before the clipboard makes its copies.
    FreeWorkBuffer();
    PutResult(pszShared, nullptr);
}
