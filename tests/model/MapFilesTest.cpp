/*
 * These tests check how the map model creates, saves, loads, renames and refuses map files in a
 * mod's Stage folder. MapFixture supplies the mod, its stage record and reading and writing of
 * files by name. fillSampleMap builds and saves the map that most tests reload. expectSameContent
 * compares what a save and a reload must keep. RecordingCompiler, installed through
 * setMapCompiler, logs which map entries a save asks to compile. Load tests break one file or
 * record field and check the returned code, the console text captured during the call and what the
 * map keeps. Save tests check bytes, read-only files, renames and the global option they set and
 * reset.
 */
#include "model/EditorSettings.h"
#include "model/SharedBitStream.h"
#include "model/TileTypeTable.h"
#include "platform/console.h"
#include "tests/support/MapFixture.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <sys/stat.h>

using namespace tolva::model;

namespace {

// A 4 x 3 map with three zones, entities with wide flags and properties.
void fillSampleMap(TolvaMap& map, const MapFixture& f, const std::string& name)
{
    ASSERT_TRUE(map.createEmpty(f.record(name), 4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Tile values stay from 0 to 7 ((x + y) % 8), within the eight tiles the reload test
            // expects of the tileset.
            map.setTile(x, y, (x + y) % 8);
            // Columns 0 and 1 take zone 0, the top cells of columns 2 and 3 zone 1, and the rest
            // zone 2; two more zones are added below, one with a 255-character name.
            map.setZone(x, y, x < 2 ? 0 : (y == 0 ? 1 : 2));
        }
    map.zones[0].setName("Everything");
    map.findOrAddZone("Upper");
    map.findOrAddZone(std::string(255, 'z'));
    map.entities[0] = {1, 2, 300, 9999, 17, 0xDEADBEEF};
    map.appendEntity({3, 0, 1, 2, 3, 0x00010000});
    EntityProperty p;
    p.entity = 1;
    p.setName("speed");
    // 254 characters fit the stored field, so this save logs no cut warning.
    p.setValue(std::string(254, 'v'));
    map.properties.push_back(p);
    p.entity = 0;
    p.setName("");
    p.setValue("x");
    map.properties.push_back(p);
    ASSERT_TRUE(map.save(false));
}

// Compares only the content a save and reload must keep; callers check info and loadedName
// themselves.
void expectSameContent(const TolvaMap& a, const TolvaMap& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.tileLayer, b.tileLayer);
    EXPECT_EQ(a.zoneLayer, b.zoneLayer);
    EXPECT_EQ(a.zones, b.zones);
    EXPECT_EQ(a.properties, b.properties);
    EXPECT_EQ(a.entities, b.entities);
    EXPECT_EQ(a.entityCount, b.entityCount);
}

// Records each CompileMaps(first, count) request and reports success, so a save that asks for a
// compile carries on.
class RecordingCompiler : public MapCompiler {
public:
    bool CompileMaps(int first, int count) override
    {
        calls.emplace_back(first, count);
        return true;
    }
    std::vector<std::pair<int, int>> calls;
};

} // namespace

TEST(MapFiles, CreateEmptyWritesTheExactFiles)
{
    MapFixture f;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Tiny"), 2, 2));
    // An 8-byte header (magic, version 0x11, width 2, height 2) and four zero 16-bit cells make 8
    // more bytes.
    EXPECT_EQ(f.read("Tiny.qvm"), std::string("QVM\x11\x02\x00\x02\x00", 8) + std::string(8, '\0'));
    // One entity of all zero values: the five-byte magic, a count of 1 and one 14-byte record.
    EXPECT_EQ(f.read("Tiny.qve"), std::string("QVE2\0\x01\0\0\0", 9) + std::string(14, '\0'));
    // One zone with id 0, named Everything (length byte 10), then four zero 16-bit cells.
    EXPECT_EQ(f.read("Tiny.qvn"), std::string("QVN\x02\x01\0\0\0\0\0\0\0\x0A", 13) + "Everything" + std::string(8, '\0'));
    // Magic, 16-bit version 1 and a 32-bit count of 0: 10 bytes with no rows.
    EXPECT_EQ(f.read("Tiny.qvpr"), std::string("QVPR\x01\0\0\0\0\0", 10));
    EXPECT_EQ(map.loadedName, "Tiny");
    ASSERT_EQ(map.zones.size(), 1u);
    EXPECT_EQ(map.zones[0].id, 0);

    TolvaMap big;
    // 20 x 15 is 300 cells: .qvm 8 + 600 = 608, .qve 5 + 4 + 14 = 23, .qvn 13 + 10 + 600 = 623,
    // and .qvpr stays at 10.
    ASSERT_TRUE(big.createEmpty(f.record("Big"), 20, 15));
    EXPECT_EQ(f.read("Big.qvm").size(), 608u);
    EXPECT_EQ(f.read("Big.qve").size(), 23u);
    EXPECT_EQ(f.read("Big.qvn").size(), 623u);
    EXPECT_EQ(f.read("Big.qvpr").size(), 10u);
}

