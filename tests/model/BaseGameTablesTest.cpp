/*
 * Tests the readers for the fixed-size stage, mrmap and music tables, and the registration of a
 * row's pictures, maps and music names into a ModConfigResource. It also covers merging NPC table
 * rows into NPC records and building a whole mod with CreateFromMod. The helpers in the anonymous
 * namespace build byte images in memory by copying names into zero-filled fields at fixed offsets,
 * so each parse can be checked field by field. Several tests run the same input two ways and
 * require equal results and equal logs: each picture looked up on disk or one listing per folder,
 * and a linear name search or a MusicNameIndex. The CreateFromMod fixture writes a sample game
 * folder and makes it the current folder, because the base mod is loaded from its relative "data"
 * folder; the old current folder is restored afterwards.
 */
#include "model/BaseGameTables.h"
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
// Copies the text without a terminating zero, so a name shorter than its field ends only because
// the row was zero-filled first. The caller must keep at + text.size() within bytes.
void putText(std::string& bytes, size_t at, const std::string& text) { std::memcpy(&bytes[at], text.data(), text.size()); }

// Builds one stage.tbl row of kStageTblRowSize bytes (229, since two rows plus one byte make 459).
// The text fields are 32 bytes each, except that the scroll type and the boss id are single bytes
// written at 64 and 164.
std::string stageRow(const std::string& tileset, const std::string& file, int scroll, const std::string& bk,
                     const std::string& s1, const std::string& s2, int boss, const std::string& caption)
{
    std::string row(kStageTblRowSize, '\0');
    putText(row, 0, tileset);
    putText(row, 32, file);
    row[64] = static_cast<char>(scroll);
    row[65] = 0x7F;   // the upper bytes of the scroll type are not used
    putText(row, 68, bk);
    putText(row, 100, s1);
    putText(row, 132, s2);
    row[164] = static_cast<char>(boss);
    // The 32 bytes from 165 hold filler that the parser must skip, so this text must not appear in
    // any parsed field.
    putText(row, 165, "not read");
    // The caption runs from 197 to the row's end at 229, which makes it a 32-byte field.
    putText(row, 197, caption);
    return row;
}

// Builds one mrmap.bin row: 16-byte names, one byte each for the scroll type (32) and the boss
// (81), and a caption from 82 to the row's end. The row is 116 bytes, as the offset check 4 + 116
// below confirms, so the caption has 34 bytes.
std::string mrmapRow(const std::string& tileset, const std::string& file, int scroll, const std::string& bk,
                     const std::string& s1, const std::string& s2, int boss, const std::string& caption)
{
    std::string row(kMrmapRowSize, '\0');
    putText(row, 0, tileset);
    putText(row, 16, file);
    row[32] = static_cast<char>(scroll);
    putText(row, 33, bk);
    putText(row, 49, s1);
    putText(row, 65, s2);
    row[81] = static_cast<char>(boss);
    putText(row, 82, caption);
    return row;
}

// Prefixes the rows with the declared row count as 4 bytes, least significant first. A count of 2
// becomes 02 00 00 00, and 0xFFFFFFFF becomes four 0xFF bytes.
std::string mrmapFile(uint32_t count, const std::string& rows)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(count >> (8 * i));
    return out + rows;
}

// Views the string's bytes without copying, so the span is valid only while the string lives.
// Passing a temporary works because it lasts until the end of the full expression.
std::span<const uint8_t> bytesOf(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }
} // namespace

