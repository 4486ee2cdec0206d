#include "core/steps.h"

#include <cstring>

#include "core/forms.h"
#include "mime/mime.h"
#include "recode/recode.h"
#include "translit/translit.h"

uint32_t RecodeStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *)
{
    return RecodeText(usSourceId, usResultId, pszSource);
}

// Into CP866, look-alikes made Latin, into EBCDIC, spaces fixed: the four
// steps are composed into one table.
uint32_t EbcdicStep(uint16_t usSourceId, uint16_t, char *pszSource, char *)
{
    return RecodeIntoEbcdic(usSourceId, pszSource);
}

uint32_t MimeEncodeStep(uint16_t, uint16_t usResultId, char *pszSource, char *pszResult)
{
    if (usResultId == CODE_UUENCODE)
        UuEncode(pszSource, pszResult);
    else if (usResultId == CODE_BASE64)
        Base64Encode(pszSource, pszResult);
    return 0;
}

uint32_t MimeDecodeStep(uint16_t usSourceId, uint16_t, char *pszSource, char *pszResult)
{
    if (usSourceId == CODE_UUENCODE)
        UuDecode(pszSource, pszResult);
    else if (usSourceId == CODE_BASE64)
        Base64Decode(pszSource, pszResult);
    return 0;
}

uint32_t TextToQuotedStep(uint16_t, uint16_t, char *pszSource, char *pszResult)
{
    QuotedEncode(pszSource, pszResult);
    return 0;
}

uint32_t QuotedToTextStep(uint16_t, uint16_t, char *pszSource, char *pszResult)
{
    QuotedDecode(pszSource, pszResult);
    return 0;
}

namespace {

typedef void (*PFNCONVERT)(const char *pszText, char *pszOut);

// Cyrillic to Latin: a failed recoding delivers the untouched text.
uint32_t CyrToLatin(uint16_t usSourceId, char *pszSource, char *pszResult, PFNCONVERT pfnConvert)
{
    const uint32_t idError = RecodeText(usSourceId, CODE_CYR866, pszSource);
    if (idError) {
        std::memmove(pszResult, pszSource, std::strlen(pszSource) + 1);
        return idError;
    }
    pfnConvert(pszSource, pszResult);
    return 0;
}

uint32_t LatinToCyr(uint16_t usResultId, char *pszSource, char *pszResult, PFNCONVERT pfnConvert)
{
    pfnConvert(pszSource, pszResult);
    return RecodeText(CODE_CYR866, usResultId, pszResult);
}

}  // namespace

uint32_t CyrToLiteraryStep(uint16_t usSourceId, uint16_t, char *pszSource, char *pszResult)
{
    return CyrToLatin(usSourceId, pszSource, pszResult, CyrToLiterary);
}

uint32_t LiteraryToCyrStep(uint16_t, uint16_t usResultId, char *pszSource, char *pszResult)
{
    return LatinToCyr(usResultId, pszSource, pszResult, LiteraryToCyr);
}

uint32_t CyrToVolapyukStep(uint16_t usSourceId, uint16_t, char *pszSource, char *pszResult)
{
    return CyrToLatin(usSourceId, pszSource, pszResult, CyrToVolapyuk);
}

uint32_t VolapyukToCyrStep(uint16_t, uint16_t usResultId, char *pszSource, char *pszResult)
{
    return LatinToCyr(usResultId, pszSource, pszResult, VolapyukToCyr);
}

uint32_t CyrToTranslitStep(uint16_t usSourceId, uint16_t, char *pszSource, char *)
{
    const uint32_t idError = RecodeText(usSourceId, CODE_KOI8R, pszSource);
    if (idError)
        return idError;
    Koi8ToTranslit(pszSource);
    return 0;
}

uint32_t TranslitToCyrStep(uint16_t, uint16_t usResultId, char *pszSource, char *)
{
    TranslitToKoi8(pszSource);
    return RecodeText(CODE_KOI8R, usResultId, pszSource);
}
