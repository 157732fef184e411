// Compiling maps into compiled maps and extracting them back, one map at a time and in
// runs driven headless through the progress job interface.
#include "model/CompiledMapResource.h"
#include "model/MapJobs.h"
#include "model/ProgressJob.h"
#include "model/SharedBitStream.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "tests/support/MapFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <set>
#include <tuple>

using namespace tolva::model;

namespace {
// One row of a property file: the owning entity's index, then name and value.
struct Property {
    int entity;
    std::string name, value;
};

// The separate files of one map, written by hand in the map formats.
struct MapSource {
    int w = 12, h = 8;
    std::vector<uint16_t> tiles, zones;
    std::vector<MapEntity> entities;
    std::vector<Property> properties;
    std::optional<std::string> script = std::string("#0100\r\n<MSGHello<NOD<END\r\n");
};

// Tile numbers the fixture tileset holds (4 columns, 2 rows: 0..3 and 16..19).
constexpr uint16_t kTiles[] = {0, 1, 2, 3, 16, 17, 18, 19};

// The tile at (x, y) is kTiles[(3x + y) % 8], so (1, 2) gives kTiles[5] = 17. Zone 0 covers
// columns 0..3, zone 1 the rest of rows 0..4 and zone 2 the rest of rows 5..7. Entity 0 carries
// two properties and entity 2 carries one.
MapSource sampleMap()
{
    MapSource m;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            m.tiles.push_back(kTiles[(x * 3 + y) % 8]);
            m.zones.push_back(uint16_t(x < 4 ? 0 : y < 5 ? 1 : 2));
        }
    m.entities = {{1, 2, 100, 200, 5, 0x12345}, {11, 7, 0, 9999, 407, 0xFFFFFFFF}, {0, 0, 3, 4, 0, 0}};
    m.properties = {{0, "Speed", "3"}, {2, "Name", "Gate"}, {0, "Mode", "fast"}};
    return m;
}

void writeMap(const MapFixture& fx, const std::string& name, const MapSource& m)
{
    // Version 17: 16-bit width, height and cells.
    std::string qvm = std::string("QVM\x11", 4) + u16(uint32_t(m.w)) + u16(uint32_t(m.h));
    for (uint16_t t : m.tiles)
        qvm += u16(t);
    fx.write(name + ".qvm", qvm);

    // "QVE2" plus its terminating zero forms the 5-byte magic. Then come a 32-bit count and, per
    // entity, 16-bit x, y, flag, event and type and 32-bit flags.
    std::string qve = std::string("QVE2", 5) + u32(uint32_t(m.entities.size()));
    for (const MapEntity& e : m.entities)
        qve += u16(e.x) + u16(e.y) + u16(e.flagId) + u16(e.event) + u16(e.type) + u32(e.flags);
    fx.write(name + ".qve", qve);

    // Property file layout: 32-bit magic, 16-bit version 1 and a 32-bit row count. Each row then
    // holds a 32-bit entity index and name and value strings bounded by 255.
    SharedBitStream s;
    s.WriteBits("QVPR", 32);
    s.WriteInt(1, 16);
    s.WriteInt(uint32_t(m.properties.size()), 32);
    for (const Property& p : m.properties) {
        s.WriteInt(uint32_t(p.entity), 32);
        s.WriteString(p.name, 255);
        s.WriteString(p.value, 255);
    }
    auto b = s.GetBytes();
    fx.write(name + ".qvpr", std::string(b.begin(), b.end()));

    // Dereferences the largest zone, so zones must not be empty. Names are written for every id
    // from 0 up to that largest.
    uint16_t largest = *std::max_element(m.zones.begin(), m.zones.end());
    std::string qvn = std::string("QVN\x02", 4) + u32(uint32_t(largest) + 1);
    for (uint32_t z = 0; z <= largest; ++z) {
        std::string zoneName = "Zone " + std::to_string(z);
        // The name length is one byte, so a name must stay under 256 characters.
        qvn += u32(z) + char(zoneName.size()) + zoneName;
    }
    for (uint16_t z : m.zones)
        qvn += u16(z);
    fx.write(name + ".qvn", qvn);

    if (m.script)
        fx.write(name + ".tsc", EncodeTsc(*m.script));
}