TEST(MapFiles, EveryFileRoundTrips)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    fillSampleMap(map, f, "Round");
    ASSERT_TRUE(map.save(false));
    const std::string files[] = {"Round.qvm", "Round.qve", "Round.qvpr", "Round.qvn"};
    std::vector<std::string> first;
    for (const auto& file : files)
        first.push_back(f.read(file));

    TolvaMap loaded;
    ASSERT_EQ(loaded.load(f.record("Round")), MAP_LOAD_OK);
    expectSameContent(map, loaded);
    EXPECT_EQ(loaded.info, f.record("Round"));
    EXPECT_EQ(loaded.tileset.tileCount, 8);
    EXPECT_FALSE(loaded.background.IsNull());
    EXPECT_FALSE(loaded.spritesheet2.IsNull());

    // A loaded map saved again must rewrite each of the four files byte for byte.
    ASSERT_TRUE(loaded.save(false));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.read(files[i]), first[i]) << files[i];
}

// Codes 1 to 7 each have their own text, 8 shares the text of 7, and 0 and -5 get the generic
// text.
TEST(MapFiles, LoadErrorTextsFollowTheCodes)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-5, "Unhandled error."},
        {0, "Unhandled error."},
        {1, "Failed to locate this stage's '.QVM' file."},
        {2, "Failed to locate this stage's '.QVE' file."},
        {3, "The included '.QVE' file is newer than we expected."},
        {4, "Failed to load the stage tileset."},
        {5, "Failed to load the background."},
        {6, "Failed to load the NPC spritesheet # 1."},
        {7, "Failed to load the NPC spritesheet # 2."},
        {8, "Failed to load the NPC spritesheet # 2."},
    };
    for (const Case& c : cases) {
        char buffer[128];
        TolvaMap::getLoadErrorText(c.code, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.code;
    }
    // The text is cut to the buffer: 8 bytes hold the 7 characters "Failed " and the terminator.
    char small[8];
    TolvaMap::getLoadErrorText(1, small, sizeof small);
    EXPECT_STREQ(small, "Failed ");
}

// Each case breaks one thing of a good map and reloads it into the map that holds the
// good content: codes 1 to 3 must leave that content alone.
TEST(MapFiles, EveryLoadResultCodeHasItsCause)
{
    struct Case {
        const char* what;
        // breakIt changes either the fixture's files or the record that the second load is given.
        std::function<void(MapFixture&, StageRecord&)> breakIt;
        int code;
        const char* console;   // a part of the console text
        bool keepsContent;
    };
    // A .qvm is refused for its size before its cells are read (65535 x 65535), and also when all
    // its cells are present (1100 x 1 with 2200 bytes). An empty .qve exists, so it gives 3 rather
    // than 2. Two entities need 28 bytes of records and only 20 follow.
    const Case cases[] = {
        {"missing .qvm", [](MapFixture& f, StageRecord&) { tolva::fs::removeFile(f.stage("M.qvm")); }, 1,
         "Failed to open", true},
        {"header cut short", [](MapFixture& f, StageRecord&) { f.write("M.qvm", "QVM\x11\x04"); }, 1, "truncated", true},
        {"tiles cut short",
         [](MapFixture& f, StageRecord&) { f.write("M.qvm", std::string("QVM\x11", 4) + u16(4) + u16(3) + std::string(10, 0)); },
         1, "truncated", true},
        {"65535 x 65535 header",
         [](MapFixture& f, StageRecord&) { f.write("M.qvm", std::string("QVM\x11", 4) + u16(65535) + u16(65535) + std::string(8, 0)); },
         1, "layer pictures", true},
        {"zero width",
         [](MapFixture& f, StageRecord&) { f.write("M.qvm", std::string("QVM\x11", 4) + u16(0) + u16(3)); }, 1, "no cells", true},
        {"wider than a layer picture",
         [](MapFixture& f, StageRecord&) { f.write("M.qvm", std::string("QVM\x11", 4) + u16(1100) + u16(1) + std::string(2200, 0)); },
         1, "layer pictures", true},
        {"unsafe map name", [](MapFixture&, StageRecord& r) { r.setFile("../M"); }, 1, "not a valid map file name", true},
        {"missing .qve", [](MapFixture& f, StageRecord&) { tolva::fs::removeFile(f.stage("M.qve")); }, 2, "Failed to open", true},
        {"foreign .qve magic", [](MapFixture& f, StageRecord&) { f.write("M.qve", std::string("QVE3\0\0\0\0\0", 9)); }, 3,
         "; \"not a valid QVE file\"", true},
        {"empty .qve", [](MapFixture& f, StageRecord&) { f.write("M.qve", ""); }, 3, "not a valid QVE file", true},
        {"entity count beyond the data",
         [](MapFixture& f, StageRecord&) { f.write("M.qve", std::string("QVE2\0", 5) + u32(0xFFFFFFFF) + std::string(14, 0)); },
         3, "announces 4294967295 entities", true},
        {"entity record cut short",
         [](MapFixture& f, StageRecord&) { f.write("M.qve", std::string("QVE2\0", 5) + u32(2) + std::string(20, 0)); }, 3,
         "announces 2 entities", true},
        {"missing tileset", [](MapFixture& f, StageRecord&) { tolva::fs::removeFile(f.stage("PrtCave.png")); }, 4, "", false},
        {"tileset name leaving the folder", [](MapFixture&, StageRecord& r) { r.setTileset("../Cave"); }, 4, "", false},
        {"missing background", [](MapFixture&, StageRecord& r) { r.setBackground("Red"); }, 5, "", false},
        {"background name leaving the folder", [](MapFixture&, StageRecord& r) { r.setBackground("/../x"); }, 5,
         "not a valid picture name", false},
        {"missing sprite sheet 1", [](MapFixture&, StageRecord& r) { r.setSpritesheet1("None"); }, 6, "", false},
        {"missing sprite sheet 2", [](MapFixture&, StageRecord& r) { r.setSpritesheet2("None"); }, 7, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a new fixture, so a broken file or record stays inside that case.
        MapFixture f;
        ScriptedUi ui;
        TolvaMap writer;
        fillSampleMap(writer, f, "M");
        TolvaMap map;
        // The first load fills map, so the failing second load can be checked for keeping that
        // content.
        ASSERT_EQ(map.load(f.record("M")), MAP_LOAD_OK);
        StageRecord record = f.record("M");
        c.breakIt(f, record);
        tolva::console::Capture cap;
        EXPECT_EQ(map.load(record), c.code);
        EXPECT_TRUE(cap.contains(c.console)) << cap.text();
        // Only codes 1 to 3 must leave the earlier content and info in place; for 4 to 7 only the
        // code and the console are checked.
        if (c.keepsContent) {
            expectSameContent(writer, map);
            EXPECT_EQ(map.info, f.record("M"));
        }
    }
}

TEST(MapFiles, TilesBeyondTheTilesetBecomeZeroWithAWarning)
{
    MapFixture f;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Lost"), 3, 1));
    map.tileLayer = {3, 16 + 3, 16 + 4};   // 4 columns, 2 rows: stored 19 is tile 7, 20 is tile 8
    ASSERT_TRUE(map.save(false));
    // The tileset loses its second row.
    f.writeTileset("Cave", 4, 1, {});
    ScriptedUi ui;
    // The warning has to be answered, and only one prompt may appear.
    ui.answerMessage(tolva::ui::Answer::Ok, "Found out-of-bounds tile IDs when loading this map!");
    TolvaMap loaded;
    // With four tiles left (values 0 to 3), 3 stays and both second-row values become 0. The load
    // returns MAP_LOAD_TILES_CLEARED rather than OK.
    EXPECT_EQ(loaded.load(f.record("Lost")), MAP_LOAD_TILES_CLEARED);
    EXPECT_EQ(loaded.tileLayer, (std::vector<uint16_t>{3, 0, 0}));
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].caption, "Warning ~ TolvaEditor 2");
}

