// A compiled map built straight from a map's separate files, as loading falls back to
// when the compiled file is missing, and exported back to them.
#include "model/CompiledMapResource.h"
#include "model/SharedBitStream.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/MapFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tolva::model;

namespace {

// Each test starts from an empty temporary folder holding Mod/Stage. Map files go into Stage under
// the base name "m", and CompileMap is given the Mod folder and that bare name, so it finds them
// as <mod>/Stage/m.<ext>.
class CompileFromFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string mod;
    void SetUp() override
    {
        // The mod root sits one level above Stage, and Stage must exist before any write helper
        // runs.
        mod = dir.path() + "/Mod";
        tolva::fs::makeDirectories(mod + "/Stage");
    }
    // Also builds the exact paths that the expected console messages quote.
    std::string stage(const std::string& file) const { return mod + "/Stage/" + file; }
    // Replaces the whole file with the given raw bytes, so a later call in the same test discards
    // the earlier content.
    void write(const std::string& file, const std::string& bytes) const { writeBytes(stage(file), bytes); }
    // A 3 x 2 map: 8-bit tiles, version 1 entities, a script.
    void writeBasic() const
    {
        // Version byte 0x10 (16) means one byte per tile. Width 3 and height 2 give 6 cells, read
        // row by row as 1, 2, 3, 4, 5 and 255.
        write("m.qvm", std::string("QVM\x10", 4) + u16(3) + u16(2) + "\x01\x02\x03\x04\x05\xFF");
        // The literal "QVE" plus its terminating zero makes the 4-byte magic. Then come a 32-bit
        // count of 1 and one record of 16-bit values: x 1, y 1, flag 7, event 8, type 9 and flags
        // 0xFFFF, the order the entity test checks.
        write("m.qve", std::string("QVE", 4) + u32(1) + u16(1) + u16(1) + u16(7) + u16(8) + u16(9) + u16(0xFFFF));
        // The script file is stored encoded; after a compile, plainScript holds the decoded text.
        write("m.tsc", EncodeTsc("#0100\r\n<END"));
    }
};
} // namespace

TEST_F(CompileFromFiles, ReadsEachTileFormat)
{
    writeBasic();
    // Each case pairs a qvm image with the cells it must yield. Only version 17 gives 16-bit
    // cells, and 300 and 65535 need them; the 0x80 case still expects one-byte cells 7 and 8.
    struct Case {
        const char* what;
        std::string qvm;
        std::vector<uint16_t> tiles;
    } cases[] = {
        {"version 16, one byte", std::string("QVM\x10", 4) + u16(2) + u16(1) + "\x05\xFA", {5, 250}},
        {"version 17, 16 bits", std::string("QVM\x11", 4) + u16(2) + u16(1) + u16(300) + u16(65535), {300, 65535}},
        {"version byte 0x80 is below 17", std::string("QVM\x80", 4) + u16(2) + u16(1) + "\x07\x08", {7, 8}},
    };
    // Only m.qvm changes per case, while the entity and script files from writeBasic stay. A new
    // resource is built each time, so no case sees the previous one's data.
    for (const Case& c : cases) {
        write("m.qvm", c.qvm);
        CompiledMapResource m;
        ASSERT_TRUE(m.CompileMap(mod, "m")) << c.what;
        EXPECT_EQ(m.tiles(), c.tiles) << c.what;
        // No zone file: one rectangle over the whole map.
        ASSERT_EQ(m.rects.size(), 1u);
        // CompiledRect fields go value, x, y, w, h, so this is zone 0 at (0, 0) covering the whole
        // 2 x 1 map.
        EXPECT_EQ(m.rects[0], (CompiledRect{0, 0, 0, 2, 1})) << c.what;
        EXPECT_EQ(m.plainScript, "#0100\r\n<END");
    }
}

