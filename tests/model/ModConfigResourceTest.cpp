/*
 * Checks ModConfigResource, which holds a mod's name lists, maps, areas, music, bullets, weapons
 * and NPC types, together with the built-in default tables. Names backed by a picture are added
 * only when that file exists in a temporary mod folder that ModFolder builds, and names are found
 * without regard to case. Removing an entry shifts the positions stored in maps, while some other
 * removals leave stored positions as they were. Errors go to the console and are captured with
 * console::Capture so their exact text can be compared. The default tables are checked for sizes,
 * bounds and a few fixed records.
 */
#include "model/DefaultTables.h"
#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <set>

using namespace tolva::model;

namespace {

// A mod folder whose named pictures exist, so the name lists accept them.
struct ModFolder {
    TempDir dir;
    ModConfigResource mod;

    // Creates the Stage and Npc subfolders and points the mod at the temporary folder so the add
    // methods look for pictures there.
    ModFolder()
    {
        std::filesystem::create_directories(dir.path() + "/Stage");
        std::filesystem::create_directories(dir.path() + "/Npc");
        mod.path = dir.path();
    }
    // Backgrounds sit in the folder root as bk<n>.png, tilesets under Stage as Prt<n>.png and
    // sheets under Npc as Npc<n>.png; the content only has to exist.
    void background(const std::string& n) { writeBytes(dir.file("bk" + n + ".png"), "x"); }
    void tileset(const std::string& n) { writeBytes(dir.file("Stage/Prt" + n + ".png"), "x"); }
    void sheet(const std::string& n) { writeBytes(dir.file("Npc/Npc" + n + ".png"), "x"); }
    // A map entry with the given positions, straight into the list.
    QVMOD_MAP_STRUCT& map(const char* file)
    {
        // Adds a map entry directly, without AddMap's name checks; the name must fit the
        // fixed-size file field.
        mod.maps.emplace_back();
        std::strcpy(mod.maps.back().file, file);
        return mod.maps.back();
    }
};

} // namespace

TEST(ModConfigResource, ConstructionAndClearLeaveEveryFieldZero)
{
    ModConfigResource fresh;
    // A fresh resource has an all-zero version, while a default-made ModVersion is 1.0.0.0.
    EXPECT_EQ(fresh.version, ModVersion(0, 0, 0, 0));
    EXPECT_EQ(ModVersion(), ModVersion(1, 0, 0, 0));
    EXPECT_EQ(fresh.saveSlotCount, 0);
    EXPECT_EQ(fresh.npcCount(), 0u);

    ModConfigResource mod;
    mod.path = "/a/b";
    mod.SetTitle("T");
    mod.saveSlotCount = 30;
    mod.AddNpc("n");
    mod.npcs[0].acts.emplace_back();
    mod.AddArea("a");
    mod.Clear();
    // Clear returns every field to the fresh state and frees the NPC storage, so data() is null
    // again.
    EXPECT_EQ(mod, fresh);
    EXPECT_EQ(mod.npcs.data(), nullptr);
}

TEST(ModConfigResource, TitleAuthorAndFolderName)
{
    ModConfigResource mod;
    mod.SetTitle(std::string(200, 't'));
    // A longer title is cut to 127 characters.
    EXPECT_EQ(std::strlen(mod.title), 127u);
    mod.SetAuthor("Someone");
    EXPECT_STREQ(mod.author, "Someone");
    mod.path = "/games/Merrowin/MyMod";
    // The folder name is the last path component, or the whole path when it has no separator.
    EXPECT_EQ(mod.GetFolderName(), "MyMod");
    mod.path = "MyMod";
    EXPECT_EQ(mod.GetFolderName(), "MyMod");
    // The packed value's low byte becomes the first part and its high byte the last: 0x01, 0x0C,
    // 0x00, 0x03 give 1, 12, 0, 3.
    EXPECT_EQ(ModVersion::fromPacked(0x03000C01u), ModVersion(1, 12, 0, 3));
}

