// One minute of the sixteen-track demo song rendered through the mixer (the song ticks from
// the mixer's tick, its melodies on the player's instruments, its drums on the sample
// effects), against the mixer alone mixing as many looping voices as the song keeps playing
// on average, for the same minute. "x_realtime" is how many times faster than real time each
// runs; "voices" is the number mixed.
#include "audio/BrelodyPlayer.h"
#include "audio/Mixer.h"
#include "audio/SoundSystem.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleAudio.h"
#include "tools/SampleMusic.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {
constexpr uint32_t kRate = 48000;
constexpr uint32_t kCallbackFrames = 1024;
constexpr uint32_t kMinuteFrames = kRate * 60;

struct SongSetup {
    TempDir dir;
    std::string song;
    double averageVoices = 0;

    SongSetup()
    {
        g_OutputRate = kRate;
        std::string data = dir.file("data");
        WriteSampleAudio(data);
        tolva::audio::BuildSynthraEffects(data);
        BrelodyStartup(data);
        song = dir.file("demo.brl");
        std::vector<uint8_t> bytes = EncodeBrelodySong(MakeDemoSong());
        tolva::fs::replaceFileAtomically(song, std::span<const uint8_t>(bytes));
        // One untimed minute, counting the voices that play in each callback.
        uint64_t voices = 0, callbacks = 0;
        play([&] {
            for (SoundBuffer* b = g_SoundBufferList; b; b = b->next)
                voices += b->playing;
            ++callbacks;
        });
        averageVoices = double(voices) / double(callbacks);
    }
    template <class F>
    void play(F&& afterCallback)
    {
        BrelodyLoadSong(song);
        g_MixerTickCountdown = 0;
        BrelodyPlay();
        std::vector<int16_t> out(2 * kCallbackFrames);
        for (uint32_t done = 0; done < kMinuteFrames; done += kCallbackFrames) {
            MixerRender(out.data(), std::min(kCallbackFrames, kMinuteFrames - done));
            afterCallback();
        }
        benchmark::DoNotOptimize(out.data());
        BrelodyStop();
    }
};

SongSetup& setup()
{
    static SongSetup s;
    return s;
}

void BM_SongMinuteThroughMixer(benchmark::State& state)
{
    SongSetup& s = setup();
    for (auto _ : state)
        s.play([] {});
    state.counters["x_realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voices"] = s.averageVoices;
}

void BM_MixerAloneSameVoices(benchmark::State& state)
{
    SongSetup& s = setup();
    BrelodyShutdown();   // only the voices below play
    const int count = std::max(1, int(s.averageVoices + 0.5));
    std::mt19937 rng(11);
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    for (int i = 0; i < count; ++i) {
        // The mixer benchmark's own kind of voice: 256..8192 samples at 8..60 kHz.
        uint32_t size = 256u << (rng() % 6);
        auto b = std::make_unique<SoundBuffer>(size);
        int8_t* smp = nullptr;
        b->Lock(&smp, nullptr);
        for (uint32_t k = 0; k < size; ++k)
            smp[k] = static_cast<int8_t>(int(rng() % 201) - 100);
        b->Unlock();
        b->SetFrequency(8000 + int32_t(rng() % 52000));
        b->SetVolume(-int32_t(rng() % 1500));
        b->SetPan(int32_t(rng() % 2001) - 1000);
        b->Play(true);
        voices.push_back(std::move(b));
    }
    std::vector<int16_t> out(2 * kCallbackFrames);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kMinuteFrames; done += kCallbackFrames)
            MixerRender(out.data(), std::min(kCallbackFrames, kMinuteFrames - done));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voices"] = count;
    BrelodyStartup(s.dir.file("data"));
}
} // namespace

BENCHMARK(BM_SongMinuteThroughMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerAloneSameVoices)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
