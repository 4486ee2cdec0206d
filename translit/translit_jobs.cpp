// Worker bodies of the Volapyuk page: Russian text in Latin letters and back,
// in the Literary, Volapyuk and Translit schemes.
#include "jobs/jobs.h"

void CyrToLiteraryJob(ULONG) { RunWorkerStep(CyrToLiteraryStep); }

void LiteraryToCyrJob(ULONG) { RunWorkerStep(LiteraryToCyrStep); }

void CyrToVolapyukJob(ULONG) { RunWorkerStep(CyrToVolapyukStep); }

void VolapyukToCyrJob(ULONG) { RunWorkerStep(VolapyukToCyrStep); }

void CyrToTranslitJob(ULONG) { RunWorkerStep(CyrToTranslitStep); }

void TranslitToCyrJob(ULONG) { RunWorkerStep(TranslitToCyrStep); }
