// The repair in memory, apart from file input and output: 64 MiB of correct
// Russian UTF-8, and of English, which it must pass quickly (the layout
// check looks at every line), and the Russian text as UTF-8 read as
// Windows-1251, which it repairs.
#include <benchmark/benchmark.h>

#include <string>

#include "core/codepages.h"
#include "russian_text.h"
#include "ztdll/repair/repair.h"

namespace {

constexpr size_t cbText = 64u << 20;

std::string Utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The sample text in code page 866 as UTF-8, repeated to the size.
const std::string &CorrectText()
{
    static const std::string s = [] {
        std::string sOne;
        for (unsigned char b : MakeRussianText(4096))
            sOne += Utf8Of(FullPageToUnicode(PAGE_CP866, b));
        std::string sAll;
        while (sAll.size() < cbText)
            sAll += sOne;
        return sAll;
    }();
    return s;
}

const std::string &EnglishText()
{
    static const std::string s = [] {
        const std::string sOne =
            "The quick brown fox jumps over the lazy dog; see ls(1) and the file /etc/hosts.\n"
            "Run make install as root, then restart the service: it reads its settings at start-up.\n"
            "Version 2.1 fixes the handling of long lines, e-mail addresses and URLs in reports.\n";
        std::string sAll;
        while (sAll.size() < cbText)
            sAll += sOne;
        return sAll;
    }();
    return s;
}

const std::string &MojibakeText()
{
    static const std::string s = [] {
        std::string sOut;
        for (unsigned char b : CorrectText())
            sOut += Utf8Of(FullPageToUnicode(PAGE_WINDOWS1251, b));
        return sOut;
    }();
    return s;
}

void Run(benchmark::State &state, const std::string &text)
{
    std::string out;
    RepairChain chain;
    for (auto _ : state)
        benchmark::DoNotOptimize(RepairUtf8(text.data(), text.size(), &out, &chain));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_RepairCorrect(benchmark::State &state) { Run(state, CorrectText()); }
void BM_RepairCorrectEnglish(benchmark::State &state) { Run(state, EnglishText()); }
void BM_RepairMojibake(benchmark::State &state) { Run(state, MojibakeText()); }

}  // namespace

BENCHMARK(BM_RepairCorrect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairCorrectEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairMojibake)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
