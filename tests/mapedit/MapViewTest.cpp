// The composed view, dot by dot, on a small map: edges, layers, grid, tile types, zones,
// entity boxes, names, sprites and the selected frame.
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapView.h"
#include "model/EditorMod.h"
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/gfx_detail.h"
#include "tests/support/MapEditFixture.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;
using mapedit::MapViewState;

namespace {
int storedTile(int index) { return TolvaTileset::StoredFromIndex(index, MapEditFixture::kTilesetColumns); }
constexpr gfx::Color kOrange = gfx::rgb(250, 120, 10);

// A 4 x 3 map whose cell (x, y) holds tile (x + y) mod 8, with an NPC type 0 named "Ab"/"Cd"
// drawn from the first sheet.
class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<MapEditFixture>();
        fixture->addMap("m1", "A map", 4, 3, [](int x, int y) { return storedTile((x + y) % 8); },
                        {MapEntity{1, 1, 0, 0, 0, 0}, MapEntity{3, 2, 0, 0, 9999, 0}});
        QVMOD_NPC_STRUCT npc;
        std::snprintf(npc.shortName1, sizeof npc.shortName1, "Ab");
        std::snprintf(npc.shortName2, sizeof npc.shortName2, "Cd");
        npc.surface = SURFACE_ID_NPC_TILESET_1;
        npc.displayBoxLeft = 8;
        npc.displayBoxTop = 8;
        npc.spriteRight = 16;
        npc.spriteBottom = 16;
        g_OpenMod.config.npcs.push_back(npc);
        console::Capture quiet;
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
        ASSERT_EQ(map.load(r), MAP_LOAD_OK) << quiet.text();
        store = std::make_unique<mapedit::MapLayerStore>(map);
        store->recreate();
        names = std::make_unique<NpcNameTable>();
        savedIcons = g_TileTypeIcons;
    }
    // A 30 x 20 map of the fixture's mod with entities every few cells (some of an unnamed
    // type) and seven zones, loaded into wide.
    void loadWideMap(TolvaMap& wide)
    {
        std::vector<MapEntity> entities;
        for (int y = 0; y < 20; y += 3)
            for (int x = y % 2; x < 30; x += 4)
                entities.push_back(MapEntity{uint16_t(x), uint16_t(y), 0, 0, uint16_t((x + y) % 3 ? 0 : 9999), 0});
        const int index = fixture->addMap("m2", "Wide", 30, 20,
                                          [](int x, int y) { return storedTile((x * 3 + y) % 8); }, entities);
        console::Capture quiet;
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        ASSERT_EQ(wide.load(r), MAP_LOAD_OK) << quiet.text();
        for (size_t i = 0; i < wide.zoneLayer.size(); ++i)
            wide.zoneLayer[i] = uint16_t(i % 7);
    }
    void TearDown() override
    {
        g_TileTypeIcons = savedIcons;
        names.reset();
        store.reset();
        fixture.reset();
    }
    gfx::Bitmap render(const MapViewState& s, int w = 300, int h = 220)
    {
        gfx::Bitmap view(w, h, 32);
        mapedit::RenderMapView(view, map, *store, s, names.get(), nullptr);
        return view;
    }
    static MapViewState plain(double zoom)
    {
        MapViewState s;
        s.zoom = zoom;
        s.entities = s.entityText = false;
        return s;
    }
    static int count(const gfx::Bitmap& b, gfx::Color c, gfx::Rect r)
    {
        int n = 0;
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x)
                n += b.pixel(x, y) == c;
        return n;
    }
    // An icon sheet of one colour: 32 bits with opaque alpha, or 24 bits.
    static TolvaBitMap iconSheet(int bits, gfx::Color c)
    {
        TolvaBitMap sheet;
        gfx::Bitmap b(256, 256, bits);
        if (bits == 32)
            b.setHasAlpha(true);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                b.setPixel(x, y, c);
        sheet.bitmap() = b;
        return sheet;
    }

    std::unique_ptr<MapEditFixture> fixture;
    TolvaMap map;
    std::unique_ptr<mapedit::MapLayerStore> store;
    std::unique_ptr<NpcNameTable> names;
    TolvaBitMap savedIcons;
};
} // namespace

