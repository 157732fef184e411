/*
 * Tests reading and writing mod files of every format version and both forms, where the full form
 * is the editor's file and the release form drops editor-only parts. gateFixture writes a file
 * field by field for one version and form, and checkGates asserts what ParseModFile made of it,
 * including the defaults that fields missing from older versions receive. The other tests
 * round-trip mods through Save and Load in a TempDir folder. They check release pruning, clamping
 * of out-of-range positions, music types, path handling, failure messages that leave the loaded
 * mod unchanged, and written bytes pinned to digests.
 */
#include "model/BaseGameTables.h"
#include "model/DefaultTables.h"
#include "model/NpcNameTable.h"
#include "model/ModFile.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/model/ModTestSupport.h"
#include "tests/support/Digest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>

using namespace tolva::model;

using modtest::put;

namespace {

// Reads a whole file so that tests can compare its bytes before and after a save.
std::string bytesOf(const std::string& path) { return readBytes(path); }

// Saves in the chosen form to mod.path, then loads that same folder into back asking for the same
// form. It returns false if either step fails. The last Load argument set to true lets Load print
// its messages, which the failure tests capture.
bool saveAndLoad(ModConfigResource& mod, ModConfigResource& back, bool release = false)
{
    if (!mod.Save(release))
        return false;
    return back.Load(mod.path, false, release, true);
}

// ---- Hand-built files of older versions, written field by field from the layout ----

struct GateFile {
    // May run past 22: version 23 passes every gate that 22 does, so it is laid out as 22 and only
    // the version byte differs.
    int version;
    // Writes the release form: the form field is 1, and the area, NPC and property texts kept only
    // in the full form are left out.
    bool release;
};

// One of each list, with values that differ from every default an older file receives.
std::vector<uint8_t> gateFixture(GateFile g)
{
    // Not clamped here; checkGates clamps its copy to 22 for the same reason.
    const int v = g.version;
    const bool full = !g.release;
    SharedBitStream s;
    // The magic is the five characters of "QVMOD" in 40 bits, and the version takes 8 bits.
    s.WriteBits("QVMOD", 40);
    s.WriteInt(static_cast<uint32_t>(v), 8);
    // Files before version 2 have no form field, so they always read as the full form.
    if (v >= 2)
        s.WriteRangedInt(g.release ? 1 : 0, 0, 2);
    s.WriteString("Title", 256);
    s.WriteString("Author", 256);
    // Four digits 0..9 that read back as ModVersion(1, 2, 3, 4).
    for (int n : {1, 2, 3, 4})
        s.WriteRangedInt(n, 0, 9);
    // The save slot count is stored from version 21; checkGates expects 30 for older files.
    if (v >= 21)
        s.WriteInt(12, 16);
    // Every list count is 1. The map count alone is 16 bits, and the later counts appear only from
    // the version that added their list.
    s.WriteInt(1, 32);   // backgrounds
    s.WriteInt(1, 32);   // tilesets
    s.WriteInt(1, 32);   // sprite sheets
    s.WriteInt(1, 16);   // maps
    if (v >= 2)
        s.WriteInt(1, 32);
    if (v >= 3)
        s.WriteInt(1, 32);
    if (v >= 4) {
        s.WriteInt(1, 32);
        s.WriteInt(1, 32);
    }
    if (v >= 5)
        s.WriteInt(1, 32);
    // Five event numbers from version 11; checkGates reads the first back as coreDrownFlag 1 and
    // the fifth as deathEvent 5.
    if (v >= 11)
        for (int n : {1, 2, 3, 4, 5})
            s.WriteRangedInt(n, 0, 9999);
    // Title music 1 and net menu music 0, each a position in the one-entry music list.
    if (v >= 12) {
        s.WriteRangedInt(1, 0, v >= 3 ? 1 : 0);
        s.WriteRangedInt(0, 0, v >= 3 ? 1 : 0);
    }
    // HUD switches from version 9. The health number and the level follow their bars, and both
    // bars are off, so checkGates sees the number and the level false.
    if (v >= 9) {
        for (bool b : {false, false, false, true})   // carrying, special move, fishing, health bar
            s.WriteBool(b);
        s.WriteBool(false);                          // health number (health bar is on)
        for (bool b : {false, false, false})         // weapons, ammo, exp bar (off: no level)
            s.WriteBool(b);
        // Collectables on; the 16-bit value 7 and the last of the four 32-bit values come back as
        // collectableSurface 7 and collectableBottom 4.
        s.WriteBool(true);                           // collectables
        s.WriteInt(7, 16);
        for (uint32_t n : {1u, 2u, 3u, 4u})
            s.WriteInt(n, 32);
    }
    // The range reaches the map count (1), so a start map may equal the count; the out-of-range
    // test shows 40 written as 2 for two maps.
    s.WriteRangedInt(1, 0, 1);   // start map
    s.WriteInt(5, 16);
    s.WriteInt(6, 16);
    s.WriteRangedInt(7, 0, 9999);
    s.WriteInt(8, 16);
    s.WriteInt(9, 16);
    // startFacing 3, in 0..7.
    s.WriteRangedInt(3, 0, 7);
    s.WriteInt(0x80, 32);
    s.WriteRangedInt(0, 0, 1);   // intro map
    s.WriteRangedInt(11, 0, 9999);
    s.WriteInt(12, 16);
    // introY, expected back as 13.
    s.WriteInt(13, 16);
    // One name each for backgrounds, tilesets and sprite sheets, in the same order as their
    // counts.
    for (const char* n : {"bgA", "tsA", "ssA"})
        s.WriteString(n, 256);
    // Map entry.
    s.WriteString("Cave", v >= 16 ? 32 : 16);
    s.WriteString("Cap", 34);
    // Four positions, each in 0..1, and from version 2 the map's area position.
    for (int i = 0; i < 4; ++i)
        s.WriteRangedInt(0, 0, 1);
    if (v >= 2)
        s.WriteRangedInt(0, 0, 1);
    // scrollType 5 in 0..7, then bossFightId 6 in 0..9.
    s.WriteRangedInt(5, 0, 7);
    s.WriteRangedInt(6, 0, 9);
    // centerCameraX, centerCameraY and sharePickups join at versions 6, 7 and 22; checkGates
    // expects each true only from its version.
    if (v >= 6)
        s.WriteBool(true);
    if (v >= 7)
        s.WriteBool(true);
    if (v >= 22)
        s.WriteBool(true);
    // The area's name and its keepInRelease switch are written only in the full form. The release
    // form reads back an empty name with keepInRelease true.
    if (v >= 2) {   // area
        if (full) {
            s.WriteString("Zone", 32);
            s.WriteBool(false);
        }
        s.WriteRangedInt(1, 0, 1);
        s.WriteBool(true);
        // allowDownloading is stored from version 19 and written false here; older files read it
        // as true.
        if (v >= 19)
            s.WriteBool(false);
    }
    if (v >= 3) {   // music
        // The music type in 0..6 arrives at version 15; without it checkGates expects type 1.
        s.WriteString("Song", 16);
        if (v >= 15)
            s.WriteRangedInt(4, 0, 6);
    }
    if (v >= 4) {   // bullet, then weapon
        // Bullet: a name, four 16-bit and eight 32-bit values, of which the sixth and seventh come
        // back as spriteTop 80 and spriteRight 152.
        s.WriteString("Shot", 64);
        for (uint32_t n : {0x24u, 4u, 1u, 20u})
            s.WriteInt(n, 16);
        for (uint32_t n : {4u, 5u, 2u, 3u, 136u, 80u, 152u, 96u})
            s.WriteInt(n, 32);
        // Weapon name "NULL" in a 63-character field before version 18 and 64 after. Its type
        // (0..10) is stored from version 17, and older files read 2.
        s.WriteString("NULL", v >= 18 ? 64 : 63);
        if (v >= 17)
            s.WriteRangedInt(0, 0, 10);
        for (uint32_t n : {24u, 0u, 48u, 16u, 8u, 0u})
            s.WriteInt(n, 32);
        // Three weapon levels, each a bullet position 0..1 and five 32-bit values; the last
        // level's are checked as bullet 1 and viewBottom 8.
        for (int l = 0; l < 3; ++l) {
            s.WriteRangedInt(1, 0, 1);
            for (uint32_t n : {30u, 8u, 8u, 8u, 8u})
                s.WriteInt(n, 32);
        }
    }
    if (v >= 5) {   // NPC type
        // The NPC name appears in the release form only from version 13; the full form always
        // carries it.
        if (v >= 13 || full)
            s.WriteString("Frog", 64);
        if (full) {
            // Editor-only texts: category, two short names and options, with option3 from version
            // 10 and option4 from version 20.
            if (v >= 8) {
                s.WriteString("Cat", 64);
                s.WriteString("S1", 8);
                s.WriteString("S2", 8);
                s.WriteString("O1", 256);
                s.WriteString("O2", 256);
            }
            if (v >= 10)
                s.WriteString("O3", 256);
            if (v >= 20)
                s.WriteString("O4", 256);
            // testingSheet 2, then from version 18 the count of default properties (1).
            s.WriteInt(2, 32);
            if (v >= 18)
                s.WriteInt(1, 32);
        }
        // Node words 0xFFFF and 0x1FFFFF, then the flags word 0x5001. Its bits 12 and 14 (0x1000
        // and 0x4000) are read into useNewCollision and canBreakTile3F, so checkGates expects
        // flags 0x1 with both booleans true.
        s.WriteInt64(0xFFFF, 64);
        s.WriteInt64(0x1FFFFF, 64);
        s.WriteInt(0x5001, 32);
        s.WriteInt(50, 16);
        // Four 8-bit values; the last comes back as deathGraphic 3.
        for (uint32_t n : {20u, 1u, 2u, 3u})
            s.WriteInt(n, 8);
        s.WriteInt(10, 32);
        s.WriteInt(11, 32);
        // Eight 8-bit box values; the fourth is hitBoxBottom 4 and the fifth displayBoxLeft 5.
        for (uint32_t n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
            s.WriteInt(n, 8);
        for (uint32_t n : {16u, 32u, 48u, 64u})
            s.WriteInt(n, 32);
        // From version 14, one act: its name in the full form, the act number 0x80000001, and its
        // node words. checkGates expects these read back as 0xEFFF and 0x0FFFFF, on the act and on
        // the NPC type alike.
        if (v >= 14) {
            s.WriteInt(1, 32);
            if (full)
                s.WriteString("Walk", 64);
            s.WriteInt(0x80000001u, 32);
            s.WriteInt64(0xFFFF, 64);
            s.WriteInt64(0x1FFFFF, 64);
        }
        // One default property, name "hp" and value "5", kept only in the full form from version
        // 18.
        if (v >= 18 && full) {
            s.WriteString("hp", 256);
            s.WriteString("5", 256);
        }
    }
    auto b = s.GetBytes();
    return {b.begin(), b.end()};
}

void checkGates(const ModConfigResource& mod, GateFile g)
{
    // Clamped so that version 23 is expected to read exactly as 22.
    const int v = std::min(g.version, 22);
    const bool full = !g.release;
    SCOPED_TRACE(testing::Message() << "version " << g.version << (full ? " full" : " release"));
    EXPECT_STREQ(mod.title, "Title");
    EXPECT_EQ(mod.version, ModVersion(1, 2, 3, 4));
    // isRelease is 1 only when the file has a form field and it says release.
    EXPECT_EQ(mod.isRelease, v >= 2 && g.release ? 1 : 0);
    EXPECT_EQ(mod.saveSlotCount, v >= 21 ? 12 : 30);
    if (v >= 11) {
        EXPECT_EQ(mod.coreDrownFlag, 1);
        EXPECT_EQ(mod.deathEvent, 5);
    } else {
        EXPECT_EQ(mod.coreDrownFlag, 4000);
        EXPECT_EQ(mod.coreDrownEvent, 1100);
        EXPECT_EQ(mod.everyoneDiedEvent, 33);
        EXPECT_EQ(mod.drownEvent, 41);
        EXPECT_EQ(mod.deathEvent, 40);
    }
    // Before version 12 the menu music defaults to 24 and 42.
    EXPECT_EQ(mod.titleMusic, v >= 12 ? 1 : 24);
    EXPECT_EQ(mod.netMenuMusic, v >= 12 ? 0 : 42);
    if (v >= 9) {
        EXPECT_FALSE(mod.allowCarryingPlayers);
        EXPECT_TRUE(mod.drawHealthBar);
        EXPECT_FALSE(mod.drawHealth);
        EXPECT_FALSE(mod.drawExpBar);
        EXPECT_FALSE(mod.drawLevel);
        EXPECT_TRUE(mod.allowCollectables);
        EXPECT_EQ(mod.collectableSurface, 7);
        EXPECT_EQ(mod.collectableBottom, 4);
    } else {
        // Without the HUD fields every display and allow switch reads true, and collectables read
        // false.
        for (bool b : {mod.allowCarryingPlayers, mod.allowSpecialMove, mod.allowFishing, mod.drawHealthBar,
                       mod.drawHealth, mod.drawWeapons, mod.drawAmmo, mod.drawExpBar, mod.drawLevel})
            EXPECT_TRUE(b);
        EXPECT_FALSE(mod.allowCollectables);
    }
    EXPECT_EQ(mod.startMap, 1);
    EXPECT_EQ(mod.startFacing, 3);
    EXPECT_EQ(mod.introY, 13);
    ASSERT_EQ(mod.backgroundCount(), 1u);
    EXPECT_STREQ(mod.spritesheets[0].name, "ssA");
    ASSERT_EQ(mod.mapCount(), 1);
    const auto& map = mod.maps[0];
    EXPECT_STREQ(map.file, "Cave");
    EXPECT_STREQ(map.caption, "Cap");
    EXPECT_EQ(map.scrollType, 5);
    EXPECT_EQ(map.bossFightId, 6);
    EXPECT_EQ(map.centerCameraX, v >= 6);
    EXPECT_EQ(map.centerCameraY, v >= 7);
    EXPECT_EQ(map.sharePickups, v >= 22);
    ASSERT_EQ(mod.areaCount(), 1u);
    // A version-1 file has no area list, yet the model gets one area named "Default Area".
    if (v >= 2) {
        EXPECT_STREQ(mod.areas[0].name, full ? "Zone" : "");
        EXPECT_EQ(mod.areas[0].keepInRelease, !full);
        EXPECT_EQ(mod.areas[0].lobbyMap, 1);
        EXPECT_TRUE(mod.areas[0].singlePlayerOnly);
        EXPECT_EQ(mod.areas[0].allowDownloading, v < 19);
    } else {
        EXPECT_STREQ(mod.areas[0].name, "Default Area");
    }
    if (v >= 3) {
        ASSERT_EQ(mod.musicCount(), 1u);
        EXPECT_STREQ(mod.music[0].name, "Song");
        EXPECT_EQ(mod.music[0].type, v >= 15 ? 4 : 1);
    } else {
        EXPECT_EQ(mod.musicCount(), 0u);
    }
    // Before version 4 the file has no bullet, weapon or NPC lists, and the model receives default
    // tables of 51 bullets, 17 weapons and 408 NPC types. Version 4 gets no NPC types at all.
    if (v < 4) {
        EXPECT_EQ(mod.weaponCount(), 17u);
        EXPECT_EQ(mod.bulletCount(), 51u);
        EXPECT_EQ(mod.npcCount(), 408u);
        return;
    }
    ASSERT_EQ(mod.bulletCount(), 1u);
    EXPECT_EQ(mod.bullets[0].spriteTop, 80);
    EXPECT_EQ(mod.bullets[0].spriteRight, 152);
    ASSERT_EQ(mod.weaponCount(), 1u);
    EXPECT_STREQ(mod.weapons[0].name, "NULL");
    EXPECT_EQ(mod.weapons[0].type, v >= 17 ? 0 : 2);
    EXPECT_EQ(mod.weapons[0].levels[2].bullet, 1);
    EXPECT_EQ(mod.weapons[0].levels[2].viewBottom, 8);
    if (v < 5) {
        EXPECT_EQ(mod.npcCount(), 0u);
        return;
    }
    ASSERT_EQ(mod.npcCount(), 1u);
    const auto& npc = mod.npcs[0];
    EXPECT_STREQ(npc.name, v >= 13 || full ? "Frog" : "");
    EXPECT_STREQ(npc.category, full && v >= 8 ? "Cat" : "");
    EXPECT_STREQ(npc.shortName2, full && v >= 8 ? "S2" : "");
    EXPECT_STREQ(npc.option2, full && v >= 8 ? "O2" : "");
    EXPECT_STREQ(npc.option3, full && v >= 10 ? "O3" : "");
    EXPECT_STREQ(npc.option4, full && v >= 20 ? "O4" : "");
    // The testing sheet is full-form only, so the release form reads 0.
    EXPECT_EQ(npc.testingSheet, full ? 2 : 0);
    EXPECT_EQ(npc.flags, 0x1u);
    EXPECT_TRUE(npc.useNewCollision);
    EXPECT_TRUE(npc.canBreakTile3F);
    EXPECT_EQ(npc.life, 50);
    EXPECT_EQ(npc.deathGraphic, 3);
    EXPECT_EQ(npc.hitBoxBottom, 4);
    EXPECT_EQ(npc.displayBoxLeft, 5);
    EXPECT_EQ(npc.spriteBottom, 64);
    if (v >= 14) {
        ASSERT_EQ(npc.actCount(), 1u);
        EXPECT_STREQ(npc.acts[0].name, full ? "Walk" : "");
        EXPECT_EQ(npc.acts[0].dirtyNodes, 0xEFFFu);
        EXPECT_EQ(npc.acts[0].transmitNodes, 0x0FFFFFu);
        EXPECT_EQ(static_cast<uint32_t>(npc.highestActNumber), 0x80000001u);
        EXPECT_EQ(npc.dirtyNodes, 0xEFFFu);
        EXPECT_EQ(npc.transmitNodes, 0x0FFFFFu);
    } else {
        EXPECT_EQ(npc.actCount(), 0u);
        EXPECT_EQ(npc.dirtyNodes, 0xFFFFu);
        EXPECT_EQ(npc.transmitNodes, 0x1FFFFFu);
    }
    if (v >= 18 && full) {
        ASSERT_EQ(npc.defaultPropertyCount(), 1u);
        EXPECT_STREQ(npc.defaultProperties[0].value, "5");
    } else {
        EXPECT_EQ(npc.defaultPropertyCount(), 0u);
    }
}

} // namespace

TEST(ModFile, EveryVersionReadsWithItsGates)
{
    TempDir dir;
    std::vector<GateFile> cases;
    // Every full form from 0 to 23, plus release forms at the versions whose gates change what
    // that form stores.
    for (int v = 0; v <= 23; ++v)
        cases.push_back({v, false});
    for (int v : {5, 12, 13, 14, 18, 22})
        cases.push_back({v, true});
    for (const GateFile& g : cases) {
        auto bytes = gateFixture(g);
        ModConfigResource parsed;
        std::string problem;
        // The problem text names the refused field when a version fails to parse.
        ASSERT_EQ(tolva::model::ParseModFile(bytes, dir.path(), parsed, &problem), tolva::model::ModFileStatus::Ok)
            << "version " << g.version << ": " << problem;
        checkGates(parsed, g);
    }
}

// Version 1 (older) and 23 (newer) than the expected 22 both print the mismatch warning as the
// only console output, and both still load with their gates.
TEST(ModFile, OlderAndNewerVersionsWarnAndStillLoad)
{
    TempDir dir;
    for (int v : {1, 23}) {
        auto bytes = gateFixture({v, false});
        // dbg-mod.qvmod is the full form's file; the release-form test shows that Save(true) never
        // writes it.
        ASSERT_TRUE(writeBytes(dir.file("dbg-mod.qvmod"), std::string(bytes.begin(), bytes.end())));
        ModConfigResource mod;
        tolva::console::Capture cap;
        ASSERT_TRUE(mod.Load(dir.path(), false, false, true));
        EXPECT_EQ(cap.text(), "WARNING: ModConfigResource::Load() - Mod version mismatch (expected: 22, got: " +
                                  std::to_string(v) + ") -- Attempting to read anyways\r\n");
        checkGates(mod, {v, false});
    }
}

// An empty mod is the magic, the version byte 22 (0x16) and 89 zero bytes: every count and value
// zero and every text empty.
TEST(ModFile, EmptyModIsNinetyFiveBytes)
{
    TempDir dir;
    ModConfigResource mod;
    mod.path = dir.path();
    ASSERT_TRUE(mod.Save(false));
    std::string bytes = bytesOf(dir.file("dbg-mod.qvmod"));
    ASSERT_EQ(bytes.size(), 95u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("QVMOD\x16", 6));
    EXPECT_EQ(bytes.substr(6), std::string(89, '\0'));
}

TEST(ModFile, FullRoundTripKeepsEveryField)
{
    TempDir dir;
    // Keeps console output out of the test log; the comparisons alone decide.
    tolva::console::Capture quiet;   // random music names may be refused as file names
    // Forty seeded random mods, each compared whole after a full-form round trip.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        ModConfigResource mod = modtest::RandomMod(seed).make(dir.path());
        ModConfigResource back;
        ASSERT_TRUE(saveAndLoad(mod, back)) << seed;
        ASSERT_EQ(back, mod) << "seed " << seed;
    }
    // The default tables survive too.
    ModConfigResource mod = modtest::smallMod(dir.path());
    // Fills the model with the default tables so that their rows are round-tripped too.
    mod.ResetDefaultTables();
    ModConfigResource back;
    ASSERT_TRUE(saveAndLoad(mod, back));
    EXPECT_EQ(back, mod);
}

