// Repair of Russian text that went through one or two wrong decodings: UTF-8
// or 8-bit bytes that some program read in the wrong single-byte code page
// and showed or saved as Unicode ("РџСЂРёРІРµС‚" for "Привет").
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
struct RepairChain {
    uint8_t cLayers = 0;
    RepairLayer aLayers[2] = {};
    bool fByLine = false;  // some lines only, each as it fits best (aLayers: the first)
    uint8_t bBeyond = 0;   // repairs beyond code pages in some lines (bBeyond... of repair/beyond.h)
};

// cb bytes of UTF-8 with no NUL. True when something was repaired: *psOut
// then holds the whole repaired text and *pChain what was undone. Correct
// text, Russian or not, is left alone (false). *poffInvalid, when given, is
// set to the offset of the first invalid sequence (cb when none): invalid
// text is never repaired.
bool RepairUtf8(const char *pText, size_t cb, std::string *psOut, RepairChain *pChain,
                size_t *poffInvalid = nullptr);

// The same decision for the worker's buffer, without heap and in place: when
// the whole text is mojibake under one chain, writes the repaired text as
// CP866 through the bridge, sets *pcch and returns true. The CP866 text is
// never longer than the UTF-8 it replaces.
bool RepairUtf8ToCp866InPlace(char *pText, size_t *pcch, RepairChain *pChain);

// The same for CP866 text that is Russian in one Cyrillic page read as
// another (as the window's Auto page gets "оПХБЕР" from the desktop): the
// text is rewritten in place, one byte for one, when that is what it is.
bool RepairCp866InPlace(char *pText, size_t cch, RepairChain *pChain);

// "UTF-8 read as Windows-1251, twice"; "nothing to repair" for no layers
// and nothing beyond them.
std::string DescribeChain(const RepairChain &chain);

// The offset of the first invalid UTF-8 sequence, or cb when there is none.
size_t FindInvalidUtf8(const char *pText, size_t cb);
