// A game folder under a path of blanks, accents and Japanese characters, driven as a user
// drives the editor: paths are shown as the system names them, names typed for the mod's
// files become UTF-8 file names, and what the settings cannot keep is said.
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/WindowInput.h"

#include "app/ModCommands.h"
#include "app/ModPackerDlg.h"
#include "app/ScriptCommands.h"
#include "script/ScriptEditorDlg.h"
#include "mapedit/TolvaMapPropertiesDlg.h"
#include "model/StageRecord.h"
#include "model/TolvaMap.h"
#include "platform/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <algorithm>
#include <cstring>
#include <dirent.h>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::script;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;
namespace fs = tolva::fs;

namespace {


// True when name is among names. It is used on folder listings to tell UTF-8 names from
// single-byte ones.
bool holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Fixture that places its game folder under a path of spaces, accented letters and Japanese
// characters, so every file operation must carry the system's UTF-8 names through.
class SystemNamesTest : public MainWindowTest {
protected:
    // "…/Spiele é ü 日本語/game" in UTF-8, as this system names it.
    std::string game() const { return dir.file("Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e") + "/game"; }

    // Writes a small sample game folder only when gameFolder has no data folder, so a second mod
    // in the same game reuses it. It then creates and saves a mod named name inside and returns
    // the mod's path.
    std::string makeModIn(const std::string& gameFolder, const std::string& name)
    {
        tolva::console::Capture quiet;
        if (!fs::isDirectory(gameFolder + "/data")) {
            SampleFolderOptions small;
            small.full = false;
            EXPECT_TRUE(WriteSampleFolder(gameFolder, small));
        }
        const std::string path = gameFolder + "/" + name;
        ModConfigResource mod;
        EXPECT_TRUE(mod.CreateNewMod(path, false, "Title", "Author", 1, false));
        EXPECT_TRUE(mod.Save(false));
        return path;
    }

    // File > Load of the mod's file, answering the start-up question.
    void load(const std::string& mod, Answer startup, const QString& question, const QString& after = {})
    {
        ScriptedUi ui;
        ui.answerOpenFile(mod + "/dbg-mod.qvmod");
        ui.answerMessage(startup, question);
        if (!after.isEmpty())
            ui.answerMessage(Answer::Ok, after);
        tolva::console::Capture quiet;
        window->Action(ID_FILE_LOAD)->trigger();
        // The file chooser is prompt 0, the start-up question prompt 1, and the follow-up box,
        // when one is expected, prompt 2.
        ASSERT_EQ(ui.prompts().size(), after.isEmpty() ? 2u : 3u);   // the file chooser first
        EXPECT_EQ(ui.prompts()[1].text, question);
        if (!after.isEmpty()) {
            EXPECT_EQ(ui.prompts()[2].text, after);
        }
    }
};

} // namespace

TEST_F(SystemNamesTest, TheStartupQuestionShowsTheFolderAndATooLongOneIsNotKeptWithoutAWord)
{
    const std::string mod = makeModIn(game(), "mymod");
    open();
    load(mod, Answer::Yes, QString::fromUtf8("Do you want to set \"" + mod + "\" as the startup mod?"));
    // Resetting g_Options and reading the settings back shows that the answer was stored, not only
    // kept in memory.
    g_Options = EditorOptions();
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.startupModPath, mod);

    // A path of more bytes than the settings keep: Yes is answered with what happened, and
    // nothing is stored (a cut path would name another folder).
    g_Options.startupModPath.clear();
    // The stored path is cleared and saved first, so an empty path after the next load can only
    // come from the refusal.
    ASSERT_TRUE(SaveEditorSettings());
    // Two 120-byte folders, six three-byte characters and three slashes add 261 bytes to game(),
    // so the mod's path surely passes the 259 the settings keep.
    const std::string deep =
        game() + "/" + std::string(120, 'x') + "/" + std::string(120, 'y') + "/\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e";
    ASSERT_TRUE(fs::makeDirectories(deep));
    const std::string far = makeModIn(deep, "farmod");
    ASSERT_GT(far.size(), 259u);
    load(far, Answer::Yes, QString::fromUtf8("Do you want to set \"" + far + "\" as the startup mod?"),
         QString::fromUtf8("The folder \"" + far + "\" cannot be kept as the startup mod: its path takes " +
                           std::to_string(far.size()) + " bytes, and the settings keep at most 259. Nothing was changed."));
    EXPECT_TRUE(g_Options.startupModPath.empty());
    g_Options = EditorOptions();
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_TRUE(g_Options.startupModPath.empty());
}