// A stored text holding a zero byte ends there, and so does what a save writes of it: the
// model read holds nothing after that zero, so it is the model its save reads back to.
TEST(ModFile, AStoredTextEndsAtItsZeroByte)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    mod.SetTitle("abXcd");
    SharedBitStream s;
    tolva::model::WriteModFile(mod, false, s);
    // The title's characters follow the magic, the version, the form and its 9-bit length.
    s.SetCursor(40 + 8 + 2 + 9 + 2 * 8);
    s.WriteInt(0, 8);
    ModConfigResource read;
    ASSERT_EQ(tolva::model::ParseModFile(s.GetBytes(), dir.path(), read), tolva::model::ModFileStatus::Ok);
    EXPECT_STREQ(read.title, "ab");
    const char none[sizeof read.title] = {};
    EXPECT_EQ(std::memcmp(read.title + 2, none, sizeof read.title - 2), 0) << "bytes kept after the text's end";
    // Writing the read model again and parsing that gives the same model, so the cut text is
    // stable across saves.
    SharedBitStream again;
    tolva::model::WriteModFile(read, false, again);
    ModConfigResource back;
    ASSERT_EQ(tolva::model::ParseModFile(again.GetBytes(), dir.path(), back), tolva::model::ModFileStatus::Ok);
    EXPECT_EQ(back, read);
}