TEST(ModConfigResource, NameListsNeedTheirPictureAndFindWithoutRegardToCase)
{
    ModFolder f;
    tolva::console::Capture cap;
    struct Case {
        // Member pointers let one loop check the background, tileset and spritesheet lists the
        // same way.
        int (ModConfigResource::*add)(std::string_view);
        int (ModConfigResource::*find)(std::string_view) const;
        void (ModFolder::*make)(const std::string&);
        std::string message;
    } cases[] = {
        {&ModConfigResource::AddBackground, &ModConfigResource::FindBackground, &ModFolder::background,
         "ERROR: ModConfigResource::AddBackground() - Background \"" + f.dir.path() + "/bkMissing.png\" does not exist.\r\n"},
        {&ModConfigResource::AddTileset, &ModConfigResource::FindTileset, &ModFolder::tileset,
         "ERROR: ModConfigResource::AddTileset() - Map tileset \"" + f.dir.path() + "/Stage/PrtMissing.png\" does not exist.\r\n"},
        {&ModConfigResource::AddSpritesheet, &ModConfigResource::FindSpritesheet, &ModFolder::sheet,
         "ERROR: ModConfigResource::AddSpritesheet() - NPC Spritesheet \"" + f.dir.path() + "/Npc/NpcMissing.png\" does not exist.\r\n"},
    };
    for (const Case& c : cases) {
        cap.clear();
        // A missing picture gives -1 and one error line naming the full path, ending in \r\n.
        EXPECT_EQ((f.mod.*c.add)("Missing"), -1);
        EXPECT_EQ(cap.text(), c.message);
        (f.*c.make)("Cave");
        EXPECT_EQ((f.mod.*c.add)("Cave"), 0);
        // Already listed: the existing position, without looking at the file.
        std::filesystem::remove_all(f.dir.path() + "/Stage");
        std::filesystem::remove_all(f.dir.path() + "/Npc");
        std::filesystem::remove(f.dir.file("bkCave.png"));
        EXPECT_EQ((f.mod.*c.add)("CAVE"), 0);
        EXPECT_EQ((f.mod.*c.find)("cave"), 0);
        // A prefix is no match.
        EXPECT_EQ((f.mod.*c.find)("cav"), -1);
        // The folders are made again so the next case can create its picture.
        std::filesystem::create_directories(f.dir.path() + "/Stage");
        std::filesystem::create_directories(f.dir.path() + "/Npc");
    }
    // A name that would leave the folder never builds a path.
    cap.clear();
    // A name holding a parent step is refused before any path is built, with an error naming
    // AddBackground.
    EXPECT_EQ(f.mod.AddBackground("../x"), -1);
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::AddBackground()"));
}

TEST(ModConfigResource, RemovingANameRenumbersTheMapsThatFollowIt)
{
    ModFolder f;
    for (const char* n : {"0", "1", "2", "3"}) {
        f.background(n);
        f.sheet(n);
        ASSERT_GE(f.mod.AddBackground(n), 0);
        ASSERT_GE(f.mod.AddSpritesheet(n), 0);
    }
    // Map b points at background and first sheet b and at second sheet 3-b, so each position from
    // 0 to 3 is in use.
    for (int b = 0; b < 4; ++b) {
        auto& m = f.map("m");
        m.background = b;
        m.spritesheet1 = b;
        m.spritesheet2 = 3 - b;
    }
    EXPECT_TRUE(f.mod.RemoveBackground("1"));
    EXPECT_TRUE(f.mod.RemoveSpritesheet("1"));
    // Removing position 1 sends maps that used it to 0 and moves higher positions down one:
    // {0,1,2,3} becomes {0,0,1,2} and {3,2,1,0} becomes {2,1,0,0}.
    int expectBg[] = {0, 0, 1, 2};
    int expectS2[] = {2, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.mod.maps[i].background, expectBg[i]) << i;
        EXPECT_EQ(f.mod.maps[i].spritesheet1, expectBg[i]) << i;
        EXPECT_EQ(f.mod.maps[i].spritesheet2, expectS2[i]) << i;
    }
    EXPECT_STREQ(f.mod.backgrounds[1].name, "2");
    EXPECT_FALSE(f.mod.RemoveBackground("1"));
    for (const char* n : {"0", "2", "3"})
        EXPECT_TRUE(f.mod.RemoveBackground(n));
    // Removing the last entry frees the storage, and lookups and names by position then fail.
    EXPECT_EQ(f.mod.backgrounds.data(), nullptr);
    EXPECT_EQ(f.mod.FindBackground("0"), -1);
    EXPECT_EQ(f.mod.backgroundName(0), nullptr);
}

