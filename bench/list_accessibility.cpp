// A mod of 65,535 maps while an assistive tool reads the editor: the main window's lists
// filled again (what Add Map, Delete Map and Reorder Maplist end with) and the Reorder Maps
// dialog opened, alone (/0) and with a tool then reading the map list as a screen reader
// does after a change (/1: every line it is given, by name, place and state). Qt's
// offscreen platform has no accessibility bridge to switch on; what a bus costs is what
// the tool is given to read.
#include "app/ReorderMapsDlg.h"
#include "app/TolvaEditorDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tolva::app;
using namespace tolva::model;

namespace {

// A tool reading the list: every child it is given.
int readList(QListWidget* list)
{
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
    const int children = read->childCount();
    for (int i = 0; i < children; ++i)
        if (QAccessibleInterface* line = read->child(i)) {
            benchmark::DoNotOptimize(line->text(QAccessible::Name));
            benchmark::DoNotOptimize(line->rect());
            benchmark::DoNotOptimize(line->state());
        }
    return children;
}

void BM_RefreshManyMaps(benchmark::State& state)
{
    tolva::console::Capture quiet;
    CTolvaEditorDlg window;
    window.show();
    QCoreApplication::processEvents();
    const bool reader = state.range(0) == 1;
    int read = 0;
    for (auto _ : state) {
        window.RefreshLists();
        QCoreApplication::processEvents();
        if (reader)
            read = readList(window.m_MapList);
    }
    state.counters["lines_read"] = read;
    state.counters["map_lines"] = window.m_MapList->count();
}

void BM_ReorderMapsOpen(benchmark::State& state)
{
    tolva::console::Capture quiet;
    CTolvaEditorDlg window;
    window.show();
    QCoreApplication::processEvents();
    const bool reader = state.range(0) == 1;
    int read = 0;
    for (auto _ : state) {
        ReorderMapsDlg dialog(&window);
        dialog.show();
        QCoreApplication::processEvents();
        if (reader)
            read = readList(dialog.findChild<QListWidget*>(QStringLiteral("id1012")));
        dialog.reject();
    }
    state.counters["lines_read"] = read;
}

} // namespace

BENCHMARK(BM_RefreshManyMaps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReorderMapsOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempDir dir;
    g_StartDirectory = dir.path();
    g_Options = EditorOptions();
    auto& maps = g_OpenMod.config.maps;
    maps.resize(ModConfigResource::kMaxMaps);
    for (size_t i = 0; i < maps.size(); ++i) {
        std::snprintf(maps[i].file, sizeof maps[i].file, "Map%05zu", i);
        std::snprintf(maps[i].caption, sizeof maps[i].caption, "Map caption %zu", i);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_OpenMod.Clear();
    return 0;
}
