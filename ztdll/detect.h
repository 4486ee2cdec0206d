// Code-page detection, as the command line and the worker's call use it.
#pragma once
#include <cstddef>
#include <cstdint>

// The worker's call: recode the text of *pcch bytes in place into CP866.
// Never writes past pszText[*pcch + 14]; no heap allocation; small frame.
// *pcch is set to the new length (UTF-8 input gets shorter).
void DetectAndRecodeInPlace(char *pszText, uint32_t *pcch);

// Command-line parts, each returning the exit code.
int DetectFileCommand(int argc, char **argv);  // ?D INPUT OUTPUT: what follows "?D"
// --detect [--verbose] [FILE...]: the files after the options; none is standard input.
int DetectListCommand(bool fVerbose, int cFiles, char **ppszFiles);

// The candidates, in the order that breaks ties between equal scores: the
// 8-bit code pages, then UTF-8. Every other list of candidates derives from it.
extern const uint8_t abDetectForms[];
constexpr unsigned cDetectPages = 6;  // the 8-bit ones come first
constexpr unsigned iDetectUtf8 = cDetectPages;
constexpr unsigned cDetectForms = cDetectPages + 1;
constexpr int32_t iNotCandidate = INT32_MIN;

struct DetectResult {
    uint8_t bForm;                      // a code-page form, FORM_UTF8 or FORM_ASCII
    int32_t aiScore[cDetectForms];      // 1/16 bit over the sample; iNotCandidate when ruled out
    uint32_t acLetters[cDetectForms];   // Russian letters each candidate decodes in the sample
    // A wrong recoding found in the text: after decoding, it is text in the
    // code page bRepairTrue that was read as bRepairRead. 0 when none.
    uint8_t bRepairRead, bRepairTrue;
    int32_t iRepairScore;
};

// Decides the form of cch bytes; reads at most a sample of a long text.
void DetectForm(const char *pText, size_t cch, DetectResult *pResult);
// Recodes the text in place into CP866 as the result says, writes the NUL
// and returns the new length (never more than cch).
size_t ApplyDetection(char *pText, size_t cch, const DetectResult &result);