TEST_F(CompileFromFiles, ReadsBothEntityVersionsAndRefusesOthers)
{
    writeBasic();
    CompiledMapResource m;
    ASSERT_TRUE(m.CompileMap(mod, "m"));
    ASSERT_EQ(m.entityCount(), 1);
    EXPECT_EQ(m.entities[0].flagId, 7);
    EXPECT_EQ(m.entities[0].event, 8);
    EXPECT_EQ(m.entities[0].type, 9);
    EXPECT_EQ(m.entities[0].flags, 0xFFFFu);

    // Version 2 ("QVE2" plus terminator, 5 bytes) keeps the 16-bit x, y, flag, event and type
    // fields but widens flags to 32 bits, so 0x12345678 survives.
    write("m.qve", std::string("QVE2", 5) + u32(1) + u16(2) + u16(1) + u16(3) + u16(4) + u16(5) + u32(0x12345678));
    // The same object is compiled again, and its entities are replaced by the new file's.
    ASSERT_TRUE(m.CompileMap(mod, "m"));
    EXPECT_EQ(m.entities[0].flags, 0x12345678u);

    // An unknown entity version makes the whole compile fail with an ERROR line naming the qve
    // path.
    write("m.qve", std::string("QVE3", 5) + u32(0));
    // Captures console output from here on, so cap.text() holds only this compile's lines.
    tolva::console::Capture cap;
    EXPECT_FALSE(m.CompileMap(mod, "m"));
    EXPECT_EQ(cap.text(), "ERROR: CompiledMapResource::CompileMap() - Unable to open qve file @ \"" + stage("m.qve") +
                              "\"! (INVALID VERSION)\r\n");
}

TEST_F(CompileFromFiles, AttachesPropertiesAndWarnsAboutAWrongMagic)
{
    writeBasic();
    // Rows go to entities 0, 5 and 0. The map has a single entity, so the row for entity 5 has
    // nowhere to go.
    write("m.qvpr", qvprFileBytes({{0, "Speed", "2"}, {5, "Lost", "x"}, {0, "Name", "Door"}}));
    CompiledMapResource m;
    ASSERT_TRUE(m.CompileMap(mod, "m"));
    ASSERT_EQ(m.entities[0].properties.size(), 2u);   // the row of entity 5 is skipped
    EXPECT_EQ(m.entities[0].properties[1].name, "Name");
    // The expected hash comes from the lowercase spelling, while the stored name keeps its case.
    EXPECT_EQ(m.entities[0].properties[1].hash, HashPropertyName("name"));

    // The 'X' spoils the magic. The property file is refused with a WARNING rather than an error,
    // so the compile still succeeds, and the properties from the previous compile are gone.
    write("m.qvpr", qvprFileBytes({{0, "Speed", "2"}}, 'X'));
    tolva::console::Capture cap;
    ASSERT_TRUE(m.CompileMap(mod, "m"));
    EXPECT_TRUE(m.entities[0].properties.empty());
    EXPECT_EQ(cap.text(), "WARNING: CompiledMapResource::CompileMap() - Unable to open qvpr file @ \"" + stage("m.qvpr") +
                              "\"! (INVALID VERSION\r\n)");
}

TEST_F(CompileFromFiles, CoversEachZoneFileFormWithRectangles)
{
    writeBasic();
    // Left column zone 0, the rest zone 1 (2 for the 16-bit form).
    struct Case {
        const char* what;
        std::string qvn;
        uint16_t right;
    } cases[] = {
        {"headerless", std::string("\x00\x01\x01\x00\x01\x01", 6), 1},
        {"version 1", std::string("QVN\x01", 4) + u32(1) + u32(0) + char(4) + "Main" + std::string("\x00\x01\x01\x00\x01\x01", 6), 1},
        {"version 2", std::string("QVN\x02", 4) + u32(0) + u16(0) + u16(2) + u16(2) + u16(0) + u16(2) + u16(2), 2},
    };
    // Every form must give the same layout. The headerless and version 1 forms hold one byte per
    // cell, version 1 after a list of one name ("Main", id 0); version 2 holds 16-bit cells after
    // an empty name list.
    for (const Case& c : cases) {
        write("m.qvn", c.qvn);
        CompiledMapResource m;
        // Any warning stays out of the log and is appended to a failure message.
        tolva::console::Capture quiet;
        ASSERT_TRUE(m.CompileMap(mod, "m")) << c.what << quiet.text();
        // Paints every rectangle into a 3 x 2 grid (index x + 3y), so the check does not depend on
        // how zones are split into rectangles. For example, value 1 at (1, 0) sized 2 x 2 fills
        // cells 1, 2, 4 and 5.
        std::vector<uint16_t> cells(6, 0);
        for (const CompiledRect& r : m.rects)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    cells[size_t(x + y * 3)] = r.value;
        EXPECT_EQ(cells, (std::vector<uint16_t>{0, c.right, c.right, 0, c.right, c.right})) << c.what;
    }
}

