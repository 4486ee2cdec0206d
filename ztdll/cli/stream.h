// The command line's conversions, streamed: the input read and the output
// written in pieces, each piece converted by the job's own step (see
// stream_steps.h for where pieces are cut), so that memory stays bounded
// whatever the size and the output is that of the step over the whole text.
#pragma once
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
    std::string sRepaired;   // --repair: what was undone ("UTF-8 read as Windows-1251"), empty when nothing
};

// Each writes into an output the caller opened (CliOpenOutput), which the
// caller commits on 0 and drops otherwise. fStrict: a character the target
// cannot hold is an error, not a stand-in. Returns the exit code after any
// message.
int StreamConversion(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict);

// --from Auto: recodes the text read from the input named pszInput in place
// into CP866 and sets *pcch; the caller goes on to the result form on
// iDetectRecoded. Any other result is the exit code: the text was left as it
// is and written unchanged to the output, or (invalid UTF-8, unless
// fKeepInvalid) nothing was written; standard error says which. Wrongly
// decoded text is repaired first, as the worker's call does.
constexpr int iDetectRecoded = -1;
int DetectForConversion(char *pszText, size_t *pcch, const char *pszInput, CliOutput *pOut, bool fKeepInvalid,
                        CliReport *pReport);

// INPUT to OUTPUT (null or "-" for the standard streams) by the pair, Auto
// or not, the output committed only when complete. The exit code; text that
// reads as Russian in no code page is written as it came, with exit 1.
int ConvertFile(const CliPair &pair, const char *pszInput, const char *pszOutput, bool fStrict, bool fKeepInvalid);

struct DetectResult;
// Detects the input's code page on a sample read ahead, then converts it as
// detected and on by the pair's step (fDetect). Text detected as UTF-8 is
// read whole, as the detector's repair of it needs. fKeepInvalid (?D): text
// that is invalid UTF-8 after a valid start is written unchanged too. Text
// that reads as Russian in no code page is written as it came, with 0 and
// the report's form FORM_UNKNOWN: the caller says what that means.
int StreamDetected(const CliPair &pair, CliInput *pIn, CliOutput *pOut, bool fStrict, bool fKeepInvalid,
                   CliReport *pReport);
// The detector's answer for the input from a sample; the input then reads
// again from where it was; *pfWhole, when given, says whether the sample was
// the whole input. 0 or the exit code after the message.
int CliDetectSample(CliInput *pIn, DetectResult *pResult, bool *pfWhole = nullptr);
