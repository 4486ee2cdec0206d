#include <cstring>

#include "recode/recode.h"

const char szCyrLookalikes[20] =
    "\x80\x82\x91\x85\x8D\x8A\x8C\x8E\x90\x92\x95\xA0\xE1\xA5\xAE\xE0\xA8\xE5\xE3";
const char szLatinLookalikes[20] = "ABCEHKMOPTXaceopuxy";

void LatinizeLookalikes(char *pszText)
{
    unsigned char abMap[256];
    for (int b = 0; b < 256; ++b)
        abMap[b] = static_cast<unsigned char>(b);
    // Backwards, so that the first pair in the list wins.
    for (int i = 18; i >= 0; --i)
        abMap[static_cast<unsigned char>(szCyrLookalikes[i])] = static_cast<unsigned char>(szLatinLookalikes[i]);
    unsigned char *pb = reinterpret_cast<unsigned char *>(pszText);
    const size_t cch = std::strlen(pszText);
    for (size_t i = 0; i < cch; ++i)
        pb[i] = abMap[pb[i]];
}

void FixEbcdicSpaces(char *pszText)
{
    for (char *pch = pszText; *pch; ++pch)
        if (*pch == '\x01' || *pch == ' ')
            *pch = '\x40';
}