TEST(MapFiles, TilesetChangeRechecksTheTiles)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Swap"), 2, 1));
    // 17 is the second tile of the second row (16 + 1), which the fixture's tileset holds, as the
    // first check shows.
    map.tileLayer = {1, 17};
    ASSERT_TRUE(map.loadTilesetAndBackground());
    EXPECT_EQ(map.tileLayer, (std::vector<uint16_t>{1, 17}));
    f.writeTileset("Small", 2, 1, {});
    map.info.setTileset("Small");
    ui.answerMessage(tolva::ui::Answer::Ok, "out-of-bounds");
    EXPECT_TRUE(map.loadTilesetAndBackground());
    // Small has only two tiles, so 1 stays and 17 is cleared.
    EXPECT_EQ(map.tileLayer, (std::vector<uint16_t>{1, 0}));
}

TEST(MapFiles, OldTileAndEntityVersionsLoad)
{
    struct Case {
        uint8_t version;
        bool oneByte;
    } cases[] = {{16, true}, {0x90, true}, {0, true}, {17, false}, {18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        MapFixture f;
        ScriptedUi ui;
        TolvaMap map;
        ASSERT_TRUE(map.createEmpty(f.record("Old"), 2, 1));
        std::string tiles = c.oneByte ? std::string("\x05\x06", 2) : u16(5) + u16(6);
        // Width 2, height 1, then the cells 5 and 6 in the form that version uses.
        f.write("Old.qvm", std::string("QVM") + char(c.version) + u16(2) + u16(1) + tiles);
        // A version-1 entity file with 16-bit flags.
        f.write("Old.qve", std::string("QVE\0", 4) + u32(1) + u16(1) + u16(0) + u16(2) + u16(3) + u16(4) + u16(0xFFFF));
        tolva::console::Capture cap;
        ASSERT_EQ(map.load(f.record("Old")), MAP_LOAD_OK);
        // The version is logged as a signed byte, so 0x90 appears as -112.
        EXPECT_TRUE(cap.contains("TolvaMap::load() - QVM Version = " + std::to_string(int(int8_t(c.version))) + "\r\n"));
        EXPECT_TRUE(cap.contains("(version = 1)"));
        EXPECT_EQ(map.tileLayer, (std::vector<uint16_t>{5, 6}));
        ASSERT_EQ(map.entityCount, 1);
        // The 16-bit flags 0xFFFF widen to 0x0000FFFF, with no sign extension.
        EXPECT_EQ(map.entities[0], (MapEntity{1, 0, 2, 3, 4, 0x0000FFFF}));
        // The save writes the current forms: .qve with QVE2 and a zero byte, and .qvm with version
        // 0x11.
        ASSERT_TRUE(map.save(false));
        EXPECT_EQ(f.read("Old.qve").substr(0, 5), std::string("QVE2\0", 5));
        EXPECT_EQ(f.read("Old.qvm").substr(3, 1), "\x11");
    }
}

TEST(MapFiles, ZoneFileForms)
{
    struct Case {
        const char* what;
        std::string qvn;   // empty: no file
        std::vector<uint16_t> cells;
        std::vector<std::string> zoneNames;
        const char* console;
    };
    // Three zones with ids 0, 5 and 9, named a, b and c, for the cases that append cells after
    // them.
    const std::string zones3 = std::string("QVN\x02", 4) + u32(3) + u32(0) + "\x01" "a" + u32(5) + "\x01" "b" + u32(9) + "\x01" "c";
    // Files of bare bytes (headerless) and version 1 store one byte per cell, and zones named Zone
    // # n are added up to the largest cell value, so 3 gives four zones and 4 gives five. Under
    // values above the list, 7 lies past the three zones and loads as 2, while 1 stays. Malformed
    // files fall back to zone 0 named Main.
    const Case cases[] = {
        {"no file", "", {0, 0}, {"Main"}, ""},
        {"headerless", std::string("\x00\x01", 2), {0, 1}, {"Main", "Zone # 1"}, "QVN Version = 0 (Primitive)\r\n"},
        {"headerless: the rectangles are shown", std::string("\x00\x01", 2), {0, 1}, {"Main", "Zone # 1"},
         "TolvaMap::buildNetGroups() -    RECT! (0001, 0000)<0001, 0001> of NetGroup # 1\r\n"
         "TolvaMap::buildNetGroups() - Created 2 NetGroup RECTs.\r\n"},
        {"headerless, large value", std::string("\x03\x00", 2), {3, 0}, {"Main", "Zone # 1", "Zone # 2", "Zone # 3"}, ""},
        {"values above the list", zones3 + u16(7) + u16(1), {2, 1}, {"a", "b", "c"}, "QVN Version = 2\r\n"},
        {"one-byte cells", std::string("QVN\x01", 4) + u32(0) + std::string("\x04\x00", 2), {4, 0},
         {"Main", "Zone # 1", "Zone # 2", "Zone # 3", "Zone # 4"}, "QVN Version = 1\r\n"},
        {"zone count beyond the file", std::string("QVN\x02", 4) + u32(0xFFFFFFFF) + u16(1) + u16(1), {0, 0}, {"Main"},
         "WARNING: TolvaMap::load() -"},
        {"zone name cut short", std::string("QVN\x02", 4) + u32(1) + u32(0) + "\x09" "ab", {0, 0}, {"Main"}, "truncated zone name"},
        {"cells cut short", std::string("QVN\x02", 4) + u32(0) + u16(1), {0, 0}, {"Main"}, "truncated zone layer"},
        {"headerless cut short", std::string("\x01", 1), {0, 0}, {"Main"}, "truncated zone layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        ScriptedUi ui;
        TolvaMap map;
        ASSERT_TRUE(map.createEmpty(f.record("Z"), 2, 1));
        tolva::fs::removeFile(f.stage("Z.qvn"));
        // An empty qvn in a case means no zone file at all, not an empty one.
        if (!c.qvn.empty())
            f.write("Z.qvn", c.qvn);
        tolva::console::Capture cap;
        ASSERT_EQ(map.load(f.record("Z")), MAP_LOAD_OK);
        EXPECT_TRUE(cap.contains(c.console)) << cap.text();
        EXPECT_EQ(map.zoneLayer, c.cells);
        std::vector<std::string> names;
        for (const MapZone& z : map.zones)
            names.emplace_back(z.name);
        EXPECT_EQ(names, c.zoneNames);
        // A malformed file is not replaced until the user agrees to lose it.
        const bool malformed = std::string(c.console).find("WARNING") != std::string::npos ||
                               std::string(c.console).find("truncated") != std::string::npos;
        // The malformed .qvn is listed as dropped; save refuses and leaves the file as it was
        // until acceptDroppedParts is called.
        ASSERT_EQ(map.droppedParts().size(), malformed ? 1u : 0u);
        if (malformed) {
            EXPECT_STREQ(map.droppedParts()[0].extension, ".qvn");
            EXPECT_FALSE(map.save(false));
            EXPECT_EQ(f.read("Z.qvn"), c.qvn);
            map.acceptDroppedParts();
        }
        // A save and load keeps every cell on its zone.
        ASSERT_TRUE(map.save(false));
        TolvaMap again;
        ASSERT_EQ(again.load(f.record("Z")), MAP_LOAD_OK);
        EXPECT_EQ(again.zoneLayer, c.cells);
        EXPECT_EQ(again.zones, map.zones);
    }
}

TEST(MapFiles, APropertyCutOnSaveIsNamed)
{
    struct Case {
        const char* what;
        size_t nameLength, valueLength;
        const char* warning;   // nullptr: none
    } cases[] = {
        {"both fit", 254, 254, nullptr},
        {"long name", 255, 3, "The name of the property"},
        {"long value", 4, 255, "The value of the property"},
        {"both long", 255, 255, "The name and value of the property"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        TolvaMap map;
        ASSERT_TRUE(map.createEmpty(f.record("P"), 2, 2));
        EntityProperty p;
        p.entity = 0;
        p.setName(std::string(c.nameLength, 'n'));
        p.setValue(std::string(c.valueLength, 'v'));
        map.properties.push_back(p);
        tolva::console::Capture cap;
        ASSERT_TRUE(map.save(false));
        // A name or value longer than 254 characters is cut to 254 on save, and the warning says
        // which of the two was cut.
        if (c.warning) {
            EXPECT_TRUE(cap.contains(std::string("WARNING: TolvaMap::saveAs() - ") + c.warning)) << cap.text();
            EXPECT_TRUE(cap.contains("stored cut to 254")) << cap.text();
        } else {
            EXPECT_FALSE(cap.contains("WARNING")) << cap.text();
        }
        ScriptedUi ui;
        TolvaMap again;
        ASSERT_EQ(again.load(f.record("P")), MAP_LOAD_OK);
        ASSERT_EQ(again.properties.size(), 1u);
        EXPECT_EQ(strlen(again.properties[0].name), std::min<size_t>(c.nameLength, 254));
        EXPECT_EQ(strlen(again.properties[0].value), std::min<size_t>(c.valueLength, 254));
    }
}

TEST(MapFiles, AZoneIdThatLeavesNoneForANewZoneIsReplaced)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Z"), 2, 1));
    // Ids 0, 0x7FFFFFFF and 2: the middle id is replaced, with a warning, by 1, the smallest id no
    // zone has, and the cells 1 and 2 are kept.
    f.write("Z.qvn", std::string("QVN\x02", 4) + u32(3) + u32(0) + "\x01" "a" + u32(0x7FFFFFFF) + "\x01" "b" +
                         u32(2) + "\x01" "c" + u16(1) + u16(2));
    tolva::console::Capture cap;
    ASSERT_EQ(map.load(f.record("Z")), MAP_LOAD_OK);
    EXPECT_TRUE(cap.contains("WARNING: TolvaMap::load() - ")) << cap.text();
    ASSERT_EQ(map.zones.size(), 3u);
    EXPECT_STREQ(map.zones[1].name, "b");
    EXPECT_EQ(map.zones[1].id, 1);
    EXPECT_EQ(map.zoneLayer, (std::vector<uint16_t>{1, 2}));
    // A zone added now gets the next id.
    EXPECT_EQ(map.findOrAddZone(""), 3);
}

TEST(MapFiles, ZoneNamesOfFullLengthStayInsideTheirField)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("N"), 1, 1));
    // One zone with id 7, its length byte 0xFF followed by 255 characters, then one cell; the name
    // must load whole.
    f.write("N.qvn", std::string("QVN\x02", 4) + u32(1) + u32(7) + "\xFF" + std::string(255, 'n') + u16(0));
    ASSERT_EQ(map.load(f.record("N")), MAP_LOAD_OK);
    ASSERT_EQ(map.zones.size(), 1u);
    EXPECT_EQ(std::string(map.zones[0].name), std::string(255, 'n'));
    EXPECT_EQ(map.zones[0].id, 7);
}

