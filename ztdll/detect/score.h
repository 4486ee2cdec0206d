// Scoring a text as Russian under one reading of its bytes.
//
// A reading turns each byte into a cell: the model class of the character it
// decodes to, whether that is a capital, and whether it is junk (a byte that
// a Russian text in this code page would not contain).
#pragma once
#include <cstddef>
#include <cstdint>

#include "ztdll/detect/detect.h"
#include "ztdll/model/model.h"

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
// A digit: Russian words seldom touch one ("Т1.0У" is Macintosh's quotes).
constexpr uint8_t bCellDigit = iBoundaryClass + 5;
// A blank: some signs must not stand next to one.
constexpr uint8_t bCellSpace = iBoundaryClass + 4;
// A sign Russian text holds now and then, but no letter (§ ¶ ° ± ·), or a
// letter of another Cyrillic language.
constexpr uint8_t bCellStraySign = iBoundaryClass + 6;
// The typographic signs of the model, from this class on, in its order.
constexpr uint8_t bCellFirstSign = iBoundaryClass + 8;

// Where Russian text puts a sign: an opening quote never right after a letter
// or right before a blank, a closing one never right before a letter or
// right after a blank, a dash, a bullet or № against a letter on neither side.
// A dash between blanks is the commonest place of any sign. The first
// cPairedQuotes signs are quotes that come in pairs (« » “ ” „).
enum SignPlace : uint8_t { SIGN_NONE, SIGN_OPENING, SIGN_CLOSING, SIGN_APART, SIGN_DASH };
constexpr unsigned cPairedQuotes = 5;
constexpr uint8_t abSignPlace[cModelSigns] = {
    SIGN_OPENING, SIGN_CLOSING, SIGN_OPENING, SIGN_CLOSING, SIGN_OPENING, SIGN_OPENING,
    SIGN_CLOSING, SIGN_DASH,    SIGN_DASH,    SIGN_CLOSING, SIGN_APART,   SIGN_APART,
};

// What a byte costs, in 1/16 bit, when it decodes to no letter although a
// Russian text would not have it: the box drawing of a wrong code page, a
// letter of another Cyrillic language, a character UTF-8 text seldom holds.
constexpr int32_t iJunkPenalty = 14 * 16;
// A stray sign costs less: its reading of a byte is not the wrong page's sign.
constexpr int32_t iStraySignPenalty = 6 * 16;
// A byte no text in the page holds costs more still.
constexpr int32_t iUndefinedPenalty = 8 * 16;
// Each meeting of a Russian and a Latin letter inside one word, and of a
// Russian letter and a digit.
constexpr int32_t iMixedScriptPenalty = 8 * 16;
constexpr int32_t iLetterDigitPenalty = 3 * 16;
// A typographic sign where Russian text does not put it; a dash where it
// does (between blanks: a reading of that byte as a one-letter word,
// which the pair model likes, must not outweigh it).
constexpr int32_t iMisplacedSignPenalty = 10 * 16;
constexpr int32_t iSpacedDashBonus = 2 * 16;
// A quote opened and not closed in the text, or closed and not opened: text
// may be cut inside a quotation, but a capital read as a quote rarely pairs.
constexpr int32_t iUnpairedQuotePenalty = 3 * 16;
// Inside a word, a small letter after two capitals ("ВСр") or a capital
// after a small letter ("зАО"): where two pages hold the same letters in
// other cases, the wrong one reads so (all-capital text above all).
constexpr int32_t iCaseFlipPenalty = 4 * 16;

constexpr unsigned iYoClass = 32;  // ё, the model's last letter

inline bool IsLetterCell(uint8_t bCell) { return (bCell & bCellClassMask) < iBoundaryClass; }

// What good Russian text scores per letter at least, in 1/16 bit (natural
// text scores about 45).
constexpr int32_t iGoodRussianPerLetter = 24;

