// Opening the NPC table editor on the sample mod's 408 NPC types and writing them all back into
// the open mod, against saving the same mod file once, in the same run; the editor kept from
// the last open as the main window keeps it, and one made anew.
#include "model/EditorMod.h"
#include "res/Resources.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tables/NPCTableEditorDlg.h"
#include "tools/SampleFolder.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>

using namespace tolva::tables;
using namespace tolva::tools;
using namespace tolva::res;
using namespace tolva::model;

namespace {

// The sample game folder's sample mod, opened as the editor opens it.
struct BenchMod {
    std::string root;

    BenchMod()
    {
        root = std::filesystem::temp_directory_path().string() + "/tolva-bench-npc-table";
        std::filesystem::remove_all(root);
        tolva::console::Capture quiet;
        WriteSampleFolder(root);
        tolva::fs::setCurrentFolder(root);
        g_OpenMod.Load(root + "/" + kSampleModName);
    }
    ~BenchMod() { std::filesystem::remove_all(root); }
};

BenchMod& benchMod()
{
    static BenchMod m;
    return m;
}

void BaselineSaveModFile(benchmark::State& state)
{
    benchMod();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_OpenMod.config.Save(false));
        quiet.clear();
    }
}

// As the main window opens it: the editor kept from the last open, set up afresh.
void OpenEditorAndWriteBackAllTypes(benchmark::State& state)
{
    benchMod();
    tolva::console::Capture quiet;
    QWidget owner;
    NPCTableEditorDlg::ForOpening(&owner);   // the first open makes the controls
    for (auto _ : state) {
        NPCTableEditorDlg& editor = NPCTableEditorDlg::ForOpening(&owner);
        editor.WriteBackToMod();
        quiet.clear();
    }
    state.counters["types"] = double(g_OpenMod.config.npcs.size());
}

// The first open: an editor made with all its controls.
void FirstOpenAndWriteBackAllTypes(benchmark::State& state)
{
    benchMod();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        NPCTableEditorDlg editor;
        editor.WriteBackToMod();
        quiet.clear();
    }
}

BENCHMARK(BaselineSaveModFile)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenEditorAndWriteBackAllTypes)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstOpenAndWriteBackAllTypes)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitEmbeddedResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
