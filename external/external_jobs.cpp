// The External page's worker: the clipboard text goes to an outside program
// through two temporary files named after the process, and what the program
// leaves in the output file becomes the result. The program runs as a child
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
// Both temporary files are made here, for this user alone and never through
// a link, before the program starts: the output name in a shared directory is
// never free for someone else to plant a link at. After the program's end
// the output is read only if it is still the very file made here.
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

// The temporary files a job made and has not deleted yet: the shutdown
// deletes them after killing the job. Written by the worker, read by the
// user-interface thread once the worker is gone.
char szInFileLeft[CCH_FILE_NAME + 1];
char szOutFileLeft[CCH_FILE_NAME + 1];

// The job's own buffers.
struct ExternalNames {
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

BOOL JoinName(char *pszBuf, ULONG cchRoom, const char *psz1, const char *psz2, const char *psz3)
{
    ULONG cch = 0;
    pszBuf[0] = '\0';
    return AppendText(pszBuf, cchRoom, &cch, psz1) && AppendText(pszBuf, cchRoom, &cch, psz2) &&
           AppendText(pszBuf, cchRoom, &cch, psz3);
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
    return JoinName(pNames->szInFile, CCH_FILE_NAME, szWorkDir, szInstanceName, ".$$I") &&
           JoinName(pNames->szOutFile, CCH_FILE_NAME, szWorkDir, szInstanceName, ".$$O") &&
           JoinName(pNames->szQueueName, CCH_QUEUE_NAME, szQueuePrefix, szInstanceName, ".QUE") &&
           BuildCommand(pNames);
}

// Frees the name of a temporary file. A file left there by an earlier job of
// this process is removed only when it opens for writing without following a
// link, the test of "a file of ours" that the platform offers: a link, a
// directory or another user's file stays, and the job gives up.
BOOL FreeTemporaryName(const char *pszName)
{
    HFILE hf;
    ULONG ulAction;
    const APIRET rc = DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL,
                              OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW | OPEN_FLAGS_X_NOFOLLOW,
                              OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL);
    if (rc == ERROR_OPEN_FAILED || rc == ERROR_FILE_NOT_FOUND)
        return TRUE;  // nothing there
    if (rc != NO_ERROR)
        return FALSE;
    DosClose(hf);
    return DosDelete(pszName) == NO_ERROR;
}

void DeleteTemporaryFiles(const ExternalNames *pNames)
{
    DosDelete(pNames->szInFile);
    DosDelete(pNames->szOutFile);
    szInFileLeft[0] = '\0';
    szOutFileLeft[0] = '\0';
}

// The last write of an output file that nobody has written yet: a date no
// program writing now can give it.
void MarkUnwritten(FILESTATUS3 *pfs)
{
    std::memset(pfs, 0, sizeof *pfs);
    pfs->fdateLastWrite.day = 1;
    pfs->fdateLastWrite.month = 1;
    pfs->fdateLastWrite.year = 0;
}

BOOL IsUnwritten(const FILESTATUS3 *pfs)
{
    FILESTATUS3 fsMark;
    MarkUnwritten(&fsMark);
    return pfs->cbFile == 0 && std::memcmp(&pfs->fdateLastWrite, &fsMark.fdateLastWrite, sizeof(FDATE)) == 0 &&
           std::memcmp(&pfs->ftimeLastWrite, &fsMark.ftimeLastWrite, sizeof(FTIME)) == 0;
}

// The file made for the output, or one that the program wrote beside it and
// moved over it, as a careful writer does: a file of this user with no other
// name. Anyone else's file, or a second name of one of ours, is not read.
BOOL IsOutputFile(HFILE hf, const FILEIDENTITY *pidMade)
{
    FILEIDENTITY idFile;
    if (DosQueryFileIdentity(hf, &idFile) != NO_ERROR)
        return FALSE;
    if (idFile.ullDevice == pidMade->ullDevice && idFile.ullInode == pidMade->ullInode)
        return TRUE;
    return idFile.fOwnFile && idFile.cLinks == 1;
}

// The empty output file, made before the program starts; what names it goes
// to *pIdentity.
ULONG CreateOutputFile(PCSZ pszFile, PFILEIDENTITY pIdentity)
{
    HFILE hf;
    ULONG ulAction;
    if (DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_X_CREATE_EXCLUSIVE,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, NULL) != NO_ERROR)
        return MSG_TEMP_OPEN;
    FILESTATUS3 fs;
    MarkUnwritten(&fs);
    const BOOL fMade = DosSetFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR &&
                       DosQueryFileIdentity(hf, pIdentity) == NO_ERROR;
    DosClose(hf);
    if (!fMade)
        DosDelete(pszFile);  // ours, though of no use
    return fMade ? 0u : static_cast<ULONG>(MSG_TEMP_OPEN);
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

    // Names that hold something not ours are left alone, and so is the
    // clipboard: the work buffer goes back unchanged.
    if (!FreeTemporaryName(names.szInFile) || !FreeTemporaryName(names.szOutFile)) {
        CloseTermQueue(hqTerm);
        return MSG_TEMP_OPEN;
    }
    // Noted before each file is made, so that a kill in between leaves none.
    std::memcpy(szInFileLeft, names.szInFile, sizeof szInFileLeft);
    ULONG idWrite = WriteTextFile(names.szInFile, pszSource);
    if (idWrite == MSG_TEMP_OPEN)
        szInFileLeft[0] = '\0';  // a file that could not be made is not ours to delete
    FILEIDENTITY idOutput;
    if (idWrite == 0) {
        std::memcpy(szOutFileLeft, names.szOutFile, sizeof szOutFileLeft);
        idWrite = CreateOutputFile(names.szOutFile, &idOutput);
        if (idWrite == MSG_TEMP_OPEN)
            szOutFileLeft[0] = '\0';
    }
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
        idError = ReadTextFile(names.szOutFile, &idOutput, &pszResult);
    } else {
        CloseTermQueue(hqTerm);
        idError = MSG_EXTERNAL_START;
    }
    DeleteTemporaryFiles(&names);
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

ULONG ReadTextFile(PCSZ pszFile, const FILEIDENTITY *pidExpected, char **ppszText)
{
    *ppszText = nullptr;
    HFILE hf;
    ULONG ulAction;
    if (DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW | OPEN_FLAGS_X_NOFOLLOW,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, NULL) != NO_ERROR)
        return MSG_TEMP_OPEN;
    FILESTATUS3 fs;
    ULONG idError = 0;
    PVOID pv = nullptr;
    if (pidExpected != nullptr && !IsOutputFile(hf, pidExpected))
        idError = MSG_TEMP_OPEN;  // another file took the name: not the program's output
    else if (DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) != NO_ERROR)
        idError = MSG_TEMP_READ;
    else if (IsUnwritten(&fs))
        idError = MSG_TEMP_OPEN;  // as good as no output file at all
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
    if (szInFileLeft[0] != '\0')
        DosDelete(szInFileLeft);
    if (szOutFileLeft[0] != '\0')
        DosDelete(szOutFileLeft);
    szInFileLeft[0] = '\0';
    szOutFileLeft[0] = '\0';
}
