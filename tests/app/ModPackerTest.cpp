/*
 * Tests the mod packer end to end against a main window that has a freshly made mod open. The
 * fixture loads that mod, then moves the current folder elsewhere so that only the mod's own
 * ModPacker.cfg can supply settings. Most tests go through pack(), which fills the packer dialog's
 * path and two checkboxes as a user would, scripts the answers to its questions, calls OnPack
 * directly and returns the LogWindowWatcher holding the log window's title, status and text. The
 * rest open the dialog through File > Pack Mod with PackThroughTheMenu. The checks cover the
 * settings file's layout and limits, what the release folder holds, the refusals and their
 * messages, and links, pipes and folders outside the mod.
 */
#include "app/ModPacker.h"
#include "app/ModPackerDlg.h"
#include "platform/text.h"
#include "tests/support/GameOutput.h"
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "model/BaseGameData.h"
#include "tests/support/HostileMod.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <sys/stat.h>

using namespace tolva::app;
using namespace tolva::model;

namespace {
// MainWindowTest supplies window, dir and gameFolder(). The mod made here becomes the startup mod
// before open() is called.
struct ModPackerTest : MainWindowTest {
    std::string mod;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        mod = makeMod();
        setStartupMod(mod);
        open();
        // A mod load makes the mod folder current; the tests start elsewhere, so that a
        // settings file of the current folder would be noticed.
        tolva::fs::setCurrentFolder(dir.path());
    }
    // Runs PACK with the given output path and answers, returning the log window's text.
    LogWindowWatcher pack(const std::string& out, std::optional<tolva::ui::Answer> createAnswer, bool debug = false,
                          bool uncompiled = false, std::optional<tolva::ui::Answer> replaceAnswer = std::nullopt,
                          std::string* console = nullptr)
    {
        ModPackerDlg dlg(window.get());
        // Typed as the user types it: the path is the user's own choice.
        auto* field = dlg.findChild<QLineEdit*>("id1163");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromStdString(out));
        // id1381 is the debug-file box and id1380 the uncompiled-files box.
        dlg.findChild<QCheckBox*>("id1381")->setChecked(debug);
        dlg.findChild<QCheckBox*>("id1380")->setChecked(uncompiled);
        ScriptedUi ui;
        // The creation question is answered only when the caller expects the output folder to be
        // missing. The replace question is answered only when the folder already holds files.
        if (createAnswer)
            ui.answerMessage(*createAnswer, "The output directory does not exist!");
        if (replaceAnswer)
            ui.answerMessage(*replaceAnswer, "already holds files. Replace them?");
        // The watcher is made before OnPack so it catches the log window the packing opens.
        LogWindowWatcher watcher;
        tolva::console::Capture quiet;
        dlg.OnPack();
        // The dialog is accepted even when packing fails; failure shows only in the log window's
        // status and lines.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Every question of the packing opens over the packer's window.
        for (const ScriptedUi::Prompt& prompt : ui.prompts())
            EXPECT_EQ(prompt.parent, &dlg) << prompt.text.toStdString();
        if (console)
            *console = quiet.text();
        return watcher;
    }
};
} // namespace

TEST_F(ModPackerTest, DefaultsAndTheSettingsFileRoundTrip)
{
    {
        ModPackerDlg dlg(window.get());
        EXPECT_EQ(dlg.findChild<QLineEdit*>("id1163")->text().toStdString(), mod + "/OUT/");
        EXPECT_FALSE(dlg.findChild<QCheckBox*>("id1381")->isChecked());
        EXPECT_FALSE(dlg.findChild<QCheckBox*>("id1380")->isChecked());
    }
    PackerSettings s{dir.file("Release"), true, false};
    ASSERT_TRUE(SavePackerSettings(mod, s));
    const std::string bytes = readBytes(mod + "/ModPacker.cfg");
    // The file holds 6 bytes before the path and 2 after it. The first four are 01 00 00 00, and
    // the last two are the debug and uncompiled flags, 1 and 0 here.
    ASSERT_EQ(bytes.size(), 6 + s.outputPath.size() + 2);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(bytes[bytes.size() - 2], 1);
    EXPECT_EQ(bytes.back(), 0);
    PackerSettings back = LoadPackerSettings(mod);
    EXPECT_EQ(back.outputPath, s.outputPath);
    EXPECT_TRUE(back.includeDebug);
    // A stored length above 259 or past the file is not a path.
    writeBytes(mod + "/ModPacker.cfg", std::string("\x01\0\0\0\x05\x01", 6) + std::string(300, 'x'));
    EXPECT_EQ(LoadPackerSettings(mod).outputPath, mod + "/OUT/");
    writeBytes(mod + "/ModPacker.cfg", std::string("\x01\0\0\0\x50\0ab", 8));
    EXPECT_EQ(LoadPackerSettings(mod).outputPath, mod + "/OUT/");
}

