// The main window's mod commands, driven headless through the scripted prompt layer.
#include "tests/app/MainWindowFixture.h"

#include "app/ModCommands.h"
#include "model/EmbeddedResources.h"
#include "model/MapJobs.h"
#include "model/ProgressJob.h"

#include "tests/support/Digest.h"
#include "tests/support/GameOutput.h"
#include "tests/support/HostileMod.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QThread>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
namespace fs = tolva::fs;

// Gives back the whole file as text, or an empty string when the read fails, so a missing file and
// an empty one compare equal here; callers that must tell them apart check first, as the non-empty
// assertion on the sample base mod does.
std::string readText(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = fs::readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Replaces the file in one step, so a reader never sees half the text. A failed ASSERT_TRUE inside
// this void helper returns only from the helper, so the calling test goes on.
void writeText(const std::string& path, std::string_view text)
{
    ASSERT_TRUE(fs::replaceFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), false));
}


// A services object that reports a mod code host. Every path handed to LoadModCode is recorded,
// including failed loads, so one failed and one successful load leave two entries. codeLoaded
// follows the result of the last load.
struct HostServices : RecordingServices {
    bool loadSucceeds = true;
    std::vector<std::string> loads;
    bool HasModCodeHost() const override { return true; }
    bool LoadModCode(const std::string& modPath) override
    {
        loads.push_back(modPath);
        codeLoaded = loadSucceeds;
        return loadSucceeds;
    }
    // Calls the base first so its unload count (codeUnloads) still grows, then marks the code as
    // gone.
    void UnloadModCode() override
    {
        RecordingServices::UnloadModCode();
        codeLoaded = false;
    }
};

// The shared fixture for these tests: it builds the small game folder, opens the main window with
// the mod commands registered, and scripts the answers of File > New.
class ModCommandsTest : public MainWindowTest {
protected:
    // The small sample game folder with its stand-in game program.
    void makeGame()
    {
        // Makes the game folder only once. A second call in the same test, as in the loop over
        // assets, keeps the folder and any mods already made in it.
        if (fs::isDirectory(gameFolder() + "/data"))
            return;
        // Keeps the console lines of writing the sample folder out of the test output.
        tolva::console::Capture quiet;
        // Writes the smaller folder; the test of a new user lays out the default folder instead.
        SampleFolderOptions small;
        small.full = false;
        ASSERT_TRUE(WriteSampleFolder(gameFolder(), small));
    }

    CTolvaEditorDlg& openWithCommands()
    {
        // The commands can only be registered on a window that exists, so open() comes first.
        open();
        RegisterModCommands(*window);
        return *window;
    }

    // Sends the command with its console lines captured. Tests that inspect those lines call
    // window->OnCommand directly, so the lines land in their own capture.
    void command(int id)
    {
        tolva::console::Capture quiet;
        window->OnCommand(id);
    }

    // The answers of one File > New up to the create-mod dialog's Create.
    void answerNew(ScriptedUi& ui, const std::string& dataPath, bool assets, const std::string& program = {})
    {
        // Queues three answers, used in order: OK to the help message, the chosen game program,
        // then the Create Mod dialog.
        ui.answerMessage(Answer::Ok, "Please locate and select the Kestrune Multiplayer executable (Merrowin.exe).");
        ui.answerOpenFile(program.empty() ? gameFolder() + "/Merrowin.exe" : program);
        // dataPath arrives by reference and the dialog only runs later, inside the command, so
        // both values are copied into the lambda.
        ui.answerDialog([dataPath, assets](QDialog& dialog) {
            dialog.show();
            dialog.findChild<QLineEdit*>("id1165")->setText(QString::fromStdString(dataPath));
            dialog.findChild<QCheckBox*>("id1056")->setChecked(assets);
            // Clicks Create and gives back whatever result the dialog ends with. If Create refuses
            // the input, the dialog stays open and its result is not Accepted.
            dialog.findChild<QPushButton*>("id1")->click();
            return dialog.result();
        });
    }
};
} // namespace

