// Every window on a map stays bound to its mod and its map while the main window works on
// the mod: Load closes the old mod's windows after their questions, a tab follows its map
// through reorder, delete, copy and rename, and the main script editor forgets the old mod.
#include "app/ListCommands.h"
#include "app/MapEditCommands.h"
#include "app/ReorderMapsDlg.h"
#include "app/ScriptCommands.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/TscFile.h"
#include "script/ScriptEditorDlg.h"
#include "tests/mapedit/MapWindowsFixture.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/WindowInput.h"
#include "widgets/DragReorderListBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstring>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::script;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
class MapWindowsBindingTest : public MapWindowsTest {
protected:
    void openWithMaps() { openWithThreeMaps(); }
    // A second mod on disk: a copy of the first one's files, so it holds maps of the same names.
    std::string cloneMod(const std::string& name)
    {
        const std::string to = gameFolder() + "/" + name;
        for (const char* sub : {"", "/Stage", "/Npc"}) {
            fs::makeDirectories(to + sub);
            for (const std::string& f : fs::listFiles(modA + sub, "*"))
                EXPECT_TRUE(fs::copyFile(modA + sub + "/" + f, to + sub + "/" + f, false)) << f;
        }
        return to;
    }
    void select(int row) { window->m_MapList->setCurrentRow(row); }
    TolvaMapEditDlg* editMap(int row)
    {
        select(row);
        console::Capture quiet;
        window->OnCommand(mainwnd::IDC_EDIT_MAP);
        return tabs->currentEditor();
    }
    static void paint(TolvaMapEditDlg* e, uint16_t tile)
    {
        e->document().map().tileLayer[0] = tile;
        e->SetModified(true);
    }
    std::vector<uint8_t> bytes(const std::string& path) const { return fs::readFile(path).value_or(std::vector<uint8_t>{}); }
    // The stored tile number of the first cell of a map's file in the open mod.
    int savedFirstTile(const std::string& file) const
    {
        TolvaMap map;
        // Every map of the fixture has the same pictures: any entry's record serves.
        StageRecord record;
        record.FromModMap(g_OpenMod.config.maps.at(0), g_OpenMod.config);
        record.setFile(file);
        console::Capture quiet;
        EXPECT_EQ(map.load(record), MAP_LOAD_OK);
        return map.tileLayer.empty() ? -1 : map.tileLayer[0];
    }

    // Opens a menu of a window's menu bar with the mouse and clicks one of its items.
    static void pickFromMenuBar(QMenuBar* bar, const QString& title, const QString& item)
    {
        auto plain = [](const QAction* a) { return a->text().remove(QLatin1Char('&')); };
        QAction* menuAction = nullptr;
        for (QAction* a : bar->actions())
            if (plain(a) == title)
                menuAction = a;
        ASSERT_TRUE(menuAction && menuAction->menu()) << title.toStdString();
        QMenu* menu = menuAction->menu();
        windowinput::click(bar, bar->actionGeometry(menuAction).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << "the menu did not open";
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (plain(a) == item)
                chosen = a;
        ASSERT_TRUE(chosen) << item.toStdString();
        windowinput::click(menu, menu->actionGeometry(chosen).center());
    }
    // Clicks a line of the main window's map list, then one of its buttons.
    void clickMapButton(int row, int button)
    {
        QListWidget* list = window->m_MapList;
        windowinput::click(list->viewport(), list->visualItemRect(list->item(row)).center());
        auto* b = control<QPushButton>(button);
        windowinput::click(b, b->rect().center());
    }

};
} // namespace

