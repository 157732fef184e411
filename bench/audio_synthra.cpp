// Building all 86 built-in sound effects from the sample data folder, as every mod load does:
// reading and parsing the synthesis files and synthesizing each sound into its slot, on the
// machine's cores and on one. Also the whole start and stop of the sound system on SDL's
// silent dummy driver.
#include "audio/Mixer.h"
#include "audio/SoundSystem.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "tools/SampleAudio.h"
#include "tools/SampleFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tolva::audio;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
const std::string& dataFolder()
{
    static const std::string folder = [] {
        std::string f = (std::filesystem::temp_directory_path() / "tolva-bench-audio-data").string();
        WriteSampleAudio(f);
        return f;
    }();
    return folder;
}

void BM_SynthraBuildAll86(benchmark::State& state)
{
    g_OutputRate = 48000;
    int total = 0;
    for (auto _ : state)
        total = tolva::audio::BuildSynthraEffects(dataFolder());
    state.counters["samples"] = total;
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(state.iterations()) * total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same on one core: the figure to hold against the mod open.
void BM_SynthraBuildAll86OneCore(benchmark::State& state)
{
    g_OutputRate = 48000;
    int total = 0;
    for (auto _ : state)
        total = tolva::audio::BuildSynthraEffects(dataFolder(), 1);
    state.counters["samples"] = total;
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(state.iterations()) * total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline of the effect builds: opening the sample mod (mod file and pictures), which
// the builds should cost well under a quarter of on one core.
void BM_OpenSampleModBaseline(benchmark::State& state)
{
    static const std::string root = [] {
        std::string r = (std::filesystem::temp_directory_path() / "tolva-bench-synthra-mod").string();
        std::filesystem::remove_all(r);
        tolva::console::Capture quiet;
        WriteSampleFolder(r);
        return r;
    }();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        EditorMod mod;
        benchmark::DoNotOptimize(mod.Load(root + "/" + kSampleModName));
        quiet.clear();
    }
}

void BM_SoundSystemStartStop(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        if (!InitSoundSystem(dataFolder())) {
            state.SkipWithError("the sound system did not start");
            break;
        }
        ShutdownSoundSystem();
    }
}
} // namespace

BENCHMARK(BM_SynthraBuildAll86)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SynthraBuildAll86OneCore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSampleModBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundSystemStartStop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