TEST(BaseGameTables, StageTableRowsAndTheRemainder)
{
    std::string file = stageRow("Cave", "Cave1", 3, "bkBlue", "Bat", "Crab", 2, "First Cave") +
                       stageRow("Sand", "Sand1", 1, "bk", "", "", 0, "Sand Zone") + "x";
    // 2 × 229 + 1: the trailing byte is too short to be a row and must be ignored.
    ASSERT_EQ(file.size(), 459u);
    std::vector<StageTableRow> rows = ParseStageTable(bytesOf(file));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].offset, 0u);
    EXPECT_EQ(rows[0].tileset, "Cave");
    EXPECT_EQ(rows[0].file, "Cave1");
    EXPECT_EQ(rows[0].scrollType, 3);
    EXPECT_EQ(rows[0].background, "bkBlue");
    EXPECT_EQ(StageBackgroundName(rows[0]), "Blue");
    EXPECT_EQ(rows[0].spritesheet1, "Bat");
    EXPECT_EQ(rows[0].spritesheet2, "Crab");
    EXPECT_EQ(rows[0].boss, 2);
    EXPECT_EQ(rows[0].caption, "First Cave");
    EXPECT_EQ(rows[1].offset, 229u);
    EXPECT_EQ(StageBackgroundName(rows[1]), "bk");   // shorter than three: kept as it is
    // One byte short of a full row yields no rows at all, not a partial row.
    EXPECT_TRUE(ParseStageTable(bytesOf(std::string(228, 'a'))).empty());
}

TEST(BaseGameTables, MrmapCountIsBoundedByTheData)
{
    const std::string two = mrmapRow("Cave", "Cave1", 4, "bkBlue", "Bat", "Crab", 1, "First") +
                            mrmapRow("Sand", "Sand1", 0, "bkRed", "Cat", "", 0, "Second");
    struct Case {
        uint32_t count;
        std::string rows;
        size_t expected;
    } cases[] = {{2, two, 2}, {1, two, 1}, {0xFFFFFFFF, two, 2}, {3, two + std::string(50, '\0'), 2}, {0, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        uint32_t declared = 0;
        std::vector<StageTableRow> rows = ParseMrmapBin(bytesOf(mrmapFile(c.count, c.rows)), &declared);
        // The out-parameter reports the raw header value even when fewer rows are read.
        EXPECT_EQ(declared, c.count);
        ASSERT_EQ(rows.size(), c.expected);
        if (c.expected == 2) {
            // The second row starts after the 4-byte count and one 116-byte row.
            EXPECT_EQ(rows[1].offset, 4u + 116u);
            EXPECT_EQ(rows[1].caption, "Second");
            EXPECT_EQ(rows[0].scrollType, 4);
            EXPECT_EQ(rows[0].boss, 1);
        }
    }
    // Two bytes cannot even hold the count, so parsing yields nothing rather than reading past the
    // data.
    EXPECT_TRUE(ParseMrmapBin(bytesOf("ab")).empty());
    // A field filled to its end has no zero byte: the whole field is the name.
    std::vector<StageTableRow> full = ParseMrmapBin(bytesOf(mrmapFile(1, mrmapRow(std::string(16, 'T'), "F", 0, "", "", "", 0, std::string(34, 'C')))));
    // The tileset uses all 16 of its bytes and the caption all 34, with no zero byte inside either
    // field.
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].tileset, std::string(16, 'T'));
    EXPECT_EQ(full[0].caption, std::string(34, 'C'));
}

TEST(BaseGameTables, MusicTableNames)
{
    // Music names are 16-byte fields; 53 bytes give three whole entries, and the last 5 bytes are
    // dropped.
    std::string file(16 * 3 + 5, '\0');
    putText(file, 0, "Theme");
    putText(file, 16, std::string(16, 'L'));
    std::vector<std::string> names = ParseMusicTable(bytesOf(file));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Theme");
    EXPECT_EQ(names[1], std::string(16, 'L'));
    // An all-zero field still counts as an entry, and its name is empty.
    EXPECT_EQ(names[2], "");
}

