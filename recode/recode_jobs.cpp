// Worker bodies of the Manual page: recoding between code pages, and into
// EBCDIC, which needs its look-alike letters and spaces fixed.
#include "jobs/jobs.h"

void RecodeJob(ULONG) { RunWorkerStep(RecodeStep); }

void EbcdicJob(ULONG) { RunWorkerStep(EbcdicStep); }
