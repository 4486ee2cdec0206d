// Which pairs of forms the command line converts, derived from the dispatch
// table: UTF-8 stands wherever Cyr866 stands, Auto detects the source first.
#pragma once
#include <cstdio>

#include "core/dispatch.h"

struct CliPair {
    const DispatchRow *pRow = nullptr;  // the step to run; null: nothing beyond the bridge
    bool fDetect = false;               // detect the source code page first
    bool fUtf8In = false;
    bool fUtf8Out = false;
};

bool FindCliPair(unsigned bFrom, unsigned bTo, CliPair *pPair);
void PrintCliPairs(std::FILE *pFile);
