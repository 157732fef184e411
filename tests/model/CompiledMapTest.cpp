// The compiled map object and its file: hash, scrambling, checksum, the current layout
// written and read, the older layouts read from hand-assembled files.
#include "model/CompiledMapResource.h"
#include "model/SharedBitStream.h"
#include "tests/model/CompiledMapFixtures.h"
#include "platform/console.h"
#include "tests/support/Digest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <random>

using namespace tolva::model;

namespace {
// Renders bytes as uppercase two-digit hex separated by single spaces, so a failing check prints a
// readable byte dump; for example "ab" gives "61 62".
std::string hex(const std::string& bytes)
{
    std::string out;
    // Room for two hex digits, the space and the terminator that snprintf writes.
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    // Every byte left a trailing space, so one is dropped, but only when something was written,
    // since pop_back on an empty string is undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

// Takes the string by value and scrambles that copy in place, so the caller's text is left as it
// was.
std::string scrambled(std::string s)
{
    ScrambleCompiledScript(reinterpret_cast<uint8_t*>(s.data()), s.size());
    return s;
}

// A map with a bit of everything: tiles above 255, entities with properties, zones.
CompiledMapResource richMap()
{
    // A 7 x 5 map gives the 35 cells the loop below fills.
    CompiledMapResource m;
    m.Create(7, 5);
    // i * 37 % 400 spreads the values over 0..399; i = 7 gives 259, so this grid needs more than
    // eight bits per tile.
    for (int i = 0; i < 35; ++i)
        m.tileCells()[size_t(i)] = uint16_t(i * 37 % 400);
    m.AddEntity(12, 3, 4, 9999, 0x12345678, 250);
    m.AddEntity(0, 7, 5, 0, 0xFFFFFFFF, 0);   // on the edge the ranges allow
    m.AddEntity(407, 0, 0, 17, 0, 9999);
    m.SetEntityProperty(0, "Speed", "12");
    m.SetEntityProperty(0, "Name", "The quick brown fox");
    // Entity 2 gets an empty value, so the round trip shows that an empty string is kept rather
    // than dropped.
    m.SetEntityProperty(2, "Empty", "");
    m.AddNetGroupRect(0, 0, 0, 7, 3);
    m.AddNetGroupRect(3, 0, 3, 4, 2);
    m.AddNetGroupRect(5, 4, 3, 3, 2);
    // The script is appended with length -1, so its length comes from the terminating NUL; the NUL
    // itself is not stored, as the "abdef" check in EditsFollowTheirLimits shows.
    const char script[] = "#0100\r\n<MSGHello<NOD<END\r\n";
    m.AppendScript(script, -1);
    return m;
}

// Loads from an in-memory byte vector under a fixed file name, so the layout tests need no
// temporary directory.
bool loadBytes(CompiledMapResource& m, const std::vector<uint8_t>& bytes)
{
    return m.LoadFromBytes(bytes, false, "test.qvcm");
}
} // namespace

// The empty string must hash to 0, and the inputs of 1, 3, 4 and 7 bytes leave tails of zero, one
// and three bytes after the four-byte blocks.
TEST(CompiledMapHash, MatchesThePublishedSuperFastHash)
{
    struct Case {
        std::string bytes;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 0x115EA782},
        {"abcd", 0xDAD8B8DB},
        {"abcdefg", 0xF071C3ED},
        {"\x80", 0xF30533C4},        // tail bytes count as signed
        {"\xFF\xFE\xFD", 0x547A507E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuperFastHash(c.bytes.data(), c.bytes.size()), c.hash) << hex(c.bytes);
    // Property names are lower-cased before hashing, so "NaMe" hashes as "name"; an empty name
    // hashes to 0, like the empty string above.
    EXPECT_EQ(HashPropertyName("NaMe"), SuperFastHash("name", 4));
    EXPECT_EQ(HashPropertyName(""), 0u);
    // Only the first 255 characters count.
    EXPECT_EQ(HashPropertyName(std::string(300, 'x')), HashPropertyName(std::string(255, 'X')));
}

// In both examples the byte at index n / 2 (index 2 of 4, index 3 of 6) comes out unchanged while
// the others change; strings of length 0 and 1 come back as they went in.
TEST(CompiledMapScript, ScramblesAroundTheMiddleByteAndBack)
{
    EXPECT_EQ(hex(scrambled("abcd")), "C4 C5 63 C8");
    EXPECT_EQ(hex(scrambled("abcdef")), "C5 C6 C8 64 CA CB");
    EXPECT_EQ(scrambled(""), "");
    EXPECT_EQ(scrambled("x"), "x");
    // The fixed seed keeps the random inputs the same on every run; lengths 0 to 63 cover odd and
    // even sizes, and each must unscramble to its original bytes.
    std::mt19937 random(7);
    for (size_t n = 0; n < 64; ++n) {
        std::string s(n, '\0');
        for (char& c : s)
            c = char(random());
        std::string t = scrambled(s);
        UnscrambleCompiledScript(reinterpret_cast<uint8_t*>(t.data()), t.size());
        EXPECT_EQ(t, s);
    }
}

TEST(CompiledMapObject, EditsFollowTheirLimits)
{
    CompiledMapResource m;
    EXPECT_TRUE(m.Create(0, -5));   // sizes below 1 become 1
    EXPECT_EQ(m.width(), 1);
    EXPECT_EQ(m.height(), 1);
    m.Create(3, 2);
    // SetTile takes the tile first, then the column and row: 9 goes to column 2, row 1 of the 3 x
    // 2 grid, as the GetTile check shows.
    m.SetTile(9, 2, 1);
    m.SetTile(5, 3, 0);   // outside: nothing
    EXPECT_EQ(m.GetTile(2, 1), 9);
    // GetTile reports -1 for any cell outside the grid, past either edge.
    EXPECT_EQ(m.GetTile(3, 0), -1);
    EXPECT_EQ(m.GetTile(-1, 0), -1);
    m.Resize(4, 1);   // keeps the overlapping top-left part
    // The 9 sat in row 1, which a one-row map drops, so the four cells left are all zero.
    EXPECT_EQ(m.tiles(), (std::vector<uint16_t>{0, 0, 0, 0}));
    m.SetTile(4, 1, 0);
    // 4 was set at column 1, row 0; resizing to 2 x 2 keeps columns 0 and 1 of that row and adds a
    // zero row, giving {0, 4, 0, 0}.
    m.Resize(2, 2);
    EXPECT_EQ(m.tiles(), (std::vector<uint16_t>{0, 4, 0, 0}));

    // The object takes at most 342 entities; the 343rd AddEntity returns false and the count stays
    // at 342.
    for (int i = 0; i < 342; ++i)
        ASSERT_TRUE(m.AddEntity(uint16_t(i), 0, 0, 0, 0, 0));
    EXPECT_FALSE(m.AddEntity(1, 1, 1, 1, 1, 1));
    EXPECT_EQ(m.entityCount(), 342);
    // Removing index 0 shifts the rest down, so the entity added second (type 1) is now first;
    // only 341 remain, which puts index 341 out of range.
    EXPECT_TRUE(m.RemoveEntity(0));
    EXPECT_EQ(m.entities[0].type, 1);
    EXPECT_FALSE(m.RemoveEntity(341));
    EXPECT_FALSE(m.RemoveEntity(-1));

    // Property names are matched without regard to letter case.
    m.SetEntityProperty(0, "Name", "first");
    // The second set matches the first without regard to case and replaces only the value; the
    // stored name keeps the spelling it was first given.
    m.SetEntityProperty(0, "NAME", "second");
    ASSERT_EQ(m.entities[0].properties.size(), 1u);
    EXPECT_EQ(m.entities[0].properties[0].name, "Name");
    EXPECT_EQ(m.entities[0].properties[0].value, "second");
    m.SetEntityProperty(0, "Other", "x");
    // Lookup returns the property's index; an empty name or an entity index past the list returns
    // -1.
    EXPECT_EQ(m.FindEntityProperty(0, "other"), 1);
    EXPECT_EQ(m.FindEntityProperty(0, ""), -1);
    EXPECT_EQ(m.FindEntityProperty(500, "other"), -1);
    char out[4];
    // The value goes to a 4-byte buffer, three characters and a terminator, so "second" becomes
    // "sec" and the call still reports success.
    EXPECT_TRUE(m.GetEntityPropertyValue(0, 0, out, sizeof out));
    EXPECT_STREQ(out, "sec");   // cut to the buffer
    // Only properties 0 and 1 exist, so index 2 fails.
    EXPECT_FALSE(m.GetEntityPropertyValue(0, 2, out, sizeof out));
    m.SetEntityProperty(0, "name", nullptr);   // a null value removes
    ASSERT_EQ(m.entities[0].properties.size(), 1u);
    EXPECT_EQ(m.entities[0].properties[0].name, "Other");
    // A null value for a name not present, an entity index past the list and a null name each
    // leave the properties as they were.
    m.SetEntityProperty(0, "missing", nullptr);
    m.SetEntityProperty(9999, "x", "y");
    m.SetEntityProperty(0, nullptr, "y");
    EXPECT_EQ(m.entities[0].properties.size(), 1u);
    // Names and values longer than 255 characters are cut to 255, the same limit the property hash
    // uses.
    m.SetEntityProperty(0, std::string(300, 'n').c_str(), std::string(300, 'v').c_str());
    EXPECT_EQ(m.entities[0].properties[1].name.size(), 255u);
    EXPECT_EQ(m.entities[0].properties[1].value.size(), 255u);

    // The rectangle index grid: later rectangles win, parts outside are ignored.
    EXPECT_TRUE(m.BuildRectIndexGrid().empty());
    m.AddNetGroupRect(1, 0, 0, 2, 2);
    // The second rectangle runs past the 2 x 2 map; only its part inside, the last cell, takes its
    // value 1.
    m.AddNetGroupRect(2, 1, 1, 5, 5);
    EXPECT_EQ(m.BuildRectIndexGrid(), (std::vector<uint16_t>{0, 0, 0, 1}));

    // A length of 2 takes only "ab" and -1 takes all of "def"; the scrambled copy grows in step,
    // byte for byte, with the plain one.
    m.AppendScript("abc", 2);
    m.AppendScript("def", -1);
    EXPECT_EQ(m.plainScript, "abdef");
    EXPECT_EQ(m.scrambledScript.size(), 5u);
    // FreeScript empties the script alone; Free then sets the size back to 0 and clears the tiles,
    // entities and rectangles.
    m.FreeScript();
    EXPECT_EQ(m.scriptSize(), 0u);
    m.Free();
    EXPECT_EQ(m.width(), 0);
    EXPECT_TRUE(m.tiles().empty());
    EXPECT_TRUE(m.entities.empty());
    EXPECT_TRUE(m.rects.empty());
}

TEST(CompiledMapFile, SmallestMapHasItsKnownBytesAndChecksum)
{
    CompiledMapResource m;
    m.Create(1, 1);
    // SaveToBytes also changes the object: it sets crc and, as checked below, adds a script and a
    // rectangle.
    std::vector<uint8_t> bytes = m.SaveToBytes();
    // The dump opens with the magic "QVCM" and the version byte 0x67, which is 103, the version
    // the loader expects; the whole 1 x 1 map takes 35 bytes.
    EXPECT_EQ(hex(std::string(bytes.begin(), bytes.end())),
              "51 56 43 4D 67 00 00 00 40 00 00 00 80 43 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 30 8B 84 60 0D 00");
    EXPECT_EQ(m.crc, 0xD60848B3u);
    // Saving gave the map a one-byte script and the whole-map rectangle.
    EXPECT_EQ(m.plainScript, std::string(1, '\0'));
    ASSERT_EQ(m.rects.size(), 1u);
    EXPECT_EQ(m.rects[0], (CompiledRect{0, 0, 0, 1, 1}));
}

TEST(CompiledMapFile, SaveAndLoadKeepEverything)
{
    TempDir dir;
    CompiledMapResource m = richMap();
    ASSERT_TRUE(m.Save(dir.file("rich.qvcm")));
    // After Save, the stored checksum equals one recomputed from the object, so Save leaves crc
    // matching the contents it wrote.
    EXPECT_EQ(m.crc, m.ComputeCrc());
    CompiledMapResource back;
    // Capture collects console output from here on, so the test can require that loading prints
    // nothing.
    tolva::console::Capture cap;
    ASSERT_TRUE(back.Load(dir.file("rich.qvcm")));
    EXPECT_EQ(cap.text(), "");   // the current layout reads without a word
    EXPECT_EQ(back.width(), 7);
    EXPECT_EQ(back.height(), 5);
    EXPECT_EQ(back.tiles(), m.tiles());
    EXPECT_EQ(back.entities, m.entities);
    EXPECT_EQ(back.rects, m.rects);
    EXPECT_EQ(back.plainScript, m.plainScript);
    EXPECT_EQ(back.scrambledScript, m.scrambledScript);
    EXPECT_EQ(back.crc, m.crc);
    EXPECT_EQ(back.ComputeCrc(), m.crc);
    // Saving what was read writes the same bytes.
    EXPECT_EQ(back.SaveToBytes(), m.SaveToBytes());
}

// Widths from one up to 999, the largest Save accepts, and a tile value of 65535, each written
// with a single rectangle.
TEST(CompiledMapFile, EdgeMapsReadBackAsWritten)
{
    struct Case {
        const char* name;
        int w, h;
        uint16_t fill;
    } cases[] = {{"all tiles equal", 30, 20, 77}, {"width one", 1, 9, 3}, {"largest", 999, 2, 65535}};
    for (const Case& c : cases) {
        CompiledMapResource m;
        m.Create(c.w, c.h);
        // fill writes every cell through the writable view of the grid.
        std::ranges::fill(m.tileCells(), c.fill);
        m.AddNetGroupRect(0, 0, 0, 1, uint16_t(c.h));
        std::vector<uint8_t> bytes = m.SaveToBytes();
        CompiledMapResource back;
        ASSERT_TRUE(loadBytes(back, bytes)) << c.name;
        EXPECT_EQ(back.tiles(), m.tiles()) << c.name;
        EXPECT_EQ(back.rects, m.rects) << c.name;
    }
    // Equal tiles take no bits at all: 900 of them fit in the header's bytes.
    CompiledMapResource equal;
    equal.Create(30, 30);
    std::ranges::fill(equal.tileCells(), uint16_t(5));
    // A 30 x 30 map of one value saves in under 40 bytes, barely more than the 35 bytes of the 1 x
    // 1 map.
    EXPECT_LT(equal.SaveToBytes().size(), 40u);
}

TEST(CompiledMapFile, LargeGridsOfEveryTileWidthAndLongScriptsReadBack)
{
    // Seed 99 fixes both the script and the tiles; the script holds arbitrary bytes, NULs among
    // them, so reading it back equal shows its exact length is kept.
    std::mt19937 random(99);
    std::string script;
    for (int i = 0; i < 5000; ++i)
        script.push_back(char(random()));
    // Ranges of 1, 8, 9 and 16 bits; the odd rectangle count moves the script off byte
    // boundaries.
    for (uint32_t span : {2u, 256u, 300u, 65536u}) {
        CompiledMapResource m;
        m.Create(301, 203);
        // random() % span gives 0..span-1, so the largest value needs 1, 8, 9 or 16 bits for the
        // four spans.
        for (uint16_t& t : m.tileCells())
            t = uint16_t(random() % span);
        m.AddNetGroupRect(0, 0, 0, 301, 100);
        m.AddNetGroupRect(1, 0, 100, 301, 103);
        m.AddNetGroupRect(1, 5, 100, 7, 3);
        m.AppendScript(script.data(), int64_t(script.size()));
        std::vector<uint8_t> bytes = m.SaveToBytes();
        CompiledMapResource back;
        ASSERT_TRUE(loadBytes(back, bytes)) << span;
        EXPECT_EQ(back.tiles(), m.tiles()) << span;
        EXPECT_EQ(back.plainScript, script) << span;
    }
}

TEST(CompiledMapFile, MoreThanSixtyFourRectanglesAreWrittenWithAWarning)
{
    CompiledMapResource m;
    m.Create(70, 1);
    // Seventy one-cell rectangles, their first argument cycling 0, 1, 2.
    for (int i = 0; i < 70; ++i)
        m.AddNetGroupRect(uint16_t(i % 3), uint16_t(i), 0, 1, 1);
    m.AppendScript("script after the rectangles", -1);
    tolva::console::Capture cap;
    std::vector<uint8_t> bytes = m.SaveToBytes();
    // The save still produces bytes; the rectangles past the header's room only draw a warning.
    EXPECT_TRUE(cap.contains("WARNING: CompiledMapResource::Save() - The map has 70 zone rectangles"));
    CompiledMapResource back;
    ASSERT_TRUE(loadBytes(back, bytes));
    ASSERT_EQ(back.rects.size(), 64u);   // the header holds 64
    // Index 63 comes back equal, so the rectangles kept are the first 64, in order.
    EXPECT_EQ(back.rects[63], m.rects[63]);
    EXPECT_EQ(back.plainScript, "script after the rectangles");   // found through its offset
}

TEST(CompiledMapFile, MapsOutsideTheStorableSizeAreRefused)
{
    TempDir dir;
    // writeBytes puts "old" in the file, so the test can check that a refused save leaves it as it
    // was.
    writeBytes(dir.file("keep.qvcm"), "old");
    for (int w : {1000, 0}) {
        CompiledMapResource m;
        m.Create(10, 10);
        // setGrid sets the size directly, past Create's clamping, so widths of 1000 and 0 reach
        // Save; Save must return false, print "cannot be stored" and leave the file alone.
        ASSERT_TRUE(m.setGrid(uint16_t(w), 10, std::vector<uint16_t>(size_t(w) * 10)));
        tolva::console::Capture cap;
        EXPECT_FALSE(m.Save(dir.file("keep.qvcm")));
        EXPECT_TRUE(cap.contains("cannot be stored"));
        EXPECT_EQ(readBytes(dir.file("keep.qvcm")), "old");
    }
}

TEST(CompiledMapFile, EntitiesPastTheFilesLimitAreDroppedWithAWarning)
{
    CompiledMapResource m;
    m.Create(4, 4);
    // Resizing the vector adds 520 default entities directly, more than the 342 AddEntity allows;
    // the save keeps the first 512 and warns about the 8 it drops.
    m.entities.resize(520);
    tolva::console::Capture cap;
    std::vector<uint8_t> bytes = m.SaveToBytes();
    EXPECT_TRUE(cap.contains("WARNING: CompiledMapResource::Save() - The file holds at most 512 entities; dropped the last 8"));
    CompiledMapResource back;
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_EQ(back.entityCount(), 512);
}

TEST(CompiledMapFile, WrongChecksumStillLoads)
{
    CompiledMapResource m = richMap();
    std::vector<uint8_t> bytes = m.SaveToBytes();
    // The checksum sits at bits 236..267: flip one of its bits.
    bytes[240 / 8] ^= 1 << (240 % 8);
    CompiledMapResource back;
    // A checksum mismatch does not fail the load: the value read lands in crc and the tiles come
    // back unchanged.
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_NE(back.crc, m.crc);
    EXPECT_EQ(back.tiles(), m.tiles());
}

// ---------------------------------------------------------------------------------------
// Older layouts, assembled field by field.

using namespace compiledfixture;

TEST(CompiledMapOlderLayouts, EachIsReadFromItsOwnFile)
{
    // One fixture per layout; the "253" and "254" cases carry versions 100 and 101 in their
    // headers but are built by other layout builders than the "100" and "101" cases, so they are
    // read only through the retry that the expected line announces.
    Fixture v100 = fixture100(), v253 = fixture253(), v101 = fixture101(), v254 = fixture254();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const Fixture* expected;
        const char* labelLine;
    } cases[] = {
        {"100", layout100(v100), &v100, nullptr},
        {"253", layoutWide(v253, 100, false), &v253, "Attempting to read as version 253 now..."},
        {"101", layoutWide(v101, 101, true), &v101, nullptr},
        {"254", layoutRanged(v254, 101, false), &v254, "Attempting to read as version 254 now..."},
    };
    for (const Case& c : cases) {
        tolva::console::Capture cap;
        CompiledMapResource m;
        ASSERT_TRUE(loadBytes(m, c.bytes)) << c.what << "\n" << cap.text();
        // The prefix "got: 10" matches the message for both version 100 and version 101.
        EXPECT_TRUE(cap.contains("Map version mismatch (expected: 103, got: 10")) << c.what;
        if (c.labelLine)
            EXPECT_TRUE(cap.contains(c.labelLine)) << c.what << "\n" << cap.text();
        else
            EXPECT_FALSE(cap.contains("Attempting to read as version")) << c.what << "\n" << cap.text();
        // expectFixture compares the loaded map with the fixture it was built from, labelled by
        // the case.
        expectFixture(m, *c.expected, c.what);
        // Only the layout with today's header stores a checksum.
        EXPECT_EQ(m.crc, std::string(c.what) == "254" ? 0x1234u : 0u) << c.what;
    }
}

