// Writing hand-made Russian sentences in each code page for the tests.
#pragma once
#include <string>

#include "tests/support/support.h"

// CP866 text written in the form (a code page, or FORM_UTF8) as the program
// writes it.
std::string Encode(const std::string &cp866, unsigned bForm);
// What the program's recoder makes of text in a code page, back in CP866.
std::string Decode(const std::string &text, unsigned bForm);
// UTF-8 source text in a published code page, whole (typographic signs and
// all); a character the page lacks fails the test.
std::string InFullPage(const char *pszUtf8, unsigned iPage);
