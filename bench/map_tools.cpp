// The map tools: a flood fill of a whole 999 x 999 map and a 200-cell brush stroke, each
// against a plain loop writing the same cells with the same redraw of the changed cells; one
// undo and one redo of each against the edit; and the undo ring's memory after 100 whole-map
// fills (counter ring_MiB).
#include "bench/BenchFolders.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {

struct BenchMod {
    std::string root;
    BenchMod()
    {
        root = makeBenchRoot("tools");
        g_OpenMod.Clear();
        g_OpenMod.config.path = root + "/Mod";
        const std::string mod = g_OpenMod.config.path;
        makeBenchModFolders(mod);
        gfx::Bitmap tiles(256, 256, 32);
        for (int i = 0; i < 256; ++i)
            gfx::fillRect(tiles, {(i % 16) * 16, (i / 16) * 16, 16, 16}, gfx::rgb(i, 255 - i, 90));
        tiles.savePng(mod + "/Stage/PrtBench.png");
        std::string qva(256, '\0');
        for (int i = 0; i < 256; ++i)
            qva[size_t(i)] = char(1 + i % 2);
        fs::replaceFileAtomically(mod + "/Stage/Bench.qva", qva);
        gfx::Bitmap bk(64, 64, 32);
        bk.savePng(mod + "/bkBench.png");
        gfx::Bitmap sheet(64, 64, 32);
        sheet.savePng(mod + "/Npc/NpcBench.png");
    }
    ~BenchMod() { std::system(("rm -rf '" + root + "'").c_str()); }
    StageRecord record(const std::string& file) const { return benchStageRecord(file); }
};

BenchMod& benchMod()
{
    static BenchMod mod;
    return mod;
}

// An editor with a 999 x 999 map of tile 0 in Edit Map mode, shown at zoom 1.
std::unique_ptr<TolvaMapEditDlg> openEditor()
{
    console::Capture quiet;
    BenchMod& mod = benchMod();
    if (g_OpenMod.config.maps.empty())
        g_OpenMod.CreateMap(mod.record("big"), 999, 999);
    auto editor = std::make_unique<TolvaMapEditDlg>();
    editor->resize(1200, 800);
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
    editor->LoadMap(r, 0);
    editor->OnCommand(mapedit::ID_ZOOM_1);
    editor->show();
    editor->Redraw(false);
    return editor;
}

void select(TolvaMapEditDlg& e, int tile)
{
    e.tilesetPicker()->selectTiles(tile % 16, tile / 16, tile % 16, tile / 16);
}

