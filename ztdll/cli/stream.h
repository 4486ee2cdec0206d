// The command line's conversions, streamed: the input read and the output
// written in pieces, each piece converted by the job's own step (see
// stream_steps.h for where pieces are cut), so that memory stays bounded
// whatever the size and the output is that of the step over the whole text.
#pragma once

#include "ztdll/cli/io.h"
#include "ztdll/cli/pairs.h"

// fStrict: a character the target cannot hold is an error, not a stand-in.
// Returns the exit code after any message.
int StreamConversion(const CliPair &pair, CliInput *pIn, const char *pszOutput, bool fStrict);

struct DetectResult;
// Detects the input's code page on a sample read ahead, then converts it as
// detected and on by the pair's step (fDetect). Text detected as UTF-8 is
// read whole, as the detector's repair of it needs. fKeepInvalid (?D): text
// that is invalid UTF-8 after a valid start is written unchanged too.
int StreamDetected(const CliPair &pair, CliInput *pIn, const char *pszOutput, bool fStrict, bool fKeepInvalid);
// The detector's answer for the input from a sample; the input then reads
// again from where it was; *pfWhole, when given, says whether the sample was
// the whole input. 0 or the exit code after the message.
int CliDetectSample(CliInput *pIn, DetectResult *pResult, bool *pfWhole = nullptr);