TEST_F(CompileFromFiles, MissingOrDamagedFilesFailWithTheirMessage)
{
    // "qvpr count past its records" keeps the 6-byte header of an empty property file (32-bit
    // magic, 16-bit version) and claims 1000000 rows with none following. The last qvn case claims
    // 70000 names, whose first 200-byte name is absent.
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;   // empty: the file is removed
        std::string message;
    } cases[] = {
        {"no qvm", "m.qvm", "", "Unable to open qvm file @"},
        {"no qve", "m.qve", "", "Unable to open qve file @"},
        {"no tsc", "m.tsc", "", "Unable to open tsc file @"},
        {"qvm cut short", "m.qvm", std::string("QVM\x10", 4) + u16(3) + u16(2) + "\x01", "Damaged qvm file @"},
        {"qvm of 1000 tiles across", "m.qvm", std::string("QVM\x10", 4) + u16(1000) + u16(1) + std::string(1000, '\0'),
         "is 1000 x 1 tiles"},
        {"qvm of no tiles", "m.qvm", std::string("QVM\x10", 4) + u16(0) + u16(5), "is 0 x 5 tiles"},
        {"qve count past its records", "m.qve", std::string("QVE", 4) + u32(3) + std::string(12, '\0'), "Damaged qve file @"},
        {"qvpr count past its records", "m.qvpr", qvprFileBytes({}).substr(0, 6) + u32(1000000), "Damaged qvpr file @"},
        {"qvn cells cut short", "m.qvn", std::string("QVN\x02", 4) + u32(0) + u16(1), "Damaged qvn file @"},
        {"qvn zone names past the end", "m.qvn", std::string("QVN\x02", 4) + u32(70000) + u32(1) + char(200), "Damaged qvn file @"},
    };
    for (const Case& c : cases) {
        // Each case starts from the basic files and removes the optional property and zone files,
        // which an earlier case may have written, so only the file under test is missing or
        // damaged.
        writeBasic();
        tolva::fs::removeFile(stage("m.qvpr"));
        tolva::fs::removeFile(stage("m.qvn"));
        if (c.bytes.empty())
            tolva::fs::removeFile(stage(c.file));
        else
            write(c.file, c.bytes);
        CompiledMapResource m;
        // Gives the object a known 5 x 5 state, which the failing compile must leave as it was.
        m.Create(5, 5);
        tolva::console::Capture cap;
        EXPECT_FALSE(m.CompileMap(mod, "m")) << c.what;
        EXPECT_TRUE(cap.contains(c.message)) << c.what << "\n" << cap.text();
        // Size refusals quote the size instead of a file path, so either is accepted.
        EXPECT_TRUE(cap.contains(stage(c.file)) || cap.contains("tiles")) << c.what;
        EXPECT_EQ(m.width(), 5) << c.what;   // the object keeps what it had
    }
    CompiledMapResource m;
    tolva::console::Capture cap;
    // A name reaching outside Stage with "../" is refused.
    EXPECT_FALSE(m.CompileMap(mod, "../m"));
    EXPECT_TRUE(cap.contains("is not a valid map file name"));
}

TEST_F(CompileFromFiles, LoadingAMissingCompiledMapCompilesTheFilesBesideIt)
{
    writeBasic();
    CompiledMapResource m;
    // There is no m.qvcm, so Load builds the map from the separate files beside that path and
    // writes no compiled file.
    ASSERT_TRUE(m.Load(stage("m.qvcm")));
    EXPECT_EQ(m.width(), 3);
    EXPECT_EQ(m.tiles()[5], 255);
    EXPECT_EQ(m.plainScript, "#0100\r\n<END");
    EXPECT_FALSE(tolva::fs::exists(stage("m.qvcm")));
}

