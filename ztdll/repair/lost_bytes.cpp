// The lost-byte repair: the line is taken back to the bytes of the reading,
// each lost byte standing for the few it can have been, and decoded as
// UTF-8; the letters of the damaged characters are chosen together over the
// line by the letter-pair model (best path through every choice, so that
// "Ñ�Ñ�" in "Ð ÑƒÑ�Ñ�ÐºÐ¸Ð¹" gets "сс" from its neighbours).
#include "ztdll/repair/lost_bytes.h"

#include <vector>

#include "core/codepages.h"
#include "core/utf8.h"
#include "ztdll/model/model.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/layers.h"
#include "ztdll/repair/score.h"

namespace {

// In 1/16 bit. A lost byte is rebuilt when its best letter beats the next
// by this much over the line; the rebuilt line must read as Russian and be
// almost free of junk, as the chains' results must.
constexpr int32_t iLostMargin = 16;
// ISO-8859-1 lost any of 32 bytes: a choice among as many letters needs a
// wider margin, and a word of the corpus.
constexpr int32_t iLostMarginLatin1 = 4 * 16;
// A way of reading a word that is no word of the corpus scores as a form
// seen a fiftieth of a time: log2(1/50) bits.
constexpr int32_t iLostUnknownWord = -90;
// The most ways a word is read in, and the letters read in all ways of all
// words of a line together (so that a long line of damaged words costs no
// more than a page of them); past them the letter pairs over the line
// decide, or for ISO-8859-1 nothing does.
constexpr uint32_t cLostMaxWays = 4096;
constexpr uint32_t cLostLineSteps = 1u << 22;
// For ISO-8859-1, a way that is no word of the corpus is taken only where
// it was one lost byte of 16 letters.
constexpr uint32_t cLostLatin1GuessWays = 16;
constexpr int32_t iLostGoodPerLetter = -8;
constexpr uint32_t cLostLettersPerJunk = 8;
constexpr uint32_t cLostMinLetters = 2;

// The bytes Windows-1252 leaves undefined; ISO-8859-1's C1 bytes are the
// range 0x80-0x9F.
constexpr uint8_t abUndefined1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// A byte of the reading: its value, or a hole that stood for a lost byte
// (U+FFFD or "?"), or a space where a no-break space was.
constexpr int16_t iHoleLost = -1;
constexpr int16_t iHoleNoBreak = -2;

struct Choice {
    char32_t c;
    unsigned iClass;
};

// A character of the rebuilt line: choices [iFirst, iFirst + cChoices);
// more than one only where a byte was lost.
struct Place {
    uint32_t iFirst;
    uint8_t cChoices;
    bool fDamaged;
};

unsigned ClassOf(char32_t c)
{
    const unsigned iClass = RepairCell(c) & bRepairClassMask;
    return iClass < iBoundaryClass ? iClass : iBoundaryClass;
}

int32_t Step(unsigned iFrom, unsigned iTo)
{
    return iFrom == iBoundaryClass && iTo == iBoundaryClass ? 0 : aiPairScore[iFrom][iTo];
}

// What a lost byte of a character can have made it: a Russian letter, or a
// sign Russian text holds.
bool Plausible(char32_t c)
{
    const uint8_t bCell = RepairCell(c);
    return (bCell & bRepairClassMask) < iBoundaryClass || (bCell & bRepairClassMask) == bRepairSignClass;
}

// The bytes of the reading, or false when the line is not one.
bool ReadingBytes(const unsigned char *pLine, size_t cb, unsigned iPage, std::vector<int16_t> *pab)
{
    pab->clear();
    std::u32string sLine;
    if (!repair::ReadUtf32(pLine, cb, &sLine))
        return false;
    for (char32_t c : sLine) {
        if (c == 0xFFFD) {
            pab->push_back(iHoleLost);
            continue;
        }
        const int b = repair::PageByte(iPage, c);
        if (b < 0)
            return false;
        pab->push_back(static_cast<int16_t>(b));
    }
    return true;
}

// Decodes the bytes as UTF-8 with holes into places and their choices.
// False when they are not UTF-8 whatever the holes were.
bool DecodeWithHoles(const std::vector<int16_t> &ab, bool fLatin1, std::vector<Place> *pPlaces,
                     std::vector<Choice> *pChoices, uint32_t *pcHoles)
{
    pPlaces->clear();
    pChoices->clear();
    *pcHoles = 0;
    const size_t cb = ab.size();
    for (size_t i = 0; i < cb;) {
        const int16_t b = ab[i];
        if (b < 0)
            return false;  // a hole where no sequence needs a byte
        Place place{static_cast<uint32_t>(pChoices->size()), 1, false};
        if (b < 0x80) {
            pChoices->push_back({static_cast<char32_t>(b), ClassOf(static_cast<char32_t>(b))});
            pPlaces->push_back(place);
            ++i;
            continue;
        }
        const size_t cNeed = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        if (cNeed == 0 || i + cNeed >= cb)
            return false;
        // The values each byte of the sequence can have had.
        int16_t aiHole[3] = {0, 0, 0};
        for (size_t k = 1; k <= cNeed; ++k) {
            const int16_t v = ab[i + k];
            if (v >= 0x80 && v <= 0xBF)
                continue;
            if (v == iHoleLost || v == '?')
                aiHole[k - 1] = iHoleLost;
            else if (v == ' ')
                aiHole[k - 1] = iHoleNoBreak;
            else
                return false;
        }
        // Every combination of the holes' values, as few as there are.
        const uint8_t *pLost = fLatin1 ? nullptr : abUndefined1252;
        const unsigned cLost = fLatin1 ? 0x20 : sizeof abUndefined1252;
        unsigned acValues[3], cCombinations = 1;
        for (size_t k = 0; k < cNeed; ++k) {
            acValues[k] = aiHole[k] == iHoleLost ? cLost : 1;
            cCombinations *= acValues[k];
        }
        bool fDamaged = cCombinations > 1 || aiHole[0] || aiHole[1] || aiHole[2];
        for (unsigned iCombination = 0; iCombination < cCombinations; ++iCombination) {
            unsigned char abSeq[4] = {static_cast<unsigned char>(b), 0, 0, 0};
            unsigned iRest = iCombination;
            for (size_t k = 0; k < cNeed; ++k) {
                int16_t v = ab[i + 1 + k];
                if (aiHole[k] == iHoleNoBreak) {
                    v = 0xA0;
                } else if (aiHole[k] == iHoleLost) {
                    const unsigned iValue = iRest % acValues[k];
                    iRest /= acValues[k];
                    v = static_cast<int16_t>(pLost ? pLost[iValue] : 0x80 + iValue);
                }
                abSeq[k + 1] = static_cast<unsigned char>(v);
            }
            char32_t c;
            if (DecodeUtf8(abSeq, abSeq + cNeed + 1, &c) != cNeed + 1)
                continue;
            if (fDamaged && !Plausible(c))
                continue;
            pChoices->push_back({c, ClassOf(c)});
        }
        if (pChoices->size() == place.iFirst)
            pChoices->push_back({0xFFFD, iBoundaryClass});  // nothing fits: the mark stays
        place.cChoices = static_cast<uint8_t>(pChoices->size() - place.iFirst);
        place.fDamaged = fDamaged;
        if (!fDamaged && place.cChoices != 1)
            return false;
        *pcHoles += fDamaged;
        pPlaces->push_back(place);
        i += cNeed + 1;
    }
    return true;
}

constexpr int32_t iUnsure = -1;

// A place of a word: a Russian letter, or a damaged character that can be
// one.
bool IsWordPlace(const Place &place, const std::vector<Choice> &choices)
{
    for (uint32_t k = place.iFirst; k < place.iFirst + place.cChoices; ++k)
        if (choices[k].iClass != iBoundaryClass)
            return true;
    return false;
}

int32_t WordScore(const std::string &sWord)
{
    const RussianWord *pWord = FindRussianWord(sWord.c_str());
    return pWord ? pWord->iScore : iLostUnknownWord;
}

// The places [iFirst, iEnd) are a word with damaged letters: every way of
// reading it is scored by its letter pairs and as a word of the corpus, and
// the best wins where it wins clearly.
void ChooseWord(const std::vector<Place> &places, const std::vector<Choice> &choices, size_t iFirst, size_t iEnd,
                bool fLatin1, uint32_t *pcStepsLeft, std::vector<int32_t> *paiChosen)
{
    const int32_t iMargin = fLatin1 ? iLostMarginLatin1 : iLostMargin;
    uint32_t cWays = 1;
    for (size_t i = iFirst; i < iEnd && cWays <= cLostMaxWays; ++i)
        if (places[i].fDamaged) {
            uint32_t cLetters = 0;
            for (uint32_t k = places[i].iFirst; k < places[i].iFirst + places[i].cChoices; ++k)
                cLetters += choices[k].iClass != iBoundaryClass;
            cWays *= cLetters;
        }
    const uint64_t cSteps = static_cast<uint64_t>(cWays) * (iEnd - iFirst);
    if (cWays < 2)
        return;
    if (cWays > cLostMaxWays || cSteps > *pcStepsLeft) {
        if (fLatin1)
            for (size_t i = iFirst; i < iEnd; ++i)
                if (places[i].fDamaged)
                    (*paiChosen)[i] = iUnsure;
        return;
    }
    *pcStepsLeft -= static_cast<uint32_t>(cSteps);
    std::vector<int32_t> aiWay(iEnd - iFirst), aiBest, aiSecond;
    int32_t iBest = INT32_MIN, iSecond = INT32_MIN;
    bool fBestIsWord = false;
    std::string sWord;
    for (uint32_t iWay = 0; iWay < cWays; ++iWay) {
        uint32_t iRest = iWay;
        sWord.clear();
        int32_t iScore = 0;
        unsigned iPrev = iBoundaryClass;
        for (size_t i = iFirst; i < iEnd; ++i) {
            const Place &place = places[i];
            uint32_t k = place.iFirst;
            if (place.fDamaged) {
                // The iRest % cLetters-th letter among the choices.
                uint32_t cLetters = 0;
                for (uint32_t j = place.iFirst; j < place.iFirst + place.cChoices; ++j)
                    cLetters += choices[j].iClass != iBoundaryClass;
                uint32_t iPick = iRest % cLetters;
                iRest /= cLetters;
                for (k = place.iFirst; choices[k].iClass == iBoundaryClass || iPick--; ++k) {
                }
            }
            aiWay[i - iFirst] = static_cast<int32_t>(k);
            iScore += aiPairScore[iPrev][choices[k].iClass];
            iPrev = choices[k].iClass;
            repair::AppendUtf8(&sWord, SmallRussianLetter(choices[k].c));
        }
        const int32_t iWord = WordScore(sWord);
        iScore += aiPairScore[iPrev][iBoundaryClass] + iWord;
        if (iScore > iBest) {
            iSecond = iBest, aiSecond.swap(aiBest);
            iBest = iScore, aiBest = aiWay;
            fBestIsWord = iWord != iLostUnknownWord;
        } else if (iScore > iSecond) {
            iSecond = iScore, aiSecond = aiWay;
        }
    }
    for (size_t i = iFirst; i < iEnd; ++i) {
        if (!places[i].fDamaged)
            continue;
        const bool fClear = (iBest - iSecond >= iMargin || aiBest[i - iFirst] == aiSecond[i - iFirst]) &&
                            !(fLatin1 && !fBestIsWord && cWays > cLostLatin1GuessWays);
        (*paiChosen)[i] = fClear ? aiBest[i - iFirst] : iUnsure;
    }
}

}  // namespace

