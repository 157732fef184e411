// The block-backed layer pictures against full-size layer pictures drawn by the map's own
// renderers: every dot, every compose, after cell edits and under a small budget.
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapView.h"
#include "model/EditorSettings.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "tests/support/Digest.h"
#include "tests/support/MapEditFixture.h"

#include <gtest/gtest.h>
#include <random>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;
using mapedit::AxisMapping;
using mapedit::LayerBlend;
using mapedit::MapLayerStore;

namespace {
int storedTile(int index) { return TolvaTileset::StoredFromIndex(index, MapEditFixture::kTilesetColumns); }

// A map wider and taller than one block, with every tile kind and zone values with digits.
struct BigMap {
    MapEditFixture fixture;
    TolvaMap map;
    BigMap(int w = 40, int h = 20)
    {
        std::mt19937 rng(7);
        const int index = fixture.addMap("big", "Big", w, h, [&](int, int) { return storedTile(int(rng() % 8)); });
        console::Capture quiet;
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        EXPECT_EQ(map.load(r), MAP_LOAD_OK) << quiet.text();
        for (size_t i = 0; i < map.zoneLayer.size(); ++i)
            map.zoneLayer[i] = uint16_t(rng() % 14);
    }
    gfx::Bitmap fullLayer(int n)
    {
        gfx::Bitmap b(map.width * 16, map.height * 16, 32);
        switch (n) {
        case 0: map.drawBackground(b); break;
        case 1: map.drawBackTiles(b); break;
        case 2: map.drawFrontTiles(b); break;
        case 3: map.drawTileTypes(b); break;
        case 4: map.drawZones(b); break;
        }
        return b;
    }
};

uint32_t raw(const gfx::Bitmap& b, int x, int y) { return b.row32(y)[x]; }

void expectSameLayers(MapLayerStore& store, BigMap& m)
{
    for (int n = 0; n < mapedit::LAYER_COUNT; ++n) {
        SCOPED_TRACE(testing::Message() << "layer " << n);
        const gfx::Bitmap full = m.fullLayer(n);
        int wrong = 0, drawn = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                drawn += raw(full, x, y) != 0;
                if (store.dot(n, x, y) != raw(full, x, y) && ++wrong < 4)
                    ADD_FAILURE() << "dot " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(drawn, 1000);   // the layer is not empty
    }
}
} // namespace

TEST(MapLayerStore, BlocksHoldWhatFullLayerPicturesHold)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    EXPECT_EQ(store.widthInDots(), 640);
    EXPECT_EQ(store.heightInDots(), 320);
    expectSameLayers(store, m);
}

TEST(MapLayerStore, CellRedrawsAfterEditsMatchAFreshDraw)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    // Draw some blocks only, so that edits land on drawn and undrawn blocks alike.
    store.dot(1, 10, 10);
    store.dot(3, 300, 10);
    store.dot(4, 600, 300);
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        const int x = int(rng() % 40), y = int(rng() % 20);
        m.map.tileLayer[size_t(y * 40 + x)] = uint16_t(storedTile(int(rng() % 8)));
        m.map.zoneLayer[size_t(y * 40 + x)] = uint16_t(rng() % 30);
        store.redrawCell(x, y);
    }
    store.redrawCell(-1, 0);   // outside: nothing
    store.redrawCell(40, 19);
    expectSameLayers(store, m);
}

