#include "ztdll/model/model.h"

// clang-format off
#include "ztdll/model/russian.inc"
#include "ztdll/model/english.inc"
// clang-format on