// Runs the whole life of one mod twice, with and without assets, in two folders of the same game
// folder.
TEST_F(ModCommandsTest, NewSaveLoadCompileExtractAndTestAMod)
{
    for (bool assets : {true, false}) {
        SCOPED_TRACE(assets ? "with assets" : "without assets");
        makeGame();
        const std::string name = assets ? "withassets" : "plain";
        const std::string mod = gameFolder() + "/" + name;
        // A fresh window in each pass; the window is reset at the end of the pass.
        openWithCommands();
        window->m_Modified = true;   // New asks about it first; the new mod starts unmodified

        // New
        {
            // The chooser offers the game program in the folder of the last pick.
            const std::string lastFolder = g_GameFolder;
            ScriptedUi ui;
            ui.answerMessage(Answer::No, "Do you want to save the changes to the open mod?");
            answerNew(ui, name, assets);
            ui.answerMessage(Answer::No, "as the startup mod?");
            command(ID_FILE_NEW);
            // Five prompts come from the five queued answers: the save question, the help message,
            // the file chooser, the Create Mod dialog and the startup question. Only the first
            // four are checked here.
            ASSERT_EQ(ui.prompts().size(), 5u);
            EXPECT_EQ(ui.prompts()[0].caption, "TolvaEditor");
            EXPECT_EQ(ui.prompts()[1].caption, "Help - TolvaEditor 2.0");
            EXPECT_EQ(ui.prompts()[2].text.toStdString(), lastFolder + "Merrowin.exe");
            EXPECT_EQ(ui.prompts()[3].caption, "Create Mod");
        }
        ASSERT_EQ(g_OpenMod.config.path, mod);
        // After New, the game folder keeps a trailing slash and the program path holds only the
        // file name.
        EXPECT_EQ(g_GameFolder, gameFolder() + "/");
        EXPECT_EQ(g_GameExePath, "Merrowin.exe");
        EXPECT_FALSE(window->m_Modified);
        const ModConfigResource& config = g_OpenMod.config;
        // The dialog set only the data path and the assets box, so the title, author and version
        // are the dialog's defaults.
        EXPECT_STREQ(config.title, "My Mod");
        EXPECT_STREQ(config.author, "Me");
        EXPECT_EQ(config.version.packed(), ModVersion(1, 0, 0, 0).packed());
        ASSERT_FALSE(config.maps.empty());
        // The map list shows one row per map of the config.
        EXPECT_EQ(window->m_MapList->count(), static_cast<int>(config.maps.size()));
        // Every map has its own files: exported from the copied compiled maps, or the lobby's.
        for (const QVMOD_MAP_STRUCT& m : config.maps)
            for (const char* ext : {".qvm", ".qve"})
                EXPECT_TRUE(fs::isRegularFile(mod + "/Stage/" + m.file + ext)) << m.file << ext;
        // The first map's files without an extension; later steps add ".qvcm" or ".qvm" to it.
        const std::string first = mod + "/Stage/" + config.maps[0].file;

        // Save
        {
            ScriptedUi ui;
            // Here the save writes both forms, and one message lists both files, one per line.
            ui.answerMessage(Answer::Ok, "Successfully wrote to 'dbg-mod.qvmod'!\nSuccessfully wrote to 'mod.qvmod'!");
            command(ID_FILE_SAVE);
        }
        EXPECT_FALSE(window->m_Modified);

        // Load: the chooser offers mod.qvmod in the folder of the last pick.
        {
            ScriptedUi ui;
            ui.answerOpenFile(mod + "/mod.qvmod");
            ui.answerMessage(Answer::No, "as the startup mod?");
            command(ID_FILE_LOAD);
            // The last pick was the game program in the game folder, so the chooser starts there
            // with "mod.qvmod" and not in the mod folder.
            EXPECT_EQ(ui.prompts()[0].text.toStdString(), gameFolder() + "/mod.qvmod");
        }
        EXPECT_EQ(g_OpenMod.config.path, mod);
        // After the load, the global holds the file name of the last pick.
        EXPECT_EQ(g_GameExePath, "mod.qvmod");

        // Compile Release Mod
        ASSERT_TRUE(fs::removeFile(mod + "/mod.qvmod"));
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Ok, "Compiled successfully!");
            command(ID_FILE_COMPILE_RELEASE);
            EXPECT_EQ(ui.prompts()[0].caption, "Success - TolvaEditor 2.0");
        }
        EXPECT_TRUE(fs::isRegularFile(mod + "/mod.qvmod"));

        // Compile Maps, under the progress box.
        {
            // The command only opens the progress box. The work is done later, when progress.run()
            // is called, so the compiled map appears only after that call.
            HeadlessProgress progress;
            // A mod made without assets has no compiled maps yet.
            ASSERT_EQ(fs::removeFile(first + ".qvcm"), assets);
            command(ID_DATA_COMPILE_MAPS);
            EXPECT_TRUE(progress.isOpen());
            tolva::console::Capture quiet;
            progress.run();
            EXPECT_TRUE(fs::isRegularFile(first + ".qvcm"));
            // One compile run opens the box only once.
            EXPECT_EQ(progress.opens(), 1);
        }

        // Extract Maps: No does nothing, Yes rebuilds the map files.
        {
            // Two answers for two commands: the first Extract gets No and opens no progress box,
            // the second gets Yes and starts the run.
            HeadlessProgress progress;
            ASSERT_TRUE(fs::removeFile(first + ".qvm"));
            ScriptedUi ui;
            ui.answerMessage(Answer::No, "Are you sure you want to extract all map data? It will overwrite all "
                                         "existing map data.");
            ui.answerMessage(Answer::Yes, "Are you sure");
            command(ID_DATA_EXTRACT_MAPS);
            EXPECT_FALSE(progress.isOpen());
            EXPECT_EQ(ui.prompts()[0].caption, "Warning");
            command(ID_DATA_EXTRACT_MAPS);
            tolva::console::Capture quiet;
            progress.run();
            EXPECT_TRUE(fs::isRegularFile(first + ".qvm"));
        }

        // Save and Test: the game program of the game folder, its own name as the only argument.
        ASSERT_TRUE(window->Action(ID_FILE_SAVE_AND_TEST)->isEnabled());
        // A separate output file for each pass, so the second pass cannot read the game output of
        // the first.
        const std::string out = dir.file(name + "-game.txt");
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Ok, "Successfully wrote to 'dbg-mod.qvmod'!");
            // The game's standard output goes to the file; the expected text lists its argument
            // count, its arguments and its working folder.
            StdoutToFile redirect(out);
            command(ID_FILE_SAVE_AND_TEST);
        }
        // The working folder is compared in canonical form, with any links in the test folder's
        // path resolved.
        EXPECT_EQ(waitForGameOutput(out), "argc = 1\nargv[0] = Merrowin.exe\ncwd = " +
                                              std::filesystem::canonical(gameFolder()).string() + "\n");
        // Closes the window so the next pass opens a new one on the mod state left behind.
        window.reset();
    }
}

