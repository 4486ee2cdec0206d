// The Auto decision: whether a text is to be repaired, recoded from the code
// page it is in, or left exactly as it is. The one place that asks both the
// detector and the repair; the worker's call, the command line's Auto forms
// and the window's Auto page all decide here.
#pragma once
#include <cstddef>
#include <cstdint>

// The worker's call: recode the text of *pcch bytes in place into CP866.
// Never writes past pszText[*pcch + 14]; no heap allocation; small frame.
// *pcch is set to the new length (UTF-8 input gets shorter). Returns what
// was done, a DetectOutcome.
uint8_t DetectAndRecodeInPlace(char *pszText, uint32_t *pcch);

// Repairs the worker's text in place when it is mojibake: UTF-8 into CP866,
// 8-bit text as CP866 text; *pcch is set when it repaired.
bool RepairInPlace(char *pText, size_t cch, uint32_t *pcch);

// The window's Auto page on the desktop's own text: cb bytes at pIn (UTF-8,
// or 8-bit bytes where they are not valid UTF-8), no NUL among them. When the
// text is to change, writes the new text as UTF-8 at pOut (room for
// 3 * cb + 4 bytes), its NUL after it, sets *pcb to its length and returns
// true; false when the text is to be left exactly as it is.
constexpr size_t DesktopAutoRoom(size_t cb) { return 3 * cb + 4; }
bool DecideDesktopText(const char *pIn, uint32_t *pcb, char *pOut);