TEST_F(MapViewTest, AViewLargerThanTheMapShowsItTopLeftWithAMagentaEdge)
{
    for (double z : {0.5, 1.0, 2.0, 3.0, 4.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        const gfx::Bitmap v = render(plain(z));
        const int right = int(std::min(int(300 / z), 64) * z), bottom = int(std::min(int(220 / z), 48) * z);
        EXPECT_EQ(v.pixel(right, 0), mapedit::kEdgeColour);
        EXPECT_EQ(v.pixel(right, bottom - 1), mapedit::kEdgeColour);
        EXPECT_EQ(v.pixel(0, bottom), mapedit::kEdgeColour);
        EXPECT_EQ(v.pixel(right, bottom), mapedit::kEdgeColour);
        EXPECT_EQ(v.pixel(right + 1, 0), gfx::rgb(0, 0, 0));
        EXPECT_EQ(v.pixel(0, bottom + 1), gfx::rgb(0, 0, 0));
        // Cell (1, 0) holds back tile 1, cell (3, 0) front tile 3, cell (0, 0) no tile:
        // the background shows there.
        EXPECT_EQ(v.pixel(int(24 * z), int(8 * z)), MapEditFixture::tileColour(1));
        EXPECT_EQ(v.pixel(int(56 * z), int(10 * z)), MapEditFixture::tileColour(3));
        EXPECT_EQ(v.pixel(int(14 * z), int(14 * z)), MapEditFixture::backgroundColour());
    }
}

TEST_F(MapViewTest, BlackTileDotsShowTheLayersBelow)
{
    const gfx::Bitmap v = render(plain(1));
    // Tile 1's black dot at its (3, 3): map dot (19, 3) is background dot (11, 15).
    EXPECT_EQ(v.pixel(19, 3), MapEditFixture::backgroundColour());
    MapViewState noBackground = plain(1);
    noBackground.background = false;
    EXPECT_EQ(render(noBackground).pixel(19, 3), gfx::rgb(0, 0, 0));
}

TEST_F(MapViewTest, TheGridIsDrawnOnlyFromZoomOne)
{
    MapViewState s = plain(0.5);
    s.grid = true;
    EXPECT_EQ(count(render(s), mapedit::kGridColour, {0, 0, 300, 220}), 0);
    s.zoom = 2;
    s.scrollX = 5;
    s.scrollY = 3;
    const gfx::Bitmap v = render(s);
    // Lines at (16 i - scroll) * zoom, across the whole map.
    EXPECT_EQ(v.pixel(22, 50), mapedit::kGridColour);
    EXPECT_EQ(v.pixel(54, 60), mapedit::kGridColour);
    EXPECT_EQ(v.pixel(50, 26), mapedit::kGridColour);
    EXPECT_NE(v.pixel(23, 50), mapedit::kGridColour);
    EXPECT_NE(v.pixel(50, 27), mapedit::kGridColour);
}

TEST_F(MapViewTest, TileTypesBlendWithA32BitIconSheetAndAreKeyedOtherwise)
{
    MapViewState s = plain(1);
    s.tileTypes = true;
    g_TileTypeIcons = iconSheet(24, gfx::rgb(255, 0, 0));
    store->rebuild();
    EXPECT_EQ(render(s).pixel(24, 8), gfx::rgb(255, 0, 0));

    g_TileTypeIcons = iconSheet(32, gfx::rgb(255, 0, 0));
    store->rebuild();
    // Source-over at opacity 128: red * 128/255 over the tile at 127/255.
    const gfx::Color below = MapEditFixture::tileColour(1), got = render(s).pixel(24, 8);
    EXPECT_NEAR(gfx::redOf(got), 128 + gfx::redOf(below) * 127 / 255, 1);
    EXPECT_NEAR(gfx::greenOf(got), gfx::greenOf(below) * 127 / 255, 1);
    EXPECT_NEAR(gfx::blueOf(got), gfx::blueOf(below) * 127 / 255, 1);
}

TEST_F(MapViewTest, TheZoneLayerShowsInTheZonesModeOnlyWithA32BitIconSheet)
{
    map.zoneLayer.assign(map.zoneLayer.size(), 3);
    MapViewState zones = plain(1);
    zones.editZones = true;
    for (int bits : {24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << "-bit icons");
        g_TileTypeIcons = iconSheet(bits, gfx::rgb(255, 0, 0));
        store->rebuild();
        const bool same = render(zones).image() == render(plain(1)).image();
        EXPECT_EQ(same, bits == 24);
    }
}

TEST_F(MapViewTest, EntityBoxesNamesAndTheSelectedFrame)
{
    MapViewState s = plain(2);
    s.entities = s.entityText = true;
    gfx::Bitmap v = render(s);
    // Entity 0 at (1, 1): box (32, 32)-(64, 64).
    EXPECT_EQ(v.pixel(32, 50), mapedit::kEntityBoxColour);
    EXPECT_EQ(v.pixel(63, 50), mapedit::kEntityBoxColour);
    EXPECT_NE(v.pixel(64, 50), mapedit::kEntityBoxColour);
    EXPECT_GT(count(v, mapedit::kEntityTextColour, {33, 33, 30, 30}), 0);
    // Entity 1, of a type the name table does not hold, at (3, 2): a box and no text.
    EXPECT_EQ(v.pixel(96, 80), mapedit::kEntityBoxColour);
    EXPECT_EQ(count(v, mapedit::kEntityTextColour, {97, 65, 30, 30}), 0);

    s.selectedEntity = 0;
    v = render(s);
    EXPECT_EQ(v.pixel(63, 50), mapedit::kSelectedColour);
    EXPECT_EQ(v.pixel(96, 80), mapedit::kEntityBoxColour);

    s.selectedEntity = 7;   // past the entities: no frame, no crash
    v = render(s);
    EXPECT_EQ(v.pixel(63, 50), mapedit::kEntityBoxColour);
}

// A mod whose NPC type is named by tabs: the names draw as blank space, and drawing them
// costs a mask of their own size, not the 40 GB Qt's ink rectangle of a tab would ask for.
TEST_F(MapViewTest, NamesOfTabsDrawBlankAtTheirOwnSize)
{
    QVMOD_NPC_STRUCT& npc = g_OpenMod.config.npcs.front();
    std::snprintf(npc.shortName1, sizeof npc.shortName1, "\t");
    std::snprintf(npc.shortName2, sizeof npc.shortName2, "\t\t");
    names = std::make_unique<NpcNameTable>();
    tolva::gfx::detail::resetLargestTextInk();
    MapViewState s = plain(2);
    s.entities = s.entityText = true;
    const gfx::Bitmap v = render(s);
    EXPECT_EQ(v.pixel(32, 50), mapedit::kEntityBoxColour);
    EXPECT_EQ(count(v, mapedit::kEntityTextColour, {33, 33, 30, 30}), 0);
    EXPECT_GT(tolva::gfx::detail::largestTextInkDots(), 0);
    EXPECT_LT(tolva::gfx::detail::largestTextInkDots(), 100000);
}

TEST_F(MapViewTest, NamesWithoutBoxes)
{
    MapViewState s = plain(2);
    s.entityText = true;
    const gfx::Bitmap v = render(s);
    EXPECT_EQ(count(v, mapedit::kEntityBoxColour, {0, 0, 300, 220}), 0);
    EXPECT_GT(count(v, mapedit::kEntityTextColour, {33, 33, 30, 30}), 0);
}

TEST_F(MapViewTest, SpritesOfUnknownTypesAreNotDrawn)
{
    MapViewState s = plain(2);
    s.entitySprites = true;
    const gfx::Bitmap v = render(s);
    // Type 0: sprite (0, 0)-(16, 16) of the first sheet at ((16 - 8 + 8) * 2, ...), 32 x 32.
    EXPECT_EQ(v.pixel(32, 32), kOrange);
    EXPECT_EQ(v.pixel(63, 63), kOrange);
    EXPECT_EQ(count(v, kOrange, {0, 0, 300, 220}), 32 * 32);
}

TEST_F(MapViewTest, AScrollPastTheMapDrawsNothingOfIt)
{
    MapViewState s = plain(4);
    s.scrollX = 64;
    s.scrollY = 500;
    s.entities = s.entityText = s.entitySprites = s.grid = true;
    const gfx::Bitmap v = render(s);
    EXPECT_EQ(count(v, MapEditFixture::tileColour(1), {0, 0, 300, 220}), 0);
}

TEST_F(MapViewTest, ASpriteDoesNotShowTheOneDrawnBeforeIt)
{
    // Type 1 draws an all-black (transparent) part of the second sheet over the spot where
    // type 0's sprite lay in the scratch picture.
    QVMOD_NPC_STRUCT hollow = g_OpenMod.config.npcs[0];
    hollow.surface = SURFACE_ID_NPC_TILESET_2;
    g_OpenMod.config.npcs.push_back(hollow);
    map.spritesheet2.bitmap() = gfx::Bitmap(64, 64, 32);
    map.entities[1].type = 1;
    MapViewState s = plain(2);
    s.entitySprites = true;
    EXPECT_EQ(count(render(s), kOrange, {0, 0, 300, 220}), 32 * 32);
}

TEST_F(MapViewTest, TheGridIsAFrameAroundEveryCell)
{
    for (double z : {1.0, 2.0, 3.0, 4.0, 5.0})
        for (auto [sx, sy] : {std::pair{0, 0}, {5, 3}, {17, 9}, {63, 47}, {40, 0}}) {
            SCOPED_TRACE(testing::Message() << "zoom " << z << " scroll " << sx << "," << sy);
            MapViewState s = plain(z);
            s.background = s.backTiles = s.frontTiles = false;
            s.scrollX = sx;
            s.scrollY = sy;
            gfx::Bitmap expected = render(s, 150, 110);
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 4; ++i)
                    gfx::frameRect(expected,
                                   gfx::Rect::fromEdges(int((i * 16 - sx) * z), int((j * 16 - sy) * z),
                                                        int((i * 16 - sx + 16) * z + 1), int((j * 16 - sy + 16) * z + 1)),
                                   mapedit::kGridColour);
            s.grid = true;
            EXPECT_TRUE(render(s, 150, 110).image() == expected.image());
        }
}

