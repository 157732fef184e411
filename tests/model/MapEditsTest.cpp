/*
 * Tests the edits TolvaMap offers: shifting, mirroring and resizing layers, cell access, solidity,
 * the zone list, entities and their property rows, and the NetGroup rectangles built from the zone
 * layer. Most tests start from a numbered map whose tile at (x, y) is x + 100 * y and whose zone
 * is x, so the new place of every cell can be read from its value. Layers are row-major with index
 * x + y * width. Tests that need tile attributes or a tileset width write one through MapFixture.
 */
#include "platform/console.h"
#include "tests/support/MapFixture.h"

#include <gtest/gtest.h>
#include <climits>
#include <random>

using namespace tolva::model;

namespace {

// A map whose tile at (x, y) is x + 100 * y and whose zone value is x.
void makeNumbered(TolvaMap& map, int w, int h)
{
    // Resizes first so both layers hold w * h cells before they are filled.
    ASSERT_TRUE(map.resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            map.tileLayer[size_t(x + y * w)] = uint16_t(x + 100 * y);
            map.zoneLayer[size_t(x + y * w)] = uint16_t(x);
        }
}

// The tile values of row y, left to right.
std::vector<int> row(const TolvaMap& map, int y)
{
    std::vector<int> out;
    for (int x = 0; x < map.width; ++x)
        out.push_back(map.tileLayer[size_t(x + y * map.width)]);
    return out;
}

// An entity at (x, y) of the given type, with every other field zero.
MapEntity at(int x, int y, uint16_t type = 0) { return MapEntity{uint16_t(x), uint16_t(y), 0, 0, type, 0}; }

// A property row tied to the entity at the given index.
EntityProperty prop(int entity, const char* name)
{
    EntityProperty p;
    p.entity = entity;
    p.setName(name);
    return p;
}

} // namespace

// Example: right 3, wrapped, moves 7, 8 and 9 to the front and the entity at 8 to (8 + 3) mod 10 =
// 1; not wrapped, the cells left behind are 0 and the entity stops at 9. Shifting by whole widths,
// as 20 of 10, changes nothing.
TEST(MapEdits, ShiftCases)
{
    struct Case {
        const char* what;
        int dx, dy;
        bool wrap;
        std::vector<int> row0;   // tiles of row 0 afterwards (10 wide)
        int entityX;             // where an entity from x = 8 ends
    };
    const Case cases[] = {
        {"right 3, wrapped", 3, 0, true, {7, 8, 9, 0, 1, 2, 3, 4, 5, 6}, 1},
        {"right 3, not wrapped", 3, 0, false, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 9},
        {"left 12, wrapped equals left 2", -12, 0, true, {2, 3, 4, 5, 6, 7, 8, 9, 0, 1}, 6},
        {"left 2, not wrapped", -2, 0, false, {2, 3, 4, 5, 6, 7, 8, 9, 0, 0}, 6},
        {"left 1005, wrapped equals left 5", -1005, 0, true, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4}, 3},
        {"beyond the width, not wrapped", 15, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9},
        {"most negative, wrapped", INT_MIN, 0, true, {8, 9, 0, 1, 2, 3, 4, 5, 6, 7}, 0},   // INT_MIN mod 10 = -8 = +2
        {"most negative, not wrapped", INT_MIN, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"by whole widths", 20, 0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TolvaMap map;
        makeNumbered(map, 10, 10);
        map.appendEntity(at(8, 4));
        map.shift(c.dx, c.dy, c.wrap);
        EXPECT_EQ(row(map, 0), c.row0);
        // Zones move with the tiles.
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(map.getZone(x, 0), c.row0[size_t(x)] % 100);
        EXPECT_EQ(map.entities[0].x, c.entityX);
        EXPECT_EQ(map.entities[0].y, 4);
    }
}

