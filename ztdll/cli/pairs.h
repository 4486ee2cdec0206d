// Which pairs of forms the command line converts, derived from the dispatch
// table: UTF-8 stands wherever Cyr866 stands, Auto detects the source first;
// between UTF-8 and Windows-1251, KOI8-R, ISO-8859-5 or Macintosh the whole
// published page is used instead, so that nothing the page holds is lost.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/dispatch.h"

struct CliPair {
    const DispatchRow *pRow = nullptr;  // the step to run; null: nothing beyond the bridge
    bool fDetect = false;               // detect the source code page first
    bool fUtf8In = false;
    bool fUtf8Out = false;
    int iFullPage = -1;                 // a FullPage: UTF-8 read into it or written from it, no step
    uint8_t bFrom = 0, bTo = 0;         // the forms asked for
    uint8_t bScheme = 0;                // ICAO or GOST-B over UTF-8 text, no step ...
    bool fToLatin = false;              // ... from Cyrillic to Latin letters, or back
};

bool FindCliPair(unsigned bFrom, unsigned bTo, CliPair *pPair);
void PrintCliPairs(std::FILE *pFile);
