#include "core/trimline.h"

#include <cstring>

void TrimLine(char *pszText)
{
    size_t cchLead = 0;
    while (pszText[cchLead] == ' ')
        ++cchLead;
    size_t cch = 0;
    while (static_cast<unsigned char>(pszText[cchLead + cch]) >= 0x20)
        ++cch;
    while (cch > 0 && pszText[cchLead + cch - 1] == ' ')
        --cch;
    std::memmove(pszText, pszText + cchLead, cch);
    pszText[cch] = '\0';
}
