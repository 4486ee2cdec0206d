// Code-page detection: which form the bytes of a text are in. Whether the
// text so read is itself a wrong reading is the repair's question, and what
// is done about both the Auto decision's (ztdll/auto.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/forms.h"
#include "core/wide.h"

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
    // The part that the letter pairs make: how Russian the letters are,
    // whatever their case and whatever else the text holds.
    int32_t aiPairScore[cDetectForms];
    // FORM_UNKNOWN although some reading makes Russian of the text, only not
    // surely (two about equally, or one with poor words): the form of the best.
    uint8_t bUnsure;
    // FORM_UNKNOWN because the text is in a page of another language that a
    // candidate reads wrongly (KOI8-U): left as it is, not repaired.
    bool fOtherPage;
};

// Decides the form of cch bytes; reads at most a sample of a long text.
void DetectForm(const char *pText, size_t cch, DetectResult *pResult);
// FORM_UTF16LE, FORM_UTF16BE, FORM_UTF32LE or FORM_UTF32BE when the bytes
// are that by their byte order mark or, without one, by where their NUL
// bytes stand; else 0.
unsigned DetectWideForm(const char *pText, size_t cch);
// The WideKind (core/wide.h) of a wide form.
constexpr unsigned WideKindOfForm(unsigned bForm) { return bForm - FORM_UTF16LE + WIDE_UTF16LE; }

// The full published page (core/codepages.h) of a detected code-page form,
// or -1 for the forms that have none (the EBCDIC, UTF-8, the answers).
int FullPageOfForm(unsigned bForm);
// The program's own table from a detected code-page form's bytes to CP866.
const unsigned char *Cp866TableOfForm(unsigned bForm);
