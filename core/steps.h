// Conversion steps: what a worker does between "running" and "done".
//
// Each step takes the job's code ids and its work buffer laid out as the
// job's kind says (input at pszSource, output from pszResult) and returns
// the string id it reports, 0 for none. The program's worker bodies and the
// command line run these same functions.
#pragma once
#include <cstdint>

typedef uint32_t (*PFNSTEP)(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);

uint32_t RecodeStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t EbcdicStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t MimeEncodeStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t MimeDecodeStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t TextToQuotedStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t QuotedToTextStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t CyrToLiteraryStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t LiteraryToCyrStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t CyrToVolapyukStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t VolapyukToCyrStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t CyrToTranslitStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
uint32_t TranslitToCyrStep(uint16_t usSourceId, uint16_t usResultId, char *pszSource, char *pszResult);
