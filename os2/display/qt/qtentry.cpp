// The module's one export.
#include "os2/display/qt/qtdriver.h"

extern "C" __attribute__((visibility("default"))) const PMDRIVER *QuenrickDisplayDriver(void) { return QtDriver(); }