namespace {
// A mod folder holding the pictures of some resources.
struct RegistrationTest : ::testing::Test {
    TempDir dir;
    ModConfigResource mod;
    void SetUp() override
    {
        // Registration looks for pictures under mod.path, so each test works in its own temporary
        // folder.
        mod.path = dir.path();
        std::filesystem::create_directories(dir.file("Stage"));
        std::filesystem::create_directories(dir.file("Npc"));
        // The fixture provides pictures only for background Blue, tileset Cave and spritesheets
        // Bat and Crab; every other name in the tests is missing on disk.
        for (const char* f : {"bkBlue.png", "Stage/PrtCave.png", "Npc/NpcBat.png", "Npc/NpcCrab.png"})
            writeBytes(dir.file(f), "x");
    }
    // Returns only the lines given to the log callback. Console output is captured so that it
    // neither shows nor enters the comparison.
    std::string registerRow(const StageTableRow& row)
    {
        std::string log;
        console::Capture quiet;
        RegisterStageRow(mod, row, [&](const std::string& line) { log += line; });
        return log;
    }
};
} // namespace

TEST_F(RegistrationTest, RegistersResourcesOnceAndTheMapEveryTime)
{
    // Builds the row through the real parser, so background "bkBlue" arrives with its "bk" prefix.
    StageTableRow row = ParseStageTable(bytesOf(stageRow("Cave", "Cave1", 3, "bkBlue", "Bat", "Crab", 2, "First Cave")))[0];
    EXPECT_EQ(registerRow(row), "  > Registering background \"Blue\"...\r\n"
                                "  > Registering tileset \"Cave\"...\r\n"
                                "  > Registering spritesheet \"Bat\"...\r\n"
                                "  > Registering spritesheet \"Crab\"...\r\n"
                                "  > Registering stage \"First Cave\" (Cave1)\r\n");
    // A second registration skips each picture already known, but appends the map again.
    EXPECT_EQ(registerRow(row), "  > Skipping background \"Blue\" (already registered)\r\n"
                                "  > Skipping tileset \"Cave\" (already registered)\r\n"
                                "  > Skipping spritesheet \"Bat\" (already registered)\r\n"
                                "  > Skipping spritesheet \"Crab\" (already registered)\r\n"
                                "  > Registering stage \"First Cave\" (Cave1)\r\n");
    // Two maps from the two calls, but only one background, because the duplicate was skipped.
    ASSERT_EQ(mod.maps.size(), 2u);
    EXPECT_EQ(mod.backgrounds.size(), 1u);
    EXPECT_STREQ(mod.maps[1].file, "Cave1");
    EXPECT_STREQ(mod.maps[1].caption, "First Cave");
    EXPECT_EQ(mod.maps[1].scrollType, 3);
    EXPECT_EQ(mod.maps[1].bossFightId, 2);
    // The map stores an index into the background list, and that index resolves back to the name
    // without its prefix.
    EXPECT_STREQ(mod.backgroundName(mod.maps[1].background), "Blue");
}

TEST_F(RegistrationTest, MissingPicturesAndShortBackgroundNames)
{
    // "Gone" has no picture, "bk" is too short to name a background, and "../x" is a name that
    // fails while Bat exists.
    StageTableRow row = ParseStageTable(bytesOf(stageRow("Gone", "Sand1", 0, "bk", "Bat", "../x", 0, "Sand")))[0];
    const std::string log = registerRow(row);
    // No line is logged for the background at all, unlike the missing tileset and spritesheet,
    // which are announced and then reported as failed.
    EXPECT_EQ(log, "  > Registering tileset \"Gone\"...\r\n"
                   "    > Failed!\r\n"
                   "  > Registering spritesheet \"Bat\"...\r\n"
                   "  > Registering spritesheet \"../x\"...\r\n"
                   "    > Failed!\r\n"
                   "  > Registering stage \"Sand\" (Sand1)\r\n");
    ASSERT_EQ(mod.maps.size(), 1u);   // the map is registered all the same
    // A failed picture is not added to its list.
    EXPECT_EQ(mod.tilesets.size(), 0u);
}

