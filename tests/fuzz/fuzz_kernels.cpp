// Fuzzes every vector kernel the processor has against the scalar one: the
// UTF-8 import into CP866 and into each published page, their exports, the
// Base64, UUencode and Quoted-printable decoders, the byte tables and the
// run finder, each over its input in a block of exactly its size (in place
// where the routine may run so), so that a read or write past it is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/kernel.h"
#include "mime/mime.h"
#include "recode/map_bytes.h"

namespace {

// The outputs of one kernel over the input, in one string.
std::string RunAll(const uint8_t *pData, size_t cb)
{
    std::string sAll;
    auto add = [&sAll](const void *p, size_t n) {
        sAll.append(static_cast<const char *>(p), n);
        sAll += '|';
    };
    const char *pText = reinterpret_cast<const char *>(pData);
    std::vector<char> in(pText, pText + cb), out(3 * cb + 64);

    const Utf8Import cp866 = Utf8ToCp866(pText, cb, out.data());
    add(&cp866.fValid, 1);
    add(cp866.fValid ? out.data() : reinterpret_cast<const char *>(&cp866.offError),
        cp866.fValid ? cp866.cchOut : sizeof cp866.offError);
    const size_t cbExport = Cp866ToUtf8(pText, cb, out.data());
    add(out.data(), cbExport);
    for (unsigned iPage = 0; iPage < cFullPages; ++iPage) {
        std::vector<char> copy(in);  // in place
        const Utf8Import page = Utf8ToFullPage(iPage, copy.data(), cb, copy.data());
        add(&page.fValid, 1);
        add(&page.offError, sizeof page.offError);
        if (page.fValid) {
            add(copy.data(), page.cchOut);
            add(&page.cReplaced, sizeof page.cReplaced);
        }
        const size_t cbUtf8 = FullPageToUtf8(iPage, pData, cb, out.data());
        add(out.data(), cbUtf8);
    }

    // The decoders run on NUL-terminated text, in place.
    std::string sText(pText, strnlen(pText, cb));
    for (void (*pfnDecode)(const char *, char *) : {Base64Decode, UuDecode, QuotedDecode}) {
        std::vector<char> buffer(sText.begin(), sText.end());
        buffer.resize(sText.size() + 15);  // BUF_INPLACE: a group past the NUL
        pfnDecode(buffer.data(), buffer.data());
        add(buffer.data(), std::strlen(buffer.data()));
    }

    unsigned char abMap[256];
    bool afIn[256];
    for (int b = 0; b < 256; ++b) {
        abMap[b] = static_cast<unsigned char>(b < 0x80 && cb > 0 && pData[0] & 1 ? b : b * 167 + 13);
        afIn[b] = (b * 7 + (cb ? pData[0] : 0)) % 5 == 0;
    }
    std::vector<unsigned char> mapped(pData, pData + cb);
    MapBytes(mapped.data(), cb, abMap);
    add(mapped.data(), cb);
    const size_t cIn = CountBytesIn(pData, cb, MakeByteSet(afIn));
    add(&cIn, sizeof cIn);
    for (bool fEquals : {false, true}) {
        const size_t cchRun = PlainRunLength(pText, cb, fEquals);
        add(&cchRun, sizeof cchRun);
    }
    return sAll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    const Kernel best = BestKernel();
    ForceKernel(KERNEL_SCALAR);
    const std::string sScalar = RunAll(pData, cbData);
    for (int k = KERNEL_SSE4; k <= best; ++k) {
        ForceKernel(static_cast<Kernel>(k));
        if (RunAll(pData, cbData) != sScalar)
            std::abort();
    }
    ForceKernel(best);
    return 0;
}