TEST_F(SystemNamesTest, AMapNamedWithAccentsGetsUtf8FilesAndOneMadeElsewhereIsFound)
{
    const std::string mod = makeModIn(game(), "mymod");
    setStartupMod(mod);
    open();
    // Add Map, the name typed into the properties dialog as a user types it.
    {
        ScriptedUi ui;
        // The names are typed key by key into the properties dialog, then OK is clicked. The
        // dialog's result goes back to Add Map.
        ui.answerDialog([](QDialog& d) {
            d.show();
            auto* file = d.findChild<QLineEdit*>("id1070");
            file->selectAll();
            windowinput::typeText(file, QString::fromUtf8("Caf\u00e9"));
            auto* caption = d.findChild<QLineEdit*>("id1071");
            caption->selectAll();
            windowinput::typeText(caption, QString::fromUtf8("Caf\u00e9 \u00fc"));
            d.findChild<QPushButton*>("id1")->click();
            const int result = d.result();
            d.hide();
            return result;
        });
        tolva::console::Capture quiet;
        window->OnCommand(IDC_ADD_MAP);
    }
    // The mod file holds the game's bytes; the files carry the name as this system spells it.
    EXPECT_STREQ(g_OpenMod.config.maps.back().file, "Caf\xe9");
    // Stage must hold the three files under the UTF-8 spelling, and none under the single byte
    // \xe9.
    const std::vector<std::string> stage = folderEntries(mod + "/Stage");
    for (const char* ext : {".qvm", ".qve", ".tsc"}) {
        EXPECT_TRUE(holds(stage, "Caf\u00e9" + std::string(ext))) << ext;
        EXPECT_FALSE(holds(stage, "Caf\xe9" + std::string(ext))) << ext;
    }
    // The map list line ends with the caption and then the file name in parentheses.
    EXPECT_TRUE(lines(window->m_MapList).back().endsWith(QString::fromUtf8("Caf\u00e9 \u00fc (Caf\u00e9)")));

    // A mod made on another system and unpacked here: its map files are named in UTF-8
    // and its mod file names the map in Windows-1252. The map opens from them.
    StageRecord record;
    // A record for the new map whose file name is swapped for single-byte "Cr\xe8me". The map's
    // files are copied under the UTF-8 spelling, as an unpacked mod from elsewhere would have
    // them.
    record.FromModMap(g_OpenMod.config.maps.back(), g_OpenMod.config);
    std::strncpy(record.file, "Cr\xe8me", sizeof record.file - 1);
    for (const char* ext : {".qvm", ".qve"})
        ASSERT_TRUE(fs::copyFile(mod + "/Stage/Caf\u00e9" + ext, mod + "/Stage/Cr\u00e8me" + ext, true));
    TolvaMap map;
    {
        tolva::console::Capture quiet;
        // The load must succeed, and the 21 x 16 size must be read from the copied files.
        EXPECT_GE(map.load(record, mod), 0);
    }
    EXPECT_EQ(map.width, 21);
    EXPECT_EQ(map.height, 16);
}

TEST_F(SystemNamesTest, APackerFolderTypedWithAccentsIsShownAndMadeAsTyped)
{
    const std::string mod = makeModIn(game(), "mymod");
    setStartupMod(mod);
    open();
    const std::string out = game() + "/Ausgab\u00e9 \u00fc";
    ModPackerDlg dlg(window.get());
    auto* field = dlg.findChild<QLineEdit*>("id1163");
    field->selectAll();
    // Delete after select-all empties the field, so the typed text is its whole content.
    QTest::keyClick(field, Qt::Key_Delete);
    windowinput::typeText(field, QString::fromUtf8(out));
    ASSERT_EQ(field->text(), QString::fromUtf8(out));
    bool shown = false;
    // Some label must show the typed folder after "Output folder: ".
    for (QLabel* label : dlg.findChildren<QLabel*>())
        shown = shown || label->text() == QString::fromUtf8("Output folder: " + out);
    EXPECT_TRUE(shown);
    {
        ScriptedUi ui;
        // The folder does not exist yet; Yes lets OnPack create it before packing.
        ui.answerMessage(Answer::Yes, QString::fromUtf8("The output directory does not exist!\n\n" + out +
                                                        "\n\nDo you want to create it?"));
        LogWindowWatcher watcher;
        tolva::console::Capture quiet;
        dlg.OnPack();
    }
    // The folder is made under the UTF-8 name, not the single bytes, and the packer writes
    // mod.qvmod into it.
    EXPECT_TRUE(holds(folderEntries(game()), "Ausgab\u00e9 \u00fc"));
    EXPECT_FALSE(holds(folderEntries(game()), "Ausgab\xe9 \xfc"));
    EXPECT_TRUE(holds(folderEntries(out), "mod.qvmod"));
}