struct Tally {
    int32_t iScore = 0;
    int32_t iSignScore = 0;  // the part of iScore that the signs' own costs make
    // The part that the letter pairs make, those of ё aside (the corpus
    // mostly writes е for it, so its pairs say little): how Russian the
    // letters are.
    int32_t iPairScore = 0;
    uint32_t cLetters = 0;
    uint32_t cJunk = 0;
    uint8_t bPrevious = iBoundaryClass;
    // The row of aiCaseScore: 0 after a non-letter, 1 after a small letter,
    // 2 after a capital, 3 after the end of a sentence, 4 at the start of the
    // text, 5 after two capitals in a row, 7 after the capital that starts a
    // word after a word of capitals alone; 8: after a Latin word.
    uint8_t bCase = 4;
    uint8_t cLettersInWord = 0;    // 0, 1, or 2 for more
    bool fWordCapitals = false;    // the word so far is capitals alone
    bool fAfterCapitalsWord = false;  // the last word had two letters or more, all capitals
    bool fAfterLatin = false;
    bool fAfterDigit = false;
    uint8_t bPendingSign = SIGN_NONE;  // the place of the last sign, its right side unseen
    bool fAfterSpace = false;
    bool fSignAfterSpace = false;  // the pending sign has a blank before it
    bool fUnopened = false;        // the pending sign closes a quote never opened
    uint16_t cOpenQuotes = 0, cUnopenedQuotes = 0;
    uint8_t cCapitalsInWord = 0;   // capitals in a row just before, in this word
    bool fSmallInWord = false;     // the last letter was a small one
};

