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

// The pictures lie where the install puts them, relative to the executable
// (the build tree copies them to the same place), so a moved install keeps them.
BOOL PictureDirectory(char *pszDir, size_t cb)
{
    char szExe[1024];
    if (DosQueryModuleName(NULLHANDLE, sizeof szExe, szExe) != NO_ERROR)
        return FALSE;
    char *pchSlash = std::strrchr(szExe, '/');
    if (!pchSlash)
        return FALSE;
    *pchSlash = '\0';
    return std::snprintf(pszDir, cb, "%s/%s", szExe, QUENRICK_RESOURCE_DIR) < (int)cb;
}

BOOL RegisterPictures(void)
{
    char szDir[1024];
    if (!PictureDirectory(szDir, sizeof szDir))
        return FALSE;
    for (const auto &picture : aPictures) {
        char szFile[1024];
        if (std::snprintf(szFile, sizeof szFile, "%s/%s", szDir, picture.pszFile) >= (int)sizeof szFile)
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
