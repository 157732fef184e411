// Entity picking and dragging on a 200 x 100 map with 512 entities in a 1280 x 720 view at
// zoom 2: one mouse move of a drag (hover frame, then the entity moved one cell and the
// view composed) and one pick (hover, then a click) against the one-cell redraw (layers of
// one cell drawn again and the view composed) measured in the same run.
#include "bench/BenchFolders.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <random>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
struct BenchEditor {
    std::string root;
    std::unique_ptr<TolvaMapEditDlg> editor;

    BenchEditor()
    {
        root = makeBenchRoot("entity");
        g_OpenMod.Clear();
        g_OpenMod.config.path = root + "/Mod";
        const std::string mod = g_OpenMod.config.path;
        makeBenchModFolders(mod);
        gfx::Bitmap tiles(256, 256, 32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                tiles.setPixel(x, y, gfx::rgb(x, y, (x ^ y) & 0xFF));
        tiles.savePng(mod + "/Stage/PrtBench.png");
        fs::replaceFileAtomically(mod + "/Stage/Bench.qva", std::string(256, '\1'));
        gfx::Bitmap bk(320, 240, 32);
        gfx::fillRect(bk, bk.rect(), gfx::rgb(20, 40, 90));
        bk.savePng(mod + "/bkBench.png");
        gfx::Bitmap(64, 64, 32).savePng(mod + "/Npc/NpcBench.png");
        for (int i = 0; i < 20; ++i) {
            QVMOD_NPC_STRUCT npc;
            std::snprintf(npc.name, sizeof npc.name, "Type %d", i);
            g_OpenMod.config.npcs.push_back(npc);
        }
        StageRecord r = benchStageRecord("bench");
        r.setCaption("Bench");
        console::Capture quiet;
        g_OpenMod.CreateMap(r, 200, 100);
        TolvaMap map;
        map.load(r);
        std::mt19937 rng(5);
        for (auto& t : map.tileLayer)
            t = uint16_t(rng() & 0xFF);
        for (int i = 0; i < 511; ++i) {
            MapEntity e;
            e.x = uint16_t(rng() % 200);
            e.y = uint16_t(20 + rng() % 80);
            e.type = uint16_t(rng() % 20);
            map.appendEntity(e);
        }
        MapEntity dragged;
        dragged.x = 10;
        dragged.y = 5;
        map.appendEntity(dragged);   // entity 511, alone in its row
        map.save(false);
        editor = std::make_unique<TolvaMapEditDlg>();
        editor->resize(1280 + 176 + 18, 720 + 4 + 18);
        StageRecord loaded;
        loaded.FromModMap(g_OpenMod.config.maps.back(), g_OpenMod.config);
        editor->LoadMap(loaded, int(g_OpenMod.config.maps.size()) - 1);
        editor->OnCommand(mapedit::ID_ZOOM_2);
    }
    ~BenchEditor()
    {
        editor.reset();
        g_OpenMod.Clear();
        std::system(("rm -rf '" + root + "'").c_str());
    }
    QPoint pointOf(int tx, int ty) const
    {
        return QPoint(int((tx * 16 + 3 - editor->viewport().scrollX()) * editor->viewport().zoom()),
                      int((ty * 16 + 3 - editor->viewport().scrollY()) * editor->viewport().zoom()));
    }
};

BenchEditor& bench()
{
    static BenchEditor b;
    return b;
}

void BM_OneCellRedraw(benchmark::State& state)
{
    TolvaMapEditDlg& e = *bench().editor;
    int x = 0;
    for (auto _ : state) {
        // What an edit of one cell tells the window: its layers drawn again, then a compose.
        e.document().cellsChanged({uint32_t(5 * e.document().map().width + 10 + x)});
        x = (x + 1) % 30;
    }
}
BENCHMARK(BM_OneCellRedraw)->Unit(benchmark::kMicrosecond);

void BM_EntityDragMove(benchmark::State& state)
{
    BenchEditor& b = bench();
    TolvaMapEditDlg& e = *b.editor;
    // Each run starts with the entity back on its cell.
    e.document().map().entities.back().x = 10;
    e.document().map().entities.back().y = 5;
    e.OnMouseMove(Qt::NoButton, b.pointOf(10, 5));
    e.tools().entityDrag().EntityButtonUp(b.pointOf(10, 5), true);
    e.tools().entityDrag().EntityDragStep(10, 5, true);
    int x = 10, step = 1;
    for (auto _ : state) {
        x += step;
        if (x == 39 || x == 10)
            step = -step;
        e.OnMouseMove(Qt::NoButton, b.pointOf(x, 5));
        e.tools().entityDrag().EntityDragStep(x, 5, false);
    }
    e.tools().entityDrag().EntityButtonUp(b.pointOf(x, 5), true);
    if (e.document().selectedEntity() != int(e.document().map().entities.size()) - 1 || !e.document().modified())
        state.SkipWithError("the drag did not move the entity");
}
BENCHMARK(BM_EntityDragMove)->Unit(benchmark::kMicrosecond);

void BM_EntityPick(benchmark::State& state)
{
    BenchEditor& b = bench();
    TolvaMapEditDlg& e = *b.editor;
    int x = 0;
    for (auto _ : state) {
        // Alternates between the entity and an empty cell beside it, so each click changes
        // the selection.
        const QPoint p = b.pointOf(e.document().map().entities.back().x + x, 5);
        e.OnMouseMove(Qt::NoButton, p);
        e.tools().entityDrag().EntityButtonUp(p, true);
        x ^= 1;
    }
}
BENCHMARK(BM_EntityPick)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_Options = EditorOptions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
