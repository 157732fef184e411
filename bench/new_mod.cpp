// New mod with the game's assets from the full sample folder (the base mod's 110 maps, its
// pictures and music copied, every copied compiled map exported to its map files, the mod
// file saved and read back), against copying the same files with std::filesystem::copy_file
// and exporting the same compiled maps.
#include "app/ModCommands.h"
#include "model/CompiledMapResource.h"
#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "tools/SampleFolder.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
namespace stdfs = std::filesystem;

const std::string& sampleRoot()
{
    static const std::string root = [] {
        std::string r = stdfs::temp_directory_path().string() + "/tolva-bench-new-mod";
        stdfs::remove_all(r);
        tolva::console::Capture quiet;
        WriteSampleFolder(r);
        return r;
    }();
    return root;
}

NewModRequest request()
{
    return NewModRequest{sampleRoot() + "/", "benchmod", "Bench", "Bench", true};
}

// The files a new mod with assets copies from the base data (relative paths) and the maps
// whose compiled maps it exports: what a creation without the export leaves in the folder.
struct CopyPlan {
    std::vector<std::string> files;
    std::vector<std::string> maps;
};

const CopyPlan& copyPlan()
{
    static const CopyPlan plan = [] {
        CopyPlan p;
        const std::string folder = sampleRoot() + "/planmod";
        stdfs::remove_all(folder);
        tolva::console::Capture quiet;
        ModConfigResource mod;
        mod.CreateNewMod(folder, false, "Plan", "Plan", 1, true);
        for (const auto& entry : stdfs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                p.files.push_back(stdfs::relative(entry.path(), folder).string());
        for (const QVMOD_MAP_STRUCT& m : mod.maps)
            if (!m.isFreeSlot())
                p.maps.push_back(m.file);
        stdfs::remove_all(folder);
        return p;
    }();
    return plan;
}

void NewModWithAssets(benchmark::State& state)
{
    const NewModRequest r = request();
    const std::string folder = sampleRoot() + "/" + r.dataPath;
    tolva::console::Capture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(folder);
        quiet.clear();
        state.ResumeTiming();
        ModConfigResource mod;
        std::string error;
        bool ok = CreateModFolder(r, mod, error);
        if (!ok)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["maps"] = static_cast<double>(copyPlan().maps.size());
}

void CopyFilesAndExportMaps(benchmark::State& state)
{
    const CopyPlan& plan = copyPlan();
    const std::string data = sampleRoot() + "/data/";
    const std::string folder = sampleRoot() + "/copymod";
    tolva::console::Capture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(folder);
        quiet.clear();
        state.ResumeTiming();
        for (const char* sub : {"Npc", "Stage", "Music", "Saves", "Demos", "Players"})
            stdfs::create_directories(folder + "/" + sub);
        for (const std::string& f : plan.files) {
            std::error_code ec;
            stdfs::copy_file(data + f, folder + "/" + f, stdfs::copy_options::overwrite_existing, ec);
        }
        for (const std::string& m : plan.maps) {
            CompiledMapResource compiled;
            const std::string base = folder + "/Stage/" + m;
            if (compiled.Load(base + ".qvcm"))
                compiled.ExportToFiles(base);
        }
    }
    state.counters["files"] = static_cast<double>(plan.files.size());
}
} // namespace

BENCHMARK(NewModWithAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFilesAndExportMaps)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
