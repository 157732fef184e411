#include "app/TableImporters.h"
#include "widgets/ErrorWindow.h"
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/HostileMod.h"
#include "model/BaseGameTables.h"
#include "model/EditorMod.h"

#include <QApplication>
#include <QTimer>
#include <cctype>
#include <cstring>
#include <filesystem>

using namespace tolva::app;
using namespace tolva::widgets;
using namespace tolva::model;

namespace {
std::string stageRow(const std::string& tileset, const std::string& file, const std::string& caption)
{
    std::string row(229, '\0');
    std::memcpy(&row[0], tileset.data(), tileset.size());
    std::memcpy(&row[32], file.data(), file.size());
    std::memcpy(&row[197], caption.data(), caption.size());
    return row;
}

// A stage.tbl row naming a background and sprite sheets too.
std::string fullStageRow(const std::string& tileset, const std::string& file, const std::string& background,
                         const std::string& sheet1, const std::string& sheet2, const std::string& caption)
{
    std::string row = stageRow(tileset, file, caption);
    std::memcpy(&row[68], background.data(), background.size());
    std::memcpy(&row[100], sheet1.data(), sheet1.size());
    std::memcpy(&row[132], sheet2.data(), sheet2.size());
    return row;
}

} // namespace

// A table whose rows name pictures in other letter cases, missing ones, a folder where a
// picture should be and names given again is imported as registering its rows one by one
// registers them: the same names and maps in the same order, the same lines in the log
// window and on the console (the missing pictures named there).
TEST_F(MainWindowTest, AStageTableImportsAsRegisteringEachRowOnItsOwn)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    std::filesystem::create_directories(mod + "/Stage/PrtHall.png");
    for (const char* f : {"/Stage/PrtCAVE.png", "/Npc/NpcBat.PNG", "/bkBlue.png"})
        writeBytes(mod + f, "x");
    const std::string rows[] = {
        fullStageRow("cave", "Cave1", "bkBLUE", "bat", "Gone", "First"),
        fullStageRow("Hall", "Hall1", "bkNone", "", "BAT", "Second"),
        fullStageRow("CAVE", "Cave2", "bkblue", "Gone", "", "Third"),
        fullStageRow("Gone", "Gone1", "bk", "../x", "bAt", "Fourth"),
        fullStageRow("hall", "Hall2", "bkNone", "Bat", "GONE", "Fifth"),
    };
    std::string table;
    for (const std::string& row : rows)
        table += row;
    writeBytes(dir.file("stage.tbl"), table);

    ModConfigResource expected = g_OpenMod.config;
    std::string expectedLog;
    std::string expectedConsole;
    {
        tolva::console::Capture out;
        for (size_t i = 0; i < std::size(rows); ++i) {
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(rows[i].data()), rows[i].size());
            const StageTableRow row = StageTableRowFrom(bytes, static_cast<uint32_t>(i * 229));
            char line[64];
            std::snprintf(line, sizeof line, "Importing stage @ 0x%08X\r\n", row.offset);
            expectedLog += line;
            RegisterStageRow(expected, row, [&](const std::string& l) { expectedLog += l; });
            expectedLog += "\r\n";
        }
        expectedConsole = out.text();
    }
    ASSERT_NE(expectedConsole.find("Map tileset \"" + mod + "/Stage/PrtHall.png\" does not exist"), std::string::npos)
        << expectedConsole;
    {
        LogWindowWatcher watcher;
        tolva::console::Capture out;
        ImportStageTable(dir.file("stage.tbl"));
        EXPECT_EQ(out.text(), expectedConsole);
        EXPECT_EQ(watcher.log, expectedLog);
    }
    EXPECT_TRUE(g_OpenMod.config.backgrounds == expected.backgrounds);
    EXPECT_TRUE(g_OpenMod.config.tilesets == expected.tilesets);
    EXPECT_TRUE(g_OpenMod.config.spritesheets == expected.spritesheets);
    EXPECT_TRUE(g_OpenMod.config.maps == expected.maps);
}