TEST_F(MapWindowsBindingTest, LoadClosesTheOldModsWindowsAfterTheirQuestionsAndWritesNothingIntoTheNewMod)
{
    openWithMaps();
    const std::string modB = cloneMod("Other");
    const std::vector<uint8_t> firstOfB = bytes(modB + "/Stage/first.qvm");
    TolvaMapEditDlg* e = editMap(0);
    ASSERT_NE(e, nullptr);
    paint(e, 5);
    // The main script editor holds an edited script of the old mod.
    ScriptEditorDlg* script = MainScriptEditor();
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(writeBytes(modA + "/notes.tsc", EncodeTsc("#0001\r\n")));
    ASSERT_TRUE(script->OpenScript(modA + "/notes.tsc", -1));
    script->editor()->moveCursor(QTextCursor::End);
    script->editor()->insertPlainText(QStringLiteral("<END"));
    window->m_Modified = true;

    struct Step {
        const char* name;
        Answer map, mod, script;   // Ok: that question is not reached
        bool loads;
    };
    const Step steps[] = {
        {"cancel at the map's question", Answer::Cancel, Answer::Ok, Answer::Ok, false},
        {"cancel at the mod's question", Answer::No, Answer::Cancel, Answer::Ok, false},
        {"cancel at the script's question", Answer::No, Answer::No, Answer::Cancel, false},
        {"no to all", Answer::No, Answer::No, Answer::No, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ScriptedUi ui;
        ui.answerMessage(s.map, QStringLiteral("Save changes to the map \"first\" before closing?"));
        if (s.mod != Answer::Ok)
            ui.answerMessage(s.mod, QStringLiteral("Do you want to save the changes to the open mod?"));
        if (s.script != Answer::Ok)
            ui.answerMessage(s.script, QStringLiteral("Do you want to save your changes?\n\n%1")
                                           .arg(QString::fromStdString(modA + "/notes.tsc")));
        if (s.loads) {
            ui.answerOpenFile(modB + "/mod.qvmod");
            ui.answerMessage(Answer::No, QStringLiteral("startup mod"));
        }
        {
            console::Capture quiet;
            window->OnCommand(mainwnd::ID_FILE_LOAD);
        }
        if (!s.loads) {
            // Nothing changed: the old mod with its tab, its edits and its flag.
            EXPECT_EQ(g_OpenMod.config.path, modA);
            ASSERT_EQ(tabs->count(), 1);
            EXPECT_TRUE(tabs->editor(0)->document().modified());
            EXPECT_TRUE(window->m_Modified);
            EXPECT_TRUE(script->HasUnsavedText());
            if (s.mod == Answer::Cancel) {
                EXPECT_EQ(ui.prompts()[1].caption, QStringLiteral("TolvaEditor"));
            }
        }
    }
    // The new mod is open with nothing of the old one: no tab, no script, no flag.
    EXPECT_EQ(g_OpenMod.config.path, modB);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_FALSE(window->m_Modified);
    EXPECT_FALSE(script->HasUnsavedText());
    EXPECT_TRUE(script->scriptPath().empty());
    // Its map of the same name opens from its own files, and a save writes only its own.
    TolvaMapEditDlg* b = editMap(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->document().map().tileLayer[0], 1);
    EXPECT_EQ(b->document().modPath(), modB);
    EXPECT_EQ(bytes(modB + "/Stage/first.qvm"), firstOfB);
    EXPECT_EQ(savedFirstTile("first"), 1);
}

TEST_F(MapWindowsBindingTest, YesAtTheModsQuestionSavesItBeforeAnotherModOpens)
{
    openWithMaps();
    const std::string modB = cloneMod("Other");
    g_OpenMod.config.startMap = 2;
    window->m_Modified = true;
    ScriptedUi ui;
    ui.answerMessage(Answer::Yes, QStringLiteral("Do you want to save the changes to the open mod?"));
    ui.answerMessage(Answer::Ok, QStringLiteral("Successfully wrote to 'dbg-mod.qvmod'!"));
    ui.answerOpenFile(modB + "/mod.qvmod");
    ui.answerMessage(Answer::No, QStringLiteral("startup mod"));
    {
        console::Capture quiet;
        window->OnCommand(mainwnd::ID_FILE_LOAD);
    }
    EXPECT_EQ(g_OpenMod.config.path, modB);
    EXPECT_FALSE(window->m_Modified);
    ModConfigResource saved;
    console::Capture quiet;
    ASSERT_TRUE(saved.Load(modA, false, false, false));
    EXPECT_EQ(saved.startMap, 2);
}

TEST_F(MapWindowsBindingTest, AMapOfAnotherModIsNeitherFoundNorSaved)
{
    openWithMaps();
    const std::string modB = cloneMod("Other");
    TolvaMapEditDlg* e = editMap(1);
    ASSERT_NE(e, nullptr);
    paint(e, 7);
    const std::vector<uint8_t> secondOfB = bytes(modB + "/Stage/second.qvm");
    // The open mod changes under the tab (as a load that left it open would).
    {
        console::Capture quiet;
        ASSERT_TRUE(g_OpenMod.Load(modB));
    }
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, QStringLiteral("Error Saving map data!"));
    EXPECT_FALSE(e->SaveMap());
    EXPECT_TRUE(e->document().modified());
    EXPECT_EQ(bytes(modB + "/Stage/second.qvm"), secondOfB);
    // The other mod's map of that name gets a tab of its own.
    {
        console::Capture quiet;
        ASSERT_TRUE(tabs->OpenMap(1));
    }
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_NE(tabs->currentEditor(), e);
    EXPECT_EQ(tabs->currentEditor()->document().map().tileLayer[0], 2);
}