TEST(ModFile, NpcFlagBitsTwelveAndFourteenFoldBackOnSave)
{
    TempDir dir;
    ModConfigResource mod;
    mod.path = dir.path();
    mod.AddNpc("a");
    mod.AddNpc("b");
    // NPC 0 has the two features only in its booleans; NPC 1 has them only in its flags word.
    mod.npcs[0].flags = 0x1;
    mod.npcs[0].useNewCollision = true;
    mod.npcs[0].canBreakTile3F = true;
    // The booleans decide: a stale bit in the flags word does not come back.
    mod.npcs[1].flags = 0x5000;
    ModConfigResource back;
    ASSERT_TRUE(saveAndLoad(mod, back));
    // Flags come back without bits 12 and 14, and NPC 1's stale bits do not turn its booleans on.
    EXPECT_EQ(back.npcs[0].flags, 0x1u);
    EXPECT_TRUE(back.npcs[0].useNewCollision);
    EXPECT_TRUE(back.npcs[0].canBreakTile3F);
    EXPECT_FALSE(back.npcs[1].useNewCollision);
    EXPECT_FALSE(back.npcs[1].canBreakTile3F);
    // And a second load and save keeps them.
    ModConfigResource again;
    ASSERT_TRUE(saveAndLoad(back, again));
    EXPECT_TRUE(again.npcs[0].useNewCollision && again.npcs[0].canBreakTile3F);
}