TEST_F(SystemNamesTest, AScriptOfTheModFolderIsListedAndOpenedByItsName)
{
    const std::string mod = makeModIn(game(), "mymod");
    const std::string script = mod + "/Cr\u00e8me \u65e5\u672c.tsc";
    // One byte is enough for the file to be listed and opened as a script.
    ASSERT_TRUE(writeBytes(script, "x"));
    setStartupMod(mod);
    open();
    window->show();
    const QString name = QString::fromUtf8("Cr\u00e8me \u65e5\u672c");
    const QStringList scripts = lines(window->m_ScriptList);
    ASSERT_TRUE(scripts.contains(name)) << scripts.join(", ").toStdString();
    window->m_ScriptList->setCurrentRow(static_cast<int>(scripts.indexOf(name)));
    {
        ScriptedUi ui;   // no box: the script opens
        window->OnCommand(IDC_EDIT_SCRIPT);
    }
    ScriptEditorDlg* editor = MainScriptEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->scriptPath(), script);
    // The title carries the full path as the system names it.
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Script Editor - " + script));
}

TEST_F(SystemNamesTest, AFailedSaveOfTheModFileNamesItAsTheSystemNamesIt)
{
    const std::string mod = makeModIn(game(), "mymod");
    setStartupMod(mod);
    open();
    RegisterModCommands(*window);
    {
        tolva::console::Capture quiet;
        ASSERT_TRUE(g_OpenMod.config.Save(true));   // the release form is there to be refused
    }
    // With compiling on save turned off, File > Save is expected to name only dbg-mod.qvmod.
    g_Options.compileReleaseOnSave = false;
    struct Case {
        const char* what;
        const char* file;   // the mod file that cannot be replaced
        int command;
        bool properties;    // the command shows the map's properties, changed and OK'd
    } cases[] = {
        {"File > Save", "dbg-mod.qvmod", ID_FILE_SAVE, false},
        {"Compile Release", "mod.qvmod", ID_FILE_COMPILE_RELEASE, false},
        {"the map list's Properties", "dbg-mod.qvmod", ID_CTX_EDIT_MAP_PROPERTIES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = mod + "/" + c.file;
        // Making the case's mod file read-only makes its write fail with the read-only reason
        // checked below.
        ASSERT_TRUE(fs::setReadOnly(file, true));
        ScriptedUi ui;
        if (c.properties)
            ui.answerDialog([](QDialog& d) {
                d.show();
                d.findChild<QLineEdit*>("id1071")->setText(QStringLiteral("Another caption"));
                d.findChild<QPushButton*>("id1")->click();
                const int result = d.result();
                d.hide();
                return result;
            });
        ui.answerMessage(Answer::Ok, "Could not write to");
        window->m_MapList->setCurrentRow(0);
        {
            tolva::console::Capture quiet;
            window->OnCommand(c.command);
        }
        // The write error is the last box, after any dialog the command showed before saving.
        ASSERT_FALSE(ui.prompts().empty());
        EXPECT_EQ(ui.prompts().back().text.toStdString(),
                  "Could not write to '" + std::string(c.file) + "'.\n\n\"" + file + "\" is read-only.");
        // Writable again, so the next case meets only its own read-only file.
        fs::setReadOnly(file, false);
    }
}

TEST_F(SystemNamesTest, ANameOrTextTheModFileCannotHoldIsSaidWhileItCanBeChanged)
{
    const std::string mod = makeModIn(game(), "mymod");
    setStartupMod(mod);
    open();
    const QString japanese = QString::fromUtf8("\u65e5\u672c");
    // The expected box text: the description of the field, the two Japanese characters, and the
    // rule about Windows-1252.
    const auto said = [&](const char* what) {
        return QString::fromUtf8(what) + QStringLiteral(" cannot hold the characters \"") + japanese +
               QStringLiteral("\": the game's files keep only Windows-1252 characters. Change or remove them.");
    };
    struct Case {
        const char* what;
        int command;
        const char* field;     // the field typed into
        const char* plain;     // what the user types instead
        QString box;
        const char* fileName;   // typed first into the file name, when the field is another
        std::function<void()> check;   // what the plain text made
    } cases[] = {
        {"Add Map's file name", IDC_ADD_MAP, "id1070", "Nihon", said("The map's file name"), nullptr,
         [&] { EXPECT_STREQ(g_OpenMod.config.maps.back().file, "Nihon"); }},
        {"Add Map's caption", IDC_ADD_MAP, "id1071", "Nihon caption", said("The map's caption"), "Captioned",
         [&] { EXPECT_STREQ(g_OpenMod.config.maps.back().caption, "Nihon caption"); }},
        {"a rename in the map's Properties", ID_CTX_EDIT_MAP_PROPERTIES, "id1070", "Renamed", said("The map's file name"), nullptr,
         [&] { EXPECT_STREQ(g_OpenMod.config.maps[0].file, "Renamed"); }},
        {"Copy Map's name", ID_CTX_COPY_MAP, "id1163", "Copied", said("The name"), nullptr,
         [&] { EXPECT_STREQ(g_OpenMod.config.maps.back().file, "Copied"); }},
        {"the mod title in Mod Settings", IDC_MOD_SETTINGS, "id1181", "Plain title", said("The mod title"), nullptr,
         [&] { EXPECT_EQ(std::string(tolva::text::fieldText(g_OpenMod.config.title)), "Plain title"); }},
        {"the mod author in Mod Settings", IDC_MOD_SETTINGS, "id1182", "Plain author", said("The mod author"), nullptr,
         [&] { EXPECT_EQ(std::string(tolva::text::fieldText(g_OpenMod.config.author)), "Plain author"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Snapshots of Stage, the map count and the mod file, so the dialog answer can check that
        // the refused OK wrote nothing.
        const std::vector<std::string> stageBefore = folderEntries(mod + "/Stage");
        const size_t mapsBefore = g_OpenMod.config.maps.size();
        const std::string modFileBefore = readBytes(mod + "/dbg-mod.qvmod");
        bool keptOpen = false, selected = false;
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            auto* field = d.findChild<QLineEdit*>(c.field);
            EXPECT_TRUE(field);
            if (!field)
                return int(QDialog::Rejected);
            // The caption case also needs a plain file name, which it sets first so that only the
            // caption can be refused.
            if (c.fileName)
                d.findChild<QLineEdit*>("id1070")->setText(QString::fromLatin1(c.fileName));
            // A plain "A " ahead of the Japanese characters, so the first character the file
            // cannot hold is not the first in the field.
            field->setText(QStringLiteral("A ") + japanese);
            d.findChild<QPushButton*>("id1")->click();
            // The box came, nothing was written, and the field can still be changed.
            keptOpen = d.isVisible() && d.result() == QDialog::Rejected && ui.prompts().size() == 2;
            // The field must select only the first character it cannot hold, ready to be changed.
            selected = field->selectedText() == japanese.left(1);
            EXPECT_EQ(folderEntries(mod + "/Stage"), stageBefore);
            EXPECT_EQ(g_OpenMod.config.maps.size(), mapsBefore);
            EXPECT_EQ(readBytes(mod + "/dbg-mod.qvmod"), modFileBefore);
            // The plain text then passes, and the dialog closes with its own result. check()
            // confirms what was stored.
            field->setText(QString::fromLatin1(c.plain));
            d.findChild<QPushButton*>("id1")->click();
            const int result = d.result();
            d.hide();
            return result;
        });
        ui.answerMessage(Answer::Ok, c.box);
        window->m_MapList->setCurrentRow(0);
        {
            tolva::console::Capture quiet;
            window->OnCommand(c.command);
        }
        EXPECT_EQ(ui.prompts().size(), 2u);
        if (ui.prompts().size() >= 2) {
            EXPECT_EQ(ui.prompts()[1].text, c.box);
        }
        EXPECT_TRUE(keptOpen);
        EXPECT_TRUE(selected);
        c.check();
        // No name in Stage may contain '?', which would mean a character was replaced instead of
        // refused.
        for (const std::string& name : folderEntries(mod + "/Stage"))
            EXPECT_EQ(name.find('?'), std::string::npos) << name;
    }
}
