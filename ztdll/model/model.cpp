#include "ztdll/model/model.h"

// clang-format off
#include "ztdll/model/russian.inc"
// clang-format on
