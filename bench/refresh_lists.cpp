// Refilling the main window's lists from a large mod against building the same line texts
// into plain string lists, without widgets.
#include "app/TolvaEditorDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/text.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QListWidget>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace tolva::app;
using namespace tolva::model;

namespace {

// The mod has 2000 maps and 500 each of tilesets, spritesheets, backgrounds, areas and songs, so
// the six lists hold 2000 + 5 × 500 = 4500 lines in all.
constexpr int kMaps = 2000;
constexpr int kResources = 500;

void fillLargeMod(ModConfigResource& mod, const std::string& path)
{
    // Clearing first keeps an earlier fill from adding to this one's entries.
    mod.Clear();
    mod.path = path;
    auto slot = [](const char* prefix, int i) {
        ModNameSlot s;
        // snprintf cuts each name to its field's size and always ends it with a zero, so large
        // indexes cannot overrun the fixed arrays.
        std::snprintf(s.name, sizeof s.name, "%s%d", prefix, i);
        return s;
    };
    for (int i = 0; i < kResources; ++i) {
        mod.tilesets.push_back(slot("Tiles", i));
        mod.spritesheets.push_back(slot("Sheet", i));
        mod.backgrounds.push_back(slot("Back", i));
        QVMOD_AREA_STRUCT area;
        std::snprintf(area.name, sizeof area.name, "Area number %d", i);
        mod.areas.push_back(area);
        QVMOD_MUSIC_STRUCT music;
        std::snprintf(music.name, sizeof music.name, "Song%d", i);
        mod.music.push_back(music);
    }
    for (int i = 0; i < kMaps; ++i) {
        QVMOD_MAP_STRUCT m;
        // Every hundredth map (i = 99, 199, … 1999), 20 of the 2000, takes the empty-map file
        // name, so the map list also goes through its free-slot branch.
        if (i % 100 == 99)
            std::strcpy(m.file, tolva::model::kEmptyMapFile);
        else {
            std::snprintf(m.file, sizeof m.file, "Map%04d", i);
            std::snprintf(m.caption, sizeof m.caption, "A map caption %d", i);
        }
        mod.maps.push_back(m);
    }
}

// strnlen stops at the first zero or at the field's size, so a name that fills its whole array
// without a terminator is not read past its end.
QString field(const char* text, size_t size) { return tolva::text::fromBytes(std::string_view(text, strnlen(text, size))); }

// The index is padded to at least three digits: 7 gives "[007] ", 1234 gives "[1234] ".
QString number(int i) { return QStringLiteral("[%1] ").arg(i, 3, 10, QLatin1Char('0')); }

// The texts RefreshLists shows, built without any widget.
void BuildListTexts(benchmark::State& state)
{
    const ModConfigResource& mod = g_OpenMod.config;
    // Built once, outside the timed loop, so each free-slot line costs only a concatenation.
    const QString freeSlot = tolva::text::fromBytes("\xB7\xB7\xB7No Map\xB7\xB7\xB7");
    for (auto _ : state) {
        // Fresh lists on every iteration, so each pass builds all six lists from empty.
        QStringList lists[6];
        for (size_t i = 0; i < mod.maps.size(); ++i) {
            const QVMOD_MAP_STRUCT& m = mod.maps[i];
            // A map that is not a free slot, such as index 5 as filled above, reads "[005] A map
            // caption 5 (Map0005)".
            lists[0] << (m.isFreeSlot() ? number(int(i)) + freeSlot
                                        : number(int(i)) + field(m.caption, sizeof m.caption) + QStringLiteral(" (") +
                                              field(m.file, sizeof m.file) + QStringLiteral(")"));
        }
        for (const ModNameSlot& s : mod.tilesets)
            lists[1] << field(s.name, sizeof s.name);
        for (const ModNameSlot& s : mod.spritesheets)
            lists[2] << field(s.name, sizeof s.name);
        for (const ModNameSlot& s : mod.backgrounds)
            lists[3] << field(s.name, sizeof s.name);
        for (size_t i = 0; i < mod.areas.size(); ++i)
            lists[4] << number(int(i)) + field(mod.areas[i].name, sizeof mod.areas[i].name);
        for (size_t i = 0; i < mod.music.size(); ++i)
            lists[5] << number(int(i)) + field(mod.music[i].name, sizeof mod.music[i].name);
        // Keeps the built lists from being optimised away.
        benchmark::DoNotOptimize(lists);
    }
}

void RefreshLists(benchmark::State& state)
{
    tolva::console::Capture quiet;
    // The window is built once and only RefreshLists is timed; it reads the global mod that main
    // fills before the benchmarks run.
    CTolvaEditorDlg window;
    for (auto _ : state)
        window.RefreshLists();
    // The map list's line count after the last refresh shows that the window really received the
    // mod's maps.
    state.counters["map lines"] = window.m_MapList->count();
}

} // namespace

BENCHMARK(BuildListTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshLists)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempDir dir;
    // The globals are set and the mod is filled before the benchmarks start, so both benchmarks
    // work from the same mod held in the temporary folder.
    g_StartDirectory = dir.path();
    g_Options = EditorOptions();
    fillLargeMod(g_OpenMod.config, dir.file("LargeMod"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_OpenMod.Clear();
    return 0;
}
