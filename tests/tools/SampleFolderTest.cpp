/*
 * Checks the sample game folder that WriteSampleFolder produces: it must be identical on every
 * run, its base game data and sample mod must load with the expected map, NPC, tileset and music
 * counts, and its tables must parse consistently. A smaller fixture is also checked. Rewriting the
 * folder in place must keep what the user changed. Most tests hold a console::Capture so that load
 * messages stay off the console and can be searched afterwards with contains.
 */
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/ModConfigResource.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "model/BaseGameTables.h"
#include "tools/SampleFolder.h"
#include "tools/SampleMusic.h"
#include "tools/SampleTables.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace tolva;
using namespace tolva::tools;
using namespace tolva::model;

namespace {
// Every file below a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& root)
{
    // Keys are paths relative to root, so two snapshots of the same folder rebuilt in the same
    // place compare key by key.
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[std::filesystem::relative(e.path(), root).string()] = readBytes(e.path().string());
    return out;
}
} // namespace

TEST(SampleFolder, IsTheSameBytesEveryTime)
{
    TempDir dir;
    std::string root = dir.file("game");
    console::Capture quiet;
    ASSERT_TRUE(WriteSampleFolder(root));
    auto first = snapshot(root);
    // The folder is removed first so that the second run writes every file anew, rather than
    // leaving earlier files in place.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(WriteSampleFolder(root));
    auto second = snapshot(root);
    ASSERT_EQ(first.size(), second.size());
    // Indexing second with operator[] inserts an empty entry for a missing name, so a file that
    // exists only in the first run also shows up here as a difference.
    for (auto& [name, bytes] : first)
        EXPECT_TRUE(second[name] == bytes) << name << " differs";
    // Each of these files must be among those written; the byte comparison above alone would pass
    // if both runs left one out.
    for (const char* f : {"Merrowin.exe", "data/data.so", "SampleMod/SampleMod.so", "TE_Tiles.ini",
                          "TE_TSC_argNames.txt", "TE_Opcodes.txt", "TolvaEditor.ini", "data/npc.tbl", "data/Resource/WAVE/Wave.dat",
                          "data/Synthra/001.qvt", "data/dbg-mod.qvmod", "data/mod.qvmod"})
        EXPECT_TRUE(first.count(f)) << f;
}

TEST(SampleFolder, BaseGameAndSampleModAreComplete)
{
    TempDir dir;
    console::Capture quiet;
    ASSERT_TRUE(WriteSampleFolder(dir.path()));
    ModConfigResource base;
    // Loads the base game's data folder.
    ASSERT_TRUE(base.Load(dir.file("data"), false, false, false));
    EXPECT_GE(base.maps.size(), 110u);
    EXPECT_EQ(base.npcs.size(), 408u);
    EXPECT_EQ(base.areas.size(), 15u);
    // Every map must have all five of its stage files in data/Stage, named after the map's file
    // field.
    for (const QVMOD_MAP_STRUCT& m : base.maps)
        for (const char* ext : {".qvm", ".qve", ".qvn", ".tsc", ".qvcm"})
            EXPECT_TRUE(fs::isRegularFile(dir.file("data/Stage/") + m.file + ext)) << m.file << ext;

    // The sample mod opens with every game picture and lists the base game's maps.
    EditorMod mod;
    ASSERT_TRUE(mod.Load(dir.file(kSampleModName)));
    EXPECT_EQ(mod.config.maps.size(), 110u);
    EXPECT_EQ(mod.config.tilesets.size(), 21u);
    // The base game's 43 songs and one piece in each other form the editor plays.
    ASSERT_EQ(mod.config.music.size(), 43u + SampleMediaPieces().size());
    EXPECT_EQ(SampleMediaPieces().size(), 3u) << "this libsndfile writes .wav, .ogg and .mp3";
    for (size_t i = 0; i < SampleMediaPieces().size(); ++i) {
        const SampleMediaPiece& piece = SampleMediaPieces()[i];
        const QVMOD_MUSIC_STRUCT& entry = mod.config.music[43 + i];
        EXPECT_STREQ(entry.name, piece.name);
        EXPECT_TRUE(fs::isRegularFile(dir.file(kSampleModName) + "/Music/" + piece.name +
                                      SampleMediaExtension(piece.format)));
    }
    // Each default surface must have loaded, and no load failure may appear in the captured
    // console output.
    for (const SurfaceFile& s : g_SurfaceFiles)
        EXPECT_FALSE(mod.Surface(s.id)->IsNull()) << s.name;
    EXPECT_FALSE(quiet.contains("Failed to load default surface"));
}

TEST(SampleFolder, SmallFixtureHasTheBaseEssentials)
{
    TempDir dir;
    SampleFolderOptions small;
    // With full set to false, a reduced folder is written: it still has Plaza and exactly four
    // maps, and the sample mod has no dbg-mod.qvmod.
    small.full = false;
    console::Capture quiet;
    ASSERT_TRUE(WriteSampleFolder(dir.path(), small));
    EXPECT_TRUE(fs::isRegularFile(dir.file("data/Stage/Plaza.qvm")));
    EXPECT_FALSE(fs::exists(dir.file(kSampleModName) + "/dbg-mod.qvmod"));
    ModConfigResource base;
    ASSERT_TRUE(base.Load(dir.file("data"), false, false, false));
    EXPECT_EQ(base.maps.size(), 4u);
}