TEST(ModConfigResource, AddMapResolvesNamesAndFallsBackToZero)
{
    ModFolder f;
    f.background("Sky");
    f.tileset("0");
    f.sheet("0");
    tolva::console::Capture cap;
    // Known names resolve to their positions; an unknown name falls back to "0" when that picture
    // exists, which also adds "0" to its list.
    int at = f.mod.AddMap("Cave", "The Cave", "NoSuchTileset", "0", "NoSheet", "Sky", 3, 7, -1);
    ASSERT_EQ(at, 0);
    const auto& m = f.mod.maps[0];
    EXPECT_STREQ(m.file, "Cave");
    EXPECT_STREQ(m.caption, "The Cave");
    EXPECT_EQ(m.scrollType, 3);
    EXPECT_EQ(m.bossFightId, 7);
    EXPECT_EQ(m.background, 0);
    EXPECT_EQ(m.tileset, 0);
    EXPECT_STREQ(f.mod.tilesets[0].name, "0");
    EXPECT_EQ(m.spritesheet1, 0);
    EXPECT_EQ(m.spritesheet2, 0);
    EXPECT_EQ(m.area, 0);
    // With no "0" picture the field stays -1.
    std::filesystem::remove(f.dir.file("bkSky.png"));
    // Background "Other" is missing and so is the "0" picture, so that field gets -1.
    int second = f.mod.AddMap("B", "B", "0", "0", "0", "Other", 0, 0, -1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(f.mod.maps[1].background, -1);
}

TEST(ModConfigResource, AddMapInsertsAndMovesStartAndIntroMaps)
{
    ModFolder f;
    for (int i = 0; i < 5; ++i)
        f.map("m");
    f.mod.startMap = 3;
    f.mod.introMap = 1;
    tolva::console::Capture quiet;   // no pictures: every name falls back and is refused
    // Inserting at 2 moves the start map at 3 to 4, while the intro map at 1 lies before the
    // insertion and stays.
    EXPECT_EQ(f.mod.AddMap("new", "", "", "", "", "", 0, 0, 2), 2);
    EXPECT_STREQ(f.mod.maps[2].file, "new");
    EXPECT_EQ(f.mod.startMap, 4);
    EXPECT_EQ(f.mod.introMap, 1);
    // -1 appends and leaves the start map alone.
    EXPECT_EQ(f.mod.AddMap("last", "", "", "", "", "", 0, 0, -1), 6);
    EXPECT_EQ(f.mod.startMap, 4);
    // A position past the end appends, here at 7.
    EXPECT_EQ(f.mod.AddMap("big", "", "", "", "", "", 0, 0, 1000), 7);
}

TEST(ModConfigResource, AddMapRefusesFileNamesThatLeaveStage)
{
    ModFolder f;
    f.mod.startMap = 0;
    tolva::console::Capture cap;
    // The full name is checked before it is cut to the field: 30 o's plus "/../x" keeps 31
    // characters ending at the slash, and the embedded NUL case hides a second part.
    for (const std::string& name : std::vector<std::string>{"../../data/Head", "..\\..\\x", "/etc/x", "..", ".", "", "a/b",
                                   std::string("a\0b", 3), std::string(30, 'o') + "/../x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(f.mod.AddMap(name, "Caption", "0", "0", "0", "0", 0, 0, 0), -1);
    }
    EXPECT_TRUE(f.mod.maps.empty());
    EXPECT_EQ(f.mod.startMap, 0);
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::AddMap() - \"../../data/Head\" is not a valid map file name\r\n"))
        << cap.text();
    // The free-slot marker is no file; a long plain name is kept as the field holds it.
    EXPECT_EQ(f.mod.AddMap(tolva::model::kEmptyMapFile, "", "0", "0", "0", "0", 0, 0, -1), 0);
    EXPECT_TRUE(f.mod.maps[0].isFreeSlot());
    EXPECT_EQ(f.mod.AddMap(std::string(255, 'n'), "", "0", "0", "0", "0", 0, 0, -1), 1);
    // A 255-character name is cut to the 31 characters the file field keeps.
    EXPECT_EQ(std::string(f.mod.maps[1].file), std::string(31, 'n'));
}

