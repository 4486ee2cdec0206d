// The full published single-byte code pages, as other programs read them.
//
// The program's own recoding tables (recode/) are reduced to what its
// conversions need; these are whole: every byte of every page reads as one
// character (a byte a page leaves undefined reads as the C1 or Latin-1
// character of the same number, as browsers and editors read it), so text
// read through one of them can be written back byte for byte. Used where
// Unicode text meets an 8-bit page: the command line's lossless UTF-8, the
// detector's evidence and the repair of wrongly decoded text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/bridge.h"
#include "core/codepages_tables.h"

enum FullPage : uint8_t {
    PAGE_CP866,
    PAGE_WINDOWS1251,
    PAGE_KOI8R,
    PAGE_ISO88595,
    PAGE_MACCYRILLIC,
    PAGE_WINDOWS1252,
    PAGE_ISO88591,
    PAGE_CP437,  // the DOS Latin page a Windows console shows
    cFullPages
};

// The name iconv, Python and browsers accept for the page ("WINDOWS-1251").
const char *FullPageCharset(unsigned iPage);

inline char32_t FullPageToUnicode(unsigned iPage, uint8_t b) { return aFullPageToUnicode[iPage][b]; }

int FullPageFarByte(unsigned iPage, char32_t c);  // from U+0500 on

// The page's byte for a character, or -1 when the page has none. U+0000 is 0.
inline int UnicodeToFullPage(unsigned iPage, char32_t c)
{
    if (c < 0x80) return static_cast<int>(c);
    if (c < cFullPageDenseEnd) {
        uint8_t b = aFullPageDense[iPage][c - 0x80];
        return b != 0 ? b : -1;
    }
    return FullPageFarByte(iPage, c);
}

// Writes the UTF-8 of cch bytes of the page at pOut, which needs 3 * cch
// bytes of room (4 bytes of which past the output may change), and returns
// its length: as iconv reads the page, sixteen bytes at a time where the
// processor can.
size_t FullPageToUtf8(unsigned iPage, const unsigned char *pText, size_t cch, char *pOut);

// Converts cb bytes of UTF-8 into the page at pOut, which may be pText
// itself: each character the page has becomes its byte, any other the
// page's byte for the close CP866 character ClosestCp866 gives, or '?',
// counted. A byte order mark is a character like any other here. Sixteen
// bytes at a time where the processor can.
Utf8Import Utf8ToFullPage(unsigned iPage, const char *pText, size_t cb, char *pOut);