// A scroll at one view dot per map dot moves the dots still shown and composes only the
// strip it uncovers: after steps of many sizes either way on both axes, to the map's edges
// and past them, the view holds the whole compose's dots: layers (tile types and zones
// blended too), grid, sprites, boxes and names cut by the strip's edge, the selected frame.
// Other zooms, steps on both axes and steps of a whole view are left to the whole compose.
TEST_F(MapViewTest, AScrolledViewHoldsTheWholeComposeAfterStepsOfAnySize)
{
    TolvaMap wide;
    ASSERT_NO_FATAL_FAILURE(loadWideMap(wide));
    mapedit::MapLayerStore layers(wide);
    layers.recreate();
    g_TileTypeIcons = iconSheet(32, gfx::rgb(30, 200, 90));
    auto compose = [&](const MapViewState& s) {
        gfx::Bitmap whole(150, 110, 32);
        mapedit::RenderMapView(whole, wide, layers, s, names.get(), nullptr);
        return whole;
    };
    // 480 x 320 map dots in a 150 x 110 view.
    const struct {
        int dx, dy;
    } steps[] = {{0, 55}, {0, 1}, {0, 109}, {0, 37}, {75, 0}, {149, 0}, {-3, 0}, {0, -52}, {7, 0},
                 {0, 100}, {0, 40}, {0, 30}, {140, 0}, {50, 0}, {0, -109}, {-149, 0}, {0, -33}};
    for (bool overlays : {false, true}) {
        MapViewState s;
        s.zoom = 1;
        s.entities = s.entityText = s.entitySprites = s.grid = true;
        s.selectedEntity = 9;
        s.tileTypes = s.editZones = overlays;
        gfx::Bitmap view = compose(s);
        for (const auto& step : steps) {
            MapViewState next = s;
            next.scrollX += step.dx;
            next.scrollY += step.dy;
            SCOPED_TRACE(testing::Message() << (overlays ? "tile types and zones, " : "") << "from " << s.scrollX
                                            << "," << s.scrollY << " by " << step.dx << "," << step.dy);
            ASSERT_TRUE(mapedit::ScrollMapView(view, wide, layers, next, step.dx, step.dy, names.get()));
            EXPECT_TRUE(view.image() == compose(next).image());
            s = next;
        }
        const gfx::Bitmap before = view;
        MapViewState next = s;
        next.scrollX += 150;
        EXPECT_FALSE(mapedit::ScrollMapView(view, wide, layers, next, 150, 0, names.get()));
        next = s;
        next.scrollX += 5;
        next.scrollY += 5;
        EXPECT_FALSE(mapedit::ScrollMapView(view, wide, layers, next, 5, 5, names.get()));
        next = s;
        next.zoom = 1.5;
        next.scrollY += 5;
        EXPECT_FALSE(mapedit::ScrollMapView(view, wide, layers, next, 0, 5, names.get()));
        EXPECT_TRUE(view.image() == before.image());
    }
}