TEST_F(ModCommandsTest, ANewThatFailsLeavesTheOpenModAsItWas)
{
    makeGame();
    // Makes a mod named "Open" and sets it as the startup mod, so the window opens with it.
    setStartupMod(makeMod("Open"));
    // A plain file where the new mod folder would go, so the folder cannot be made.
    writeText(gameFolder() + "/blocked", "a file where the mod folder would go");
    // A folder that already holds a mod file with the text "x"; every case checks that this text
    // is left as it was.
    ASSERT_TRUE(fs::makeDirectories(gameFolder() + "/taken"));
    writeText(gameFolder() + "/taken/dbg-mod.qvmod", "x");
    // One way that New fails, with the answers that lead the command to that failure.
    struct Case {
        const char* label;
        std::function<void(ScriptedUi&)> answers;
    };
    const Case cases[] = {
        {"the folder cannot be made",
         [&](ScriptedUi& ui) {
             answerNew(ui, "blocked", true);
             ui.answerMessage(Answer::Ok, "blocked");
         }},
        {"the folder holds a mod",
         [&](ScriptedUi& ui) {
             ui.answerMessage(Answer::Ok, "Please locate");
             ui.answerOpenFile(gameFolder() + "/Merrowin.exe");
             // Create is refused for a folder that holds a mod, so the dialog stays visible; the
             // button "id2" then closes it with its own result.
             ui.answerDialog([](QDialog& dialog) {
                 dialog.show();
                 dialog.findChild<QLineEdit*>("id1165")->setText("taken");
                 dialog.findChild<QPushButton*>("id1")->click();
                 EXPECT_TRUE(dialog.isVisible());
                 dialog.findChild<QPushButton*>("id2")->click();
                 return dialog.result();
             });
             ui.answerMessage(Answer::Ok, "already holds a mod");
         }},
        {"the game program is missing",
         [&](ScriptedUi& ui) {
             ui.answerMessage(Answer::Ok, "Please locate");
             // A program path that does not exist ends New after the chooser, with a "was not
             // found" message.
             ui.answerOpenFile(gameFolder() + "/NoSuch.exe");
             ui.answerMessage(Answer::Ok, "was not found");
         }},
        {"the game program is a folder",
         [&](ScriptedUi& ui) {
             ui.answerMessage(Answer::Ok, "Please locate");
             // A folder picked as the game program is refused with the same message as a missing
             // file.
             ui.answerOpenFile(gameFolder() + "/data");
             ui.answerMessage(Answer::Ok, "was not found");
         }},
        {"the chooser is cancelled",
         [&](ScriptedUi& ui) {
             ui.answerMessage(Answer::Ok, "Please locate");
             // No path means the chooser was cancelled; New asks nothing more.
             ui.answerOpenFile(std::nullopt);
         }},
        {"the dialog is cancelled",
         [&](ScriptedUi& ui) {
             ui.answerMessage(Answer::Ok, "Please locate");
             ui.answerOpenFile(gameFolder() + "/Merrowin.exe");
             // The dialog ends rejected without being shown or changed.
             ui.answerDialog([](QDialog&) { return QDialog::Rejected; });
         }},
    };
    openWithCommands();
    // Known values, so each failed New can be shown to leave the game folder and program path
    // alone.
    g_GameFolder = "/previous/";
    g_GameExePath = "mod.qvmod";
    // A copy of the open mod's config and map rows, compared after each case.
    const ModConfigResource before = g_OpenMod.config;
    const QStringList maps = lines(window->m_MapList);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            ScriptedUi ui;
            c.answers(ui);
            command(ID_FILE_NEW);
        }
        EXPECT_TRUE(g_OpenMod.config == before);
        EXPECT_EQ(lines(window->m_MapList), maps);
        EXPECT_EQ(g_GameFolder, "/previous/");
        EXPECT_EQ(g_GameExePath, "mod.qvmod");
        // Even the case that tries the blocked path must not write a mod file there.
        EXPECT_FALSE(fs::exists(gameFolder() + "/blocked/dbg-mod.qvmod"));
        EXPECT_EQ(readText(gameFolder() + "/taken/dbg-mod.qvmod"), "x");
    }
}