TEST_F(ModPackerTest, PacksAReleaseFolderThatLoadsBack)
{
    std::filesystem::create_directories(mod + "/Sound");
    writeBytes(mod + "/Sound/a.TXT", "x");
    writeBytes(mod + "/Sound/b.WAV", "y");
    for (const char* f : {"Image/0000/0000.png", "Image/0000/0001.png", "Image/0002/0000.png"}) {
        std::filesystem::create_directories(std::filesystem::path(mod + "/" + f).parent_path());
        writeBytes(mod + "/" + f, "png");
    }
    writeBytes(mod + "/Arms.png", "arms");
    const std::string out = dir.file("Packed/Deep/");
    // Packs with both boxes on into a nested folder that does not exist yet, answering Yes to
    // creating it.
    LogWindowWatcher w = pack(out, tolva::ui::Answer::Yes, true, true);
    ASSERT_TRUE(w.seen);
    EXPECT_EQ(w.title, "Export Mod");
    EXPECT_EQ(w.status, "Finished packing your mod!");
    EXPECT_EQ(w.log.find("[  ERROR  ]"), std::string::npos) << w.log;
    // An unknown extension is a warning and the file is left out, while the upper-case ".WAV" is
    // taken.
    EXPECT_NE(w.log.find("[ WARNING ] File \"a.TXT\" has unknown file extension '.TXT'\r\n"), std::string::npos);
    const std::string packed = dir.file("Packed/Deep");
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Sound/b.WAV"));
    EXPECT_FALSE(tolva::fs::exists(packed + "/Sound/a.TXT"));
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Image/0000/0001.png"));
    // The pictures under Image/0000 are copied; the folder Image/0002 is not.
    EXPECT_FALSE(tolva::fs::exists(packed + "/Image/0002"));
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Arms.png"));
    // dbg-mod.qvmod is there because the debug box was on.
    EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/dbg-mod.qvmod"));
    for (const char* sub : {"Npc", "Stage", "Music", "Saves", "Demos"})
        EXPECT_TRUE(tolva::fs::isDirectory(packed + "/" + sub)) << sub;

    ModConfigResource release;
    ASSERT_TRUE(release.Load(packed, false, true, false));
    ModConfigResource source;
    ASSERT_TRUE(source.Load(mod, false, true, false));
    // The two loads differ in path, so the release's path is overwritten with the source's before
    // the configurations are compared whole.
    release.path = source.path;
    EXPECT_TRUE(release == source);
    for (const QVMOD_MAP_STRUCT& m : release.maps) {
        // Empty names and free slots name no map files.
        if (m.file[0] == '\0' || m.isFreeSlot())
            continue;
        EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Stage/" + m.file + ".qvcm")) << m.file;
        EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Stage/" + m.file + ".qvm")) << m.file;
    }
    for (const ModNameSlot& t : release.tilesets)
        EXPECT_TRUE(tolva::fs::isRegularFile(packed + "/Stage/Prt" + t.name + ".png")) << t.name;
    // The choices were kept for the next time.
    PackerSettings kept = LoadPackerSettings(mod);
    // The settings keep the path as typed, trailing slash included.
    EXPECT_EQ(kept.outputPath, out);
    EXPECT_TRUE(kept.includeDebug && kept.includeUncompiled);
}

// A Pack killed while it copied a large sound leaves its partial temporary in the output's
// Sound folder; the next Pack into it takes that away, and only that.
TEST_F(ModPackerTest, TheNextPackRemovesThePartialCopyAKilledOneLeft)
{
    std::filesystem::create_directories(mod + "/Sound");
    writeBytes(mod + "/Sound/b.WAV", "y");
    const std::string out = dir.file("Release");
    std::filesystem::create_directories(out + "/Sound");
    writeBytes(out + "/Sound/.tolva-Xq3z9A", std::string(4096, 's'));
    writeBytes(out + "/Sound/.tolva-notes", "the user's own");
    // The output folder already holds files, so only the replace question comes, answered Yes.
    LogWindowWatcher w = pack(out + "/", std::nullopt, false, false, tolva::ui::Answer::Yes);
    EXPECT_EQ(w.status, "Finished packing your mod!");
    // Only the partial copy goes; the other file with the same ".tolva-" prefix stays byte for
    // byte.
    EXPECT_FALSE(tolva::fs::exists(out + "/Sound/.tolva-Xq3z9A"));
    EXPECT_EQ(readBytes(out + "/Sound/.tolva-notes"), "the user's own");
    EXPECT_EQ(readBytes(out + "/Sound/b.WAV"), "y");
}

