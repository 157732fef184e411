// The map view: composing a 1920 x 1080 view of a 200 x 200 map at each menu zoom, and at
// zoom 1/2 against reading the four map dots of each view dot; panning by one screen against
// a cold composition; a one-cell edit and the hover frame against a composition; the
// whole-map draw of a 200 x 200 and a 999 x 999 map as one job (load, draw, write a PNG);
// and the resident memory of the editor with one and two 999 x 999 maps open in tabs. The
// editor itself, showing a 999 x 999 map in a 948 x 851 view, scrolled through its own
// scroll calls and painted after each step: the CPU time of scrolling ten screens down
// (counter cpu_ms_per_screen), and the resident memory when it has opened and after five
// screens down and five to the right. (The same scrolling on a real display, clicked in the
// scroll bar: map_view_display.cpp.)
#include "bench/BenchFolders.h"
#include "bench/BenchViewMod.h"
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/MapView.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <malloc.h>
#include <time.h>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

using benchview::benchMod;

namespace {
constexpr int kViewW = 1920, kViewH = 1080;

struct LoadedMap {
    TolvaMap map;
    mapedit::MapLayerStore store{map};
    explicit LoadedMap(const std::string& file)
    {
        console::Capture quiet;
        map.load(benchMod().record(file));
        store.recreate();
    }
};

mapedit::MapViewState viewAt(double zoom)
{
    mapedit::MapViewState s;   // background, back and front tiles, entity boxes and names
    s.zoom = zoom;
    s.scrollX = 160;
    s.scrollY = 96;
    return s;
}

int64_t residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return -1;
}

// The floor of a compose at zoom 1/2: the view shows a map area of twice its width and
// height, so the compose reads four times the view's dots and writes the view once. Each
// view dot here takes its four map dots (2 x 2) in one pass.
void BM_ReadFourViewAreas(benchmark::State& state)
{
    const size_t srcW = size_t(kViewW) * 2, srcH = size_t(kViewH) * 2;
    std::vector<uint32_t> src(srcW * srcH), view(size_t(kViewW) * kViewH);
    std::mt19937 rng(5);
    for (uint32_t& d : src)
        d = rng();
    for (auto _ : state) {
        for (size_t j = 0; j < size_t(kViewH); ++j) {
            const uint32_t* a = src.data() + 2 * j * srcW;
            const uint32_t* b = a + srcW;
            uint32_t* out = view.data() + j * size_t(kViewW);
            for (size_t i = 0; i < size_t(kViewW); ++i)
                out[i] = a[2 * i] | a[2 * i + 1] | b[2 * i] | b[2 * i + 1];
        }
        benchmark::DoNotOptimize(view.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size() + view.size()) * 4);
}
BENCHMARK(BM_ReadFourViewAreas)->Unit(benchmark::kMillisecond);

// A warm composition: the visible blocks are drawn already, as they are while the user
// zooms, toggles boxes or moves within a screen.
void BM_Compose200(benchmark::State& state)
{
    if (benchMod().make("View200", 200, 200) < 0)
        return state.SkipWithError("map not made");
    LoadedMap m("View200");
    const double zoom = state.range(0) == 0 ? 0.5 : double(state.range(0));
    gfx::Bitmap view(kViewW, kViewH, 32);
    mapedit::RenderMapView(view, m.map, m.store, viewAt(zoom), nullptr, nullptr);
    for (auto _ : state)
        mapedit::RenderMapView(view, m.map, m.store, viewAt(zoom), nullptr, nullptr);
    state.counters["zoom"] = zoom;
}
BENCHMARK(BM_Compose200)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The busy view: 1600 x 1000 at zoom 2 with every layer shown, the grid and 300 entities
// with their boxes and names.
void BM_ComposeBusy200(benchmark::State& state)
{
    if (benchMod().make("View200", 200, 200) < 0)
        return state.SkipWithError("map not made");
    LoadedMap m("View200");
    if (g_OpenMod.config.npcs.empty()) {
        QVMOD_NPC_STRUCT npc;
        std::snprintf(npc.shortName1, sizeof npc.shortName1, "Crab");
        std::snprintf(npc.shortName2, sizeof npc.shortName2, "Left");
        g_OpenMod.config.npcs.assign(4, npc);
    }
    NpcNameTable names;
    std::mt19937 rng(3);
    m.map.entities.clear();
    for (int i = 0; i < 300; ++i)
        m.map.entities.push_back(MapEntity{uint16_t(10 + rng() % 50), uint16_t(6 + rng() % 31), 0, 0,
                                           uint16_t(rng() % 4), 0});
    m.map.entityCount = 300;
    mapedit::MapViewState s = viewAt(2);
    s.tileTypes = s.grid = true;
    s.editZones = true;
    gfx::Bitmap view(1600, 1000, 32);
    mapedit::RenderMapView(view, m.map, m.store, s, &names, nullptr);
    for (auto _ : state)
        mapedit::RenderMapView(view, m.map, m.store, s, &names, nullptr);
}
BENCHMARK(BM_ComposeBusy200)->Unit(benchmark::kMillisecond);

