#include "ztdll/cli/pairs.h"

#include "core/codepages.h"
#include "core/forms.h"

namespace {

int FullPageOf(unsigned bForm)
{
    switch (bForm) {
    case FORM_WIN1251: return PAGE_WINDOWS1251;
    case FORM_KOI8R: return PAGE_KOI8R;
    case FORM_ISO: return PAGE_ISO88595;
    case FORM_MAC: return PAGE_MACCYRILLIC;
    default: return -1;
    }
}

}  // namespace

bool FindCliPair(unsigned bFrom, unsigned bTo, CliPair *pPair)
{
    *pPair = CliPair{};
    if (bFrom == FORM_EXTERNAL || bTo == FORM_EXTERNAL || bTo == FORM_AUTO || IsDetectorAnswer(bFrom) ||
        IsDetectorAnswer(bTo) || (bFrom == FORM_UTF8 && bTo == FORM_UTF8))
        return false;
    pPair->bFrom = static_cast<uint8_t>(bFrom);
    pPair->bTo = static_cast<uint8_t>(bTo);
    if (bFrom == FORM_ICAO || bFrom == FORM_GOSTB || bTo == FORM_ICAO || bTo == FORM_GOSTB) {
        // Schemes over Unicode text: from UTF-8, and GOST-B back to it.
        pPair->bScheme = static_cast<uint8_t>(bFrom == FORM_UTF8 ? bTo : bFrom);
        pPair->fToLatin = bFrom == FORM_UTF8;
        return pPair->fToLatin || (bFrom == FORM_GOSTB && bTo == FORM_UTF8);
    }
    pPair->fUtf8In = bFrom == FORM_UTF8;
    pPair->fUtf8Out = bTo == FORM_UTF8;
    const unsigned bSource = pPair->fUtf8In ? unsigned{FORM_CYR866} : bFrom;
    const unsigned bResult = pPair->fUtf8Out ? unsigned{FORM_CYR866} : bTo;

    if (bSource == FORM_AUTO) {
        // Detection leaves CP866; any other code page is one recoding further.
        if (!IsCodePageForm(bResult))
            return false;
        pPair->fDetect = true;
        if (bResult != FORM_CYR866)
            pPair->pRow = FindDispatchRow(MakeSelectionCode(FORM_CYR866, bResult));
        return true;
    }
    if (pPair->fUtf8In || pPair->fUtf8Out) {
        pPair->iFullPage = FullPageOf(pPair->fUtf8In ? bTo : bFrom);
        if (pPair->iFullPage >= 0)
            return true;
    }
    if (bSource == FORM_CYR866 && bResult == FORM_CYR866)
        return pPair->fUtf8In != pPair->fUtf8Out;  // the bridge alone
    pPair->pRow = FindDispatchRow(MakeSelectionCode(bSource, bResult));
    return pPair->pRow != nullptr;
}

namespace {

// External and the plain ASCII form have no pair here: the list leaves them out.
bool HasPair(unsigned bForm)
{
    for (unsigned i = 0; i < cFormNames; ++i) {
        CliPair pair;
        if (FindCliPair(bForm, aFormNames[i].bForm, &pair) || FindCliPair(aFormNames[i].bForm, bForm, &pair))
            return true;
    }
    return false;
}

}  // namespace

void PrintCliPairs(std::FILE *pFile)
{
    std::fputs("Forms (case does not matter; aliases after the name):\n", pFile);
    for (unsigned i = 0; i < cFormNames; ++i) {
        const FormName &form = aFormNames[i];
        if (!HasPair(form.bForm))
            continue;
        std::fprintf(pFile, form.apszAliases[0] ? "  %-11s" : "  %s", form.pszLabel);
        for (const char *const *ppsz = form.apszAliases; *ppsz; ++ppsz)
            std::fprintf(pFile, " %s", *ppsz);
        std::fputc('\n', pFile);
    }
    std::fputs("Pairs (--from FORM --to one of):\n", pFile);
    for (unsigned i = 0; i < cFormNames; ++i) {
        const FormName &from = aFormNames[i];
        bool fAny = false;
        for (unsigned j = 0; j < cFormNames; ++j) {
            CliPair pair;
            if (!FindCliPair(from.bForm, aFormNames[j].bForm, &pair))
                continue;
            std::fprintf(pFile, fAny ? " %s" : "  %-11s %s", fAny ? aFormNames[j].pszLabel : from.pszLabel,
                         aFormNames[j].pszLabel);
            fAny = true;
        }
        if (fAny)
            std::fputc('\n', pFile);
    }
}
