// Which vector kernels the conversions use: the best the processor has, or
// the one QUENRICK_KERNEL names (scalar, sse4, avx2 or avx512), read once. Every
// kernel gives the same bytes; forcing one lets a test suite or a benchmark
// run through each.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define QUENRICK_X86_KERNELS 1
// What the AVX-512 kernels are built for: KERNEL_AVX512's instructions.
#define QUENRICK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2")))
#endif

enum Kernel : int {
    KERNEL_SCALAR = 0,
    KERNEL_SSE4 = 1,  // SSE4.2 and the SSSE3 shuffle it implies
    KERNEL_AVX2 = 2,
    KERNEL_AVX512 = 3,  // AVX-512 with its byte permutes and compresses (BW, VBMI, VBMI2)
};
inline constexpr Kernel kLastKernel = KERNEL_AVX512;

// The kernel in use. Never one the processor lacks: a QUENRICK_KERNEL above
// what it has gives the best it has.
Kernel ActiveKernel();
// The best kernel this processor runs.
Kernel BestKernel();
// Uses kernel from now on; false (and nothing changed) when the processor
// lacks it. For tests and benchmarks: not meant to be called while a
// conversion runs on another thread.
bool ForceKernel(Kernel kernel);
const char *KernelName(Kernel kernel);
// The kernel a name stands for ("scalar", "sse4", "avx2", "avx512"); false when none.
bool ParseKernel(const char *pszName, Kernel *pKernel);
