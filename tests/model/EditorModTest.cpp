/*
 * Tests the editor's mod model: making a new mod from a sample game folder, loading its pictures,
 * sound and code, and editing its list of maps. The fixture writes a small sample folder into a
 * temporary folder and points the global code-loader and sound-system hooks at two recorders, so
 * each test can check which paths and consents those hooks were given. Most tests first make and
 * save a mod with makeMod, then call Load, CreateNewMod, CopyMap, DeleteMap or CreateMap and check
 * the config, the files on disk and the captured console text. TearDown resets the hooks and
 * clears the mod, so no test sees state left by another.
 */
#include "model/EditorMod.h"
#include "model/OpenModHooks.h"
#include "model/StageRecord.h"
#include "model/TolvaMap.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
// Records each mod path and consent passed to LoadModCode, then returns false to report that
// nothing was loaded.
struct RecordingCode : ModCodeLoader {
    std::vector<std::string> loads;
    std::vector<ModCodeConsent> consents;
    bool LoadModCode(const std::string& modPath, bool, ModCodeConsent consent) override
    {
        loads.push_back(modPath);
        consents.push_back(consent);
        return false;
    }
};
// Reports itself as up only after Init has run, and keeps every data folder it was given, so tests
// can check that Load starts sound once and with which folder.
struct RecordingSound : SoundSystem {
    bool up = false;
    std::vector<std::string> inits;
    bool IsInitialised() const override { return up; }
    bool Init(const std::string& dataFolder) override
    {
        inits.push_back(dataFolder);
        up = true;
        return true;
    }
};

// A small sample game folder and a new mod made from it.
class OpenModTest : public ::testing::Test {
protected:
    // The sample is written before the hooks are set, so every later load in a test goes through
    // the two recorders.
    void SetUp() override
    {
        SampleFolderOptions small;
        small.full = false;
        ASSERT_TRUE(WriteSampleFolder(dir.path(), small));
        SetModCodeLoader(&code);
        SetSoundSystem(&sound);
    }
    // The hooks are reset to nullptr because the globals hold pointers to this fixture's members,
    // which are destroyed after TearDown.
    void TearDown() override
    {
        SetModCodeLoader(nullptr);
        SetSoundSystem(nullptr);
        mod.Clear();
    }
    // The mod folder "MyMod" inside the temporary folder.
    std::string modPath() const { return dir.file("MyMod"); }
    // Makes a version 1 mod with the last argument false, as in the test of a new mod without
    // assets, then saves it in the non-release form; Save(true) is the form that loads back with
    // isRelease set.
    bool makeMod()
    {
        console::Capture quiet;
        return mod.config.CreateNewMod(modPath(), false, "Title", "Author", 1, false) && mod.config.Save(false);
    }
    TempDir dir;
    EditorMod mod;
    RecordingCode code;
    RecordingSound sound;
};

// Collects the slot names in order, so a whole list can be compared as one vector.
std::vector<std::string> names(const std::vector<ModNameSlot>& list)
{
    std::vector<std::string> out;
    for (const ModNameSlot& s : list)
        out.push_back(s.name);
    return out;
}
} // namespace

