// Signs that a text is not as its writer wrote it: what wrong readings leave
// and correct text, Russian or in any other language, does not hold. The
// repair needs them in the text as it stands, and a reading that is undone
// must take them away: letters alone never decide, and a difference in letter
// case alone is no repair.
#pragma once
#include <cstddef>
#include <cstdint>

// Counted by token, a run of characters between blanks. A token holds a sign
// when it has
//   - a sign no word holds between two of its letters (°, ‚, €, box
//     drawing...), a C1 control, or box drawing or U+FFFD beside a letter;
//   - a small letter right before two capitals in a word with a non-ASCII
//     letter ("пРИВЕТ"; units such as кВт or кБ have one only);
//   - a Cyrillic letter beside a Latin one;
//   - Cyrillic letters no one language writes together (ў with ј, і with ы);
//   - three or more accented Latin letters and no plain one.
// A run of Russian letters with a pair the letter-pair model has (almost)
// never seen is a weaker sign, counted apart.
struct SignTally {
    uint32_t cTokens = 0;     // tokens with a non-ASCII character
    uint32_t cOdd = 0;        // of those, tokens holding a sign
    uint32_t cStrongOdd = 0;  // of those, tokens holding a sign other than the case of letters
    uint32_t cGarbled = 0;    // tokens holding no sign but a pair Russian words do not have
    uint32_t cLetters = 0;    // non-ASCII letters in all

    void Feed(char32_t c);
    void Finish() { Feed(' '); }

    // The state of the token and word being read.
    uint8_t bPrevKind = 0;     // kind of the last character (0: a blank)
    char32_t cPrev = ' ';
    uint8_t bPendingJunk = 0;  // a junk character after a letter, waiting for what follows
    bool fNonAscii = false;
    bool fSign = false;
    bool fStrongSign = false;
    bool fGarbled = false;
    bool fAsciiLetter = false;
    uint8_t cLatin1Run = 0;    // accented Latin letters in the token
    uint16_t usLanguages = 0xFFFF;  // the languages that write all its Cyrillic letters
    uint8_t bPrevRussian = 0;  // the model class of the last Russian letter, or the boundary
    bool fSmallBefore = false; // a small letter just before, in this word
    bool fSmallCapital = false; // a small letter, then a capital, just before
};

// Whether two UTF-8 texts differ only in the case of some letters.
bool SameButCase(const unsigned char *pa, size_t cba, const unsigned char *pb, size_t cbb);

// True when the cb bytes of valid UTF-8 are ASCII and Russian letters only
// and hold no sign (the sixteen bytes at a time of plain text); false when
// they may hold one, which SignTally then tells exactly.
bool PlainWithoutSigns(const unsigned char *pb, size_t cb);
