// The map tab window: opening, selecting and closing tabs, the save questions, settings that
// follow the tab, and command forwarding.
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "mapedit/TolvaMapZoneInfo.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Each test gets three staged maps and a fresh tab manager; the fake main window only records, in
// its modified flag, whether a map save reached it. Fields are built in declaration order, so the
// maps and the main window exist before any manager does.
class MapTabManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Maps are indexed in the order they are added: 0 is a/Alpha, 1 is b/Beta and 2 is
        // c/Gamma. Tests open them by these indices, and tab texts read "Caption [name]".
        fixture.addMap("a", "Alpha", 10, 8);
        fixture.addMap("b", "Beta", 12, 9);
        fixture.addMap("c", "Gamma", 6, 6);
        // The manager is built only after all three maps are staged, so OpenMap can find every
        // index.
        tabs = std::make_unique<MapTabManager>();
    }
    // Dropping the manager here destroys every editor while the staged files and the fake main
    // window still exist.
    void TearDown() override { tabs.reset(); }

    // Reads the texts in tab-bar order, so a test can check both the order of the tabs and the "*"
    // mark that an unsaved tab carries.
    QStringList tabTexts() const
    {
        QStringList out;
        for (int i = 0; i < tabs->tabs()->count(); ++i)
            out << tabs->tabs()->tabText(i);
        return out;
    }
    // The console capture keeps OpenMap's console output out of the test log. Its result is passed
    // on and is false when the map fails to load.
    bool open(int index)
    {
        console::Capture quiet;
        return tabs->OpenMap(index);
    }
    // Writes a tile value and raises the modified flag, so the data and the flag both differ from
    // the file. The tab must exist, because its editor is used without a check.
    void edit(int tab)
    {
        TolvaMapEditDlg* e = tabs->editor(tab);
        e->document().map().tileLayer[0] = 2;
        e->SetModified(true);
    }

    MapEditFixture fixture;
    // Tests clear its modified flag and read it afterwards to learn whether a save reached the
    // main window.
    FakeMainWindow mainWindow;
    std::unique_ptr<MapTabManager> tabs;
};
} // namespace

TEST_F(MapTabManagerTest, MapsOpenInTabsOnceEach)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    EXPECT_EQ(tabTexts(), (QStringList{"Alpha [a]", "Beta [b]"}));
    // The tab opened last becomes the current one.
    EXPECT_EQ(tabs->currentTab(), 1);
    EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - Beta (b)"));
    // The current editor's menus fill the menu bar.
    ASSERT_EQ(tabs->menuBar()->actions().size(), 4);
    // Only the first and the last of the four menus are checked by name.
    EXPECT_EQ(tabs->menuBar()->actions()[0]->text(), QStringLiteral("Map"));
    EXPECT_EQ(tabs->menuBar()->actions()[3]->text(), QStringLiteral("Zoom"));

    ASSERT_TRUE(open(0));   // already open: its tab is shown, nothing is made
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentTab(), 0);
    EXPECT_EQ(tabs->tabs()->currentIndex(), 0);
}

TEST_F(MapTabManagerTest, AMapThatFailsToLoadLeavesNoTab)
{
    fs::removeFile(fixture.stage("b.qve"));
    // Alpha opens first, so the test can check that the failed load leaves the tab list and the
    // current tab exactly as they were.
    ASSERT_TRUE(open(0));
    ScriptedUi ui;
    // The error box is answered with Ok, found by a piece of its text.
    ui.answerMessage(ui::Answer::Ok, QStringLiteral("(Error Code # 2)"));
    // OpenMap returns false, and no tab is left behind for the map that failed.
    EXPECT_FALSE(open(1));
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabTexts(), QStringList{"Alpha [a]"});
    EXPECT_EQ(tabs->currentTab(), 0);
}

TEST_F(MapTabManagerTest, TheTabTextMarksUnsavedChanges)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    // An editor that is not the current one gets the mark on its own tab.
    tabs->editor(0)->SetModified(true);
    // The mark goes after the caption and before the bracketed name, and it is removed again once
    // the flag is cleared.
    EXPECT_EQ(tabTexts(), (QStringList{"Alpha* [a]", "Beta [b]"}));
    tabs->editor(0)->SetModified(false);
    EXPECT_EQ(tabTexts(), (QStringList{"Alpha [a]", "Beta [b]"}));
}