// A mod made without assets still gets its folder tree, one background, the two spritesheets, one
// default area, the full weapon, bullet and NPC tables and the base scripts and pictures.
TEST_F(OpenModTest, NewModWithoutAssetsTakesTheBaseEssentials)
{
    ASSERT_TRUE(makeMod());
    // The empty entry checks the mod folder itself; every other entry is a sub folder joined to
    // it.
    for (const char* sub : {"", "/Npc", "/Stage", "/Music", "/Saves", "/Demos", "/Players"})
        EXPECT_TRUE(fs::isDirectory(modPath() + sub)) << sub;
    const ModConfigResource& c = mod.config;
    EXPECT_EQ(names(c.backgrounds), std::vector<std::string>{"0"});
    EXPECT_EQ(names(c.spritesheets), (std::vector<std::string>{"Guest", "0"}));
    EXPECT_EQ(c.tilesets.size(), 2u);
    ASSERT_EQ(c.areas.size(), 1u);
    EXPECT_STREQ(c.areas[0].name, "Default Area");
    EXPECT_EQ(c.music.size(), 2u);
    EXPECT_EQ(c.weapons.size(), 17u);
    EXPECT_EQ(c.bullets.size(), 51u);
    EXPECT_EQ(c.npcs.size(), 408u);
    EXPECT_EQ(c.saveSlotCount, 30);
    for (const char* f : {"npc.tbl", "Head.tsc", "ArmsItem.tsc", "StageSelect.tsc", "Credit.tsc", "bk0.png",
                          "Stage/Prt0.png", "Stage/0.qva"})
        EXPECT_TRUE(fs::isRegularFile(modPath() + "/" + f)) << f;
}

// Puts a free map slot at index 1 of the base data's map list, then makes a mod with assets: the
// mod must copy the list entry for entry, keep the free slot at index 1 and write no stage file
// for it.
TEST_F(OpenModTest, NewModWithAssetsKeepsTheBaseMapsFreeSlots)
{
    ModConfigResource base;
    ASSERT_TRUE(base.Load(dir.file("data"), false, false, false));
    ASSERT_GE(base.maps.size(), 2u);
    QVMOD_MAP_STRUCT free;
    std::snprintf(free.file, sizeof free.file, "%s", tolva::model::kEmptyMapFile);
    base.maps.insert(base.maps.begin() + 1, free);
    // Both forms are written, so the base data holds the free slot in each.
    ASSERT_TRUE(base.Save(false));
    ASSERT_TRUE(base.Save(true));

    console::Capture quiet;
    ASSERT_TRUE(mod.config.CreateNewMod(modPath(), false, "T", "A", 1, true));
    const std::vector<QVMOD_MAP_STRUCT>& maps = mod.config.maps;
    ASSERT_EQ(maps.size(), base.maps.size());
    EXPECT_TRUE(maps[1].isFreeSlot());
    for (size_t i = 0; i < maps.size(); ++i) {
        EXPECT_STREQ(maps[i].file, base.maps[i].file) << i;
        EXPECT_EQ(maps[i].area, base.maps[i].area) << i;
    }
    // A free slot takes no stage file, so nothing named after the empty map file may appear in
    // Stage.
    EXPECT_FALSE(fs::exists(modPath() + "/Stage/" + std::string(tolva::model::kEmptyMapFile) + ".qvcm"));
}

// Loading a bare relative name, with the current folder set to the temporary folder, must still
// find the base pictures; the sound system is then started on "./data".
TEST_F(OpenModTest, AModPathWithoutAFolderPartTakesPicturesFromTheCurrentFolder)
{
    ASSERT_TRUE(makeMod());
    std::string before = fs::currentFolder();
    ASSERT_TRUE(fs::setCurrentFolder(dir.path()));
    console::Capture cap;
    bool loaded = mod.Load("MyMod");
    // The current folder is put back before any assertion, so a failing check does not leave the
    // process inside the temporary folder.
    fs::setCurrentFolder(before);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(cap.contains("Failed to load default surface")) << cap.text();
    EXPECT_FALSE(mod.Surface(SURFACE_ID_TITLE)->IsNull());
    ASSERT_EQ(sound.inits.size(), 1u);
    EXPECT_EQ(sound.inits[0], "./data");
}

// The version packs one part per byte, lowest byte first: 1 | (12 << 8) | (0 << 16) | (3 << 24)
// holds parts 1, 12, 0 and 3, and the 12 is stored as 9.
TEST_F(OpenModTest, NewModVersionNumbersAreCappedAtNine)
{
    console::Capture quiet;
    ASSERT_TRUE(mod.config.CreateNewMod(modPath(), true, "T", "A", 1 | (12 << 8) | (0 << 16) | (3u << 24), false));
    EXPECT_EQ(mod.config.version, ModVersion(1, 9, 0, 3));
}

