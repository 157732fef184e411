// A mod of 65,535 maps while an assistive tool reads the editor: the main window's lists
// filled again (what Add Map, Delete Map and Reorder Maplist end with) and the Reorder Maps
// dialog opened, each without accessibility (/0) and with it switched on (/1), a tool then
// reading the map list as a screen reader does (every line it is given: name, place, state)
// and taking every event the change sends.
#include "app/MainWindow.h"
#include "app/ReorderMapsDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

int g_events = 0;

// What a tool does with an event: it asks for the object the event is about.
void takeEvent(QAccessibleEvent* event)
{
    ++g_events;
    if (QAccessibleInterface* about = event->accessibleInterface())
        benchmark::DoNotOptimize(about->text(QAccessible::Name));
}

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

struct Accessibility {
    explicit Accessibility(bool on) : on(on)
    {
        if (!on)
            return;
        previous = QAccessible::installUpdateHandler(takeEvent);
        QAccessible::setActive(true);
    }
    ~Accessibility()
    {
        if (!on)
            return;
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(previous);
    }
    bool on;
    QAccessible::UpdateHandler previous = nullptr;
};

void BM_RefreshManyMaps(benchmark::State& state)
{
    tolva::console::Capture quiet;
    CTolvaEditorDlg window;
    window.show();
    QCoreApplication::processEvents();
    Accessibility accessibility(state.range(0) == 1);
    g_events = 0;
    int read = 0;
    for (auto _ : state) {
        window.RefreshLists();
        QCoreApplication::processEvents();
        if (accessibility.on)
            read = readList(window.m_MapList);
    }
    state.counters["events_per_change"] = double(g_events) / double(state.iterations());
    state.counters["lines_read"] = read;
    state.counters["map_lines"] = window.m_MapList->count();
}

void BM_ReorderMapsOpen(benchmark::State& state)
{
    tolva::console::Capture quiet;
    CTolvaEditorDlg window;
    window.show();
    QCoreApplication::processEvents();
    Accessibility accessibility(state.range(0) == 1);
    g_events = 0;
    int read = 0;
    for (auto _ : state) {
        ReorderMapsDlg dialog(&window);
        dialog.show();
        QCoreApplication::processEvents();
        if (accessibility.on)
            read = readList(dialog.findChild<QListWidget*>(QStringLiteral("id1012")));
        dialog.reject();
    }
    state.counters["events_per_open"] = double(g_events) / double(state.iterations());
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