TEST(ModFile, NpcFlagBitsTwelveAndFourteenOfAnImportedTableSurviveSaveAndReload)
{
    TempDir dir;
    ModConfigResource mod;
    mod.path = dir.path();
    mod.AddNpc("set by the table");
    mod.AddNpc("cleared by the table");
    mod.AddNpc("one of each");
    mod.npcs[1].useNewCollision = true;
    mod.npcs[1].canBreakTile3F = true;
    // A table of three rows built from an empty mod. Rows 0 and 1 set and clear both bits, and row
    // 2 sets only the new-collision bit.
    NpcNameTable table(ModConfigResource{});
    table.tblCount = 3;
    table.rows[0].flags = 0x5001;
    table.rows[1].flags = 0x0001;
    table.rows[2].flags = NPC_FLAG_USE_NEW_COLLISION;
    // Row 1 clears the booleans set on NPC 1 just above.
    ApplyNpcTableRows(mod.npcs, table);
    ModConfigResource back;
    ASSERT_TRUE(saveAndLoad(mod, back));
    struct Expected {
        bool useNewCollision;
        bool canBreakTile3F;
    };
    const Expected expected[] = {{true, true}, {false, false}, {true, false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Row 2 had no other flag bits, so its flags word reads back as 0.
        EXPECT_EQ(back.npcs[i].flags, i == 2 ? 0u : 0x1u);
        EXPECT_EQ(back.npcs[i].useNewCollision, expected[i].useNewCollision);
        EXPECT_EQ(back.npcs[i].canBreakTile3F, expected[i].canBreakTile3F);
        // In memory the import looks as a load does: the two bits live in the booleans.
        EXPECT_EQ(mod.npcs[i].flags & (NPC_FLAG_USE_NEW_COLLISION | NPC_FLAG_CAN_BREAK_TILE3F), 0u);
    }
}

TEST(ModFile, ReleaseFormKeepsTheRetainedAreasMapsAndNames)
{
    TempDir dir;
    ModConfigResource mod;
    mod.path = dir.path();
    // Background "0" is used only by the lobby map, which never sets its background; the
    // out-of-range test shows such a position reaching the file as 0.
    for (const char* n : {"0", "A", "B"}) {
        ModNameSlot s;
        put(s.name, n);
        mod.backgrounds.push_back(s);
    }
    for (const char* n : {"t0", "t1"}) {
        ModNameSlot s;
        put(s.name, n);
        mod.tilesets.push_back(s);
    }
    for (const char* n : {"s0", "s1", "s2"}) {
        ModNameSlot s;
        put(s.name, n);
        mod.spritesheets.push_back(s);
    }
    // Area 0 is left out of the release form.
    mod.AddArea("Dropped");
    mod.AddArea("Kept");
    mod.areas[0].keepInRelease = false;
    // Map 0 sits in the dropped area and uses "A"; map 1 is kept and uses "B" and sheet 2.
    QVMOD_MAP_STRUCT dropped;
    put(dropped.file, "Old");
    dropped.background = 1;
    dropped.tileset = 0;
    dropped.spritesheet1 = 1;
    dropped.area = 0;
    QVMOD_MAP_STRUCT kept;
    put(kept.file, "New");
    put(kept.caption, "Kept map");
    kept.background = 2;
    kept.tileset = 1;
    kept.spritesheet1 = 0;
    kept.spritesheet2 = 2;
    kept.area = 1;
    kept.scrollType = 4;
    // A second kept map uses "0" and sheet 0, so the kept names are "0" and "B".
    QVMOD_MAP_STRUCT lobby;
    put(lobby.file, "Lobby");
    lobby.area = 1;
    lobby.tileset = 1;
    mod.maps = {dropped, kept, lobby};
    mod.startMap = 1;
    mod.AddNpc("Frog");
    mod.areas[1].lobbyMap = 1;

    ModConfigResource full;
    ASSERT_TRUE(saveAndLoad(mod, full));
    // The full form keeps every name, used or not.
    EXPECT_EQ(full.backgroundCount(), 3u);

    ModConfigResource before = mod;
    // The release save leaves the model unchanged, since the only model change seen on a release
    // save here is to music types.
    ASSERT_TRUE(mod.Save(true));
    EXPECT_EQ(mod, before);   // no music here, so nothing changes
    ModConfigResource rel;
    ASSERT_TRUE(rel.Load(dir.path(), false, true, true));
    EXPECT_EQ(rel.isRelease, 1);
    // Only names used by maps in kept areas stay, renumbered in list order. The kept map's
    // background 2 becomes 1, tileset 1 becomes 0 and sheet 2 becomes 1, while the map slots keep
    // their count of 3.
    ASSERT_EQ(rel.backgroundCount(), 2u);
    EXPECT_STREQ(rel.backgrounds[0].name, "0");
    EXPECT_STREQ(rel.backgrounds[1].name, "B");
    ASSERT_EQ(rel.tilesetCount(), 1u);
    EXPECT_STREQ(rel.tilesets[0].name, "t1");
    ASSERT_EQ(rel.spritesheetCount(), 2u);
    EXPECT_STREQ(rel.spritesheets[1].name, "s2");
    ASSERT_EQ(rel.mapCount(), 3);
    // The dropped area's map stays as an empty entry, so later map positions keep their numbers.
    EXPECT_EQ(rel.maps[0], QVMOD_MAP_STRUCT{});
    EXPECT_STREQ(rel.maps[2].file, "Lobby");
    EXPECT_EQ(rel.maps[2].background, 0);
    EXPECT_EQ(rel.maps[2].tileset, 0);
    EXPECT_EQ(rel.maps[2].area, 0);
    EXPECT_STREQ(rel.maps[1].file, "New");
    EXPECT_EQ(rel.maps[1].background, 1);
    EXPECT_EQ(rel.maps[1].tileset, 0);
    EXPECT_EQ(rel.maps[1].spritesheet1, 0);
    EXPECT_EQ(rel.maps[1].spritesheet2, 1);
    EXPECT_EQ(rel.maps[1].area, 0);
    EXPECT_EQ(rel.maps[1].scrollType, 4);
    ASSERT_EQ(rel.areaCount(), 1u);
    // Area names are full-form only, and the kept area becomes area 0.
    EXPECT_STREQ(rel.areas[0].name, "");
    EXPECT_EQ(rel.areas[0].lobbyMap, 1);
    EXPECT_STREQ(rel.npcs[0].name, "Frog");
    EXPECT_STREQ(rel.npcs[0].category, "");   // editor-only texts stay out
    EXPECT_EQ(rel.startMap, 1);

    // Keeping no area keeps no names, and every map slot is an empty entry.
    mod.areas[1].keepInRelease = false;
    mod.introMap = 2;
    ASSERT_TRUE(mod.Save(true));
    ASSERT_TRUE(rel.Load(dir.path(), false, true, true));
    EXPECT_EQ(rel.areaCount(), 0u);
    EXPECT_EQ(rel.backgroundCount() + rel.tilesetCount() + rel.spritesheetCount(), 0u);
    EXPECT_EQ(rel.maps, std::vector<QVMOD_MAP_STRUCT>(3));
    EXPECT_EQ(rel.startMap, 1);
    EXPECT_EQ(rel.introMap, 2);
}

TEST(ModFile, ReleaseReadModSavesOnlyTheReleaseForm)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    // A release save writes only mod.qvmod.
    ASSERT_TRUE(mod.Save(true));
    ASSERT_FALSE(std::filesystem::exists(dir.file("dbg-mod.qvmod")));
    ModConfigResource rel;
    // With the full form missing, a full-form load reads the release file. A mod read that way
    // saves only the release form, even when asked for the full one.
    ASSERT_TRUE(rel.Load(dir.path(), false, false, true));
    EXPECT_EQ(rel.isRelease, 1);
    ASSERT_TRUE(rel.Save(false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("dbg-mod.qvmod")));

    // With both files, the full form is read unless the release form is asked for.
    ASSERT_TRUE(mod.Save(false));
    ModConfigResource back;
    ASSERT_TRUE(back.Load(dir.path(), false, false, true));
    EXPECT_EQ(back.isRelease, 0);
    EXPECT_STREQ(back.areas[0].name, "Town");
    ASSERT_TRUE(back.Load(dir.path(), false, true, true));
    EXPECT_EQ(back.isRelease, 1);
}