// Making a mod over an existing one, or inside the game's data folder, fails with a printed reason
// and leaves the existing mod file byte for byte as it was.
TEST_F(OpenModTest, NewModNeverGoesOverAModOrIntoTheDataFolder)
{
    ASSERT_TRUE(makeMod());
    std::string before = readBytes(modPath() + "/dbg-mod.qvmod");
    ModConfigResource other;
    console::Capture cap;
    EXPECT_FALSE(other.CreateNewMod(modPath(), false, "New", "Other", 1, false));
    EXPECT_TRUE(cap.contains("already holds a mod"));
    EXPECT_EQ(readBytes(modPath() + "/dbg-mod.qvmod"), before);
    EXPECT_FALSE(other.CreateNewMod(dir.file("data"), true, "New", "Other", 1, false));
    EXPECT_TRUE(cap.contains("data folder"));
}

// Each refused CreateNewMod must leave mod.config equal to its unsaved copy, not reloaded from
// disk or half replaced.
TEST_F(OpenModTest, ANewModThatFailsLeavesTheModItWasAskedOnAsItWas)
{
    ASSERT_TRUE(makeMod());
    // Cutting the maps to one entry makes the config differ from the saved file, so a reload from
    // disk would show up as a change.
    mod.config.maps.resize(1);   // an unsaved change of the open mod
    const ModConfigResource before = mod.config;
    std::string blocker = dir.file("blocked");
    const uint8_t byte = 'x';
    // A regular file named "blocked" means that "blocked/Sub" can never be made as a folder.
    ASSERT_TRUE(fs::replaceFileAtomically(blocker, std::span<const uint8_t>(&byte, 1), false));
    ASSERT_TRUE(fs::isRegularFile(blocker));
    struct Case {
        const char* label;
        std::string path;
        const char* line;
    };
    const Case cases[] = {
        {"the folder cannot be made", blocker + "/Sub", "Cannot create the folder"},
        {"the folder holds a mod", modPath(), "already holds a mod"},
        {"the game's data folder", dir.file("data"), "data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        console::Capture cap;
        EXPECT_FALSE(mod.config.CreateNewMod(c.path, false, "New", "Other", 1, true));
        EXPECT_TRUE(cap.contains(c.line)) << cap.text();
        EXPECT_TRUE(mod.config == before);
    }
    // One that works replaces the mod wholly.
    console::Capture quiet;
    ASSERT_TRUE(mod.config.CreateNewMod(dir.file("Second"), false, "New", "Other", 1, false));
    EXPECT_EQ(mod.config.path, dir.file("Second"));
    EXPECT_STREQ(mod.config.title, "New");
}

// Each surface comes from the mod's own picture if present, else from the base data; a base
// picture that is missing gives a null surface and a printed failure.
TEST_F(OpenModTest, LoadTakesEachSurfaceFromTheModElseTheBaseData)
{
    ASSERT_TRUE(makeMod());
    ASSERT_TRUE(fs::copyFile(dir.file("data/Title.png"), modPath() + "/Title.png", false));
    ASSERT_TRUE(fs::removeFile(dir.file("data/Fade.png")));
    console::Capture cap;
    ASSERT_TRUE(mod.Load(modPath()));
    EXPECT_TRUE(cap.contains("Loaded custom surface \"SURFACE_ID_TITLE\"\r\n"));
    EXPECT_FALSE(cap.contains("Loaded custom surface \"SURFACE_ID_NEMRA\""));
    EXPECT_TRUE(cap.contains("Failed to load default surface for \"SURFACE_ID_FADE\""));
    EXPECT_FALSE(mod.Surface(SURFACE_ID_TITLE)->IsNull());
    EXPECT_FALSE(mod.Surface(SURFACE_ID_HELP_IMAGES)->IsNull());
    EXPECT_TRUE(mod.Surface(SURFACE_ID_FADE)->IsNull());
    // An id past the surface table gives nullptr, not a null surface.
    EXPECT_EQ(mod.Surface(48), nullptr);
    // The mod's code is offered once, with the mod's own path.
    EXPECT_EQ(code.loads, std::vector<std::string>{modPath()});
    // Opening a mod is no consent to run its code: the host must ask.
    EXPECT_EQ(code.consents, std::vector<ModCodeConsent>{ModCodeConsent::AskFirst});
    // The sound system is started on the base data folder, not on the mod folder.
    EXPECT_EQ(sound.inits, std::vector<std::string>{dir.path() + "/data"});

    // A second load does not start the sound system again.
    ASSERT_TRUE(mod.Load(modPath()));
    EXPECT_EQ(sound.inits.size(), 1u);
}

// A mod's picture whose data does not cover its size is refused as a cut PNG is: the mod's
// own Face.png of 1 of its 64 rows leaves the default face, with the lines a cut PNG gets;
// a default one so cut leaves none.
TEST_F(OpenModTest, APictureWhoseDataIsCutIsRefusedAsACutPngIs)
{
    ASSERT_TRUE(makeMod());
    const std::string own = modPath() + "/Face.png";
    const auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    // An 8-bit 64 by 64 BMP whose pixel data holds only 1 of its 64 index rows.
    const std::string cutBmp = bytes(bmpFile(64, 64, 8, 0, bmpIndexRows(64, 1, 8)));
    // The same BMP with all 64 rows, which must load as the mod's face.
    const std::string wholeBmp = bytes(bmpFile(64, 64, 8, 0, bmpIndexRows(64, 64, 8)));
    const std::string png = readBytes(dir.file("data/Face.png"));
    // The first half of the base face PNG, used as the reference for how a cut picture is treated.
    const std::string cutPng = png.substr(0, png.size() / 2);
    tolva::gfx::Bitmap defaultFace;
    // The base face is decoded here so its size can be compared with the surface the load keeps.
    ASSERT_TRUE(defaultFace.loadBytes(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size())));
    // Writes the given bytes as the mod's own Face.png, loads the mod again and returns everything
    // the load printed.
    const auto linesWith = [&](const std::string& ownFile) {
        EXPECT_TRUE(writeBytes(own, ownFile));
        console::Capture cap;
        EXPECT_TRUE(mod.Load(modPath()));
        return cap.text();
    };
    const std::string afterCutPng = linesWith(cutPng);
    const std::string afterCutBmp = linesWith(cutBmp);
    // The cut BMP must print exactly what the cut PNG printed, line for line.
    EXPECT_EQ(afterCutBmp, afterCutPng);
    EXPECT_FALSE(afterCutBmp.find("Loaded custom surface \"SURFACE_ID_FACE\"") != std::string::npos);
    ASSERT_FALSE(mod.Surface(SURFACE_ID_FACE)->IsNull());
    EXPECT_EQ(mod.Surface(SURFACE_ID_FACE)->bitmap().width(), defaultFace.width());
    EXPECT_EQ(mod.Surface(SURFACE_ID_FACE)->bitmap().height(), defaultFace.height());
    // The same picture whole is the mod's face.
    EXPECT_TRUE(linesWith(wholeBmp).find("Loaded custom surface \"SURFACE_ID_FACE\"\r\n") != std::string::npos);
    EXPECT_EQ(mod.Surface(SURFACE_ID_FACE)->bitmap().width(), 64);

    // The game's own face cut so: no face at all, said as for a missing one.
    ASSERT_TRUE(fs::removeFile(own));
    // The base data's own face is replaced by the cut BMP; with no mod face left, the load has no
    // face at all.
    ASSERT_TRUE(writeBytes(dir.file("data/Face.png"), cutBmp));
    console::Capture cap;
    ASSERT_TRUE(mod.Load(modPath()));
    EXPECT_TRUE(cap.contains("Failed to load default surface for \"SURFACE_ID_FACE\"")) << cap.text();
    EXPECT_TRUE(mod.Surface(SURFACE_ID_FACE)->IsNull());
}

