// Work over a big text cut into slices done side by side. Most of the time a
// big copy or conversion takes goes to the first writes into fresh pages,
// which the system serves for several threads at once.
#pragma once
#include <cstddef>
#include <thread>
#include <vector>

// How many slices a job over cb bytes is cut into: one below a few MiB.
size_t SliceCount(size_t cb);

// Runs f(k) for k = 0 .. cSlices - 1, slice 0 on the calling thread, and
// returns when all have run.
template <class F>
void ForEachSlice(size_t cSlices, F f)
{
    std::vector<std::thread> threads;
    threads.reserve(cSlices);
    for (size_t k = 1; k < cSlices; ++k) threads.emplace_back(f, k);
    f(0);
    for (std::thread &t : threads) t.join();
}

// memcpy, in slices for a big block.
void CopySliced(void *pDst, const void *pSrc, size_t cb);
