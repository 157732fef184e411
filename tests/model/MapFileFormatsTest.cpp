// The four map files as the map model and the compiled map write and read them: both write
// the lossless forms (16-bit tiles, 32-bit entity flags, 16-bit zone cells) to the byte, and
// each keeps its own view of the few files the two read differently.
#include "model/CompiledMapResource.h"
#include "model/MapFileFormats.h"
#include "model/SharedBitStream.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "tests/support/MapFixture.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace tolva::model;


TEST(MapFileFormats, MapSaveWritesTheExactBytesOfEveryFile)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("W"), 3, 2));
    // Six cells for the 3 x 2 grid; 300, 65535 and 0x1234 need the full 16 bits the tile file
    // keeps.
    map.tileLayer = {0, 1, 300, 65535, 7, 0x1234};
    map.zoneLayer = {0, 1, 1, 2, 0, 0x0102};
    // The zone rows cover each edge: id 0, a positive id with an empty name (length byte 0), id -1
    // written as 0xFFFFFFFF, and a 255-character name whose length byte is 0xFF.
    map.zones.assign(3, MapZone{});
    map.zones[0].setName("Main");
    map.zones[1].id = 7;
    map.zones[1].setName("");
    map.zones[2].id = -1;
    map.zones[2].setName(std::string(255, 'z'));
    // Flags 0xDEADBEEF and 0x00010000 need all 32 bits; a 16-bit flag field would lose them.
    map.entities[0] = {1, 2, 300, 9999, 17, 0xDEADBEEF};
    map.appendEntity({0xFFFF, 0, 1, 2, 3, 0x00010000});
    EntityProperty p;
    p.entity = 1;
    p.setName("speed");
    p.setValue(std::string(255, 'v'));
    map.properties.push_back(p);
    // The second row reuses p, so name and value are set again; entity -1 must come out as
    // 0xFFFFFFFF.
    p.entity = -1;
    p.setName("");
    p.setValue("x");
    map.properties.push_back(p);
    ASSERT_TRUE(map.save(false));

    // .qvm: magic with version byte 0x11 (17), width 3, height 2, then the six 16-bit cells in the
    // layer's order.
    EXPECT_EQ(f.read("W.qvm"), std::string("QVM\x11", 4) + u16(3) + u16(2) + u16(0) + u16(1) + u16(300) + u16(65535) +
                                   u16(7) + u16(0x1234));
    // .qve: a five-byte magic ending in a zero byte, a 32-bit count of 2, then for each entity
    // five 16-bit values and 32-bit flags, 14 bytes a record.
    EXPECT_EQ(f.read("W.qve"), std::string("QVE2", 5) + u32(2) + u16(1) + u16(2) + u16(300) + u16(9999) + u16(17) +
                                   u32(0xDEADBEEF) + u16(0xFFFF) + u16(0) + u16(1) + u16(2) + u16(3) + u32(0x00010000));
    // .qvn: magic with version 2, a zone count of 3, each zone as a 32-bit id, a length byte and
    // the name, then the six 16-bit zone cells.
    EXPECT_EQ(f.read("W.qvn"), std::string("QVN\x02", 4) + u32(3) + u32(0) + "\x04" "Main" + u32(7) + std::string(1, '\0') +
                                   u32(0xFFFFFFFF) + "\xFF" + std::string(255, 'z') + u16(0) + u16(1) + u16(1) + u16(2) +
                                   u16(0) + u16(0x0102));
    EXPECT_EQ(f.read("W.qvpr"), qvprFileBytes({{1, "speed", std::string(255, 'v')}, {0xFFFFFFFF, "", "x"}}));
}