// The pictures are read on worker threads: what the load prints still comes in the order of
// one step after the other, the sound system's start last, and every picture is the one
// its file holds.
TEST_F(OpenModTest, LoadPrintsInOrderAndReadsEveryPictureOnWorkers)
{
    // Prints a line when Init runs, so its place among the surface lines shows that sound starts
    // after all pictures are reported.
    struct PrintingSound : SoundSystem {
        bool up = false;
        bool IsInitialised() const override { return up; }
        bool Init(const std::string&) override
        {
            console::write("sound system up\r\n");
            // Assigns true to up and returns it.
            return up = true;
        }
    } printing;
    SetSoundSystem(&printing);
    ASSERT_TRUE(makeMod());
    ASSERT_TRUE(fs::copyFile(dir.file("data/Title.png"), modPath() + "/Title.png", false));
    ASSERT_TRUE(fs::copyFile(dir.file("data/MyChar.png"), modPath() + "/ArmsImage.png", false));
    ASSERT_TRUE(fs::removeFile(dir.file("data/Fade.png")));
    console::Capture cap;
    ASSERT_TRUE(mod.Load(modPath()));
    const std::string text = cap.text();
    const size_t title = text.find("Loaded custom surface \"SURFACE_ID_TITLE\"\r\n");
    const size_t arms = text.find("Loaded custom surface \"SURFACE_ID_ARMS_IMAGE\"\r\n");
    const size_t fade = text.find("Failed to load default surface for \"SURFACE_ID_FADE\"");
    const size_t up = text.find("sound system up\r\n");
    ASSERT_NE(title, std::string::npos) << text;
    ASSERT_NE(arms, std::string::npos) << text;
    ASSERT_NE(fade, std::string::npos) << text;
    ASSERT_NE(up, std::string::npos) << text;
    EXPECT_LT(title, arms);
    EXPECT_LT(arms, fade);
    EXPECT_LT(fade, up);
    // Every surface is compared with a load of the same file on this thread: the mod's picture if
    // present, else the base data's.
    for (const SurfaceFile& s : g_SurfaceFiles) {
        SCOPED_TRACE(s.name);
        std::string file = modPath() + "/" + s.file + ".png";
        if (!fs::isRegularFile(file))
            file = dir.file("data/" + std::string(s.file) + ".png");
        TolvaBitMap alone;
        const bool loaded = alone.Load(file);
        // A surface is non-null exactly when its file loads on its own.
        ASSERT_EQ(!mod.Surface(s.id)->IsNull(), loaded);
        if (loaded) {
            EXPECT_TRUE(mod.Surface(s.id)->bitmap().image() == alone.bitmap().image());
        }
    }
    // The fixture's recorder is put back before printing goes out of scope, so the global never
    // points at a destroyed object.
    SetSoundSystem(&sound);
}

