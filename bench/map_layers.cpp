// Map layers: loading a 200 x 200 map and drawing its five layer pictures, against
// redrawing a 3 x 3 region of four layers after a one-cell edit (the region redraw should
// cost at most 1/500 of the full draw). Also reports the memory of the five layer
// pictures for 200 x 200 and 999 x 999 maps and whether a 999 x 999 map loads.
#include "bench/BenchFolders.h"
#include "model/MapCompiler.h"
#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "res/Resources.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <array>
#include <cstdlib>
#include <random>

using namespace tolva::model;
using namespace tolva::res;

using tolva::gfx::Bitmap;

namespace {

struct BenchMod {
    std::string root;
    ModConfigResource mod;
    bool sheetsLoaded = false;

    BenchMod()
    {
        root = makeBenchRoot("maps");
        mod.path = root + "/Mod";
        makeBenchModFolders(mod.path);
        saveBenchTileset8(mod.path + "/Stage/PrtBench.png");
        std::string qva(256, '\0');
        for (int i = 0; i < 256; ++i)
            qva[size_t(i)] = char(i % 3);   // none, back, front
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(qva.data()), qva.size());
        tolva::fs::replaceFileAtomically(mod.path + "/Stage/Bench.qva", bytes);
        Bitmap bk(320, 240, 32);
        tolva::gfx::fillRect(bk, bk.rect(), tolva::gfx::rgb(20, 40, 90));
        bk.savePng(mod.path + "/bkBench.png");
        Bitmap sheet(64, 64, 32);
        sheet.savePng(mod.path + "/Npc/NpcBench.png");
        tolva::model::setOpenModSource([this] { return &mod; });

        g_TileTypeTable[tolva::model::kTileTypeShownRow][1] = g_TileTypeTable[tolva::model::kTileTypeShownRow][2] = true;
        g_TileTypeTable[tolva::model::kTileTypeFrontRow][2] = true;
        // The first tileset loads the icon sheets; without them the tile-type and zone
        // layers draw nothing and the full draw would measure three layers of five.
        TolvaTileset sheets;
        sheetsLoaded = g_TileTypeIcons.GetWidth() >= 256 && g_TileTypeIcons.GetHeight() >= 256 &&
                       g_NetGridIcons.GetWidth() >= 224 && g_NetGridIcons.GetHeight() >= 32;
    }
    ~BenchMod()
    {
        tolva::model::setOpenModSource({});
        std::system(("rm -rf '" + root + "'").c_str());
    }

    StageRecord record(const std::string& file) const { return benchStageRecord(file); }

    // A saved map of random tiles and zones.
    bool make(const std::string& file, int w, int h)
    {
        TolvaMap map;
        tolva::console::Capture quiet;
        if (!map.createEmpty(record(file), w, h))
            return false;
        std::mt19937 rng(7);
        for (auto& t : map.tileLayer)
            t = uint16_t(rng() & 0xFF);
        for (auto& z : map.zoneLayer)
            z = uint16_t(rng() % 12);
        for (int i = 0; i < 11; ++i)
            map.findOrAddZone("");
        return map.save(false);
    }
};

BenchMod& benchMod()
{
    static BenchMod mod;
    return mod;
}

// A draw benchmark whose icon sheets are missing measures too little: it fails instead.
bool sheetsMissing(benchmark::State& state)
{
    if (benchMod().sheetsLoaded)
        return false;
    state.SkipWithError("the tile-type and zone icon sheets did not load");
    return true;
}

struct Layers {
    std::array<Bitmap, 5> b;
    explicit Layers(const TolvaMap& map)
    {
        for (Bitmap& l : b)
            l = Bitmap(map.width * 16, map.height * 16, 32);
    }
    bool ok() const
    {
        for (const Bitmap& l : b)
            if (l.isNull())
                return false;
        return true;
    }
};

