// The NPC preview's per-tick work for a full house of 640 NPCs: ticking them (collision with
// a 256 x 256 grid, a trivial act under the fault guard, the redraw record) against a plain
// loop that moves 640 records by their speed; and drawing their sprites at zoom 2 against
// copying the same rectangles.
#include "model/TolvaMap.h"
#include "modhost/ModCodeHost.h"
#include "platform/gfx.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace tolva::modhost;
using namespace tolva::model;

namespace {

constexpr int kNpcs = 640;

// Steps back and forth, so that every tick moves every NPC and the scene stays put.
void walk(NpChar* n)
{
    n->x += n->xm;
    n->xm = -n->xm;
    n->rect_right = n->rect_left + 16;
    n->rect_bottom = n->rect_top + 16;
}

// Solid ground every eighth row, so that the collision pass has blocks to test.
void fillGrid(ModCodeHost& host)
{
    host.ResetTileAttributes(256, 256);
    auto grid = host.tileAttributes();
    for (int y = 7; y < 256; y += 8)
        for (int x = 0; x < 256; ++x)
            grid[size_t(y) * 256 + size_t(x)] = 0x41;
}

void placeAll(ModCodeHost& host)
{
    auto& npcs = host.ownConfig().npcs;
    npcs.resize(2);
    npcs[1].hitBoxLeft = npcs[1].hitBoxRight = npcs[1].hitBoxTop = npcs[1].hitBoxBottom = 8;
    npcs[1].displayBoxLeft = npcs[1].displayBoxRight = npcs[1].displayBoxTop = npcs[1].displayBoxBottom = 8;
    npcs[1].surface = 21;
    for (int i = 0; i < kNpcs; ++i) {
        host.SetNpc(i, 1, (8 + (i % 40) * 6) * 8192, (6 + (i / 40) * 8) * 8192, 0, 0, 0, 0, 0);
        host.npcSlots()[size_t(i)].xm = 512;
    }
}

void PlainMoveLoop(benchmark::State& state)
{
    std::vector<NpChar> records(kNpcs);
    for (NpChar& n : records)
        n.xm = 512, n.ym = 64;
    for (auto _ : state) {
        for (NpChar& n : records) {
            n.x += n.xm;
            n.y += n.ym;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainMoveLoop)->Unit(benchmark::kMicrosecond);

void TickAllNpcs(benchmark::State& state)
{
    ModCodeHost host;
    host.RegisterNpc(1, walk);
    fillGrid(host);
    placeAll(host);
    for (auto _ : state) {
        host.setRedrawCount(0);
        host.TickNpcs(kNpcs);
        benchmark::DoNotOptimize(host.redrawCount());
    }
}
BENCHMARK(TickAllNpcs)->Unit(benchmark::kMicrosecond);

// One guard per NPC, as TickNpc called for each gives.
void TickEachNpcGuarded(benchmark::State& state)
{
    ModCodeHost host;
    host.RegisterNpc(1, walk);
    fillGrid(host);
    placeAll(host);
    for (auto _ : state) {
        host.setRedrawCount(0);
        for (int i = 0; i < kNpcs; ++i)
            host.TickNpc(i);
        benchmark::DoNotOptimize(host.redrawCount());
    }
}
BENCHMARK(TickEachNpcGuarded)->Unit(benchmark::kMicrosecond);

// The same without an act: collision and the redraw record alone, no call into hosted code.
void TickAllNpcsWithoutActs(benchmark::State& state)
{
    ModCodeHost host;
    fillGrid(host);
    placeAll(host);
    for (auto _ : state) {
        host.setRedrawCount(0);
        host.TickNpcs(kNpcs);
        benchmark::DoNotOptimize(host.redrawCount());
    }
}
BENCHMARK(TickAllNpcsWithoutActs)->Unit(benchmark::kMicrosecond);

// Sprites from a sheet of the given depth (24: keyed draws; 32 with alpha: blended ones).
struct DrawScene {
    ModCodeHost host;
    TolvaMap map;
    tolva::gfx::Bitmap scratch{1024, 1024, 32};
    tolva::gfx::Bitmap target{1600, 1000, 32};
    explicit DrawScene(int depth = 24)
    {
        tolva::gfx::Bitmap sheet(256, 256, depth);
        tolva::gfx::fillRect(sheet, sheet.rect(), tolva::gfx::rgb(200, 100, 50));
        if (depth == 32)
            sheet.setHasAlpha(true);
        map.spritesheet1.LoadFromStream(*sheet.encodePng());
        placeAll(host);
        for (NpChar& n : host.npcSlots())
            n.rect_right = n.rect_bottom = 16;
        host.originX = host.originY = 16;
        host.magnification = 2;
    }
};

void CopySpriteRectangles(benchmark::State& state)
{
    DrawScene s;
    tolva::gfx::Bitmap sprite(32, 32, 32);
    tolva::gfx::fillRect(sprite, sprite.rect(), tolva::gfx::rgb(200, 100, 50));
    std::vector<tolva::gfx::Rect> rects;
    for (int i = 0; i < kNpcs; ++i) {
        tolva::gfx::Rect a, r;
        s.host.GetNpcScreenRects(i, 0, 0, a, r);
        rects.push_back(r);
    }
    for (auto _ : state) {
        for (const tolva::gfx::Rect& r : rects)
            tolva::gfx::copy(s.target, r.x, r.y, sprite, sprite.rect());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopySpriteRectangles)->Unit(benchmark::kMicrosecond);

void DrawAllNpcs(benchmark::State& state)
{
    DrawScene s(int(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < kNpcs; ++i) {
            tolva::gfx::Rect a, r;
            s.host.GetNpcScreenRects(i, 0, 0, a, r);
            benchmark::DoNotOptimize(r);
            s.host.DrawNpc(i, s.map, s.scratch, s.target);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawAllNpcs)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