TEST(ModConfigResource, SetMapAtGrowsTheListAndRefusesFarPositions)
{
    ModFolder f;
    tolva::console::Capture quiet;
    // Positions below zero or far past the end are refused; position 3 grows the list to 4 entries
    // whose earlier slots are default entries.
    EXPECT_EQ(f.mod.SetMapAt(1000, "x", "", "", "", "", "", 0, 0), -1);
    EXPECT_EQ(f.mod.SetMapAt(-1, "x", "", "", "", "", "", 0, 0), -1);
    EXPECT_EQ(f.mod.SetMapAt(3, "x", "c", "", "", "", "", 2, 1), 3);
    ASSERT_EQ(f.mod.mapCount(), 4);
    EXPECT_STREQ(f.mod.maps[3].file, "x");
    EXPECT_EQ(f.mod.maps[0], QVMOD_MAP_STRUCT{});
}

TEST(ModConfigResource, RemoveMapTakesTheFirstNameAndRemoveMapAtThePosition)
{
    ModFolder f;
    f.map("a");
    f.map("foo");
    f.map("b");
    f.map("Foo");
    f.mod.startMap = 3;
    // Removing by position drops the last "Foo", and the start map is not adjusted.
    EXPECT_TRUE(f.mod.RemoveMapAt(3));
    EXPECT_STREQ(f.mod.maps[1].file, "foo");
    EXPECT_EQ(f.mod.startMap, 3);
    f.map("Foo");
    // A name removes the first case-insensitive match, "foo" at 1, so "b" moves up and the
    // remaining "Foo" is found at 2.
    EXPECT_TRUE(f.mod.RemoveMap("FOO"));
    EXPECT_STREQ(f.mod.maps[1].file, "b");
    EXPECT_EQ(f.mod.FindMap("foo"), 2);
    EXPECT_FALSE(f.mod.RemoveMap("zzz"));
    EXPECT_FALSE(f.mod.RemoveMapAt(3));
    EXPECT_FALSE(f.mod.RemoveMapAt(-1));
}

TEST(ModConfigResource, RemovingAnAreaKeepsEveryOtherMapInItsArea)
{
    ModFolder f;
    for (const char* n : {"A", "B", "C", "D"})
        f.mod.AddArea(n);
    // A new area starts with lobby map 0, shared play, and both release and download options on.
    const auto& area = f.mod.areas[0];
    EXPECT_EQ(area.lobbyMap, 0);
    EXPECT_FALSE(area.singlePlayerOnly);
    EXPECT_TRUE(area.keepInRelease);
    EXPECT_TRUE(area.allowDownloading);
    // Adding a name already listed, whatever its case, answers its existing position.
    EXPECT_EQ(f.mod.AddArea("b"), 1);
    for (int a : {0, 1, 2, 3, -4})
        f.map("m").area = a;
    // Removing position 1 sends maps in area 1 to 0 and moves higher areas down one; the negative
    // area becomes 0: {0,1,2,3,-4} gives {0,0,1,2,0}.
    EXPECT_TRUE(f.mod.RemoveArea("B"));
    int expect[] = {0, 0, 1, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.mod.maps[i].area, expect[i]) << i;
    EXPECT_TRUE(f.mod.RemoveArea("A"));
    EXPECT_TRUE(f.mod.RemoveArea("C"));
    EXPECT_TRUE(f.mod.RemoveArea("D"));
    // With every area gone, every map holds area 0 and the storage is freed.
    for (const auto& m : f.mod.maps)
        EXPECT_EQ(m.area, 0);
    EXPECT_FALSE(f.mod.RemoveArea("A"));
    EXPECT_EQ(f.mod.areas.data(), nullptr);
}

TEST(ModConfigResource, RemovingAnAreaClampsMapsAlreadyPastTheAreas)
{
    ModFolder f;
    for (const char* n : {"A", "B", "C"})
        f.mod.AddArea(n);
    // A mod file may name an area past the list; such a map lands on the last area left.
    for (int a : {2, 7, 3, 1})
        f.map("m").area = a;
    // After removing A two areas remain, so shifted values past position 1 are clamped to it: 2, 7
    // and 3 all give 1, and 1 gives 0.
    EXPECT_TRUE(f.mod.RemoveArea("A"));
    int expect[] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.mod.maps[i].area, expect[i]) << i;
}

