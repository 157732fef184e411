// A game folder under a path of blanks, accents and Japanese characters, driven as a user
// drives the editor: paths are shown as the system names them, names typed for the mod's
// files become UTF-8 file names, and what the settings cannot keep is said.
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/WindowInput.h"

#include "app/ModPacker.h"
#include "app/ScriptCommands.h"
#include "script/ScriptEditorDlg.h"
#include "mapedit/MapPropertiesDlg.h"
#include "model/StageRecord.h"
#include "model/TolvaMap.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <dirent.h>

using namespace mainwnd;
using tolva::ui::Answer;
namespace fs = tolva::fs;

namespace {

// The names a folder holds, as the bytes the system gives.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                out.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class SystemNamesTest : public MainWindowTest {
protected:
    // "…/Spiele é ü 日本語/game" in UTF-8, as this system names it.
    std::string game() const { return dir.file("Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e") + "/game"; }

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
    g_Options = EditorOptions();
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.startupModPath, mod);

    // A path of more bytes than the settings keep: Yes is answered with what happened, and
    // nothing is stored (a cut path would name another folder).
    g_Options.startupModPath.clear();
    ASSERT_TRUE(SaveEditorSettings());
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
    const std::vector<std::string> stage = entriesOf(mod + "/Stage");
    for (const char* ext : {".qvm", ".qve", ".tsc"}) {
        EXPECT_TRUE(holds(stage, "Caf\u00e9" + std::string(ext))) << ext;
        EXPECT_FALSE(holds(stage, "Caf\xe9" + std::string(ext))) << ext;
    }
    EXPECT_TRUE(lines(window->m_MapList).back().endsWith(QString::fromUtf8("Caf\u00e9 \u00fc (Caf\u00e9)")));

    // A mod made on another system and unpacked here: its map files are named in UTF-8
    // and its mod file names the map in Windows-1252. The map opens from them.
    StageRecord record;
    record.FromModMap(g_OpenMod.config.maps.back(), g_OpenMod.config);
    std::strncpy(record.file, "Cr\xe8me", sizeof record.file - 1);
    for (const char* ext : {".qvm", ".qve"})
        ASSERT_TRUE(fs::copyFile(mod + "/Stage/Caf\u00e9" + ext, mod + "/Stage/Cr\u00e8me" + ext, true));
    TolvaMap map;
    {
        tolva::console::Capture quiet;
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
    QTest::keyClick(field, Qt::Key_Delete);
    windowinput::typeText(field, QString::fromUtf8(out));
    ASSERT_EQ(field->text(), QString::fromUtf8(out));
    bool shown = false;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        shown = shown || label->text() == QString::fromUtf8("Output folder: " + out);
    EXPECT_TRUE(shown);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, QString::fromUtf8("The output directory does not exist!\n\n" + out +
                                                        "\n\nDo you want to create it?"));
        LogWindowWatcher watcher;
        tolva::console::Capture quiet;
        dlg.OnPack();
    }
    EXPECT_TRUE(holds(entriesOf(game()), "Ausgab\u00e9 \u00fc"));
    EXPECT_FALSE(holds(entriesOf(game()), "Ausgab\xe9 \xfc"));
    EXPECT_TRUE(holds(entriesOf(out), "mod.qvmod"));
}

TEST_F(SystemNamesTest, AScriptOfTheModFolderIsListedAndOpenedByItsName)
{
    const std::string mod = makeModIn(game(), "mymod");
    const std::string script = mod + "/Cr\u00e8me \u65e5\u672c.tsc";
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
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Script Editor - " + script));
}