uint8_t RepairLostBytesLine(const unsigned char *pLine, size_t cb, std::string *psOut)
{
    // A lost byte shows as U+FFFD, or as "?" or a blank right after "Ð" or
    // "Ñ", the lead bytes of Russian letters.
    bool fHole = false;
    for (size_t i = 0; i + 2 < cb && !fHole; ++i)
        fHole = (pLine[i] == 0xEF && pLine[i + 1] == 0xBF && pLine[i + 2] == 0xBD) ||
                (pLine[i] == 0xC3 && (pLine[i + 1] == 0x90 || pLine[i + 1] == 0x91) &&
                 (pLine[i + 2] == '?' || pLine[i + 2] == ' '));
    if (!fHole)
        return 0;
    std::vector<int16_t> ab;
    // Windows-1252 shows the bytes 0x80-0x9F it defines; text that shows
    // none of them was read as ISO-8859-1, whose C1 bytes were all lost.
    bool fLatin1 = false;
    if (ReadingBytes(pLine, cb, PAGE_WINDOWS1252, &ab)) {
        fLatin1 = true;
        for (int16_t b : ab)
            fLatin1 &= !(b >= 0x80 && b <= 0x9F);
    } else if (!ReadingBytes(pLine, cb, PAGE_ISO88591, &ab)) {
        return 0;
    } else {
        fLatin1 = true;
    }
    std::vector<Place> places;
    std::vector<Choice> choices;
    uint32_t cHoles;
    if (!DecodeWithHoles(ab, fLatin1, &places, &choices, &cHoles) || cHoles == 0)
        return 0;

    // The best path into and out of every choice.
    const size_t cChoices = choices.size();
    std::vector<int32_t> aiInto(cChoices), aiOut(cChoices);
    const size_t cPlaces = places.size();
    for (size_t i = 0; i < cPlaces; ++i) {
        const Place &place = places[i];
        for (uint32_t k = place.iFirst; k < place.iFirst + place.cChoices; ++k) {
            int32_t iBest = INT32_MIN;
            if (i == 0) {
                iBest = Step(iBoundaryClass, choices[k].iClass);
            } else {
                const Place &prev = places[i - 1];
                for (uint32_t j = prev.iFirst; j < prev.iFirst + prev.cChoices; ++j) {
                    const int32_t iScore = aiInto[j] + Step(choices[j].iClass, choices[k].iClass);
                    iBest = iScore > iBest ? iScore : iBest;
                }
            }
            aiInto[k] = iBest;
        }
    }
    for (size_t i = cPlaces; i-- > 0;) {
        const Place &place = places[i];
        for (uint32_t k = place.iFirst; k < place.iFirst + place.cChoices; ++k) {
            int32_t iBest = INT32_MIN;
            if (i + 1 == cPlaces) {
                iBest = Step(choices[k].iClass, iBoundaryClass);
            } else {
                const Place &next = places[i + 1];
                for (uint32_t j = next.iFirst; j < next.iFirst + next.cChoices; ++j) {
                    const int32_t iScore = aiOut[j] + Step(choices[k].iClass, choices[j].iClass);
                    iBest = iScore > iBest ? iScore : iBest;
                }
            }
            aiOut[k] = iBest;
        }
    }

    // Each damaged character: its best choice by the letter pairs over the
    // line, when clearly best.
    std::vector<int32_t> aiChosen(cPlaces, iUnsure);
    for (size_t i = 0; i < cPlaces; ++i) {
        const Place &place = places[i];
        int32_t iBest = INT32_MIN, iSecond = INT32_MIN;
        for (uint32_t k = place.iFirst; k < place.iFirst + place.cChoices; ++k) {
            const int32_t iScore = aiInto[k] + aiOut[k];
            if (iScore > iBest) {
                iSecond = iBest, iBest = iScore, aiChosen[i] = static_cast<int32_t>(k);
            } else if (iScore > iSecond) {
                iSecond = iScore;
            }
        }
        if (place.cChoices > 1 && iBest - iSecond < iLostMargin)
            aiChosen[i] = iUnsure;
    }
    // A word with few ways to read it: the way that is a word of the corpus
    // (the likelier one), where the pairs alone may not tell.
    uint32_t cStepsLeft = cLostLineSteps;
    for (size_t i = 0; i < cPlaces;) {
        if (!IsWordPlace(places[i], choices)) {
            ++i;
            continue;
        }
        size_t iEnd = i;
        while (iEnd < cPlaces && IsWordPlace(places[iEnd], choices))
            ++iEnd;
        ChooseWord(places, choices, i, iEnd, fLatin1, &cStepsLeft, &aiChosen);
        i = iEnd;
    }
    std::string sOut;
    sOut.reserve(cb);
    RepairTally tally;
    bool fUnsure = false;
    for (size_t i = 0; i < cPlaces; ++i) {
        const char32_t c = aiChosen[i] == iUnsure ? 0xFFFD : choices[static_cast<size_t>(aiChosen[i])].c;
        if (c == 0xFFFD)
            fUnsure = true;
        else
            tally.Feed(c);
        repair::AppendUtf8(&sOut, c);
    }
    tally.Finish();
    if (tally.cLetters < cLostMinLetters || tally.cJunk * cLostLettersPerJunk > tally.cLetters ||
        tally.iScore < iLostGoodPerLetter * static_cast<int32_t>(tally.cLetters))
        return 0;
    if (psOut)
        psOut->append(sOut);
    return static_cast<uint8_t>((fLatin1 ? bBeyondLostLatin1 : bBeyondLost1252) | (fUnsure ? bBeyondLostUnsure : 0));
}