TEST_F(CompileFromFiles, ExportNamesAPropertyCutToThePropertyFile)
{
    writeBasic();
    CompiledMapResource m;
    ASSERT_TRUE(m.CompileMap(mod, "m"));
    // 255 'v' characters, one more than the property file keeps.
    m.SetEntityProperty(0, "Speed", std::string(255, 'v').c_str());
    tolva::console::Capture cap;
    // dir.file("out") is a base path, and the export adds each extension to it.
    ASSERT_TRUE(m.ExportToFiles(dir.file("out")));
    EXPECT_TRUE(cap.contains("WARNING: CompiledMapResource::ExportQvpr() - A property of entity 0 is longer than 254 "
                             "characters; it is stored cut to 254"))
        << cap.text();
    EXPECT_EQ(readBytes(dir.file("out.qvpr")), qvprFileBytes({{0, "Speed", std::string(254, 'v')}}));
}

TEST_F(CompileFromFiles, ExportWritesTheFilesTheMapReaderTakesAndReportsFailures)
{
    writeBasic();
    CompiledMapResource m;
    ASSERT_TRUE(m.CompileMap(mod, "m"));
    m.SetEntityProperty(0, "Speed", "9");
    ASSERT_TRUE(m.ExportToFiles(dir.file("out")));
    // The export writes version 17 with 16-bit cells, although the source was version 16 with one
    // byte per cell.
    EXPECT_EQ(readBytes(dir.file("out.qvm")), std::string("QVM\x11", 4) + u16(3) + u16(2) + u16(1) + u16(2) + u16(3) +
                                                   u16(4) + u16(5) + u16(255));
    EXPECT_EQ(readBytes(dir.file("out.tsc")), EncodeTsc("#0100\r\n<END"));
    EXPECT_EQ(readBytes(dir.file("out.qvpr")), qvprFileBytes({{0, "Speed", "9"}}));
    CompiledMapResource again;
    // CompileMap reads from <mod>/Stage/<name>, so the exported files are copied into that layout
    // under the name m.
    tolva::fs::makeDirectories(dir.path() + "/Again/Stage");
    for (const char* ext : {".qvm", ".qve", ".qvpr", ".qvn", ".tsc"})
        tolva::fs::copyFile(dir.file(std::string("out") + ext), dir.path() + "/Again/Stage/m" + ext, false);
    ASSERT_TRUE(again.CompileMap(dir.path() + "/Again", "m"));
    EXPECT_EQ(again.tiles(), m.tiles());
    EXPECT_EQ(again.entities, m.entities);
    EXPECT_EQ(again.rects, m.rects);

    // A file that cannot be written (here a folder stands in its place): false, a line
    // naming it, and none of the map's other files is written, since the four go as one
    // set; the script, a file of its own, is.
    std::string blocked = dir.path() + "/Blocked";
    // A folder named m.qve stands where the entity file would go, so that one write fails.
    tolva::fs::makeDirectories(blocked + "/m.qve");
    tolva::console::Capture cap;
    EXPECT_FALSE(m.ExportToFiles(blocked + "/m"));
    EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::ExportToFiles() - Failed to write \"" + blocked + "/m.qve\""));
    EXPECT_TRUE(tolva::fs::isDirectory(blocked + "/m.qve"));
    // The tile, property and zone files go only together with the entity file, so none of them
    // appears.
    for (const char* ext : {".qvm", ".qvpr", ".qvn"})
        EXPECT_FALSE(tolva::fs::exists(blocked + "/m" + ext)) << ext;
    EXPECT_TRUE(tolva::fs::isRegularFile(blocked + "/m.tsc"));
    // No file matching ".tolva*" is left in the folder.
    EXPECT_EQ(tolva::fs::listFiles(blocked, ".tolva*"), std::vector<std::string>{});
}