TEST_F(MapTabManagerTest, ClosingTabsKeepsTheShownMap)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    ASSERT_TRUE(open(2));
    // Beta is made current so the first close hits a tab to its left.
    tabs->SelectTab(1);
    tabs->CloseMapTab(0);   // left of the current tab
    EXPECT_EQ(tabTexts(), (QStringList{"Beta [b]", "Gamma [c]"}));
    // Beta is now in tab 0 but still carries map index 1.
    EXPECT_EQ(tabs->currentEditor()->document().mapIndex(), 1);
    EXPECT_EQ(tabs->tabs()->currentIndex(), 0);
    // The argument is matched against the map index: Beta now sits in tab 0, yet it is closed with
    // 1, which leaves Gamma, map 2, as the shown map.
    tabs->CloseMapTab(1);   // the current one: the one before it is shown
    EXPECT_EQ(tabs->currentEditor()->document().mapIndex(), 2);
    tabs->CloseMapTab(2);
    EXPECT_EQ(tabs->count(), 0);
    // With no tabs left, the current tab is -1, the title has no map suffix and the menu bar is
    // empty.
    EXPECT_EQ(tabs->currentTab(), -1);
    EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor"));
    EXPECT_TRUE(tabs->menuBar()->actions().isEmpty());
    tabs->OnEditorCommand(mapedit::ID_ZOOM_3);   // nothing to forward to
    // Map index 7 belongs to no tab, and the test expects the call to pass without a crash.
    tabs->CloseMapTab(7);                        // no such tab
}

TEST_F(MapTabManagerTest, CloseTabFromTheMapMenuClosesTheShownTabAfterItsQuestion)
{
    const struct {
        const char* name;
        bool modified;
        ui::Answer answer;
        bool closes, saved;
    } cases[] = {{"unmodified", false, ui::Answer::Ok, true, false},
                 {"cancel", true, ui::Answer::Cancel, false, false},
                 {"no", true, ui::Answer::No, true, false},
                 {"yes", true, ui::Answer::Yes, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh manager, and assigning it destroys the previous one and its tabs,
        // so tab counts start from zero.
        tabs = std::make_unique<MapTabManager>();
        ASSERT_TRUE(open(0));
        ASSERT_TRUE(open(1));
        ASSERT_TRUE(open(2));
        // Beta is shown, so Close Tab from its menu must target tab 1 and no other.
        tabs->SelectTab(1);
        if (c.modified)
            edit(1);
        // The flag is cleared here so that only this case's save can raise it.
        mainWindow.modified = false;
        ScriptedUi ui;
        // The question is scripted only for a modified map, because an unmodified tab closes
        // without asking.
        if (c.modified)
            ui.answerMessage(c.answer, QStringLiteral("Save changes to the map \"b\" before closing?"));
        console::Capture out;
        // The editor's action is fired directly, not through the menu.
        tabs->currentEditor()->Action(mapedit::ID_MAP_CLOSE_TAB)->trigger();
        // The close path writes a trace line to the console, and the test expects it in the
        // captured output, printing everything that was captured if it is missing.
        EXPECT_TRUE(out.contains(" ::: (!m_pMapList<false> || m_ContextMenuTabIndex == -1<true>)\r\n")) << out.text();
        // Cancel keeps all three tabs, while No, Yes and an unmodified map each close one.
        EXPECT_EQ(tabs->count(), c.closes ? 2 : 3);
        // Only Yes saves, and that save is what raises the main window's flag.
        EXPECT_EQ(mainWindow.modified, c.saved);
        if (c.modified) {
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].caption, QStringLiteral("Warning"));
        }
    }
}