TEST_F(MapWindowsBindingTest, TabsFollowTheirMapsThroughDeleteReorderAndCopy)
{
    openWithMaps();
    TolvaMapEditDlg* second = editMap(1);
    ASSERT_NE(second, nullptr);
    // Delete "first": "second" and "third" move up one place.
    select(0);
    window->OnCommand(mainwnd::ID_CTX_DELETE_MAP);
    ASSERT_EQ(window->m_MapList->count(), 2);
    TolvaMapEditDlg* third = editMap(1);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);
    EXPECT_EQ(third->document().map().loadedName, "third");
    EXPECT_EQ(editMap(0), second);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(second->document().mapIndex(), 0);
    EXPECT_EQ(third->document().mapIndex(), 1);

    ASSERT_TRUE(writeBytes(modA + "/Stage/third.tsc", EncodeTsc("#0001\r\n")));
    ASSERT_TRUE(MainScriptEditor()->OpenScript(modA + "/Stage/third.tsc", 1));
    // Reorder: "third" to the top.
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            d.show();
            QListWidget* list = static_cast<ReorderMapsDlg&>(d).reorderList();
            list->insertItem(0, list->takeItem(1));
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            return d.result();
        });
        window->OnCommand(mainwnd::ID_DATA_REORDER_MAPS);
    }
    ASSERT_STREQ(g_OpenMod.config.maps[0].file, "third");
    EXPECT_EQ(MainScriptEditor()->mapIndex(), 0);   // the map script open in the main editor followed
    EXPECT_EQ(editMap(0), third);
    EXPECT_EQ(editMap(1), second);
    EXPECT_EQ(tabs->count(), 2);   // never the same map in two tabs
    EXPECT_EQ(third->document().mapIndex(), 0);

    // Copy Map appends a copy: the tabs stay on their maps.
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) { return int(QDialog::Accepted); });
        select(1);
        console::Capture quiet;
        window->OnCommand(mainwnd::ID_CTX_COPY_MAP);
    }
    ASSERT_EQ(g_OpenMod.config.maps.size(), 3u);
    ASSERT_STREQ(g_OpenMod.config.maps[2].file, "second_");
    EXPECT_EQ(editMap(1), second);
    EXPECT_EQ(tabs->count(), 2);

    // Each save writes its own map's files and line.
    paint(second, 7);
    paint(third, 6);
    ASSERT_TRUE(second->SaveMap());
    ASSERT_TRUE(third->SaveMap());
    EXPECT_EQ(savedFirstTile("second"), 7);
    EXPECT_EQ(savedFirstTile("third"), 6);
    EXPECT_STREQ(g_OpenMod.config.maps[0].file, "third");
    EXPECT_STREQ(g_OpenMod.config.maps[1].file, "second");
}

