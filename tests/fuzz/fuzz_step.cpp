// Fuzzes the conversion steps of one worker body (FUZZ_JOB): the first byte
// picks one of its selection codes, the rest up to a NUL is the text. The
// step runs in a buffer of exactly its kind's size with the input placed as
// the kind says, so a read past the input or a write past the buffer is
// caught; its output must equal the same step run with input and output in
// separate blocks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dispatch.h"
#include "core/workbuf.h"

namespace {

bool WritesInPlace(JobBody job)
{
    return job == JOB_RECODE || job == JOB_EBCDIC || job == JOB_CYR_TO_TRANSLIT || job == JOB_TRANSLIT_TO_CYR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    const DispatchRow *apRows[64];
    unsigned cRows = 0;
    for (unsigned i = 0; i < cDispatchRows; ++i)
        if (aDispatchRows[i].job == FUZZ_JOB)
            apRows[cRows++] = &aDispatchRows[i];
    if (cbData < 1 || cRows == 0)
        return 0;
    const DispatchRow &row = *apRows[pData[0] % cRows];
    const char *pText = reinterpret_cast<const char *>(pData + 1);
    const size_t cch = strnlen(pText, cbData - 1);

    const WorkBufferLayout layout = LayoutWorkBuffer(row.usKind, cch);
    char *pBuffer = static_cast<char *>(std::malloc(layout.cbBuffer));
    char *pszSource = pBuffer + layout.offSource;
    std::memcpy(pszSource, pText, cch);
    pszSource[cch] = '\0';
    row.pfnStep(row.usSourceId, row.usResultId, pszSource, pBuffer);
    if (!std::memchr(pBuffer, 0, layout.cbBuffer))
        std::abort();

    if (!WritesInPlace(row.job)) {
        char *pszInput = static_cast<char *>(std::malloc(cch + 1));
        char *pOutput = static_cast<char *>(std::malloc(layout.cbBuffer));
        std::memcpy(pszInput, pText, cch);
        pszInput[cch] = '\0';
        row.pfnStep(row.usSourceId, row.usResultId, pszInput, pOutput);
        if (std::strcmp(pOutput, pBuffer) != 0) {
            std::fprintf(stderr, "code %04X: the shared buffer gave another result than separate ones\n",
                         row.usCode);
            std::abort();
        }
        std::free(pOutput);
        std::free(pszInput);
    }
    std::free(pBuffer);
    return 0;
}
