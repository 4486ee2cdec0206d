// Worker bodies of the MIME page. The encoders tell UUencode from Base64 by
// usResultId, the decoders by usSourceId.
#include "jobs/jobs.h"

void MimeEncodeJob(ULONG) { RunWorkerStep(MimeEncodeStep); }

void MimeDecodeJob(ULONG) { RunWorkerStep(MimeDecodeStep); }

void TextToQuotedJob(ULONG) { RunWorkerStep(TextToQuotedStep); }

void QuotedToTextJob(ULONG) { RunWorkerStep(QuotedToTextStep); }