TEST_F(MapWindowsBindingTest, DeletingAMapOpenInATabAsksItsQuestionFirst)
{
    openWithMaps();
    TolvaMapEditDlg* e = editMap(1);
    ASSERT_NE(e, nullptr);
    paint(e, 4);
    select(1);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Cancel, QStringLiteral("Save changes to the map \"second\" before closing?"));
        window->OnCommand(mainwnd::ID_CTX_DELETE_MAP);
    }
    EXPECT_EQ(g_OpenMod.config.maps.size(), 3u);
    EXPECT_EQ(tabs->count(), 1);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, QStringLiteral("Save changes to the map \"second\" before closing?"));
        console::Capture quiet;
        window->OnCommand(mainwnd::ID_CTX_DELETE_MAP);
    }
    EXPECT_EQ(g_OpenMod.config.maps.size(), 2u);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(savedFirstTile("second"), 4);
}

TEST_F(MapWindowsBindingTest, AMapRenamedFromTheMainWindowKeepsItsTabAndSaves)
{
    openWithMaps();
    ASSERT_TRUE(writeBytes(modA + "/Stage/second.tsc", EncodeTsc("#0001\r\n")));
    TolvaMapEditDlg* e = editMap(1);
    ASSERT_NE(e, nullptr);
    // The map's own script editor holds its script, and so does the main one.
    ASSERT_TRUE(e->scriptEditor().OpenScript(modA + "/Stage/second.tsc", 1));
    ASSERT_TRUE(MainScriptEditor()->OpenScript(modA + "/Stage/second.tsc", 1));
    paint(e, 6);
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            d.show();
            d.findChild<QLineEdit*>(QStringLiteral("id1070"))->setText(QStringLiteral("renamed"));
            d.findChild<QLineEdit*>(QStringLiteral("id1071"))->setText(QStringLiteral("Renamed"));
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            return d.result();
        });
        select(1);
        console::Capture quiet;
        window->OnCommand(mainwnd::ID_CTX_EDIT_MAP_PROPERTIES);
    }
    ASSERT_STREQ(g_OpenMod.config.maps[1].file, "renamed");
    EXPECT_EQ(e->document().map().loadedName, "renamed");
    EXPECT_EQ(tabs->tabs()->tabText(0), QStringLiteral("Renamed* [renamed]"));
    EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - Renamed (renamed)"));
    EXPECT_EQ(e->scriptEditor().scriptPath(), modA + "/Stage/renamed.tsc");
    EXPECT_EQ(MainScriptEditor()->scriptPath(), modA + "/Stage/renamed.tsc");
    // Both still belong to the map under its new name.
    EXPECT_EQ(e->scriptEditor().mapIndex(), 1);
    EXPECT_EQ(MainScriptEditor()->mapIndex(), 1);
    {
        ScriptedUi ui;   // no error box
        console::Capture quiet;
        ASSERT_TRUE(e->SaveMap());
    }
    EXPECT_EQ(savedFirstTile("renamed"), 6);
    EXPECT_FALSE(fs::exists(modA + "/Stage/second.qvm"));
    EXPECT_STREQ(g_OpenMod.config.maps[1].caption, "Renamed");
    EXPECT_EQ(editMap(1), e);
    EXPECT_EQ(tabs->count(), 1);
}

TEST_F(MapWindowsBindingTest, AMapRenamedInItsTabKeepsTheMainScriptEditorOnItsScript)
{
    openWithMaps();
    ASSERT_TRUE(writeBytes(modA + "/Stage/third.tsc", EncodeTsc("#0001\r\n")));
    ASSERT_TRUE(MainScriptEditor()->OpenScript(modA + "/Stage/third.tsc", 2));
    TolvaMapEditDlg* e = editMap(2);
    ASSERT_NE(e, nullptr);
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            d.show();
            d.findChild<QLineEdit*>(QStringLiteral("id1070"))->setText(QStringLiteral("moved"));
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            return d.result();
        });
        console::Capture quiet;
        e->OnCommand(mapedit::ID_MAP_PROPERTIES);
    }
    ASSERT_STREQ(g_OpenMod.config.maps[2].file, "moved");
    EXPECT_EQ(MainScriptEditor()->scriptPath(), modA + "/Stage/moved.tsc");
    EXPECT_EQ(editMap(2), e);
}