TEST(CompiledMapOlderLayouts, PropertiesOnlyFromVersion102AndEightBitTilesBefore103)
{
    Fixture f = fixture(4, 2, "#0100");
    // Two entities, with properties given only to the first.
    f.entities = {{3, 1, 1, 5, 6, 7}, {4, 2, 1, 0, 0, 0}};
    f.rects = {{1, 0, 0, 4, 2}};
    std::vector<std::vector<std::pair<std::string, std::string>>> props = {{{"Speed", "3"}, {"Mode", "fast"}}, {}};

    CompiledMapResource m;
    // Written as version 102, the properties are read back, and each gets its hash from the
    // lower-cased name.
    ASSERT_TRUE(loadBytes(m, layoutRanged(f, 102, true, props)));
    expectFixture(m, f, "102");
    ASSERT_EQ(m.entities[0].properties.size(), 2u);
    EXPECT_EQ(m.entities[0].properties[1].name, "Mode");
    EXPECT_EQ(m.entities[0].properties[1].value, "fast");
    EXPECT_EQ(m.entities[0].properties[1].hash, HashPropertyName("mode"));

    CompiledMapResource old;
    // The same fixture written as version 50 also loads, and entity 0 then has no properties.
    ASSERT_TRUE(loadBytes(old, layoutRanged(f, 50, false)));
    expectFixture(old, f, "50");
    EXPECT_TRUE(old.entities[0].properties.empty());
}