TEST_F(MapTabManagerTest, CloseTabPickedInTheShownMapMenuClosesTheTabWhoseMenuItIs)
{
    // The menu belongs to the editor it closes: the item is picked in the popup's window,
    // with the mouse or the keyboard, as a user does.
    const struct {
        const char* name;
        bool keyboard, modified;
    } cases[] = {{"mouse", false, false}, {"keyboard, after the save question", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tabs = std::make_unique<MapTabManager>();
        ASSERT_TRUE(open(0));
        ASSERT_TRUE(open(1));
        if (c.modified)
            edit(1);
        ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
        // The QPointer turns null once the editor is deleted, so later checks can see that it is
        // gone without touching freed memory.
        QPointer<TolvaMapEditDlg> closing = tabs->currentEditor();
        QMenuBar* bar = tabs->menuBar();
        ASSERT_EQ(bar->actions().value(0)->text(), QStringLiteral("Map"));
        windowinput::click(bar, bar->actionGeometry(bar->actions()[0]).center());
        QMenu* menu = bar->actions()[0]->menu();
        // Polls for up to about 500 ms, 50 waits of 10 ms, for the popup to appear.
        for (int i = 0; i < 50 && !menu->isVisible(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(menu->isVisible());
        QAction* close = nullptr;
        // The item is found by its text, not its position, so the layout of the menu does not
        // matter.
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Close Tab"))
                close = a;
        ASSERT_TRUE(close);
        ScriptedUi ui;
        if (c.modified)
            ui.answerMessage(ui::Answer::No, QStringLiteral("Save changes to the map \"b\" before closing?"));
        // The menu bar hears of the item at the end of the menu's own handling: the editor
        // whose menu it is is still there then, and goes once the handler has returned.
        bool aliveAtTheEnd = false, heard = false;
        // Passing the manager as context removes this connection when the manager dies, so the
        // lambda never runs against the locals of a finished case.
        QObject::connect(bar, &QMenuBar::triggered, tabs.get(), [&] {
            heard = true;
            aliveAtTheEnd = !closing.isNull();
        });
        console::Capture out;
        if (c.keyboard) {
            // Presses Down up to ten times until Close Tab is the active item. If it never becomes
            // active, the assertion below stops the case.
            for (int i = 0; i < 10 && menu->activeAction() != close; ++i)
                QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
            ASSERT_EQ(menu->activeAction(), close);
            QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
        } else {
            windowinput::click(menu, menu->actionGeometry(close).center());
        }
        // The signal came at all, and it came while the closing editor still existed.
        EXPECT_TRUE(heard);
        EXPECT_TRUE(aliveAtTheEnd);
        // The wait runs the event loop, so the editor's deferred deletion happens before the
        // pointer is checked again.
        QTest::qWait(10);
        EXPECT_TRUE(closing.isNull());
        EXPECT_EQ(tabTexts(), QStringList{"Alpha [a]"});
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->currentEditor(), tabs->editor(0));
        EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - Alpha (a)"));
        // The menu bar now shows the remaining editor's menus, and they open.
        ASSERT_EQ(bar->actions().size(), 4);
        // The bar's first action must now carry editor 0's own menu, not a leftover menu of the
        // closed editor.
        EXPECT_EQ(bar->actions()[0]->menu(), tabs->editor(0)->windowMenus()[0]);
        windowinput::click(bar, bar->actionGeometry(bar->actions()[0]).center());
        QMenu* next = bar->actions()[0]->menu();
        for (int i = 0; i < 50 && !next->isVisible(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(next->isVisible());
        // Hiding the popup keeps it from staying open into the next case.
        next->hide();
    }
}

TEST_F(MapTabManagerTest, TheTabStripMenuClosesTheTabUnderTheClick)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    ScriptedUi ui;
    // The scripted answer picks "Close Tab" from the context menu that the tab strip raises.
    ui.answerMenu(QStringLiteral("Close Tab"));
    console::Capture quiet;
    // The point is the centre of tab 0's rectangle, and the test expects that tab to be recorded
    // as the one under the click.
    tabs->OnTabContextMenu(tabs->tabs()->tabBar()->tabRect(0).center());
    EXPECT_EQ(tabs->contextMenuTabIndex(), 0);
    EXPECT_EQ(tabTexts(), QStringList{"Beta [b]"});
}

TEST_F(MapTabManagerTest, SettingsFollowTheTabOnlyWhenTheOptionSaysSo)
{
    for (bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "sync" : "no sync");
        // The option is set before the manager is built, and each case of the loop sets it again.
        g_Options.syncToolsAcrossTabs = sync;
        tabs = std::make_unique<MapTabManager>();
        ASSERT_TRUE(open(0));
        ASSERT_TRUE(open(1));
        TolvaMapEditDlg* first = tabs->editor(0);
        TolvaMapEditDlg* second = tabs->editor(1);
        // Every setting is changed on the second editor, which is the shown one, before switching
        // away from it.
        second->OnCommand(mapedit::ID_ZOOM_4);
        second->setChecked(mapedit::IDC_SHOW_GRID, true);
        second->setChecked(mapedit::IDC_SHOW_BACKGROUND, false);
        second->OnCommand(mapedit::ID_SORT_NAME);
        second->setModeButton(mapedit::EditMode::Zones);
        second->document().setCopiedEntity(MapEntity{3, 4, 5, 6, 7, 8});
        // Switching tabs is what carries the settings over when sync is on. The unsynced values
        // show the defaults: zoom 2, sort 0, entity mode.
        tabs->SelectTab(0);
        EXPECT_EQ(first->viewport().zoom(), sync ? 4 : 2);
        EXPECT_EQ(first->isChecked(mapedit::IDC_SHOW_GRID), sync);
        EXPECT_EQ(first->isChecked(mapedit::IDC_SHOW_BACKGROUND), !sync);
        EXPECT_EQ(first->sortMode(), sync ? 1 : 0);
        EXPECT_EQ(first->editMode(), sync ? mapedit::EditMode::Zones : mapedit::EditMode::Entities);
        // The mode comes with its panel.
        EXPECT_EQ(first->zonePanel()->isVisibleTo(first), sync);
        EXPECT_EQ(first->entityPanel()->isVisibleTo(first), !sync);
        // The copied entity follows the user either way.
        EXPECT_EQ(first->document().copiedEntity(), (MapEntity{3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - Alpha (a)"));
    }
}

TEST_F(MapTabManagerTest, MenuCommandsReachTheShownMap)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    // The command goes only to the current editor, which is Beta, the map opened last. Alpha keeps
    // zoom 2.
    tabs->OnEditorCommand(mapedit::ID_ZOOM_3);
    EXPECT_EQ(tabs->editor(1)->viewport().zoom(), 3);
    EXPECT_EQ(tabs->editor(0)->viewport().zoom(), 2);
    edit(1);
    // Saving clears the map's modified flag and reaches the main window.
    tabs->OnEditorCommand(mapedit::ID_MAP_SAVE);
    EXPECT_FALSE(tabs->editor(1)->document().modified());
    EXPECT_TRUE(mainWindow.modified);
}

TEST_F(MapTabManagerTest, ClosingTheWindowAsksForEachModifiedMap)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    ASSERT_TRUE(open(2));
    // The window is shown first so the test can observe that reject hides it.
    tabs->show();
    edit(0);
    edit(2);
    {
        // Yes for the first, Cancel at the second: both stay open, the first is saved.
        ScriptedUi ui;
        // Questions are matched by the quoted map name. Only a and c are modified, so Beta is
        // never asked about.
        ui.answerMessage(ui::Answer::Yes, QStringLiteral("\"a\""));
        ui.answerMessage(ui::Answer::Cancel, QStringLiteral("\"c\""));
        // Reject asks about each modified map in turn. Cancel at c stops the whole close, after a
        // has already been saved by Yes.
        tabs->reject();
        EXPECT_EQ(tabs->count(), 3);
        EXPECT_TRUE(tabs->isVisible());
        EXPECT_FALSE(tabs->editor(0)->document().modified());
        EXPECT_TRUE(tabs->editor(2)->document().modified());
    }
    {
        ScriptedUi ui;
        ui.answerMessage(ui::Answer::No, QStringLiteral("\"c\""));
        // Alpha was saved in the first round, so only c is asked about. No discards its changes,
        // and every tab closes and the window hides.
        tabs->reject();
        EXPECT_EQ(tabs->count(), 0);
        EXPECT_FALSE(tabs->isVisible());
    }
    // The window comes back for the next map.
    ASSERT_TRUE(open(1));
    EXPECT_EQ(tabTexts(), QStringList{"Beta [b]"});
}

TEST_F(MapTabManagerTest, AFailedSaveAtTheQuestionKeepsTheWindowOpen)
{
    ASSERT_TRUE(open(0));
    tabs->show();
    edit(0);
    // Putting a directory where the map file was makes the save fail when Yes is answered.
    fs::removeFile(fixture.stage("a.qvm"));
    fs::makeDirectories(fixture.stage("a.qvm"));
    ScriptedUi ui;
    ui.answerMessage(ui::Answer::Yes, QStringLiteral("Save changes"));
    // The save error is acknowledged with Ok, found by its text.
    ui.answerMessage(ui::Answer::Ok, QStringLiteral("Error Saving map data!"));
    // The failed save stops the close: the tab stays, the window stays visible and the map stays
    // modified.
    tabs->reject();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(tabs->editor(0)->document().modified());
}

TEST_F(MapTabManagerTest, OnlyTheShownTabKeepsLayerPictures)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    tabs->show();
    // Processing events lets showing and painting happen before the resident bytes are measured.
    QCoreApplication::processEvents();
    // Only the shown tab, Beta, may hold layer pictures. The hidden tab must hold zero bytes.
    EXPECT_EQ(tabs->editor(0)->layers().residentBytes(), 0);
    EXPECT_GT(tabs->editor(1)->layers().residentBytes(), 0);
    // After the switch the roles reverse, so the pictures are both built for the new tab and
    // released by the old one.
    tabs->SelectTab(0);
    QCoreApplication::processEvents();
    EXPECT_GT(tabs->editor(0)->layers().residentBytes(), 0);
    EXPECT_EQ(tabs->editor(1)->layers().residentBytes(), 0);
}

TEST_F(MapTabManagerTest, ShortcutsActOnTheShownMap)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(open(1));
    tabs->show();
    tabs->activateWindow();
    // The window must be active before the shortcut is sent, or the key would not reach the view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
    edit(1);
    // Both maps are modified, so only the target of the shortcut decides which of them ends up
    // saved.
    edit(0);
    // The key is sent to the view of the current editor, Beta, which stayed current although Alpha
    // was edited last.
    QTest::keyClick(tabs->currentEditor()->view(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(tabs->editor(1)->document().modified());   // the shown map was saved
    EXPECT_TRUE(tabs->editor(0)->document().modified());    // the hidden one was not
}

// The rename's input box leaves every window usable: whatever happens meanwhile, its answer
// lands on the zone it was asked for, or nowhere.
TEST_F(MapTabManagerTest, AZoneRenameAnsweredAfterItsTabOrZoneWentDoesNothing)
{
    enum class Meanwhile { CloseTheTab, DeleteTheZone, DeleteAndAddAZone, Nothing };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        int line;                 // the zone renamed
        QStringList zonesAfter;   // of the map, when its tab is still open
    } cases[] = {
        {"the tab closes", Meanwhile::CloseTheTab, 1, {}},
        {"the zone is deleted", Meanwhile::DeleteTheZone, 1, {"0001: Main", "0003: Third"}},
        {"the zone is deleted and another takes its id", Meanwhile::DeleteAndAddAZone, 2,
         {"0001: Main", "0002: Second", "0003: New Zone # 2"}},
        {"nothing happens", Meanwhile::Nothing, 2, {"0001: Main", "0002: Second", "0003: Renamed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tabs = std::make_unique<MapTabManager>();
        ASSERT_TRUE(open(0));
        TolvaMapEditDlg* e = tabs->currentEditor();
        // The zones are cleared and three added, so the list lines are always 0001 Main, 0002
        // Second and 0003 Third.
        e->document().map().zones.clear();
        for (const char* zone : {"Main", "Second", "Third"})
            e->document().map().findOrAddZone(zone);
        // Zone mode brings the zone panel into view, together with its list and rename button.
        e->OnCommand(mapedit::IDC_MODE_ZONES);
        TolvaMapZoneInfo* panel = e->zonePanel();
        panel->RefreshList();
        // The row is zero-based: 1 is Second and 2 is Third. In the delete-and-add case, Third is
        // deleted and a new zone takes id 3, so the rename must not land on it.
        panel->SelectZone(c.line);
        // The guard shows whether the panel was deleted along with its tab.
        QPointer<TolvaMapZoneInfo> alive = panel;
        ScriptedUi ui;
        // The callback runs in place of the box's own modal run. Its return value stands for the
        // result of that run, and the change scripted for the case happens while the box is shown.
        ui.answerDialog([&](QDialog& box) {
            box.show();
            switch (c.meanwhile) {
            case Meanwhile::CloseTheTab:
                tabs->CloseMapTab(0);
                // The box's own event loop would delete the closed editor meanwhile.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                break;
            case Meanwhile::DeleteTheZone:
                panel->OnDelete();
                break;
            case Meanwhile::DeleteAndAddAZone:
                panel->OnDelete();
                panel->OnAdd();
                break;
            case Meanwhile::Nothing: break;
            }
            // The new text is typed and the button clicked after the case's change, so the answer
            // arrives late.
            box.findChild<QLineEdit*>(QStringLiteral("id1163"))->setText(QStringLiteral("Renamed"));
            box.findChild<QPushButton*>(QStringLiteral("id1235"))->click();
            return box.result();
        });
        // The panel's button starts the rename, which raises the box that the callback handles.
        panel->findChild<QPushButton*>(QStringLiteral("id1124"))->click();
        // With the tab closed, the panel is gone and there is no list to read, so only its
        // deletion and the tab count are checked.
        if (c.meanwhile == Meanwhile::CloseTheTab) {
            EXPECT_TRUE(alive.isNull());
            EXPECT_EQ(tabs->count(), 0);
            continue;
        }
        QStringList lines;
        for (int i = 0; i < panel->list()->count(); ++i)
            lines << panel->list()->item(i)->text();
        EXPECT_EQ(lines, c.zonesAfter);
    }
}

// The rename's box belongs to its tab: it stands above the map window while open, and the
// tab closing (from the Map menu, with the window's close box, or as its mod closes for
// File > Load or New) closes it unanswered.
TEST_F(MapTabManagerTest, TheZoneRenameBoxClosesWithItsTab)
{
    enum class Closing { MapMenu, CloseBox, ModCloses };
    const struct {
        const char* name;
        Closing closing;
    } cases[] = {{"Map > Close Tab", Closing::MapMenu},
                 {"the window's close box", Closing::CloseBox},
                 {"the mod closes", Closing::ModCloses}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tabs = std::make_unique<MapTabManager>();
        ASSERT_TRUE(open(0));
        ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
        TolvaMapEditDlg* e = tabs->currentEditor();
        e->document().map().zones.clear();
        e->document().map().findOrAddZone("Main");
        e->OnCommand(mapedit::IDC_MODE_ZONES);
        TolvaMapZoneInfo* panel = e->zonePanel();
        panel->RefreshList();
        panel->SelectZone(0);
        QPointer<TolvaMapZoneInfo> alive = panel;
        // openAfterwards starts true, so the check fails if the callback never ran or the box was
        // never closed.
        bool finished = false, aboveTheMapWindow = false, openAfterwards = true;
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& box) {
            // The connection lives on the box itself, so it cannot outlive the box.
            QObject::connect(&box, &QDialog::finished, &box, [&] { finished = true; });
            box.show();
            // The box's window must have the map window as its transient parent, which keeps it
            // above that window.
            aboveTheMapWindow = box.windowHandle() && box.windowHandle()->transientParent() == tabs->windowHandle();
            if (c.closing == Closing::MapMenu) {
                QMenuBar* bar = tabs->menuBar();
                // The Map menu is opened while the rename box is still shown.
                windowinput::click(bar, bar->actionGeometry(bar->actions()[0]).center());
                QMenu* menu = bar->actions()[0]->menu();
                for (int i = 0; i < 50 && !menu->isVisible(); ++i)
                    QTest::qWait(10);
                // The close path writes a trace line to the console, and this capture keeps it out
                // of the log.
                console::Capture quiet;
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Close Tab"))
                        windowinput::click(menu, menu->actionGeometry(a).center());
            } else if (c.closing == Closing::CloseBox) {
                tabs->close();
            } else {
                tabs->CloseWindow();   // what the main window does first on Load and New
            }
            // The wait lets the tab close, and the box close with it, before its visibility is
            // read.
            QTest::qWait(10);
            openAfterwards = box.isVisible();
            return box.result();
        });
        windowinput::click(panel->findChild<QPushButton*>(QStringLiteral("id1124")),
                           panel->findChild<QPushButton*>(QStringLiteral("id1124"))->rect().center());
        // Every scripted answer was used, so the box was raised exactly once.
        EXPECT_EQ(ui.pending(), 0u);
        EXPECT_TRUE(aboveTheMapWindow);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(openAfterwards);
        EXPECT_EQ(tabs->count(), 0);
        // The panel is deleted later, so the event loop has to run before the guard turns null.
        QTest::qWait(10);
        EXPECT_TRUE(alive.isNull());
    }
}

// Map > Properties of the tab itself: a new name and caption reach the tab and the window's
// title at once.
TEST_F(MapTabManagerTest, TheTitleFollowsARenameInTheTabsOwnProperties)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - Alpha (a)"));
    QMenuBar* bar = tabs->menuBar();
    windowinput::click(bar, bar->actionGeometry(bar->actions()[0]).center());
    QMenu* menu = bar->actions()[0]->menu();
    for (int i = 0; i < 50 && !menu->isVisible(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(menu->isVisible());
    QAction* properties = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Properties"))
            properties = a;
    ASSERT_TRUE(properties);
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        // Selecting everything first makes the typed "aX" replace the old name entirely.
        auto* name = d.findChild<QLineEdit*>("id1070");
        name->selectAll();
        QTest::keyClicks(name, "aX");
        // The button found under that object name closes the dialog with an accepted result.
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    windowinput::click(menu, menu->actionGeometry(properties).center());
    EXPECT_EQ(ui.pending(), 0u);
    EXPECT_EQ(tabs->currentEditor()->document().map().loadedName, "aX");
    // The rename marks the map modified, so the tab shows both the new name and the unsaved mark.
    EXPECT_EQ(tabTexts(), QStringList{"Alpha* [aX]"});
    EXPECT_EQ(tabs->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - Alpha (aX)"));
}

namespace {
// Builds an entity at tile x, y with the given type. Each value is narrowed to uint16_t, and every
// other field keeps its default.
MapEntity entityAt(int x, int y, int type)
{
    MapEntity e;
    e.x = uint16_t(x);
    e.y = uint16_t(y);
    e.type = uint16_t(type);
    return e;
}
} // namespace

// Undo and redo across a save, all with the mouse and the keys: afterwards the tab's mark
// says whether the map differs from its file, Ctrl+S writes what is shown and Close Tab
// asks about it; back at the saved state nothing is written or asked.
TEST_F(MapTabManagerTest, UndoAndRedoAcrossASaveMarkTheMapWheneverItDiffersFromItsFile)
{
    enum Step { Delete, Move, AddZone, AddProperty, Save, Undo, Redo };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool differs;   // the map from its file once the steps are done
    } cases[] = {
        {"delete, save, undo", {Delete, Save, Undo}, true},
        {"delete, save, undo, redo", {Delete, Save, Undo, Redo}, false},
        {"delete, undo, save, redo", {Delete, Undo, Save, Redo}, true},
        {"delete, undo", {Delete, Undo}, false},
        {"move, save, undo", {Move, Save, Undo}, true},
        {"move, delete, save, undo, undo, redo, redo", {Move, Delete, Save, Undo, Undo, Redo, Redo}, false},
        {"delete, save, undo, save, redo", {Delete, Save, Undo, Save, Redo}, true},
        // A zone added has no undo step: redoing up to the saved place does not bring the
        // saved map back.
        {"delete, save, undo, a zone added, redo", {Delete, Save, Undo, AddZone, Redo}, true},
        // Nor does a property row added while the map was marked already.
        {"delete, save, move, a property added, undo", {Delete, Save, Move, AddProperty, Undo}, true},
    };
    // The counter gives each case its own file, p0, p1 and so on, so a save in one case never
    // changes another case's map.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A map of its own for each case, with three entities.
        const QString file = QStringLiteral("p%1").arg(n++);
        // addMap returns the index to open. The three entities sit on tiles (1,1), (5,3) and (7,2)
        // and have types 1, 2 and 3.
        const int index = fixture.addMap(file.toStdString(), "Plaza", 10, 8, {},
                                         {entityAt(1, 1, 1), entityAt(5, 3, 2), entityAt(7, 2, 3)});
        tabs = std::make_unique<MapTabManager>();
        ASSERT_TRUE(open(index));
        ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
        tabs->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
        TolvaMapEditDlg* e = tabs->currentEditor();
        QWidget* view = e->view();
        // Turns a tile into a view point 5 pixels inside it, with scroll and zoom applied. For
        // tile (5,3) with no scroll and zoom 2, that is ((80+5)*2, (48+5)*2) = (170, 106).
        auto at = [&](int tx, int ty) {
            return QPoint(int((tx * 16 + 5 - e->viewport().scrollX()) * e->viewport().zoom()),
                          int((ty * 16 + 5 - e->viewport().scrollY()) * e->viewport().zoom()));
        };
        auto hover = [&](int tx, int ty) {
            // Qt drops a move to where the mouse already is.
            windowinput::move(view, at(tx, ty) + QPoint(1, 1));
            windowinput::move(view, at(tx, ty));
        };
        // Finds a button by its numeric object name and clicks 6 pixels in from its left edge. A
        // failed assertion here only leaves the lambda.
        auto clickButton = [&](QWidget* in, int id) {
            auto* b = in->findChild<QAbstractButton*>(QStringLiteral("id%1").arg(id));
            ASSERT_TRUE(b && b->isVisible()) << id;
            windowinput::click(b, QPoint(6, b->height() / 2));
        };
        for (Step step : c.steps) {
            switch (step) {
            case Delete:
                // Hovering first gives the view a real move to the entity before the click.
                hover(5, 3);
                windowinput::click(view, at(5, 3));
                // Entity 1 is the one on tile (5,3), so Delete removes exactly that entity.
                ASSERT_EQ(e->document().selectedEntity(), 1);
                QTest::keyClick(view, Qt::Key_Delete);
                break;
            case Move:
                hover(1, 1);
                // The click selects the entity, and the drag through (2,1) to (2,2) moves it, so
                // its y becomes 2.
                windowinput::click(view, at(1, 1));
                windowinput::press(view, at(1, 1));
                windowinput::move(view, at(2, 1));
                windowinput::move(view, at(2, 2));
                windowinput::release(view, at(2, 2));
                ASSERT_EQ(e->document().map().entities[0].y, 2);
                break;
            case AddZone:
                clickButton(e, mapedit::IDC_MODE_ZONES);
                clickButton(e->zonePanel(), mapedit::IDC_ZONE_ADD);
                // Returning to entity mode keeps the later steps' clicks on the map's entities.
                clickButton(e, mapedit::IDC_MODE_ENTITIES);
                break;
            case AddProperty: {
                // A copy is taken because an earlier Move may already have shifted the first
                // entity.
                const MapEntity first = e->document().map().entities[0];
                hover(first.x, first.y);
                windowinput::click(view, at(first.x, first.y));
                ASSERT_EQ(e->document().selectedEntity(), 0);
                ScriptedUi ui;
                ui.answerDialog([&](QDialog& d) {
                    d.show();
                    for (int id : {3, 1})   // New Property, OK
                        clickButton(&d, id);
                    return d.result();
                });
                clickButton(e->entityPanel(), 1102);   // Properties
                // The keys go to the map window again, as once the dialog has closed.
                tabs->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
                break;
            }
            case Save: QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier); break;
            case Undo: QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); break;
            case Redo: QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier); break;
            }
            // Assertions inside the helpers stop only the helper, so this check ends the test
            // before later steps act on a wrong state.
            if (HasFatalFailure())
                return;
        }
        // Loads the saved file into a fresh map and compares it with the shown one: entities
        // exactly, zones and properties only by count. In "delete, save, undo" the file holds two
        // entities while the view shows three, so they differ.
        auto fileHoldsTheShownMap = [&] {
            TolvaMap file;
            console::Capture quiet;
            return file.load(e->document().map().info) == MAP_LOAD_OK &&
                file.entities == e->document().map().entities &&
                file.zones.size() == e->document().map().zones.size() &&
                file.properties.size() == e->document().map().properties.size();
        };
        // The mark must match the case's expectation exactly, both where the map differs from its
        // file and where it does not.
        EXPECT_EQ(tabTexts(), QStringList{QString::fromLatin1(c.differs ? "Plaza* [%1]" : "Plaza [%1]").arg(file)});
        EXPECT_EQ(fileHoldsTheShownMap(), !c.differs);
        ScriptedUi ui;
        if (c.differs) {
            // Close Tab asks; Cancel keeps the tab, and Ctrl+S writes what it shows.
            ui.answerMessage(ui::Answer::Cancel, QStringLiteral("Save changes to the map \"%1\"").arg(file));
            {
                console::Capture quiet;
                // Cancel on the scripted question must keep the tab open.
                e->Action(mapedit::ID_MAP_CLOSE_TAB)->trigger();
            }
            ASSERT_EQ(tabs->count(), 1);
            // Ctrl+S writes the shown map, so the file matches it again and the mark disappears.
            QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(fileHoldsTheShownMap());
            EXPECT_EQ(tabTexts(), QStringList{QStringLiteral("Plaza [%1]").arg(file)});
        }
        // Nothing left to save: the tab closes without a question.
        {
            console::Capture quiet;
            // Nothing is scripted for this close, so it must go through without asking any
            // question.
            e->Action(mapedit::ID_MAP_CLOSE_TAB)->trigger();
        }
        EXPECT_EQ(tabs->count(), 0);
        // Every scripted answer was used, so the Cancel question came whenever the case expected
        // it.
        EXPECT_EQ(ui.pending(), 0u);
    }
}

