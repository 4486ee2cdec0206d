// The table of selection codes, kept once: for each code its work-buffer
// kind, its code ids and its conversion step. The program pairs each row with
// its worker body and adds the two rows that need the program itself
// (External 0x0101, and Auto 0x0102, which calls ZTmain); 0x0000 does nothing.
#pragma once
#include <cstdint>

#include "core/steps.h"

// Which worker body runs a row's step.
enum JobBody : uint8_t {
    JOB_RECODE,
    JOB_EBCDIC,
    JOB_MIME_ENCODE,
    JOB_MIME_DECODE,
    JOB_TEXT_TO_QUOTED,
    JOB_QUOTED_TO_TEXT,
    JOB_CYR_TO_LITERARY,
    JOB_LITERARY_TO_CYR,
    JOB_CYR_TO_VOLAPYUK,
    JOB_VOLAPYUK_TO_CYR,
    JOB_CYR_TO_TRANSLIT,
    JOB_TRANSLIT_TO_CYR,
};

struct DispatchRow {
    uint16_t usCode;
    uint16_t usSourceId;  // 0: not given
    uint16_t usResultId;  // 0: not given
    uint16_t usKind;      // WorkBufferKind
    JobBody job;
    PFNSTEP pfnStep;
};

extern const DispatchRow *const aDispatchRows;
extern const unsigned cDispatchRows;

// The row of a selection code, or null when the code is refused (902).
const DispatchRow *FindDispatchRow(uint16_t usCode);
