// The notebook pages: their dialog procedures and the shared preview.
#ifndef PAGES_PAGES_H
#define PAGES_PAGES_H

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
// Main dialog side of the preview
void RebuildPreview(void);
void MovePreviewTop(void);

#endif
