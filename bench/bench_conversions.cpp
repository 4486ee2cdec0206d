// Throughput of every conversion step on Russian text, at 4 KiB, 1 MiB and
// 64 MiB, in a work buffer laid out as the job's kind says, once per kernel
// the processor has ("Win1251_to_Cyr866/avx2/1048576"). Each iteration
// copies the input into place first, as loading a job does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/dispatch.h"
#include "core/forms.h"
#include "core/kernel.h"
#include "core/workbuf.h"
#include "russian_text.h"

namespace {

// The output of one step over a text: how the inputs of the reverse steps are made.
std::string RunStep(uint16_t usCode, const std::string &sInput)
{
    const DispatchRow *pRow = FindDispatchRow(usCode);
    const WorkBufferLayout layout = LayoutWorkBuffer(pRow->usKind, sInput.size());
    std::vector<char> buffer(layout.cbBuffer);
    std::memcpy(buffer.data() + layout.offSource, sInput.c_str(), sInput.size() + 1);
    pRow->pfnStep(pRow->usSourceId, pRow->usResultId, buffer.data() + layout.offSource, buffer.data());
    return buffer.data();
}

// The input of a selection code: Russian text in the source's form.
const std::string &InputFor(uint16_t usCode, size_t cb)
{
    static std::map<std::pair<uint16_t, size_t>, std::string> cache;
    auto it = cache.find({usCode, cb});
    if (it != cache.end())
        return it->second;
    const std::string sCyr = MakeRussianText(cb);
    std::string sInput;
    switch (usCode) {
    case 0x0302: sInput = RunStep(0x0203, sCyr); break;
    case 0x0A09: sInput = RunStep(0x090A, sCyr); break;
    case 0x0B09: sInput = RunStep(0x090B, sCyr); break;
    case 0x0C09: sInput = RunStep(0x090C, sCyr); break;
    case 0x0D02: sInput = RunStep(0x020D, sCyr); break;
    case 0x0E02: sInput = RunStep(0x020E, sCyr); break;
    case 0x0F02: sInput = RunStep(0x020F, sCyr); break;
    default: sInput = sCyr; break;
    }
    return cache.emplace(std::pair{usCode, cb}, std::move(sInput)).first->second;
}

void BM_Step(benchmark::State &state, uint16_t usCode, Kernel kernel)
{
    ForceKernel(kernel);
    const std::string &sInput = InputFor(usCode, static_cast<size_t>(state.range(0)));
    const DispatchRow *pRow = FindDispatchRow(usCode);
    const WorkBufferLayout layout = LayoutWorkBuffer(pRow->usKind, sInput.size());
    std::vector<char> buffer(layout.cbBuffer);
    char *pszSource = buffer.data() + layout.offSource;
    for (auto _ : state) {
        std::memcpy(pszSource, sInput.c_str(), sInput.size() + 1);
        pRow->pfnStep(pRow->usSourceId, pRow->usResultId, pszSource, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sInput.size()));
}

void BM_Utf8Import(benchmark::State &state, Kernel kernel)
{
    ForceKernel(kernel);
    const std::string sCyr = MakeRussianText(static_cast<size_t>(state.range(0)));
    std::string sUtf8(3 * sCyr.size(), '\0');
    sUtf8.resize(Cp866ToUtf8(sCyr.data(), sCyr.size(), sUtf8.data()));
    std::string sOut(sUtf8.size(), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8ToCp866(sUtf8.data(), sUtf8.size(), sOut.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sUtf8.size()));
}

void BM_Utf8Export(benchmark::State &state, Kernel kernel)
{
    ForceKernel(kernel);
    const std::string sCyr = MakeRussianText(static_cast<size_t>(state.range(0)));
    std::string sOut(3 * sCyr.size(), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(Cp866ToUtf8(sCyr.data(), sCyr.size(), sOut.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sCyr.size()));
}

// The command line's lossless paths between UTF-8 and a published page (KOI8-R).
void BM_PageImport(benchmark::State &state, Kernel kernel)
{
    ForceKernel(kernel);
    const std::string sCyr = MakeRussianText(static_cast<size_t>(state.range(0)));
    std::string sUtf8(3 * sCyr.size(), '\0');
    sUtf8.resize(Cp866ToUtf8(sCyr.data(), sCyr.size(), sUtf8.data()));
    std::string sOut(sUtf8.size(), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8ToFullPage(PAGE_KOI8R, sUtf8.data(), sUtf8.size(), sOut.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sUtf8.size()));
}

void BM_PageExport(benchmark::State &state, Kernel kernel)
{
    ForceKernel(kernel);
    const std::string sCyr = MakeRussianText(static_cast<size_t>(state.range(0)));
    std::string sUtf8(3 * sCyr.size() + 4, '\0');
    sUtf8.resize(Cp866ToUtf8(sCyr.data(), sCyr.size(), sUtf8.data()));
    std::string sKoi8(sUtf8.size(), '\0');
    sKoi8.resize(Utf8ToFullPage(PAGE_KOI8R, sUtf8.data(), sUtf8.size(), sKoi8.data()).cchOut);
    std::string sOut(3 * sKoi8.size() + 4, '\0');
    const auto *pKoi8 = reinterpret_cast<const unsigned char *>(sKoi8.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(FullPageToUtf8(PAGE_KOI8R, pKoi8, sKoi8.size(), sOut.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sKoi8.size()));
}

const struct {
    const char *pszName;
    uint16_t usCode;
} aSteps[] = {
    {"Cyr866_to_Win1251", 0x0203}, {"Win1251_to_Cyr866", 0x0302}, {"Cyr866_to_Koi8r", 0x0204},
    {"Cyr866_to_EBCDIC", 0x0207},  {"Text_to_UUencode", 0x090A},  {"UUencode_to_Text", 0x0A09},
    {"Text_to_Base64", 0x090B},    {"Base64_to_Text", 0x0B09},    {"Text_to_Quoted", 0x090C},
    {"Quoted_to_Text", 0x0C09},    {"Cyr866_to_Literary", 0x020D}, {"Literary_to_Cyr866", 0x0D02},
    {"Cyr866_to_Volapyuk", 0x020E}, {"Volapyuk_to_Cyr866", 0x0E02}, {"Cyr866_to_Translit", 0x020F},
    {"Translit_to_Cyr866", 0x0F02},
};

const int aSizes[] = {4 << 10, 1 << 20, 64 << 20};

int RegisterAll()
{
    for (int k = KERNEL_SCALAR; k <= BestKernel(); ++k) {
        const Kernel kernel = static_cast<Kernel>(k);
        const std::string sKernel = std::string("/") + KernelName(kernel);
        for (const auto &step : aSteps) {
            auto *pBench = benchmark::RegisterBenchmark((step.pszName + sKernel).c_str(), BM_Step, step.usCode, kernel);
            for (int cb : aSizes)
                pBench->Arg(cb);
            pBench->Unit(benchmark::kMicrosecond);
        }
        for (int cb : aSizes) {
            benchmark::RegisterBenchmark(("UTF8_to_Cyr866" + sKernel).c_str(), BM_Utf8Import, kernel)
                ->Arg(cb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Cyr866_to_UTF8" + sKernel).c_str(), BM_Utf8Export, kernel)
                ->Arg(cb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("UTF8_to_Koi8r_page" + sKernel).c_str(), BM_PageImport, kernel)
                ->Arg(cb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Koi8r_page_to_UTF8" + sKernel).c_str(), BM_PageExport, kernel)
                ->Arg(cb)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}

}  // namespace

// "bench_conversions --write-text FILE BYTES" writes the benchmark's Russian
// text (CP866) for the scripts that time the command line beside its peers.
int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write-text") == 0) {
        const std::string sText = MakeRussianText(std::stoul(argv[3]));
        std::FILE *pFile = std::fopen(argv[2], "wb");
        const bool fOk = pFile && std::fwrite(sText.data(), 1, sText.size(), pFile) == sText.size();
        return pFile && std::fclose(pFile) == 0 && fOk ? 0 : 1;
    }
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