TEST(CompiledMapOlderLayouts, NewerVersionsReadAsTheCurrentOne)
{
    std::vector<uint8_t> bytes = richMap().SaveToBytes();
    // Byte 4 is the version; 120 is past the current 103 and is read with the current layout
    // without any message.
    bytes[4] = 120;
    tolva::console::Capture cap;
    CompiledMapResource m;
    ASSERT_TRUE(loadBytes(m, bytes));
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(m.entities, richMap().entities);
}

TEST(CompiledMapOlderLayouts, InternalLabelsStoredInAFileAreRejected)
{
    CompiledMapResource m = richMap();
    std::vector<uint8_t> good = m.SaveToBytes();
    CompiledMapResource target = richMap();
    target.SaveToBytes();   // fills the checksum and the script as a load would
    // 253 and 254 name layouts the loader reaches only by retrying, so in a file's version byte
    // they fail with an error, and the target's tiles and entities must stay as they were before
    // the load.
    for (uint8_t label : {253, 254}) {
        std::vector<uint8_t> bytes = good;
        bytes[4] = label;
        tolva::console::Capture cap;
        CompiledMapResource before = target;
        EXPECT_FALSE(loadBytes(target, bytes));
        EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::Load() - Unknown map version"));
        EXPECT_EQ(target.tiles(), before.tiles());
        EXPECT_EQ(target.entities, before.entities);
    }
}