TEST_F(ModCommandsTest, NewWritesTheEmbeddedBaseModOnlyWhereTheGameHasNone)
{
    makeGame();
    // The game's own base mod, in its data folder.
    const std::string base = gameFolder() + "/data/dbg-mod.qvmod";
    const std::string sample = readText(base);
    ASSERT_FALSE(sample.empty());
    size_t length = 0;
    // Fills length with the resource's byte count. The sample's base mod must differ from these
    // bytes, or the "keeps" pass could not be told apart from a rewrite.
    std::unique_ptr<uint8_t[]> embedded = LoadRcData("5", length);
    ASSERT_TRUE(embedded);
    const std::string embeddedBytes(reinterpret_cast<const char*>(embedded.get()), length);
    ASSERT_NE(sample, embeddedBytes);

    openWithCommands();
    // The order matters: "keeps" runs while the base mod exists, then "writes" removes it first.
    // Both News run in the same window.
    for (const char* name : {"keeps", "writes"}) {
        SCOPED_TRACE(name);
        const bool missing = std::string(name) == "writes";
        if (missing) {
            ASSERT_TRUE(fs::removeFile(base));
        }
        ScriptedUi ui;
        answerNew(ui, name, false);
        ui.answerMessage(Answer::No, "as the startup mod?");
        command(ID_FILE_NEW);
        EXPECT_EQ(g_OpenMod.config.path, gameFolder() + "/" + name);
        // The game's file is kept when present and replaced by the embedded bytes only when it was
        // missing.
        EXPECT_EQ(readText(base), missing ? embeddedBytes : sample);
    }
}

TEST_F(ModCommandsTest, SaveAndTestStartsNothingUnlessTheSaveWorked)
{
    makeGame();
    const std::string mod = makeMod();
    setStartupMod(mod);
    openWithCommands();
    ASSERT_TRUE(CTolvaEditorDlg::ModIsOpen());

    // The mod file cannot be replaced: a folder stands in its place.
    ASSERT_TRUE(fs::removeFile(mod + "/dbg-mod.qvmod"));
    // A folder where the mod file should be, so the save cannot write it.
    ASSERT_TRUE(fs::makeDirectories(mod + "/dbg-mod.qvmod"));
    const std::string out = dir.file("game.txt");
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Could not write to 'dbg-mod.qvmod'.");
        StdoutToFile redirect(out);
        command(ID_FILE_SAVE_AND_TEST);
    }
    // No output can only be shown after a wait: the pause gives a game, had one started, time to
    // print its argc line.
    QThread::msleep(300);
    EXPECT_EQ(readText(out).find("argc"), std::string::npos);

    // A game program that cannot start is reported on the console.
    ASSERT_TRUE(std::filesystem::remove(mod + "/dbg-mod.qvmod"));
    ASSERT_TRUE(fs::removeFile(gameFolder() + "/Merrowin.exe"));
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Successfully wrote");
    // OnCommand is called directly so that the error line lands in this capture.
    tolva::console::Capture cap;
    window->OnCommand(ID_FILE_SAVE_AND_TEST);
    EXPECT_TRUE(cap.contains("ERROR: CTolvaEditorDlg::OnSaveAndTest() - Could not start the game")) << cap.text();
}

TEST_F(ModCommandsTest, CompileReleaseReportsAFailedWrite)
{
    makeGame();
    const std::string mod = makeMod();
    setStartupMod(mod);
    openWithCommands();
    // A folder where the release file goes, so Compile Release cannot write it and shows an error.
    ASSERT_TRUE(fs::makeDirectories(mod + "/mod.qvmod"));
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Could not write to 'mod.qvmod'.");
    command(ID_FILE_COMPILE_RELEASE);
    EXPECT_EQ(ui.prompts()[0].caption, "Error");
}

TEST_F(ModCommandsTest, CommandsWithoutAMenuItemWorkWhenSent)
{
    makeGame();
    const std::string mod = makeMod();
    setStartupMod(mod);
    openWithCommands();
    // Marked as modified, to show afterwards that this command leaves the flag alone.
    window->m_Modified = true;
    ASSERT_TRUE(fs::removeFile(mod + "/dbg-mod.qvmod"));
    ScriptedUi none;   // the silent save asks and shows nothing
    // Writes both the full and the release mod files yet leaves m_Modified set.
    command(32886);
    EXPECT_TRUE(fs::isRegularFile(mod + "/dbg-mod.qvmod"));
    EXPECT_TRUE(fs::isRegularFile(mod + "/mod.qvmod"));
    EXPECT_TRUE(window->m_Modified);
    // The other two commands need only a handler and must leave the config as it was.
    const ModConfigResource before = g_OpenMod.config;
    for (int id : {32775, 32903}) {
        EXPECT_TRUE(window->HasCommandHandler(id));
        command(id);
    }
    EXPECT_TRUE(g_OpenMod.config == before);
}

TEST_F(ModCommandsTest, ASecondMapRunIsRefusedWhileOneGoes)
{
    makeGame();
    setStartupMod(makeMod());
    openWithCommands();
    HeadlessProgress progress;
    // The compile run stays open, because progress.run() has not been called yet.
    command(ID_DATA_COMPILE_MAPS);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, "Are you sure");
        // Both a confirmed Extract and a second Compile are refused while the first run goes, so
        // the box opens only once.
        command(ID_DATA_EXTRACT_MAPS);
        command(ID_DATA_COMPILE_MAPS);
    }
    EXPECT_EQ(progress.opens(), 1);
    tolva::console::Capture quiet;
    progress.run();
    // Once the run has finished, a map run no longer counts as going.
    EXPECT_FALSE(IsMapRunGoing());
}