// A load of a missing folder must return false and leave the config, the surfaces and the
// code-load count as the earlier good load left them.
TEST_F(OpenModTest, FailedLoadChangesNothingAndStartsNothing)
{
    ASSERT_TRUE(makeMod());
    ASSERT_TRUE(mod.Load(modPath()));
    ModConfigResource before = mod.config;
    size_t loads = code.loads.size();
    console::Capture quiet;
    EXPECT_FALSE(mod.Load(dir.file("NoSuchMod")));
    EXPECT_EQ(mod.config, before);
    EXPECT_EQ(code.loads.size(), loads);
    EXPECT_FALSE(mod.Surface(SURFACE_ID_TITLE)->IsNull());
}

// CopyMap takes names of 1 to 31 characters that are not already used; "First" is refused as taken
// while "FIRST" is accepted, so the name check is case-sensitive.
TEST_F(OpenModTest, CopyMapCopiesTheEntryOnly)
{
    ASSERT_TRUE(makeMod());
    ModConfigResource& c = mod.config;
    console::Capture quiet;
    // AddMap returns the new entry's index, or a negative value on failure.
    ASSERT_GE(c.AddMap("First", "The first", "0", "Guest", "0", "0", 3, 2, -1), 0);
    int source = static_cast<int>(c.maps.size()) - 1;
    // The area is set so the copy's area can be checked against it.
    c.maps[static_cast<size_t>(source)].area = 0;

    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {{"", false}, {std::string(32, 'n'), false}, {std::string(31, 'n'), true}, {"First", false},
                 {"FIRST", true}};
    for (const Case& k : cases) {
        size_t count = c.maps.size();
        // Each case copies from the same source; only accepted names add an entry.
        EXPECT_EQ(mod.CopyMap(source, k.name), k.accepted) << k.name;
        EXPECT_EQ(c.maps.size(), count + (k.accepted ? 1 : 0)) << k.name;
    }
    // The last accepted name was "FIRST", so it is the last entry and carries every field of the
    // source.
    const QVMOD_MAP_STRUCT& copy = c.maps.back();
    EXPECT_STREQ(copy.file, "FIRST");
    EXPECT_STREQ(copy.caption, "The first");
    EXPECT_EQ(copy.scrollType, 3);
    EXPECT_EQ(copy.bossFightId, 2);
    EXPECT_EQ(copy.area, 0);
    // Only the list entry is copied; no map file is written for it.
    EXPECT_FALSE(fs::exists(modPath() + "/Stage/FIRST.qvm"));
    // An index equal to the map count, or a negative one, is refused.
    EXPECT_FALSE(mod.CopyMap(static_cast<int>(c.maps.size()), "Other"));
    EXPECT_FALSE(mod.CopyMap(-1, "Other"));
}

