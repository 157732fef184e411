// Compiled maps: saving the largest map against writing the same bytes and hashing its grid
// (the least a save does), saving and loading against plain fwrite/fread of those bytes, and a compile run over the 110 maps of a sample mod
// under the progress box against compiling the same maps one by one.
#include "widgets/ProgressMessageBox.h"
#include "platform/ByteOrder.h"
#include "model/CompiledMapResource.h"
#include "model/MapJobs.h"
#include "model/ModConfigResource.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace tolva::widgets;
using namespace tolva::model;

namespace {
// Set by main to a temporary folder that lives for the whole run; every benchmark writes its files
// under it, so folder() needs main to have set it first.
TempDir* g_dir = nullptr;

std::string folder()
{
    return g_dir->path();
}

// 999 x 999 cells of a tileset of 256 tiles, a few entities, the whole script of a map.
CompiledMapResource largestMap()
{
    CompiledMapResource m;
    m.Create(999, 999);
    uint32_t seed = 12345;
    // A linear congruential step with a fixed seed, so each run builds the same grid; bits 16 to
    // 23 give tile numbers 0 to 255, one per tile of the 256-tile tileset.
    for (uint16_t& t : m.tileCells()) {
        seed = seed * 1103515245 + 12345;
        t = uint16_t((seed >> 16) & 0xFF);
    }
    for (int i = 0; i < 300; ++i) {
        // The modulo keeps the second and third arguments below 999; for i = 299 they are 897 and
        // 95 (2093 % 999).
        m.AddEntity(uint16_t(i % 400), uint16_t(i * 3 % 999), uint16_t(i * 7 % 999), 0, 0, uint16_t(i));
        m.SetEntityProperty(i, "Name", "value");
    }
    for (int z = 0; z < 64; ++z)
        m.AddNetGroupRect(uint16_t(z), 0, uint16_t(z * 15), 999, 15);
    std::string script;
    // Each block is 37 characters, so 541 blocks are appended and the script ends at 20017 bytes,
    // just over 20000.
    while (script.size() < 20000)
        script += "#0100\r\n<MSGHello there.<NOD<CLO<END\r\n";
    m.AppendScript(script.data(), int64_t(script.size()));
    return m;
}

void SaveLargestMap(benchmark::State& state)
{
    // The map is built before the loop, so only Save is timed.
    CompiledMapResource m = largestMap();
    std::string path = folder() + "/large.qvcm";
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Save(path));
    // The byte count is read from the file the last Save left; the dereference needs that file to
    // exist.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(*tolva::fs::fileSize(path)));
}