TEST(MapLayerStore, ComposeMatchesStretchingFullLayersAtEveryZoomStep)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    const double zooms[] = {0.2, 0.25, 1.0 / 3, 0.5, 1, 2, 3, 4, 5};
    const std::pair<int, int> scrolls[] = {{0, 0}, {37, 101}, {600, 290}};
    const struct {
        LayerBlend mode;
        int layer;
    } kinds[] = {{LayerBlend::Keyed, 0}, {LayerBlend::Keyed, 2}, {LayerBlend::PerPixelAlpha, 3},
                 {LayerBlend::Flat, 4}, {LayerBlend::PerPixelAlpha, 4}};
    for (const auto& kind : kinds) {
        const gfx::Bitmap full = m.fullLayer(kind.layer);
        for (double z : zooms)
            for (auto [sx, sy] : scrolls) {
                SCOPED_TRACE(testing::Message() << "layer " << kind.layer << " zoom " << z << " scroll " << sx << "," << sy);
                const int viewW = 301, viewH = 203;
                int w = std::min<int>(int(viewW / z), 640), h = std::min<int>(int(viewH / z), 320);
                w = std::min(w, 640 - sx);
                h = std::min(h, 320 - sy);
                const int dw = int(w * z), dh = int(h * z);
                gfx::Bitmap expected(viewW, viewH, 32), actual(viewW, viewH, 32);
                gfx::fillRect(expected, expected.rect(), gfx::rgb(9, 80, 40));
                gfx::fillRect(actual, actual.rect(), gfx::rgb(9, 80, 40));
                if (kind.mode == LayerBlend::Keyed)
                    gfx::stretchKeyed(expected, {0, 0, dw, dh}, full, {sx, sy, w, h}, gfx::kKeyBlack);
                else
                    gfx::blend(expected, {0, 0, dw, dh}, full, {sx, sy, w, h}, 128, kind.mode == LayerBlend::PerPixelAlpha);
                store.compose(kind.layer, actual, AxisMapping::make(sx, w, dw, viewW, 640),
                              AxisMapping::make(sy, h, dh, viewH, 320), kind.mode, 128);
                int wrong = 0;
                for (int y = 0; y < viewH && wrong < 3; ++y)
                    for (int x = 0; x < viewW && wrong < 3; ++x)
                        if (raw(expected, x, y) != raw(actual, x, y)) {
                            ADD_FAILURE() << "view dot " << x << "," << y;
                            ++wrong;
                        }
            }
    }
}

TEST(MapLayerStore, ASmallBudgetDropsOldBlocksAndDrawsTheSame)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    store.setBudget(2 * MapLayerStore::kBlockBytes);
    const gfx::Bitmap full = m.fullLayer(1);
    for (auto [sx, sy] : {std::pair{0, 0}, {300, 40}, {0, 0}, {500, 200}}) {
        SCOPED_TRACE(testing::Message() << "scroll " << sx << "," << sy);
        gfx::Bitmap expected(200, 150, 32), actual(200, 150, 32);
        gfx::stretchKeyed(expected, {0, 0, 100, 75}, full, {sx, sy, 200, 150}, gfx::kKeyBlack);
        store.compose(1, actual, AxisMapping::make(sx, 200, 100, 200, 640), AxisMapping::make(sy, 150, 75, 150, 320),
                      LayerBlend::Keyed, 255);
        EXPECT_EQ(expected.image(), actual.image());
        // At most the blocks of one band (two block columns here) beyond the budget.
        EXPECT_LE(store.residentBytes(), 3 * MapLayerStore::kBlockBytes);
    }
}

// A 999 x 999 map of the fixture's mod, loaded.
static bool loadHugeMap(MapEditFixture& fixture, TolvaMap& map)
{
    fixture.addMap("huge", "Huge", 999, 999);
    console::Capture quiet;
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
    return map.load(r) == MAP_LOAD_OK;
}

TEST(MapLayerStore, MemoryFollowsTheViewNotTheMap)
{
    MapEditFixture fixture;
    TolvaMap map;
    ASSERT_TRUE(loadHugeMap(fixture, map));
    MapLayerStore store(map);
    store.recreate();
    gfx::Bitmap view(1920, 1080, 32);
    for (int n = 0; n < 3; ++n)
        store.compose(n, view, AxisMapping::make(5000, 1920, 1920, 1920, store.widthInDots()),
                      AxisMapping::make(7000, 1080, 1080, 1080, store.heightInDots()), LayerBlend::Keyed, 255);
    // 9 x 6 blocks per layer at most cover a 1920 x 1080 view.
    EXPECT_LE(store.residentBytes(), 3 * 9 * 6 * MapLayerStore::kBlockBytes);
    store.releaseAll();
    EXPECT_EQ(store.residentBytes(), 0);
}