TEST(ModConfigResource, MusicKeepsItsTypeAndMoves)
{
    ModConfigResource mod;
    EXPECT_EQ(mod.AddMusic("Theme", 1), 0);
    // An existing name, in any case, answers its position and keeps the first type.
    EXPECT_EQ(mod.AddMusic("theme", 4), 0);
    EXPECT_EQ(mod.music[0].type, 1);
    mod.AddMusic("Boss", 2);
    mod.AddMusic("End", 3);
    // true moves toward the front and false toward the back, so the first entry cannot go up, the
    // last cannot go down and an unknown name does nothing.
    EXPECT_FALSE(mod.MoveMusic("Theme", true));
    EXPECT_FALSE(mod.MoveMusic("End", false));
    EXPECT_FALSE(mod.MoveMusic("None", false));
    EXPECT_TRUE(mod.MoveMusic("Theme", false));
    EXPECT_EQ(mod.FindMusic("THEME"), 1);
    // The order is now Boss, End, Theme.
    EXPECT_TRUE(mod.MoveMusic("End", true));
    EXPECT_EQ(mod.FindMusic("end"), 1);
    mod.titleMusic = 2;
    EXPECT_TRUE(mod.RemoveMusic("boss"));
    // Removing Boss at position 0 leaves the title music position as it was.
    EXPECT_EQ(mod.titleMusic, 2);
    EXPECT_EQ(mod.musicCount(), 2u);
}

TEST(ModConfigResource, RemovingABulletOnlyResetsLevelsThatUsedIt)
{
    ModConfigResource mod;
    for (const char* n : {"b0", "b1", "b2"})
        mod.AddBullet(n);
    int w = mod.AddWeapon("Gun");
    mod.weapons[w].levels[0].bullet = 0;
    mod.weapons[w].levels[1].bullet = 1;
    mod.weapons[w].levels[2].bullet = 2;
    // Removing a bullet leaves the bullet positions stored in weapon levels as they were.
    EXPECT_TRUE(mod.RemoveBullet("B0"));
    EXPECT_EQ(mod.weapons[w].levels[0].bullet, 0);
    EXPECT_EQ(mod.weapons[w].levels[1].bullet, 1);
    EXPECT_EQ(mod.weapons[w].levels[2].bullet, 2);
    // The bullet editor's save: remove every bullet from the first, append the list again.
    mod.weapons[w].levels[0].bullet = 3;
    mod.weapons[w].levels[1].bullet = 4;
    mod.weapons[w].levels[2].bullet = 5;
    // Removing every bullet and appending six again keeps levels that pointed past the old list
    // pointing at the same positions.
    while (mod.bulletCount())
        mod.RemoveBullet(mod.bullets[0].name);
    for (int i = 0; i < 6; ++i)
        mod.AddBullet("x");
    EXPECT_EQ(mod.weapons[w].levels[0].bullet, 3);
    EXPECT_EQ(mod.weapons[w].levels[2].bullet, 5);
}

TEST(ModConfigResource, WeaponsAndNpcTypesAllowEqualNames)
{
    ModConfigResource mod;
    EXPECT_EQ(mod.AddWeapon("Gun"), 0);
    EXPECT_EQ(mod.AddWeapon("gun"), 1);
    EXPECT_EQ(mod.FindWeapon("GUN"), 0);
    // Equal names may both be added; find and remove act on the first match, so "Gun" goes and
    // "gun" stays.
    EXPECT_TRUE(mod.RemoveWeapon("gun"));
    EXPECT_STREQ(mod.weapons[0].name, "gun");

    EXPECT_EQ(mod.AddNpc("Frog"), 0);
    EXPECT_EQ(mod.AddNpc("Frog"), 1);
    EXPECT_EQ(mod.FindNpc("frog"), 0);
    const auto& npc = mod.npcs[1];
    // A new NPC type gets placeholder category and short names, an empty option and no flags.
    EXPECT_STREQ(npc.category, "N/A");
    EXPECT_STREQ(npc.shortName1, "Unkwn");
    EXPECT_STREQ(npc.shortName2, "Objct");
    EXPECT_STREQ(npc.option1, "");
    EXPECT_EQ(npc.flags, 0u);
    mod.npcs[0].acts.emplace_back();
    // The first "Frog" and its act are removed, leaving the second with no acts.
    EXPECT_TRUE(mod.RemoveNpc("FROG"));
    EXPECT_EQ(mod.npcCount(), 1u);
    EXPECT_TRUE(mod.npcs[0].acts.empty());
}

