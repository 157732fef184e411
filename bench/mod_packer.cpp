// Packing the full sample mod (release form, every map compiled, pictures, music and fixed
// files copied) against copying the same files with std::filesystem::copy_file and
// compiling the same maps; and the memory a pack takes with a sound at its kind's size
// limit, which must not follow the file (run in a process of its own: a peak only grows).
//   bench_mod_packer --benchmark_filter=PackWithASoundAtItsLimit
#include "app/ModPacker.h"
#include "widgets/ErrorWindow.h"
#include "model/EditorMod.h"
#include "model/MapJobs.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/HostileMod.h"
#include "tools/SampleFolder.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tolva::app;
using namespace tolva::widgets;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
namespace stdfs = std::filesystem;

const std::string& sampleRoot()
{
    static const std::string root = [] {
        std::string r = stdfs::temp_directory_path().string() + "/tolva-bench-packer";
        stdfs::remove_all(r);
        tolva::console::Capture quiet;
        WriteSampleFolder(r);
        tolva::fs::setCurrentFolder(r);
        g_OpenMod.Load(r + "/" + kSampleModName);
        return r;
    }();
    return root;
}

// The files one pack copies, relative to the mod folder (learnt from a first pack).
const std::vector<std::string>& packedFiles()
{
    static const std::vector<std::string> files = [] {
        const std::string out = sampleRoot() + "/plan";
        stdfs::create_directories(out);
        ErrorWindow noWindow;
        tolva::console::Capture quiet;
        PackOpenMod(noWindow, PackerSettings{out, true, true});
        std::vector<std::string> f;
        for (const auto& e : stdfs::recursive_directory_iterator(out))
            if (e.is_regular_file() && e.path().extension() != ".qvcm")
                f.push_back(stdfs::relative(e.path(), out).string());
        stdfs::remove_all(out);
        return f;
    }();
    return files;
}

// The output folder made empty, and the lines of the last pack dropped.
void emptyFolder(const std::string& out, tolva::console::Capture& quiet)
{
    stdfs::remove_all(out);
    stdfs::create_directories(out);
    quiet.clear();
}

void PackSampleMod(benchmark::State& state)
{
    const std::string out = sampleRoot() + "/packed";
    packedFiles();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        emptyFolder(out, quiet);
        state.ResumeTiming();
        ErrorWindow noWindow;
        PackOpenMod(noWindow, PackerSettings{out, true, true});
    }
    state.counters["files"] = static_cast<double>(packedFiles().size());
}

void CopyFilesAndCompileMaps(benchmark::State& state)
{
    const std::string mod = g_OpenMod.config.path;
    const std::string out = sampleRoot() + "/copied";
    const std::vector<std::string>& files = packedFiles();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(out);
        quiet.clear();
        state.ResumeTiming();
        for (const char* sub : {"Npc", "Stage", "Music", "Saves", "Demos"})
            stdfs::create_directories(out + "/" + sub);
        g_OpenMod.config.Save(true);
        for (size_t i = 0; i < g_OpenMod.config.maps.size(); ++i)
            CompileMapToFile(g_OpenMod.config, static_cast<int>(i), false);
        for (const std::string& f : files) {
            std::error_code ec;
            stdfs::create_directories(stdfs::path(out + "/" + f).parent_path(), ec);
            stdfs::copy_file(mod + "/" + f, out + "/" + f, stdfs::copy_options::overwrite_existing, ec);
        }
        for (const QVMOD_MAP_STRUCT& m : g_OpenMod.config.maps) {
            std::error_code ec;
            if (!m.isFreeSlot())
                stdfs::copy_file(mod + "/Stage/" + m.file + ".qvcm", out + "/Stage/" + m.file + ".qvcm",
                                 stdfs::copy_options::overwrite_existing, ec);
        }
    }
}
void PackWithASoundAtItsLimit(benchmark::State& state)
{
    const uint64_t size = tolva::fs::sizeLimit(tolva::fs::FileKind::Music).maxBytes;
    const std::string out = sampleRoot() + "/large";
    const std::string sound = g_OpenMod.config.path + "/Sound/Large.ogg";
    stdfs::create_directories(g_OpenMod.config.path + "/Sound");
    {
        std::ofstream(sound, std::ios::binary) << "OggS";
    }
    stdfs::resize_file(sound, size);   // a hole: no room taken on disk
    tolva::console::Capture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        emptyFolder(out, quiet);
        const PeakMemoryGrowth peak;
        state.ResumeTiming();
        ErrorWindow noWindow;
        PackOpenMod(noWindow, PackerSettings{out, false, false});
        state.PauseTiming();
        state.counters["file_MiB"] = double(size) / double(1 << 20);
        state.counters["peak_growth_MiB"] = double(peak.bytes()) / double(1 << 20);
        state.counters["copied"] = stdfs::file_size(out + "/Sound/Large.ogg") == size ? 1 : 0;
        state.ResumeTiming();
    }
    stdfs::remove(sound);
    stdfs::remove_all(out);
}
} // namespace

BENCHMARK(PackWithASoundAtItsLimit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PackSampleMod)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFilesAndCompileMaps)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
