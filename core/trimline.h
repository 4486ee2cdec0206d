#pragma once

// Leading blanks off, cut at the first control byte, trailing blanks off.
// Only 0x20 is a blank; a TAB ends the text.
void TrimLine(char *pszText);
