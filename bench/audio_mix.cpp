// Mixing looping voices for one second of 48 kHz stereo through the mixer's render, against
// a baseline loop that sums the same number of samples, already at the output rate, with
// the same gains, accumulator and clamping. Each iteration is one second of audio, so the
// "x_realtime" rate is how many times faster than real time it runs.
#include "audio/Mixer.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace tolva::audio;

namespace {
constexpr uint32_t kRate = 48000;
constexpr uint32_t kCallbackFrames = 1024;

struct Voices {
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
    explicit Voices(int count)
    {
        g_OutputRate = kRate;
        std::mt19937 rng(7);
        for (int i = 0; i < count; ++i) {
            uint32_t size = 256u << (rng() % 6);   // 256..8192 samples
            auto b = std::make_unique<SoundBuffer>(size);
            int8_t* s = nullptr;
            b->Lock(&s, nullptr);
            for (uint32_t k = 0; k < size; ++k)
                s[k] = static_cast<int8_t>(int(rng() % 201) - 100);
            b->Unlock();
            b->SetFrequency(8000 + int32_t(rng() % 52000));
            b->SetVolume(-int32_t(rng() % 1500));
            b->SetPan(int32_t(rng() % 2001) - 1000);
            b->Play(true);
            buffers.push_back(std::move(b));
        }
    }
};

void BM_MixVoices(benchmark::State& state)
{
    Voices voices(int(state.range(0)));
    std::vector<int16_t> out(2 * kCallbackFrames);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate; done += kCallbackFrames) {
            uint32_t n = std::min(kCallbackFrames, kRate - done);
            MixerRender(out.data(), n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_frame"] = benchmark::Counter(
        double(state.iterations()) * double(kRate) * double(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same work without resampling: each voice's samples already expanded to one per output
// frame, scaled by its gains and summed into the same chunked accumulator.
void BM_SumBaseline(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::mt19937 rng(7);
    std::vector<std::vector<int8_t>> streams(static_cast<size_t>(count), std::vector<int8_t>(kRate));
    std::vector<int32_t> leftGain(static_cast<size_t>(count)), rightGain(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v) {
        for (int8_t& s : streams[size_t(v)])
            s = static_cast<int8_t>(int(rng() % 201) - 100);
        leftGain[size_t(v)] = 100 + int32_t(rng() % 156);
        rightGain[size_t(v)] = 100 + int32_t(rng() % 156);
    }
    std::vector<int16_t> out(2 * kCallbackFrames);
    int32_t acc[2 * 2048];
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate; done += kCallbackFrames) {
            uint32_t n = std::min(kCallbackFrames, kRate - done);
            std::memset(acc, 0, sizeof(int32_t) * 2 * n);
            for (int v = 0; v < count; ++v) {
                const int8_t* s = streams[size_t(v)].data() + done;
                const int32_t lg = leftGain[size_t(v)], rg = rightGain[size_t(v)];
                for (uint32_t i = 0; i < n; ++i) {
                    int32_t x = s[i] * 256;
                    acc[2 * i] += (x * lg) >> 8;
                    acc[2 * i + 1] += (x * rg) >> 8;
                }
            }
            for (uint32_t i = 0; i < 2 * n; ++i)
                out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], -32767, 32767));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A 10 ms tick cuts every callback into pieces; the cost should stay that of plain mixing.
void BM_MixerTickSplit(benchmark::State& state)
{
    Voices voices(64);
    static int ticks = 0;
    SetMixerTickCallback([] { ++ticks; });
    SetMixerTickPeriod(10);
    std::vector<int16_t> out(2 * kCallbackFrames);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate; done += kCallbackFrames)
            MixerRender(out.data(), std::min(kCallbackFrames, kRate - done));
        benchmark::DoNotOptimize(out.data());
    }
    SetMixerTickPeriod(0);
    SetMixerTickCallback(nullptr);
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumBaseline)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerTickSplit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
