// The shared preview: one copy of the clipboard text, one line count and one
// top line for all pages. The scroll bar takes signed 16-bit positions, so a
// text with more lines than that is shown on a scaled slider; line and page
// steps still move one line of the text. The pages show the text as the user
// copied it: the desktop's own text beside the copy, where it is UTF-8 (8-bit
// bytes show as the program reads them).
#include <cstdint>
#include <cstring>

#include "core/desktoptext.h"
#include "jobs/jobs.h"
#include "pages/pages.h"
#include "resources/resource.h"
#include "shell/shell.h"

namespace {

const char szNoText[] = "";
char szNoAnswer[80] = "";
const ULONG cbShownMax = 4096;
const ULONG ulSliderMax = 32767;

// The slider position of a line; exact while the lines fit the slider.
SHORT SliderOfLine(ULONG ulLine)
{
    if (ulPreviewLines <= ulSliderMax)
        return static_cast<SHORT>(ulLine <= ulSliderMax ? ulLine : ulSliderMax);
    if (ulLine >= ulPreviewLines)
        return static_cast<SHORT>(ulSliderMax);
    return static_cast<SHORT>(static_cast<unsigned long long>(ulLine) * ulSliderMax / ulPreviewLines);
}

// The first line whose slider position is usPos, so that a dragged slider
// stays where it was put.
ULONG LineOfSlider(USHORT usPos)
{
    if (ulPreviewLines <= ulSliderMax)
        return usPos;
    const unsigned long long ullLines = ulPreviewLines;
    const unsigned long long ullLine = (static_cast<unsigned long long>(usPos) * ullLines + ulSliderMax - 1) / ulSliderMax;
    return ullLine > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<ULONG>(ullLine);
}

// A slider position back to the top line. On a scaled slider the line
// already shown is kept while the slider has not moved off it.
ULONG TopOfSlider(USHORT usPos)
{
    if (ulPreviewLines > ulSliderMax && static_cast<SHORT>(usPos) == SliderOfLine(ulPreviewTop))
        return ulPreviewTop;
    return LineOfSlider(usPos);
}

// A NUL put into a copy for as long as a call takes, and the byte it replaced.
struct ShownCut {
    char *pch;
    char chSaved;
};

// The text control copies at most the window: the shown text of a copy is
// ended after cbShownMax bytes (in UTF-8 at a character's start).
ShownCut CutShown(char *pszCopy, const char *pszShown, BOOL fUtf8)
{
    ShownCut cut = {nullptr, '\0'};
    if (pszCopy == nullptr || std::memchr(pszShown, '\0', cbShownMax + 1) != nullptr)
        return cut;
    char *pch = pszCopy + (pszShown - pszCopy) + cbShownMax;
    while (fUtf8 && (static_cast<unsigned char>(*pch) & 0xC0) == 0x80 && pch > pszShown)
        --pch;
    cut.pch = pch;
    cut.chSaved = *pch;
    *pch = '\0';
    return cut;
}

void Uncut(const ShownCut &cut)
{
    if (cut.pch != nullptr)
        *cut.pch = cut.chSaved;
}

void ShowPreview(HWND hwndPage, ULONG idText, ULONG idScroll, BOOL fNewRange)
{
    const char *pszShown = pszPreviewTop != nullptr ? pszPreviewTop : szNoText;
    const BOOL fCopy = pszPreview != nullptr && pszShown != szNoText;
    const ShownCut cut = CutShown(fCopy ? pszPreview : nullptr, pszShown, FALSE);
    const HWND hwndText = WinWindowFromID(hwndPage, idText);
    if (fCopy && pszPreviewDesktop != nullptr && pszPreviewDesktopTop != nullptr) {
        const ShownCut cutDesktop = CutShown(pszPreviewDesktop, pszPreviewDesktopTop, TRUE);
        PmSetWindowDesktopText(hwndText, pszShown, pszPreviewDesktopTop);
        Uncut(cutDesktop);
    } else {
        WinSetWindowText(hwndText, pszShown);
    }
    const SHORT sPos = SliderOfLine(ulPreviewTop);
    if (fNewRange)
        WinSendDlgItemMsg(hwndPage, idScroll, SBM_SETSCROLLBAR, MPFROMSHORT(sPos),
                          MPFROM2SHORT(0, SliderOfLine(ulPreviewLines)));
    else
        WinSendDlgItemMsg(hwndPage, idScroll, SBM_SETPOS, MPFROMSHORT(sPos), MPVOID);
    Uncut(cut);
}

// A copy of the text into memory of the system's, or null.
char *CopyText(const char *pszText, size_t cchText)
{
    PVOID pv = nullptr;
    if (cchText == 0 || cchText >= 0xFFFFFFFFu ||
        DosAllocMem(&pv, static_cast<ULONG>(cchText + 1), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return nullptr;
    std::memcpy(pv, pszText, cchText + 1);
    return static_cast<char *>(pv);
}

// The first byte of line ulLine (after its ulLine-th line feed), or null
// when the text has fewer. No index of line starts: each step scans from the
// start.
const char *FindLine(const char *psz, ULONG ulLine)
{
    if (ulLine == 0)
        return psz;
    ULONG cFeeds = 0;
    for (const char *pch = psz; *pch != '\0'; ++pch)
        if (*pch == '\n' && ++cFeeds == ulLine)
            return pch + 1;
    return nullptr;
}

// Makes the CRs blanks and counts the line feeds, eight bytes at a time: a
// big text is scanned on the user-interface thread whenever it changes.
ULONG BlankCrsAndCountFeeds(char *pch, size_t cch)
{
    const uint64_t kOnes = 0x0101010101010101ull, kLow = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t kPairs = 0x00FF00FF00FF00FFull;
    // 0x80 in each byte of w that is zero, and nothing else.
    auto zeros = [kLow](uint64_t w) { return ~(((w & kLow) + kLow) | w | kLow); };
    ULONG cFeeds = 0;
    size_t i = 0;
    while (i + 8 <= cch) {
        uint64_t acc = 0;  // a count in each byte, emptied before it can pass 255
        for (int iWord = 0; iWord < 255 && i + 8 <= cch; ++iWord, i += 8) {
            uint64_t w;
            std::memcpy(&w, pch + i, 8);
            const uint64_t crs = zeros(w ^ (kOnes * '\r'));
            if (crs != 0) {
                w ^= (crs >> 7) * ('\r' ^ ' ');
                std::memcpy(pch + i, &w, 8);
            }
            acc += zeros(w ^ (kOnes * '\n')) >> 7;
        }
        const uint64_t pairs = (acc & kPairs) + ((acc >> 8) & kPairs);
        cFeeds += static_cast<ULONG>((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; i < cch; ++i) {
        if (pch[i] == '\r')
            pch[i] = ' ';
        else if (pch[i] == '\n')
            ++cFeeds;
    }
    return cFeeds;
}

BOOL IsPreviewScrollBar(USHORT id)
{
    static const ULONG aidPage[] = {IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL};
    for (ULONG idPage : aidPage)
        if (id == idPage + IDO_PREVIEWSCROLL)
            return TRUE;
    return FALSE;
}

}  // namespace

void RebuildPreview(void)
{
    if (pszPreview != nullptr) {
        DosFreeMem(pszPreview);
        pszPreview = nullptr;
    }
    if (pszPreviewDesktop != nullptr) {
        DosFreeMem(pszPreviewDesktop);
        pszPreviewDesktop = nullptr;
    }
    pszPreviewTop = szNoText;
    pszPreviewDesktopTop = nullptr;
    ulPreviewTop = 0;
    ulPreviewLines = 0;

    size_t cchText = 0;
    if (WinOpenClipbrd(hab)) {
        ULONG flInfo = 0;
        const char *pszText = nullptr;
        if (WinQueryClipbrdFmtInfo(hab, CF_TEXT, &flInfo))
            pszText = reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_TEXT));
        // No text because its owner never answered: say so in its place.
        if (pszText == nullptr && PmQueryClipbrdNoAnswer(hab)) {
            WinLoadString(hab, NULLHANDLE, IDS_NO_ANSWER, sizeof szNoAnswer, szNoAnswer);
            pszPreviewTop = szNoAnswer;
        }
        cchText = pszText ? std::strlen(pszText) : 0;
        // Memory that cannot be had leaves the preview empty, silently, or
        // showing the clipboard text.
        pszPreview = CopyText(pszText, cchText);
        const char *pszDesktop =
            pszPreview ? reinterpret_cast<const char *>(WinQueryClipbrdData(hab, CF_DESKTOPTEXT)) : nullptr;
        const size_t cbDesktop = pszDesktop ? std::strlen(pszDesktop) : 0;
        if (cbDesktop != 0 && IsValidUtf8(pszDesktop, cbDesktop))
            pszPreviewDesktop = CopyText(pszDesktop, cbDesktop);
        WinCloseClipbrd(hab);
    }

    // The snapshot keeps the text as it came, carriage returns included.
    TakeSnapshot();

    if (pszPreview != nullptr) {
        pszPreviewTop = pszPreview;
        ulPreviewLines = BlankCrsAndCountFeeds(pszPreview, cchText);
    }
    // Scrolled by the clipboard text's lines, it must have the same.
    if (pszPreviewDesktop != nullptr &&
        BlankCrsAndCountFeeds(pszPreviewDesktop, std::strlen(pszPreviewDesktop)) != ulPreviewLines) {
        DosFreeMem(pszPreviewDesktop);
        pszPreviewDesktop = nullptr;
    }
    pszPreviewDesktopTop = pszPreviewDesktop;
    PostToAllPages(hwndDlg, UM_PREVIEWNEW);
}

void ShowPreviewNew(HWND hwndPage, ULONG idText, ULONG idScroll) { ShowPreview(hwndPage, idText, idScroll, TRUE); }

void ShowPreviewPos(HWND hwndPage, ULONG idText, ULONG idScroll) { ShowPreview(hwndPage, idText, idScroll, FALSE); }

void ScrollPreview(HWND hwndPage, MPARAM mp1, MPARAM mp2, ULONG idScroll)
{
    if (!IsPreviewScrollBar(SHORT1FROMMP(mp1)))
        return;
    const USHORT usPos = SHORT1FROMMP(mp2);
    BOOL fNotify = TRUE;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (ulPreviewTop != 0)
            --ulPreviewTop;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (ulPreviewTop < ulPreviewLines)
            ++ulPreviewTop;
        break;
    case SB_SLIDERTRACK:
        // Tracking through the very top changes nothing; the release sets it.
        if (usPos == 0)
            fNotify = FALSE;
        else
            ulPreviewTop = TopOfSlider(usPos);
        break;
    case SB_SLIDERPOSITION:
        ulPreviewTop = TopOfSlider(SHORT1FROMMR(WinSendDlgItemMsg(hwndPage, idScroll, SBM_QUERYPOS, MPVOID, MPVOID)));
        break;
    default:
        fNotify = FALSE;
        break;
    }
    if (fNotify)
        WinPostMsg(hwndDlg, UM_PREVIEWSCROLLED, MPVOID, MPVOID);
}

void MovePreviewTop(void)
{
    if (pszPreview != nullptr)
        if (const char *pszLine = FindLine(pszPreview, ulPreviewTop)) {
            pszPreviewTop = pszLine;
            if (pszPreviewDesktop != nullptr)
                pszPreviewDesktopTop = FindLine(pszPreviewDesktop, ulPreviewTop);
        }
    PostToAllPages(hwndDlg, UM_PREVIEWPOS);
}
