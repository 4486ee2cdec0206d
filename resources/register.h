// The parts of RegisterResources (resources/ only).
#ifndef RESOURCES_REGISTER_H
#define RESOURCES_REGISTER_H

#include "os2/os2.h"

// Writes the CP866 form of a UTF-8 text with its NUL to pchOut; returns the
// bytes written, NUL included, or 0 when they do not fit in cbOut.
ULONG ConvertToCp866(PCSZ pszUtf8, char *pchOut, ULONG cbOut);

BOOL RegisterStringTable(void);
BOOL RegisterDialogTemplates(void);

#endif