// Two entries differ only in case, "foo" at 1 and "Foo" at 3; deleting index 3 must remove "Foo"
// and leave "foo" with its caption "early".
TEST_F(OpenModTest, DeleteMapRemovesTheChosenEntry)
{
    ASSERT_TRUE(makeMod());
    ModConfigResource& c = mod.config;
    console::Capture quiet;
    c.maps.clear();
    ASSERT_EQ(c.AddMap("a", "A", "0", "0", "0", "0", 0, 0, -1), 0);
    ASSERT_EQ(c.AddMap("foo", "early", "0", "0", "0", "0", 0, 0, -1), 1);
    ASSERT_EQ(c.AddMap("b", "B", "0", "0", "0", "0", 0, 0, -1), 2);
    ASSERT_EQ(c.AddMap("Foo", "late", "0", "0", "0", "0", 0, 0, -1), 3);
    EXPECT_TRUE(mod.DeleteMap(3));
    ASSERT_EQ(c.maps.size(), 3u);
    EXPECT_STREQ(c.maps[1].caption, "early");
    // After the delete, index 3 is past the end and is refused.
    EXPECT_FALSE(mod.DeleteMap(3));
    EXPECT_FALSE(mod.DeleteMap(-1));
}

// The length and the '#' at index 63 pin the default script's text.
TEST(DefaultMapScript, IsTheFourFadeInEvents)
{
    std::string text = g_DefaultMapScript;
    EXPECT_EQ(text.size(), 126u);
    EXPECT_EQ(text[63], '#');
}

