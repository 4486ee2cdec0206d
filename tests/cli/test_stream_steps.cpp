// The streamed steps in pieces down to a byte (the command line's smallest
// is 64, which the shell tests use) against each step over the whole text:
// every row on texts that put each kind of seam everywhere, and the cuts
// that went wrong once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/forms.h"
#include "core/workbuf.h"
#include "tests/support/support.h"
#include "ztdll/cli/stream_steps.h"

namespace {

std::string Whole(const DispatchRow &row, const std::string &s)
{
    const WorkBufferLayout layout = LayoutWorkBuffer(row.usKind, s.size());
    std::vector<char> ab(layout.cbBuffer);
    std::memcpy(ab.data() + layout.offSource, s.c_str(), s.size() + 1);
    row.pfnStep(row.usSourceId, row.usResultId, ab.data() + layout.offSource, ab.data());
    return ab.data();
}

int Append(void *pv, const char *p, size_t cb)
{
    static_cast<std::string *>(pv)->append(p, cb);
    return 0;
}

// The text given cchPiece bytes at a time, each piece after what the last left.
std::string Streamed(const DispatchRow &row, const std::string &s, size_t cchPiece)
{
    StepStream stream;
    EXPECT_EQ(OpenStepStream(&row, s.size() + 64, &stream), 0u);
    std::string sOut;
    std::vector<char> abPending;
    for (size_t off = 0;;) {
        const size_t cchMore = std::min(cchPiece, s.size() - off);
        abPending.insert(abPending.end(), s.begin() + off, s.begin() + off + cchMore);
        off += cchMore;
        const size_t cch = abPending.size();
        abPending.resize(cch + cchStreamSpare, '\x55');
        int iExit = 0;
        const size_t cchTaken = PutStepStream(&stream, abPending.data(), cch, off == s.size(), {Append, &sOut}, &iExit);
        abPending.resize(cch);
        abPending.erase(abPending.begin(), abPending.begin() + cchTaken);
        if (off == s.size())
            return sOut;
    }
}

TEST(StreamSteps, EveryRowInPiecesOfEverySmallSize)
{
    std::string sMixed;
    for (int i = 0; i < 40; ++i)
        sMixed += std::string("\xE0\xA3\x8F SCHsch =3D=\r\n<r><l>`M") + static_cast<char>(0x80 + i * 3) + "zh\r\n";
    for (unsigned i = 0; i < cDispatchRows; ++i) {
        const DispatchRow &row = aDispatchRows[i];
        if (row.usSourceId == CODE_USER || row.usResultId == CODE_USER)
            continue;  // USER.COD: the shell tests'
        // The text itself, and what the step's reverse makes of it, so that decoders see their own form.
        std::vector<std::string> aTexts = {sMixed};
        if (const DispatchRow *pReverse = FindDispatchRow(MakeSelectionCode(row.usResultId - 100, row.usSourceId - 100)))
            aTexts.push_back(Whole(*pReverse, sMixed));
        for (const std::string &s : aTexts) {
            const std::string sWant = Whole(row, s);
            for (size_t cchPiece = 1; cchPiece <= 12; ++cchPiece)
                ASSERT_EQ(Hex(Streamed(row, s, cchPiece)), Hex(sWant))
                    << "code " << std::hex << row.usCode << std::dec << ", pieces of " << cchPiece;
        }
    }
}

// A cut right after a UUencode length character decodes the group it
// promises from nothing: the piece after it must start before that character.
TEST(StreamSteps, UuencodeNeverCutAfterALengthCharacter)
{
    const DispatchRow &row = *FindDispatchRow(MakeSelectionCode(FORM_UUENCODE, FORM_TEXT));
    const std::string s = "\xA6\x9C" "1\x89\x22\x97" "1\xA6\x9C" "1\x89\x22\x97";
    for (size_t cchPiece = 1; cchPiece <= s.size(); ++cchPiece)
        EXPECT_EQ(Hex(Streamed(row, s, cchPiece)), Hex(Whole(row, s))) << "pieces of " << cchPiece;
}

}  // namespace