// Rows registered while the pictures are looked for in one listing of each folder give what
// registering them one by one gives, looking at the disk for each: the same names and maps
// in the same order, the same log and console lines. The rows name pictures in other letter
// cases, missing ones, names given again, names cut to their field, unsafe names, empty
// names that fall back to "0", a folder spelled otherwise on the disk and a folder that is
// a picture's name.
TEST_F(RegistrationTest, RowsRegisteredThroughOneListingOfEachFolderAreTheRowsRegisteredOneByOne)
{
    // The folder's letter case now differs from the "Npc" spelling used in the expected console
    // message below.
    std::filesystem::rename(dir.file("Npc"), dir.file("npc"));
    // This directory carries a picture's name, so a lookup must not accept it as the picture.
    std::filesystem::create_directories(dir.file("Stage/PrtHall.png"));
    // Npc0.png and Prt0.png are the pictures that empty names fall back to. PRTSAND.PNG differs
    // from its name only in letter case, and bkLongNameOfFifte.png is a background name cut to its
    // field.
    for (const char* f : {"npc/Npc0.png", "Stage/PRTSAND.PNG", "bkLongNameOfFifte.png", "Stage/Prt0.png"})
        writeBytes(dir.file(f), "x");
    struct Row {
        const char *tileset, *background, *sheet1, *sheet2;
    } rows[] = {
        {"cave", "bkBLUE", "bat", "CRAB"},
        {"CAVE", "bkblue", "Bat", "Gone"},
        {"Gone", "bkNone", "", ""},
        {"Gone", "bkNone", "Gone", "Gone"},
        {"Hall", "bk", "../x", "bAT"},
        {"hall", "bkLongNameOfFifteenAndMore", "", "Crab"},
        {"SAND", "bkLONGNAMEOFFIFTE", "npc", "0"},
        {"sand", "", "", ""},
        {"", "bkblue", "Missing", ""},
    };
    // Joins, for every row, the value RegisterStageRow returns, its log lines and the console
    // text, so the two runs are compared on all their output at once.
    const auto registerAll = [&](ModConfigResource& into) {
        std::string lines;
        console::Capture out;
        for (size_t i = 0; i < std::size(rows); ++i) {
            StageTableRow row;
            // Offsets are those the rows would have in a stage table, in case the log or console
            // mention them.
            row.offset = static_cast<uint32_t>(i * kStageTblRowSize);
            row.tileset = rows[i].tileset;
            row.background = rows[i].background;
            row.spritesheet1 = rows[i].sheet1;
            row.spritesheet2 = rows[i].sheet2;
            row.file = "Map" + std::to_string(i);
            row.caption = "Caption " + std::to_string(i);
            lines += std::to_string(RegisterStageRow(into, row, [&](const std::string& line) { lines += line; }));
        }
        return lines + out.text();
    };
    ModConfigResource oneByOne;
    oneByOne.path = dir.path();
    const std::string expected = registerAll(oneByOne);
    ModConfigResource listed;
    listed.path = dir.path();
    std::string got;
    {
        // While this scope lives, picture lookups use one listing per folder instead of asking the
        // disk for each picture. Registering inside the braces ends the scope before the
        // comparison.
        PictureLookupScope pictures;
        got = registerAll(listed);
    }
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(listed.backgrounds == oneByOne.backgrounds);
    EXPECT_TRUE(listed.tilesets == oneByOne.tilesets);
    EXPECT_TRUE(listed.spritesheets == oneByOne.spritesheets);
    EXPECT_TRUE(listed.maps == oneByOne.maps);
    // The cases are what they are meant to be.
    EXPECT_EQ(oneByOne.tilesets.size(), 3u);      // cave, SAND, and "0" for the rows whose tileset is missing
    EXPECT_EQ(oneByOne.spritesheets.size(), 3u);  // bat, CRAB, "0"
    EXPECT_EQ(oneByOne.backgrounds.size(), 2u);   // BLUE, LongNameOfFifte
    // The message spells the folder as "Npc" although it is "npc" on disk, so the listed run must
    // produce the same spelling.
    EXPECT_NE(expected.find("NPC Spritesheet \"" + dir.path() + "/Npc/NpcGone.png\" does not exist."),
              std::string::npos)
        << expected;
}