TEST(MapFiles, PropertyFileForms)
{
    // Writes the magic, a 16-bit version 1 and the given row count, then one row: entity 0, the
    // length-prefixed name and the value "v".
    auto stream = [](uint32_t magic, uint32_t count, const std::string& name) {
        SharedBitStream s;
        s.WriteInt(magic, 32);
        s.WriteInt(1, 16);
        s.WriteInt(count, 32);
        s.WriteInt(0, 32);
        // A name of 255 characters, the most the format stores.
        s.WriteInt(uint32_t(name.size()), 8);
        for (char ch : name)
            s.WriteInt(uint8_t(ch), 8);
        s.WriteInt(1, 8);
        s.WriteInt('v', 8);
        auto bytes = s.GetBytes();
        return std::string(bytes.begin(), bytes.end());
    };
    // Packs the letters Q, V, P and R into one 32-bit value, lowest byte first.
    const uint32_t qvpr = 'Q' | 'V' << 8 | 'P' << 16 | uint32_t('R') << 24;
    struct Case {
        const char* what;
        std::string file;
        size_t properties;
        const char* console;
    } cases[] = {
        {"full-length name", stream(qvpr, 1, std::string(255, 'p')), 1, ""},
        {"count beyond the data", stream(qvpr, 0xFFFFFFFF, "p"), 0, "WARNING: TolvaMap::load() -"},
        {"count one too many", stream(qvpr, 2, "p"), 0, "truncated"},
        {"another magic", stream(0x12345678, 1, "p"), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        ScriptedUi ui;
        TolvaMap map;
        ASSERT_TRUE(map.createEmpty(f.record("P"), 1, 1));
        f.write("P.qvpr", c.file);
        tolva::console::Capture cap;
        ASSERT_EQ(map.load(f.record("P")), MAP_LOAD_OK);
        EXPECT_TRUE(cap.contains(c.console)) << cap.text();
        // Only the first case keeps a property. A count past the data, a count one above the
        // single row and an unknown magic all leave the list empty, while the load still returns
        // OK.
        ASSERT_EQ(map.properties.size(), c.properties);
        if (c.properties) {
            EXPECT_EQ(std::string(map.properties[0].name), std::string(255, 'p'));
            EXPECT_STREQ(map.properties[0].value, "v");
        }
    }
}

TEST(MapFiles, MissingPropertyFileIsNoFailure)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Q"), 1, 1));
    tolva::fs::removeFile(f.stage("Q.qvpr"));
    // Without a .qvpr the load still succeeds, with no properties.
    EXPECT_EQ(map.load(f.record("Q")), MAP_LOAD_OK);
    EXPECT_TRUE(map.properties.empty());
}

