// The command line's conversions, streamed: the input read and the output
// written in pieces, each piece converted by the job's own step (see
// cli_stream_steps.h for where pieces are cut), so that memory stays bounded
// whatever the size and the output is that of the step over the whole text.
#pragma once

#include "ztdll/cli_io.h"
#include "ztdll/cli_pairs.h"

// fStrict: a character the target cannot hold is an error, not a stand-in.
// Returns the exit code after any message.
int StreamConversion(const CliPair &pair, CliInput *pIn, const char *pszOutput, bool fStrict);
