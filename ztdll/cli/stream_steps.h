// A conversion step run over a text given in pieces, with the output of the
// step run over the whole text.
//
// Each piece is cut where the step carries nothing across, or where what it
// carries (a column, a Russian or Latin stretch, the length still due on a
// UUencode line) can be set again by a few bytes put before the next piece
// whose output is then dropped. The cuts, by step:
//   recodings, EBCDIC, Translit, Cyr866 -> Literary: anywhere (byte by byte);
//   Base64 / UUencode encoding: after whole lines of 57 / 45 bytes, the
//     trailer kept for the last piece;
//   Base64 decoding: at a group boundary; UUencode decoding: at a group or
//     line boundary, the length still due set again by a length character;
//   Quoted encoding: anywhere, the column set again by that many letters;
//   Quoted decoding: where no "=" before the cut starts an escape past it;
//   Literary -> Cyr866: after a byte that ends every Latin string it is in;
//   Cyr866 -> Volapyuk: anywhere, the stretch set again by one letter;
//   Volapyuk -> Cyr866: where no marker and no letter with its grave accent
//     is split, the stretch set again by its marker.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/dispatch.h"
#include "recode/recode.h"

enum StreamSeam : uint8_t {
    SEAM_ANY,
    SEAM_BASE64_ENCODE,
    SEAM_UU_ENCODE,
    SEAM_BASE64_DECODE,
    SEAM_UU_DECODE,
    SEAM_QUOTED_ENCODE,
    SEAM_QUOTED_DECODE,
    SEAM_LITERARY_DECODE,
    SEAM_VOLAPYUK_ENCODE,
    SEAM_VOLAPYUK_DECODE,
};

struct StreamSink {
    int (*pfnPut)(void *pv, const char *p, size_t cb);  // 0, or an exit code that ends the run
    void *pv;
};

struct StepStream {
    const DispatchRow *pRow = nullptr;
    StreamSeam seam = SEAM_ANY;
    bool fPlan = false;  // recodings run from a plan made once (USER.COD read once)
    RecodePlan plan{};
    std::vector<char> abWork;
    size_t cchPieceMax = 0;
    uint64_t offText = 0;  // step input taken so far
    uint32_t idError = 0;  // the step failed (USER.COD vanished): nothing more is converted
    bool fStopped = false;  // the whole text's result has ended: the rest is read, not converted
    bool fCut = false;      // ended by a 0 of the code table (USER.COD): at offCut, byte bCut
    uint64_t offCut = 0;
    unsigned char bCut = 0;
    bool fNul = false;      // a decoder's output holds a NUL, at offNul of it: the text cannot go on
    uint64_t offNul = 0;
    uint64_t cchEmitted = 0;  // output passed to the sink so far
    // What the step carries to the next piece.
    unsigned uColumn = 0;  // Quoted encoding
    int iStretch = 0;      // Volapyuk: 0 none yet, 1 Latin, 2 Russian
    bool fMidLine = false;  // UUencode decoding: inside a line ...
    unsigned uDue = 0;      // ... with this many bytes still due
    char *pAfter = nullptr;  // the spare bytes after a piece converted in place, and their values
    char abAfter[16];
};

// 0, or the step's message id (USER.COD cannot be read).
uint32_t OpenStepStream(const DispatchRow *pRow, size_t cchPieceMax, StepStream *pStream);

// Converts a prefix of the cch bytes at p (all of them with fEnd) and passes
// its output to the sink; returns the length of that prefix, which may be 0
// when a cut needs more text: the rest is given again with more text after
// it. cch must not exceed cchPieceMax. *piExit is set to the sink's code when
// it fails.
// The bytes given are spent: a step that works in place converts them there,
// and needs cchStreamSpare bytes of room after them (kept as they were).
constexpr size_t cchStreamSpare = 16;
size_t PutStepStream(StepStream *pStream, char *p, size_t cch, bool fEnd, const StreamSink &sink, int *piExit);