// The baseline: every cell written in a plain loop, each changed cell redrawn, one compose.
void BM_PlainLoopWholeMap(benchmark::State& state)
{
    auto e = openEditor();
    uint16_t value = 1;
    for (auto _ : state) {
        std::vector<uint16_t>& layer = e->document().map().tileLayer;
        const int w = e->document().map().width;
        for (size_t i = 0; i < layer.size(); ++i)
            layer[i] = value;
        for (size_t i = 0; i < layer.size(); ++i)
            e->layers().redrawCell(int(i % size_t(w)), int(i / size_t(w)));
        e->Redraw(false);
        value = value == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_PlainLoopWholeMap)->Unit(benchmark::kMillisecond);

void BM_FloodFillWholeMap(benchmark::State& state)
{
    auto e = openEditor();
    int tile = 1;
    for (auto _ : state) {
        select(*e, tile);
        e->tools().fill().FloodFill(500, 500, e->document().map().getTile(500, 500), 0, 0);
        tile = tile == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_FloodFillWholeMap)->Unit(benchmark::kMillisecond);

// The fill as the tool runs it: the undo step pushed, then the fill.
void BM_FillToolStep(benchmark::State& state)
{
    auto e = openEditor();
    int tile = 1;
    for (auto _ : state) {
        select(*e, tile);
        e->PushUndo(true, "Fill Tiles");
        e->tools().fill().FloodFill(500, 500, e->document().map().getTile(500, 500), 0, 0);
        tile = tile == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_FillToolStep)->Unit(benchmark::kMillisecond);

void BM_UndoRedoWholeMapFill(benchmark::State& state)
{
    auto e = openEditor();
    select(*e, 3);
    e->PushUndo(true, "Fill Tiles");
    e->tools().fill().FloodFill(500, 500, e->document().map().getTile(500, 500), 0, 0);
    select(*e, 4);
    e->PushUndo(true, "Fill Tiles");
    e->tools().fill().FloodFill(500, 500, e->document().map().getTile(500, 500), 0, 0);
    for (auto _ : state) {
        e->OnCommand(mapedit::ID_EDIT_UNDO);
        e->OnCommand(mapedit::ID_EDIT_REDO);
    }
    state.counters["steps"] = 2;
}
BENCHMARK(BM_UndoRedoWholeMapFill)->Unit(benchmark::kMillisecond);

// A 200-cell stroke: one undo step, then 200 painting steps each composing the view (as
// mouse moves do), against the same cells written in a plain loop with the same redraws.
void BM_PlainLoop200Cells(benchmark::State& state)
{
    auto e = openEditor();
    uint16_t value = 1;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            e->document().map().tileLayer[size_t(300) * 999 + size_t(100 + i)] = value;
            e->layers().redrawCell(100 + i, 300);
            e->Redraw(false);
        }
        value = value == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_PlainLoop200Cells)->Unit(benchmark::kMillisecond);

void BM_BrushStroke200Cells(benchmark::State& state)
{
    auto e = openEditor();
    int tile = 1;
    for (auto _ : state) {
        select(*e, tile);
        e->PushUndo(true, "Draw Tiles");
        for (int i = 0; i < 200; ++i)
            e->tools().draw().PaintBrush(100 + i, 300);
        tile = tile == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_BrushStroke200Cells)->Unit(benchmark::kMillisecond);

void BM_UndoRedo200CellStroke(benchmark::State& state)
{
    auto e = openEditor();
    for (int tile : {1, 2}) {
        select(*e, tile);
        e->PushUndo(true, "Draw Tiles");
        for (int i = 0; i < 200; ++i)
            e->tools().draw().PaintBrush(100 + i, 300);
    }
    for (auto _ : state) {
        e->OnCommand(mapedit::ID_EDIT_UNDO);
        e->OnCommand(mapedit::ID_EDIT_REDO);
    }
    state.counters["steps"] = 2;
}
BENCHMARK(BM_UndoRedo200CellStroke)->Unit(benchmark::kMillisecond);

// The ring after 100 whole-map fills (all undone, so the redo ring is full too), on a map
// of random tiles where nothing packs into runs, and on the plain fixture map.
void BM_RingMemory100WholeMapEdits(benchmark::State& state)
{
    const bool noisy = state.range(0) != 0;
    for (auto _ : state) {
        TolvaMap map;
        map.width = map.height = 999;
        map.tileLayer.assign(size_t(999) * 999, 0);
        map.zoneLayer.assign(map.tileLayer.size(), 0);
        uint32_t seed = 7;
        if (noisy)
            for (auto& t : map.tileLayer)
                t = uint16_t((seed = seed * 1103515245u + 12345u) >> 20 & 0xFF);
        MapUndoRing ring;
        for (int i = 0; i < 100; ++i) {
            ring.push(true, "Fill Tiles", map);
            if (noisy)
                for (auto& t : map.tileLayer)
                    t = uint16_t(t ^ 0x1);
            else
                std::fill(map.tileLayer.begin(), map.tileLayer.end(), uint16_t(i % 2 ? 1 : 2));
        }
        int selected = 0;
        while (ring.undo(map, selected)) {
        }
        state.counters["ring_MiB"] = double(ring.memoryBytes()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_RingMemory100WholeMapEdits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