TEST_F(RegistrationTest, MusicNamesAreRegisteredOnce)
{
    std::string log;
    auto write = [&](const std::string& line) { log += line; };
    // The return value is the music entry's index; "theme" matches "Theme" regardless of case and
    // returns the existing index 0.
    EXPECT_EQ(RegisterMusicName(mod, "Theme", 0, write), 0);
    EXPECT_EQ(RegisterMusicName(mod, "theme", 0, write), 0);
    EXPECT_EQ(log, "  > Registering music file \"Theme\"...\r\n"
                   "  > Skipping music file \"theme\" (already registered)\r\n");
    EXPECT_EQ(mod.music.size(), 1u);
    // Only the first call added an entry, with the type given to it.
    EXPECT_EQ(mod.music[0].type, 0);
}

// Registering many names through an index answers as the list's own search does: letter
// case (A-Z) aside, cut to the field's 15 characters, the first of equal names found, and
// still so after the index has grown many times.
TEST(BaseGameTables, MusicNamesRegisteredThroughAnIndexMatchTheListsOwnSearch)
{
    ModConfigResource plain, indexed;
    for (ModConfigResource* mod : {&plain, &indexed}) {
        // Names already in the mod, two of them equal but for their case.
        mod->AddMusic("Theme", 2);
        // The copy renamed to "THEME" creates two entries equal but for case; a search must return
        // the first one, index 0.
        mod->music.push_back(mod->music[0]);
        std::snprintf(mod->music[1].name, sizeof mod->music[1].name, "THEME");
        // \xE9 lies outside A–Z, so only ASCII letters are folded. "cave\xE9" matches this name,
        // but "CAVE\xC9" does not and is added.
        mod->AddMusic("Cave\xE9", 1);
    }
    // The index is built from the mod's list as it is now. Later calls receive it and must keep it
    // current as names are added.
    MusicNameIndex index(indexed);
    std::vector<std::string> names = {"theme", "THEME", "Cave\xE9", "cave\xE9", "CAVE\xC9", "",  "",
                                      "A very long name indeed", "A very long nameX", "a very long NAME",
                                      "Zzz", "zzZ"};
    // 1700 distinct stems; the second use of a stem differs only in the case of its suffix (i = 0
    // gives "Song0b", i = 1700 gives "Song0B"), so it is skipped. The first 1700 additions make
    // the index grow many times.
    for (int i = 0; i < 3000; ++i)
        names.push_back("Song" + std::to_string(i % 1700) + (i % 3 == 0 ? "b" : "B"));
    std::string plainLog, indexedLog;
    for (const std::string& name : names) {
        const int a = RegisterMusicName(plain, name, 0, [&](const std::string& l) { plainLog += l; });
        const int b = RegisterMusicName(indexed, name, 0, [&](const std::string& l) { indexedLog += l; }, &index);
        ASSERT_EQ(a, b) << name;
    }
    EXPECT_EQ(plainLog, indexedLog);
    EXPECT_EQ(plain.music, indexed.music);
    // 3 starting entries, plus "CAVE\xC9", one empty name (the second "" is a duplicate), one for
    // the three long names that agree in their first 15 characters, one for Zzz/zzZ, and the 1700
    // stems.
    EXPECT_EQ(indexed.music.size(), 3u + 1 + 1 + 2 + 1700);
    for (const QVMOD_MUSIC_STRUCT& entry : indexed.music)
        EXPECT_EQ(index.find(entry.name), indexed.FindMusic(entry.name)) << entry.name;
    EXPECT_EQ(index.find("nothing"), -1);
}

