// Russian text in Latin letters and back: Translit (seven-bit KOI8),
// Literary and Volapyuk over CP866 text, ICAO and GOST-B over UTF-8 text.
#pragma once
#include <cstddef>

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

// Passport and library schemes over Unicode text: UTF-8 in, UTF-8 out (the
// Latin side ASCII where it transliterates). Characters the scheme has no
// letters for are copied. A capital whose Latin form has several letters is
// written in capitals beside another capital ("ЩИ" SHCHI) and with its first
// letter alone capital otherwise ("Щи" Shchi), so that names keep their case.
// Each converts the cb bytes at p, valid UTF-8, into pOut (room for 2 * cb
// bytes) and returns the length written; cBefore and cAfter are the
// characters just before and after them in the whole text (0 where there is
// none), on which a letter's case and form may depend.
//
// ICAO Doc 9303 (as Russian passports have it since 2014): one way only.
size_t CyrToIcao(const char *p, size_t cb, char32_t cBefore, char32_t cAfter, char *pOut);
// GOST 7.79-2000 system B: reversible for Russian text.
size_t CyrToGostB(const char *p, size_t cb, char32_t cBefore, char32_t cAfter, char *pOut);
size_t GostBToCyr(const char *p, size_t cb, char32_t cBefore, char32_t cAfter, char *pOut);
// How much of the cb bytes at p GostBToCyr can convert with more text to
// follow: the prefix that ends where the whole text's letters end too.
size_t GostBCut(const char *p, size_t cb);
