// The External page's worker. For now it runs the common frame alone, so the
// clipboard text goes back unchanged; the outside program's runner takes its
// place.
#include "jobs/jobs.h"

namespace {

ULONG NoStep(USHORT, USHORT, char *, char *) { return 0; }

}  // namespace

void ExternalJob(ULONG) { RunWorkerStep(NoStep); }