// CreateMap writes the five stage files, the default script and a new entry; the map then loads at
// the given size, and a name that leaves the Stage folder is refused.
TEST_F(OpenModTest, CreateMapWritesItsFilesScriptAndEntry)
{
    ASSERT_TRUE(makeMod());
    ASSERT_TRUE(mod.Load(modPath()));
    g_OpenMod.config = mod.config;   // the map model builds its paths from the open mod
    StageRecord record;
    record.setFile("Fresh");
    record.setCaption("A fresh map");
    record.setTileset("0");
    record.setSpritesheet1("Guest");
    record.setSpritesheet2("0");
    record.setBackground("0");
    record.area = 0;
    console::Capture quiet;
    size_t before = g_OpenMod.config.maps.size();
    // The map is made 12 cells wide and 7 high, which the reload below checks.
    ASSERT_TRUE(g_OpenMod.CreateMap(record, 12, 7));
    for (const char* ext : {".qvm", ".qve", ".qvpr", ".qvn", ".tsc"})
        EXPECT_TRUE(fs::isRegularFile(modPath() + "/Stage/Fresh" + ext)) << ext;
    std::string script;
    ASSERT_TRUE(LoadTscFile(modPath() + "/Stage/Fresh.tsc", script));
    EXPECT_EQ(script, g_DefaultMapScript);
    ASSERT_EQ(g_OpenMod.config.maps.size(), before + 1);
    const QVMOD_MAP_STRUCT& entry = g_OpenMod.config.maps.back();
    EXPECT_STREQ(entry.file, "Fresh");
    EXPECT_STREQ(entry.caption, "A fresh map");
    EXPECT_EQ(entry.area, 0);

    TolvaMap map;
    StageRecord back;
    // Builds a stage record from the saved entry, so the map loads the way an opened map would.
    back.FromModMap(entry, g_OpenMod.config);
    EXPECT_EQ(map.load(back), MAP_LOAD_OK);
    EXPECT_EQ(map.width, 12);
    EXPECT_EQ(map.height, 7);

    // A name with "../" is refused.
    record.setFile("../Outside");
    EXPECT_FALSE(g_OpenMod.CreateMap(record, 4, 4));
    EXPECT_FALSE(fs::exists(dir.file("Outside.qvm")));
    // The global mod is cleared, so later tests do not see this one.
    g_OpenMod.Clear();
}

// A saved mod reads back equal in its full form, and the release form loads with isRelease set and
// the same counts and title.
TEST_F(OpenModTest, BothFormsSaveAndReadBack)
{
    ASSERT_TRUE(makeMod());
    console::Capture quiet;
    ASSERT_TRUE(mod.config.Save(true));
    ModConfigResource full, release;
    ASSERT_TRUE(full.Load(modPath(), false, false, false));
    EXPECT_EQ(full.maps, mod.config.maps);
    EXPECT_EQ(full.areas, mod.config.areas);
    EXPECT_EQ(full.music, mod.config.music);
    EXPECT_EQ(full.weapons, mod.config.weapons);
    EXPECT_EQ(full.bullets, mod.config.bullets);
    EXPECT_EQ(full.npcs.size(), mod.config.npcs.size());
    for (size_t i = 0; i < full.npcs.size(); ++i)
        EXPECT_EQ(full.npcs[i], mod.config.npcs[i]) << i;
    EXPECT_EQ(full.tilesets, mod.config.tilesets);
    EXPECT_EQ(full.saveSlotCount, mod.config.saveSlotCount);
    // The new mod's title and menu music (24, 42) lie past its two pieces; the file keeps
    // them inside the list.
    EXPECT_EQ(full.titleMusic, 2);
    EXPECT_EQ(full.netMenuMusic, 2);
    // The third argument true loads the release form that Save(true) wrote.
    ASSERT_TRUE(release.Load(modPath(), false, true, false));
    EXPECT_EQ(release.isRelease, 1);
    EXPECT_EQ(release.maps.size(), mod.config.maps.size());
    EXPECT_EQ(release.npcs.size(), mod.config.npcs.size());
    EXPECT_EQ(std::string(release.title), std::string(mod.config.title));
}