inline void FeedCell(Tally &tally, uint8_t bCell)
{
    const unsigned iClass = bCell & bCellClassMask;
    const bool fLetter = iClass < iBoundaryClass;
    if (tally.bPendingSign != SIGN_NONE) {
        const bool fSpace = iClass == bCellSpace || iClass == bCellSentenceEnd;  // a line end too
        if (fLetter ? tally.bPendingSign != SIGN_OPENING : fSpace && tally.bPendingSign == SIGN_OPENING)
            tally.iScore -= iMisplacedSignPenalty;
        else if (fSpace && tally.bPendingSign == SIGN_DASH && tally.fSignAfterSpace)
            tally.iScore += iSpacedDashBonus;
        else if (!fSpace && tally.bPendingSign == SIGN_CLOSING && tally.fSignAfterSpace)
            tally.iScore -= iMisplacedSignPenalty;  // a closing quote that closes nothing
        else if (tally.bPendingSign == SIGN_DASH &&
                 (iClass >= bCellFirstSign || iClass == bCellStraySign || (bCell & bCellJunk)))
            tally.iScore -= iMisplacedSignPenalty;  // a dash against another sign ("–÷—")
        if (tally.bPendingSign == SIGN_CLOSING && tally.fSignAfterSpace && !fSpace && tally.fUnopened)
            ++tally.cUnopenedQuotes;
        tally.bPendingSign = SIGN_NONE;
    }
    if (!fLetter) {
        const bool fAfterLetter = tally.bPrevious != iBoundaryClass;
        if ((bCell & bCellCapital) && tally.fSmallInWord)
            tally.iScore -= iCaseFlipPenalty;
        if (fAfterLetter) {
            tally.iScore += aiPairScore[tally.bPrevious][iBoundaryClass];
            if (tally.bPrevious != iYoClass)
                tally.iPairScore += aiPairScore[tally.bPrevious][iBoundaryClass];
            if (iClass == bCellLatin)
                tally.iScore -= iMixedScriptPenalty;
            else if (iClass == bCellDigit)
                tally.iScore -= iLetterDigitPenalty;
        }
        if (bCell & bCellJunk) {
            tally.iScore -= iJunkPenalty;
            ++tally.cJunk;
        }
        if (iClass == bCellUndefined)
            tally.iScore -= iUndefinedPenalty;
        else if (iClass == bCellStraySign)
            tally.iScore -= iStraySignPenalty;
        if (iClass >= bCellFirstSign) {
            const unsigned iSign = iClass - bCellFirstSign;
            const uint8_t bPlace = abSignPlace[iSign];
            tally.iScore += aiSignScore[iSign];
            tally.iSignScore += aiSignScore[iSign];
            // A closing quote after a blank is judged by what follows it:
            // between blanks it separates ("Debian » ru"), as a dash does.
            if (bPlace != SIGN_CLOSING && fAfterLetter)
                tally.iScore -= iMisplacedSignPenalty;
            tally.bPendingSign = bPlace;
            tally.fSignAfterSpace = tally.fAfterSpace;
            tally.fUnopened = false;
            if (iSign < cPairedQuotes) {
                if (bPlace == SIGN_OPENING)
                    ++tally.cOpenQuotes;
                else if (tally.cOpenQuotes > 0)
                    --tally.cOpenQuotes;
                else if (tally.fAfterSpace)
                    tally.fUnopened = true;  // counted unless a blank follows
                else
                    ++tally.cUnopenedQuotes;
            }
        }
        tally.fAfterLatin = iClass == bCellLatin;
        tally.fAfterDigit = iClass == bCellDigit;
        tally.fAfterSpace = iClass == bCellSpace;
        if (fAfterLetter)
            tally.fAfterCapitalsWord = tally.fWordCapitals && tally.cLettersInWord >= 2;
        tally.bPrevious = iBoundaryClass;
        tally.cCapitalsInWord = 0;
        tally.cLettersInWord = 0;
        tally.fSmallInWord = false;
        // A Latin word may end a sentence or a term (a manual's name line).
        if (iClass == bCellSentenceEnd) {
            tally.bCase = 3;
        } else if (iClass == bCellLatin) {
            tally.bCase = 8;
            tally.fAfterCapitalsWord = false;
        } else if (tally.bCase < 3 || tally.bCase == 5 || tally.bCase == 7) {
            tally.bCase = 0;
        }
        return;
    }
    const unsigned iCapital = (bCell & bCellCapital) ? 1 : 0;
    if (iCapital ? tally.fSmallInWord : tally.cCapitalsInWord >= 2)
        tally.iScore -= iCaseFlipPenalty;
    tally.fSmallInWord = !iCapital;
    tally.cCapitalsInWord = iCapital ? static_cast<uint8_t>(tally.cCapitalsInWord < 2 ? tally.cCapitalsInWord + 1 : 2) : 0;
    // A word after one of capitals alone is likely capitals too (a heading).
    unsigned iRow = tally.bCase;
    if (tally.cLettersInWord == 0) {
        if (tally.fAfterCapitalsWord && iRow != 8)
            iRow = 6;
        tally.fWordCapitals = iCapital;
    } else {
        tally.fWordCapitals = tally.fWordCapitals && iCapital;
    }
    tally.cLettersInWord = static_cast<uint8_t>(tally.cLettersInWord < 2 ? tally.cLettersInWord + 1 : 2);
    const int16_t *piCase = iRow == 8 ? aiLatinCaseScore : aiCaseScore[iRow];
    tally.iScore += aiPairScore[tally.bPrevious][iClass] + piCase[iCapital];
    if (iClass != iYoClass && tally.bPrevious != iYoClass)
        tally.iPairScore += aiPairScore[tally.bPrevious][iClass];
    if (tally.fAfterLatin)
        tally.iScore -= iMixedScriptPenalty;
    else if (tally.fAfterDigit)
        tally.iScore -= iLetterDigitPenalty;
    tally.fAfterLatin = tally.fAfterDigit = tally.fAfterSpace = false;
    tally.bPrevious = static_cast<uint8_t>(iClass);
    tally.bCase = static_cast<uint8_t>(iCapital ? (iRow == 6 ? 7 : tally.cCapitalsInWord >= 2 ? 5 : 2) : 1);
    ++tally.cLetters;
}

// Closes the last word and counts the quotes left unpaired.
inline void FinishTally(Tally &tally)
{
    FeedCell(tally, bCellBoundary);
    tally.iScore -= iUnpairedQuotePenalty * (tally.cOpenQuotes + tally.cUnopenedQuotes);
}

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

