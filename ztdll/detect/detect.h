// Code-page detection, as the command line and the worker's call use it.
#pragma once
#include <cstddef>
#include <cstdint>

// Command-line parts, each returning the exit code.
int DetectFileCommand(int argc, char **argv);  // ?D INPUT OUTPUT: what follows "?D"
// --detect [--verbose] [--charset] [FILE...]: the files after the options;
// none is standard input. fCharset prints names iconv accepts.
int DetectListCommand(bool fVerbose, bool fCharset, int cFiles, char **ppszFiles);

// The candidates, in the order that breaks ties between equal scores: the
// 8-bit code pages, then UTF-8. Every other list of candidates derives from it.
extern const uint8_t abDetectForms[];
constexpr unsigned cDetectPages = 6;  // the 8-bit ones come first
constexpr unsigned iDetectUtf8 = cDetectPages;
constexpr unsigned cDetectForms = cDetectPages + 1;
constexpr int32_t iNotCandidate = INT32_MIN;

struct DetectResult {
    // a code-page form, FORM_UTF8, or what is left as it is: FORM_ASCII,
    // FORM_WIN1252 (Western text), FORM_UNKNOWN (reads as no text)
    uint8_t bForm;
    int32_t aiScore[cDetectForms];      // 1/16 bit over the sample; iNotCandidate when ruled out
    uint32_t acLetters[cDetectForms];   // Russian letters each candidate decodes in the sample
    // The part of aiScore that the typographic signs' own costs make: they
    // choose between pages, but do not say whether a text is Russian at all.
    int32_t aiSignScore[cDetectForms];
    // A wrong recoding found in the text: after decoding, it is text in the
    // code page bRepairTrue that was read as bRepairRead. 0 when none.
    uint8_t bRepairRead, bRepairTrue;
    int32_t iRepairScore;
};

// Decides the form of cch bytes; reads at most a sample of a long text.
void DetectForm(const char *pText, size_t cch, DetectResult *pResult);

enum DetectOutcome : uint8_t {
    DETECT_RECODED,       // the text is now CP866 (ASCII needs nothing)
    DETECT_LEFT_WESTERN,  // Western text, left as it is
    DETECT_LEFT_UNKNOWN,  // no reading makes Russian of it: left as it is
    DETECT_LEFT_INVALID,  // UTF-8 by its sample but invalid at offInvalid: left as it is
};
struct DetectApplied {
    size_t cch;          // the text's length now, never more than before
    uint8_t bOutcome;    // DetectOutcome
    size_t offInvalid;   // with DETECT_LEFT_INVALID
};
// Recodes the text in place into CP866 as the result says and writes the NUL.
DetectApplied ApplyDetection(char *pText, size_t cch, const DetectResult &result);
