// Fuzzes the command line's streamed steps against the steps themselves:
// the first byte picks a selection code, the next four seed the piece
// sizes (down to one byte), the rest up to a NUL is the text. The text given
// in random pieces must give exactly what the step gives over the whole
// text in its own work buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/forms.h"
#include "core/workbuf.h"
#include "ztdll/cli/stream_steps.h"

namespace {

int Append(void *pv, const char *p, size_t cb)
{
    static_cast<std::string *>(pv)->append(p, cb);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    // USER.COD lives in the current directory; those rows are the shell tests'.
    const DispatchRow *apRows[64];
    unsigned cRows = 0;
    for (unsigned i = 0; i < cDispatchRows; ++i)
        if (aDispatchRows[i].usSourceId != CODE_USER && aDispatchRows[i].usResultId != CODE_USER)
            apRows[cRows++] = &aDispatchRows[i];
    if (cbData < 5)
        return 0;
    const DispatchRow &row = *apRows[pData[0] % cRows];
    uint32_t ulSeed;
    std::memcpy(&ulSeed, pData + 1, 4);
    const char *pText = reinterpret_cast<const char *>(pData + 5);
    const size_t cch = strnlen(pText, cbData - 5);

    const WorkBufferLayout layout = LayoutWorkBuffer(row.usKind, cch);
    std::vector<char> abWhole(layout.cbBuffer);
    char *pszSource = abWhole.data() + layout.offSource;
    std::memcpy(pszSource, pText, cch);
    pszSource[cch] = '\0';
    row.pfnStep(row.usSourceId, row.usResultId, pszSource, abWhole.data());
    const std::string sWhole = abWhole.data();

    StepStream stream;
    if (OpenStepStream(&row, cch + 64, &stream))
        std::abort();
    std::string sStreamed;
    std::vector<char> abPending;  // with the spare room the streamed steps may write into
    const StreamSink sink{Append, &sStreamed};
    std::mt19937 random(ulSeed);
    const unsigned cchMax = 1 + ulSeed % 97;
    size_t off = 0;
    for (;;) {
        const size_t cchMore = std::min<size_t>(cch - off, 1 + random() % cchMax);
        const size_t cchPending = abPending.size() - (abPending.empty() ? 0 : cchStreamSpare);
        abPending.resize(cchPending);
        abPending.insert(abPending.end(), pText + off, pText + off + cchMore);
        abPending.resize(abPending.size() + cchStreamSpare, '\x55');
        off += cchMore;
        const bool fEnd = off == cch;
        int iExit = 0;
        const size_t cchTaken =
            PutStepStream(&stream, abPending.data(), cchPending + cchMore, fEnd, sink, &iExit);
        abPending.erase(abPending.begin(), abPending.begin() + cchTaken);
        if (fEnd)
            break;
    }
    if (sStreamed != sWhole) {
        size_t i = 0;
        while (i < sStreamed.size() && i < sWhole.size() && sStreamed[i] == sWhole[i])
            ++i;
        std::fprintf(stderr, "code %04X: streamed %zu bytes, whole %zu, first difference at %zu\n", row.usCode,
                     sStreamed.size(), sWhole.size(), i);
        std::abort();
    }
    return 0;
}