void FwriteSameBytes(benchmark::State& state)
{
    CompiledMapResource m = largestMap();
    // The bytes are produced before the loop, so each iteration times only fopen, fwrite and
    // fclose of them.
    std::vector<uint8_t> bytes = m.SaveToBytes();
    std::string path = folder() + "/plain.bin";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The floor of a save: the file's bytes written and the grid hashed for its checksum (what a
// save must do at the least, whatever it does besides).
void WriteAndHashSameBytes(benchmark::State& state)
{
    CompiledMapResource m = largestMap();
    std::vector<uint8_t> bytes = m.SaveToBytes();
    std::string path = folder() + "/plain.bin";
    for (auto _ : state) {
        // DoNotOptimize keeps the checksum from being dropped as an unused result.
        benchmark::DoNotOptimize(m.ComputeCrc());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void LoadLargestMap(benchmark::State& state)
{
    CompiledMapResource saved = largestMap();
    std::string path = folder() + "/large.qvcm";
    // Saved once before the loop so every Load reads the same file; the one map m is loaded into
    // again on each iteration.
    saved.Save(path);
    CompiledMapResource m;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Load(path));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(*tolva::fs::fileSize(path)));
}

void FreadSameBytes(benchmark::State& state)
{
    CompiledMapResource m = largestMap();
    std::vector<uint8_t> bytes = m.SaveToBytes();
    std::string path = folder() + "/plain.bin";
    // Written once up front; in is sized to exactly the file's bytes, so each fread asks for the
    // whole file.
    tolva::fs::replaceFileAtomically(path, bytes);
    std::vector<uint8_t> in(bytes.size());
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(in.data(), 1, in.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// ---------------------------------------------------------------------------------------
// A sample mod of 110 maps of 100 x 60 tiles with entities, properties, zones and scripts.

std::string le16(uint32_t v)
{
    // Returns the bytes putLe16 writes for v, used to build the binary stage files below.
    std::string out;
    tolva::bytes::putLe16(out, v);
    return out;
}

std::string le32(uint32_t v)
{
    std::string out;
    tolva::bytes::putLe32(out, v);
    return out;
}

// Points at the static mod of writeSampleMod; the compile benchmarks dereference it, so main must
// call writeSampleMod before running them.
ModConfigResource* g_mod = nullptr;

void writeSampleMod()
{
    // Static, so the mod outlives the call and g_mod stays valid for every benchmark.
    static ModConfigResource mod;
    mod.path = folder() + "/Sample";
    tolva::fs::makeDirectories(mod.path + "/Stage");
    tolva::fs::makeDirectories(mod.path + "/Npc");
    tolva::gfx::Bitmap tileset(256, 256, 32);
    // 256 squares of 16 x 16 in a 16 x 16 grid; tile i sits at column i % 16 and row i / 16, e.g.
    // i = 37 at (80, 32).
    for (int i = 0; i < 256; ++i)
        tolva::gfx::fillRect(tileset, {(i % 16) * 16, (i / 16) * 16, 16, 16}, tolva::gfx::rgb(i, 255 - i, 40));
    tileset.savePng(mod.path + "/Stage/PrtCave.png");
    // 256 zero bytes, one for each tile of the tileset.
    tolva::fs::replaceFileAtomically(mod.path + "/Stage/Cave.qva", std::string(256, '\0'));
    tolva::gfx::Bitmap small(32, 32, 32);
    tolva::gfx::fillRect(small, small.rect(), tolva::gfx::rgb(0, 0, 200));
    small.savePng(mod.path + "/bkBlue.png");
    small.savePng(mod.path + "/Npc/NpcOne.png");
    small.savePng(mod.path + "/Npc/NpcTwo.png");

    const int w = 100, h = 60;
    for (int n = 0; n < 110; ++n) {
        std::string name = "map" + std::to_string(n);
        // A 4-byte magic, then width and height as 16-bit values, followed by 100 x 60 = 6000
        // 16-bit cells.
        std::string qvm = std::string("QVM\x11", 4) + le16(w) + le16(h);
        std::string qvn = std::string("QVN\x02", 4) + le32(0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Adding n makes each map's tiles differ from the others'.
                qvm += le16(uint32_t((x * 7 + y * 3 + n) % 256));
                // Splits the 100 x 60 map into 4 x 2 blocks numbered 0 to 7; x = 99, y = 59 gives
                // 3 + 1 * 4 = 7.
                qvn += le16(uint32_t(x / 25 + (y / 30) * 4));
            }
        // The length 5 takes in the string literal's terminating NUL, so this magic is 5 bytes;
        // the count of 60 entries follows.
        std::string qve = std::string("QVE2", 5) + le32(60);
        for (int e = 0; e < 60; ++e)
            qve += le16(uint32_t(e % w)) + le16(uint32_t(e % h)) + le16(0) + le16(uint32_t(e)) + le16(uint32_t(e % 300)) +
                   le32(0x100);
        std::string stage = mod.path + "/Stage/" + name;
        tolva::fs::replaceFileAtomically(stage + ".qvm", qvm);
        tolva::fs::replaceFileAtomically(stage + ".qve", qve);
        tolva::fs::replaceFileAtomically(stage + ".qvn", qvn);
        std::string script;
        // The block length depends on the name, so the block count varies by map; the loop stops
        // at the first size of at least 4000.
        while (script.size() < 4000)
            script += "#0100\r\n<KEY<MSGWelcome to " + name + ".<NOD<CLO<END\r\n";
        tolva::fs::replaceFileAtomically(stage + ".tsc", EncodeTsc(script));
        // The names match the files written above: PrtCave, NpcOne, NpcTwo and bkBlue.
        mod.AddMap(name, name, "Cave", "One", "Two", "Blue", 0, 0, -1);
    }
    g_mod = &mod;
}

void CompileMapsOneByOne(benchmark::State& state)
{
    // Console output of the compile goes into this capture; clearing it each iteration keeps it
    // from growing over the five iterations.
    tolva::console::Capture quiet;
    for (auto _ : state) {
        for (int i = 0; i < g_mod->mapCount(); ++i)
            benchmark::DoNotOptimize(CompileMapToFile(*g_mod, i, false));
        quiet.clear();
    }
    state.counters["maps"] = g_mod->mapCount();
}

void CompileRunInProgressBox(benchmark::State& state)
{
    // Installed before CompileMaps so the compile run goes through the progress box.
    InstallProgressBox();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        CompileMaps(*g_mod, 0, -1);
        // Runs Qt's events until the box is closed, so each iteration includes the whole run shown
        // in the box.
        while (IsProgressBoxOpen())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Deletes objects queued by deleteLater, so each iteration starts without the previous
        // box's leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quiet.clear();
    }
    SetProgressRunner(nullptr);
    state.counters["maps"] = g_mod->mapCount();
}
} // namespace

void CompileRunHeadless(benchmark::State& state)
{
    tolva::console::Capture quiet;
    for (auto _ : state) {
        // A fresh runner each iteration, created before CompileMaps is called and run after it,
        // inside the timed loop.
        HeadlessProgress runner;
        CompileMaps(*g_mod, 0, -1);
        runner.run();
        quiet.clear();
    }
    state.counters["maps"] = g_mod->mapCount();
}

BENCHMARK(SaveLargestMap)->Unit(benchmark::kMillisecond);
BENCHMARK(FwriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAndHashSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLargestMap)->Unit(benchmark::kMillisecond);
BENCHMARK(FreadSameBytes)->Unit(benchmark::kMillisecond);
// A fixed five iterations, as each one compiles every map of the sample mod.
BENCHMARK(CompileMapsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CompileRunHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CompileRunInProgressBox)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform so QApplication starts without a display; a platform
    // already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempDir dir;
    // The folder lives in main's frame, so it lasts until every benchmark has run.
    g_dir = &dir;
    // The sample mod is written once before any benchmark, so its writing is not timed and the
    // compile benchmarks share it.
    writeSampleMod();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