TEST(MapLayerStore, BlocksFarFromTheScrolledViewGo)
{
    MapEditFixture fixture;
    TolvaMap map;
    ASSERT_TRUE(loadHugeMap(fixture, map));
    MapLayerStore store(map);
    store.recreate();
    mapedit::MapViewState s;
    s.entities = s.entityText = false;
    gfx::Bitmap view(948, 851, 32);
    // Half a screen at a time, five screens down, then five across.
    for (int step = 0; step < 20; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        if (step < 10)
            s.scrollY += 851 / 2;
        else
            s.scrollX += 948 / 2;
        mapedit::RenderMapView(view, map, store, s, nullptr, nullptr);
        // The view spans at most 5 x 5 blocks; kept are those within 3 blocks of it.
        EXPECT_LE(store.residentBytes(), 11 * 11 * MapLayerStore::kBlockBytes);
    }
}

// The view as the plain steps give it: black, the extent plus one magenta, the extent black,
// then each shown layer of full size stretched over it in order.
gfx::Bitmap plainCompose(BigMap& m, const mapedit::MapViewState& s, int viewW, int viewH)
{
    gfx::Bitmap view(viewW, viewH, 32);
    const int mapW = m.map.width * 16, mapH = m.map.height * 16;
    const mapedit::ViewExtent e = mapedit::visibleExtent(viewW, viewH, mapW, mapH, s);
    const double z = s.zoom;
    gfx::fillRect(view, view.rect(), 0);
    gfx::fillRect(view, gfx::Rect::fromEdges(0, 0, int(e.w * z + 1), int(e.h * z + 1)), mapedit::kEdgeColour);
    gfx::fillRect(view, gfx::Rect::fromEdges(0, 0, int(e.w * z), int(e.h * z)), 0);
    const bool icons32 = g_TileTypeIcons.GetBPP() == 32;
    const bool shown[5] = {s.background, s.backTiles, s.frontTiles, s.tileTypes, false};
    for (int n = 0; n < 5; ++n) {
        const gfx::Rect dst{0, 0, int(e.w * z), int(e.h * z)}, src{s.scrollX, s.scrollY, e.w, e.h};
        if (((n == 3 && s.tileTypes) || (n == 4 && s.editZones)) && icons32)
            gfx::blend(view, dst, m.fullLayer(n), src, g_Options.tileTypeOpacity, g_Options.colorDepth == 32);
        else if (shown[n])
            gfx::stretchKeyed(view, dst, m.fullLayer(n), src, gfx::kKeyBlack);
    }
    return view;
}

TEST(MapLayerStore, TheViewEqualsThePlainComposeInEveryStateAndAfterEdits)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    std::mt19937 rng(11);
    const double zooms[] = {0.2, 0.25, 1.0 / 3, 0.5, 1, 2, 3, 4, 5};
    for (int round = 0; round < 60; ++round) {
        mapedit::MapViewState s;
        s.zoom = zooms[rng() % 9];
        s.scrollX = int(rng() % 700);
        s.scrollY = int(rng() % 360);
        s.background = rng() % 2;
        s.backTiles = rng() % 2;
        s.frontTiles = rng() % 2;
        s.tileTypes = rng() % 2;
        s.editZones = rng() % 2;
        s.entities = s.entityText = false;
        g_Options.colorDepth = rng() % 3 == 0 ? 24 : 32;
        const int viewW = 50 + int(rng() % 300), viewH = 40 + int(rng() % 200);
        SCOPED_TRACE(testing::Message() << "round " << round << " zoom " << s.zoom << " scroll " << s.scrollX << ","
                                        << s.scrollY << " view " << viewW << "x" << viewH);
        // Cell edits between composes reach the blocks drawn before, the stacked ones too.
        for (int edit = 0; edit < 5; ++edit) {
            const int x = int(rng() % 40), y = int(rng() % 20);
            m.map.tileLayer[size_t(y * 40 + x)] = uint16_t(storedTile(int(rng() % 8)));
            m.map.zoneLayer[size_t(y * 40 + x)] = uint16_t(rng() % 30);
            store.redrawCell(x, y);
        }
        gfx::Bitmap view(viewW, viewH, 32);
        gfx::fillRect(view, view.rect(), gfx::rgb(1, 2, 3));   // whatever the last compose left
        mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
        EXPECT_TRUE(view.image() == plainCompose(m, s, viewW, viewH).image());
    }
    g_Options.colorDepth = 32;
}