// A table's rows read one by one are the rows parsed whole.
TEST(BaseGameTables, RowsReadOneByOneAreTheRowsParsedWhole)
{
    std::string stage = stageRow("Cave", "Cave1", 3, "bkBlue", "Bat", "Crab", 2, "First Cave") +
                        stageRow("Sand", "Sand1", 1, "bkRed", "", "Ant", 0, "Sand Zone") + "rest";
    const std::vector<StageTableRow> whole = ParseStageTable(bytesOf(stage));
    // "rest" is shorter than a row and is not counted.
    ASSERT_EQ(StageTableRowCount(bytesOf(stage)), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const StageTableRow row = StageTableRowAt(bytesOf(stage), i);
        EXPECT_EQ(row.offset, whole[i].offset);
        EXPECT_EQ(row.caption, whole[i].caption);
        EXPECT_EQ(row.spritesheet2, whole[i].spritesheet2);
        EXPECT_EQ(row.scrollType, whole[i].scrollType);
    }
    const std::string mrmap = mrmapFile(5, mrmapRow("T", "F1", 2, "bkX", "S", "S2", 1, "One") +
                                               mrmapRow("U", "F2", 0, "", "", "", 0, "Two"));
    uint32_t declared = 0;
    // Five rows declared but only two present: the count follows the data, while the declared
    // value is still reported.
    ASSERT_EQ(MrmapRowCount(bytesOf(mrmap), &declared), 2u);
    EXPECT_EQ(declared, 5u);
    EXPECT_EQ(MrmapRowAt(bytesOf(mrmap), 1).file, "F2");
    EXPECT_EQ(MrmapRowAt(bytesOf(mrmap), 0).background, ParseMrmapBin(bytesOf(mrmap))[0].background);
    std::string music(40, '\0');
    putText(music, 16, "Boss");
    // 40 bytes hold two whole 16-byte names, and the last 8 bytes are dropped.
    ASSERT_EQ(MusicTableRowCount(bytesOf(music)), 2u);
    EXPECT_EQ(MusicTableNameAt(bytesOf(music), 1), "Boss");
    EXPECT_EQ(MusicTableNameAt(bytesOf(music), 0), "");
}

TEST(BaseGameTables, NpcRowsUpdateRecordsAndAppendUnnamedOnes)
{
    NpcNameTable table(ModConfigResource{});
    // Three table rows against one existing record, so two records must be appended.
    table.tblCount = 3;
    table.rows[0].life = 9;
    table.rows[0].hitBox = {1, 2, 3, 4};
    table.rows[0].viewBox = {5, 6, 7, 8};
    table.rows[0].dirtyNodes = 0xABC;
    table.rows[2].size = 2;
    table.rows[2].damage = -5;
    std::vector<QVMOD_NPC_STRUCT> records(1);
    std::strcpy(records[0].name, "Kept");
    records[0].spriteRight = 77;
    ApplyNpcTableRows(records, table);
    // The record list is grown to the table's row count.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].name, "Kept");
    // The name and sprite fields come from the existing record, not from the table row.
    EXPECT_EQ(records[0].spriteRight, 77);
    EXPECT_EQ(records[0].life, 9);
    EXPECT_EQ(records[0].dirtyNodes, GetDefaultNpc(0)->dirtyNodes);   // masks of built-in types
    EXPECT_EQ(records[0].hitBoxLeft, 1);
    EXPECT_EQ(records[0].hitBoxTop, 2);
    EXPECT_EQ(records[0].hitBoxRight, 3);
    EXPECT_EQ(records[0].hitBoxBottom, 4);
    EXPECT_EQ(records[0].displayBoxLeft, 5);
    EXPECT_EQ(records[0].displayBoxBottom, 8);
    // Appended records are named by their index.
    EXPECT_STREQ(records[2].name, "Unnamed 2");
    // The row's size fills deathGraphic and its damage fills attack.
    EXPECT_EQ(records[2].deathGraphic, 2);
    EXPECT_EQ(records[2].attack, -5);

    // Past the built-in types the masks come from the rows.
    table.tblCount = 410;
    table.rows[409].transmitNodes = 0x55;
    ApplyNpcTableRows(records, table);
    ASSERT_EQ(records.size(), 410u);
    // The earlier records stay in place and only the missing ones are appended.
    EXPECT_EQ(records[409].transmitNodes, 0x55u);
}