// The same at the other zooms a step can move: at 2 and 3 with everything drawn, in views
// that end inside a map dot; at 1/2 (the layers alone) while the view shows the map all
// along the axis. Steps of a part of a view dot, past the map's end, or with entities
// drawn at 1/2 are left to the whole compose.
TEST_F(MapViewTest, AtOtherZoomsAScrolledViewHoldsTheWholeComposeToo)
{
    TolvaMap wide;
    ASSERT_NO_FATAL_FAILURE(loadWideMap(wide));
    mapedit::MapLayerStore layers(wide);
    layers.recreate();
    g_TileTypeIcons = iconSheet(32, gfx::rgb(30, 200, 90));
    const int viewW = 151, viewH = 111;
    auto compose = [&](const MapViewState& s) {
        gfx::Bitmap whole(viewW, viewH, 32);
        mapedit::RenderMapView(whole, wide, layers, s, names.get(), nullptr);
        return whole;
    };
    struct Step {
        int dx, dy;
    };
    const struct {
        double zoom;
        bool entitiesDrawn;
        std::vector<Step> steps;   // in map dots, from (0, 0)
    } cases[] = {
        {2, true, {{0, 20}, {0, 1}, {0, 54}, {0, -30}, {37, 0}, {-5, 0}, {74, 0}, {0, 33}, {75, 0}, {0, 55}, {0, 55},
                   {0, 55}, {0, 7}, {0, -55}}},
        {3, true, {{0, 36}, {0, 1}, {0, -2}, {49, 0}, {1, 0}, {50, 0}, {50, 0}, {50, 0}, {50, 0}, {50, 0}, {0, 36},
                   {0, 36}, {0, 36}, {0, 36}, {0, 36}, {0, 36}, {0, 36}, {-13, 0}}},
        {0.5, false, {{0, 2}, {0, 40}, {0, -20}, {60, 0}, {-8, 0}, {100, 0}, {0, 60}, {0, -82}}},
    };
    for (const auto& c : cases)
        for (bool overlays : {false, true}) {
            MapViewState s;
            s.zoom = c.zoom;
            s.entities = s.entityText = s.entitySprites = c.entitiesDrawn;
            s.grid = true;
            s.selectedEntity = 9;
            s.tileTypes = s.editZones = overlays;
            gfx::Bitmap view = compose(s);
            for (const Step& step : c.steps) {
                MapViewState next = s;
                next.scrollX += step.dx;
                next.scrollY += step.dy;
                SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (overlays ? ", tile types and zones" : "")
                                                << ", from " << s.scrollX << "," << s.scrollY << " by " << step.dx
                                                << "," << step.dy);
                ASSERT_TRUE(mapedit::ScrollMapView(view, wide, layers, next, step.dx, step.dy, names.get()));
                EXPECT_TRUE(view.image() == compose(next).image());
                s = next;
            }
        }
    // At 1/2: a step of half a view dot, one that brings the map's end into the view (320
    // map dots tall, 222 shown), and one with the entities drawn.
    MapViewState s;
    s.zoom = 0.5;
    s.entities = s.entityText = false;
    s.scrollY = 90;
    gfx::Bitmap view = compose(s);
    const gfx::Bitmap before = view;
    const struct {
        int dy;
        bool entities;
    } refused[] = {{3, false}, {12, false}, {2, true}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << "by " << r.dy << (r.entities ? " with entities" : ""));
        MapViewState next = s;
        next.scrollY += r.dy;
        next.entities = r.entities;
        EXPECT_FALSE(mapedit::ScrollMapView(view, wide, layers, next, 0, r.dy, names.get()));
    }
    EXPECT_TRUE(view.image() == before.image());
}

