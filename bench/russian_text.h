// Russian text for the benchmarks: a few paragraphs of our own, repeated.
#pragma once
#include <string>

// CP866 text of cb bytes made of whole repetitions of the sample (and a cut one).
std::string MakeRussianText(size_t cb);