TEST_F(ModCommandsTest, ModCodeCommandsNeedAHostAndSwapWhenUsed)
{
    makeGame();
    const std::string mod = makeMod();
    setStartupMod(mod);
    openWithCommands();
    // With the fixture's default services there is no code host, so neither command is enabled.
    EXPECT_FALSE(window->Action(ID_DATA_LOAD_MOD_CODE)->isEnabled());
    EXPECT_FALSE(window->Action(ID_DATA_UNLOAD_MOD_CODE)->isEnabled());
    // The window is reset before the services change, so the next window is built with the host.
    window.reset();

    HostServices host;
    SetMainWindowServices(&host);
    openWithCommands();
    QAction* load = window->Action(ID_DATA_LOAD_MOD_CODE);
    QAction* unload = window->Action(ID_DATA_UNLOAD_MOD_CODE);
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(unload->isEnabled());

    host.loadSucceeds = false;   // the host showed its own messages; nothing changes
    load->trigger();
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(unload->isEnabled());

    host.loadSucceeds = true;
    load->trigger();
    // Both attempts reached the host, the failed one and the successful one, each with the open
    // mod's folder.
    EXPECT_EQ(host.loads, (std::vector<std::string>{mod, mod}));
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(unload->isEnabled());

    unload->trigger();
    // A successful unload swaps the commands back.
    EXPECT_EQ(host.codeUnloads, 1);
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(unload->isEnabled());
    // The window goes before the services point back at the fixture's own, and before host leaves
    // scope.
    window.reset();
    SetMainWindowServices(&services);
}

TEST_F(ModCommandsTest, OptionsRunsItsDialogWithOrWithoutAMod)
{
    openWithCommands();
    // Options is enabled although no game folder or mod was made in this test.
    ASSERT_TRUE(window->Action(ID_DATA_OPTIONS)->isEnabled());
    ScriptedUi ui;
    ui.answerDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Options");
        // The dialog is shown without a parent window.
        EXPECT_EQ(dialog.parent(), nullptr);
        return int(QDialog::Rejected);
    });
    window->Action(ID_DATA_OPTIONS)->trigger();
}

TEST_F(ModCommandsTest, AFailedLoadShowsItsErrorLine)
{
    openWithCommands();
    struct Case {
        const char* label;
        std::string path;
        const char* error;
    };
    // The game folder is made after the window opens, so the window starts with no mod open.
    makeGame();
    const std::string broken = makeMod("Broken");
    // The mod folder exists but its mod file holds text that Load cannot read.
    writeText(broken + "/dbg-mod.qvmod", "QVMOD garbage");
    const Case cases[] = {
        {"missing folder", dir.file("Missing"), "ERROR: ModConfigResource::Load() - Failed to find mod path"},
        {"unreadable mod file", broken, "ERROR: ModConfigResource::Load()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedUi ui;
        ui.answerOpenFile(c.path + "/dbg-mod.qvmod");
        ui.answerMessage(Answer::Ok, c.error);
        tolva::console::Capture cap;
        window->OnCommand(ID_FILE_LOAD);
        // The same error line is both written to the console and shown in the Error message, and
        // no mod is left open.
        EXPECT_TRUE(cap.contains(c.error)) << "the line still reaches the console";
        EXPECT_EQ(ui.prompts().back().caption, "Error");
        EXPECT_FALSE(CTolvaEditorDlg::ModIsOpen());
    }
}

TEST_F(ModCommandsTest, ANewUserMakesAModFromTheSampleFolder)
{
    // The folder the run command lays out, with its start-up mod.
    const std::string root = dir.file("sample");
    {
        tolva::console::Capture quiet;
        ASSERT_TRUE(WriteSampleFolder(root));
    }
    // With both the start folder and the current folder at the sample, the window opens the
    // sample's start-up mod.
    g_StartDirectory = root;
    fs::setCurrentFolder(root);
    openWithCommands();
    ASSERT_EQ(g_OpenMod.config.path, root + "/SampleMod");

    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Please locate");
        ui.answerOpenFile(root + "/Merrowin.exe");
        ui.answerDialog([](QDialog& dialog) {
            dialog.show();
            // This field sets the title, checked below; "id1165" sets the mod's folder name.
            dialog.findChild<QLineEdit*>("id1163")->setText("First Steps");
            dialog.findChild<QLineEdit*>("id1165")->setText("first_mod");
            dialog.findChild<QCheckBox*>("id1056")->setChecked(true);
            dialog.findChild<QPushButton*>("id1")->click();
            return dialog.result();
        });
        command(ID_FILE_NEW);   // a start-up mod is set: no start-up question
    }
    const std::string mod = root + "/first_mod";
    ASSERT_EQ(g_OpenMod.config.path, mod);
    EXPECT_STREQ(g_OpenMod.config.title, "First Steps");
    // The new mod, made with assets from this sample, lists 110 maps, and the map list shows the
    // same count.
    EXPECT_EQ(g_OpenMod.config.maps.size(), 110u);
    EXPECT_EQ(window->m_MapList->count(), 110);
    EXPECT_GT(window->m_TileSetList->count(), 1);
    EXPECT_GT(window->m_ScriptList->count(), 0);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Successfully wrote to 'dbg-mod.qvmod'!");
        command(ID_FILE_SAVE);
        ui.answerMessage(Answer::Ok, "Compiled successfully!");
        command(ID_FILE_COMPILE_RELEASE);
    }
    HeadlessProgress progress;
    const std::string compiled = mod + "/Stage/" + g_OpenMod.config.maps[0].file + ".qvcm";
    // The first compiled map is removed, so the compile run must write it again.
    ASSERT_TRUE(fs::removeFile(compiled));
    command(ID_DATA_COMPILE_MAPS);
    tolva::console::Capture cap;
    progress.run();
    EXPECT_TRUE(fs::isRegularFile(compiled));
    // A compile run on this fresh mod writes no line with "WARNING".
    EXPECT_EQ(cap.text().find("WARNING"), std::string::npos) << cap.text();
}