TEST(SampleFolder, BaseTablesAndTheClassicModCanBeImported)
{
    TempDir dir;
    console::Capture quiet;
    ASSERT_TRUE(WriteSampleFolder(dir.path()));
    ModConfigResource base;
    ASSERT_TRUE(base.Load(dir.file("data"), false, false, false));
    auto stage = ReadWholeFile(dir.file("data/stage.tbl"));
    auto mrmap = ReadWholeFile(dir.file("data/mrmap.bin"));
    auto music = ReadWholeFile(dir.file("data/music.tbl"));
    ASSERT_TRUE(stage && mrmap && music);
    // stage.tbl and mrmap.bin are two encodings of one table: they must give the same number of
    // rows, the same first file name, and row 5 must resolve to the same map in the base config.
    std::vector<StageTableRow> stageRows = ParseStageTable(*stage), mrmapRows = ParseMrmapBin(*mrmap);
    ASSERT_EQ(stageRows.size(), mrmapRows.size());
    EXPECT_GE(stageRows.size(), 100u);
    EXPECT_EQ(stageRows[0].file, mrmapRows[0].file);
    EXPECT_EQ(base.FindMap(stageRows[5].file), base.FindMap(mrmapRows[5].file));
    EXPECT_EQ(ParseMusicTable(*music).size(), base.music.size());

    const std::string cwd = fs::currentFolder();
    // CreateFromMod is run from inside the sample folder, so this test depends on the current
    // folder. It is restored before the ASSERT, so a failure cannot leave the process in the
    // temporary folder for the tests that follow.
    fs::setCurrentFolder(dir.path());
    ModConfigResource classic;
    const bool created = classic.CreateFromMod(dir.file(kSampleClassicModName));
    fs::setCurrentFolder(cwd);
    ASSERT_TRUE(created);
    EXPECT_EQ(classic.maps.size(), 3u);
    EXPECT_GE(classic.tilesets.size(), 1u);
    // The base mod's music stays; the classic table's names are among it.
    EXPECT_EQ(classic.music.size(), base.music.size());
    // One NPC type per row of the game's table, which holds all of its 500 rows.
    EXPECT_EQ(classic.npcs.size(), 500u);
    EXPECT_FALSE(quiet.contains("Failed"));
}

namespace {
// Reads the editor settings stored in TolvaEditor.ini in a folder.
EditorOptions settingsOf(const std::string& folder)
{
    SharedBitStream s;
    EditorOptions o;
    EXPECT_TRUE(s.LoadFromFile(folder + "/TolvaEditor.ini", false));
    // Rewinds the stream to its start before ReadEditorSettings reads from it.
    s.SetCursor(0);
    EXPECT_TRUE(ReadEditorSettings(s, o));
    return o;
}
// Writes settings back to the same file that settingsOf reads.
void writeSettingsTo(const std::string& folder, const EditorOptions& o)
{
    SharedBitStream s;
    WriteEditorSettings(s, o);
    ASSERT_TRUE(s.SaveToFile(folder + "/TolvaEditor.ini", false));
}
} // namespace

TEST(SampleFolder, AMovedFolderStartsItsOwnSampleModAndKeepsTheUsersSettings)
{
    TempDir dir;
    console::Capture quiet;
    ASSERT_TRUE(WriteSampleFolder(dir.file("old")));
    // On a fresh write, the start-up mod is the absolute path of that folder's own SampleMod.
    EXPECT_EQ(settingsOf(dir.file("old")).startupModPath, dir.file("old/SampleMod"));
    EditorOptions edited = settingsOf(dir.file("old"));
    edited.defaultZoom = 4;
    edited.wheelZooms = false;
    writeSettingsTo(dir.file("old"), edited);
    const std::string script = "/SampleMod/Stage/Plaza.tsc";
    // A changed sample script checks that a second WriteSampleFolder call does not overwrite what
    // the user edited.
    ASSERT_TRUE(writeBytes(dir.file("old") + script, "edited"));

    // Moved (a checkout cloned anew elsewhere comes to the same): the start-up mod follows.
    std::filesystem::rename(dir.file("old"), dir.file("new"));
    ASSERT_TRUE(WriteSampleFolder(dir.file("new")));
    EditorOptions after = settingsOf(dir.file("new"));
    // After the move, the stale start-up path pointing into the old folder is replaced with the
    // new folder's SampleMod. The zoom, wheel setting and edited script are kept.
    EXPECT_EQ(after.startupModPath, dir.file("new/SampleMod"));
    EXPECT_EQ(after.defaultZoom, 4);
    EXPECT_FALSE(after.wheelZooms);
    EXPECT_EQ(readBytes(dir.file("new") + script), "edited");

    // A start-up mod the user chose inside the folder stays chosen.
    ASSERT_TRUE(fs::makeDirectories(dir.file("new/MyMod")));
    // A start-up mod other than SampleMod inside the folder must survive a rewrite unchanged.
    after.startupModPath = dir.file("new/MyMod");
    writeSettingsTo(dir.file("new"), after);
    ASSERT_TRUE(WriteSampleFolder(dir.file("new")));
    EXPECT_EQ(settingsOf(dir.file("new")).startupModPath, dir.file("new/MyMod"));
}
