#include "core/kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const char *const apszKernelNames[] = {"scalar", "sse4", "avx2", "avx512"};

Kernel DetectBest()
{
#ifdef QUENRICK_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2"))
        return KERNEL_AVX512;
    if (__builtin_cpu_supports("avx2"))
        return KERNEL_AVX2;
    if (__builtin_cpu_supports("sse4.2"))
        return KERNEL_SSE4;
#endif
    return KERNEL_SCALAR;
}

Kernel FromEnvironment()
{
    const Kernel best = BestKernel();
    Kernel wanted;
    const char *pszName = std::getenv("QUENRICK_KERNEL");
    if (!pszName || !ParseKernel(pszName, &wanted))
        return best;
    return wanted < best ? wanted : best;
}

// -1 until the first conversion asks.
std::atomic<int> iActive{-1};

}  // namespace

Kernel BestKernel()
{
    static const Kernel best = DetectBest();
    return best;
}

Kernel ActiveKernel()
{
    int i = iActive.load(std::memory_order_relaxed);
    if (i < 0) [[unlikely]] {
        int iUnset = -1;
        iActive.compare_exchange_strong(iUnset, FromEnvironment(), std::memory_order_relaxed);
        i = iActive.load(std::memory_order_relaxed);
    }
    return static_cast<Kernel>(i);
}

bool ForceKernel(Kernel kernel)
{
    if (kernel < KERNEL_SCALAR || kernel > BestKernel())
        return false;
    iActive.store(kernel, std::memory_order_relaxed);
    return true;
}

const char *KernelName(Kernel kernel)
{
    return kernel >= KERNEL_SCALAR && kernel <= kLastKernel ? apszKernelNames[kernel] : "?";
}

bool ParseKernel(const char *pszName, Kernel *pKernel)
{
    for (int k = KERNEL_SCALAR; k <= kLastKernel; ++k)
        if (std::strcmp(pszName, apszKernelNames[k]) == 0) {
            *pKernel = static_cast<Kernel>(k);
            return true;
        }
    return false;
}