TEST(ModFile, OutOfRangePositionsAreWrittenAsTheirPartSays)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    // Each position is out of its range: below 0, equal to its list's count, or past it.
    mod.maps[0].background = -1;
    mod.maps[0].tileset = 2;         // == count
    mod.maps[0].spritesheet2 = 99;
    mod.maps[1].area = 7;
    mod.titleMusic = 24;             // past a one-entry list: clamped to the count
    mod.netMenuMusic = -3;
    mod.startMap = 40;
    mod.areas[0].lobbyMap = 5;
    mod.weapons[0].levels[0].bullet = 9;
    ModConfigResource back;
    ASSERT_TRUE(saveAndLoad(mod, back));
    // List positions of maps and areas come back as 0.
    EXPECT_EQ(back.maps[0].background, 0);
    EXPECT_EQ(back.maps[0].tileset, 0);
    EXPECT_EQ(back.maps[0].spritesheet2, 0);
    EXPECT_EQ(back.maps[1].area, 0);
    // Ranged values come back clamped. titleMusic 24 becomes the music count 1, -3 becomes 0,
    // startMap 40 becomes the map count 2, lobbyMap 5 becomes 2 and bullet 9 becomes 1.
    EXPECT_EQ(back.titleMusic, 1);
    EXPECT_EQ(back.netMenuMusic, 0);
    EXPECT_EQ(back.startMap, 2);
    EXPECT_EQ(back.areas[0].lobbyMap, 2);
    EXPECT_EQ(back.weapons[0].levels[0].bullet, 1);

    // In the release form a map whose area lies outside the list belongs to no kept area.
    ASSERT_TRUE(mod.Save(true));
    ASSERT_TRUE(back.Load(dir.path(), false, true, true));
    // Map 1's area 7 names no area, so the release form empties it and keeps map 0.
    EXPECT_STREQ(back.maps[0].file, "Lobby");
    EXPECT_EQ(back.maps[1], QVMOD_MAP_STRUCT{});
}

