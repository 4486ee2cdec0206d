// Repair of Russian text that went through one or more wrong decodings: UTF-8
// or 8-bit bytes that some program read in the wrong single-byte code page
// and showed or saved as Unicode ("РџСЂРёРІРµС‚" for "Привет").
//
// Nothing is repaired on letters alone: the text as it stands must show signs
// that correct text does not have (repair/evidence.h), and the undone text
// must lose them and read as Russian by a clear margin. A difference in letter
// case alone is never a repair. Text in other languages, Cyrillic or not,
// comes out byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One wrong reading: text in fUtf8 ? UTF-8 : page iTrue whose bytes were
// read as page iRead. Pages are FullPage values of core/codepages.h.
struct RepairLayer {
    bool fUtf8;
    uint8_t iTrue;
    uint8_t iRead;
};

// The readings undone, the last one that happened first.
constexpr unsigned cMaxRepairLayers = 2;
struct RepairChain {
    uint8_t cLayers = 0;
    RepairLayer aLayers[cMaxRepairLayers] = {};
    bool fByLine = false;  // some lines only, each as it fits best (aLayers: the first)
    uint8_t bBeyond = 0;   // repairs beyond code pages in some lines (bBeyond... of repair/beyond.h)
};

// The chain that undoes the wrong readings behind a sample of a text: UTF-8,
// or with iSourcePage the bytes of that full page; fCut when the text goes on
// past the sample. No layers when the sample shows no sign of a wrong reading
// or no reading clearly takes them away.
// *pVerdict, when given, says how the undone text reads: the signs it keeps
// and its score, which compare chains found in readings of the same bytes.
struct RepairVerdict {
    uint32_t cOddLeft = UINT32_MAX;
    int32_t iScore = INT32_MIN;
};
RepairChain FindRepairChain(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage = -1,
                            RepairVerdict *pVerdict = nullptr);
// Whether verdict a is a better repair than b.
inline bool IsBetterRepair(const RepairVerdict &a, const RepairVerdict &b)
{
    return a.cOddLeft < b.cOddLeft || (a.cOddLeft == b.cOddLeft && a.iScore > b.iScore);
}

// Whether the text (UTF-8, or a page's bytes) shows signs of a wrong reading.
bool ReadingShowsSigns(const unsigned char *pb, size_t cb, int iSourcePage = -1);
// The verdict on the text as it reads (UTF-8, or a page's bytes): what a
// chain found in a reading of the same bytes through another page must beat.
RepairVerdict ReadingVerdict(const unsigned char *pb, size_t cb, bool fCut, int iSourcePage = -1);

// The chain for one line of a text whose sample gave docChain: docChain where
// it serves the line (it fits and reads better), else the line's own when the
// line shows signs, else none.
RepairChain ChainForLine(const RepairChain &docChain, const unsigned char *pb, size_t cb, int iSourcePage = -1);

// Appends the line undone by the chain as UTF-8 (the line itself, decoded,
// for no layers), then undoes what signs are left, a chain at a time, so
// that one pass undoes every layer found. Returns whether anything changed.
// fBeyond: a UTF-8 line no chain serves may also be repaired beyond code
// pages (repair/beyond.h).
bool RepairLineInto(const RepairChain &chain, const unsigned char *pb, size_t cb, int iSourcePage, std::string &sOut,
                    RepairChain *pUsed, bool fBeyond = true);
// The repair of one line of a text whose sample gave docChain: exactly
// RepairLineInto(ChainForLine(docChain, ...), ...), with what the two would
// each read of the line read once.
bool RepairLine(const RepairChain &docChain, const unsigned char *pb, size_t cb, int iSourcePage, std::string &sOut,
                RepairChain *pUsed, bool fBeyond = true);

// The sample of a text that its chain is found on: from a little before its
// first non-ASCII byte, ended at a line end where one is near. *poff is
// where it starts; returns its length.
size_t RepairSampleOf(const unsigned char *pb, size_t cb, size_t *poff);

// cb bytes of UTF-8 with no NUL. True when something was repaired: *psOut
// then holds the whole repaired text and *pChain what was undone. Correct
// text, Russian or not, is left alone (false). *poffInvalid, when given, is
// set to the offset of the first invalid sequence (cb when none): invalid
// text is never repaired.
bool RepairUtf8(const char *pText, size_t cb, std::string *psOut, RepairChain *pChain,
                size_t *poffInvalid = nullptr);

// The same decision for the worker's buffer, without heap and in place: when
// the text is mojibake, writes the repaired text as CP866 through the
// published mapping (close characters for what CP866 lacks), sets *pcch and
// returns true. The CP866 text is never longer than the text it replaces.
// iSourcePage: the text is the bytes of that full page, not UTF-8.
bool RepairToCp866InPlace(char *pText, size_t *pcch, int iSourcePage, RepairChain *pChain);

// "UTF-8 read as Windows-1251, twice"; "nothing to repair" for no layers
// and nothing beyond them.
std::string DescribeChain(const RepairChain &chain);

// The offset of the first invalid UTF-8 sequence, or cb when there is none.
size_t FindInvalidUtf8(const char *pText, size_t cb);