TEST_F(MapWindowsBindingTest, AMapTabsOwnScriptEditorFollowsItsMapThroughReorderAndDelete)
{
    openWithMaps();
    // "second" draws from a tileset without a picture: a Tile argument read against it shows
    // no picture, against "third" (the Cave tileset) it does.
    ModNameSlot gone;
    std::strcpy(gone.name, "Gone");
    g_OpenMod.config.tilesets.push_back(gone);
    g_OpenMod.config.maps[1].tileset = int(g_OpenMod.config.tilesets.size()) - 1;
    const std::string text = "#0001\r\n<TRA0000:0094:0003:0004\r\n<CMP0001:0001:0002\r\n";
    ASSERT_TRUE(writeBytes(modA + "/Stage/third.tsc", EncodeTsc(text)));
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    TolvaMapEditDlg* e = editMap(2);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(windowinput::showWindowOf(tabs));
    {
        console::Capture quiet;
        pickFromMenuBar(tabs->menuBar(), QStringLiteral("Map"), QStringLiteral("Edit Script"));
    }
    ScriptEditorDlg& script = e->scriptEditor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.isVisible(); }, 5000));
    ASSERT_EQ(script.scriptPath(), modA + "/Stage/third.tsc");
    ASSERT_TRUE(windowinput::showWindowOf(&script));
    // The caret comes to a command anew (from the start of the text), as a click puts it there.
    auto caretAt = [&](const char* in) {
        QTextCursor cursor = script.editor()->textCursor();
        cursor.setPosition(0);
        script.editor()->setTextCursor(cursor);
        cursor.setPosition(int(script.controlText().find(in)) + 2);
        script.editor()->setTextCursor(cursor);
    };
    // The Tile argument shows a cell of the script's own map's tileset.
    auto tileShown = [&] {
        caretAt("<CMP");
        console::Capture quiet;
        const bool shown = script.findChild<QLabel*>(QStringLiteral("id3004"))->isVisible() && !script.slotImage(1).isNull();
        return shown;
    };
    ASSERT_TRUE(tileShown());

    // Data > Reorder Maplist in the main window: "third" to the top.
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            d.show();
            QListWidget* list = static_cast<ReorderMapsDlg&>(d).reorderList();
            list->insertItem(0, list->takeItem(2));
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            return d.result();
        });
        pickFromMenuBar(window->findChild<QMenuBar*>(QStringLiteral("id129")), QStringLiteral("Data"),
                        QStringLiteral("Reorder Maplist"));
    }
    ASSERT_STREQ(g_OpenMod.config.maps[0].file, "third");
    ASSERT_STREQ(g_OpenMod.config.maps[2].file, "second");
    EXPECT_EQ(script.mapIndex(), 0);
    EXPECT_TRUE(tileShown()) << "the pane read another map's tileset";

    // Delete Map on "first" (now the second line): "third" stays on top, "second" moves up.
    clickMapButton(1, mainwnd::IDC_DELETE_MAP);
    ASSERT_EQ(g_OpenMod.config.maps.size(), 2u);
    ASSERT_STREQ(g_OpenMod.config.maps[1].file, "second");
    EXPECT_EQ(script.mapIndex(), 0);
    EXPECT_TRUE(tileShown());

    // Command... on the transfer command opens its editor (the script's map loads).
    {
        caretAt("<TRA");
        auto* button = script.findChild<QPushButton*>(QStringLiteral("id1058"));
        ASSERT_TRUE(button->isEnabled());
        ScriptedUi ui;
        bool opened = false;
        ui.answerDialog([&](QDialog& d) {
            opened = true;
            return int(QDialog::Rejected);
        });
        console::Capture console;
        windowinput::click(button, button->rect().center());
        EXPECT_TRUE(opened);
        EXPECT_FALSE(console.contains("Failed to load map")) << console.text();
    }

    // The tab itself saves into its map's entry, and its script still names it.
    EXPECT_EQ(e->document().mapIndex(), 0);
    EXPECT_EQ(editMap(0), e);
}

