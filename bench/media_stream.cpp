// Music files played through the media players, as the music front end plays them.
//  - BM_TenFilesPlayedAndStopped: ten half-minute pieces, each played for a few buffers and
//    stopped. "rss_growth_kb" is how much the resident memory grew from after the first piece
//    to after the tenth; "buffer_kb" is the size of one device buffer for comparison.
//  - BM_FirstBufferAfterPlay/<format>: from PlayFile of a three-minute piece to the end of
//    the first device buffer (1024 frames) that holds its sound, in milliseconds.
// Run with SDL_AUDIODRIVER=dummy (set here when unset): the device's own thread plays too.
#include "audio/MciFilePlayer.h"
#include "audio/MusicFrontEnd.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleMusic.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {
constexpr uint32_t kBufferFrames = 1024;

long residentKb()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

bool writePiece(const std::string& path, SampleMediaFormat format, double hz, double seconds)
{
    std::vector<uint8_t> bytes = EncodeSampleTone(format, hz, 44100, 2, seconds);
    return !bytes.empty() && tolva::fs::replaceFileAtomically(path, std::span<const uint8_t>(bytes));
}

struct Pieces {
    TempDir dir;
    std::vector<std::string> halfMinute;   // ten .wav pieces
    std::string longPiece[3];               // three minutes each: .wav, .ogg, .mp3
    bool ok = true;

    Pieces()
    {
        if (!std::getenv("SDL_AUDIODRIVER"))
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (int i = 0; i < 10; ++i) {
            halfMinute.push_back(dir.file("piece" + std::to_string(i) + ".wav"));
            ok = ok && writePiece(halfMinute.back(), SampleMediaFormat::Wav, 220 + 40 * i, 30);
        }
        const SampleMediaFormat formats[] = {SampleMediaFormat::Wav, SampleMediaFormat::Ogg, SampleMediaFormat::Mp3};
        for (int f = 0; f < 3; ++f) {
            longPiece[f] = dir.file(std::string("long.") + SampleMediaExtension(formats[f]));
            if (SampleMediaWritable(formats[f]))
                ok = ok && writePiece(longPiece[f], formats[f], 440, 180);
        }
    }
};

Pieces& pieces()
{
    static Pieces p;
    return p;
}

MciFilePlayer* playerOf(const std::string& file)
{
    for (MciFilePlayer* p = MciFilePlayerList(); p; p = p->next)
        if (p->file() && *p->file() == file)
            return p;
    return nullptr;
}

// Renders one device buffer, as the device's callback does; true when it held sound.
bool renderBuffer()
{
    std::vector<int16_t> out(2 * kBufferFrames);
    MediaDeviceLock lock;
    MediaRender(out.data(), kBufferFrames);
    for (int16_t v : out)
        if (v != 0)
            return true;
    return false;
}

void BM_TenFilesPlayedAndStopped(benchmark::State& state)
{
    Pieces& p = pieces();
    if (!p.ok) {
        state.SkipWithError("the pieces could not be written");
        return;
    }
    long afterOne = 0, afterTen = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < p.halfMinute.size(); ++i) {
            PlayFile(p.halfMinute[i], false);
            for (int b = 0; b < 8; ++b)
                renderBuffer();
            StopFile(p.halfMinute[i]);
            if (i == 0)
                afterOne = residentKb();
        }
        afterTen = residentKb();
        state.PauseTiming();
        DestroyMediaPlayers();
        state.ResumeTiming();
    }
    state.counters["rss_growth_kb"] = double(afterTen - afterOne);
    state.counters["buffer_kb"] = double(kBufferFrames * 4) / 1024.0;
}
BENCHMARK(BM_TenFilesPlayedAndStopped)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstBufferAfterPlay(benchmark::State& state)
{
    Pieces& p = pieces();
    const std::string& file = p.longPiece[state.range(0)];
    if (!p.ok || !tolva::fs::isRegularFile(file)) {
        state.SkipWithError("the piece could not be written");
        return;
    }
    state.SetLabel(file.substr(file.rfind('.') + 1));
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PlayFile(file, false);
        bool sound = false;
        for (int b = 0; b < 4 && !sound; ++b)
            sound = renderBuffer();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sound) {
            state.SkipWithError("no sound in the first buffers");
            return;
        }
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds * 1000);
        state.PauseTiming();
        DestroyMciFilePlayer(playerOf(file));
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FirstBufferAfterPlay)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