TEST(ModConfigResource, NpcActsAreSetByNumber)
{
    ModConfigResource mod;
    mod.AddNpc("n");
    // An NPC index outside the list is refused with -1.
    EXPECT_EQ(mod.SetNpcAct(1, 5, "x", 1, 2), -1);
    EXPECT_EQ(mod.SetNpcAct(-1, 5, "x", 1, 2), -1);
    EXPECT_EQ(mod.SetNpcAct(0, 5, "five", 1, 2), 0);
    EXPECT_EQ(mod.SetNpcAct(0, 7, "seven", 3, 4), 1);
    // Overwriting an act still answers the last position.
    EXPECT_EQ(mod.SetNpcAct(0, 5, "FIVE", 9, 9), 1);
    EXPECT_EQ(mod.SetNpcAct(0, 9, "nine", 0, 0), 2);
    const auto& acts = mod.npcs[0].acts;
    EXPECT_STREQ(acts[0].name, "FIVE");
    // Overwriting act 5 replaces its name and values in place, at position 0.
    EXPECT_EQ(acts[0].dirtyNodes, 9u);
    // Setting acts does not touch highestActNumber.
    EXPECT_EQ(mod.npcs[0].highestActNumber, 0);
    // Removal fails for an act number the NPC lacks and for an NPC index outside the list.
    EXPECT_FALSE(mod.RemoveNpcAct(0, 6));
    EXPECT_FALSE(mod.RemoveNpcAct(3, 5));
    EXPECT_TRUE(mod.RemoveNpcAct(0, 5));
    EXPECT_EQ(acts[0].number, 7);
}

TEST(ModConfigResource, ResetDefaultTablesReplacesTheGameplayTables)
{
    ModConfigResource mod;
    mod.AddWeapon("Mine");
    mod.AddBullet("Mine");
    mod.AddNpc("Mine");
    // Replaces the gameplay tables with the defaults, dropping the entries added before: 17
    // weapons, 51 bullets and 408 NPC types.
    mod.ResetDefaultTables();
    ASSERT_EQ(mod.weaponCount(), 17u);
    ASSERT_EQ(mod.bulletCount(), 51u);
    ASSERT_EQ(mod.npcCount(), 408u);
    for (int i = 0; i < 408; ++i)
        EXPECT_EQ(mod.npcs[i], *GetDefaultNpc(i)) << i;
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(mod.bullets[i], *GetDefaultBullet(i)) << i;
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(mod.weapons[i], *GetDefaultWeapon(i)) << i;
}