TEST(MapFiles, SaveUnderANewNameMovesTheScriptAndDropsOldTilesAndEntities)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    fillSampleMap(map, f, "Old");
    f.write("Old.tsc", "script");
    ASSERT_TRUE(map.saveAs("New", false));
    EXPECT_EQ(map.loadedName, "New");
    // After saveAs, the old .qvm, .qve and .tsc are gone, and the old .qvpr and .qvn remain.
    EXPECT_FALSE(tolva::fs::exists(f.stage("Old.qvm")));
    EXPECT_FALSE(tolva::fs::exists(f.stage("Old.qve")));
    EXPECT_FALSE(tolva::fs::exists(f.stage("Old.tsc")));
    EXPECT_TRUE(tolva::fs::exists(f.stage("Old.qvpr")));
    EXPECT_TRUE(tolva::fs::exists(f.stage("Old.qvn")));
    EXPECT_EQ(f.read("New.tsc"), "script");
    TolvaMap loaded;
    ASSERT_EQ(loaded.load(f.record("New")), MAP_LOAD_OK);
    expectSameContent(map, loaded);

    // A script already under the new name is never replaced.
    f.write("New.tsc", "mine");
    f.write("Other.tsc", "theirs");
    ASSERT_TRUE(map.saveAs("Other", false));
    // The first saveAs already renamed the map Other; loadedName is set back so that the next
    // saveAs tries to move New.tsc again, this time with the console captured.
    map.loadedName = "New";
    tolva::console::Capture cap;
    ASSERT_TRUE(map.saveAs("Other", false));
    EXPECT_EQ(f.read("Other.tsc"), "theirs");
    EXPECT_EQ(f.read("New.tsc"), "mine");
    EXPECT_TRUE(cap.contains("WARNING: TolvaMap::saveAs() - Failed to move"));
}