// Registers the map in the mod with fixed settings and returns its slot index.
int addMap(MapFixture& fx, const std::string& name)
{
    return fx.mod.AddMap(name, "A map", "Cave", "One", "Two", "Blue", 0, 0, -1);
}

// A slot whose file name is kEmptyMapFile. Runs count it in their totals but compile nothing for
// it.
void addFreeSlot(MapFixture& fx)
{
    QVMOD_MAP_STRUCT slot;
    std::snprintf(slot.file, sizeof slot.file, "%s", kEmptyMapFile);
    fx.mod.maps.push_back(slot);
}

// Properties are compared as sets of (entity, name, value), so row order and duplicate rows do not
// matter.
std::set<std::tuple<int, std::string, std::string>> propertySet(const PropertyList& list)
{
    std::set<std::tuple<int, std::string, std::string>> out;
    for (const EntityProperty& p : list)
        out.insert({p.entity, p.name, p.value});
    return out;
}

std::set<std::tuple<int, std::string, std::string>> propertySet(const std::vector<Property>& list)
{
    std::set<std::tuple<int, std::string, std::string>> out;
    for (const Property& p : list)
        out.insert({p.entity, p.name, p.value});
    return out;
}

class CompiledMapJobs : public ::testing::Test {
protected:
    MapFixture fx;
    HeadlessProgress runner;
    // Both run globals are reset after each test, so a run left open does not carry into the next
    // test.
    void TearDown() override { g_CompileRun = {}; g_ExtractRun = {}; }
};
} // namespace