TEST_F(ModPackerTest, RefusingTheFolderStillFinishes)
{
    // No to creating the missing folder counts as one failed step, and the status says so instead
    // of the success line.
    LogWindowWatcher w = pack(dir.file("Nowhere"), tolva::ui::Answer::No);
    EXPECT_NE(w.log.find("[ WARNING ] Path \"" + dir.file("Nowhere") + "\" does not exist\r\n"), std::string::npos);
    EXPECT_NE(w.log.find("[  ERROR  ] Packer operation canceled by user\r\n"), std::string::npos);
    // Nothing was packed: that is no success.
    EXPECT_EQ(w.status, "[  ERROR  ] Packing failed: 1 step failed");
    EXPECT_FALSE(tolva::fs::exists(dir.file("Nowhere")));
}

TEST_F(ModPackerTest, AnUnsafeResourceNameStopsBeforeWritingOutsideTheFolder)
{
    std::filesystem::create_directories(dir.file("Out"));
    ModNameSlot evil{};
    // A name that climbs two levels out of its folder.
    std::strcpy(evil.name, "/../../x");
    g_OpenMod.config.backgrounds.push_back(evil);
    // The release form keeps only the backgrounds its maps use.
    g_OpenMod.config.maps[0].background = static_cast<int>(g_OpenMod.config.backgrounds.size() - 1);
    // Folders named like the prefix make "bk/../../x.png" a real path on both sides: without
    // the check the copy would read <game>/x.png and write it beside the output folder.
    std::filesystem::create_directories(mod + "/bk");
    std::filesystem::create_directories(dir.file("Out/bk"));
    writeBytes(gameFolder() + "/x.png", "outside the mod");
    // Snapshot of the whole temporary tree, given the mod and output folders that the pack is
    // meant to change. A change anywhere else shows in changesSince().
    FolderSnapshot outside(dir.path(), {mod, dir.file("Out")});
    LogWindowWatcher w = pack(dir.file("Out"), std::nullopt);
    EXPECT_NE(w.log.find("[  ERROR  ] Unsafe file name \"/../../x\"!\r\n"), std::string::npos) << w.log;
    // The map that uses the name cannot be compiled either: two failed steps.
    EXPECT_NE(w.log.find("[  ERROR  ] Failed compiling map"), std::string::npos) << w.log;
    EXPECT_EQ(w.status, "[  ERROR  ] Packing failed: 2 steps failed");
    EXPECT_FALSE(tolva::fs::exists(dir.file("x.png")));
    EXPECT_EQ(outside.changesSince(), std::vector<std::string>{});
}

TEST_F(ModPackerTest, AReleaseModCannotIncludeTheDebugFile)
{
    // A mod marked release cannot ship the debug file. The saved true for debug is overridden and
    // the box disabled, while the saved uncompiled choice still applies.
    g_OpenMod.config.isRelease = 1;
    PackerSettings s{dir.file("Out"), true, true};
    SavePackerSettings(mod, s);
    ModPackerDlg dlg(window.get());
    auto* debug = dlg.findChild<QCheckBox*>("id1381");
    EXPECT_FALSE(debug->isEnabled());
    EXPECT_FALSE(debug->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("id1380")->isChecked());
}

TEST_F(ModPackerTest, TheSettingsFileLivesInTheOpenModsFolder)
{
    // A settings file of the current folder, or of another mod, is never offered.
    PackerSettings elsewhere{dir.file("Elsewhere"), true, true};
    const std::string other = makeMod("Other");
    ASSERT_TRUE(SavePackerSettings(other, elsewhere));
    // The same settings also sit in the current folder, the temp root, which the fixture made
    // current.
    std::filesystem::copy_file(other + "/ModPacker.cfg", dir.file("ModPacker.cfg"));
    {
        ModPackerDlg dlg(window.get());
        EXPECT_EQ(dlg.findChild<QLineEdit*>("id1163")->text().toStdString(), mod + "/OUT/");
        EXPECT_FALSE(dlg.findChild<QCheckBox*>("id1381")->isChecked());
    }
    const std::string before = readBytes(dir.file("ModPacker.cfg"));
    LogWindowWatcher w = pack(dir.file("Mine"), tolva::ui::Answer::Yes);
    EXPECT_EQ(w.status, "Finished packing your mod!") << w.log;
    EXPECT_EQ(LoadPackerSettings(mod).outputPath, dir.file("Mine"));
    // The copy in the current folder is byte for byte unchanged, and the other mod's settings
    // still name its own folder.
    EXPECT_EQ(readBytes(dir.file("ModPacker.cfg")), before);
    EXPECT_EQ(LoadPackerSettings(other).outputPath, dir.file("Elsewhere"));
}