// Many entities on one cell (a crowd a hostile entity file can hold) paint as their topmost
// few: copies of one type look as a single entity does, whose names are not blended over
// themselves again and again, and a crowd of many types as its topmost sixteen.
TEST_F(MapViewTest, ACrowdOnOneCellPaintsAsItsTopmostKinds)
{
    MapViewState s = plain(2);
    s.entities = s.entityText = s.entitySprites = true;
    map.entities.resize(1);
    map.entityCount = 1;
    const gfx::Bitmap one = render(s);
    map.entities.assign(2000, map.entities[0]);
    map.entityCount = 2000;
    const gfx::Bitmap copies = render(s);
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            differing += one.pixel(x, y) != copies.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // Forty types on the cell, each with its own name: what shows is what the last sixteen
    // alone show.
    for (int t = 1; t < 40; ++t) {
        QVMOD_NPC_STRUCT npc = g_OpenMod.config.npcs[0];
        std::snprintf(npc.shortName1, sizeof npc.shortName1, "%c%c", 'A' + t % 26, 'a' + t % 26);
        g_OpenMod.config.npcs.push_back(npc);
    }
    names = std::make_unique<NpcNameTable>();
    std::vector<MapEntity> crowd;
    for (int t = 0; t < 40; ++t)
        crowd.push_back(MapEntity{1, 1, 0, 0, uint16_t(t), 0});
    map.entities = crowd;
    map.entityCount = 40;
    const gfx::Bitmap all = render(s);
    map.entities.assign(crowd.end() - 16, crowd.end());
    map.entityCount = 16;
    const gfx::Bitmap top = render(s);
    differing = 0;
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x)
            differing += all.pixel(x, y) != top.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// A paint passes over the entities too far from its view to reach it, but a sprite wider
// than its cell reaches in from a cell the view does not show: the view shows what a larger
// view of the same place shows there.
TEST_F(MapViewTest, ASpriteReachingInFromACellOutsideTheViewIsDrawn)
{
    g_OpenMod.config.npcs[0].spriteRight = 56;
    map.entities = {MapEntity{0, 1, 0, 0, 0, 0}};
    map.entityCount = 1;
    MapViewState s = plain(1);
    s.entitySprites = true;
    const gfx::Bitmap whole = render(s, 150, 110);
    s.scrollX = 40;
    const gfx::Bitmap part = render(s, 110, 110);
    EXPECT_GT(count(part, kOrange, {0, 0, 110, 110}), 0);
    EXPECT_TRUE(part.image() == whole.image().copy(40, 0, 110, 110));
}
