#include "ztdll/auto.h"

#include <cstring>
#include <string>

#include "core/codepages.h"
#include "core/forms.h"
#include "ztdll/detect/detect.h"
#include "ztdll/repair/repair.h"

namespace {

// The longest text the worker's call repairs when the detector reads it as
// Russian in no page; longer mojibake of two pages reads as CP866.
constexpr size_t cchShortRepair = 256;
// Fewer letters of two pages confused ("БНПРЭ" for "ворть") read as some
// Russian too often.
constexpr size_t cShortRepairMinLetters = 8;

size_t CountCp866Letters(const char *pText, size_t cch)
{
    size_t cLetters = 0;
    for (size_t i = 0; i < cch; ++i) {
        const unsigned char b = static_cast<unsigned char>(pText[i]);
        cLetters += (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1);
    }
    return cLetters;
}

}  // namespace

bool RepairInPlace(char *pText, size_t cch, uint32_t *pcch)
{
    RepairChain chain;
    if (RepairUtf8ToCp866InPlace(pText, &cch, &chain)) {
        *pcch = static_cast<uint32_t>(cch);
        return true;
    }
    if (FindInvalidUtf8(pText, cch) == cch)
        return false;
    // Only where the bytes are CP866 by the detector too: those of another
    // page are the detector's to read.
    DetectResult result;
    DetectForm(pText, cch, &result);
    if (result.bRepairRead)
        return false;
    *pcch = static_cast<uint32_t>(cch);  // one byte for one
    if (result.bForm == FORM_CYR866)
        return RepairCp866InPlace(pText, cch, &chain);
    // Short mojibake ("оПХБЕР, ЛХП") reads as Russian in no page: it is
    // repaired when the detector reads the repaired text as Russian, and
    // bytes that make no text stay as they are.
    char szCopy[cchShortRepair + 1];
    if (result.bForm != FORM_UNKNOWN || cch > cchShortRepair || CountCp866Letters(pText, cch) < cShortRepairMinLetters)
        return false;
    std::memcpy(szCopy, pText, cch);
    if (!RepairCp866InPlace(szCopy, cch, &chain))
        return false;
    DetectForm(szCopy, cch, &result);
    if (result.bForm != FORM_CYR866 || result.bRepairRead)
        return false;
    std::memcpy(pText, szCopy, cch);
    return true;
}


uint8_t DetectAndRecodeInPlace(char *pszText, uint32_t *pcch)
{
    if (!pszText || !pcch)
        return DETECT_LEFT_UNKNOWN;
    const size_t cch = strnlen(pszText, *pcch);
    if (RepairInPlace(pszText, cch, pcch))
        return DETECT_RECODED;
    DetectResult result;
    DetectForm(pszText, cch, &result);
    const DetectApplied applied = ApplyDetection(pszText, cch, result);
    *pcch = static_cast<uint32_t>(applied.cch);
    return applied.bOutcome;
}

namespace {

int FullPageOfForm(unsigned bForm)
{
    switch (bForm) {
    case FORM_CYR866: return PAGE_CP866;
    case FORM_WIN1251: return PAGE_WINDOWS1251;
    case FORM_KOI8R: return PAGE_KOI8R;
    case FORM_ISO: return PAGE_ISO88595;
    case FORM_MAC: return PAGE_MACCYRILLIC;
    default: return -1;
    }
}

}  // namespace

bool DecideDesktopText(const char *pIn, uint32_t *pcb, char *pOut)
{
    const size_t cb = *pcb;
    std::string sRepaired;
    RepairChain chain;
    size_t offInvalid = 0;
    if (RepairUtf8(pIn, cb, &sRepaired, &chain, &offInvalid)) {
        std::memcpy(pOut, sRepaired.data(), sRepaired.size());
        pOut[sRepaired.size()] = '\0';
        *pcb = static_cast<uint32_t>(sRepaired.size());
        return true;
    }
    if (offInvalid == cb)
        return false;
    // 8-bit bytes: read in the code page they are in.
    DetectResult result;
    DetectForm(pIn, cb, &result);
    const int iPage = result.bRepairRead ? -1 : FullPageOfForm(result.bForm);
    if (iPage < 0)
        return false;
    unsigned char *po = reinterpret_cast<unsigned char *>(pOut);
    for (size_t i = 0; i < cb; ++i) {
        const char32_t c = FullPageToUnicode(static_cast<unsigned>(iPage), static_cast<uint8_t>(pIn[i]));
        if (c < 0x80) {
            *po++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *po++ = static_cast<unsigned char>(0xC0 | c >> 6);
            *po++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *po++ = static_cast<unsigned char>(0xE0 | c >> 12);
            *po++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            *po++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    *po = '\0';
    *pcb = static_cast<uint32_t>(po - reinterpret_cast<unsigned char *>(pOut));
    return true;
}