// "..." clicked twice for one zone: one box, brought to the front by the second click, and
// its OK gives the zone the text it shows, on screen and in the saved zone file.
TEST_F(MapTabManagerTest, ASecondRenameClickForAZoneBringsItsOpenBoxForward)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    TolvaMapEditDlg* e = tabs->currentEditor();
    auto* zonesMode = e->findChild<QAbstractButton*>(QStringLiteral("id%1").arg(mapedit::IDC_MODE_ZONES));
    // Clicking the zone-mode button makes the zone panel visible.
    windowinput::click(zonesMode, QPoint(6, zonesMode->height() / 2));
    TolvaMapZoneInfo* panel = e->zonePanel();
    ASSERT_TRUE(panel->isVisible());
    windowinput::click(panel->findChild<QPushButton*>(QStringLiteral("id%1").arg(mapedit::IDC_ZONE_ADD)), QPoint(4, 4));
    ASSERT_EQ(panel->list()->count(), 2);
    windowinput::clickLine(panel->list(), 1);
    auto* rename = panel->findChild<QPushButton*>(QStringLiteral("id%1").arg(mapedit::IDC_ZONE_RENAME));
    int boxes = 0;
    bool broughtForward = false;
    ScriptedUi ui;
    // The callback counts the boxes it is given. The second click on "..." happens while the first
    // box is still open, inside this callback.
    ui.answerDialog([&](QDialog& box) {
        ++boxes;
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        // The map window comes to the front, then the second click on "...".
        tabs->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
        windowinput::click(rename, rename->rect().center());
        // Waits up to five seconds for the open box to become the active window again after the
        // second click.
        broughtForward = QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 5000);
        auto* edit = box.findChild<QLineEdit*>(QStringLiteral("id1163"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("BBB"));
        windowinput::click(box.findChild<QPushButton*>(QStringLiteral("id1235")), QPoint(6, 6));
        return box.result();
    });
    windowinput::click(rename, rename->rect().center());
    // The second click must not raise another box.
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(broughtForward);
    // The new zone, id 2, now shows the typed text.
    EXPECT_EQ(panel->list()->item(1)->text(), QStringLiteral("0002: BBB"));
    // The map is saved and read back from disk, so the rename is checked in the file and not only
    // on screen.
    ASSERT_TRUE(e->SaveMap());
    TolvaMap file;
    console::Capture quiet;
    ASSERT_EQ(file.load(e->document().map().info), MAP_LOAD_OK);
    ASSERT_EQ(file.zones.size(), 2u);
    // Zone 1 in the file is the renamed zone, and it must hold the text that the box showed.
    EXPECT_STREQ(file.zones[1].name, "BBB");
}
