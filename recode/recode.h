// Recoding between the seven 8-bit code pages, always through CP866.
#pragma once
#include <cstddef>
#include <cstdint>

// Recodes a NUL-terminated text in place from one code id (102..108) to
// another. 0 on success, 903/904 when USER.COD is needed and cannot be
// opened or read in full (the text is then untouched), 902 for an id that is
// no code page.
uint32_t RecodeText(uint16_t usSource, uint16_t usResult, char *pszText);

// A recoding as tables: the source table, and source then result composed.
// Plan, then apply, is RecodeText; a caller may compose further steps into
// abComposed first (entries that are 0 must stay 0).
struct RecodePlan {
    unsigned char abForward[256];
    unsigned char abComposed[256];
    bool fCuts;  // some source entry other than 0 is 0
};
uint32_t PlanRecoding(uint16_t usSource, uint16_t usResult, RecodePlan *pPlan);
void ApplyRecoding(const RecodePlan &plan, char *pszText);
// The same over cch bytes that hold no NUL.
void ApplyRecoding(const RecodePlan &plan, char *pText, size_t cch);

// Recodes from a code page into the Cyrillic EBCDIC: into CP866, look-alike
// letters made Latin, into EBCDIC, spaces fixed; one lookup per byte.
// 0, or 903/904 with the text untouched.
uint32_t RecodeIntoEbcdic(uint16_t usSource, char *pszText);

// Reads the first 256 bytes of USER.COD from the current directory.
// 0, 903 (cannot open) or 904 (read error or fewer than 256 bytes).
uint32_t LoadUserTable(unsigned char abTable[256]);

// The Cyrillic EBCDIC has no codes for letters that look Latin.
extern const char szCyrLookalikes[20];
extern const char szLatinLookalikes[20];
void LatinizeLookalikes(char *pszText);
// After recoding into EBCDIC: 0x01 (the CP866 space) and 0x20 (every
// character the page cannot hold) become the EBCDIC space 0x40.
void FixEbcdicSpaces(char *pszText);
