// Making mojibake for the tests: Unicode text written in one page (or UTF-8)
// and read in another, through the full code pages as browsers read them.
#pragma once
#include <string>

#include "tests/support/support.h"

constexpr int iUtf8 = -1;  // in place of a page: the bytes are UTF-8

// The UTF-8 text that the bytes of utf8Text, written in page iWritten,
// become when read in page iRead. Every character must fit iWritten.
std::string ReadWrongly(const std::string &utf8Text, int iWritten, unsigned iRead);