TEST(MapFiles, FailedSaveKeepsTheOldFilesWhole)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    fillSampleMap(map, f, "RO");
    ASSERT_TRUE(map.save(false));
    const std::string oldQvpr = f.read("RO.qvpr");
    map.properties.clear();
    map.tileLayer[0] = 7;

    // A read-only property file fails the save, whatever the option says.
    g_Options.clearReadOnly = true;
    ASSERT_TRUE(tolva::fs::setReadOnly(f.stage("RO.qvpr"), true));
    tolva::console::Capture cap;
    EXPECT_FALSE(map.save(false));
    EXPECT_TRUE(cap.contains("Failed to write"));
    // The old property file stays whole, although the properties were cleared before the save.
    EXPECT_EQ(f.read("RO.qvpr"), oldQvpr);
    ASSERT_TRUE(tolva::fs::setReadOnly(f.stage("RO.qvpr"), false));

    // A read-only tile file is made writable only with the option on.
    map.tileLayer[0] = 6;
    const std::string oldQvm = f.read("RO.qvm");
    ASSERT_TRUE(tolva::fs::setReadOnly(f.stage("RO.qvm"), true));
    g_Options.clearReadOnly = false;
    EXPECT_FALSE(map.save(false));
    EXPECT_EQ(f.read("RO.qvm"), oldQvm);
    g_Options.clearReadOnly = true;
    EXPECT_TRUE(map.save(false));
    EXPECT_NE(f.read("RO.qvm"), oldQvm);
    // g_Options is global, so the option is set back for later tests.
    g_Options.clearReadOnly = false;
}

TEST(MapFiles, UnsafeNamesAreRefusedBeforeAnyFileIsTouched)
{
    MapFixture f;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Safe"), 2, 2));
    // Parent steps, slashes of either kind and an empty name are refused, and loadedName stays
    // Safe.
    for (const char* bad : {"../Escape", "a/b", "..", "", "a\\b"}) {
        SCOPED_TRACE(bad);
        tolva::console::Capture cap;
        EXPECT_FALSE(map.saveAs(bad, false));
        EXPECT_TRUE(cap.contains("not a valid map file name"));
        EXPECT_EQ(map.loadedName, "Safe");
    }
    // Nothing was written into the fixture's own folder.
    EXPECT_EQ(tolva::fs::listFiles(f.dir.path(), "*").size(), 0u);
    EXPECT_EQ(tolva::fs::listFiles(f.mod.path + "/Stage", "Safe.*").size(), 4u);
    EXPECT_EQ(tolva::fs::listFiles(f.mod.path + "/Stage", "*.q*").size(), 5u);   // with Cave.qva
}