TEST(ModFile, MusicTypesFollowTheFilesThatExist)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Music");
    ModConfigResource mod;
    mod.path = dir.path();
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
    // Type 6 is set on every entry so that each type seen below comes from a release save.
    for (const char* n : names)
        mod.AddMusic(n, 6);
    writeBytes(dir.file("Music/A.brl"), "x");
    // A has both .brl and .ogg and reads type 1, the type of .brl.
    writeBytes(dir.file("Music/A.ogg"), "x");   // the first extension found wins
    writeBytes(dir.file("Music/B.hmzpj"), "x");
    writeBytes(dir.file("Music/C.wav"), "x");
    writeBytes(dir.file("Music/D.mp3"), "x");
    writeBytes(dir.file("Music/E.ogg"), "x");
    std::filesystem::create_directories(dir.path() + "/Music/F.brl");   // a folder is no file
    ASSERT_TRUE(mod.Save(true));
    // In the order written, .brl, .hmzpj, .wav, .mp3 and .ogg give 1 to 5. A folder named like a
    // file, or no file at all, gives 0.
    int expect[] = {1, 2, 3, 4, 5, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(mod.music[i].type, expect[i]) << names[i];
    ModConfigResource back;
    ASSERT_TRUE(back.Load(dir.path(), false, true, true));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(back.music[i].type, expect[i]) << names[i];
}

