// Ranged fields of mixed widths through the bit stream, against the same values stored as
// whole bytes in a vector.
#include "model/SharedBitStream.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace tolva::model;

namespace {
// Ten million fields, built once and shared by every benchmark below.
constexpr int kFields = 10'000'000;

// A value with the bounds it is written and read with; min is always 0 here.
struct Field {
    int32_t min, max, value;
};

const std::vector<Field>& fields()
{
    // The lambda runs on the first call only, and seed 1 gives every run and every benchmark the
    // same fields.
    static const std::vector<Field> all = [] {
        std::mt19937 rng(1);
        // Each field takes one of these eight maxima at random, so widths are mixed from a single
        // bit up to twenty-one bits.
        const int32_t maxima[] = {1, 7, 9, 255, 999, 9999, 65535, 1 << 20};
        std::vector<Field> v(kFields);
        for (Field& f : v) {
            f.min = 0;
            f.max = maxima[rng() % 8];
            // The value lies in 0..max inclusive; for example, max 9 draws rng() % 10.
            f.value = static_cast<int32_t>(rng() % (uint32_t(f.max) + 1));
        }
        return v;
    }();
    return all;
}

void BitStreamWrite(benchmark::State& state)
{
    const auto& fs = fields();
    for (auto _ : state) {
        SharedBitStream s;
        for (const Field& f : fs)
            s.WriteRangedInt(f.value, f.min, f.max);
        // DoNotOptimize keeps the whole write loop from being dropped as unused.
        benchmark::DoNotOptimize(s.GetData());
    }
}

void BaselineWrite(benchmark::State& state)
{
    const auto& fs = fields();
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (const Field& f : fs)
            v.push_back(static_cast<uint8_t>(f.value));
        benchmark::DoNotOptimize(v.data());
    }
}

void BitStreamRead(benchmark::State& state)
{
    const auto& fs = fields();
    // The stream is encoded outside the timed loop, and a loaded copy is read so that only
    // decoding is timed.
    SharedBitStream s;
    for (const Field& f : fs)
        s.WriteRangedInt(f.value, f.min, f.max);
    SharedBitStream loaded;
    loaded.LoadFromMemory(s.GetData(), s.GetBytesInUse());
    for (auto _ : state) {
        // Each iteration rewinds to the start; without this, the second pass would read past the
        // written data.
        loaded.SetCursor(0);
        int64_t sum = 0;
        for (const Field& f : fs)
            sum += loaded.ReadRangedInt(f.min, f.max);
        // The sum makes every read result used, so the reads cannot be removed.
        benchmark::DoNotOptimize(sum);
    }
}

void BaselineRead(benchmark::State& state)
{
    const auto& fs = fields();
    std::vector<uint8_t> v;
    for (const Field& f : fs)
        v.push_back(static_cast<uint8_t>(f.value));
    // Each byte is taken back into its field's range, as the ranged read does.
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < fs.size(); ++i)
            sum += std::clamp<int32_t>(v[i], fs[i].min, fs[i].max);
        benchmark::DoNotOptimize(sum);
    }
}
// The same two reads with every value consumed one at a time, so the byte baseline cannot
// be turned into a vector sum.
void BitStreamReadEach(benchmark::State& state)
{
    const auto& fs = fields();
    SharedBitStream s;
    for (const Field& f : fs)
        s.WriteRangedInt(f.value, f.min, f.max);
    SharedBitStream loaded;
    loaded.LoadFromMemory(s.GetData(), s.GetBytesInUse());
    // Same setup as BitStreamRead; only the per-value consumption differs.
    for (auto _ : state) {
        loaded.SetCursor(0);
        for (const Field& f : fs) {
            int32_t v = loaded.ReadRangedInt(f.min, f.max);
            benchmark::DoNotOptimize(v);
        }
    }
}

void BaselineReadEach(benchmark::State& state)
{
    const auto& fs = fields();
    std::vector<uint8_t> v;
    for (const Field& f : fs)
        v.push_back(static_cast<uint8_t>(f.value));
    // Reads back the same bytes as BaselineRead, one at a time.
    for (auto _ : state) {
        for (size_t i = 0; i < fs.size(); ++i) {
            int32_t x = std::clamp<int32_t>(v[i], fs[i].min, fs[i].max);
            benchmark::DoNotOptimize(x);
        }
    }
}
} // namespace

// Registration order is the order they run: the per-value reads first, then the writes, then the
// summed reads.
BENCHMARK(BitStreamReadEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineReadEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BitStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BitStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
