// The External page's worker: the clipboard text goes to an outside program
// through two temporary files named after the process, and what the program
// leaves at the output name becomes the result. The program runs as a child
// session whose end arrives in a termination queue; the clear and cancel
// buttons and the shutdown end it early by stopping the session.
//
// No shell ever sees the command. The parameters are split into arguments by
// the platform's one rule (DosSplitArguments: blanks separate, double quotes
// group words and are removed, a backslash escapes a quote, as a C runtime's
// parser does), "<" and ">" are replaced by the file names inside each
// argument, and each argument is quoted again as needed, so a working
// directory with blanks, quotes or shell characters stays one argument.
//
// Both temporary files lie in a folder of the job's own in the working
// directory, made new for this user alone and removed with the job, whatever
// the program left in it: nobody else can put anything at their names, and
// the output name is free when the program starts, as a program that will
// not replace a file (set -C, an encryptor's -o) needs. The input file is
// made here, never through a link; the output is read only if it is a
// regular file of this user's with no other name, wherever it came from (a
// program may write it beside and move it into place).
//
// A stop request outside the wait kills this thread (buttons, shutdown), so
// it holds no C++ objects with destructors, and each global it hands over is
// made safe before the step that could leave it half done.
#include <cstring>

#include "core/trimline.h"
#include "external/external.h"
#include "jobs/jobs.h"