// The map model and the compiled map write byte-identical files for the same tiles, entities,
// zones and properties, and the compiled map turns its zone rectangles into zone cells before
// writing.
TEST(MapFileFormats, CompiledMapExportWritesTheExactBytesOfEveryFile)
{
    TempDir dir;
    CompiledMapResource m;
    ASSERT_TRUE(m.setGrid(3, 2, {0, 1, 300, 65535, 7, 0x1234}));
    // AddEntity(a, b, c, d, e, f) is written as b, c, d, f, a, e, so AddEntity(17, 1, 2, 300,
    // 0xDEADBEEF, 9999) gives the record 1, 2, 300, 9999, 17, 0xDEADBEEF, the same as the map
    // model's first entity.
    ASSERT_TRUE(m.AddEntity(17, 1, 2, 300, 0xDEADBEEF, 9999));
    ASSERT_TRUE(m.AddEntity(3, 0xFFFF, 0, 1, 0x00010000, 2));
    ASSERT_TRUE(m.AddEntity(4, 5, 6, 7, 8, 9));
    m.SetEntityProperty(0, "Speed", "2");
    // The value has 300 characters; the property file keeps 255 of them, as expected below.
    m.SetEntityProperty(2, "Name", std::string(300, 'n').c_str());
    m.SetEntityProperty(2, "Empty", "");
    // The rectangles become zones named by their position; later ones cover earlier ones,
    // and value 0 leaves its cells alone.
    m.AddNetGroupRect(0, 0, 0, 3, 2);
    // Each rectangle is (value, x, y, width, height); the CompiledRect values checked in the last
    // test use the same order.
    m.AddNetGroupRect(5, 1, 0, 2, 2);
    m.AddNetGroupRect(300, 2, 1, 4, 4);
    m.AddNetGroupRect(0, 1, 1, 1, 1);
    ASSERT_TRUE(m.ExportToFiles(dir.file("out")));

    EXPECT_EQ(readBytes(dir.file("out.qvm")), std::string("QVM\x11", 4) + u16(3) + u16(2) + u16(0) + u16(1) + u16(300) +
                                                  u16(65535) + u16(7) + u16(0x1234));
    EXPECT_EQ(readBytes(dir.file("out.qve")),
              std::string("QVE2", 5) + u32(3) + u16(1) + u16(2) + u16(300) + u16(9999) + u16(17) + u32(0xDEADBEEF) +
                  u16(0xFFFF) + u16(0) + u16(1) + u16(2) + u16(3) + u32(0x00010000) + u16(5) + u16(6) + u16(7) + u16(9) +
                  u16(4) + u32(8));
    // On the 3 x 2 grid: value 5 at (1, 0), 2 x 2, sets (1,0), (2,0), (1,1) and (2,1); value 300
    // at (2, 1), 4 x 4, takes only (2,1), the one cell of it inside the grid; the last value 0
    // changes nothing. The rows are 0 5 5 and 0 5 300, and the four rectangles give zones with ids
    // 0, 5, 300 and 0.
    EXPECT_EQ(readBytes(dir.file("out.qvn")), std::string("QVN\x02", 4) + u32(4) + u32(0) + "\x08" "Zone # 0" + u32(5) +
                                                  "\x08" "Zone # 1" + u32(300) + "\x08" "Zone # 2" + u32(0) +
                                                  "\x08" "Zone # 3" + u16(0) + u16(5) + u16(5) + u16(0) + u16(5) + u16(300));
    EXPECT_EQ(readBytes(dir.file("out.qvpr")),
              qvprFileBytes({{0, "Speed", "2"}, {2, "Name", std::string(255, 'n')}, {2, "Empty", ""}}));
}

// Each encoder's output goes through its decoder and comes back unchanged, along with the version
// that encoder writes: 17 for tiles and 2 for entities and zones.
TEST(MapFileFormats, EveryEncoderRoundTripsThroughItsDecoder)
{
    const std::vector<uint16_t> cells = {0, 1, 300, 65535, 7, 0x1234};
    mapfile::Tiles tiles;
    ASSERT_EQ(mapfile::decodeQvm(mapfile::encodeQvm(3, 2, cells), tiles, nullptr), mapfile::QvmStatus::Ok);
    EXPECT_EQ(tiles.version, 17);
    EXPECT_EQ(tiles.width, 3);
    EXPECT_EQ(tiles.height, 2);
    EXPECT_EQ(tiles.cells, cells);

    const std::vector<MapEntity> entities = {{1, 2, 3, 4, 5, 0xDEADBEEF}, {65535, 0, 0, 9999, 0, 0}};
    mapfile::Entities decoded;
    ASSERT_EQ(mapfile::decodeQve(mapfile::encodeQve(entities), decoded), mapfile::QveStatus::Ok);
    EXPECT_EQ(decoded.version, 2);
    EXPECT_EQ(decoded.list, entities);

    const std::string longName(255, 'n');
    const std::vector<mapfile::ZoneRow> zoneRows = {{0, "Main"}, {-1, longName}, {9, ""}};
    mapfile::Zones zones;
    // decodeQvn gets the expected cell count from its caller; the zone file holds no width or
    // height.
    ASSERT_EQ(mapfile::decodeQvn(mapfile::encodeQvn(zoneRows, cells), cells.size(), zones), mapfile::QvnStatus::Ok);
    EXPECT_FALSE(zones.headerless);
    EXPECT_EQ(zones.version, 2);
    EXPECT_EQ(zones.cells, cells);
    ASSERT_EQ(zones.list.size(), 3u);
    EXPECT_EQ(std::string(zones.list[1].name), longName);
    EXPECT_EQ(zones.list[1].id, -1);

    const std::vector<mapfile::PropertyRow> rows = {{0, "speed", "2"}, {0xFFFFFFFF, "", "x"}};
    SharedBitStream s;
    mapfile::encodeQvpr(s, rows);
    // The stream that was just written is read back, so its cursor returns to the start first.
    s.SetCursor(0);
    uint32_t announced = 0;
    std::vector<EntityProperty> read;
    // decodeQvpr reports the header's row count through announced and passes each row to the
    // callback; entity 0xFFFFFFFF arrives as -1.
    ASSERT_EQ(mapfile::decodeQvpr(s, announced, [&](const EntityProperty& p) { read.push_back(p); }),
              mapfile::QvprStatus::Ok);
    EXPECT_EQ(announced, 2u);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_STREQ(read[0].name, "speed");
    EXPECT_EQ(read[1].entity, -1);
    EXPECT_STREQ(read[1].value, "x");
}

