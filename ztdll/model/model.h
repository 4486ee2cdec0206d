// The detector's statistics of Russian text, generated from a corpus.
#pragma once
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
