// Desktop text that is the image of UTF-8 under a wrong single-byte reading
// ("РџСЂРёРІРµС‚" is UTF-8 read as Windows-1251) comes into the program as the
// bytes it came from, so that the Auto page can undo the reading.
#pragma once
#include <cstddef>

// For cb bytes of UTF-8 (-1 when they are not valid): the full page (core/codepages.h) whose bytes
// the text is, when CP866 cannot hold the text, that page holds every
// character, and its bytes are valid UTF-8 of Cyrillic text (letters, and
// only the signs that go with them); otherwise -1. The first such page of the candidates wins.
int FindMojibakePage(const char *pText, size_t cb);

// For cb bytes of UTF-8: the full page whose bytes the text is when it is
// CP866 text read in that page ("ЏаЁўҐв, ¬Ёа" is Windows-1251's view of
// "Привет, мир"): CP866 cannot hold the text, the text holds a letter no
// Russian word has (or a sign inside a word), and its bytes in that page read
// as plain Russian in CP866. Otherwise -1: correct Russian with « » — №,
// say, comes in as before.
int FindCp866BytesPage(const char *pText, size_t cb);

// Writes what the text's bytes in the page read as in CP866, as UTF-8, at
// pOut (which may be pText itself: never longer), for a page that
// FindCp866BytesPage gave, and returns its length. The program's text is
// then UTF-8 of the repaired text, which the Auto page converts: the bytes
// themselves would be the repaired text already, and a result the same as
// what came in goes back to the desktop as what came in.
size_t WriteCp866BytesAsUtf8(const char *pText, size_t cb, unsigned iPage, char *pOut);

// Writes the page's byte of each character of the text at pOut (which may
// be pText itself: one byte per character) and returns their number.
size_t WriteMojibakeBytes(const char *pText, size_t cb, unsigned iPage, char *pOut);
