// Text -> Quoted -> Text gives back every text without NUL, each step in the
// work-buffer layout of its job: the encoder in an exact BUF_QUOTED buffer
// with the input at its tail, the decoder in place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/workbuf.h"
#include "mime/mime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    const char *pText = reinterpret_cast<const char *>(pData);
    const size_t cch = strnlen(pText, cbData);

    const WorkBufferLayout layout = LayoutWorkBuffer(BUF_QUOTED, cch);
    char *pBuffer = static_cast<char *>(std::malloc(layout.cbBuffer));
    char *pszSource = pBuffer + layout.offSource;
    std::memcpy(pszSource, pText, cch);
    pszSource[cch] = '\0';
    QuotedEncode(pszSource, pBuffer);
    if (!std::memchr(pBuffer, 0, layout.cbBuffer))
        std::abort();

    QuotedDecode(pBuffer, pBuffer);
    if (std::strlen(pBuffer) != cch || std::memcmp(pBuffer, pText, cch) != 0) {
        std::fprintf(stderr, "a text of %zu bytes did not come back from Quoted-printable\n", cch);
        std::abort();
    }
    std::free(pBuffer);
    return 0;
}