void drawAll(TolvaMap& map, Layers& layers)
{
    for (Bitmap& l : layers.b)
        tolva::gfx::fillRect(l, l.rect(), 0);
    map.drawBackground(layers.b[0]);
    map.drawBackTiles(layers.b[1]);
    map.drawFrontTiles(layers.b[2]);
    map.drawTileTypes(layers.b[3]);
    map.drawZones(layers.b[4]);
}

void BM_LoadAndDrawFiveLayers_200(benchmark::State& state)
{
    BenchMod& m = benchMod();
    if (sheetsMissing(state))
        return;
    if (!m.make("Load200", 200, 200)) {
        state.SkipWithError("map not made");
        return;
    }
    for (auto _ : state) {
        TolvaMap map;
        tolva::console::Capture quiet;
        if (map.load(m.record("Load200")) != MAP_LOAD_OK) {
            state.SkipWithError("load failed");
            return;
        }
        Layers layers(map);
        drawAll(map, layers);
        benchmark::DoNotOptimize(layers.b[4].pixel(0, 0));
    }
}
BENCHMARK(BM_LoadAndDrawFiveLayers_200)->Unit(benchmark::kMillisecond);

// The baseline of the region redraw: all five layers drawn again.
void BM_FullDraw_200(benchmark::State& state)
{
    BenchMod& m = benchMod();
    if (sheetsMissing(state))
        return;
    m.make("Draw200", 200, 200);
    TolvaMap map;
    tolva::console::Capture quiet;
    map.load(m.record("Draw200"));
    Layers layers(map);
    for (auto _ : state) {
        drawAll(map, layers);
        benchmark::DoNotOptimize(layers.b[1].pixel(5, 5));
    }
    state.counters["layer_MB"] = 5.0 * double(TolvaMap::layerPictureBytes(200, 200)) / 1e6;
}
BENCHMARK(BM_FullDraw_200)->Unit(benchmark::kMicrosecond);

// The goal's baseline: the tile layer alone (every tile of the map into one cleared
// picture), which the five-layer draw should cost at most twice.
void BM_TileLayerAlone_200(benchmark::State& state)
{
    BenchMod& m = benchMod();
    if (sheetsMissing(state))
        return;
    m.make("Draw200", 200, 200);
    TolvaMap map;
    tolva::console::Capture quiet;
    map.load(m.record("Draw200"));
    Bitmap layer(map.width * 16, map.height * 16, 32);
    for (auto _ : state) {
        tolva::gfx::fillRect(layer, layer.rect(), 0);
        map.drawTiles(layer, 0, 0);
        benchmark::DoNotOptimize(layer.pixel(5, 5));
    }
}
BENCHMARK(BM_TileLayerAlone_200)->Unit(benchmark::kMicrosecond);

