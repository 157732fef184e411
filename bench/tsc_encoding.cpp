// Encoding and decoding a 1 MB script against memcpy of the same bytes.
#include "model/TscFile.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

using namespace tolva::model;

namespace {
// Builds exactly 1,048,576 bytes by repeating one script line; the loop overshoots, and the resize
// cuts the last copy off part-way through.
std::string script()
{
    std::string s;
    while (s.size() < 1024 * 1024)
        s += "#0100\r\n<KEY<MSGHello there.<NOD<CLO<END\r\n";
    s.resize(1024 * 1024);
    return s;
}

void Encode(benchmark::State& state)
{
    std::string text = script();
    for (auto _ : state) {
        // Works on the same buffer each pass, so every pass after the first encodes the previous
        // pass's output rather than the original text.
        EncodeTscInPlace(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Decode(benchmark::State& state)
{
    // Starts from encoded text, so the first pass decodes real encoded data.
    std::string text = EncodeTsc(script());
    for (auto _ : state) {
        DecodeTscInPlace(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Memcpy(benchmark::State& state)
{
    std::string from = script();
    // Allocated before the loop, so only the copy itself is timed.
    std::string to(from.size(), '\0');
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    // Reporting the same byte count for all three gives throughputs that can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
} // namespace

BENCHMARK(Encode);
BENCHMARK(Decode);
BENCHMARK(Memcpy);
BENCHMARK_MAIN();