TEST(CompiledMapLoad, BadMagicAndMissingFilesFailWithTheirMessages)
{
    TempDir dir;
    // "QVCX" differs from the magic in its last letter, so Load stops at the magic and prints
    // exactly one error line ended by CRLF.
    writeBytes(dir.file("bad.qvcm"), "QVCX\x67 and more");
    CompiledMapResource m;
    tolva::console::Capture cap;
    EXPECT_FALSE(m.Load(dir.file("bad.qvcm")));
    EXPECT_EQ(cap.text(), "ERROR: CompiledMapResource::Load() - Invalid magic!\r\n");
    cap.clear();
    // A missing file with no map files beside it.
    EXPECT_FALSE(m.Load(dir.file("Stage/none.qvcm")));
    EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::Load() - Failed to open file \"" + dir.file("Stage/none.qvcm") +
                             "\"\r\n"));
    // checkOnly looks at the magic and version only.
    writeBytes(dir.file("head.qvcm"), "QVCMg");
    EXPECT_TRUE(m.Load(dir.file("head.qvcm"), true));
    EXPECT_FALSE(m.Load(dir.file("head.qvcm"), false));
}

// The bytes written for maps of every tile width, with entities, properties, rectangles and
// scripts, pinned to the digests of a writer known to be right: any change to how the file
// is put together must leave them as they are.
TEST(CompiledMapFile, SavedBytesOfLargeMapsStayTheSame)
{
    struct Case {
        const char* what;
        int w, h;
        uint32_t tileModulo;   // 0: every tile the same
        uint16_t tileBase;
        int entities;
        int rects;
        size_t scriptBytes;
        size_t size;
        const char* digest;
    };
    // The sixteen-bit case carries 65 rectangles, one past the 64 the header holds; the byte-wide
    // case has the odd width of 999.
    const Case cases[] = {
        {"one tile value", 37, 23, 0, 5, 0, 0, 0, 38, "c59167984745ec29"},
        {"byte-wide tiles, odd width", 999, 61, 256, 0, 300, 64, 20000, 88704, "5721ec949c28c225"},
        {"nine-bit tiles from a base", 201, 199, 300, 17, 12, 3, 7, 45286, "419ba6972a0bc34c"},
        {"sixteen-bit tiles", 123, 77, 65536, 0, 1, 65, 1, 19274, "574c77d4800cf458"},
        {"three-bit tiles, one row", 999, 1, 8, 40, 2, 1, 333, 781, "6b095dfa74eb3e5d"},
        {"a grid of 999 x 300", 999, 300, 200, 3, 300, 64, 20000, 327631, "2301ca674271ebba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompiledMapResource m;
        ASSERT_TRUE(m.Create(c.w, c.h));
        // The same seed in every case keeps the tiles fixed; the update wraps in 32 bits and >> 8
        // drops the low bits before the modulo.
        uint32_t seed = 12345;
        for (uint16_t& t : m.tileCells()) {
            seed = seed * 1103515245 + 12345;
            // With tileModulo 0 every tile is tileBase; the nine-bit case gives values 17..316.
            t = uint16_t(c.tileBase + (c.tileModulo ? (seed >> 8) % c.tileModulo : 0));
        }
        for (int i = 0; i < c.entities; ++i) {
            // The second and third arguments are reduced modulo the width and height.
            m.AddEntity(uint16_t(i % 400), uint16_t(i * 3 % c.w), uint16_t(i * 7 % c.h), uint16_t(i * 13),
                        uint32_t(i) * 0x01010101u, uint16_t(i * 31 % 10000));
            // Every third entity from 0 gets a property, and entity 0's value is empty because 0 %
            // 40 is 0.
            if (i % 3 == 0)
                m.SetEntityProperty(i, ("Name" + std::to_string(i)).c_str(), std::string(size_t(i % 40), 'v').c_str());
        }
        for (int z = 0; z < c.rects; ++z)
            m.AddNetGroupRect(uint16_t(z * 5 % 70), uint16_t(z % c.w), uint16_t(z % c.h), uint16_t(1 + z % 9),
                              uint16_t(1 + z % 4));
        std::string script;
        for (size_t i = 0; i < c.scriptBytes; ++i)
            script += char(32 + (i * 7) % 90);
        if (!script.empty())
            m.AppendScript(script.data(), int64_t(script.size()));
        // quiet collects the warnings some cases raise, such as those 65 rectangles, and keeps
        // them out of the test output.
        tolva::console::Capture quiet;
        const std::vector<uint8_t> bytes = m.SaveToBytes();
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(digestHex(digestOf(std::span<const uint8_t>(bytes))), c.digest);
        // The file Save writes holds the same bytes (a large map's checksum goes in last).
        TempDir dir;
        ASSERT_TRUE(m.Save(dir.file("map.qvcm")));
        // readFile gives no value when the file cannot be read, which the next line rejects.
        const std::optional<std::vector<uint8_t>> saved = tolva::fs::readFile(dir.file("map.qvcm"));
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(digestHex(digestOf(std::span<const uint8_t>(*saved))), c.digest);
    }
}

// The grid starts at one bit offset of its first byte and the entities, zones and script
// after it at any: maps of every tile width (one to sixteen bits) with grids whose bits end
// at each offset 0..7 of their last byte, and scripts of odd lengths. The bytes are those
// the file had when the writer was known to be right.
TEST(CompiledMapFile, SavedBytesStayTheSameWhereverTheFieldsStart)
{
    struct Case {
        int w, h;
        int tileBits;
        int entities;
        size_t scriptBytes;
        size_t size;
        const char* digest;
    };
    const Case cases[] = {
        {1, 9, 1, 0, 1, 37, "d396c8faa9d7ab31"},
        {3, 1, 1, 1, 3, 57, "434517888f084513"},
        {5, 3, 1, 2, 7, 85, "841ce4bf9db61e8f"},
        {7, 1, 1, 0, 9, 45, "67678c2c49b41c9d"},
        {2, 1, 2, 1, 11, 65, "4179fb992adcdd98"},
        {3, 3, 2, 0, 13, 50, "a039fb683d9d59cc"},
        {1, 2, 3, 3, 15, 114, "cf6fa41108e94a44"},
        {3, 1, 3, 0, 17, 53, "ec1fc65aa67b4625"},
        {5, 1, 3, 1, 1, 57, "0c6b7347a7a45e75"},
        {7, 1, 3, 2, 3, 81, "32cb5fef49550245"},
        {1, 3, 4, 0, 5, 41, "9be07ff5713e9f4a"},
        {5, 5, 5, 4, 7, 148, "60489a519fb6af2d"},
        {3, 7, 6, 0, 9, 60, "6ffe42aaf40ed6f0"},
        {9, 9, 7, 1, 31, 158, "bfd5e27af6f34b5e"},
        {2, 1, 8, 0, 1, 38, "01777634b87e439e"},
        {13, 11, 8, 2, 33, 254, "b8fd20cc857c7955"},
        {17, 3, 9, 1, 3, 116, "5370efd53e4b1c5e"},
        {11, 5, 10, 0, 5, 110, "9b763f4947cb220c"},
        {3, 3, 11, 3, 7, 119, "52de811654f6a174"},
        {7, 5, 12, 1, 9, 117, "3ea67888f76ddd3d"},
        {29, 31, 13, 5, 255, 1873, "e17376479d19a73b"},
        {5, 1, 14, 0, 11, 55, "89793533e8100773"},
        {9, 7, 15, 2, 13, 209, "baaeb2e64da2ced0"},
        {3, 5, 16, 1, 65, 150, "a75f6c1191a4cef5"},
        {101, 37, 8, 7, 1001, 4960, "d5324c3673108dec"},
        {99, 41, 11, 9, 333, 6207, "e39750ec18d9e464"},
        {64, 33, 5, 3, 77, 1502, "d93e1b001f09f7fa"},
    };
    bool gridEnds[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " tiles of " << c.tileBits << " bits, "
                                        << c.entities << " entities, " << c.scriptBytes << " script bytes");
        CompiledMapResource m;
        ASSERT_TRUE(m.Create(c.w, c.h));
        // The lowest and the highest value of the width, and others between.
        const uint32_t span = (1u << c.tileBits) - 1;
        // With 16 bits the base must be 0, since 0 + 65535 already fills a uint16_t; narrower
        // widths start at 3, so the values do not begin at zero.
        const uint32_t base = c.tileBits < 16 ? 3 : 0;
        uint32_t seed = 777;
        for (uint16_t& t : m.tileCells()) {
            seed = seed * 1103515245 + 12345;
            t = uint16_t(base + (seed >> 9) % (span + 1));
        }
        // Forcing the first cell to base and the last to base + span makes the range exactly span
        // + 1 values, e.g. 32 for 5 bits, so each tile takes exactly tileBits bits.
        m.tileCells()[0] = uint16_t(base);
        m.tileCells()[m.tileCells().size() - 1] = uint16_t(base + span);
        for (int i = 0; i < c.entities; ++i) {
            m.AddEntity(uint16_t(i * 41 % 400), uint16_t(i % c.w), uint16_t(i % c.h), uint16_t(i * 7),
                        uint32_t(i) * 0x00F0F0F1u, uint16_t(i * 13 % 10000));
            // Each entity gets one property whose value is 2i + 1 characters long, so the field
            // lengths vary from entity to entity.
            m.SetEntityProperty(i, ('P' + std::to_string(i)).c_str(), std::string(size_t(2 * i + 1), 'q').c_str());
        }
        m.AddNetGroupRect(uint16_t(c.tileBits), 0, 0, uint16_t(c.w), uint16_t(c.h));
        std::string script;
        for (size_t i = 0; i < c.scriptBytes; ++i)
            script += char(33 + (i * 11) % 91);
        m.AppendScript(script.data(), int64_t(script.size()));
        // Records at which bit of its last byte the grid ends: 1 x 9 tiles of 1 bit are 9 bits,
        // ending at offset 1; 3 x 3 tiles of 2 bits are 18 bits, offset 2.
        gridEnds[size_t(c.w) * size_t(c.h) * size_t(c.tileBits) % 8] = true;
        const std::vector<uint8_t> bytes = m.SaveToBytes();
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(digestHex(digestOf(std::span<const uint8_t>(bytes))), c.digest);
        CompiledMapResource back;
        ASSERT_TRUE(loadBytes(back, bytes));
        EXPECT_TRUE(std::ranges::equal(back.tileCells(), m.tileCells()));
    }
    // Some case must reach each offset 0..7, so a change to the table cannot lose that coverage
    // unnoticed.
    for (int offset = 0; offset < 8; ++offset)
        EXPECT_TRUE(gridEnds[offset]) << "no case ends its grid at bit " << offset;
}

