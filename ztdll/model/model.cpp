#include "ztdll/model/model.h"

#include <algorithm>
#include <cstring>

// clang-format off
#include "ztdll/model/russian.inc"
#include "ztdll/model/english.inc"
#include "ztdll/model/russian_words.inc"
// clang-format on

const size_t cRussianWords = sizeof aRussianWords / sizeof aRussianWords[0];

const RussianWord *FindRussianWord(const char *psz)
{
    const RussianWord *pEnd = aRussianWords + cRussianWords;
    const RussianWord *p = std::lower_bound(aRussianWords, pEnd, psz, [](const RussianWord &word, const char *pszKey) {
        return std::strcmp(word.psz, pszKey) < 0;
    });
    return p != pEnd && std::strcmp(p->psz, psz) == 0 ? p : nullptr;
}