namespace {

#define CCH_FILE_NAME 255
#define CCH_QUEUE_NAME 31
#define CCH_PROGRAM 255
#define CCH_PARAMS 511
#define CB_OBJECT_BUFFER 100
// The command has at most 255 characters, so at most 128 arguments.
#define C_ARGS_MAX 130

const char szQueuePrefix[] = "\\QUEUES\\VELMARO\\";

// The queue of a job that was killed before it closed it; the next job
// closes it, so one kill does not bar every later job.
HQUEUE hqLeftOpen = NULLHANDLE;

// The folder of a job that has not removed it yet: the next job and the
// shutdown remove it after a kill. Written by the worker, read by the
// user-interface thread once the worker is gone.
char szTempDirLeft[CCH_FILE_NAME + 1];

// The job's own buffers.
struct ExternalNames {
    char szTempDir[CCH_FILE_NAME + 1];
    char szInFile[CCH_FILE_NAME + 1];
    char szOutFile[CCH_FILE_NAME + 1];
    char szQueueName[CCH_QUEUE_NAME + 1];
    char szProgram[CCH_PROGRAM + 1];
    char szParams[CCH_PARAMS + 1];
};

// Appends pszText at *pcch; FALSE when it would not fit in cchRoom.
BOOL AppendText(char *pszBuf, ULONG cchRoom, ULONG *pcch, const char *pszText)
{
    const size_t cchText = std::strlen(pszText);
    if (cchText > cchRoom - *pcch)
        return FALSE;
    std::memcpy(pszBuf + *pcch, pszText, cchText + 1);
    *pcch += static_cast<ULONG>(cchText);
    return TRUE;
}

BOOL JoinName(char *pszBuf, ULONG cchRoom, const char *psz1, const char *psz2, const char *psz3,
              const char *psz4 = "")
{
    ULONG cch = 0;
    pszBuf[0] = '\0';
    return AppendText(pszBuf, cchRoom, &cch, psz1) && AppendText(pszBuf, cchRoom, &cch, psz2) &&
           AppendText(pszBuf, cchRoom, &cch, psz3) && AppendText(pszBuf, cchRoom, &cch, psz4);
}

// One argument with "<" and ">" replaced by the file names.
BOOL SubstituteNames(const char *pszArg, const ExternalNames *pNames, char *pszOut, ULONG cchRoom)
{
    ULONG cch = 0;
    char szChar[2] = {0, 0};
    pszOut[0] = '\0';
    for (const char *pch = pszArg; *pch != '\0'; ++pch) {
        const char *pszPart = szChar;
        if (*pch == '<')
            pszPart = pNames->szInFile;
        else if (*pch == '>')
            pszPart = pNames->szOutFile;
        else
            szChar[0] = *pch;
        if (!AppendText(pszOut, cchRoom, &cch, pszPart))
            return FALSE;
    }
    return TRUE;
}

// The program name and the substituted parameters, each argument quoted so
// that the session start splits them back into the same arguments.
BOOL BuildCommand(ExternalNames *pNames)
{
    std::memcpy(pNames->szProgram, szExternalCommand, CCH_PROGRAM);
    pNames->szProgram[CCH_PROGRAM] = '\0';
    char *pszParams = std::strchr(pNames->szProgram, ' ');
    if (pszParams != nullptr)
        *pszParams++ = '\0';
    else
        pszParams = pNames->szProgram + std::strlen(pNames->szProgram);
    TrimLine(pszParams);

    PSZ apszArgs[C_ARGS_MAX];
    char achArgs[CCH_PROGRAM + 1];
    ULONG cArgs = 0;
    if (DosSplitArguments(pszParams, apszArgs, C_ARGS_MAX, achArgs, sizeof achArgs, &cArgs) != NO_ERROR)
        return FALSE;
    char szArg[CCH_PARAMS + 1];
    ULONG cch = 0;
    pNames->szParams[0] = '\0';
    for (ULONG i = 0; i < cArgs; ++i) {
        if (!SubstituteNames(apszArgs[i], pNames, szArg, CCH_PARAMS))
            return FALSE;
        if (i != 0 && !AppendText(pNames->szParams, CCH_PARAMS, &cch, " "))
            return FALSE;
        if (DosQuoteArgument(szArg, pNames->szParams + cch, CCH_PARAMS + 1 - cch) != NO_ERROR)
            return FALSE;
        cch += static_cast<ULONG>(std::strlen(pNames->szParams + cch));
    }
    return TRUE;
}

BOOL BuildNames(ExternalNames *pNames)
{
    return JoinName(pNames->szTempDir, CCH_FILE_NAME, szWorkDir, szInstanceName, ".$$D") &&
           JoinName(pNames->szInFile, CCH_FILE_NAME, pNames->szTempDir, "/", szInstanceName, ".$$I") &&
           JoinName(pNames->szOutFile, CCH_FILE_NAME, pNames->szTempDir, "/", szInstanceName, ".$$O") &&
           JoinName(pNames->szQueueName, CCH_QUEUE_NAME, szQueuePrefix, szInstanceName, ".QUE") &&
           BuildCommand(pNames);
}

// The job's folder, made new; one of this user's left at its name (a job
// killed before it removed it) goes first. Anything else there (a link, a
// file, another user's folder) stays, and the job gives up. Noted before it
// is made, so that a kill in between leaves none.
BOOL MakeTempDir(const ExternalNames *pNames)
{
    std::memcpy(szTempDirLeft, pNames->szTempDir, sizeof szTempDirLeft);
    APIRET rc = DosCreateDir(pNames->szTempDir, NULL);
    if (rc == ERROR_FILE_EXISTS && DosXDeleteTree(pNames->szTempDir) == NO_ERROR)
        rc = DosCreateDir(pNames->szTempDir, NULL);
    if (rc != NO_ERROR)
        szTempDirLeft[0] = '\0';  // not ours to remove
    return rc == NO_ERROR;
}

void CloseTermQueue(HQUEUE hq)
{
    DosCloseQueue(hq);
    hqLeftOpen = NULLHANDLE;
}

// Waits until the session ends; a stop request ends it early.
void WaitForSession(HQUEUE hq)
{
    REQUESTDATA request;
    ULONG cbElement = 0;
    PVOID pvElement = nullptr;
    BYTE bPriority = 0;
    fSessionRunning = TRUE;
    if (DosReadQueue(hq, &request, &cbElement, &pvElement, 0, DCWW_WAIT, &bPriority, NULLHANDLE) == NO_ERROR &&
        pvElement != nullptr)
        DosFreeMem(pvElement);
    fSessionRunning = FALSE;
}

APIRET StartProgram(ExternalNames *pNames)
{
    char achObject[CB_OBJECT_BUFFER];
    STARTDATA sd;
    std::memset(&sd, 0, sizeof sd);
    sd.Length = 60;
    sd.Related = SSF_RELATED_CHILD;
    sd.FgBg = SSF_FGBG_BACK;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    sd.PgmTitle = nullptr;
    sd.PgmName = pNames->szProgram;
    sd.PgmInputs = reinterpret_cast<PBYTE>(pNames->szParams);
    sd.TermQ = reinterpret_cast<PBYTE>(pNames->szQueueName);
    sd.Environment = nullptr;
    sd.InheritOpt = SSF_INHERTOPT_SHELL;
    sd.SessionType = SSF_TYPE_DEFAULT;
    sd.IconFile = nullptr;
    sd.PgmHandle = 0;
    sd.PgmControl = SSF_CONTROL_MINIMIZE;
    sd.InitXPos = 30;
    sd.InitYPos = 40;
    sd.InitXSize = 200;
    sd.InitYSize = 140;
    sd.Reserved = 0;
    sd.ObjectBuffer = achObject;
    sd.ObjectBuffLen = CB_OBJECT_BUFFER;
    PID pid = 0;
    return DosStartSession(&sd, &idSession, &pid);
}

// The work buffer is given up before the program runs: from here on the
// clipboard is changed only by the program's output.
void ReleaseWorkBuffer(void)
{
    char *pszBuffer = pszResult;
    pszResult = nullptr;
    pszSource = nullptr;
    if (pszBuffer != nullptr)
        DosFreeMem(pszBuffer);
}

ULONG RunExternalProgram(void)
{
    ExternalNames names;
    if (!BuildNames(&names)) {
        ReleaseWorkBuffer();
        return MSG_EXTERNAL_TOO_LONG;
    }
    if (hqLeftOpen != NULLHANDLE)
        CloseTermQueue(hqLeftOpen);
    HQUEUE hqTerm = NULLHANDLE;
    if (DosCreateQueue(&hqTerm, QUE_FIFO | QUE_CONVERT_ADDRESS, names.szQueueName) != NO_ERROR) {
        ReleaseWorkBuffer();
        return MSG_EXTERNAL_QUEUE;
    }
    hqLeftOpen = hqTerm;

    // A name that holds something not ours is left alone, and so is the
    // clipboard: the work buffer goes back unchanged.
    if (!MakeTempDir(&names)) {
        CloseTermQueue(hqTerm);
        return MSG_TEMP_OPEN;
    }
    const ULONG idWrite = WriteTextFile(names.szInFile, pszSource);
    if (idWrite != 0) {
        DeleteExternalFilesLeft();
        CloseTermQueue(hqTerm);
        return idWrite;
    }
    ReleaseWorkBuffer();

    ULONG idError = 0;
    if (StartProgram(&names) == NO_ERROR) {
        WaitForSession(hqTerm);
        CloseTermQueue(hqTerm);
        idError = ReadTextFile(names.szOutFile, &pszResult);
    } else {
        CloseTermQueue(hqTerm);
        idError = MSG_EXTERNAL_START;
    }
    DeleteExternalFilesLeft();
    return idError;
}

ULONG ExternalStep(USHORT, USHORT, char *, char *) { return RunExternalProgram(); }

}  // namespace