TEST_F(CompiledMapJobs, MapFilesSurviveCompileAndExtract)
{
    MapSource source = sampleMap();
    writeMap(fx, "Cave1", source);
    addMap(fx, "Cave1");

    tolva::console::Capture cap;
    ASSERT_TRUE(CompileMapToFile(fx.mod, 0, false)) << cap.text();
    // Outside a run the header lines come first; the entity count is printed twice.
    std::string text = cap.text();
    // TscSize 26 is the plain script's length: "#0100" 5, CRLF 2, "<MSG" 4, "Hello" 5, "<NOD" 4,
    // "<END" 4 and CRLF 2.
    EXPECT_NE(text.find("Saving map \"" + fx.stage("Cave1.qvcm") + "\"\r\n  >     Map size = (12, 8)\r\n"
                        "  >      TscSize = 26\r\n  > Entity Count = 3\r\n  > Entity Count = 3\r\n  > Rects        = "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  > CRC Result   = "), std::string::npos);

    // Overwrite the separate files from the compiled map and read them as a map again.
    const std::string script = fx.read("Cave1.tsc");
    ASSERT_TRUE(ExtractMapToFiles(fx.mod, 0, false)) << cap.text();
    EXPECT_EQ(fx.read("Cave1.tsc"), script);
    TolvaMap back;
    // Loading the extracted files as an editor map must restore size, layers, entities and
    // properties.
    ASSERT_EQ(back.load(fx.record("Cave1"), fx.mod.path), MAP_LOAD_OK);
    EXPECT_EQ(back.width, source.w);
    EXPECT_EQ(back.height, source.h);
    EXPECT_EQ(back.tileLayer, source.tiles);
    EXPECT_EQ(back.zoneLayer, source.zones);
    EXPECT_EQ(back.entities, source.entities);
    EXPECT_EQ(propertySet(back.properties), propertySet(source.properties));

    // Compiling the extracted files gives the same compiled map, byte for byte.
    const std::string first = fx.read("Cave1.qvcm");
    ASSERT_TRUE(CompileMapToFile(fx.mod, 0, false));
    EXPECT_EQ(fx.read("Cave1.qvcm"), first);

    // Building the compiled map straight from the files gives the same content.
    CompiledMapResource fromFiles, compiled;
    ASSERT_TRUE(fromFiles.CompileMap(fx.mod.path, "Cave1"));
    ASSERT_TRUE(compiled.Load(fx.stage("Cave1.qvcm")));
    EXPECT_EQ(fromFiles.tiles(), compiled.tiles());
    EXPECT_EQ(fromFiles.rects, compiled.rects);
    EXPECT_EQ(fromFiles.plainScript, compiled.plainScript);
    ASSERT_EQ(fromFiles.entities.size(), compiled.entities.size());
    // Entities are compared here by flags and properties; their other fields were checked through
    // the map load above.
    for (size_t i = 0; i < compiled.entities.size(); ++i) {
        EXPECT_EQ(fromFiles.entities[i].flags, compiled.entities[i].flags);
        EXPECT_EQ(fromFiles.entities[i].properties, compiled.entities[i].properties);
    }
}

TEST_F(CompiledMapJobs, ExtractKeepsTileNumbersAndFlagsBeyondTheOldFormats)
{
    MapSource source = sampleMap();
    writeMap(fx, "Wide", source);
    addMap(fx, "Wide");
    CompiledMapResource m;
    // Tiles 300 and 65535 and flags 0x12345 fit neither one-byte tiles nor 16-bit flags, so
    // extraction must write the version 17 qvm and the QVE2 entity file.
    m.setGrid(3, 1, {300, 65535, 2});
    m.AddEntity(1, 1, 0, 0, 0x12345, 0);
    // This compiled map replaces anything built from the sample files, and the extract overwrites
    // those files with its content.
    ASSERT_TRUE(m.Save(fx.stage("Wide.qvcm")));
    tolva::console::Capture quiet;
    ASSERT_TRUE(ExtractMapToFiles(fx.mod, 0, false));
    EXPECT_EQ(fx.read("Wide.qvm"), std::string("QVM\x11", 4) + u16(3) + u16(1) + u16(300) + u16(65535) + u16(2));
    EXPECT_EQ(fx.read("Wide.qve"), std::string("QVE2", 5) + u32(1) + u16(1) + u16(0) + u16(0) + u16(0) + u16(1) + u32(0x12345));
    // One name per rectangle, "Zone # %d" by position, and 16-bit cells.
    EXPECT_EQ(fx.read("Wide.qvn"), std::string("QVN\x02", 4) + u32(1) + u32(0) + char(8) + "Zone # 0" + u16(0) + u16(0) + u16(0));
}

TEST_F(CompiledMapJobs, ExtractWithoutACompiledMapChangesNothing)
{
    writeMap(fx, "Plain", sampleMap());
    addMap(fx, "Plain");
    std::vector<std::string> files;
    for (const char* ext : {".qvm", ".qve", ".qvpr", ".qvn", ".tsc"})
        files.push_back(fx.read(std::string("Plain") + ext));
    // The first pass has no compiled map and the second a damaged one. Both must fail with the
    // same message and leave all five source files byte for byte as they were.
    for (const char* content : {"", "QVCM\x67 damaged"}) {
        if (*content)
            fx.write("Plain.qvcm", content);
        tolva::console::Capture cap;
        EXPECT_FALSE(ExtractMapToFiles(fx.mod, 0, false));
        EXPECT_TRUE(cap.contains("ERROR: Failed to extract map \"" + fx.stage("Plain.qvcm") + "\"! (Could not open)\r\n"))
            << cap.text();
        int i = 0;
        for (const char* ext : {".qvm", ".qve", ".qvpr", ".qvn", ".tsc"})
            EXPECT_EQ(fx.read(std::string("Plain") + ext), files[size_t(i++)]) << ext;
    }
}

TEST_F(CompiledMapJobs, MapWithoutScriptShowsThreeStepsAndGetsAOneByteScript)
{
    MapSource source = sampleMap();
    source.script.reset();
    writeMap(fx, "Quiet", source);
    addMap(fx, "Quiet");
    tolva::console::Capture quiet;
    // Starts a run of one map at slot 0. The work happens in runner.run(), which drives the
    // progress box's ticks.
    ASSERT_TRUE(CompileMaps(fx.mod, 0, 1));
    runner.run();
    // The three script steps still show when there is no script file.
    EXPECT_EQ(runner.stepTexts()[1], "Loading text script - (Step 1 / 8)");
    EXPECT_EQ(runner.stepTexts()[2], "Decrypting text script - (Step 2 / 8)");
    EXPECT_EQ(runner.stepTexts()[3], "Encrypting text script - (Step 3 / 8)");
    EXPECT_EQ(runner.stepTexts().back(), "Writing net group rects - (Step 8 / 8)");
    CompiledMapResource m;
    ASSERT_TRUE(m.Load(fx.stage("Quiet.qvcm")));
    // A map without a script is compiled with a script of one zero byte.
    EXPECT_EQ(m.plainScript, std::string(1, '\0'));
}

TEST_F(CompiledMapJobs, EntitiesPastTheLimitAreDroppedWithTheirPropertiesAndAWarning)
{
    MapSource source = sampleMap();
    // 400 identical entities against the 342 a compiled map holds. 400 - 342 = 58 are dropped, and
    // the rows for entities 342 and 399 go with them: the 2 properties the warning counts.
    source.entities.assign(400, MapEntity{1, 1, 0, 0, 2, 0});
    source.properties = {{0, "First", "kept"}, {341, "Last", "kept"}, {342, "Gone", "x"}, {399, "Gone", "y"}};
    writeMap(fx, "Crowd", source);
    addMap(fx, "Crowd");
    tolva::console::Capture cap;
    ASSERT_TRUE(CompileMapToFile(fx.mod, 0, false));
    EXPECT_TRUE(cap.contains("WARNING: ModConfigResource::CompileMapToFile() - \"Crowd\" has 400 entities; a compiled "
                             "map holds 342, so the last 58 were dropped with their 2 properties"))
        << cap.text();
    CompiledMapResource m;
    ASSERT_TRUE(m.Load(fx.stage("Crowd.qvcm")));
    ASSERT_EQ(m.entityCount(), 342);
    // Entity 341, the last one kept, keeps its row.
    EXPECT_EQ(m.entities[341].properties.size(), 1u);
}

TEST_F(CompiledMapJobs, RunCompilesEveryMapSkipsFreeSlotsAndNamesFailures)
{
    ScriptedUi ui;
    MapSource good = sampleMap();
    MapSource outOfRange = sampleMap();
    outOfRange.tiles[5] = 200;   // beyond the tileset: the map loads with result 8
    writeMap(fx, "A", good);
    writeMap(fx, "B", good);
    writeMap(fx, "Bad", outOfRange);
    writeMap(fx, "C", good);
    addMap(fx, "A");
    addMap(fx, "B");
    addFreeSlot(fx);
    addMap(fx, "Bad");
    addMap(fx, "C");
    // Queued answers for the two message boxes the run is expected to show, matched by their text.
    ui.answerMessage(tolva::ui::Answer::Ok, "out-of-bounds tile IDs");
    ui.answerMessage(tolva::ui::Answer::Ok, "1 of 5 maps could not be compiled: \"Bad\".");

    tolva::console::Capture cap;
    // A count of -1 runs every slot from the start index, the free slot included.
    ASSERT_TRUE(CompileMaps(fx.mod, 0, -1));
    EXPECT_TRUE(g_CompileRun.inBatch);
    EXPECT_EQ(runner.title(), "Compile All Maps - Kestrune Editor");
    EXPECT_EQ(runner.text(), "Compiling maps...");
    // Item i of 5 reads i x 20%, so the fourth item reads 0003 / 0005 (60%).
    EXPECT_EQ(runner.run(), 5);   // one map per tick, the box closed after the last
    EXPECT_FALSE(runner.isOpen());
    EXPECT_FALSE(g_CompileRun.inBatch);

    std::vector<std::string> expectedItems = {
        "Compiling map 0000 / 0005 (0%)...", "Compiling map 0001 / 0005 (20%)...", "Compiling map 0002 / 0005 (40%)...",
        "Compiling map 0003 / 0005 (60%)...", "Compiling map 0004 / 0005 (80%)..."};
    EXPECT_EQ(runner.itemTexts(), expectedItems);
    EXPECT_EQ(runner.itemRange(), 5);
    EXPECT_EQ(runner.stepRange(), 8);
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(tolva::fs::exists(fx.stage(std::string(name) + ".qvcm"))) << name;
    EXPECT_FALSE(tolva::fs::exists(fx.stage("Bad.qvcm")));
    // In a run the per-map header lines are left out; the failure is named at the end.
    EXPECT_FALSE(cap.contains("Saving map"));
    EXPECT_TRUE(cap.contains("WARNING: ModConfigResource::CompileMaps() - 1 of 5 maps could not be compiled: \"Bad\"\r\n"))
        << cap.text();
    // The free slot is neither reported nor counted as a failure.
    EXPECT_FALSE(cap.contains("empty"));
}

TEST_F(CompiledMapJobs, OneMapFromASaveShowsTheWholeModsCount)
{
    writeMap(fx, "Saved", sampleMap());
    addMap(fx, "Saved");
    // The map moves to slot 7 among 40 free slots.
    const QVMOD_MAP_STRUCT saved = fx.mod.maps[0];
    fx.mod.maps.clear();
    for (int i = 0; i < 40; ++i)
        addFreeSlot(fx);
    fx.mod.maps[7] = saved;

    tolva::console::Capture quiet;
    ASSERT_TRUE(CompileMaps(fx.mod, 7, 1));
    EXPECT_EQ(runner.run(), 1);
    // The counter starts at 0 for the run, while the total is the mod's 40 slots, not the 1 map
    // compiled.
    EXPECT_EQ(runner.itemTexts(), std::vector<std::string>{"Compiling map 0000 / 0040 (0%)..."});
    EXPECT_TRUE(tolva::fs::exists(fx.stage("Saved.qvcm")));
}

TEST_F(CompiledMapJobs, RunsOverNoMapsFinishAtOnce)
{
    writeMap(fx, "A", sampleMap());
    // Same mod path with an empty map list, so only the number of maps differs.
    ModConfigResource empty;
    empty.path = fx.mod.path;
    EXPECT_TRUE(CompileMaps(empty, 0, -1));
    EXPECT_TRUE(ExtractMaps(empty, 0, -1));
    addMap(fx, "A");
    // A count of 0 with maps present also finishes at once without opening a box.
    EXPECT_TRUE(CompileMaps(fx.mod, 0, 0));
    EXPECT_EQ(runner.opens(), 0);
    EXPECT_FALSE(IsProgressBoxOpen());
    EXPECT_FALSE(g_CompileRun.inBatch);
    // Single-map calls with an index past the empty list fail.
    EXPECT_FALSE(CompileMapToFile(empty, 0, false));
    EXPECT_FALSE(ExtractMapToFiles(empty, 3, false));
}

TEST_F(CompiledMapJobs, ClosingTheBoxCancelsTheRunAfterTheCurrentMap)
{
    for (const char* name : {"A", "B", "C", "D"}) {
        writeMap(fx, name, sampleMap());
        addMap(fx, name);
    }
    tolva::console::Capture cap;
    ASSERT_TRUE(CompileMaps(fx.mod, 0, -1));
    // Closing the box after tick 2 ends the run after the second map, so B is compiled and C is
    // not.
    runner.setAfterTick([](HeadlessProgress& r, int tick, void*) {
        if (tick == 2)
            r.close();
    }, nullptr);
    EXPECT_EQ(runner.run(), 2);
    EXPECT_TRUE(tolva::fs::exists(fx.stage("B.qvcm")));
    EXPECT_FALSE(tolva::fs::exists(fx.stage("C.qvcm")));
    // The run is over: a single compile prints its header lines again and a new run starts.
    cap.clear();
    ASSERT_TRUE(CompileMapToFile(fx.mod, 2, false));
    EXPECT_TRUE(cap.contains("Saving map"));
    runner.setAfterTick(nullptr, nullptr);
    ASSERT_TRUE(CompileMaps(fx.mod, 3, 1));
    EXPECT_EQ(runner.run(), 1);
    EXPECT_TRUE(tolva::fs::exists(fx.stage("D.qvcm")));
}

TEST_F(CompiledMapJobs, SecondRunIsRefusedWhileOneRuns)
{
    for (const char* name : {"A", "B"}) {
        writeMap(fx, name, sampleMap());
        addMap(fx, name);
    }
    tolva::console::Capture cap;
    ASSERT_TRUE(CompileMaps(fx.mod, 0, -1));
    // Both refusals come while the first run is open and before any tick. Only one box opens, and
    // the first run still compiles both maps.
    EXPECT_FALSE(ExtractMaps(fx.mod, 0, -1));
    EXPECT_FALSE(CompileMaps(fx.mod, 1, 1));
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::ExtractMaps() - Another compile or extract run is still going"));
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::CompileMaps() - Another compile or extract run is still going"));
    EXPECT_EQ(g_CompileRun.totalCount, 2);   // the running one is untouched
    EXPECT_EQ(runner.run(), 2);
    EXPECT_EQ(runner.opens(), 1);
}

TEST_F(CompiledMapJobs, ExtractRunWritesEveryMapsFiles)
{
    for (const char* name : {"A", "B"}) {
        writeMap(fx, name, sampleMap());
        addMap(fx, name);
    }
    tolva::console::Capture quiet;
    // Compiled maps are produced first, then the .qvm files are removed, so the extract must
    // recreate them.
    ASSERT_TRUE(CompileMaps(fx.mod, 0, -1));
    runner.run();
    for (const char* name : {"A", "B"})
        tolva::fs::removeFile(fx.stage(std::string(name) + ".qvm"));
    ASSERT_TRUE(ExtractMaps(fx.mod, 0, -1));
    EXPECT_EQ(runner.title(), "Extract All Maps - Kestrune Editor");
    EXPECT_EQ(runner.text(), "Extracting maps...");
    EXPECT_EQ(runner.run(), 2);
    // An extract shows 5 steps per map, against 8 for a compile.
    EXPECT_EQ(runner.stepRange(), 5);
    // The last item shown belongs to the second map: 1 of 2 at 50%.
    EXPECT_EQ(runner.itemTexts()[runner.itemTexts().size() - 1], "Extracting map 0001 / 0002 (50%)...");
    const auto& steps = runner.stepTexts();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Writing map zones to qvn - (Step 5 / 5)"), steps.end());
    TolvaMap back;
    EXPECT_EQ(back.load(fx.record("B"), fx.mod.path), MAP_LOAD_OK);
    EXPECT_EQ(back.tileLayer, sampleMap().tiles);
}

TEST_F(CompiledMapJobs, MapSaveAsksTheInstalledCompiler)
{
    writeMap(fx, "Edited", sampleMap());
    addMap(fx, "Edited");
    // After this, a map save starts a compile run, and the save returns before the compiled map
    // exists.
    InstallMapCompiler();
    TolvaMap map;
    ASSERT_EQ(map.load(fx.record("Edited"), fx.mod.path), MAP_LOAD_OK);
    map.setTile(0, 0, 3);
    tolva::console::Capture quiet;
    ASSERT_TRUE(map.saveAs("Edited", true, fx.mod.path));
    EXPECT_TRUE(runner.isOpen());   // the compile runs later, in the box's ticks
    EXPECT_FALSE(tolva::fs::exists(fx.stage("Edited.qvcm")));
    EXPECT_EQ(runner.run(), 1);
    CompiledMapResource m;
    ASSERT_TRUE(m.Load(fx.stage("Edited.qvcm")));
    EXPECT_EQ(m.tiles()[0], 3);
}

TEST_F(CompiledMapJobs, AFailedCompileAfterAMapSaveIsShownAndSaysWhatFailed)
{
    // The open worked and the write failed: the compiled map is read-only.
    writeMap(fx, "Edited", sampleMap());
    addMap(fx, "Edited");
    // A stale read-only .qvcm lets the open succeed and the write fail, which the expected
    // messages tell apart.
    fx.write("Edited.qvcm", "stale");
    ASSERT_TRUE(tolva::fs::setReadOnly(fx.stage("Edited.qvcm"), true));
    InstallMapCompiler();
    TolvaMap map;
    ASSERT_EQ(map.load(fx.record("Edited"), fx.mod.path), MAP_LOAD_OK);
    map.setTile(0, 0, 3);
    ScriptedUi ui;
    tolva::console::Capture cap;
    ASSERT_TRUE(map.saveAs("Edited", true, fx.mod.path));
    // The answer is queued for the error box that the run shows.
    ui.answerMessage(tolva::ui::Answer::Ok, "Error compiling map data!");
    EXPECT_EQ(runner.run(), 1);
    ASSERT_EQ(ui.prompts().size(), 1u);
    const std::string written = "Failed to write file \"" + fx.stage("Edited.qvcm") + "\"";
    EXPECT_NE(ui.prompts()[0].text.toStdString().find(written), std::string::npos) << ui.prompts()[0].text.toStdString();
    EXPECT_EQ(ui.prompts()[0].caption, "Error");
    EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::Save() - " + written)) << cap.text();
    EXPECT_FALSE(cap.contains("Failed to open file")) << cap.text();
    // The failed write leaves the old bytes in place.
    EXPECT_EQ(readBytes(fx.stage("Edited.qvcm")), "stale");
}

TEST_F(CompiledMapJobs, CompileMapsNamesTheMapsWhoseWriteFailedAndWhyInABox)
{
    for (const char* name : {"A", "Locked", "C"}) {
        writeMap(fx, name, sampleMap());
        addMap(fx, name);
    }
    fx.write("Locked.qvcm", "stale");
    ASSERT_TRUE(tolva::fs::setReadOnly(fx.stage("Locked.qvcm"), true));
    ScriptedUi ui;
    // Not only on the console, which the user may never look at.
    ui.answerMessage(tolva::ui::Answer::Ok,
                     QString::fromStdString("1 of 3 maps could not be compiled: \"Locked\".\n\nERROR: "
                                            "CompiledMapResource::Save() - Failed to write file \"" +
                                            fx.stage("Locked.qvcm") + "\" (it is read-only)"));
    tolva::console::Capture cap;
    ASSERT_TRUE(CompileMaps(fx.mod, 0, -1));
    // One tick per map; the locked map fails and the run goes on to C.
    EXPECT_EQ(runner.run(), 3);
    EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::Save() - Failed to write file \"" + fx.stage("Locked.qvcm")))
        << cap.text();
    EXPECT_TRUE(cap.contains("WARNING: ModConfigResource::CompileMaps() - 1 of 3 maps could not be compiled: "
                             "\"Locked\"\r\n"))
        << cap.text();
    EXPECT_TRUE(tolva::fs::exists(fx.stage("C.qvcm")));
}