TEST(MapLayerStore, CellEditsReachTheViewWhileTheSameLayersStayShown)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    std::mt19937 rng(5);
    for (double zoom : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        mapedit::MapViewState s;
        s.zoom = zoom;
        s.entities = s.entityText = false;
        gfx::Bitmap view(320, 200, 32);
        mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
        for (int edit = 0; edit < 30; ++edit) {
            const int x = int(rng() % 20), y = int(rng() % 12);
            m.map.tileLayer[size_t(y * 40 + x)] = uint16_t(storedTile(int(rng() % 8)));
            store.redrawCell(x, y);
        }
        mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
        EXPECT_TRUE(view.image() == plainCompose(m, s, 320, 200).image());
    }
}

// Views scrolled across a map of many blocks, page by page down and across, at several zoom
// steps and with every layer kind shown, cells edited on the way, pinned to the digests of a
// compose known to be right: however the blocks are kept, drawn or dropped, the views stay.
TEST(MapLayerStore, ScrolledViewsKeepTheirPinnedDigests)
{
    BigMap m(130, 90);
    MapLayerStore store(m.map);
    store.recreate();
    struct Case {
        double zoom;
        bool tileTypes, editZones, background;
        const char* digest;
    } cases[] = {
        {1, false, false, true, "914ded9f34fa1727"},
        {0.5, false, false, true, "04a37c2e3d5ea794"},
        // At zoom 2 the odd-width view shows half of the next map dot at its right edge.
        {2, true, false, true, "f1738f12e51b02e6"},
        {1, true, true, false, "7127404030f8a382"},
    };
    std::mt19937 rng(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " types " << c.tileTypes << " zones " << c.editZones);
        mapedit::MapViewState s;
        s.zoom = c.zoom;
        s.tileTypes = c.tileTypes;
        s.editZones = c.editZones;
        s.background = c.background;
        s.entities = s.entityText = false;
        gfx::Bitmap view(317, 211, 32);
        uint64_t h = 0xCBF29CE484222325ull;
        auto shot = [&] {
            mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
            for (int y = 0; y < view.height(); ++y)
                h = digestBytes(view.row32(y), size_t(view.width()) * 4, h);
        };
        s.scrollX = s.scrollY = 0;
        for (int step = 0; step < 24; ++step) {
            shot();
            const int x = int(rng() % 130), y = int(rng() % 90);
            m.map.tileLayer[size_t(y * 130 + x)] = uint16_t(storedTile(int(rng() % 8)));
            m.map.zoneLayer[size_t(y * 130 + x)] = uint16_t(rng() % 30);
            store.redrawCell(x, y);
            if (step % 2)
                s.scrollX += int(317 / 2 / c.zoom);
            else
                s.scrollY += int(211 / 2 / c.zoom);
        }
        // And back to the start, where the first blocks were drawn.
        s.scrollX = s.scrollY = 0;
        shot();
        EXPECT_EQ(digestHex(h), c.digest);
    }
}

