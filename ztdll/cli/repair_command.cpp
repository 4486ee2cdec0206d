// --repair: UTF-8 in, UTF-8 out, with the file rules of every conversion.
#include "ztdll/cli/repair_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/workbuf.h"
#include "ztdll/cli/io.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/repair.h"
#include "ztdll/repair/layers.h"

namespace {

int RepairUsage(const char *pszProblem)
{
    CliError("%s", pszProblem);
    std::fputs("Try 'quenrick --help'.\n", stderr);
    return 2;
}

// Correct text streams through: a first pass sees that the whole input is
// valid UTF-8 without NUL or any character a wrong reading leaves, that no
// line of it was typed in the wrong layout (whole lines are looked at, a
// piece at a time), and keeps the part the repair judges the text by (from
// a little before its first non-ASCII byte, a little more than the repair's
// sample); when that part needs nothing, neither does the text, as no line
// of it could be repaired alone. Anything else, and small input, goes the
// whole-text way.
constexpr size_t cbStreamFrom = 1u << 20;
constexpr size_t cbLeadIn = 64;
constexpr size_t cbJudged = cbLeadIn + 4096 + 8;
constexpr size_t cbPiece = 256u << 10;

struct PlainLook {
    uint64_t cbTaken = 0;
    bool fFallBack = false, fSeenHigh = false;
    std::string sTail;   // the last bytes before the first non-ASCII byte
    std::string sJudged;
};

// Where a piece may be cut: before a sequence that runs past its end.
size_t WholeCharacters(const char *p, size_t cb)
{
    size_t i = cb;
    while (i > 0 && cb - i < 3 && (static_cast<unsigned char>(p[i - 1]) & 0xC0) == 0x80)
        --i;
    if (i == 0)
        return cb;
    const unsigned char b = static_cast<unsigned char>(p[i - 1]);
    const size_t cbSequence = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return cb - (i - 1) < cbSequence ? i - 1 : cb;
}

long long LookPlain(void *pv, const char *p, size_t cb, bool fEnd)
{
    PlainLook &look = *static_cast<PlainLook *>(pv);
    size_t cbTake = fEnd ? cb : WholeCharacters(p, cb);
    if (!fEnd) {
        const void *pLineEnd = memrchr(p, '\n', cbTake);
        if (!pLineEnd && cb >= cbPiece) {
            look.fFallBack = true;  // a line longer than a piece
            return -1;
        }
        cbTake = pLineEnd ? static_cast<size_t>(static_cast<const char *>(pLineEnd) - p) + 1 : 0;
    }
    bool fJunk;
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(p);
    if ((look.cbTaken == 0 && cb >= 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF) ||
        repair::ScanUtf8(pb, cbTake, &fJunk) != cbTake || fJunk || std::memchr(p, 0, cbTake)) {
        look.fFallBack = true;
        return -1;
    }
    if (TextNeedsBeyondPages(pb, cbTake, false)) {
        look.fFallBack = true;
        return -1;
    }
    if (!look.fSeenHigh) {
        size_t iHigh = 0;
        while (iHigh < cbTake && pb[iHigh] < 0x80)
            ++iHigh;
        look.sTail.append(p, iHigh);
        if (look.sTail.size() > cbLeadIn)
            look.sTail.erase(0, look.sTail.size() - cbLeadIn);
        if (iHigh < cbTake) {
            look.fSeenHigh = true;
            look.sJudged = look.sTail;
            look.sJudged.append(p + iHigh, std::min(cbTake - iHigh, cbJudged));
        }
    } else if (look.sJudged.size() < cbJudged) {
        look.sJudged.append(p, std::min(cbTake, cbJudged - look.sJudged.size()));
    }
    look.cbTaken += cbTake;
    if (fEnd && look.cbTaken < cbStreamFrom) {
        look.fFallBack = true;
        return -1;
    }
    return static_cast<long long>(cbTake);
}

// 0 when the text streamed through, -1 when it must be read whole, or the
// exit code after the message.
int StreamPlain(CliInput *pIn, const char *pszOutput, bool fVerbose)
{
    std::vector<char> abPiece(cbPiece);
    PlainLook look;
    if (const int iExit = CliLookAhead(pIn, abPiece.data(), abPiece.size(), LookPlain, &look))
        return iExit;
    if (look.fFallBack)
        return -1;
    if (look.fSeenHigh) {
        look.sJudged.resize(WholeCharacters(look.sJudged.data(), look.sJudged.size()));
        std::string sRepaired;
        RepairChain chain;
        if (RepairUtf8(look.sJudged.data(), look.sJudged.size(), &sRepaired, &chain))
            return -1;
    }
    if (fVerbose)
        std::fprintf(stderr, "quenrick: %s\n", DescribeChain(RepairChain{}).c_str());
    CliOutput out;
    if (CliOpenOutput(pszOutput, &out))
        return 1;
    for (;;) {
        const long long cbGot = CliRead(pIn, abPiece.data(), abPiece.size());
        if (cbGot < 0 || CliWrite(&out, abPiece.data(), static_cast<size_t>(cbGot))) {
            CliAbortOutput(&out);
            return 1;
        }
        if (pIn->fEnd)
            break;
    }
    return CliCommitOutput(&out);
}

}  // namespace

int RepairCommand(bool fVerbose, int cFiles, char **ppszFiles, const char *pszOutput)
{
    if (cFiles > 2 || (cFiles > 1 && pszOutput))
        return RepairUsage("too many files: give at most INPUT and OUTPUT");
    const char *apszFiles[2] = {cFiles > 0 ? ppszFiles[0] : nullptr, cFiles > 1 ? ppszFiles[1] : pszOutput};

    CliInput in;
    if (CliOpenInput(apszFiles[0], &in))
        return 1;
    const int iStreamed = StreamPlain(&in, apszFiles[1], fVerbose);
    if (iStreamed >= 0) {
        CliCloseInput(&in);
        return iStreamed;
    }
    CliText text;
    const int iRead = CliReadInput(&in, &text, BUF_INPLACE);
    CliCloseInput(&in);
    if (iRead)
        return iRead;
    std::string sRepaired;
    RepairChain chain;
    size_t offInvalid;
    const bool fRepaired = RepairUtf8(text.pszSource, text.cch, &sRepaired, &chain, &offInvalid);
    if (offInvalid != text.cch) {
        CliError("%s is not valid UTF-8 at byte offset %zu", CliDisplayName(apszFiles[0], false), offInvalid);
        CliFreeText(&text);
        return 1;
    }
    if (fVerbose)
        std::fprintf(stderr, "quenrick: %s\n", DescribeChain(chain).c_str());
    const int iExit = fRepaired ? CliWriteText(apszFiles[1], sRepaired.data(), sRepaired.size(), false)
                                : CliWriteText(apszFiles[1], text.pszSource, text.cch, false);
    CliFreeText(&text);
    return iExit;
}

void PrintRepairChain(const char *pText, size_t cch)
{
    std::string sRepaired;
    RepairChain chain;
    if (RepairUtf8(pText, cch, &sRepaired, &chain))
        std::printf("\trepair\t%s\n", DescribeChain(chain).c_str());
}
