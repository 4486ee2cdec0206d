// Fuzzes the command line's conversions against themselves: the same text
// read in pieces of one size and of another must give the same bytes and the
// same exit code. The first byte picks the pair (or --repair), the second
// the small piece size; the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/forms.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/pairs.h"
#include "ztdll/cli/stream.h"

namespace {

struct Mode {
    CliPair pair;
    bool fRepair;
};

const std::vector<Mode> &Modes()
{
    static const std::vector<Mode> modes = [] {
        std::vector<Mode> v;
        for (unsigned bFrom = FORM_CYR866; bFrom <= FORM_GOSTB; ++bFrom)
            for (unsigned bTo = FORM_CYR866; bTo <= FORM_GOSTB; ++bTo) {
                // USER.COD lives in the current directory; those pairs are the shell tests'.
                if (bFrom == FORM_USER || bTo == FORM_USER)
                    continue;
                Mode m{};
                if (FindCliPair(bFrom, bTo, &m.pair))
                    v.push_back(m);
            }
        Mode repair{};
        repair.fRepair = true;
        v.push_back(repair);
        return v;
    }();
    return modes;
}

struct Run {
    int iExit;
    std::string sOut;
};

Run Convert(const Mode &mode, const char *p, size_t cb, size_t cbPiece)
{
    setenv("QUENRICK_PIECE_SIZE", std::to_string(cbPiece).c_str(), 1);
    CliInput in;
    CliMemoryInput("fuzz", p, cb, &in);
    Run run{};
    CliOutput out;
    CliMemoryOutput("out", &run.sOut, &out);
    CliReport report;
    if (mode.fRepair)
        run.iExit = RepairStream(&in, &out, false, &report);
    else if (mode.pair.fDetect)
        run.iExit = StreamDetected(mode.pair, &in, &out, false, false, &report);
    else
        run.iExit = StreamConversion(mode.pair, &in, &out, false);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    if (cbData < 2)
        return 0;
    const std::vector<Mode> &modes = Modes();
    const Mode &mode = modes[pData[0] % modes.size()];
    const size_t cbSmall = 64 + pData[1] % 61;
    const char *pText = reinterpret_cast<const char *>(pData + 2);
    const size_t cb = cbData - 2;
    const Run whole = Convert(mode, pText, cb, 1u << 20);
    const Run pieces = Convert(mode, pText, cb, cbSmall);
    // What went out before an error depends on the pieces; the error does not.
    if (whole.iExit != pieces.iExit || (whole.iExit == 0 && whole.sOut != pieces.sOut)) {
        if (getenv("FUZZ_DEBUG"))
            fprintf(stderr, "mode from %u to %u repair %d detect %d small %zu exits %d %d\n", mode.pair.bFrom, mode.pair.bTo, mode.fRepair, mode.pair.fDetect, cbSmall, whole.iExit, pieces.iExit);
        std::abort();
    }
    return 0;
}