TEST(MapFiles, SaveAsksTheCompilerForTheExactlyNamedEntry)
{
    MapFixture f;
    RecordingCompiler compiler;
    setMapCompiler(&compiler);
    // Entries 1 and 2 both name Target; a compile is asked only for the first exact match, as (1,
    // 1).
    f.mod.maps.resize(3);
    std::strcpy(f.mod.maps[0].file, "first");
    std::strcpy(f.mod.maps[1].file, "Target");
    std::strcpy(f.mod.maps[2].file, "Target");
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Target"), 2, 2));   // asks for a compile
    ASSERT_TRUE(map.save(false));
    ASSERT_TRUE(map.saveAs("target", true));                   // letter case differs: no entry
    // Only createEmpty's request is recorded: save(false) asks for none, and "target" matches no
    // entry.
    EXPECT_EQ(compiler.calls, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST(MapFiles, RenameMovesAllSixFilesAndNeverReplaces)
{
    const char* exts[] = {".qvm", ".qve", ".qvpr", ".qvn", ".tsc", ".qvcm"};
    {
        MapFixture f;
        for (const char* e : exts)
            f.write(std::string("A") + e, e);
        // All six extensions move, and none stays under A.
        EXPECT_TRUE(TolvaMap::renameFiles(f.mod.path, "A", "B"));
        for (const char* e : exts) {
            EXPECT_FALSE(tolva::fs::exists(f.stage(std::string("A") + e))) << e;
            EXPECT_EQ(f.read(std::string("B") + e), e);
        }
    }
    for (const char* blocking : exts) {
        SCOPED_TRACE(blocking);
        MapFixture f;
        for (const char* e : exts)
            f.write(std::string("A") + e, e);
        // One existing target file stops the rename before any file moves, and every A file is
        // kept.
        f.write(std::string("B") + blocking, "keep");
        tolva::console::Capture cap;
        EXPECT_FALSE(TolvaMap::renameFiles(f.mod.path, "A", "B"));
        EXPECT_TRUE(cap.contains("already exists; nothing was renamed"));
        EXPECT_EQ(f.read(std::string("B") + blocking), "keep");
        for (const char* e : exts)
            EXPECT_EQ(f.read(std::string("A") + e), e);
    }
    MapFixture f;
    f.write("A.qvm", "x");
    // A new name that leaves the folder is refused.
    EXPECT_FALSE(TolvaMap::renameFiles(f.mod.path, "A", "../B"));
    EXPECT_TRUE(TolvaMap::renameFiles(f.mod.path, "A", "C"));   // missing files are skipped
    EXPECT_EQ(f.read("C.qvm"), "x");
}

TEST(MapFiles, NoOpenModRefusesLoadAndSave)
{
    // With an empty source no mod is open: load returns MAP_LOAD_NO_QVM and createEmpty fails, and
    // both log the reason.
    tolva::model::setOpenModSource({});
    TolvaMap map;
    StageRecord r;
    r.setFile("x");
    tolva::console::Capture cap;
    EXPECT_EQ(map.load(r), MAP_LOAD_NO_QVM);
    EXPECT_FALSE(map.createEmpty(r, 2, 2));
    EXPECT_TRUE(cap.contains("No mod is open"));
}

TEST(StageRecord, ConvertsAMapEntryBothWays)
{
    MapFixture f;
    f.mod.tilesets = {ModNameSlot{"Cave"}, ModNameSlot{"Sky"}};
    f.mod.backgrounds = {ModNameSlot{"Blue"}};
    f.mod.spritesheets = {ModNameSlot{"One"}, ModNameSlot{"Two"}};
    f.mod.maps.resize(2);
    QVMOD_MAP_STRUCT& e = f.mod.maps[1];
    std::strcpy(e.file, "Town");
    std::strcpy(e.caption, "The Town");
    e.tileset = 1;
    e.background = 0;
    e.spritesheet1 = 1;
    e.spritesheet2 = -1;   // an add that failed
    e.scrollType = 5;
    e.bossFightId = 9;
    e.area = 3;
    e.centerCameraY = true;
    e.sharePickups = true;
    std::strcpy(f.mod.maps[0].file, "Town");   // same name, other entry

    StageRecord r;
    // Indexes become names from the mod's lists: tileset 1 is Sky, sprite sheet 1 is Two, and -1
    // gives an empty name.
    r.FromModMap(e, f.mod);
    EXPECT_STREQ(r.tileset, "Sky");
    EXPECT_STREQ(r.background, "Blue");
    EXPECT_STREQ(r.spritesheet1, "Two");
    EXPECT_STREQ(r.spritesheet2, "");
    EXPECT_STREQ(r.file, "Town");
    EXPECT_STREQ(r.caption, "The Town");
    // mapIndex is this entry's position in mod.maps, found by the entry itself rather than by its
    // file name, since entry 0 is also named Town.
    EXPECT_EQ(r.mapIndex, 1);
    EXPECT_EQ(r.scrollType, 5);
    EXPECT_EQ(r.bossFightId, 9);
    EXPECT_EQ(r.area, 3);
    EXPECT_FALSE(r.centerCameraX);
    EXPECT_TRUE(r.centerCameraY);
    EXPECT_TRUE(r.sharePickups);

    QVMOD_MAP_STRUCT copy = e;
    StageRecord other;
    other.FromModMap(copy, f.mod);
    // A copy outside the list has no position there, so mapIndex is -1.
    EXPECT_EQ(other.mapIndex, -1);

    // Back: names found in the lists, long texts cut to the entry's fields.
    r.setSpritesheet2("One");
    r.setFile(std::string(40, 'f'));
    r.setCaption(std::string(40, 'c'));
    QVMOD_MAP_STRUCT out;
    r.ToModMap(out, f.mod);
    // The 40-character texts keep 31 characters for file and 33 for caption.
    EXPECT_EQ(std::string(out.file), std::string(31, 'f'));
    EXPECT_EQ(std::string(out.caption), std::string(33, 'c'));
    EXPECT_EQ(out.tileset, 1);
    EXPECT_EQ(out.background, 0);
    EXPECT_EQ(out.spritesheet1, 1);
    // One is index 0 in the sprite sheet list.
    EXPECT_EQ(out.spritesheet2, 0);
    EXPECT_EQ(out.scrollType, 5);
    EXPECT_EQ(out.area, 3);
    EXPECT_TRUE(out.sharePickups);

    // A name missing from its list is added when its picture exists.
    MapFixture::writePicture(f.mod.path + "/bkRed.png", 8, 8, 0);
    r.setBackground("Red");
    r.ToModMap(out, f.mod);
    // Red was not in the list; because bkRed.png exists it is appended at index 1, and the list
    // grows to two.
    EXPECT_EQ(out.background, 1);
    EXPECT_EQ(f.mod.backgroundCount(), 2u);
}

// A property file of the smallest rows (an entity and two empty texts: six bytes each)
// loads whole, and the rows take a few times the file in memory, not the 516 bytes a
// record of two 256-byte fields would take for each; rows of texts keep their texts.
TEST(MapFiles, APropertyFileOfManySmallRowsTakesAFewTimesItsSize)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("P"), 2, 2));
    constexpr uint32_t kRows = 100000;
    SharedBitStream s;
    s.WriteInt(mapfile::kQvprMagic, 32);
    s.WriteInt(1, 16);
    // The announced count matches the 100002 rows that follow.
    s.WriteInt(kRows + 2, 32);
    // 100000 rows of 6 bytes make 600000 bytes before the two rows with texts.
    for (uint32_t i = 0; i < kRows; ++i) {
        s.WriteInt(0, 32);
        s.WriteString("", mapfile::kTextMax);
        s.WriteString("", mapfile::kTextMax);
    }
    for (const char* name : {"speed", "caption"}) {
        s.WriteInt(1, 32);
        s.WriteString(name, mapfile::kTextMax);
        s.WriteString(std::string(200, 'v'), mapfile::kTextMax);
    }
    ASSERT_TRUE(s.SaveToFile(f.stage("P.qvpr"), false));
    const uint64_t fileBytes = tolva::fs::fileSize(f.stage("P.qvpr")).value_or(0);
    tolva::console::Capture quiet;
    TolvaMap again;
    ASSERT_EQ(again.load(f.record("P")), MAP_LOAD_OK);
    ASSERT_EQ(again.properties.size(), size_t(kRows) + 2);
    EXPECT_EQ(again.properties.entity(kRows - 1), 0);
    EXPECT_EQ(again.properties.name(kRows - 1), "");
    EXPECT_EQ(again.properties.entity(kRows + 1), 1);
    EXPECT_EQ(again.properties.name(kRows + 1), "caption");
    EXPECT_EQ(again.properties.value(kRows + 1), std::string(200, 'v'));
    // The rows' heap use must stay within three times the file's size.
    EXPECT_LE(again.properties.heapBytes(), 3 * fileBytes);
    // Saved and loaded again, every row is there.
    ASSERT_TRUE(again.save(false));
    TolvaMap third;
    ASSERT_EQ(third.load(f.record("P")), MAP_LOAD_OK);
    EXPECT_EQ(third.properties, again.properties);
}

