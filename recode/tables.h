// Code-page tables: entry b is the CP866 byte for byte b of the code page.
#pragma once

extern const unsigned char abCp866Table[256];
extern const unsigned char abWin1251Table[256];
extern const unsigned char abKoi8rTable[256];
extern const unsigned char abIsoTable[256];
extern const unsigned char abMacTable[256];
extern const unsigned char abEbcdicTable[256];

// The built-in table of a code id 102..107, or null (User and anything else).
const unsigned char *BuiltinCodeTable(unsigned usCodeId);

// The reverse of a code table: for each CP866 byte, the lowest byte the
// table maps to it, and the space (0x20) where none does.
void BuildReverseTable(const unsigned char abTable[256], unsigned char abReverse[256]);