// Entity properties are held at some 72 bytes each, and an empty one takes 18 bits of the
// file: a file of more than a compiled map holds is refused before it takes the memory, and
// a map object of more is not written.
TEST(CompiledMapFile, MorePropertiesThanAMapHoldsAreRefused)
{
    constexpr size_t kMost = CompiledMapResource::kMaxProperties;
    for (const size_t properties : {kMost, kMost + 1}) {
        compiledfixture::Fixture f = compiledfixture::fixture(3, 2, "#0001\r\n<END");
        f.entities.resize(2);
        f.rects = {{0, 0, 0, 3, 2}};
        std::vector<std::vector<std::pair<std::string, std::string>>> props(2);
        // Entity 0 gets properties - 1 empty pairs and entity 1 one more, so the total is exactly
        // kMost or kMost + 1.
        props[0].assign(properties - 1, {"", ""});
        props[1] = {{"Speed", "12"}};
        // Written as version 102, the first version that stores properties.
        const std::vector<uint8_t> bytes = compiledfixture::layoutRanged(f, 102, true, props);
        CompiledMapResource m;
        tolva::console::Capture cap;
        if (properties == kMost) {
            ASSERT_TRUE(loadBytes(m, bytes)) << cap.text();
            ASSERT_EQ(m.entities.size(), 2u);
            EXPECT_EQ(m.entities[0].properties.size(), kMost - 1);
            ASSERT_EQ(m.entities[1].properties.size(), 1u);
            EXPECT_EQ(m.entities[1].properties[0].value, "12");
            // At exactly the limit the loaded map can also be saved again.
            EXPECT_FALSE(m.SaveToBytes().empty());
            // One more on the map object, and it is not written.
            m.SetEntityProperty(1, "Another", "1");
            cap.clear();
            // An empty vector is how SaveToBytes reports the refusal.
            EXPECT_TRUE(m.SaveToBytes().empty());
            EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::Save() - The entities carry " +
                                     std::to_string(kMost + 1) + " properties; a compiled map holds at most " +
                                     std::to_string(kMost)))
                << cap.text();
        } else {
            // One past the limit fails the load, and no entities are left on the object.
            EXPECT_FALSE(loadBytes(m, bytes));
            EXPECT_TRUE(cap.contains("its entities carry more than " + std::to_string(kMost) + " properties"))
                << cap.text();
            EXPECT_TRUE(m.entities.empty());
        }
    }
}

// The largest compiled map a compile writes is under 26 MiB: a file past the kind's limit is
// refused by its size, unread.
TEST(CompiledMapLoad, AFilePastTheLimitIsRefusedForItsSize)
{
    TempDir dir;
    const uint64_t limit = tolva::fs::sizeLimit(tolva::fs::FileKind::CompiledMap).maxBytes;
    // 32ull << 20 is 33,554,432 bytes, that is 32 MiB.
    EXPECT_EQ(limit, 32ull << 20);
    const std::string path = dir.file("big.qvcm");
    writeBytes(path, "QVCMg");
    // resize_file pads the 5-byte header with zeros to one byte past the limit; the load must fail
    // on the size alone and print the shared message for it.
    std::filesystem::resize_file(path, limit + 1);
    CompiledMapResource m;
    tolva::console::Capture cap;
    EXPECT_FALSE(m.Load(path));
    EXPECT_TRUE(cap.contains(tolva::fs::tooLargeMessage(path, tolva::fs::FileKind::CompiledMap, limit + 1)))
        << cap.text();
}