TEST_F(ModCommandsTest, ANewIntoAFolderHoldingLinksWritesNothingThroughThem)
{
    // A folder that an archive filled without a mod file: its "Stage" leads outside.
    makeGame();
    const std::string outside = dir.file("outside");
    ASSERT_TRUE(fs::makeDirectories(outside));
    ASSERT_TRUE(fs::makeDirectories(gameFolder() + "/linked"));
    // The mod folder's "Stage" is a link to a folder outside the game folder.
    std::filesystem::create_symlink(outside, gameFolder() + "/linked/Stage");
    // Records the files under the test folder, so changesSince() can list any that New changed.
    FolderSnapshot untouched(dir.path(), {gameFolder() + "/linked", dir.file("TolvaEditor.ini"), gameFolder() + "/data"});
    openWithCommands();
    ScriptedUi ui;
    answerNew(ui, "linked", false);
    ui.answerMessage(Answer::No, "as the startup mod?");
    tolva::console::Capture lines;
    window->OnCommand(ID_FILE_NEW);
    EXPECT_EQ(untouched.changesSince(), std::vector<std::string>{});
    // New reports the link on the console, on a line ending with "\r\n", and leaves the link in
    // place; the mod still opens at that path.
    EXPECT_TRUE(lines.contains("\"" + gameFolder() + "/linked/Stage\" is a symbolic link\r\n")) << lines.text();
    EXPECT_EQ(g_OpenMod.config.path, gameFolder() + "/linked");
    EXPECT_TRUE(fs::isSymbolicLink(gameFolder() + "/linked/Stage"));
}

TEST_F(ModCommandsTest, AModWhoseFullFormIsALinkOpensInItsReleaseFormSaysSoAndSavesNameThatForm)
{
    const std::string mod = makeMod();
    {
        ModConfigResource release;
        // Save(true) writes the release form "mod.qvmod" beside the full form.
        ASSERT_TRUE(release.Load(mod, false, false, false));
        ASSERT_TRUE(release.Save(true));
    }
    // The mod ships its full form as a link to a file outside.
    const std::string outside = dir.file("outside.qvmod");
    // The full form is moved outside and a link takes its place.
    std::filesystem::rename(mod + "/dbg-mod.qvmod", outside);
    std::filesystem::create_symlink(outside, mod + "/dbg-mod.qvmod");
    const std::string before = readText(outside);
    const std::string releaseBefore = readText(mod + "/mod.qvmod");
    openWithCommands();
    {
        ScriptedUi ui;
        ui.answerOpenFile(mod + "/mod.qvmod");
        ui.answerMessage(Answer::Ok, "The mod was opened in its release form from 'mod.qvmod', because "
                                     "'dbg-mod.qvmod' is a symbolic link");
        ui.answerMessage(Answer::No, "as the startup mod?");
        command(ID_FILE_LOAD);
        ASSERT_TRUE(CTolvaEditorDlg::ModIsOpen());
        // Prompt 0 is the chooser; prompt 1 is the message about the release form, which ends by
        // naming the file a save writes.
        EXPECT_TRUE(ui.prompts()[1].text.endsWith("Saving writes 'mod.qvmod'.")) << ui.prompts()[1].text.toStdString();
    }
    // The save names the file it wrote.
    std::filesystem::remove(mod + "/mod.qvmod");
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Successfully wrote");
        command(ID_FILE_SAVE);
        ASSERT_EQ(ui.prompts().size(), 1u);
        const std::string text = ui.prompts()[0].text.toStdString();
        // rfind with position 0 matches only at the start, so this checks that the text begins
        // with this line.
        EXPECT_EQ(text.rfind("Successfully wrote to 'mod.qvmod'!", 0), 0u) << text;
        EXPECT_EQ(text.find("dbg-mod.qvmod"), std::string::npos) << text;
    }
    // The rewritten release file equals the one written before, and neither the link nor the file
    // outside is touched.
    EXPECT_EQ(readText(mod + "/mod.qvmod"), releaseBefore);
    EXPECT_TRUE(fs::isSymbolicLink(mod + "/dbg-mod.qvmod"));
    EXPECT_EQ(readText(outside), before);
}

