// Garbled punctuation inside otherwise correct text: the UTF-8 of a
// typographic sign, a ligature or a currency sign read as Windows-1251,
// Windows-1252, ISO-8859-1 or KOI8-R, once or twice ("Tip 2 вЂ“ Broadcast",
// "lвЂ™ouest", "signiп¬Ѓcantly" for "ﬁ", "Г‚ВЈ5.8bn" for "£").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One line of valid UTF-8. Each run of characters whose bytes in one of the
// pages are exactly the UTF-8 of such a sign is put back as that sign, and
// nothing else changes. A run of Cyrillic letters' page must not touch a
// Cyrillic letter before it (nor, for a sign of two bytes, after it), so that
// words such as "ПЕТРОВ»" or "бёдра" stay. When something was put back,
// appends the line to *psOut (when given) and returns bBeyondPunctuation;
// otherwise returns 0 and appends nothing.
uint8_t RepairPunctuationLine(const unsigned char *pLine, size_t cb, std::string *psOut);
