// Hands the program's resources to the window system at start-up: the string
// table, the dialog templates, the pictures (image files of our own) and the
// main frame's accelerator table.
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "os2/os2.h"
#include "resources/register.h"
#include "resources/resource.h"
#include "shell/shell.h"

namespace {

const struct {
    ULONG id;
    BOOL fPointer;
    PCSZ pszFile;
} aPictures[] = {
    {IDP_PROGRAM, TRUE, "program.png"},
    {IDP_BUSY, TRUE, "busy_pointer.png"},
    {IDB_BUSY, FALSE, "busy.png"},
    {IDB_ABOUT, FALSE, "about.png"},
};

// F3 gives command 1003 at the main frame.
const ACCEL aFrameAccel[] = {
    {AF_VIRTUALKEY, VK_F3, IDM_F3},
};

BOOL FileExists(PCSZ pszName)
{
    HFILE hf;
    ULONG ulAction;
    if (DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_FAIL_ON_ERROR, NULL) != NO_ERROR)
        return FALSE;
    DosClose(hf);
    return TRUE;
}

// The installed pictures, or those of the source tree for a program that
// runs from its build directory.
PCSZ PictureDirectory(void)
{
    char szProbe[1024];
    std::snprintf(szProbe, sizeof szProbe, "%s/%s", QUENRICK_RESOURCE_DIR, aPictures[0].pszFile);
    return FileExists(szProbe) ? QUENRICK_RESOURCE_DIR : QUENRICK_SOURCE_RESOURCE_DIR;
}

BOOL RegisterPictures(void)
{
    PCSZ pszDir = PictureDirectory();
    for (const auto &picture : aPictures) {
        char szFile[1024];
        if (std::snprintf(szFile, sizeof szFile, "%s/%s", pszDir, picture.pszFile) >= (int)sizeof szFile)
            return FALSE;
        const BOOL fOk = picture.fPointer ? PmRegisterPointer(picture.id, szFile)
                                          : PmRegisterBitmap(picture.id, szFile);
        if (!fOk)
            return FALSE;
    }
    return TRUE;
}

}  // namespace

ULONG ConvertToCp866(PCSZ pszUtf8, char *pchOut, ULONG cbOut)
{
    const size_t cb = std::strlen(pszUtf8);
    if (cb + 1 > cbOut)  // the CP866 form is never longer than the UTF-8 one
        return 0;
    const Utf8Import import = Utf8ToCp866(pszUtf8, cb, pchOut);
    // A character that code page 866 lacks is a typing error in a resource text.
    if (!import.fValid || import.cReplaced != 0 || import.fWindows1252)
        return 0;
    pchOut[import.cchOut] = '\0';
    return (ULONG)import.cchOut + 1;
}

BOOL RegisterResources(void)
{
    return RegisterStringTable() && RegisterDialogTemplates() && RegisterPictures() &&
           PmRegisterAccelTable(IDA_FRAME, aFrameAccel, sizeof aFrameAccel / sizeof aFrameAccel[0]);
}
