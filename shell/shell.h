// The application shell: entry, client window, main dialog, notebook.
#ifndef SHELL_SHELL_H
#define SHELL_SHELL_H

#include "os2/os2.h"

// The program's main flow (the executable's main calls it): with arguments
// the command line of the detection library, otherwise the window.
int ProgramMain(int argc, char **argv);

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY MainDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

BOOL BuildNotebook(HWND hwndDialog);
BOOL InsertPage(HWND hwndDialog, ULONG iPage, ULONG idDlg, PCSZ pszTab, PCSZ pszStatus);
void PostToAllPages(HWND hwndDialog, ULONG msg);

void ShowErrorBox(PCSZ pszText);

// Registers the string table, dialog templates, pictures and accelerator
// table with the window system (resources/).
BOOL RegisterResources(void);

#endif
