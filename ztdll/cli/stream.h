// The command line's conversions, streamed: the input read and the output
// written in pieces, each piece converted by the job's own step (see
// stream_steps.h for where pieces are cut), so that memory stays bounded
// whatever the size and the output is that of the step over the whole text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ztdll/cli/io.h"
#include "ztdll/cli/pairs.h"

// What a conversion found, for callers that convert many inputs or say what
// was done with each.
struct CliReport {
    uint8_t bForm = 0;   // Auto: the form the input was found in (a detector's answer)
    bool fLeft = false;  // the output is the input as it came: nothing needed changing
    bool fComplete = false;  // the output is whole although the exit code is not 0
    bool fAlready = false;   // in place: the text is in the target already; nothing was written
    std::string sRepaired;   // --repair: what was undone ("UTF-8 read as Windows-1251"), empty when nothing
};

// Each writes into an output the caller opened (CliOpenOutput), which the
// caller commits on 0 and drops otherwise. fStrict: a character the target
// cannot hold is an error, not a stand-in. Returns the exit code after any
// message.
int StreamConversion(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict);

// INPUT to OUTPUT (null or "-" for the standard streams) by the pair, Auto
// or not, the output committed only when complete. The exit code; text that
// reads as Russian in no code page is written as it came, with exit 1.
int ConvertFile(const CliPair &pair, const char *pszInput, const char *pszOutput, bool fStrict, bool fKeepInvalid);

// ICAO or GOST-B over UTF-8 text, in pieces (stream_schemes.cpp).
int StreamScheme(const CliPair &pair, CliInput *pIn, CliOutput *pOut);

// The bytes of input a piece holds (CliPieceSize) for the rest of an input and cbHeld bytes of it read already: no
// more than they need, so that a small file takes small buffers.
size_t CliPieceSize(const CliInput *pIn, size_t cbHeld = 0);

struct DetectResult;
// Auto: decides on a sample read first (ztdll/auto.h) and streams the text
// on as decided: recoded from the page it is in as --from that page would,
// or repaired line by line and then written in the pair's target, or left as
// it came. fKeepInvalid (?D): text that is invalid UTF-8 inside the sample
// after a valid start is written unchanged too. Text that reads as Russian in
// no code page is written as it came, with 0 and the report's form
// FORM_UNKNOWN: the caller says what that means.
int StreamDetected(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict, bool fKeepInvalid,
                   CliReport *pReport);
// The detector's answer for the input from a sample, which is read from it
// (at most a mebibyte, from the line of the first non-ASCII byte on);
// *pfWhole, when given, says whether the sample was the whole input. 0 or the
// exit code after the message (2 for a NUL in text that is no UTF-16).
int CliDetectSample(CliInput *pIn, DetectResult *pResult, bool *pfWhole = nullptr);
// The same with the Auto decision on that sample beside it.
struct AutoDecision;
int CliDecideSample(CliInput *pIn, AutoDecision *pDecision, DetectResult *pResult);

// The repair of one input into an output the caller opened, commits on 0 and
// drops otherwise; the report says whether the text was left as it came.
int RepairStream(CliInput *pIn, CliOutput *pOut, bool fVerbose, CliReport *pReport);