TEST_F(MainWindowTest, StageTableImportLogsEveryRowAndMarksTheModModified)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    ASSERT_FALSE(window->m_Modified);
    const int mapsBefore = window->m_MapList->count();
    writeBytes(dir.file("stage.tbl"), stageRow("0", "Cave1", "First Cave") + stageRow("0", "Cave2", "Second") + "x");
    {
        LogWindowWatcher watcher;
        tolva::console::Capture quiet;
        ImportStageTable(dir.file("stage.tbl"));
        EXPECT_EQ(watcher.title, "Import STAGE.TBL");
        EXPECT_NE(watcher.log.find("Importing stage @ 0x00000000\r\n"), std::string::npos);
        EXPECT_NE(watcher.log.find("Importing stage @ 0x000000E5\r\n"), std::string::npos);
        EXPECT_NE(watcher.log.find("  > Registering stage \"Second\" (Cave2)\r\n"), std::string::npos);
    }
    EXPECT_EQ(g_OpenMod.config.maps.size(), static_cast<size_t>(mapsBefore) + 2);
    EXPECT_TRUE(window->m_Modified);
}

TEST_F(MainWindowTest, ImportMapRegistersOnlyTileFilesOfTheModsStageFolder)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    const size_t before = g_OpenMod.config.maps.size();
    ScriptedUi ui;
    ui.answerOpenFiles(std::vector<std::string>{mod + "/Stage/NewMap.qvm", dir.file("Elsewhere.qvm"),
                                                mod + "/Stage/x.qv", mod + "/Stage/Sub/Deep.qvm", mod + "/Stage/A.QVM"});
    window->OnCommand(mainwnd::IDC_IMPORT_MAP);
    ASSERT_EQ(g_OpenMod.config.maps.size(), before + 1);
    const QVMOD_MAP_STRUCT& added = g_OpenMod.config.maps.back();
    EXPECT_STREQ(added.file, "NewMap");
    EXPECT_STREQ(added.caption, "NewMap");
    EXPECT_EQ(window->m_MapList->count(), static_cast<int>(before) + 1);
    EXPECT_TRUE(window->m_Modified);
}

TEST_F(MainWindowTest, ImportMapTakesTileFilesOfAStageFolderInAnyLetterCase)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    // A mod made on Windows: the folder is "stage" on disk.
    std::filesystem::rename(mod + "/Stage", mod + "/stage");
    const size_t before = g_OpenMod.config.maps.size();
    ScriptedUi ui;
    ui.answerOpenFiles(std::vector<std::string>{mod + "/stage/Lower.qvm", mod + "/Stage/Written.qvm",
                                                mod + "/STAGE/Other.qvm"});
    window->OnCommand(mainwnd::IDC_IMPORT_MAP);
    // The folder as it is on disk and as the editor writes it; no third spelling.
    ASSERT_EQ(g_OpenMod.config.maps.size(), before + 2);
    EXPECT_STREQ(g_OpenMod.config.maps[before].file, "Lower");
    EXPECT_STREQ(g_OpenMod.config.maps[before + 1].file, "Written");
    EXPECT_TRUE(window->m_Modified);
}

TEST_F(MainWindowTest, UnreadableTablesAreIgnoredWithoutAWindow)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    writeBytes(dir.file("empty.tbl"), "");
    ImportMusicTable(dir.file("empty.tbl"));
    ImportStageTable(dir.file("missing/stage.tbl"));
    ImportMrmapBin(dir.path());
    EXPECT_FALSE(window->m_Modified);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<DlgErrorWindow*>(w), nullptr);
}

TEST_F(MainWindowTest, ATableOverItsLimitPickedForImportIsNamedInABox)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    const std::string table = dir.file("stage.tbl");
    WriteSparseFile(table, stageRow("0", "Cave1", "First Cave"), 5ull << 20);
    const size_t before = g_OpenMod.config.maps.size();
    ScriptedUi ui;
    ui.answerOpenFiles(std::vector<std::string>{table});
    ui.answerMessage(tolva::ui::Answer::Ok, "is too large");
    tolva::console::Capture quiet;
    window->OnCommand(mainwnd::IDC_IMPORT_MAP);
    ASSERT_EQ(ui.prompts().size(), 2u);
    EXPECT_EQ(ui.prompts()[1].text.toStdString(),
              "The table \"" + table + "\" is too large: 5.0 MiB (5242880 bytes); a table may be at most 4.0 MiB (4194304 bytes).");
    EXPECT_EQ(g_OpenMod.config.maps.size(), before);
    EXPECT_FALSE(window->m_Modified);
}