ULONG WriteTextFile(PCSZ pszFile, PCSZ pszText)
{
    HFILE hf;
    ULONG ulAction;
    // A new file only, never through a link, readable by this user alone.
    if (DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_X_CREATE_EXCLUSIVE,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL) != NO_ERROR)
        return MSG_TEMP_OPEN;
    const size_t cchText = std::strlen(pszText);
    ULONG cbWritten = 0;
    const BOOL fWritten = cchText <= 0xFFFFFFFFu &&
                          DosWrite(hf, pszText, static_cast<ULONG>(cchText), &cbWritten) == NO_ERROR &&
                          cbWritten == cchText;
    // A close can report what the write left undone.
    const BOOL fClosed = DosClose(hf) == NO_ERROR;
    return fWritten && fClosed ? 0u : static_cast<ULONG>(MSG_TEMP_WRITE);
}

ULONG ReadTextFile(PCSZ pszFile, char **ppszText)
{
    *ppszText = nullptr;
    HFILE hf;
    ULONG ulAction;
    if (DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW | OPEN_FLAGS_X_NOFOLLOW,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, NULL) != NO_ERROR)
        return MSG_TEMP_OPEN;
    FILESTATUS3 fs;
    FILEIDENTITY id;
    ULONG idError = 0;
    PVOID pv = nullptr;
    // Anyone else's file, or a second name of one of this user's, is not read.
    if (DosQueryFileIdentity(hf, &id) != NO_ERROR || !id.fOwnFile || id.cLinks != 1)
        idError = MSG_TEMP_OPEN;
    else if (DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) != NO_ERROR)
        idError = MSG_TEMP_READ;
    else if (fs.cbFile == 0)
        idError = MSG_EXTERNAL_EMPTY;
    else if (fs.cbFile == 0xFFFFFFFFu || DosAllocMem(&pv, fs.cbFile + 1, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        idError = MSG_NO_MEMORY;
    if (idError == 0) {
        // Read to the size taken above; a file that shrank in between ends
        // early, and the zero-filled block ends the text.
        char *pch = static_cast<char *>(pv);
        ULONG cbDone = 0;
        while (cbDone < fs.cbFile) {
            ULONG cbRead = 0;
            if (DosRead(hf, pch + cbDone, fs.cbFile - cbDone, &cbRead) != NO_ERROR) {
                idError = MSG_TEMP_READ;
                break;
            }
            if (cbRead == 0)
                break;
            cbDone += cbRead;
        }
        pch[cbDone] = '\0';
        if (idError != 0)
            DosFreeMem(pv);
        else
            *ppszText = pch;
    }
    DosClose(hf);
    return idError;
}

void ExternalJob(ULONG) { RunWorkerStep(ExternalStep); }

void DeleteExternalFilesLeft(void)
{
    if (szTempDirLeft[0] != '\0')
        DosXDeleteTree(szTempDirLeft);
    szTempDirLeft[0] = '\0';
}