TEST_F(ModCommandsTest, EveryFailedWriteOfTheModFileSaysWhichFileAndWhy)
{
    makeGame();
    const std::string mod = makeMod();
    setStartupMod(mod);
    openWithCommands();
    {
        tolva::console::Capture quiet;
        // Save(true) writes the release form only, to the config of the open mod.
        ASSERT_TRUE(g_OpenMod.config.Save(true));   // the release form is there to be refused
    }
    // The option is a global, so it is saved here and set back after the loop.
    const bool releaseSetting = g_Options.compileReleaseOnSave;
    struct Case {
        const char* what;
        int command;
        // For the first case it is false, so only the full form is written.
        bool releaseToo;        // "save the release form too"
        const char* readOnly;   // the mod file that cannot be replaced
        std::string message;
    } cases[] = {
        {"save", ID_FILE_SAVE, false, "dbg-mod.qvmod",
         "Could not write to 'dbg-mod.qvmod'.\n\n\"" + mod + "/dbg-mod.qvmod\" is read-only."},
        {"save with the release form", ID_FILE_SAVE, true, "mod.qvmod",
         "Successfully wrote to 'dbg-mod.qvmod'!\nCould not write to 'mod.qvmod'.\n\n\"" + mod +
             "/mod.qvmod\" is read-only."},
        {"compile release", ID_FILE_COMPILE_RELEASE, false, "mod.qvmod",
         "Could not write to 'mod.qvmod'.\n\n\"" + mod + "/mod.qvmod\" is read-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Options.compileReleaseOnSave = c.releaseToo;
        const std::string file = mod + "/" + c.readOnly;
        const std::string before = readText(file);
        // Made read-only for this case and made writable again at its end, so the next case starts
        // as before.
        ASSERT_TRUE(fs::setReadOnly(file, true));
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Could not write to");
        command(c.command);
        ASSERT_EQ(ui.prompts().size(), 1u);
        // The message names the file that failed, then gives its full path in quotes and the
        // reason. With the release form saved too, the successful full-form write comes first.
        EXPECT_EQ(ui.prompts()[0].text.toStdString(), c.message);
        EXPECT_EQ(readText(file), before);
        fs::setReadOnly(file, false);
    }
    g_Options.compileReleaseOnSave = releaseSetting;
}

TEST_F(ModCommandsTest, AReleaseFormModWithTheReleaseFormSavedTooSaysItsOneWriteOnce)
{
    const std::string mod = makeMod();
    {
        ModConfigResource release;
        ASSERT_TRUE(release.Load(mod, false, false, false));
        ASSERT_TRUE(release.Save(true));
    }
    // Without the full form, the mod opens in its release form, as isRelease shows.
    ASSERT_TRUE(fs::removeFile(mod + "/dbg-mod.qvmod"));
    setStartupMod(mod);
    openWithCommands();
    ASSERT_EQ(g_OpenMod.config.isRelease, 1);
    const bool releaseSetting = g_Options.compileReleaseOnSave;
    g_Options.compileReleaseOnSave = true;
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Successfully wrote");
    command(ID_FILE_SAVE);
    g_Options.compileReleaseOnSave = releaseSetting;
    ASSERT_EQ(ui.prompts().size(), 1u);
    // With the option on, the release form is written only once, and the message has just one
    // line.
    EXPECT_EQ(ui.prompts()[0].text.toStdString(), "Successfully wrote to 'mod.qvmod'!");
    EXPECT_FALSE(fs::exists(mod + "/dbg-mod.qvmod"));
}

TEST_F(ModCommandsTest, AModFileThatCannotBeReadIsNamedWithWhyAndItsSize)
{
    const std::string mod = makeMod();
    {
        ModConfigResource release;
        ASSERT_TRUE(release.Load(mod, false, false, false));
        ASSERT_TRUE(release.Save(true));
    }
    openWithCommands();
    const std::string full = mod + "/dbg-mod.qvmod", release = mod + "/mod.qvmod";
    // The reason given for each file that is a link.
    const std::string linkWhy = "is a symbolic link, which the editor does not follow inside a mod";
    // Both forms are links to files outside the mod.
    {
        SCOPED_TRACE("both forms links");
        // Both forms become links to files beside them with ".outside" added to the name.
        for (const std::string& f : {full, release}) {
            std::filesystem::rename(f, f + ".outside");
            std::filesystem::create_symlink(f + ".outside", f);
        }
        ScriptedUi ui;
        ui.answerOpenFile(release);
        ui.answerMessage(Answer::Ok, "Failed to open mod file");
        command(ID_FILE_LOAD);
        // The chooser and one error message. The error names the picked release file, then gives
        // the reason for each form, full form first, joined by "; ".
        ASSERT_EQ(ui.prompts().size(), 2u);
        EXPECT_EQ(ui.prompts()[1].text.toStdString(),
                  "ERROR: ModConfigResource::Load() - Failed to open mod file \"" + release + "\": \"" + full + "\" " +
                      linkWhy + "; \"" + release + "\" " + linkWhy);
        // Puts the real files back for the next block.
        for (const std::string& f : {full, release}) {
            std::filesystem::remove(f);
            std::filesystem::rename(f + ".outside", f);
        }
    }
    {
        SCOPED_TRACE("a full form over its limit");
        // 300ull << 20 is 300 × 1,048,576 = 314,572,800 bytes, or 300.0 MiB. That is more than 256
        // MiB, so the full form is refused and the release form is opened.
        WriteSparseFile(full, "QVMOD\x16", 300ull << 20);
        ScriptedUi ui;
        ui.answerOpenFile(release);
        ui.answerMessage(Answer::Ok, "The mod was opened in its release form");
        ui.answerMessage(Answer::No, "as the startup mod?");
        command(ID_FILE_LOAD);
        ASSERT_GE(ui.prompts().size(), 2u);
        EXPECT_EQ(ui.prompts()[1].text.toStdString(),
                  "The mod was opened in its release form from 'mod.qvmod', because 'dbg-mod.qvmod' is 300.0 MiB "
                  "(314572800 bytes), larger than 256 MiB, the most the editor reads for this kind of file.\n\n"
                  "Saving writes 'mod.qvmod'.");
    }
}


TEST_F(ModCommandsTest, AMapRunEndsBeforeAnotherModOpensAndNeverWritesIntoIt)
{
    makeGame();
    // Mod B has the separate files of its maps and no compiled maps: a compile run that
    // went on into it would write them.
    const std::string modB = gameFolder() + "/B";
    {
        tolva::console::Capture quiet;
        // Creates mod B in the game folder with assets, the same way New does.
        NewModRequest request{gameFolder() + "/", "B", "B", "Me", true};
        ModConfigResource created;
        std::string error;
        ASSERT_TRUE(CreateModFolder(request, created, error)) << error;
        // Its compiled maps are removed for every used slot, so a compile run that reached B would
        // write files and change its digest.
        for (const QVMOD_MAP_STRUCT& m : created.maps)
            if (!m.isFreeSlot())
                fs::removeFile(modB + "/Stage/" + m.file + ".qvcm");
    }
    // A digest of all of B's files, compared at the end of each case.
    const std::string filesOfB = folderDigest(modB);
    // Mod A has maps enough that its runs are still going after a few ticks.
    const std::string modA = makeMod("A");
    {
        tolva::console::Capture quiet;
        ModConfigResource a;
        ASSERT_TRUE(a.Load(modA, false, false, false));
        const QVMOD_MAP_STRUCT& first = a.maps[0];
        // Adds maps, each with the first map's tileset, until A has 30. The counter only gives
        // each map its own name.
        const std::string tileset = a.tilesets[size_t(first.tileset)].name;   // a listed name: no file looked at
        for (int i = 0; a.mapCount() < 30; ++i)
            ASSERT_GE(a.AddMap("Extra" + std::to_string(i), "Extra", tileset, "0", "0", "0", 0, 0, -1), 0);
        // Save(false) writes the full form of mod A.
        ASSERT_TRUE(a.Save(false));
    }
    setStartupMod(modA);

    const QString question =
        QStringLiteral("Maps of the open mod are still being compiled or extracted. Do you want to cancel that?");
    struct Case {
        const char* name;
        int command;
        bool extract;
    };
    // Each case starts a run in mod A, then tries to leave A by Load or New.
    for (const Case& c : {Case{"Compile Maps, then Load", ID_FILE_LOAD, false},
                          Case{"Extract Maps, then Load", ID_FILE_LOAD, true},
                          Case{"Compile Maps, then New", ID_FILE_NEW, false}}) {
        SCOPED_TRACE(c.name);
        // A new window for each case, opening A as the startup mod.
        openWithCommands();
        ASSERT_EQ(g_OpenMod.config.path, modA);
        ASSERT_GT(g_OpenMod.config.mapCount(), 10);
        HeadlessProgress progress;
        {
            ScriptedUi ui;
            if (c.extract)
                ui.answerMessage(Answer::Yes, "Are you sure");
            window->Action(c.extract ? ID_DATA_EXTRACT_MAPS : ID_DATA_COMPILE_MAPS)->trigger();
        }
        {
            tolva::console::Capture quiet;
            // Three steps only; with more than 10 maps, the run is still going after them.
            progress.run(3);
        }
        ASSERT_TRUE(progress.isOpen());

        // No keeps mod A open and its run going, as the close box of the question does.
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::No, question);
            window->Action(c.command)->trigger();
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].caption, "TolvaEditor");
        }
        EXPECT_EQ(g_OpenMod.config.path, modA);
        EXPECT_TRUE(progress.isOpen());
        {
            tolva::console::Capture quiet;
            // The run still goes on after No, and two more steps leave it open.
            progress.run(2);
        }
        ASSERT_TRUE(progress.isOpen());

        // Yes cancels the run, then the other mod opens as the user picks it.
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Yes, question);
            if (c.command == ID_FILE_LOAD) {
                ui.answerOpenFile(modB + "/mod.qvmod");
            } else {
                answerNew(ui, "c", false);
            }
            tolva::console::Capture lines;
            window->Action(c.command)->trigger();
            // Yes cancels the run before the other mod opens, and the console says so.
            EXPECT_NE(lines.text().find("Cancelled after"), std::string::npos) << lines.text();
        }
        EXPECT_FALSE(progress.isOpen());
        EXPECT_FALSE(IsMapRunGoing());
        const std::string opened = c.command == ID_FILE_LOAD ? modB : gameFolder() + "/c";
        ASSERT_EQ(g_OpenMod.config.path, opened);
        // A digest taken after the open; running the progress box again must change nothing here
        // or in B.
        const std::string filesOpened = folderDigest(opened);
        {
            tolva::console::Capture quiet;
            progress.run();
        }
        EXPECT_EQ(folderDigest(opened), filesOpened);
        EXPECT_EQ(folderDigest(modB), filesOfB);
        window.reset();
        // Clears the global mod so the next case opens mod A from the start.
        g_OpenMod.Clear();
    }
}
