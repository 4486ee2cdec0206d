// The Auto decision: whether a text is to be repaired, recoded from the code
// page it is in, or left exactly as it is. The one place that asks both the
// detector and the repair; the worker's call, the command line's Auto forms
// and the window's Auto page all decide here, and alike.
//
// A text is the code page the detector names, recoded from it as an explicit
// --from would recode it; when that text shows the signs of a wrong reading
// that the repair undoes, it is the repaired text instead; Western text, text
// in another script and bytes that read as no text are left as they are.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ztdll/repair/repair.h"

enum AutoOutcome : uint8_t {
    AUTO_RECODED,       // the text is to be recoded (or repaired); ASCII needs nothing
    AUTO_LEFT_WESTERN,  // Western text (Windows-1252), left as it is
    AUTO_LEFT_FOREIGN,  // UTF-8 of another script, which CP866 cannot hold: left as it is
    AUTO_LEFT_UNKNOWN,  // no reading makes text of it: left as it is
    AUTO_LEFT_INVALID,  // UTF-8 by its start but invalid later: left as it is
};

struct AutoDecision {
    uint8_t bForm = 0;        // the form the bytes are in: a code page, FORM_UTF8, a wide
                              // form, or an answer (FORM_ASCII, FORM_WIN1252, FORM_UNKNOWN)
    uint8_t bOutcome = AUTO_RECODED;
    int iSourcePage = -1;     // the full page the repair reads the bytes through (-1: UTF-8)
    RepairChain chain;        // the text's wrong readings, as its sample shows them
    bool fRepair = false;     // some of the sample is repaired: the text goes through the repair
    uint8_t bUnsure = 0;      // left as unknown, though this page reads it as Russian, not surely
};

// Decides on the first cb bytes of a text (fCut: it goes on past them).
void DecideAuto(const char *pText, size_t cb, bool fCut, AutoDecision *pDecision);

// The worker's call: recode the text of *pcch bytes in place into CP866.
// Never writes past pszText[*pcch + 14]; no heap allocation; small frame.
// *pcch is set to the new length (UTF-8 input gets shorter). Returns what
// was done, an AutoOutcome.
uint8_t DetectAndRecodeInPlace(char *pszText, uint32_t *pcch);

// The window's Auto page on the desktop's own text: cb bytes at pIn (UTF-8,
// or 8-bit bytes where they are not valid UTF-8), no NUL among them. When the
// text is to change, writes the new text as UTF-8 at pOut (room for
// 3 * cb + 4 bytes), its NUL after it, sets *pcb to its length and returns
// true; false when the text is to be left exactly as it is.
constexpr size_t DesktopAutoRoom(size_t cb) { return 3 * cb + 4; }
bool DecideDesktopText(const char *pIn, uint32_t *pcb, char *pOut);
