// Repairs of text that no chain of wrong code-page readings explains: text
// typed in the wrong keyboard layout, UTF-8 mojibake that lost bytes on the
// way, and garbled punctuation in otherwise correct text. Each is a pure
// function over one line of UTF-8 with its own evidence gate; correct text
// never passes one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What was done to a line, as bits (RepairChain::bBeyond).
enum : uint8_t {
    bBeyondTypedInEnglish = 0x01,  // Russian typed with the US layout active
    bBeyondTypedInRussian = 0x02,  // English typed with the Russian layout active
    bBeyondLost1252 = 0x04,        // UTF-8 read as Windows-1252, its undefined bytes lost
    bBeyondLostLatin1 = 0x08,      // UTF-8 read as ISO-8859-1, its C1 bytes lost
    bBeyondLostUnsure = 0x10,      // some lost byte could not be told, U+FFFD kept
    bBeyondPunctuation = 0x20,     // the UTF-8 of punctuation read in an 8-bit page
};

// cb bytes of valid UTF-8, one line (its line end, if any, included), and
// whether it holds junk (repair::HasJunk: only such a line can be mojibake,
// but for "£" and "³" read as KOI8-R; any other can have been typed in the
// wrong layout). When one of the
// repairs applies, appends the repaired line to *psOut (when psOut is
// given) and returns what was done (without psOut, what the first repair
// would do); otherwise returns 0 and appends nothing. Repairing the result
// again changes nothing.
uint8_t RepairLineBeyondPages(const unsigned char *pLine, size_t cb, bool fJunk, std::string *psOut);

// Whether RepairLineBeyondPages would repair some line of the text: cheap
// on correct text. fJunk false says that no character of the text is junk
// (repair::ScanUtf8).
bool TextNeedsBeyondPages(const unsigned char *pb, size_t cb, bool fJunk);

// "typed in the English layout; bytes lost in a reading as Windows-1252:
// rebuilt", for --verbose; empty for 0.
std::string DescribeBeyond(uint8_t bKinds);
