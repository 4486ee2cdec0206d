#include "ztdll/detect_model.h"

// clang-format off
#include "ztdll/detect_model.inc"
// clang-format on