// A zone list of the most zones a file holds, nearly all with the id that leaves none for
// a new zone: each gets the smallest id no zone has, in the list's order, and the load ends
// (a search of the whole list for each candidate id would take hours here).
TEST(MapFiles, EveryZoneIdThatLeavesNoneGetsTheSmallestFreeIdInOrder)
{
    MapFixture f;
    ScriptedUi ui;
    TolvaMap map;
    ASSERT_TRUE(map.createEmpty(f.record("Z"), 2, 1));
    // An id of 0x7FFFFFFF leaves no id above it for a new zone.
    constexpr int32_t kNone = 0x7FFFFFFF;
    constexpr uint32_t kZones = 65536;
    // Ids already taken: 0, 2 (twice), 5 and a negative one, among the others.
    const std::vector<int32_t> taken = {2, 0, -7, 2, 5};
    std::string qvn = std::string("QVN\x02", 4) + u32(kZones);
    for (uint32_t i = 0; i < kZones; ++i)
        qvn += u32(uint32_t(i < taken.size() ? taken[i] : kNone)) + '\0';
    // Two 16-bit cells for the 2 x 1 map.
    qvn += u16(0) + u16(1);
    f.write("Z.qvn", qvn);
    tolva::console::Capture cap;
    ASSERT_EQ(map.load(f.record("Z")), MAP_LOAD_OK);
    ASSERT_EQ(map.zones.size(), size_t(kZones));
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(map.zones[i].id, taken[i]);
    // The free ids from 0 up, skipping 0, 2 and 5.
    EXPECT_EQ(map.zones[5].id, 1);
    EXPECT_EQ(map.zones[6].id, 3);
    EXPECT_EQ(map.zones[7].id, 4);
    EXPECT_EQ(map.zones[8].id, 6);
    // The last zone is replaced zone number 65531. The free ids 1, 3 and 4 come before 6, and from
    // 6 up every id is free, so it gets 65531 + 2 = 65533.
    EXPECT_EQ(map.zones[kZones - 1].id, int32_t(kZones - 1 - taken.size() + 3));
    // Only the 2 the file gave twice repeats.
    std::set<int32_t> ids;
    for (const MapZone& zone : map.zones)
        ids.insert(zone.id);
    // 65536 zones with a single repeated 2 give 65535 distinct ids.
    EXPECT_EQ(ids.size(), size_t(kZones - 1));
}
