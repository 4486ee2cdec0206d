// Text typed with the wrong keyboard layout active: Russian typed on the US
// layout ("ghbdtn? vbh!" for "Привет, мир!") and English typed on the
// Russian one ("Руддщб цщкдв!" for "Hello, world!"), a whole line or a run of
// words inside a line ("Я сказал ghbdtn").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One line of valid UTF-8, without its line end. When the whole line, or a
// run of its words, reads as the other language by a clear margin once
// switched and not as its own, appends the switched line to *psOut (when
// given) and returns bBeyondTypedInEnglish or bBeyondTypedInRussian (the
// first run's way); otherwise returns 0 and appends nothing. Words that are
// code (URLs, e-mail addresses, paths, options, identifiers, references to
// manual pages) are never switched; every other character of a switched run
// follows its key.
uint8_t RepairLayoutLine(const unsigned char *pLine, size_t cb, std::string *psOut);

// The character the key that types c in one layout types in the other, or c
// itself where the two layouts agree (digits, space) or the key is on
// neither.
char32_t UsKeyToRussian(char32_t c);
char32_t RussianKeyToUs(char32_t c);