// The tiles and background are kept as the usual stack lays them: a tileset or background
// painted over in place (as the picture editors do) shows in the view once its blocks are
// drawn again, never a tile kept from before.
TEST(MapLayerStore, PicturesPaintedInPlaceShowOnceTheBlocksAreDrawnAgain)
{
    BigMap m;
    MapLayerStore store(m.map);
    store.recreate();
    mapedit::MapViewState s;
    s.zoom = 1;
    s.scrollX = 30;
    s.scrollY = 20;
    s.entities = s.entityText = false;   // background, back and front tiles: the usual stack
    gfx::Bitmap view(400, 300, 32);
    mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
    ASSERT_TRUE(view.image() == plainCompose(m, s, 400, 300).image());

    const struct {
        const char* what;
        bool rebuildOnly;
    } cases[] = {{"tileset, blocks rebuilt", true}, {"background, blocks rebuilt", true},
                 {"tileset, layers made anew", false}, {"background, layers made anew", false}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gfx::Bitmap& picture = std::string(c.what).rfind("tileset", 0) == 0 ? m.map.tileset.picture.bitmap()
                                                                            : m.map.background.bitmap();
        // A band across the picture in a new colour: the tiles or background it covers change.
        ++round;
        gfx::fillRect(picture, {0, 4, picture.width(), 5}, gfx::rgb(40 * round, 200, 255 - 30 * round));
        if (c.rebuildOnly)
            store.rebuild();
        else
            store.recreate();
        mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
        EXPECT_TRUE(view.image() == plainCompose(m, s, 400, 300).image());
    }
}

// At one view dot per map dot the usual stack is laid into the view straight from the tile
// layer, at any offset from the cells: opaque tiles (cut at the view's edges), tiles that let
// the background show, empty cells, with the background on or off. No block is drawn or kept
// for it, and the blocks a zoomed view left go once the view is back at one dot per dot.
TEST(MapLayerStore, AtOneDotPerDotTheViewIsLaidFromTheCellsAtAnyOffset)
{
    BigMap m;
    // Tiles 0 to 3 without their black dot: opaque.
    for (int i = 0; i < 4; ++i)
        gfx::fillRect(m.map.tileset.picture.bitmap(), {i * 16 + 3, 3, 1, 1}, MapEditFixture::tileColour(i));
    MapLayerStore store(m.map);
    store.recreate();
    const struct {
        int sx, sy, w, h;
    } views[] = {{0, 0, 301, 203}, {5, 7, 301, 203}, {474, 1, 166, 319}, {15, 17, 33, 9}, {639, 319, 40, 30},
                 {3, 250, 700, 400}};
    // The fixture's background, then one narrower and lower than the cell's half (its repeat
    // starts right of and below the map's first dot) and one whose repeat is no whole number
    // of cells, each of dots that differ from their neighbours.
    const struct {
        int w, h;
    } backgrounds[] = {{0, 0}, {5, 3}, {37, 23}};
    for (const auto& bk : backgrounds) {
        if (bk.w > 0) {
            gfx::Bitmap& picture = m.map.background.bitmap();
            picture = gfx::Bitmap(bk.w, bk.h, 32);
            for (int y = 0; y < bk.h; ++y)
                for (int x = 0; x < bk.w; ++x)
                    picture.setPixel(x, y, gfx::rgb(10 + x * 6, 20 + y * 9, 200 - x - y));
        }
        for (const auto& v : views)
            for (int layers = 0; layers < 8; ++layers) {
                mapedit::MapViewState s;
                s.zoom = 1;
                s.scrollX = v.sx;
                s.scrollY = v.sy;
                s.background = layers & 1;
                s.backTiles = layers & 2;
                s.frontTiles = layers & 4;
                s.entities = s.entityText = false;
                SCOPED_TRACE(testing::Message() << "background " << bk.w << "x" << bk.h << " scroll " << v.sx << ","
                                                << v.sy << " view " << v.w << "x" << v.h << " layers " << layers);
                gfx::Bitmap view(v.w, v.h, 32);
                gfx::fillRect(view, view.rect(), gfx::rgb(1, 2, 3));
                mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
                EXPECT_TRUE(view.image() == plainCompose(m, s, v.w, v.h).image());
            }
    }
    EXPECT_EQ(store.blocksDrawn(), 0);
    EXPECT_EQ(store.residentBytes(), 0);

    mapedit::MapViewState s;
    s.entities = s.entityText = false;
    s.zoom = 2;
    gfx::Bitmap view(301, 203, 32);
    mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
    EXPECT_GT(store.residentBytes(), 0);
    s.zoom = 1;
    mapedit::RenderMapView(view, m.map, store, s, nullptr, nullptr);
    EXPECT_TRUE(view.image() == plainCompose(m, s, 301, 203).image());
    EXPECT_EQ(store.residentBytes(), 0);
}
