// The notebook pages: their dialog procedures and the shared preview.
#ifndef PAGES_PAGES_H
#define PAGES_PAGES_H

#include "core/forms.h"
#include "os2/os2.h"

MRESULT EXPENTRY AutoPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ManualPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY MimePageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY VolapyukPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ExternalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY AboutPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Page side of the preview
void ShowPreviewNew(HWND hwndPage, ULONG idText, ULONG idScroll);
void ShowPreviewPos(HWND hwndPage, ULONG idText, ULONG idScroll);
void ScrollPreview(HWND hwndPage, MPARAM mp1, MPARAM mp2, ULONG idScroll);
// What every page with a preview does alike (scrolling, layout, new text and
// position), chaining to WinDefDlgProc for the rest. idDialog: the page's
// template id, whose preview controls are idDialog + IDO_PREVIEW*.
MRESULT PreviewPageDefProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG iPage, ULONG idDialog);
// Main dialog side of the preview
void RebuildPreview(void);
void MovePreviewTop(void);

// Layout (pages/layout.cpp). Positions are window coordinates relative to the
// parent. The shift routines give 1 when there is no control of that id.
void ShowControlRange(HWND hwndPage, ULONG idFirst, ULONG idLast, BOOL fShow);
BOOL LayoutPage(HWND hwndPage, ULONG idPane, ULONG idReference, ULONG idFirst, ULONG idLast);
ULONG ShiftPageControl(HWND hwndPage, ULONG id, LONG dx, LONG dy);
ULONG ShiftDialogControl(HWND hwndDialog, ULONG id, const SWP *pswpOld, const SWP *pswpNew);
// ShiftDialogControl for every id of the main dialog, 100 to 107.
void ShiftDialogControls(HWND hwndDialog, const SWP *pswpOld, const SWP *pswpNew);
// A working page's WM_ADJUSTWINDOWPOS (iPage: its notebook position): hides
// its controls and posts UM_LAYOUT when its layout is pending.
MRESULT TriggerPageLayout(HWND hwndPage, ULONG iPage, ULONG msg, MPARAM mp1, MPARAM mp2);
// A working page's UM_LAYOUT: fit the controls, then show them again.
void RunPageLayout(HWND hwndPage, ULONG iPage);

#endif