TEST(ModFile, HudSwitchesAreStoredOnlyBehindTheirBars)
{
    TempDir dir;
    ModConfigResource mod;
    mod.path = dir.path();
    // With both bars off these switches are not stored, so they come back false.
    mod.drawHealth = true;
    mod.drawLevel = true;
    ModConfigResource back;
    ASSERT_TRUE(saveAndLoad(mod, back));
    EXPECT_FALSE(back.drawHealth);
    EXPECT_FALSE(back.drawLevel);
}

TEST(ModFile, LoadNormalisesThePathAndChecksOnlyWhenAsked)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/My Mod");
    ModConfigResource mod = modtest::smallMod(dir.path() + "/My Mod");
    ASSERT_TRUE(mod.Save(false));
    ModConfigResource back;
    // Backslashes and a trailing separator are accepted, and the stored path uses forward slashes
    // without a trailing one.
    ASSERT_TRUE(back.Load(dir.path() + "\\My Mod\\", false, false, true));
    EXPECT_EQ(back.path, dir.path() + "/My Mod");
    ModConfigResource untouched = modtest::smallMod("elsewhere");
    ModConfigResource copy = untouched;
    // With the second argument true, Load succeeds on a valid folder yet leaves the mod exactly as
    // it was.
    ASSERT_TRUE(copy.Load(dir.path() + "/My Mod", true, false, true));
    EXPECT_EQ(copy, untouched);
}

TEST(ModFile, LoadFailuresPrintTheirMessageAndKeepTheMod)
{
    TempDir dir;
    ModConfigResource good = modtest::smallMod(dir.path());
    ModConfigResource mod = good;
    tolva::console::Capture cap;
    // A missing folder is named with a trailing slash.
    EXPECT_FALSE(mod.Load(dir.path() + "/none", false, false, true));
    EXPECT_EQ(cap.text(), "ERROR: ModConfigResource::Load() - Failed to find mod path \"" + dir.path() + "/none/\".\r\n");
    cap.clear();
    // An empty folder names the release file as the one it failed to open, then gives each form's
    // reason.
    EXPECT_FALSE(mod.Load(dir.path(), false, false, true));
    // Why, for each form tried.
    EXPECT_EQ(cap.text(), "ERROR: ModConfigResource::Load() - Failed to open mod file \"" + dir.path() + "/mod.qvmod\": \"" +
                              dir.path() + "/dbg-mod.qvmod\" is missing; \"" + dir.path() + "/mod.qvmod\" is missing\r\n");
    cap.clear();
    writeBytes(dir.file("dbg-mod.qvmod"), "QVMAD\x16");
    EXPECT_FALSE(mod.Load(dir.path(), false, false, true));
    EXPECT_EQ(cap.text(), "ERROR: ModConfigResource::Load() - Invalid magic!\r\n");
    cap.clear();
    // With the last argument false the same failure prints nothing.
    EXPECT_FALSE(mod.Load(dir.path(), false, false, false));
    EXPECT_EQ(cap.text(), "");
    // Valid magic and version followed by one byte fails as a damaged file.
    writeBytes(dir.file("dbg-mod.qvmod"), std::string("QVMOD\x16\x01", 7));
    EXPECT_FALSE(mod.Load(dir.path(), false, false, true));
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::Load() - The mod file"));
    // No failure above changed the mod that was loaded before.
    EXPECT_EQ(mod, good);
}

