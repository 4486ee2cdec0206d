/*
 * Puts text into the Cyrillic EBCDIC and holds the two repairs that go with it, look-alike letters
 * and spaces. Each repair can run as a pass of its own over a text; RecodeIntoEbcdic folds both
 * into the plan's composed table instead. The two ways share BuildLookalikeMap and FixEbcdicSpace,
 * so a change to either rule reaches both.
 */
#include <cstring>

#include "core/forms.h"
#include "recode/map_bytes.h"
#include "recode/recode.h"

// Pairs by index with the Latin list: 19 letters each, the NUL filling the twentieth byte.
const char szCyrLookalikes[20] =
    "\x80\x82\x91\x85\x8D\x8A\x8C\x8E\x90\x92\x95\xA0\xE1\xA5\xAE\xE0\xA8\xE5\xE3";
const char szLatinLookalikes[20] = "ABCEHKMOPTXaceopuxy";

namespace {

void BuildLookalikeMap(unsigned char abMap[256])
{
    for (int b = 0; b < 256; ++b)
        abMap[b] = static_cast<unsigned char>(b);
    // Backwards, so that the first pair in the list wins.
    for (int i = 18; i >= 0; --i)
        abMap[static_cast<unsigned char>(szCyrLookalikes[i])] = static_cast<unsigned char>(szLatinLookalikes[i]);
}

unsigned char FixEbcdicSpace(unsigned char b) { return b == 0x01 || b == 0x20 ? 0x40 : b; }

}  // namespace

void LatinizeLookalikes(char *pszText)
{
    unsigned char abMap[256];
    BuildLookalikeMap(abMap);
    MapBytes(reinterpret_cast<unsigned char *>(pszText), std::strlen(pszText), abMap);
}

void FixEbcdicSpaces(char *pszText)
{
    for (char *pch = pszText; *pch; ++pch)
        *pch = static_cast<char>(FixEbcdicSpace(static_cast<unsigned char>(*pch)));
}

uint32_t RecodeIntoEbcdic(uint16_t usSource, char *pszText)
{
    RecodePlan toCyr, toEbcdic;
    const uint32_t idError = PlanRecoding(usSource, CODE_CYR866, &toCyr);
    if (idError)
        return idError;
    // Both ids have built-in tables, so USER.COD is not read and no error can arise.
    PlanRecoding(CODE_CYR866, CODE_EBCDIC, &toEbcdic);
    unsigned char abLatin[256];
    BuildLookalikeMap(abLatin);
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = toCyr.abComposed[b];
        toCyr.abComposed[b] = c == 0 ? 0 : FixEbcdicSpace(toEbcdic.abComposed[abLatin[c]]);
    }
    ApplyRecoding(toCyr, pszText);
    return 0;
}
