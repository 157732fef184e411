// Opening the full sample mod (mod file, the 21 game pictures) against reading every file
// that the open reads with plain fread, and against reading them and decoding the same
// pictures with Qt alone (the open's own baseline: decoding is part of its job). Also the
// whole open with the sound system started by it (the sound effects built from their
// synthesis files, on SDL's silent dummy device) against reading and decoding every file
// that open reads: the pictures with Qt, the synthesis files with their parser.
#include "audio/SoundSystem.h"
#include "audio/Synthra.h"
#include "model/EditorMod.h"
#include "model/OpenModHooks.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tools/SampleFolder.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
const std::string& sampleRoot()
{
    static const std::string root = [] {
        std::string r = std::filesystem::temp_directory_path().string() + "/tolva-bench-open-mod";
        std::filesystem::remove_all(r);
        tolva::console::Capture quiet;
        WriteSampleFolder(r);
        return r;
    }();
    return root;
}

std::string modPath() { return sampleRoot() + "/" + kSampleModName; }

std::vector<std::string> filesTheLoadReads()
{
    std::vector<std::string> files = {modPath() + "/dbg-mod.qvmod"};
    for (const SurfaceFile& s : g_SurfaceFiles) {
        std::string own = modPath() + "/" + s.file + ".png";
        files.push_back(tolva::fs::isRegularFile(own) ? own : sampleRoot() + "/data/" + s.file + ".png");
    }
    return files;
}

void OpenSampleMod(benchmark::State& state)
{
    std::string path = modPath();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        EditorMod mod;
        bool ok = mod.Load(path);
        benchmark::DoNotOptimize(ok);
        quiet.clear();
    }
}

void FreadSameFiles(benchmark::State& state)
{
    std::vector<std::string> files = filesTheLoadReads();
    std::vector<char> buffer(1 << 22);
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& f : files) {
            std::FILE* fp = std::fopen(f.c_str(), "rb");
            if (!fp)
                continue;
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), fp)) > 0)
                total += n;
            std::fclose(fp);
        }
        benchmark::DoNotOptimize(total);
    }
}

// Reads every file with fread and decodes the pictures with Qt; how many pictures decoded.
int readAndDecode(const std::vector<std::string>& files)
{
    int decoded = 0;
    for (const std::string& f : files) {
        std::FILE* fp = std::fopen(f.c_str(), "rb");
        if (!fp)
            continue;
        std::vector<uchar> bytes;
        uchar chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(fp);
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) {
            QImage image;
            decoded += image.loadFromData(bytes.data(), int(bytes.size()), "PNG") ? 1 : 0;
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    return decoded;
}

void FreadAndQtDecodeSameFiles(benchmark::State& state)
{
    std::vector<std::string> files = filesTheLoadReads();
    for (auto _ : state) {
        const int decoded = readAndDecode(files);
        if (decoded != int(files.size()) - 1) {
            state.SkipWithError("a picture did not decode");
            return;
        }
    }
}
// The sound system as the editor registers it: started by the first mod open.
class BenchSound final : public SoundSystem {
public:
    bool IsInitialised() const override { return m_on; }
    bool Init(const std::string& dataFolder) override { return m_on = InitSoundSystem(dataFolder); }
    void stop()
    {
        ShutdownSoundSystem();
        m_on = false;
    }

private:
    bool m_on = false;
};

void OpenSampleModWithEffects(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string path = modPath();
    BenchSound sound;
    SetSoundSystem(&sound);
    tolva::console::Capture quiet;
    for (auto _ : state) {
        EditorMod mod;
        bool ok = mod.Load(path);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        if (!sound.IsInitialised()) {
            state.SkipWithError("the sound system did not start");
            break;
        }
        sound.stop();
        quiet.clear();
        state.ResumeTiming();
    }
    SetSoundSystem(nullptr);
}

void ReadAndDecodeFilesWithEffects(benchmark::State& state)
{
    std::vector<std::string> files = filesTheLoadReads();
    const std::string data = sampleRoot() + "/data";
    for (auto _ : state) {
        const int decoded = readAndDecode(files);
        int parsed = 0;
        for (const tolva::audio::SynthraEffectRow& row : tolva::audio::SynthraEffectList()) {
            if (row.skip)
                continue;
            SynthraChannels channels;
            parsed += LoadSynthraFile(tolva::fs::join(data, tolva::fs::toSlashes(row.file)), channels);
            benchmark::DoNotOptimize(channels);
        }
        state.counters["effect_files"] = parsed;
        benchmark::DoNotOptimize(decoded);
    }
}
} // namespace

BENCHMARK(OpenSampleModWithEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndDecodeFilesWithEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSampleMod)->Unit(benchmark::kMillisecond);
BENCHMARK(FreadSameFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(FreadAndQtDecodeSameFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