// Each of the five layers alone (cleared and drawn), to show where the full draw goes:
// 0 background, 1 back tiles, 2 front tiles, 3 tile types, 4 zones.
void BM_OneLayer_200(benchmark::State& state)
{
    BenchMod& m = benchMod();
    if (sheetsMissing(state))
        return;
    m.make("Draw200", 200, 200);
    TolvaMap map;
    tolva::console::Capture quiet;
    map.load(m.record("Draw200"));
    Bitmap layer(map.width * 16, map.height * 16, 32);
    const int which = int(state.range(0));
    for (auto _ : state) {
        tolva::gfx::fillRect(layer, layer.rect(), 0);
        switch (which) {
        case 0: map.drawBackground(layer); break;
        case 1: map.drawBackTiles(layer); break;
        case 2: map.drawFrontTiles(layer); break;
        case 3: map.drawTileTypes(layer); break;
        default: map.drawZones(layer); break;
        }
        benchmark::DoNotOptimize(layer.pixel(5, 5));
    }
}
BENCHMARK(BM_OneLayer_200)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One cell edited, then its 3 x 3 neighbourhood redrawn in layers 1 to 4.
void BM_RegionRedraw3x3_200(benchmark::State& state)
{
    BenchMod& m = benchMod();
    if (sheetsMissing(state))
        return;
    m.make("Draw200", 200, 200);
    TolvaMap map;
    tolva::console::Capture quiet;
    map.load(m.record("Draw200"));
    Layers layers(map);
    drawAll(map, layers);
    int tile = 0;
    for (auto _ : state) {
        map.setTile(100, 100, tile = (tile + 1) & 0xFF);
        for (int i = 1; i < 5; ++i)
            tolva::gfx::fillRect(layers.b[size_t(i)], {99 * 16, 99 * 16, 48, 48}, 0);
        map.drawBackTilesInRect(layers.b[1], 99 * 16, 99 * 16, 99, 99, 101, 101);
        map.drawFrontTilesInRect(layers.b[2], 99 * 16, 99 * 16, 99, 99, 101, 101);
        map.drawTileTypesInRect(layers.b[3], 99 * 16, 99 * 16, 99, 99, 101, 101);
        map.drawZonesInRect(layers.b[4], 99 * 16, 99 * 16, 99, 99, 101, 101);
        benchmark::DoNotOptimize(layers.b[1].pixel(1600, 1600));
    }
}
BENCHMARK(BM_RegionRedraw3x3_200)->Unit(benchmark::kMicrosecond);

// A 999 x 999 map: the memory its five layer pictures need, and whether it loads and
// draws here.
void BM_LoadAndDraw_999(benchmark::State& state)
{
    BenchMod& m = benchMod();
    if (sheetsMissing(state))
        return;
    state.counters["layer_MB"] = 5.0 * double(TolvaMap::layerPictureBytes(999, 999)) / 1e6;
    state.counters["fits"] = TolvaMap::sizeFits(999, 999) ? 1 : 0;
    // Write the files by hand: creation refuses a map it cannot draw.
    {
        std::vector<uint8_t> qvm = {'Q', 'V', 'M', 17, 0xE7, 0x03, 0xE7, 0x03};
        qvm.resize(8 + 2 * 999 * 999, 0);
        tolva::fs::replaceFileAtomically(m.mod.path + "/Stage/Big.qvm", qvm);
        std::vector<uint8_t> qve = {'Q', 'V', 'E', '2', 0, 0, 0, 0, 0};
        tolva::fs::replaceFileAtomically(m.mod.path + "/Stage/Big.qve", qve);
    }
    for (auto _ : state) {
        TolvaMap map;
        tolva::console::Capture capture;
        const int result = map.load(m.record("Big"));
        state.counters["result"] = result;
        if (result != MAP_LOAD_OK) {
            state.SetLabel(capture.text().substr(0, 200));
            continue;
        }
        Layers layers(map);
        state.counters["drawn"] = layers.ok() ? 1 : 0;
        if (layers.ok())
            drawAll(map, layers);
    }
}
BENCHMARK(BM_LoadAndDraw_999)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InitEmbeddedResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
// Where the load-and-draw time goes: reading the files and pictures, and making the
// five empty layer pictures.
namespace {
void BM_LoadOnly_200(benchmark::State& state)
{
    BenchMod& m = benchMod();
    m.make("Load200", 200, 200);
    for (auto _ : state) {
        TolvaMap map;
        tolva::console::Capture quiet;
        benchmark::DoNotOptimize(map.load(m.record("Load200")));
    }
}
BENCHMARK(BM_LoadOnly_200)->Unit(benchmark::kMillisecond);
void BM_MakeLayers_200(benchmark::State& state)
{
    TolvaMap map;
    map.resize(200, 200);
    for (auto _ : state) {
        Layers layers(map);
        for (Bitmap& l : layers.b)
            tolva::gfx::fillRect(l, l.rect(), 0);
        benchmark::DoNotOptimize(layers.b[4].pixel(0, 0));
    }
}
BENCHMARK(BM_MakeLayers_200)->Unit(benchmark::kMillisecond);
}