// A read-only disk fails every map: the box says how many and what the system said.
TEST_F(CompiledMapJobs, CompileMapsOnAReadOnlyDiskSaysWhyInABox)
{
    for (const char* name : {"A", "B", "C"}) {
        writeMap(fx, name, sampleMap());
        addMap(fx, name);
    }
    // Stage is made read-only through a mounted file system. Where mounting is not allowed, the
    // test is skipped.
    ReadOnlyFolder stage(fx.mod.path + "/Stage");
    if (!stage.available())
        GTEST_SKIP() << "no right to mount a file system here";
    ASSERT_TRUE(stage.seal());
    ScriptedUi ui;
    // The box names all three maps but gives only one error line, that of A, the first map.
    ui.answerMessage(tolva::ui::Answer::Ok,
                     QString::fromStdString("3 of 3 maps could not be compiled: \"A\", \"B\", \"C\".\n\nERROR: "
                                            "CompiledMapResource::Save() - Failed to write file \"" + fx.stage("A.qvcm") +
                                            "\" (it cannot be written: the file system is read-only)"));
    tolva::console::Capture cap;
    ASSERT_TRUE(CompileMaps(fx.mod, 0, -1));
    EXPECT_EQ(runner.run(), 3);
    EXPECT_FALSE(tolva::fs::exists(fx.stage("A.qvcm")));
}

