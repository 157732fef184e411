// The catalogue parser over the built-in catalogue and over a 1 MB catalogue file, against
// a plain split of the same bytes into lines (std::string_view::find of each line end).
// Goal: the parser at no less than 1/20 of the split's bytes per second.
#include "model/EmbeddedResources.h"
#include "model/TscCommandInfo.h"
#include "res/Resources.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

using namespace tolva::model;
using namespace tolva::res;

namespace {

const std::string& builtInCatalogue()
{
    static const std::string text = [] {
        size_t length = 0;
        auto data = LoadRcData("15", length);
        return data ? std::string(reinterpret_cast<const char*>(data.get()), length) : std::string();
    }();
    return text;
}

// 1 MB with CR LF line ends: 512 command lines with overlong fields and extra description
// fields, spread between comment and text lines, so the parser meets every byte.
const std::string& megabyteCatalogue()
{
    static const std::string text = [] {
        const size_t target = 1 << 20;
        const std::string description(400, 'd');
        const std::string filler = "# " + std::string(120, 'c') + "\r\n" + "plain text line " + std::string(60, 't') + "\r\n";
        std::string out;
        out.reserve(target + 4096);
        for (int i = 0; i < kTscMaxCommands; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "<%03X", i);
            out += std::string(code) + "\t1\t0\t" + std::to_string(i % 40) + "\tmexyFe#.sNn\tA short name that is too long\t" +
                   description + "\tsecond description\t" + description + "\r\n";
            size_t goal = target * static_cast<size_t>(i + 1) / kTscMaxCommands;
            while (out.size() + filler.size() <= goal)
                out += filler;
        }
        while (out.size() < target)
            out += "#\r\n";
        return out;
    }();
    return text;
}

void runParse(benchmark::State& state, const std::string& text)
{
    std::vector<TscCommandEntry> entries(kTscMaxCommands);
    for (auto _ : state) {
        auto r = ParseTscCatalogueText(text, entries.data(), kTscMaxCommands, 0);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void runSplit(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::string_view view = text;
        size_t pos = 0, lines = 0;
        while (pos < view.size()) {
            size_t end = view.find('\n', pos);
            if (end == std::string_view::npos)
                end = view.size();
            std::string_view line = view.substr(pos, end - pos);
            benchmark::DoNotOptimize(line);
            ++lines;
            pos = end + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ParseBuiltInCatalogue(benchmark::State& state) { runParse(state, builtInCatalogue()); }
void BM_SplitBuiltInCatalogue(benchmark::State& state) { runSplit(state, builtInCatalogue()); }
void BM_ParseMegabyteCatalogue(benchmark::State& state) { runParse(state, megabyteCatalogue()); }
void BM_SplitMegabyteCatalogue(benchmark::State& state) { runSplit(state, megabyteCatalogue()); }

BENCHMARK(BM_SplitBuiltInCatalogue);
BENCHMARK(BM_ParseBuiltInCatalogue);
BENCHMARK(BM_SplitMegabyteCatalogue);
BENCHMARK(BM_ParseMegabyteCatalogue);

} // namespace

int main(int argc, char** argv)
{
    InitEmbeddedResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (builtInCatalogue().empty())
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
