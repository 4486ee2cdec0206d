#include "ztdll/model/model.h"

// clang-format off
#include "ztdll/model/russian.inc"
#include "ztdll/model/english.inc"
#include "ztdll/model/russian_words.inc"
// clang-format on

const size_t cRussianWords = sizeof aRussianWords / sizeof aRussianWords[0];
