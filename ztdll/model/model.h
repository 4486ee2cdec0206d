// The letter-pair statistics of Russian text (the detector's and the
// repair's) and of English text (the keyboard-layout repair's), generated
// from corpora.
#pragma once
#include <cstddef>
#include <cstdint>

// Classes 0..32 are the Russian letters а..я, ё; the last is any non-letter.
constexpr unsigned cModelClasses = 34;
constexpr unsigned iBoundaryClass = 33;

extern const int16_t aiPairScore[cModelClasses][cModelClasses];
extern const int16_t aiCaseScore[8][2];
extern const int16_t aiLatinCaseScore[2];

// The typographic signs « » “ ” „ ‘ ’ — – … • №, in this order: what each
// costs where it stands.
constexpr unsigned cModelSigns = 12;
extern const int16_t aiSignScore[cModelSigns];

// Classes 0..25 are the Latin letters a..z; the last is any other character.
constexpr unsigned cEnglishClasses = 27;
constexpr unsigned iEnglishBoundaryClass = 26;
extern const int16_t aiEnglishPairScore[cEnglishClasses][cEnglishClasses];

// The Russian word forms of the corpus, in small letters, sorted by their
// UTF-8 bytes, each with log2 of its count in 1/16 bit: what the lost-byte
// repair tells letters apart by where the letter pairs cannot.
struct RussianWord {
    const char *psz;
    int16_t iScore;
};
extern const RussianWord aRussianWords[];
extern const size_t cRussianWords;

// The form of the corpus, or null: psz in small letters, UTF-8.
const RussianWord *FindRussianWord(const char *psz);
