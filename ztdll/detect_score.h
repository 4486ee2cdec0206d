// Scoring a text as Russian under one reading of its bytes.
//
// A reading turns each byte into a cell: the model class of the character it
// decodes to, whether that is a capital, and whether it is junk (a byte that
// a Russian text in this code page would not contain).
#pragma once
#include <cstddef>
#include <cstdint>

#include "ztdll/detect.h"
#include "ztdll/detect_model.h"

constexpr uint8_t bCellCapital = 0x40;
constexpr uint8_t bCellJunk = 0x80;
constexpr uint8_t bCellClassMask = 0x3F;
constexpr uint8_t bCellBoundary = iBoundaryClass;
// A non-letter that ends a sentence: a capital is expected after it.
constexpr uint8_t bCellSentenceEnd = iBoundaryClass + 1;
// A Latin letter: a non-letter to the model, but a Russian letter next to it
// makes a word of two alphabets, which Russian text does not write.
constexpr uint8_t bCellLatin = iBoundaryClass + 2;
// A byte the page leaves undefined or makes a control character.
constexpr uint8_t bCellUndefined = iBoundaryClass + 3;
// Typographic signs by where Russian text puts them: an opening quote never
// right after a letter, a closing quote or an ellipsis never right before
// one, a dash, a bullet or № against a letter on neither side.
constexpr uint8_t bCellOpening = iBoundaryClass + 4;
constexpr uint8_t bCellClosing = iBoundaryClass + 5;
constexpr uint8_t bCellApart = iBoundaryClass + 6;

// What a byte costs, in 1/16 bit, when it decodes to no letter although a
// Russian text would not have it: the box drawing of a wrong code page, a
// letter of another Cyrillic language, a character UTF-8 text seldom holds.
constexpr int32_t iJunkPenalty = 14 * 16;
// A byte no text in the page holds costs more still.
constexpr int32_t iUndefinedPenalty = 8 * 16;
// Each meeting of a Russian and a Latin letter inside one word.
constexpr int32_t iMixedScriptPenalty = 8 * 16;
// A typographic sign where Russian text does not put it.
constexpr int32_t iMisplacedSignPenalty = 10 * 16;

inline bool IsLetterCell(uint8_t bCell) { return (bCell & bCellClassMask) < iBoundaryClass; }

// What good Russian text scores per letter at least, in 1/16 bit (natural
// text scores about 45).
constexpr int32_t iGoodRussianPerLetter = 24;

struct Tally {
    int32_t iScore = 0;
    uint32_t cLetters = 0;
    uint32_t cJunk = 0;
    uint8_t bPrevious = iBoundaryClass;
    // 0 after a non-letter, 1 after a small letter, 2 after a capital, 3
    // after the end of a sentence, 4 at the start of the text
    uint8_t bCase = 4;
    bool fAfterLatin = false;
    bool fLetterMustNotFollow = false;  // after a closing or standing-apart sign
};

inline void FeedCell(Tally &tally, uint8_t bCell)
{
    const unsigned iClass = bCell & bCellClassMask;
    if (iClass >= iBoundaryClass) {
        if (tally.bPrevious != iBoundaryClass) {
            tally.iScore += aiPairScore[tally.bPrevious][iBoundaryClass];
            if (iClass == bCellLatin)
                tally.iScore -= iMixedScriptPenalty;
        }
        if (bCell & bCellJunk) {
            tally.iScore -= iJunkPenalty;
            ++tally.cJunk;
        }
        if (iClass == bCellUndefined)
            tally.iScore -= iUndefinedPenalty;
        if ((iClass == bCellOpening || iClass == bCellApart) && tally.bPrevious != iBoundaryClass)
            tally.iScore -= iMisplacedSignPenalty;
        tally.fLetterMustNotFollow = iClass == bCellClosing || iClass == bCellApart;
        tally.fAfterLatin = iClass == bCellLatin;
        tally.bPrevious = iBoundaryClass;
        if (iClass == bCellSentenceEnd)
            tally.bCase = 3;
        else if (tally.bCase < 3)
            tally.bCase = 0;
        return;
    }
    const unsigned iCapital = (bCell & bCellCapital) ? 1 : 0;
    tally.iScore += aiPairScore[tally.bPrevious][iClass] + aiCaseScore[tally.bCase][iCapital];
    if (tally.fAfterLatin)
        tally.iScore -= iMixedScriptPenalty;
    if (tally.fLetterMustNotFollow)
        tally.iScore -= iMisplacedSignPenalty;
    tally.fAfterLatin = tally.fLetterMustNotFollow = false;
    tally.bPrevious = static_cast<uint8_t>(iClass);
    tally.bCase = static_cast<uint8_t>(1 + iCapital);
    ++tally.cLetters;
}

// Closes the last word.
inline void FinishTally(Tally &tally) { FeedCell(tally, bCellBoundary); }

void ScoreBytes(const uint8_t abCells[256], const unsigned char *pb, size_t cb, Tally *pTally);

// The readings of the 8-bit candidates, index as in abDetectForms; the cell
// of each CP866 byte; and for each candidate the byte that writes a CP866
// byte (lowest first, a space when there is none), as recoding does.
struct DetectTables {
    uint8_t aabPageCells[cDetectPages][256];
    uint8_t abCp866Cells[256];
    uint8_t aabReverse[cDetectPages][256];
};
const DetectTables &GetDetectTables();
const unsigned char *PageTable(unsigned iPage);

// One character of UTF-8 as a CP866 byte for scoring. Returns the bytes
// taken, 0 for an invalid sequence, or -1 when the sequence runs past pEnd.
// *pfJunk: a character that Russian text seldom holds.
int ReadUtf8Char(const unsigned char *pb, const unsigned char *pEnd, uint8_t *pbCp866, bool *pfJunk);

// Scores UTF-8 text through cells indexed by CP866 byte. False for invalid
// UTF-8; with fCut a sequence cut at the end of the sample is not invalid.
bool ScoreUtf8(const unsigned char *pb, size_t cb, bool fCut, const uint8_t abCells[256], Tally *pTally,
               uint32_t *pcMultibyte);

// Where the first invalid sequence starts, or cb for valid UTF-8.
size_t FindInvalidUtf8(const unsigned char *pb, size_t cb);
// Writes back, in place, the UTF-8 whose characters the bridge had taken as
// these cch Windows-1252 bytes, and its NUL.
void RestoreUtf8FromWindows1252(char *pText, size_t cch, bool fByteOrderMark);

// Looks for one wrong recoding behind the sample as it reads in the detected
// form, and records it in the result when the evidence is strong.
void FindRepair(const unsigned char *pb, size_t cb, bool fCut, DetectResult *pResult);
