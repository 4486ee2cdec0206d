#include "core/dispatch.h"

#include <array>

#include "core/forms.h"
#include "core/workbuf.h"

namespace {

constexpr unsigned cFixedRows = 12;
constexpr unsigned cCodePageRows = 7 * 6;

constexpr std::array<DispatchRow, cFixedRows + cCodePageRows> MakeRows()
{
    std::array<DispatchRow, cFixedRows + cCodePageRows> aRows{{
        {0x090A, 0, CODE_UUENCODE, BUF_BASE64, JOB_MIME_ENCODE, MimeEncodeStep},
        {0x090B, 0, CODE_BASE64, BUF_BASE64, JOB_MIME_ENCODE, MimeEncodeStep},
        {0x090C, 0, 0, BUF_QUOTED, JOB_TEXT_TO_QUOTED, TextToQuotedStep},
        {0x0A09, CODE_UUENCODE, 0, BUF_INPLACE, JOB_MIME_DECODE, MimeDecodeStep},
        {0x0B09, CODE_BASE64, 0, BUF_INPLACE, JOB_MIME_DECODE, MimeDecodeStep},
        {0x0C09, 0, 0, BUF_INPLACE, JOB_QUOTED_TO_TEXT, QuotedToTextStep},
        {0x020D, CODE_CYR866, 0, BUF_TOLATIN, JOB_CYR_TO_LITERARY, CyrToLiteraryStep},
        {0x020E, CODE_CYR866, 0, BUF_TOLATIN, JOB_CYR_TO_VOLAPYUK, CyrToVolapyukStep},
        {0x020F, CODE_CYR866, 0, BUF_INPLACE, JOB_CYR_TO_TRANSLIT, CyrToTranslitStep},
        {0x0D02, 0, CODE_CYR866, BUF_FROMLATIN, JOB_LITERARY_TO_CYR, LiteraryToCyrStep},
        {0x0E02, 0, CODE_CYR866, BUF_FROMLATIN, JOB_VOLAPYUK_TO_CYR, VolapyukToCyrStep},
        {0x0F02, 0, CODE_CYR866, BUF_INPLACE, JOB_TRANSLIT_TO_CYR, TranslitToCyrStep},
    }};
    // The Manual page's rows, by rule: every ordered pair of two different code
    // pages; an EBCDIC result needs the EBCDIC job, every other pair recodes.
    unsigned i = cFixedRows;
    for (unsigned s = FORM_CYR866; s <= FORM_USER; ++s)
        for (unsigned r = FORM_CYR866; r <= FORM_USER; ++r)
            if (s != r)
                aRows[i++] = r == FORM_EBCDIC
                    ? DispatchRow{MakeSelectionCode(s, r), CodeIdOf(s), CodeIdOf(r), BUF_INPLACE, JOB_EBCDIC, EbcdicStep}
                    : DispatchRow{MakeSelectionCode(s, r), CodeIdOf(s), CodeIdOf(r), BUF_INPLACE, JOB_RECODE, RecodeStep};
    return aRows;
}

constexpr auto aRowsData = MakeRows();

}  // namespace

const DispatchRow *const aDispatchRows = aRowsData.data();
const unsigned cDispatchRows = aRowsData.size();

const DispatchRow *FindDispatchRow(uint16_t usCode)
{
    for (const DispatchRow &row : aRowsData)
        if (row.usCode == usCode)
            return &row;
    return nullptr;
}