// A cold composition: every block is drawn afresh (load, resize, mode change into zones).
void BM_ComposeCold200(benchmark::State& state)
{
    if (benchMod().make("View200", 200, 200) < 0)
        return state.SkipWithError("map not made");
    LoadedMap m("View200");
    gfx::Bitmap view(kViewW, kViewH, 32);
    for (auto _ : state) {
        m.store.rebuild();
        mapedit::RenderMapView(view, m.map, m.store, viewAt(1), nullptr, nullptr);
    }
}
BENCHMARK(BM_ComposeCold200)->Unit(benchmark::kMillisecond);

// Panning one screen to the right and back at zoom 1 with a budget that holds one screen:
// each step draws the newly shown blocks and composes.
void BM_PanOneScreen200(benchmark::State& state)
{
    if (benchMod().make("View200", 200, 200) < 0)
        return state.SkipWithError("map not made");
    LoadedMap m("View200");
    m.store.setBudget(3 * 9 * 6 * mapedit::MapLayerStore::kBlockBytes);
    gfx::Bitmap view(kViewW, kViewH, 32);
    bool right = false;
    for (auto _ : state) {
        mapedit::MapViewState s = viewAt(1);
        s.scrollX = right ? 160 + kViewW : 160;
        right = !right;
        mapedit::RenderMapView(view, m.map, m.store, s, nullptr, nullptr);
    }
}
BENCHMARK(BM_PanOneScreen200)->Unit(benchmark::kMillisecond);

// A one-cell edit: the four cell layers of that cell only.
void BM_CellRedraw200(benchmark::State& state)
{
    if (benchMod().make("View200", 200, 200) < 0)
        return state.SkipWithError("map not made");
    LoadedMap m("View200");
    gfx::Bitmap view(kViewW, kViewH, 32);
    mapedit::RenderMapView(view, m.map, m.store, viewAt(1), nullptr, nullptr);
    int i = 0;
    for (auto _ : state) {
        const int x = 12 + (i % 50), y = 8 + (i / 50) % 40;
        m.map.tileLayer[size_t(y) * 200 + size_t(x)] = uint16_t(i & 0xFF);
        m.store.redrawCell(x, y);
        ++i;
    }
}
BENCHMARK(BM_CellRedraw200)->Unit(benchmark::kMicrosecond);

// The hover frame: an inverted frame of one cell, put back and drawn anew.
void BM_HoverFrame(benchmark::State& state)
{
    gfx::Bitmap view(kViewW, kViewH, 32);
    int x = 0;
    for (auto _ : state) {
        const gfx::Rect r{x % 1800, 400, 32, 32};
        gfx::invertFrame(view, r, {r.x + 1, r.y + 1, r.w - 2, r.h - 2});
        gfx::invertFrame(view, r, {r.x + 1, r.y + 1, r.w - 2, r.h - 2});
        x += 32;
    }
}
BENCHMARK(BM_HoverFrame)->Unit(benchmark::kMicrosecond);

// The whole map as one job: load the map files, draw every layer dot through the blocks
// at zoom 1 into a map-size picture, write it as PNG.
void BM_WholeMapToPng(benchmark::State& state)
{
    const int side = int(state.range(0));
    const std::string file = "Whole" + std::to_string(side);
    if (benchMod().make(file, side, side) < 0)
        return state.SkipWithError("map not made");
    const std::string png = benchMod().root + "/" + file + ".png";
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        LoadedMap m(file);
        m.store.setBudget(64ll * 1024 * 1024);
        const auto t1 = Clock::now();
        gfx::Bitmap picture(side * 16, side * 16, 32);
        mapedit::MapViewState s = viewAt(1);
        s.scrollX = s.scrollY = 0;
        s.entities = s.entityText = false;
        mapedit::RenderMapView(picture, m.map, m.store, s, nullptr, nullptr);
        const auto t2 = Clock::now();
        if (!picture.savePng(png))
            return state.SkipWithError("PNG not written");
        const auto t3 = Clock::now();
        state.counters["ms_load"] = ms(t1 - t0);
        state.counters["ms_draw"] = ms(t2 - t1);
        state.counters["ms_png"] = ms(t3 - t2);
    }
    state.counters["MB_png"] = double(fs::fileSize(png).value_or(0)) / 1e6;
}
BENCHMARK(BM_WholeMapToPng)->Arg(200)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(1);