TEST(ModFile, StringsLongerThanTheirFieldsAreCutAndTheRestStaysAligned)
{
    // A file with a 255-character background name and a 255-character title.
    SharedBitStream s;
    s.WriteBits("QVMOD", 40);
    s.WriteInt(22, 8);
    s.WriteRangedInt(0, 0, 2);
    // 255 characters: the 9-bit length field allows them, but the model's title holds 127.
    s.WriteString(std::string(255, 'T'), 256);
    s.WriteString("a", 256);
    for (int i = 0; i < 4; ++i)
        s.WriteRangedInt(0, 0, 9);
    s.WriteInt(30, 16);
    s.WriteInt(2, 32);   // two backgrounds
    for (int i = 0; i < 8; ++i)
        s.WriteInt(0, i == 2 ? 16 : 32);   // tilesets, sheets, maps, then the other lists
    for (int i = 0; i < 5; ++i)
        s.WriteRangedInt(0, 0, 9999);
    for (int i = 0; i < 9; ++i)
        s.WriteBool(i == 3);   // only the health bar, then its number off ... and no collectables
    s.WriteInt(0, 16);
    for (int i = 0; i < 4; ++i)
        s.WriteInt(0, 32);
    s.WriteInt(0, 32);   // start x, y
    s.WriteRangedInt(0, 0, 9999);
    s.WriteInt(0, 32);   // hp, max hp
    s.WriteRangedInt(0, 0, 7);
    s.WriteInt(0, 32);
    s.WriteRangedInt(0, 0, 9999);
    s.WriteInt(0, 32);
    // The first background name is kept to 15 characters. The second name still parses as
    // "second", which shows that the reader read past all 255 characters.
    s.WriteString(std::string(255, 'x'), 256);
    s.WriteString("second", 256);
    auto b = s.GetBytes();
    ModConfigResource mod;
    ASSERT_EQ(tolva::model::ParseModFile({b.data(), b.size()}, "p", mod), tolva::model::ModFileStatus::Ok);
    EXPECT_EQ(std::string(mod.title), std::string(127, 'T'));
    ASSERT_EQ(mod.backgroundCount(), 2u);
    EXPECT_EQ(std::string(mod.backgrounds[0].name), std::string(15, 'x'));
    EXPECT_STREQ(mod.backgrounds[1].name, "second");
}

TEST(ModFile, FailedSaveLeavesTheOldFileWhole)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    ASSERT_TRUE(mod.Save(false));
    std::string before = bytesOf(dir.file("dbg-mod.qvmod"));
    // A read-only file makes Save fail before it changes a byte of the file already there.
    ASSERT_TRUE(tolva::fs::setReadOnly(dir.file("dbg-mod.qvmod"), true));
    mod.SetTitle("Changed");
    tolva::console::Capture cap;
    EXPECT_FALSE(mod.Save(false));
    // The message names the mod folder, not the file.
    EXPECT_EQ(cap.text(), "ERROR: ModConfigResource::Save() - Failed to open file \"" + dir.path() + "\"\r\n");
    EXPECT_EQ(bytesOf(dir.file("dbg-mod.qvmod")), before);

    // A mod folder that is not a folder.
    writeBytes(dir.file("plain"), "x");
    mod.path = dir.file("plain");
    // A path that is a plain file fails the save and leaves that file as it was.
    EXPECT_FALSE(mod.Save(false));
    EXPECT_EQ(bytesOf(dir.file("plain")), "x");
}

TEST(ModFile, NewModsAreRefusedOverAModOrTheDataFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/data");
    std::filesystem::create_directories(dir.path() + "/Free");
    std::filesystem::create_directories(dir.path() + "/Used");
    writeBytes(dir.file("Used/mod.qvmod"), "QVMOD");
    tolva::console::Capture cap;
    // An empty folder and one not yet created are free, with no message printed.
    EXPECT_TRUE(tolva::model::IsFolderFreeForNewMod(dir.path() + "/Free"));
    EXPECT_TRUE(tolva::model::IsFolderFreeForNewMod(dir.path() + "/NotYet"));
    EXPECT_EQ(cap.text(), "");
    // A folder holding mod.qvmod is refused even with a trailing slash, and so is a folder named
    // "data"; each refusal prints an error.
    EXPECT_FALSE(tolva::model::IsFolderFreeForNewMod(dir.path() + "/Used/"));
    EXPECT_FALSE(tolva::model::IsFolderFreeForNewMod(dir.path() + "/data"));
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::CreateNewMod()"));
}

// The bytes of both forms of a range of mods, pinned to the digests of a writer known to be
// right: splitting or speeding up the writer must leave every byte where it was.
TEST(ModFile, SavedBytesStayTheSame)
{
    TempDir dir;
    tolva::console::Capture quiet;
    struct Case {
        // Each expected string is the hex digest of the written bytes, a space and the count of
        // bytes in use, so both content and length are pinned.
        uint32_t seed;   // 0: the small mod with the default tables
        const char* full;
        const char* release;
    };
    const Case cases[] = {
        {0, "67734313205f9b68 53944", "83851bf5d592a15d 35526"},
        {1, "f8e018a042d51a25 1786", "4028d67e5ae6c50d 828"},
        {2, "c7639bf005db00f2 2612", "6a72e76db9d2f469 805"},
        {7, "693d03babecfcbd6 6151", "4e86f8f24b08b5d3 1013"},
        {23, "6538321825f72ab9 3598", "3a25c2e3d469368f 544"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        ModConfigResource mod = c.seed ? modtest::RandomMod(c.seed).make(dir.path()) : modtest::smallMod(dir.path());
        // Seed 0 also carries the default tables, which makes it the largest case.
        if (!c.seed)
            mod.ResetDefaultTables();
        for (bool release : {false, true}) {
            SharedBitStream s;
            tolva::model::WriteModFile(mod, release, s);
            // Compares written bytes, not a saved file, so no file system step takes part.
            EXPECT_EQ(digestHex(digestOf(s.GetBytes())) + " " + std::to_string(s.GetBytesInUse()),
                      release ? c.release : c.full)
                << (release ? "release form" : "full form");
        }
    }
}