// Tables longer than one read of the file: every row comes in, in order, also the rows that
// lie across the end of a read.
TEST_F(MainWindowTest, LongTablesAreImportedRowByRowInTheirOrder)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    tolva::console::Capture quiet;
    const size_t mapsBefore = g_OpenMod.config.maps.size();
    std::string stage;
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < 400; ++i)
        stage += stageRow("0", "S" + std::to_string(i), "Stage " + std::to_string(i));
#pragma GCC diagnostic pop
    writeBytes(dir.file("stage.tbl"), stage);
    {
        LogWindowWatcher watcher;
        ImportStageTable(dir.file("stage.tbl"));
        EXPECT_NE(watcher.log.find("  > Registering stage \"Stage 399\" (S399)\r\n"), std::string::npos);
    }
    // mrmap.bin: a row count, then rows of 116 bytes; it names five rows more than it holds.
    std::string mrmap(4 + 700 * 116, '\0');
    const uint32_t declared = 705;
    std::memcpy(&mrmap[0], &declared, 4);
    for (int i = 0; i < 700; ++i) {
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string file = "R" + std::to_string(i), caption = "Record " + std::to_string(i);
#pragma GCC diagnostic pop
        mrmap[4 + i * 116] = '0';
        std::memcpy(&mrmap[4 + i * 116 + 16], file.data(), file.size());
        std::memcpy(&mrmap[4 + i * 116 + 82], caption.data(), caption.size());
    }
    writeBytes(dir.file("mrmap.bin"), mrmap);
    {
        LogWindowWatcher watcher;
        ImportMrmapBin(dir.file("mrmap.bin"));
        EXPECT_NE(watcher.log.find("  > The table names 705 rows but holds only 700; the rest was not read.\r\n"),
                  std::string::npos);
    }
    ASSERT_EQ(g_OpenMod.config.maps.size(), mapsBefore + 1100);
    for (size_t i = 0; i < 400; ++i) {
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_EQ(std::string(g_OpenMod.config.maps[mapsBefore + i].file), "S" + std::to_string(i));
#pragma GCC diagnostic pop
        EXPECT_EQ(std::string(g_OpenMod.config.maps[mapsBefore + i].caption), "Stage " + std::to_string(i));
    }
    for (size_t i = 0; i < 700; ++i) {
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_EQ(std::string(g_OpenMod.config.maps[mapsBefore + 400 + i].file), "R" + std::to_string(i));
#pragma GCC diagnostic pop
        EXPECT_EQ(std::string(g_OpenMod.config.maps[mapsBefore + 400 + i].caption), "Record " + std::to_string(i));
    }
    // music.tbl: names of 16 bytes; the last thousand repeat the first thousand in capitals.
    const size_t musicBefore = g_OpenMod.config.music.size();
    std::string music(6000 * 16, '\0');
    for (int i = 0; i < 6000; ++i) {
        std::string name = "Song" + std::to_string(i % 5000);
        if (i >= 5000)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::memcpy(&music[i * 16], name.data(), name.size());
    }
    writeBytes(dir.file("music.tbl"), music);
    {
        LogWindowWatcher watcher;
        ImportMusicTable(dir.file("music.tbl"));
        EXPECT_NE(watcher.log.find("  > Skipping music file \"SONG999\" (already registered)\r\n"), std::string::npos);
    }
    ASSERT_EQ(g_OpenMod.config.music.size(), musicBefore + 5000);
    for (size_t i = 0; i < 5000; ++i)
        EXPECT_EQ(std::string(g_OpenMod.config.music[musicBefore + i].name), "Song" + std::to_string(i));
    EXPECT_TRUE(window->m_Modified);
}