// Files the map model and the compiled map read differently on purpose: each keeps its
// own reading.
TEST(MapFileFormats, MapModelAndCompiledMapKeepTheirOwnReadingOfEdgeFiles)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("E"), 3, 1));
    f.write("E.tsc", EncodeTsc("#0100\r\n<END"));
    const std::string goodQve = f.read("E.qve");
    // Each case gives the map model's load result and console text, its zone cells (checked only
    // when the load succeeds), and the compiled map's success, rectangles and entity count.
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        int loadResult;
        const char* loadConsole;
        std::vector<uint16_t> loadZones;
        bool compiles;
        std::vector<CompiledRect> rects;
        size_t compiledEntities;
    } cases[] = {
        // The compiled map keeps only 16 bits of the entity count.
        {"entity count above 16 bits", "E.qve", std::string("QVE2", 5) + u32(0x10001) + std::string(14, '\0'),
         MAP_LOAD_BAD_QVE, "announces 65537 entities but holds bytes for 1", {0, 0, 0}, true,
         {{0, 0, 0, 3, 1}}, 1},
        // Zone values are 16 bits: the map model refuses a longer zone list.
        {"70000 zones", "E.qvn",
         std::string("QVN\x02", 4) + u32(70000) + [] {
             // 70000 rows of a 32-bit id and a zero length byte, five bytes each, followed by only
             // three 16-bit cells for the 3 x 1 map; the compiled map turns the cells 0, 1, 1 into
             // value 0 at x 0 and value 1 over x 1 to 2.
             std::string list;
             for (int i = 0; i < 70000; ++i)
                 list += u32(uint32_t(i)) + std::string(1, '\0');
             return list;
         }() + u16(0) + u16(1) + u16(1),
         MAP_LOAD_OK, "is malformed (zone count beyond the file)", {0, 0, 0}, true, {{0, 0, 0, 1, 1}, {1, 1, 0, 2, 1}}, 1},
        // Just "QVN": a header cut short for the map model, three cells for the compiled map.
        {"bare magic", "E.qvn", "QVN", MAP_LOAD_OK, "is malformed (truncated header)", {0, 0, 0}, true,
         {{'Q', 0, 0, 1, 1}, {'V', 1, 0, 1, 1}, {'N', 2, 0, 1, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good files are restored before this case replaces one of them, so no earlier case
        // carries over.
        ASSERT_TRUE(map.createEmpty(f.record("E"), 3, 1));
        f.write(c.file, c.bytes);
        TolvaMap loaded;
        tolva::console::Capture cap;
        EXPECT_EQ(loaded.load(f.record("E")), c.loadResult);
        EXPECT_TRUE(cap.contains(c.loadConsole)) << cap.text();
        // The map model's zone cells are compared only for cases it loads.
        if (c.loadResult == MAP_LOAD_OK) {
            EXPECT_EQ(loaded.zoneLayer, c.loadZones);
        }
        CompiledMapResource compiled;
        // The compiled map reads the files of map E from the mod's folder.
        EXPECT_EQ(compiled.CompileMap(f.mod.path, "E"), c.compiles) << cap.text();
        EXPECT_EQ(compiled.rects, c.rects);
        EXPECT_EQ(compiled.entities.size(), c.compiledEntities);
    }
}
