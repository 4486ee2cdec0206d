// UTF-8 mojibake that lost bytes: Russian UTF-8 read as Windows-1252 by a
// program that dropped the five bytes the page leaves undefined (0x81 0x8D
// 0x8F 0x90 0x9D) and put U+FFFD or "?" in their place, or as ISO-8859-1
// by one that dropped its C1 bytes (0x80-0x9F), and that wrote a space for
// a no-break space (0xA0): "Ð ÑƒÑ�Ñ�ÐºÐ¸Ð¹" for "Русский".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One line of valid UTF-8. When the whole line is such a reading with at
// least one byte lost, and the text it gives reads as Russian, appends that
// text to *psOut (when given) and returns bBeyondLost1252 or
// bBeyondLostLatin1, with bBeyondLostUnsure where some lost byte could be
// more than one letter about equally well (U+FFFD is kept there); otherwise
// returns 0 and appends nothing. Each lost byte is the one whose letter the
// letter-pair model likes best in its word.
uint8_t RepairLostBytesLine(const unsigned char *pLine, size_t cb, std::string *psOut);
