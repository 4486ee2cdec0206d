// The one setting, the outside program's command line, in VELMARO.CFG in the
// current directory: the file's bytes are the command itself, no line end.
//
// A save writes a new file beside it and moves that over VELMARO.CFG only once
// it is complete, so a failed save leaves the old command on disk.
#include <cstdio>
#include <cstring>

#include "core/trimline.h"
#include "jobs/jobs.h"

namespace {

const char szConfigFile[] = "VELMARO.CFG";

// Where a save writes first: beside the file, one name per process, so two
// copies of the program saving at once never write into the same file.
void QueryNewConfigName(char *pszName, ULONG cbName)
{
    std::snprintf(pszName, cbName, "%s.%s.new", szConfigFile, szInstanceName);
}

void PostConfigError(ULONG idMsg)
{
    WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(idMsg), MPVOID);
}

}  // namespace

void LoadSettings(void)
{
    HFILE hf;
    ULONG ulAction;
    ULONG cbRead;

    std::memset(szExternalCommand, 0, sizeof szExternalCommand);
    if (DosOpen(szConfigFile, &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, NULL) == NO_ERROR) {
        if (DosRead(hf, szExternalCommand, sizeof szExternalCommand - 1, &cbRead) == NO_ERROR)
            szExternalCommand[cbRead] = '\0';
        else
            szExternalCommand[0] = '\0';
        DosClose(hf);
    }
    TrimLine(szExternalCommand);
}

void SaveSettings(void)
{
    char szNewName[sizeof szConfigFile + sizeof szInstanceName + 8];
    HFILE hf;
    ULONG ulAction;
    ULONG cbWritten = 0;

    QueryNewConfigName(szNewName, sizeof szNewName);
    // Never through a symbolic link: the directory may be shared.
    if (DosOpen(szNewName, &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW | OPEN_FLAGS_X_NOFOLLOW,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL) != NO_ERROR) {
        PostConfigError(MSG_CONFIG_OPEN);
        return;
    }
    const ULONG cbCommand = (ULONG)std::strlen(szExternalCommand);
    const APIRET rcWrite = DosWrite(hf, szExternalCommand, cbCommand, &cbWritten);
    // A close can report what the write left undone.
    const APIRET rcClose = DosClose(hf);
    if (rcWrite != NO_ERROR || cbWritten != cbCommand || rcClose != NO_ERROR ||
        DosMove(szNewName, szConfigFile) != NO_ERROR) {
        DosDelete(szNewName);
        PostConfigError(MSG_CONFIG_WRITE);
    }
}
