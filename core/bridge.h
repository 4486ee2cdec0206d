// The bridge between the program's CP866 text and Unicode.
//
// CP866 to Unicode is byte by byte: all 255 non-NUL bytes map to distinct
// characters, so text written out comes back as the same bytes. Unicode to
// CP866: each character CP866 has becomes its byte, any other a close CP866
// character where one exists, else '?'. The desktop's guesses about what a
// text really is belong to the window alone (DesktopUtf8ToCp866).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/bridge_tables.h"  // aCp866ToUnicode: the Unicode of each CP866 byte

// The CP866 byte of a character, or -1 when CP866 has none.
int UnicodeToCp866(char32_t c);
// The Windows-1252 byte of a character, or -1 when Windows-1252 has none.
int UnicodeToWindows1252(char32_t c);
// A close CP866 character for one that CP866 lacks ('-' for dashes, '"' or
// '\'' for typographic quotes, ...), or '?'.
unsigned char ClosestCp866(char32_t c);

// Writes the UTF-8 form of cch CP866 bytes; pOut needs 3 * cch bytes, and
// the bytes of that room past the output may change. Returns the length of
// the output. A NUL byte is written as U+0000.
size_t Cp866ToUtf8(const char *pText, size_t cch, char *pOut);

struct Utf8Import {
    bool fValid;         // false: invalid UTF-8 at offError; the output is then incomplete
    size_t offError;     // byte offset of the first invalid sequence
    size_t cchOut;       // CP866 bytes written
    size_t cReplaced;    // characters CP866 could not hold (close character or '?')
    bool fWindows1252;   // the text was taken as Windows-1252 bytes
};

// Converts cb bytes of UTF-8 into CP866 at pOut, which may be pText itself:
// the output is never longer than the input, and of pOut's cb bytes those
// past the output may change. A byte order mark at the very start is
// dropped. Each character CP866 has becomes its byte, any other a close
// one or '?', counted.
Utf8Import Utf8ToCp866(const char *pText, size_t cb, char *pOut);
// The same for a piece of a text past its start, where a byte order mark is
// a character like any other (one CP866 lacks).
Utf8Import Utf8PieceToCp866(const char *pText, size_t cb, char *pOut);

// The same for the desktop's text, which the window alone reads with its
// guesses: a text that is the image of UTF-8 (or of CP866 bytes) under a
// wrong single-byte reading comes in as those bytes, and one made only of
// Windows-1252 characters, at least one of which CP866 lacks, as those
// Windows-1252 bytes ("Ïðèâåò" is 8-bit Russian shown in a Western page).
Utf8Import DesktopUtf8ToCp866(const char *pText, size_t cb, char *pOut);