// Shifting down 2 without wrap zeroes rows 0 and 1; the entity at y 3 stays at 3 and the one at 0
// goes to 2.
TEST(MapEdits, ShiftDownWithoutWrapClearsTheTopRowsAndClampsEntities)
{
    TolvaMap map;
    makeNumbered(map, 3, 4);
    map.appendEntity(at(1, 3));
    map.appendEntity(at(1, 0));
    map.shift(0, 2, false);
    EXPECT_EQ(row(map, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(row(map, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(row(map, 2), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(row(map, 3), (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(map.entities[0].y, 3);
    EXPECT_EQ(map.entities[1].y, 2);
    // A wrapped shift up of 1 brings the zeroed row 0 to row 3 and takes the entity at y 3 to 2.
    map.shift(0, -1, true);
    EXPECT_EQ(row(map, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(map.entities[0].y, 2);
}

TEST(MapEdits, MirrorCases)
{
    TolvaMap map;
    makeNumbered(map, 20, 2);
    map.appendEntity(at(4, 0, 1));
    map.appendEntity(at(10, 0, 2));
    map.appendEntity(at(15, 1, 3));
    map.appendEntity(at(0, 1, 4));
    map.properties = {prop(0, "a"), prop(2, "gone"), prop(3, "d")};
    // With -1 the mirror is across column 10 of 20: each column x past 10 takes column 20 − x, so
    // 11 takes 9 and 19 takes 1.
    map.mirror(-1, true);
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(row(map, 0), expected);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(map.getZone(x, 1), expected[size_t(x)]);
    // Kept: 4, 10, 0; the copy of 4 lands at 16, the copy of 0 would land at 20 and is left out.
    ASSERT_EQ(map.entityCount, 4);
    EXPECT_EQ(map.entities[0], at(4, 0, 1));
    EXPECT_EQ(map.entities[1], at(10, 0, 2));
    EXPECT_EQ(map.entities[2], at(0, 1, 4));
    EXPECT_EQ(map.entities[3], at(16, 0, 1));
    // The row of the removed entity at 15 is dropped, and the row of entity 3 is renumbered to 2.
    EXPECT_EQ(map.properties, (std::vector<EntityProperty>{prop(0, "a"), prop(2, "d")}));

    // Centres on the edge columns or outside the map print one line and change no cell and no
    // entity.
    struct Bad {
        int center;
    } bad[] = {{0}, {19}, {-2}, {25}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.center);
        TolvaMap m;
        makeNumbered(m, 20, 1);
        m.appendEntity(at(15, 0));
        tolva::console::Capture cap;
        m.mirror(b.center, true);
        EXPECT_EQ(cap.text(), "mirror failed: invalid center point " + std::to_string(b.center) + "\r\n");
        EXPECT_EQ(row(m, 0)[15], 15);
        EXPECT_EQ(m.entityCount, 1);
    }

    // Centre 1: column 0 goes to column 2; without entities they stay put.
    TolvaMap small;
    makeNumbered(small, 4, 1);
    small.appendEntity(at(3, 0));
    // Column 3 would take column −1, so it stays; false leaves the entity as it was.
    small.mirror(1, false);
    EXPECT_EQ(row(small, 0), (std::vector<int>{0, 1, 0, 3}));
    EXPECT_EQ(small.entityCount, 1);
}

// Resizing keeps the overlapping top-left cells and zero-fills the rest; a zero, negative or too
// large size is refused and leaves the map unchanged.
TEST(MapEdits, ResizeCases)
{
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{5, 20, true}, {12, 3, true}, {1, 1, true}, {0, 5, false}, {5, -1, false}, {2000, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TolvaMap map;
        makeNumbered(map, 10, 10);
        map.appendEntity(at(9, 9));
        tolva::console::Capture cap;
        EXPECT_EQ(map.resize(c.w, c.h), c.ok);
        if (!c.ok) {
            EXPECT_EQ(map.width, 10);
            EXPECT_EQ(map.tileLayer.size(), 100u);
            EXPECT_TRUE(cap.contains("cannot be made"));
            continue;
        }
        ASSERT_EQ(map.tileLayer.size(), size_t(c.w * c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inside = x < 10 && y < 10;
                EXPECT_EQ(map.getTile(x, y), inside ? x + 100 * y : 0);
                EXPECT_EQ(map.getZone(x, y), inside ? x : 0);
            }
        EXPECT_EQ(map.entities[0], at(9, 9));   // entities are not changed
    }
}

// Tile numbers are stored as 16 per tileset row: in an eight-wide tileset, tile 9 is column 1 of
// row 1 and is stored as 1 * 16 + 1 = 17, while tile 7 stays 7.
TEST(MapEdits, CellAccessUsesTheSixteenColumnNumbering)
{
    MapFixture f;
    TolvaMap map;
    f.writeTileset("Eight", 8, 2, {});
    ASSERT_TRUE(map.tileset.Load(f.mod.path, "Eight"));
    ASSERT_TRUE(map.resize(3, 2));
    map.setTile(1, 1, 9);
    EXPECT_EQ(map.getTile(1, 1), 17);
    map.setTile(2, 0, 7);
    EXPECT_EQ(map.getTile(2, 0), 7);
    // A column past the end runs on into the next row, as the cell number does.
    map.setTile(3, 0, 1);
    EXPECT_EQ(map.getTile(0, 1), 1);
    // Negative cell numbers touch nothing.
    map.setTile(-5, 0, 3);
    map.setZone(0, -1, 3);
    EXPECT_EQ(map.getTile(-5, 0), 0);
    // The layer holds 7 at cell 2, the run-on 1 at cell 3 and 17 at cell 4.
    EXPECT_EQ(map.tileLayer, (std::vector<uint16_t>{0, 0, 7, 1, 17, 0}));
    map.setZone(2, 1, 4);
    EXPECT_EQ(map.getZone(2, 1), 4);
    // A map of no cells ignores a set and reads 0.
    TolvaMap empty;
    empty.setTile(0, 0, 1);
    EXPECT_EQ(empty.getTile(0, 0), 0);
}

// Tile i takes attribute attrs[i], and isSolid on its cell must match solid[i].
TEST(MapEdits, SolidAttributes)
{
    const std::vector<uint8_t> attrs = {0x41, 0x47, 0x4F, 0x50, 0x58, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,
                                        0x6F, 0x70, 0x78, 0x7F, 0x00, 0x80};
    const bool solid[] = {true, true, true, false, true, true, false, true, false, true, false, true,
                          true, false, true, true, false, false};
    MapFixture f;
    f.writeTileset("Solid", 16, 2, attrs);
    TolvaMap map;
    ASSERT_TRUE(map.tileset.Load(f.mod.path, "Solid"));
    ASSERT_TRUE(map.resize(int(attrs.size()), 1));
    for (size_t i = 0; i < attrs.size(); ++i) {
        map.setTile(int(i), 0, int(i));
        EXPECT_EQ(map.isSolid(int(i), 0), solid[i]) << std::hex << int(attrs[i]);
    }
}

// Zone names are found case-insensitively; an empty name adds a zone with an id one past the
// highest, 5 here, and a generated name.
TEST(MapEdits, ZoneListOperations)
{
    TolvaMap map;
    EXPECT_EQ(map.findOrAddZone("Main"), 0);
    EXPECT_EQ(map.findOrAddZone("main"), 0);
    map.zones.push_back({});
    map.zones.back().id = 4;
    map.zones.back().setName("Four");
    EXPECT_EQ(map.findOrAddZone(""), 5);
    EXPECT_STREQ(map.zones.back().name, "New Zone # 5");
    EXPECT_EQ(map.findOrAddZone("FOUR"), 4);
    ASSERT_NE(map.findZoneById(5), nullptr);
    EXPECT_STREQ(map.findZoneById(5)->name, "New Zone # 5");
    // No zone has id 3, so the lookup gives nullptr.
    EXPECT_EQ(map.findZoneById(3), nullptr);

    // Removing the zone at position 1 of 4: its cells fall to 0 and later zones move down.
    TolvaMap z;
    ASSERT_TRUE(z.resize(5, 1));
    z.zoneLayer = {0, 1, 2, 3, 1};
    for (const char* name : {"a", "b", "c", "d"})
        z.findOrAddZone(name);
    // No zone has id 9, so nothing is removed.
    EXPECT_FALSE(z.removeZoneById(9));
    EXPECT_TRUE(z.removeZoneById(1));
    EXPECT_EQ(z.zoneLayer, (std::vector<uint16_t>{0, 0, 1, 2, 0}));
    // Removal by name ignores case: "D", now id 2, sends its cells to 0.
    EXPECT_TRUE(z.removeZone("D"));
    EXPECT_EQ(z.zoneLayer, (std::vector<uint16_t>{0, 0, 1, 0, 0}));
    // "b" was removed above, so this fails.
    EXPECT_FALSE(z.removeZone("b"));
    ASSERT_EQ(z.zones.size(), 2u);
    EXPECT_STREQ(z.zones[1].name, "c");
}

// Property rows follow entities by index: deleting entity 2 drops both of its rows, renumbers the
// later ones down and returns the remaining count, 4.
TEST(MapEdits, EntityOperationsKeepPropertyRowsWithTheirEntities)
{
    TolvaMap map;
    ASSERT_TRUE(map.resize(10, 5));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(map.addEntityAt(i, 0, i, 0, 0, 0), i);
    map.properties = {prop(1, "one"), prop(2, "two"), prop(3, "three"), prop(4, "four"), prop(2, "two b")};
    EXPECT_EQ(map.deleteEntity(2), 4);
    EXPECT_EQ(map.properties, (std::vector<EntityProperty>{prop(1, "one"), prop(2, "three"), prop(3, "four")}));
    // Index 4 is now past the end, and a negative index is refused.
    EXPECT_EQ(map.deleteEntity(4), -1);
    EXPECT_EQ(map.deleteEntity(-1), -1);

    // Undoing a delete re-inserts the entity; the rows of the later entities follow them.
    const MapEntity removed = map.entities[1];
    EXPECT_EQ(map.deleteEntity(1), 3);
    // Inserting returns the new count, and the rows of later entities move up by one; the deleted
    // entity's own row is not restored.
    EXPECT_EQ(map.insertEntity(removed, 1), 3);
    EXPECT_EQ(map.entityCount, 4);
    EXPECT_EQ(map.entities[1], removed);
    EXPECT_EQ(map.properties, (std::vector<EntityProperty>{prop(2, "three"), prop(3, "four")}));
    // An index past the end appends and a negative one inserts first, where the rows of every
    // entity move up.
    EXPECT_EQ(map.insertEntity(at(0, 0), 99), 4);   // clamped: appended
    EXPECT_EQ(map.insertEntity(at(1, 1), -5), 5);   // clamped: first
    EXPECT_EQ(map.entities[0], at(1, 1));
    EXPECT_EQ(map.properties, (std::vector<EntityProperty>{prop(3, "three"), prop(4, "four")}));
}

// Entities may be added only inside the map: on a 4 by 3 map, x 4 or y 3 is refused.
TEST(MapEdits, EntityAddAndDuplicateBounds)
{
    TolvaMap map;
    ASSERT_TRUE(map.resize(4, 3));
    EXPECT_EQ(map.addEntityAt(4, 0, 1, 2, 3, 4), -1);
    EXPECT_EQ(map.addEntityAt(0, 3, 1, 2, 3, 4), -1);
    EXPECT_EQ(map.addEntityAt(-1, 0, 1, 2, 3, 4), -1);   // taken as 65535
    // The last argument keeps only its low 16 bits: 0x12345 is stored as 0x2345.
    EXPECT_EQ(map.addEntityAt(3, 2, 7, 9999, 300, 0x12345), 0);
    EXPECT_EQ(map.entities[0], (MapEntity{3, 2, 300, 9999, 7, 0x2345}));
    // An empty entity is appended at index 1.
    EXPECT_EQ(map.appendEmptyEntity(), 1);
    EXPECT_EQ(map.duplicateEntity(0), 2);
    EXPECT_EQ(map.entities[2], map.entities[0]);
    // Entity 3 does not exist yet, so it cannot be copied.
    EXPECT_EQ(map.duplicateEntity(3), -1);
    EXPECT_EQ(map.duplicateEntityAt(0, 1, 1), 3);
    EXPECT_EQ(map.entities[3].x, 1);
    EXPECT_EQ(map.entities[3].type, 7);
    // x 4 is outside the 4-wide map, so the copy is refused and the count stays 4.
    EXPECT_EQ(map.duplicateEntityAt(0, 4, 1), -1);
    EXPECT_EQ(map.entityCount, 4);
}

namespace {
// Every cell lies in exactly one rectangle, and each rectangle holds only its own value.
void expectExactCover(const TolvaMap& map, const std::vector<NetGroupRect>& rects)
{
    // How many rectangles cover each cell.
    std::vector<int> hits(map.zoneLayer.size(), 0);
    for (const NetGroupRect& r : rects) {
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_GT(r.width, 0);
        ASSERT_GT(r.height, 0);
        ASSERT_LE(r.x + r.width, map.width);
        ASSERT_LE(r.y + r.height, map.height);
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                EXPECT_EQ(map.getZone(x, y), r.value) << x << "," << y;
                ++hits[size_t(x + y * map.width)];
            }
    }
    for (size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits[i], 1) << "cell " << i;
}
} // namespace

// Rectangles are written {value, x, y, width, height}: "halves" gives zone 0 at x 0 and zone 1 at
// x 2, each 2 by 2.
TEST(MapEdits, ZoneRectanglesCoverEveryCellExactly)
{
    struct Case {
        const char* what;
        int w, h;
        std::vector<uint16_t> cells;
        std::vector<NetGroupRect> rects;   // empty: only the cover is checked
        int maximum;
    };
    const Case cases[] = {
        {"all zero", 4, 3, std::vector<uint16_t>(12, 0), {{0, 0, 0, 4, 3}}, 0},
        {"halves", 4, 2, {0, 0, 1, 1, 0, 0, 1, 1}, {{0, 0, 0, 2, 2}, {1, 2, 0, 2, 2}}, 0},
        {"corners", 3, 2, {1, 0, 0, 0, 0, 3}, {}, -1},
        {"island", 3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {}, -1},
        {"ring", 4, 4, {2, 2, 2, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 2}, {}, -1},
        {"L shape", 3, 3, {5, 0, 0, 5, 0, 0, 5, 5, 5}, {}, -1},
        {"single cell", 1, 1, {7}, {{7, 0, 0, 1, 1}}, -1},
        // Grown right, then down the start column, then shrunk, as stored maps were.
        {"down the start column", 2, 2, {0, 0, 0, 1}, {{0, 0, 0, 1, 2}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}, 0},
        // That growth would take in a covered cell: only that rectangle is grown over free cells.
        {"growth over a covered cell", 3, 2, {0, 0, 1, 0, 1, 1},
         {{0, 0, 0, 1, 2}, {0, 1, 0, 1, 1}, {1, 1, 1, 2, 1}, {1, 2, 0, 1, 1}}, 1},
        // ... or a cell of another value inside it.
        {"another value inside", 3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0},
         {{0, 0, 0, 3, 1}, {0, 0, 1, 1, 2}, {1, 1, 1, 1, 1}, {0, 1, 2, 2, 1}, {0, 2, 1, 1, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TolvaMap map;
        ASSERT_TRUE(map.resize(c.w, c.h));
        map.zoneLayer = c.cells;
        std::vector<NetGroupRect> rects;
        int maximum = 0;
        tolva::console::Capture cap;
        EXPECT_TRUE(map.buildNetGroups(rects, maximum));
        expectExactCover(map, rects);
        if (!c.rects.empty()) {
            EXPECT_EQ(rects, c.rects);
            for (const NetGroupRect& r : c.rects) {
                char line[128];
                std::snprintf(line, sizeof line, "RECT! (%04d, %04d)<%04d, %04d> of NetGroup # %d\r\n", r.x, r.y,
                              r.width, r.height, r.value);
                EXPECT_TRUE(cap.contains(line)) << line;
            }
        }
        // A negative maximum means the case does not check it.
        if (c.maximum >= 0) {
            EXPECT_EQ(maximum, c.maximum);
        }
        // One rectangle is counted as "RECT.", any other number as "RECTs.".
        const std::string tail = rects.size() == 1 ? "RECT.\r\n" : "RECTs.\r\n";
        EXPECT_TRUE(cap.contains("Created " + std::to_string(rects.size()) + " NetGroup " + tail)) << cap.text();
    }
    // The full line for a 2 by 1 zero layer, with the function-name prefix and spacing.
    TolvaMap single;
    ASSERT_TRUE(single.resize(2, 1));
    std::vector<NetGroupRect> rects;
    int maximum = 0;
    tolva::console::Capture cap;
    single.buildNetGroups(rects, maximum);
    EXPECT_TRUE(cap.contains("TolvaMap::buildNetGroups() -    RECT! (0000, 0000)<0002, 0001> of NetGroup # 0\r\n"));
}

// The fixed seed makes the 40 random layers the same on every run.
TEST(MapEdits, ZoneRectanglesCoverRandomIrregularLayers)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TolvaMap map;
        const int w = 1 + int(rng() % 23), h = 1 + int(rng() % 17);
        ASSERT_TRUE(map.resize(w, h));
        // Blobs of a few values, so rectangles of several cells occur.
        for (int i = 0; i < 6; ++i) {
            const int x0 = int(rng() % uint32_t(w)), y0 = int(rng() % uint32_t(h));
            const int bw = 1 + int(rng() % 6), bh = 1 + int(rng() % 6);
            const uint16_t v = uint16_t(rng() % 4);
            // Blobs are clipped at the map's right and bottom edges.
            for (int y = y0; y < std::min(h, y0 + bh); ++y)
                for (int x = x0; x < std::min(w, x0 + bw); ++x)
                    map.setZone(x, y, v);
        }
        std::vector<NetGroupRect> rects;
        int maximum = 0;
        tolva::console::Capture cap;
        map.buildNetGroups(rects, maximum);
        expectExactCover(map, rects);
        // Zone values are only 0 through 3 here, and the maximum must not exceed 3.
        EXPECT_LE(maximum, 3);
    }
}

// A checkerboard of zones makes a rectangle of every cell: the first rectangles are named a
// line each, the rest counted in one line, and the last line counts them all.
TEST(MapEdits, ZoneRectangleLinesStopAfterTheFirstThousand)
{
    // 50 by 44 is 2200 cells; in a checkerboard no two neighbours share a zone, so each cell is
    // its own rectangle.
    TolvaMap map;
    ASSERT_TRUE(map.resize(50, 44));
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 50; ++x)
            map.zoneLayer[size_t(y) * 50 + size_t(x)] = uint16_t((x + y) & 1);
    std::vector<NetGroupRect> rects;
    int maximum = 0;
    tolva::console::Capture cap;
    EXPECT_TRUE(map.buildNetGroups(rects, maximum));
    ASSERT_EQ(rects.size(), 2200u);
    expectExactCover(map, rects);
    const std::string text = cap.text();
    size_t lines = 0;
    for (size_t at = text.find("RECT! ("); at != std::string::npos; at = text.find("RECT! (", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1000u);
    char last[128];
    // The thousandth rectangle, rects[999], is the last one given its own line; the other 2200 −
    // 1000 = 1200 are counted in one line.
    const NetGroupRect& r = rects[999];
    std::snprintf(last, sizeof last, "RECT! (%04d, %04d)<%04d, %04d> of NetGroup # %d\r\n", r.x, r.y, r.width,
                  r.height, r.value);
    EXPECT_TRUE(cap.contains(last)) << last;
    EXPECT_TRUE(cap.contains("TolvaMap::buildNetGroups() -    ... and 1200 more RECTs\r\n")) << text.substr(text.size() - 300);
    EXPECT_TRUE(cap.contains("TolvaMap::buildNetGroups() - Created 2200 NetGroup RECTs.\r\n"));
}