namespace {
// A small game folder with a classic mod folder beside its data.
struct CreateFromModTest : ::testing::Test {
    TempDir dir;
    // Captured at construction, before SetUp changes the current folder, so that TearDown can
    // restore it.
    std::string savedCwd = fs::currentFolder();
    void SetUp() override
    {
        SampleFolderOptions small;
        // A reduced sample folder, which still contains the "data" folder that CreateFromMod loads
        // as its base.
        small.full = false;
        ASSERT_TRUE(WriteSampleFolder(dir.path(), small));
        fs::setCurrentFolder(dir.path());
        std::filesystem::create_directories(dir.file("Classic/Stage"));
        writeBytes(dir.file("Classic/Stage/PrtCave.png"), "x");
        // Two 16-byte music names, Theme and Boss; the classic folder has no map table until a
        // test writes one.
        std::string music(32, '\0');
        putText(music, 0, "Theme");
        putText(music, 16, "Boss");
        writeBytes(dir.file("Classic/music.tbl"), music);
    }
    // Restores the current folder so that later tests do not resolve relative paths inside this
    // temporary folder.
    void TearDown() override { fs::setCurrentFolder(savedCwd); }
};
} // namespace

TEST_F(CreateFromModTest, BuildsTheModFromTheFolderTables)
{
    // Two stage rows that must be ignored, because mrmap.bin also exists.
    writeBytes(dir.file("Classic/stage.tbl"), stageRow("Cave", "Cave1", 1, "bkX", "", "", 0, "First") +
                                                  stageRow("Cave", "Cave2", 2, "", "", "", 3, "Second"));
    // mrmap.bin wins over stage.tbl.
    writeBytes(dir.file("Classic/mrmap.bin"), mrmapFile(1, mrmapRow("Cave", "Only", 0, "", "", "", 0, "Only Map")));
    NpcTblRecord rows[2]{};
    rows[1].life = 33;
    // The NPC table is written through the library's own writer, so that reading it back tests
    // CreateFromMod and not the layout.
    std::vector<uint8_t> npc = tolva::model::WriteNpcTblFile(rows, 2);
    writeBytes(dir.file("Classic/npc.tbl"), std::string(npc.begin(), npc.end()));

    ModConfigResource mod;
    console::Capture out;
    // Output is captured so that the added-map line can be checked.
    ASSERT_TRUE(mod.CreateFromMod(dir.file("Classic")));
    EXPECT_TRUE(out.contains("Added map \"Only Map\" (Only)!"));
    EXPECT_STREQ(mod.author, "Unknown");
    EXPECT_STREQ(mod.title, "Classic");
    EXPECT_EQ(mod.path, dir.file("Classic"));
    EXPECT_EQ(mod.isRelease, 1);
    EXPECT_EQ(mod.saveSlotCount, 30);
    EXPECT_TRUE(mod.allowCarryingPlayers && mod.allowSpecialMove && mod.allowFishing);
    EXPECT_EQ(mod.startMap, 1);
    EXPECT_EQ(mod.startEvent, 200);
    EXPECT_EQ(mod.startHp, 3);
    EXPECT_EQ(mod.startMaxHp, 3);
    ASSERT_EQ(mod.maps.size(), 1u);
    EXPECT_STREQ(mod.maps[0].file, "Only");
    ASSERT_EQ(mod.tilesets.size(), 1u);
    // The only map has an empty background and no spritesheets, so only its tileset is registered.
    EXPECT_EQ(mod.backgrounds.size(), 0u);
    EXPECT_EQ(mod.spritesheets.size(), 0u);
    // At least two, because the base mod's music list comes first and the table's names join it.
    ASSERT_GE(mod.music.size(), 2u);
    EXPECT_GE(mod.FindMusic("Theme"), 0);
    // Names from music.tbl are registered with MUSIC_TYPE_BRELODY.
    EXPECT_EQ(mod.music[static_cast<size_t>(mod.FindMusic("Boss"))].type, MUSIC_TYPE_BRELODY);
    ASSERT_EQ(mod.npcs.size(), 2u);
    EXPECT_EQ(mod.npcs[1].life, 33);
}

