// Russian text in Latin letters and back: Translit (seven-bit KOI8),
// Literary and Volapyuk. The Cyrillic side is always CP866.
#pragma once

// Seven-bit KOI8: KOI8-R letters with bit 7 cleared. Both in place.
void Koi8ToTranslit(char *pszText);
void TranslitToKoi8(char *pszText);

// Literary: 80 pairs searched in order, the first match wins.
extern const char *const apszLiteraryCyr[80];
extern const char *const apszLiteraryLat[80];
// At most 3 output bytes per input byte, plus the NUL.
void CyrToLiterary(const char *pszText, char *pszOut);
// At most 2 output bytes per input byte, plus the NUL.
void LiteraryToCyr(const char *pszText, char *pszOut);

// Volapyuk: one letter for one letter, with "<r>" and "<l>" markers.
extern const char *const apszVolapyukCyr[66];
extern const char *const apszVolapyukLat[66];
// At most 5 output bytes per input byte, plus the NUL.
void CyrToVolapyuk(const char *pszText, char *pszOut);
// At most 1 output byte per input byte, plus the NUL.
void VolapyukToCyr(const char *pszText, char *pszOut);

// The output area of the four converters above may be the same buffer as
// the input as long as it never overtakes the input not yet read.
