// How Russian a stream of Unicode characters reads, by the detector's
// letter-pair model alone.
#pragma once
#include <cstdint>

#include "ztdll/model/model.h"

constexpr uint8_t bRepairCapital = 0x40;
constexpr uint8_t bRepairJunk = 0x80;
constexpr uint8_t bRepairClassMask = 0x3F;
// The class of a non-ASCII sign that is no junk (a dash, a quote, №): junk
// all the same between two letters, where UTF-8 read as a Windows page
// leaves it ("С‘Р»").
constexpr uint8_t bRepairSignClass = iBoundaryClass + 1;
// A Latin letter: junk right beside a Russian one, as no word mixes them.
constexpr uint8_t bRepairLatinClass = iBoundaryClass + 2;

// The cell of a character: its model class, whether it is a capital, and
// whether it is junk (a character Russian text seldom holds, as the box
// drawing, C1 controls and accented Latin letters that wrong readings leave).
uint8_t RepairCell(char32_t c);

// The small letter of a Russian capital; any other character as it is.
inline char32_t SmallRussianLetter(char32_t c)
{
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c == 0x401 ? 0x451 : c;
}

// In 1/16 bit. Junk costs about as much as a bad letter pair; a capital
// right after a small letter is what KOI8-R and Windows-1251 read as each
// other leave in every word.
constexpr int32_t iRepairJunkPenalty = 12 * 16;
constexpr int32_t iRepairInnerCapitalPenalty = 4 * 16;

struct RepairTally {
    int32_t iScore = 0;
    uint32_t cLetters = 0;
    uint32_t cCapitals = 0;
    uint32_t cJunk = 0;
    uint8_t bPrevious = iBoundaryClass;
    bool fPreviousSmall = false;
    bool fSignAfterLetter = false;  // the last character: a sign right after a letter
    bool fPreviousLatin = false;
    char32_t cLast = 0;  // the last letter, and how many times in a row
    uint32_t cRun = 0;

    void AddJunk()
    {
        iScore -= iRepairJunkPenalty;
        ++cJunk;
    }

    void Feed(char32_t c)
    {
        const uint8_t bCell = RepairCell(c);
        const unsigned iClass = bCell & bRepairClassMask;
        if (iClass >= iBoundaryClass) {
            fSignAfterLetter = iClass == bRepairSignClass && bPrevious != iBoundaryClass;
            if (iClass == bRepairLatinClass && bPrevious != iBoundaryClass)
                AddJunk();
            fPreviousLatin = iClass == bRepairLatinClass;
            if (bPrevious != iBoundaryClass)
                iScore += aiPairScore[bPrevious][iBoundaryClass];
            if (bCell & bRepairJunk)
                AddJunk();
            bPrevious = iBoundaryClass;
            fPreviousSmall = false;
            cRun = 0;
            return;
        }
        if (fSignAfterLetter || fPreviousLatin)
            AddJunk();
        fSignAfterLetter = fPreviousLatin = false;
        iScore += aiPairScore[bPrevious][iClass];
        const bool fCapital = (bCell & bRepairCapital) != 0;
        if (fCapital && fPreviousSmall)
            iScore -= iRepairInnerCapitalPenalty;
        fPreviousSmall = !fCapital;
        cCapitals += fCapital;
        bPrevious = static_cast<uint8_t>(iClass);
        ++cLetters;
        // No Russian word holds a letter three times in a row; box drawing
        // read as letters does ("───" as "ААА").
        cRun = c == cLast ? cRun + 1 : 1;
        cLast = c;
        if (cRun == 3)
            AddJunk();
    }
    void Finish() { Feed(' '); }
};