TEST(ModDefaultTables, HoldTheFixedRecordsAndRanges)
{
    // The default tables answer null outside their ranges, and templates stop after 10.
    EXPECT_EQ(GetDefaultNpc(408), nullptr);
    EXPECT_EQ(GetDefaultNpc(-1), nullptr);
    EXPECT_EQ(GetDefaultBullet(51), nullptr);
    EXPECT_EQ(GetDefaultWeapon(17), nullptr);
    EXPECT_EQ(GetWeaponTemplate(11), nullptr);
    EXPECT_NE(GetWeaponTemplate(256), nullptr);   // taken as an unsigned byte

    const QVMOD_NPC_STRUCT& zero = *GetDefaultNpc(0);
    EXPECT_EQ(zero.flags, 0x40008u);
    EXPECT_EQ(zero.life, 1000);
    EXPECT_EQ(zero.surface, 20);
    EXPECT_EQ(zero.hitBoxLeft, 4);
    EXPECT_EQ(zero.hitBoxRight, 4);
    EXPECT_EQ(zero.hitBoxTop, 3);
    EXPECT_EQ(zero.hitBoxBottom, 8);
    for (uint8_t v : {zero.displayBoxLeft, zero.displayBoxRight, zero.displayBoxTop, zero.displayBoxBottom})
        EXPECT_EQ(v, 8);
    EXPECT_EQ(zero.spriteLeft | zero.spriteTop | zero.spriteRight | zero.spriteBottom, 0);
    EXPECT_EQ(zero.testingSheet, 1);
    EXPECT_STREQ(zero.category, "General");

    // The last default NPC equals a default-made record except for its two node masks.
    QVMOD_NPC_STRUCT last;
    last.dirtyNodes = GetDefaultNpc(407)->dirtyNodes;
    last.transmitNodes = GetDefaultNpc(407)->transmitNodes;
    EXPECT_EQ(*GetDefaultNpc(407), last);

    std::set<int> surfaces;
    int usualMasks = 0;
    for (int i = 0; i < 408; ++i) {
        const auto& npc = *GetDefaultNpc(i);
        surfaces.insert(npc.surface);
        // No default NPC has acts or default properties, each death graphic is 3 or less and each
        // first short name has under 8 characters.
        EXPECT_TRUE(npc.acts.empty() && npc.defaultProperties.empty()) << i;
        EXPECT_LE(npc.deathGraphic, 3) << i;
        EXPECT_LT(std::strlen(npc.shortName1), 8u);
        usualMasks += npc.dirtyNodes == 0x1FFFFFF && npc.transmitNodes == 0x63FF41E;
    }
    EXPECT_EQ(surfaces, (std::set<int>{0, 2, 8, 16, 19, 20, 21, 22, 23}));
    EXPECT_GT(usualMasks, 204);

    // The first three bullets are default-made records that differ only in having a name.
    for (int i = 0; i < 3; ++i) {
        QVMOD_BULLET_STRUCT named;
        std::memcpy(named.name, GetDefaultBullet(i)->name, sizeof named.name);
        EXPECT_EQ(*GetDefaultBullet(i), named) << i;
        EXPECT_NE(named.name[0], 0);
    }

    const auto& empty = *GetDefaultWeapon(0);
    EXPECT_EQ(empty.type, 2);
    EXPECT_EQ(empty.levels[0].levelUpExp, 0);
    EXPECT_EQ(empty.levels[1].levelUpExp, 0);
    EXPECT_EQ(empty.levels[2].levelUpExp, 100);
    int types[3] = {};
    int bullet = 0;
    // Every weapon but 0 and 14 has type 0, and their levels use bullets 0 to 50 in order, three
    // per weapon across 17 weapons.
    for (int w = 0; w < 17; ++w) {
        const auto& weapon = *GetDefaultWeapon(w);
        if (w != 0 && w != 14) {
            EXPECT_EQ(weapon.type, 0) << w;
        }
        // Types above 2 are counted with type 2.
        types[std::min(weapon.type, 2)]++;
        for (const auto& level : weapon.levels)
            EXPECT_EQ(level.bullet, bullet++) << w;
    }
    EXPECT_EQ(GetDefaultWeapon(14)->type, 1);
    EXPECT_EQ(types[0], 15);
    EXPECT_EQ(bullet, 51);

    EXPECT_STREQ(GetWeaponTemplate(0)->name, "Custom Weapon");
    EXPECT_EQ(GetWeaponTemplate(0)->type, 0);
    // Template 1 equals default weapon 14 and template 2 equals default weapon 0, named "Nothing".
    EXPECT_EQ(*GetWeaponTemplate(1), *GetDefaultWeapon(14));
    EXPECT_EQ(*GetWeaponTemplate(2), *GetDefaultWeapon(0));
    EXPECT_STREQ(GetWeaponTemplate(2)->name, "Nothing");
    // Templates 3 to 10 are reserved entries whose levels use the same bullets and experience as
    // default weapon 0.
    for (int t = 3; t <= 10; ++t) {
        EXPECT_STREQ(GetWeaponTemplate(t)->name, "Reserved Weapon Type");
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(GetWeaponTemplate(t)->levels[l].bullet, empty.levels[l].bullet);
            EXPECT_EQ(GetWeaponTemplate(t)->levels[l].levelUpExp, empty.levels[l].levelUpExp);
        }
    }
}