TEST_F(CompiledMapJobs, AMapRefusedForItsSizeSaysWhyItWasNotCompiled)
{
    struct Case {
        const char* name;
        uint32_t w, h;
        const char* why;
    } cases[] = {
        {"Huge", 0xFFFF, 0xFFFF, "it is 65535 x 65535 tiles, larger than the editor can draw"},
        {"Flat", 0, 8, "it has no cells (0 x 8 tiles)"},
    };
    // Each case writes a qvm that claims the size and holds no cells. 65535 x 65535 is refused as
    // too large to draw and 0 x 8 as having no cells.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapSource source = sampleMap();
        writeMap(fx, c.name, source);
        // Only the header: the size is refused before any cell is read.
        fx.write(std::string(c.name) + ".qvm", std::string("QVM\x11", 4) + u16(c.w) + u16(c.h));
        const int index = addMap(fx, c.name);
        tolva::console::Capture cap;
        EXPECT_FALSE(CompileMapToFile(fx.mod, index, false));
        EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::CompileMapToFile() - Map \"" + std::string(c.name) +
                                 "\" was not compiled: " + c.why + "\r\n"))
            << cap.text();
        // The refusal must come from the size, not from a lookup of a missing file.
        EXPECT_FALSE(cap.contains("Failed to locate")) << cap.text();
    }
}

