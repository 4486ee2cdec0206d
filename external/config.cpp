// The one setting, the outside program's command line, in VELMARO.CFG in the
// current directory: the file's bytes are the command itself, no line end.
//
// A save writes only a regular file the user may write, or makes one where
// there is none: a link to a device or a FIFO (a way to keep no settings),
// anything else that is not a regular file, and a file the user protected are
// refused and left as they are. It writes a new file beside the one it
// replaces and moves it over that one only once it is complete, so a failed
// save leaves the old command on disk. A VELMARO.CFG that is a symbolic link
// (a user's dotfile) stays one: the file it names is the one replaced, and
// keeps its permissions. A file with other names or another owner, or in a
// directory that takes no new file, is rewritten in place, so that every name
// sees the new command and the file keeps its owner.
#include <cstdio>
#include <cstring>

#include "core/trimline.h"
#include "jobs/jobs.h"

namespace {

const char szConfigFile[] = "VELMARO.CFG";
#define CCH_CONFIG_PATH 1024

void PostConfigError(ULONG idMsg)
{
    WinPostMsg(hwndMainClient, UM_ERROR, MPFROMLONG(idMsg), MPVOID);
}

// Whether anything at all is at the name (a link that leads nowhere is not).
BOOL IsNameTaken(PCSZ pszFile)
{
    FILESTATUS3 fs;
    const APIRET rc = DosQueryPathInfo(pszFile, FIL_STANDARD, &fs, sizeof fs);
    return rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND;
}

// The identity of a regular file at the name that opens for writing; an
// error for what a save must leave alone (not a regular file, not writable).
APIRET QueryConfigFile(PCSZ pszFile, PFILEIDENTITY pId)
{
    HFILE hf;
    ULONG ulAction;
    APIRET rc = DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                        OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL);
    if (rc != NO_ERROR)
        return rc;
    rc = DosQueryFileIdentity(hf, pId);
    DosClose(hf);
    return rc;
}

// Where a save writes first: beside the file, one name per process, so two
// copies of the program saving at once never write into the same file. It is
// made anew, never through a link; a regular file left there by an earlier
// save of this name goes first.
APIRET CreateNewConfig(PCSZ pszNewName, PHFILE phf)
{
    ULONG ulAction;
    APIRET rc = DosOpen(pszNewName, phf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_X_CREATE_EXCLUSIVE,
                        OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL);
    if (rc != ERROR_FILE_EXISTS)
        return rc;
    HFILE hfOld;
    if (DosOpen(pszNewName, &hfOld, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW | OPEN_FLAGS_X_NOFOLLOW,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL) != NO_ERROR)
        return rc;
    DosClose(hfOld);
    DosDelete(pszNewName);
    return DosOpen(pszNewName, phf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_X_CREATE_EXCLUSIVE,
                   OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL);
}

BOOL WriteWhole(HFILE hf, const char *pch, ULONG cb)
{
    ULONG cbWritten = 0;
    const APIRET rcWrite = DosWrite(hf, pch, cb, &cbWritten);
    // A close can report what the write left undone.
    const APIRET rcClose = DosClose(hf);
    return rcWrite == NO_ERROR && cbWritten == cb && rcClose == NO_ERROR;
}

APIRET OpenInPlace(PCSZ pszFile, PHFILE phf)
{
    ULONG ulAction;
    return DosOpen(pszFile, phf, &ulAction, 0, FILE_NORMAL,
                   OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW | OPEN_FLAGS_X_NOFOLLOW,
                   OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL);
}

// The file's old contents, whole, so that a rewrite that fails can put them
// back; null when it cannot be read.
char *ReadOldConfig(PCSZ pszFile, ULONG *pcb)
{
    HFILE hf;
    ULONG ulAction;
    FILESTATUS3 fs;
    PVOID pv = nullptr;
    *pcb = 0;
    if (DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, NULL) != NO_ERROR)
        return nullptr;
    if (DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR && fs.cbFile < 0xFFFFFFFFu &&
        DosAllocMem(&pv, fs.cbFile + 1, PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR &&
        DosRead(hf, pv, fs.cbFile, pcb) != NO_ERROR) {
        DosFreeMem(pv);
        pv = nullptr;
    }
    DosClose(hf);
    return static_cast<char *>(pv);
}

void RewriteInPlace(PCSZ pszFile, ULONG cbCommand)
{
    ULONG cbOld = 0;
    char *pchOld = ReadOldConfig(pszFile, &cbOld);
    HFILE hf;
    if (pchOld == nullptr || OpenInPlace(pszFile, &hf) != NO_ERROR) {
        PostConfigError(MSG_CONFIG_OPEN);
    } else if (!WriteWhole(hf, szExternalCommand, cbCommand)) {
        // Truncated by the open: the old command goes back if it can.
        if (OpenInPlace(pszFile, &hf) == NO_ERROR)
            WriteWhole(hf, pchOld, cbOld);
        PostConfigError(MSG_CONFIG_WRITE);
    }
    if (pchOld != nullptr)
        DosFreeMem(pchOld);
}

}  // namespace

void LoadSettings(void)
{
    HFILE hf;
    ULONG ulAction;
    ULONG cbRead;

    // Only a regular file opens, and never waits: a FIFO here gives the empty
    // command, as a missing file does.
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
    char szTarget[CCH_CONFIG_PATH];
    char szNewName[CCH_CONFIG_PATH + sizeof szInstanceName + 8];
    HFILE hf;
    const ULONG cbCommand = (ULONG)std::strlen(szExternalCommand);

    if (DosQueryPathTarget(szConfigFile, szTarget, sizeof szTarget) != NO_ERROR ||
        std::snprintf(szNewName, sizeof szNewName, "%s.%s.new", szTarget, szInstanceName) >= (int)sizeof szNewName) {
        PostConfigError(MSG_CONFIG_OPEN);
        return;
    }
    FILEIDENTITY idOld;
    const BOOL fExists = IsNameTaken(szTarget);
    if (fExists && QueryConfigFile(szTarget, &idOld) != NO_ERROR) {
        PostConfigError(MSG_CONFIG_OPEN);
        return;
    }
    if (fExists && (idOld.cLinks > 1 || !idOld.fOwnFile)) {
        RewriteInPlace(szTarget, cbCommand);
        return;
    }
    const APIRET rc = CreateNewConfig(szNewName, &hf);
    if (rc == ERROR_ACCESS_DENIED && fExists) {
        RewriteInPlace(szTarget, cbCommand);  // the file is there, the directory takes no new one
        return;
    }
    if (rc != NO_ERROR) {
        PostConfigError(MSG_CONFIG_OPEN);
        return;
    }
    const BOOL fModeSet = DosSetFileMode(hf, fExists ? idOld.ulMode : FILEMODE_DEFAULT) == NO_ERROR;
    if (!WriteWhole(hf, szExternalCommand, cbCommand) || !fModeSet || DosMove(szNewName, szTarget) != NO_ERROR) {
        DosDelete(szNewName);
        PostConfigError(MSG_CONFIG_WRITE);
    }
}