// Resident memory of the editor with 999 x 999 maps open in tabs and drawn at 1920 x 1080.
void BM_ResidentWith999Tabs(benchmark::State& state)
{
    const int maps = int(state.range(0));
    int index[2] = {benchMod().make("Big1", 999, 999), benchMod().make("Big2", 999, 999)};
    if (index[0] < 0 || index[1] < 0)
        return state.SkipWithError("map not made");
    for (auto _ : state) {
        const int64_t before = residentKiB();
        auto tabs = std::make_unique<MapTabManager>();
        tabs->resize(kViewW + 200, kViewH + 120);
        tabs->show();
        for (int i = 0; i < maps; ++i) {
            console::Capture quiet;
            tabs->OpenMap(index[i]);
            QApplication::processEvents();
            tabs->currentEditor()->viewport().setScroll(8000, 8000);
            tabs->currentEditor()->UpdateScrollBars();
            tabs->currentEditor()->Redraw(false);
        }
        // Back to the first tab and draw it again.
        tabs->SelectTab(0);
        QApplication::processEvents();
        state.counters["MB_resident"] = double(residentKiB()) / 1024;
        state.counters["view_w"] = tabs->currentEditor()->viewSize().width();
        state.counters["view_h"] = tabs->currentEditor()->viewSize().height();
        state.counters["map_w"] = tabs->currentEditor()->document().map().width;
        state.counters["MB_blocks"] = double(tabs->currentEditor()->layers().residentBytes()) / 1e6;
        // The most the view can show: zoom 1/5, where the blocks reach their budget.
        tabs->currentEditor()->viewport().setZoom(0.2);
        tabs->currentEditor()->viewport().setScroll(0, 0);
        tabs->currentEditor()->Redraw(false);
        state.counters["MB_resident_z0.2"] = double(residentKiB()) / 1024;
        state.counters["MB_added"] = double(residentKiB() - before) / 1024;
    }
}
BENCHMARK(BM_ResidentWith999Tabs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// An editor window with the map in a view of 948 x 851 dots at zoom 1, painted once.
constexpr int kScrollViewW = 948, kScrollViewH = 851;

std::unique_ptr<TolvaMapEditDlg> openScrollEditor(int mapIndex)
{
    console::Capture quiet;
    auto editor = std::make_unique<TolvaMapEditDlg>();
    editor->resize(1200, 1000);
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[size_t(mapIndex)], g_OpenMod.config);
    editor->LoadMap(r, mapIndex);
    editor->OnCommand(mapedit::ID_ZOOM_1);
    editor->show();
    QApplication::processEvents();
    const QSize v = editor->viewSize();
    editor->resize(editor->width() + kScrollViewW - v.width(), editor->height() + kScrollViewH - v.height());
    QApplication::processEvents();
    editor->view()->repaint();
    return editor;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One screen down (right when across): the bar's page steps, each half the view, as the
// scroll bar sends them, each followed by the paint.
void scrollOneScreen(TolvaMapEditDlg& editor, bool across)
{
    for (int step = 0; step < 2; ++step) {
        if (across)
            editor.OnHScroll(mapedit::ScrollCode::PageDown);
        else
            editor.OnVScroll(mapedit::ScrollCode::PageDown);
        editor.view()->repaint();
    }
}

// Ten screens down from the top of a 999 x 999 map, every block drawn afresh on the way.
void BM_Scroll999TenScreens(benchmark::State& state)
{
    const int index = benchMod().make("Big1", 999, 999);
    if (index < 0)
        return state.SkipWithError("map not made");
    auto editor = openScrollEditor(index);
    if (editor->viewSize() != QSize(kScrollViewW, kScrollViewH))
        return state.SkipWithError("view not of the wanted size");
    double cpu = 0;
    int screens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor->OnVScroll(mapedit::ScrollCode::ThumbTrack, 0);
        editor->OnHScroll(mapedit::ScrollCode::ThumbTrack, 0);
        editor->layers().rebuild();
        editor->Redraw(false);
        editor->view()->repaint();
        state.ResumeTiming();
        const double c0 = processCpuMs();
        for (int i = 0; i < 10; ++i)
            scrollOneScreen(*editor, false);
        cpu += processCpuMs() - c0;
        screens += 10;
    }
    state.counters["cpu_ms_per_screen"] = cpu / std::max(1, screens);
    state.counters["scroll_y"] = editor->viewport().scrollY();
}
BENCHMARK(BM_Scroll999TenScreens)->Unit(benchmark::kMillisecond);

// Resident memory of the editor process: after opening a 999 x 999 map in the 948 x 851 view,
// and after five screens down and five to the right. Meaningful in a process of its own.
void BM_ResidentScrolled999(benchmark::State& state)
{
    const int index = benchMod().make("Big1", 999, 999);
    if (index < 0)
        return state.SkipWithError("map not made");
    malloc_trim(0);   // what making the map took is not the editor's
    for (auto _ : state) {
        auto editor = openScrollEditor(index);
        state.counters["MB_open"] = double(residentKiB()) / 1024;
        for (int i = 0; i < 5; ++i)
            scrollOneScreen(*editor, false);
        for (int i = 0; i < 5; ++i)
            scrollOneScreen(*editor, true);
        state.counters["MB_after_scroll"] = double(residentKiB()) / 1024;
        state.counters["MB_blocks"] = double(editor->layers().residentBytes()) / 1e6;
        state.counters["scroll_x"] = editor->viewport().scrollX();
        state.counters["scroll_y"] = editor->viewport().scrollY();
    }
}
BENCHMARK(BM_ResidentScrolled999)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_Options = EditorOptions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_OpenMod.Clear();
    return 0;
}