TEST_F(MapWindowsBindingTest, TwoEditorsOfOneScriptAskBeforeASaveOverwritesTheOthers)
{
    openWithMaps();
    const std::string path = modA + "/Stage/second.tsc";
    ASSERT_TRUE(writeBytes(path, EncodeTsc("#0001\r\n<END\r\n")));
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    // Edit Map Script from the main window's map list, and Map > Edit Script from the tab.
    {
        ScriptedUi ui;
        ui.answerMenu(QStringLiteral("Edit Map Script"));
        QListWidget* list = window->m_MapList;
        windowinput::click(list->viewport(), list->visualItemRect(list->item(1)).center());
        windowinput::click(list->viewport(), list->visualItemRect(list->item(1)).center(), Qt::RightButton);
    }
    ScriptEditorDlg* fromList = MainScriptEditor();
    ASSERT_EQ(fromList->scriptPath(), path);
    TolvaMapEditDlg* e = editMap(1);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(windowinput::showWindowOf(tabs));
    {
        console::Capture quiet;
        pickFromMenuBar(tabs->menuBar(), QStringLiteral("Map"), QStringLiteral("Edit Script"));
    }
    ScriptEditorDlg* fromTab = &e->scriptEditor();
    ASSERT_EQ(fromTab->scriptPath(), path);
    auto type = [](ScriptEditorDlg* editor, const char* text) {
        editor->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->editor(), QString::fromLatin1(text));
    };
    auto onDisk = [&] {
        std::string text;
        for (uint8_t b : bytes(path))
            text.push_back(char(b));
        DecodeTscInPlace(text);
        return text;
    };
    auto save = [](ScriptEditorDlg* editor) {
        ASSERT_TRUE(windowinput::showWindowOf(editor));
        auto* button = editor->findChild<QPushButton*>(QStringLiteral("id1059"));
        console::Capture quiet;   // the map's compile
        windowinput::click(button, button->rect().center());
    };
    type(fromList, "<NOD");
    type(fromTab, "<MSG");
    const QString question = QStringLiteral("The file \"%1\" has been changed since this editor loaded or last saved it")
                                 .arg(QString::fromStdString(path));
    const struct {
        const char* name;
        ScriptEditorDlg* editor;
        Answer answer;   // Ok: no question comes
        std::string fileAfter;
        bool unsavedAfter;
    } steps[] = {
        {"the first save writes at once", fromList, Answer::Ok, "#0001\r\n<END\r\n<NOD", false},
        {"No at the other's save keeps the file and that editor's text", fromTab, Answer::No,
         "#0001\r\n<END\r\n<NOD", true},
        {"Yes overwrites", fromTab, Answer::Yes, "#0001\r\n<END\r\n<MSG", false},
        {"its own last save is what it knows: no question", fromTab, Answer::Ok, "#0001\r\n<END\r\n<MSG", false},
        {"the first editor now finds the other's save", fromList, Answer::No, "#0001\r\n<END\r\n<MSG", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const std::string textBefore = s.editor->controlText();
        {
            ScriptedUi ui;
            if (s.answer != Answer::Ok)
                ui.answerMessage(s.answer, question);
            save(s.editor);
            EXPECT_EQ(ui.pending(), 0u);
        }
        EXPECT_EQ(onDisk(), s.fileAfter);
        EXPECT_EQ(s.editor->controlText(), textBefore);
        EXPECT_EQ(s.editor->HasUnsavedText(), s.unsavedAfter);
    }
}
