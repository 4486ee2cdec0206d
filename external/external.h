// The outside program's temporary files (external/external_jobs.cpp).
#ifndef EXTERNAL_EXTERNAL_H
#define EXTERNAL_EXTERNAL_H

#include "os2/os2.h"

// Creates pszFile as a new file (never through a link, for this user alone)
// and writes the text without its NUL. 0, 905 (cannot be created) or 907.
ULONG WriteTextFile(PCSZ pszFile, PCSZ pszText);
// Reads the whole file, not through a link and only if it is a regular file
// of this user's with no other name, into a new NUL-ended block; *ppszText
// is null unless the result is 0. 905 (cannot be opened, or not such a
// file), 906 (size or contents cannot be read), 901, or 932 for an empty file.
ULONG ReadTextFile(PCSZ pszFile, char **ppszText);

#endif