// Entities that carry more properties than a compiled map holds: the compile stops and
// says why, and no compiled map is written; nor is one built from the files.
TEST_F(CompiledMapJobs, MoreEntityPropertiesThanACompiledMapHoldsAreNotCompiled)
{
    MapSource source = sampleMap();
    constexpr size_t kMost = CompiledMapResource::kMaxProperties;
    source.properties.clear();
    // Names of their own (a later row of the same name, or of a name of the same hash, only
    // replaces a value), over the three entities, with room for names whose hashes meet.
    std::mt19937 rng(5);
    // 16-letter random names from a fixed seed, so every run gets the same names. i % 3 cycles
    // over the three entities, and the 1000 rows past the limit leave room for names whose hashes
    // meet.
    for (size_t i = 0; i < kMost + 1000; ++i) {
        std::string name(16, 'a');
        for (char& c : name)
            c = char('a' + rng() % 26);
        source.properties.push_back({int(i % 3), name, ""});
    }
    writeMap(fx, "Cave1", source);
    addMap(fx, "Cave1");
    tolva::console::Capture cap;
    EXPECT_FALSE(CompileMapToFile(fx.mod, 0, false));
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::CompileMapToFile() - Map \"Cave1\" was not compiled: its "
                             "entities carry more than " + std::to_string(kMost) +
                             " properties, the most a compiled map holds"))
        << cap.text().substr(0, 2000);
    EXPECT_FALSE(tolva::fs::exists(fx.stage("Cave1.qvcm")));
    cap.clear();
    // The limit also holds when the compiled map is built straight from the files, with its own
    // message.
    CompiledMapResource fromFiles;
    EXPECT_FALSE(fromFiles.CompileMap(fx.mod.path, "Cave1"));
    EXPECT_TRUE(cap.contains("properties; a compiled map holds at most " + std::to_string(kMost))) << cap.text();
}
