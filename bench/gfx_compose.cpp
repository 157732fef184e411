// Composing a 1920 x 1080 view from 16 x 16 tiles, as the map view does with its layers:
// opaque and colour-keyed at zoom 1, 2 and 4 from 8-bit and 32-bit tilesets, a full-view
// blend, and tile draws through TolvaTileset. The baseline is a memcpy of the view's bytes.
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "platform/gfx.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

using namespace tolva::gfx;
using namespace tolva::model;

namespace {
constexpr int kViewW = 1920, kViewH = 1080;

// Builds a 256 x 256 tileset, which holds 16 x 16 tiles of 16 pixels each; the 8-bit one has index
// 0 mapped to colour 0, and the 32-bit one has colour 0 wherever (x + y) % 5 == 0.
Bitmap makeTileset(int bits)
{
    Bitmap b(256, 256, bits);
    if (b.isIndexed()) {
        std::vector<Color> table;
        for (int i = 0; i < 256; ++i)
            table.push_back(rgb(i, 255 - i, i * 7));
        table[0] = 0;
        b.setColorTable(table);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                b.setPixelIndex(x, y, (x * 7 + y * 13) % 256);
    } else {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                b.setPixel(x, y, (x + y) % 5 == 0 ? 0 : rgb(x, y, x ^ y));
    }
    return b;
}

const Bitmap& tileset(int bits)
{
    // Both are built once on first use and shared by every benchmark; any bits other than 8 yield
    // the 32-bit set.
    static const Bitmap t8 = makeTileset(8), t32 = makeTileset(32);
    return bits == 8 ? t8 : t32;
}

void compose(Bitmap& view, const Bitmap& tiles, int zoom, bool keyed)
{
    const int side = 16 * zoom;
    int tile = 0;
    // At zoom 1 this runs 68 rows of 120 tiles, and the last row starts at y 1072, so its tiles
    // extend past the view's bottom.
    for (int y = 0; y < kViewH; y += side)
        for (int x = 0; x < kViewW; x += side, ++tile) {
            // The counter runs on across rows and wraps every 256, picking column tile % 16 and
            // row tile / 16 % 16; tile 17 reads the source rect at (16,16).
            Rect src{(tile % 16) * 16, (tile / 16 % 16) * 16, 16, 16};
            if (keyed)
                stretchKeyed(view, {x, y, side, side}, tiles, src, kKeyBlack);
            else
                stretch(view, {x, y, side, side}, tiles, src);
        }
}

void MemcpyBaseline(benchmark::State& state)
{
    // 1920 * 1080 * 4 = 8,294,400 bytes, the size of the 32-bit view.
    std::vector<uint8_t> a(size_t(kViewW) * kViewH * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        // These keep the copy from being dropped as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyBaseline);

void ComposeOpaque(benchmark::State& state)
{
    Bitmap view(kViewW, kViewH, 32);
    const Bitmap& tiles = tileset(int(state.range(1)));
    tiles.pixels32();   // the one conversion of an indexed tileset happens outside the loop
    for (auto _ : state) {
        compose(view, tiles, int(state.range(0)), false);
        benchmark::DoNotOptimize(view.row32(0));
    }
}
// Six runs: range(0) is the zoom, range(1) the tileset's bits.
BENCHMARK(ComposeOpaque)->ArgNames({"zoom", "bits"})->ArgsProduct({{1, 2, 4}, {8, 32}});

void ComposeKeyed(benchmark::State& state)
{
    Bitmap view(kViewW, kViewH, 32);
    const Bitmap& tiles = tileset(int(state.range(1)));
    tiles.pixels32();
    for (auto _ : state) {
        compose(view, tiles, int(state.range(0)), true);
        benchmark::DoNotOptimize(view.row32(0));
    }
}
BENCHMARK(ComposeKeyed)->ArgNames({"zoom", "bits"})->ArgsProduct({{1, 2, 4}, {8, 32}});

void BlendFullView(benchmark::State& state)
{
    Bitmap view(kViewW, kViewH, 32), layer(kViewW, kViewH, 32);
    // Filled only once, so each iteration blends onto the previous iteration's result.
    fillRect(view, view.rect(), rgb(10, 20, 30));
    for (int y = 0; y < kViewH; ++y) {
        uint32_t* row = layer.row32(y);
        for (int x = 0; x < kViewW; ++x)
            row[x] = (x + y) % 3 == 0 ? 0 : 0x80402010u;
    }
    const bool perPixel = state.range(0) != 0;
    for (auto _ : state) {
        blend(view, view.rect(), layer, layer.rect(), 128, perPixel);
        benchmark::DoNotOptimize(view.row32(0));
    }
}
BENCHMARK(BlendFullView)->ArgName("perPixelAlpha")->Arg(0)->Arg(1);

// 100 000 transparent tile draws through the tileset, as the layer renderers make them.
void TilesetDrawTile(benchmark::State& state)
{
    TolvaTileset t;
    // Loads the tileset by encoding it to PNG and reading that back.
    t.picture.LoadFromStream(*tileset(int(state.range(0))).encodePng());
    t.tileCount = 256;
    t.attributes.assign(256, 0);
    Bitmap layer(1024, 1024, 32);
    for (auto _ : state) {
        for (int i = 0; i < 100'000; ++i)
            t.DrawTile(i & 255, (i % 64) * 16, (i / 64 % 64) * 16, layer, true);
        benchmark::DoNotOptimize(layer.row32(0));
    }
}
BENCHMARK(TilesetDrawTile)->ArgName("bits")->Arg(8)->Arg(32);
} // namespace

BENCHMARK_MAIN();
