// Opening the NPC table editor on the 408 built-in NPC types and writing them all back into
// the open mod, against saving the same mod file once, in the same run.
#include "model/EditorMod.h"
#include "res/Resources.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tables/NPCTableEditorDlg.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

struct BenchMod {
    TempDir dir;

    BenchMod()
    {
        g_OpenMod.Clear();
        g_OpenMod.config.path = dir.path();
        g_OpenMod.config.SetTitle("Benchmark Mod");
        g_OpenMod.config.ResetDefaultTables();
        tolva::fs::makeDirectories(dir.path() + "/Npc");
        for (const char* sheet : {"One", "Two"}) {
            ModNameSlot slot;
            std::strcpy(slot.name, sheet);
            g_OpenMod.config.spritesheets.push_back(slot);
            tolva::gfx::Bitmap s(256, 256, 32);
            tolva::gfx::fillRect(s, s.rect(), tolva::gfx::rgb(250, 120, 10));
            s.savePng(dir.path() + "/Npc/Npc" + sheet + ".png");
        }
    }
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

void OpenEditorAndWriteBackAllTypes(benchmark::State& state)
{
    benchMod();
    tolva::console::Capture quiet;
    for (auto _ : state) {
        NPCTableEditorDlg editor;
        editor.WriteBackToMod();
        quiet.clear();
    }
    state.counters["types"] = double(g_OpenMod.config.npcs.size());
}

BENCHMARK(BaselineSaveModFile)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenEditorAndWriteBackAllTypes)->Unit(benchmark::kMillisecond);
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