TEST_F(ModPackerTest, AShippedSettingsFileCannotReplaceFilesUnasked)
{
    // The mod came with a settings file naming a folder that holds someone's files.
    const std::string victim = dir.file("Victim");
    std::filesystem::create_directories(victim + "/Stage");
    writeBytes(victim + "/Head.tsc", "not the mod's");
    writeBytes(victim + "/Stage/keep.qvm", "not the mod's either");
    ASSERT_TRUE(SavePackerSettings(mod, PackerSettings{victim + "/", false, false}));
    const std::string question =
        "The folder " + std::filesystem::canonical(victim).string() + " already holds files. Replace them?";
    const std::string outsideQuestion = "name the output folder " + std::filesystem::canonical(victim).string() + ",";
    struct Case {
        tolva::ui::Answer answer;
        bool packed;
    } cases[] = {{tolva::ui::Answer::No, false}, {tolva::ui::Answer::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        FolderSnapshot untouched(dir.path(), {mod});
        ModPackerDlg dlg(window.get());
        // Each round reopens the dialog, which takes the victim folder from the mod's settings.
        // Two questions follow, in order.
        ASSERT_EQ(dlg.findChild<QLineEdit*>("id1163")->text().toStdString(), victim + "/");
        ScriptedUi ui;
        // The folder lies outside the mod, which is asked first.
        ui.answerMessage(tolva::ui::Answer::Yes, QString::fromStdString(outsideQuestion));
        ui.answerMessage(c.answer, QString::fromStdString(question));
        LogWindowWatcher w;
        tolva::console::Capture quiet;
        dlg.OnPack();
        ASSERT_TRUE(w.seen);
        ASSERT_EQ(ui.prompts().size(), 2u);
        // The replace question opens over the packer dialog.
        EXPECT_EQ(ui.prompts()[1].parent, &dlg);
        if (c.packed) {
            EXPECT_EQ(w.status, "Finished packing your mod!") << w.log;
            EXPECT_TRUE(tolva::fs::isRegularFile(victim + "/mod.qvmod"));
        } else {
            EXPECT_NE(w.log.find("[  ERROR  ] Packer operation canceled by user\r\n"), std::string::npos);
            EXPECT_EQ(w.status, "[  ERROR  ] Packing failed: 1 step failed");
            // On No, nothing outside the mod changed, the victim's files included.
            EXPECT_EQ(untouched.changesSince(), std::vector<std::string>{});
        }
    }
    // An empty folder is used without a question.
    std::filesystem::create_directories(dir.file("Empty/Stage"));
    // A folder holding only an empty Stage folder counts as empty. A path typed in the field asks
    // nothing about lying outside the mod.
    LogWindowWatcher w = pack(dir.file("Empty"), std::nullopt);
    EXPECT_EQ(w.status, "Finished packing your mod!") << w.log;
}

TEST_F(ModPackerTest, SymbolicLinksAreSkippedWithAWarning)
{
    const std::string outside = dir.file("outside");
    std::filesystem::create_directories(outside + "/images");
    writeBytes(outside + "/secret.png", "secret");
    writeBytes(outside + "/images/0000.png", "secret image");
    std::filesystem::create_directories(mod + "/Sound");
    std::filesystem::create_directories(mod + "/Image");
    writeBytes(mod + "/Sound/real.wav", "sound");
    // Two links to a file, a link to a folder of pictures, and a named pipe are all left out of
    // the release.
    std::filesystem::create_symlink(outside + "/secret.png", mod + "/Arms.png");
    std::filesystem::create_symlink(outside + "/secret.png", mod + "/Sound/link.wav");
    std::filesystem::create_symlink(outside + "/images", mod + "/Image/0000");
    // A pipe is no file to pack either.
    ASSERT_EQ(::mkfifo((mod + "/Sound/pipe.wav").c_str(), 0644), 0);
    const std::string out = dir.file("Release");
    std::string console;
    LogWindowWatcher w = pack(out, tolva::ui::Answer::Yes, false, false, std::nullopt, &console);
    // The release lacks them: the run does not claim a clean finish.
    EXPECT_EQ(w.status, "Finished packing your mod! Files were left out: see the WARNING lines.") << w.log;
    // The pipe is named in the log by its place inside the mod. The links are named on the console
    // with their full path.
    EXPECT_NE(w.log.find("[ WARNING ] Skipped \"Sound/pipe.wav\": it is not a regular file (a pipe, a device or a "
                           "socket)\r\n"),
              std::string::npos)
        << w.log;
    EXPECT_FALSE(tolva::fs::exists(out + "/Sound/pipe.wav"));
    // Each link counts as missing, and is named where it was met.
    for (const char* linked : {"Arms.png", "Sound/link.wav", "Image/0000"}) {
        SCOPED_TRACE(linked);
        EXPECT_NE(console.find("[ WARNING ] Skipped \"" + mod + "/" + linked + "\": it is a symbolic link\r\n"),
                  std::string::npos)
            << console;
        EXPECT_FALSE(tolva::fs::exists(out + "/" + linked));
    }
    // The folder link was not followed: the picture it leads to is absent from the release.
    EXPECT_FALSE(tolva::fs::exists(out + "/Image/0000/0000.png"));
    EXPECT_EQ(readBytes(out + "/Sound/real.wav"), "sound");
}

TEST_F(ModPackerTest, FailedStepsEndWithAnErrorLineNotTheSuccessLine)
{
    // Two maps whose tiles are gone cannot be compiled; the packing goes on without them.
    const ModConfigResource& config = g_OpenMod.config;
    ASSERT_FALSE(config.maps.empty());
    // first is map 0's name. Map 0 and its copy "Second" both lose their .qvm files, giving two
    // failed steps.
    const std::string first = config.maps[0].file;
    ASSERT_TRUE(g_OpenMod.CopyMap(0, "Second"));
    for (const std::string& name : {first, std::string("Second")})
        std::filesystem::remove(mod + "/Stage/" + name + ".qvm");
    LogWindowWatcher w = pack(dir.file("Release"), tolva::ui::Answer::Yes);
    const std::string last = "[  ERROR  ] Packing failed: 2 steps failed\r\n";
    ASSERT_GE(w.log.size(), last.size());
    // The failure line is the log's very last line, after everything else the packing wrote.
    EXPECT_EQ(w.log.substr(w.log.size() - last.size()), last) << w.log;
    EXPECT_EQ(w.status, "[  ERROR  ] Packing failed: 2 steps failed");
    // The mod file is still written: failed maps do not stop the rest.
    EXPECT_TRUE(tolva::fs::isRegularFile(dir.file("Release/mod.qvmod")));
}

// The release form of the mod file is written into the mod's folder first: when it cannot
// be, the line says why.
TEST_F(ModPackerTest, AReleaseFormThatCannotBeWrittenSaysWhy)
{
    std::filesystem::remove(mod + "/mod.qvmod");
    // A folder in the mod file's place makes the release form impossible to write in the mod's
    // folder.
    ASSERT_TRUE(std::filesystem::create_directory(mod + "/mod.qvmod"));
    LogWindowWatcher w = pack(dir.file("Release"), tolva::ui::Answer::Yes);
    EXPECT_NE(w.log.find("[  ERROR  ] Failed to compile mod for release! \"" + mod +
                         "/mod.qvmod\" is a folder, not a file.\r\n"),
              std::string::npos)
        << w.log;
    EXPECT_EQ(w.status, "[  ERROR  ] Packing failed: 1 step failed");
}

TEST_F(ModPackerTest, AnOutputPathOver259CharactersIsRefusedNotCut)
{
    // Starting from the temp path, levels of 40 'p' are added until the path reaches 259
    // characters, and it is then cut to exactly 259. The refused case adds one "q", making 260.
    std::string out = dir.path();
    while (out.size() < 259)
        out += "/" + std::string(40, 'p');
    out.resize(259);
    struct Case {
        std::string path;
        bool refused;
    } cases[] = {{out + "q", true}, {out, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        ModPackerDlg dlg(window.get());
        dlg.findChild<QLineEdit*>("id1163")->setText(QString::fromStdString(c.path));
        ScriptedUi ui;
        tolva::console::Capture quiet;
        if (c.refused) {
            ui.answerMessage(tolva::ui::Answer::Ok, "The output path is longer than 259 characters");
            LogWindowWatcher w;   // closes a log window, should one open after all
            dlg.OnPack();
            EXPECT_FALSE(w.seen);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            // The path is refused before anything is stored or made: no settings file, and not
            // even the first 'p' level.
            EXPECT_FALSE(tolva::fs::exists(mod + "/ModPacker.cfg"));
            // Nothing was made under the cut name or any level of it.
            EXPECT_FALSE(tolva::fs::exists(dir.path() + "/" + std::string(40, 'p')));
        } else {
            ui.answerMessage(tolva::ui::Answer::Yes, "The output directory does not exist!");
            LogWindowWatcher w;
            dlg.OnPack();
            EXPECT_EQ(w.status, "Finished packing your mod!") << w.log;
            EXPECT_TRUE(tolva::fs::isRegularFile(c.path + "/mod.qvmod"));
            // The 259-character path is kept whole in the settings.
            EXPECT_EQ(LoadPackerSettings(mod).outputPath, c.path);
        }
    }
}

TEST_F(ModPackerTest, ALinkInsideTheOutputFolderIsNeverWrittenThrough)
{
    // The mod ships its default output folder, whose "Stage" leads outside; or the folder the
    // user chose, outside the mod, holds such a link.
    const std::string outside = dir.file("outside");
    std::filesystem::create_directories(outside);
    for (const std::string& out : {mod + "/OUT", dir.file("Chosen")}) {
        SCOPED_TRACE(out);
        std::filesystem::create_directories(out);
        // The output folder's Stage is a link to a folder outside it.
        std::filesystem::create_symlink(outside, out + "/Stage");
        FolderSnapshot untouched(dir.path(), {mod, out});
        std::string console;
        // The folder holds the link, so the replace question comes and is answered Yes.
        LogWindowWatcher w = pack(out + "/", std::nullopt, false, false, tolva::ui::Answer::Yes, &console);
        EXPECT_EQ(untouched.changesSince(), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        const std::string copy = out + "/Stage/" + std::string(basegame::kLobbyMap) + ".qvcm";
        // The refusal names the lobby map's .qvcm copy and the link it would have passed through.
        EXPECT_NE(w.log.find("[  ERROR  ] Refused to change \"" + copy + "\": \"" + out + "/Stage\" is a symbolic link\r\n"),
                  std::string::npos)
            << w.log;
        EXPECT_NE(w.status, "Finished packing your mod!");
        EXPECT_TRUE(tolva::fs::isSymbolicLink(out + "/Stage"));
        // The refusal stays local: the link remains a link, and the mod file is still written at
        // the top of the output folder.
        EXPECT_TRUE(tolva::fs::isRegularFile(out + "/mod.qvmod"));
    }
}

TEST_F(ModPackerTest, ARelativeOutputPathIsBelowTheModFolderWhateverFolderIsCurrent)
{
    // The mod ships a settings file naming a relative folder with odd characters.
    const std::string relative = "-out dir \xe9\xff";
    // The settings hold the relative name as bytes, resolved against the mod's folder.
    ASSERT_TRUE(SavePackerSettings(mod, PackerSettings{relative, false, false}));
    const std::string expected = mod + "/" + relative;
    struct Case {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"after Save and Test",
         [&] {
             ScriptedUi ui;
             ui.answerMessage(tolva::ui::Answer::Ok, "Successfully wrote");
             // The game's standard output goes to a file in the temp folder.
             StdoutToFile quiet(dir.file("game.txt"));
             tolva::console::Capture lines;
             window->OnCommand(mainwnd::ID_FILE_SAVE_AND_TEST);
         }},
        {"with the game folder current", [&] { tolva::fs::setCurrentFolder(gameFolder()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tolva::fs::systemPath(expected));   // the folder as it is named here
        c.before();
        ScriptedUi ui;
        // The dialog the menu command opens is answered by pressing PACK (id1384) and handing back
        // its result.
        ui.answerDialog([](QDialog& d) {
            d.findChild<QPushButton*>("id1384")->click();
            return d.result();
        });
        // The question names the absolute folder it would create.
        ui.answerMessage(tolva::ui::Answer::Yes,
                         "The output directory does not exist!\n\n" + tolva::text::fromBytes(expected) + "\n\n");
        LogWindowWatcher w;
        tolva::console::Capture quiet;
        window->OnCommand(mainwnd::ID_FILE_PACK_MOD);
        EXPECT_EQ(w.status, "Finished packing your mod!") << w.log;
        EXPECT_TRUE(tolva::fs::isRegularFile(expected + "/mod.qvmod"));
        // Neither the game folder nor the temp root got the folder, though each is current in one
        // of the cases.
        EXPECT_FALSE(tolva::fs::exists(gameFolder() + "/" + relative));
        EXPECT_FALSE(tolva::fs::exists(dir.file(relative)));
    }
}

TEST_F(ModPackerTest, EveryFailedCopySaysWhyAndAFileOverItsKindsLimitStaysOut)
{
    const std::string out = dir.file("Release");
    // The eight-byte PNG signature, so each file starts like a picture.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
    struct Case {
        const char* what;
        std::function<void()> make;   // after the output folder exists
        std::string line;             // the log line that says why
        bool replaceAsked;            // the output folder holds files
    } cases[] = {
        {"a picture of 500 MiB",
         [&] { WriteSparseFile(mod + "/Face.png", png, 500ull << 20); },
         "[ WARNING ] Failed to copy \"Face.png\"! The picture \"" + mod +
             "/Face.png\" is too large: 500.0 MiB (524288000 bytes); a picture may be at most 64.0 MiB (67112960 "
             "bytes).\r\n",
         false},
        {"a picture of 600 MiB",
         [&] { WriteSparseFile(mod + "/Face.png", png, 600ull << 20); },
         "[ WARNING ] Failed to copy \"Face.png\"! The picture \"" + mod +
             "/Face.png\" is too large: 600.0 MiB (629145600 bytes); a picture may be at most 64.0 MiB (67112960 "
             "bytes).\r\n",
         false},
        {"a pipe in the output folder in the picture's place",
         [&] {
             writeBytes(mod + "/Face.png", png);
             // The pipe sits where the copied picture would go. The output folder then holds
             // something, so the replace question is expected.
             ASSERT_EQ(::mkfifo((out + "/Face.png").c_str(), 0644), 0);
         },
         "[ WARNING ] Failed to copy \"Face.png\"! \"" + out +
             "/Face.png\" is not a regular file (a pipe, a device or a socket).\r\n",
         true},
        {"a folder in the mod file's place in the output folder",
         [&] { std::filesystem::create_directories(out + "/mod.qvmod"); },
         "[  ERROR  ] Failed to copy \"mod.qvmod\"! \"" + out + "/mod.qvmod\" is a folder, not a file.\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty output folder and no Face.png in the mod.
        std::filesystem::remove_all(out);
        std::filesystem::remove(mod + "/Face.png");
        std::filesystem::create_directories(out);
        c.make();
        LogWindowWatcher w = pack(out, std::nullopt, false, false,
                                  c.replaceAsked ? std::optional(tolva::ui::Answer::Yes) : std::nullopt);
        EXPECT_NE(w.log.find(c.line), std::string::npos) << w.log;
        // In no case does a regular Face.png end up in the output.
        EXPECT_FALSE(tolva::fs::isRegularFile(out + "/Face.png"));
    }
    std::filesystem::remove(mod + "/Face.png");
}

TEST_F(ModPackerTest, ALargeFileIsCopiedInPiecesNotHeldWhole)
{
    // A sound within its kind's limit, far larger than anything the packer needs to hold.
    constexpr uint64_t kSize = 160ull << 20;
    std::filesystem::create_directories(mod + "/Sound");
    // 160 << 20 is 167772160 bytes, written sparse.
    WriteSparseFile(mod + "/Sound/Big.ogg", "OggS", kSize);
    const std::string out = dir.file("Release");
    uint64_t growth = 0;
    {
        // The measurement spans the whole pack. The copy must arrive whole while the peak grew by
        // under 48 MiB, less than a third of the file.
        PeakMemoryGrowth peak;
        LogWindowWatcher w = pack(out, tolva::ui::Answer::Yes);
        growth = peak.bytes();
        EXPECT_EQ(w.status, "Finished packing your mod!") << w.log;
    }
    EXPECT_EQ(tolva::fs::fileSize(out + "/Sound/Big.ogg"), kSize);
    EXPECT_LT(growth, 48ull << 20) << "the peak grew by " << (growth >> 20) << " MiB";
    std::filesystem::remove(out + "/Sound/Big.ogg");
}

namespace {
// Runs File > Pack Mod, checks what the dialog says the folder is, and presses PACK.
struct PackThroughTheMenu {
    // The ui and watcher are members, so a test can add answers after construction and read the
    // status once the command returns.
    ScriptedUi ui;
    std::string shownFolder;
    LogWindowWatcher watcher;
    explicit PackThroughTheMenu(std::function<void(QDialog&)> edit = {})
    {
        // The dialog answer runs the optional edit first, then records the folder the dialog's
        // label shows, then presses PACK.
        ui.answerDialog([this, edit](QDialog& d) {
            if (edit)
                edit(d);
            for (QLabel* label : d.findChildren<QLabel*>())
                if (label->text().startsWith("Output folder: "))
                    shownFolder = label->text().mid(15).toStdString();
            d.findChild<QPushButton*>("id1384")->click();
            return d.result();
        });
    }
};
} // namespace

TEST_F(ModPackerTest, AFolderTheModsSettingsNameOutsideItIsWrittenOnlyAfterAQuestion)
{
    const std::string empty = dir.file("emptydir");
    // The mod's settings name a folder outside the mod, as the relative "../../emptydir" and as an
    // absolute path with and without a trailing slash. Writing there needs a Yes.
    struct Case {
        std::string path;   // as the mod's settings file holds it
        tolva::ui::Answer answer;
    } cases[] = {
        {"../../emptydir", tolva::ui::Answer::No},
        {"../../emptydir", tolva::ui::Answer::Yes},
        {empty, tolva::ui::Answer::No},
        {empty + "/", tolva::ui::Answer::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.answer == tolva::ui::Answer::Yes ? " yes" : " no"));
        // The folder is recreated empty for each case, so a Yes case's release does not reach the
        // next.
        std::filesystem::remove_all(empty);
        std::filesystem::create_directories(empty);
        ASSERT_TRUE(SavePackerSettings(mod, PackerSettings{c.path, false, false}));
        FolderSnapshot outside(dir.path(), {mod});
        tolva::console::Capture quiet;
        PackThroughTheMenu run;
        run.ui.answerMessage(c.answer, "outside the mod's folder");
        window->OnCommand(mainwnd::ID_FILE_PACK_MOD);
        // canonical resolves the relative and absolute forms to the same real folder.
        const std::string real = std::filesystem::canonical(empty).string();
        // The dialog shows where the path leads, and the question names it.
        EXPECT_EQ(run.shownFolder, real);
        // The first prompt is the packer dialog itself; the second is the question.
        ASSERT_EQ(run.ui.prompts().size(), 2u);
        EXPECT_EQ(run.ui.prompts()[1].text.toStdString(),
                  "The mod's packer settings name the output folder " + real +
                      ", which is outside the mod's folder " + std::filesystem::canonical(mod).string() +
                      ". Write the release there?");
        if (c.answer == tolva::ui::Answer::No) {
            EXPECT_EQ(outside.changesSince(), std::vector<std::string>{});
            EXPECT_TRUE(std::filesystem::is_empty(empty));
            EXPECT_EQ(run.watcher.status, "[  ERROR  ] Packing failed: 1 step failed");
        } else {
            EXPECT_EQ(run.watcher.status, "Finished packing your mod!") << run.watcher.log;
            EXPECT_TRUE(tolva::fs::isRegularFile(empty + "/mod.qvmod"));
        }
    }
}

TEST_F(ModPackerTest, AFolderTheUserTypesOrPicksOutsideTheModNeedsNoQuestion)
{
    const std::string shipped = dir.file("shipped"), typed = dir.file("typed"), picked = dir.file("picked");
    for (const std::string& f : {shipped, typed, picked})
        std::filesystem::create_directories(f);
    ASSERT_TRUE(SavePackerSettings(mod, PackerSettings{shipped, false, false}));
    struct Case {
        const char* what;
        std::string folder;
        std::function<void(QDialog&)> edit;
    } cases[] = {
        {"typed", typed,
         [&](QDialog& d) {
             auto* field = d.findChild<QLineEdit*>("id1163");
             field->selectAll();
             QTest::keyClick(field, Qt::Key_Delete);
             QTest::keyClicks(field, QString::fromStdString(typed));
         }},
        {"picked", picked, [](QDialog& d) { d.findChild<QPushButton*>("id1122")->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SavePackerSettings(mod, PackerSettings{shipped, false, false}));
        tolva::console::Capture quiet;
        PackThroughTheMenu run(c.edit);
        // Only the picked case needs an answer for the folder chooser.
        if (std::string(c.what) == "picked")
            run.ui.answerFolder(picked);
        window->OnCommand(mainwnd::ID_FILE_PACK_MOD);
        EXPECT_EQ(run.shownFolder, std::filesystem::canonical(c.folder).string());
        EXPECT_EQ(run.watcher.status, "Finished packing your mod!") << run.watcher.log;
        EXPECT_TRUE(tolva::fs::isRegularFile(c.folder + "/mod.qvmod"));
        // The folder named in the shipped settings is never written.
        EXPECT_TRUE(std::filesystem::is_empty(shipped));
    }
}

TEST_F(ModPackerTest, AnEmptyPathOrAFileInTheFoldersPlaceIsRefusedSayingWhy)
{
    writeBytes(dir.file("Plain"), "a file");
    // An empty path, a plain file, and the same file with a trailing slash are each refused before
    // packing starts. The message names the file without the slash.
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"", "No output folder is given. Enter the folder to pack the mod into."},
        {dir.file("Plain"), "The output path " + dir.file("Plain") + " is a file, not a folder. Choose a folder."},
        {dir.file("Plain") + "/", "The output path " + dir.file("Plain") + " is a file, not a folder. Choose a folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ModPackerDlg dlg(window.get());
        dlg.findChild<QLineEdit*>("id1163")->setText(QString::fromStdString(c.path));
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Ok, QString::fromStdString(c.message));
        LogWindowWatcher w;
        tolva::console::Capture quiet;
        dlg.OnPack();
        EXPECT_FALSE(w.seen);
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].text.toStdString(), c.message);
        EXPECT_FALSE(tolva::fs::exists(mod + "/ModPacker.cfg"));
        // The file standing in the folder's place is untouched.
        EXPECT_EQ(readBytes(dir.file("Plain")), "a file");
    }
}

TEST_F(ModPackerTest, ASettingsFileOverItsLimitIsNamedInABox)
{
    // A sparse settings file of 8192 bytes, twice the 4096 the packer reads.
    WriteSparseFile(mod + "/ModPacker.cfg", std::string("\x01\0\0\0", 4), 8192);
    ScriptedUi ui;
    ui.answerMessage(tolva::ui::Answer::Ok);
    // The dialog still opens, with the default output folder. Rejecting it ends the command
    // without packing.
    ui.answerDialog([](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("id1163")->text().toStdString(), g_OpenMod.config.path + "/OUT/");
        return int(QDialog::Rejected);
    });
    tolva::console::Capture quiet;
    window->OnCommand(mainwnd::ID_FILE_PACK_MOD);
    ASSERT_EQ(ui.prompts().size(), 2u);
    // The size message comes before the dialog and names both sizes.
    EXPECT_EQ(ui.prompts()[0].text.toStdString(),
              "The packer settings file \"" + mod +
                  "/ModPacker.cfg\" is too large: 8.0 KiB (8192 bytes); a packer settings file may be at most 4.0 KiB "
                  "(4096 bytes).\n\nThe packer starts from its defaults.");
}