// The music table's names join the base mod's list as registering each one by one would
// join them: a name the list has in any letter case, or has cut to its field, is not added
// again.
TEST_F(CreateFromModTest, MusicNamesJoinTheListAsRegisteringEachWould)
{
    writeBytes(dir.file("Classic/stage.tbl"), stageRow("Cave", "Cave1", 1, "", "", "", 0, "First"));
    // Seven 16-byte names. "ABCDEFGHIJKLMNOP" fills its field with no zero byte, and
    // "abcdefghijklmnoQ" agrees with it, case aside, in the first 15 characters.
    std::string music(16 * 7, '\0');
    const char* names[] = {"Theme", "THEME", "Boss", "ABCDEFGHIJKLMNOP", "abcdefghijklmnoQ", "boss", "New"};
    for (size_t i = 0; i < std::size(names); ++i)
        putText(music, 16 * i, names[i]);
    writeBytes(dir.file("Classic/music.tbl"), music);
    ModConfigResource expected;
    // The base mod loaded from the fixture's data folder is the same starting list that
    // CreateFromMod begins with.
    ASSERT_TRUE(expected.Load("data", false, true, false));
    for (const char* name : names)
        RegisterMusicName(expected, name, MUSIC_TYPE_BRELODY, {});
    ModConfigResource mod;
    console::Capture out;
    ASSERT_TRUE(mod.CreateFromMod(dir.file("Classic")));
    ASSERT_EQ(mod.music.size(), expected.music.size());
    for (size_t i = 0; i < mod.music.size(); ++i) {
        EXPECT_STREQ(mod.music[i].name, expected.music[i].name) << i;
        EXPECT_EQ(mod.music[i].type, expected.music[i].type) << i;
    }
    // The 16-letter name is found under its first 15 letters.
    EXPECT_GE(mod.FindMusic("ABCDEFGHIJKLMNO"), 0);
}

TEST_F(CreateFromModTest, FailuresLeaveTheObjectAsItWas)
{
    ModConfigResource mod;
    mod.path = "untouched";
    {
        console::Capture out;
        // The fixture writes neither stage.tbl nor mrmap.bin.
        EXPECT_FALSE(mod.CreateFromMod(dir.file("Classic")));   // no map table
        EXPECT_TRUE(out.contains("ERROR: ModConfigResource::CreateFromMod() - Unable to create qvmod (No compatible "
                                 "stage resources found)"));
    }
    EXPECT_EQ(mod.path, "untouched");
    writeBytes(dir.file("Classic/stage.tbl"), stageRow("Cave", "Cave1", 1, "", "", "", 0, "First"));
    // Now the stage table exists but the base mod cannot load, which tests a failure at a later
    // step.
    std::filesystem::remove_all(dir.file("data"));
    {
        console::Capture out;
        EXPECT_FALSE(mod.CreateFromMod(dir.file("Classic")));
        EXPECT_TRUE(out.contains("Unable to load baseline mod (data folder)."));
    }
    // Neither failure changed the object, even though the second one reached the step that loads
    // the base mod.
    EXPECT_EQ(mod.path, "untouched");
}

TEST_F(CreateFromModTest, MissingMusicAndNpcTablesAreReported)
{
    // The fixture wrote no npc.tbl, so with this removal both optional tables are missing, and
    // each absence is only reported.
    std::filesystem::remove(dir.file("Classic/music.tbl"));
    writeBytes(dir.file("Classic/stage.tbl"), stageRow("Cave", "Cave1", 1, "", "", "", 0, "First"));
    ModConfigResource mod;
    console::Capture out;
    ASSERT_TRUE(mod.CreateFromMod(dir.file("Classic")));
    EXPECT_TRUE(out.contains("INFO: ModConfigResource::CreateFromMod() - Did not find 'music.tbl'..."));
    EXPECT_TRUE(out.contains("ModConfigResource::CreateFromMod() - Did not find 'npc.tbl'..."));
    EXPECT_EQ(mod.maps.size(), 1u);
    EXPECT_FALSE(mod.npcs.empty());   // the base mod's types stay
}
