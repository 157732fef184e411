// The main window's list commands, driven headless through the scripted prompt layer:
// the mod in memory, the files on disk and the list texts after each.
#include "platform/ui.h"
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/WindowInput.h"

#include "app/EditAreaDlg.h"
#include "app/ReorderMapsDlg.h"
#include "widgets/DragReorderListBox.h"
#include "widgets/TextEntryDlg.h"
#include "mapedit/TolvaMapPropertiesDlg.h"
#include "model/TolvaMap.h"
#include "platform/gfx.h"
#include "platform/text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <cstring>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;
namespace fs = tolva::fs;

namespace {

// Writes an 8 by 8, 32-bit PNG at path, creating its parent folders first. A failed ASSERT_TRUE in
// a void helper returns from this helper only, so the calling test goes on and later fails on the
// missing file.
void writePng(const std::string& path)
{
    ASSERT_TRUE(fs::makeDirectories(fs::parentFolder(path)));
    tolva::gfx::Bitmap picture(8, 8, 32);
    ASSERT_TRUE(picture.savePng(path));
}

// Builds an entry with only file and caption set. strncpy copies at most one byte less than each
// field holds, so a longer name is cut and the field's last byte keeps whatever the struct's own
// initialization gave it.
QVMOD_MAP_STRUCT mapEntry(const char* file, const char* caption)
{
    QVMOD_MAP_STRUCT m;
    std::strncpy(m.file, file, sizeof m.file - 1);
    std::strncpy(m.caption, caption, sizeof m.caption - 1);
    return m;
}

// Builds a music entry. The tests give entries with the same name different type values, so that
// moves and deletes can be traced to one position and not to a name.
QVMOD_MUSIC_STRUCT musicEntry(const char* name, uint8_t type = 0)
{
    QVMOD_MUSIC_STRUCT m;
    std::strncpy(m.name, name, sizeof m.name - 1);
    m.type = type;
    return m;
}

// Flattens a resource list to its names, so that a whole list can be compared with EXPECT_EQ and
// the failure message shows every name.
std::vector<std::string> names(const std::vector<ModNameSlot>& entries)
{
    std::vector<std::string> out;
    for (const ModNameSlot& s : entries)
        out.emplace_back(s.name);
    return out;
}

template <class T>
T* child(QDialog& dialog, int id)
{
    // Controls are found by object name, "id" followed by the number: 1078 looks up "id1078".
    // findChild gives null when no child has that name and type, so a wrong id shows up as a crash
    // at the first use.
    return dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
}

// Answers the map properties dialog: shows it (so that it fills itself), lets the test
// edit its controls and presses OK.
std::function<int(QDialog&)> editProperties(std::function<void(QDialog&)> edit)
{
    // The result is read after the click and before hide(). It is the dialog's own answer, which
    // can be Rejected even after OK, for example when nothing was changed.
    return [edit](QDialog& dialog) {
        dialog.show();
        edit(dialog);
        child<QPushButton>(dialog, 1)->click();
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
}

// Builds on MainWindowTest, which provides window, open(), makeMod() and the list helpers. Each
// test first opens a mod and then drives commands through window->OnCommand or real input.
class ListCommandsTest : public MainWindowTest {
protected:
    // A window with a fresh mod open; the lists show it and nothing is modified.
    std::string openMod()
    {
        const std::string mod = makeMod();
        setStartupMod(mod);
        open();
        // EXPECT and not ASSERT, so a window already marked modified is reported while the test
        // still runs on.
        EXPECT_FALSE(window->m_Modified);
        return mod;
    }
    // Puts maps into the open mod (replacing its list) and shows them.
    void setMaps(std::initializer_list<QVMOD_MAP_STRUCT> maps)
    {
        // assign replaces the whole list. RefreshLists then has to run so that the list texts
        // match the new entries before any row is selected.
        g_OpenMod.config.maps.assign(maps.begin(), maps.end());
        window->RefreshLists();
    }
    // Shown and active, for real key and mouse events.
    void showWindow()
    {
        window->show();
        // Real key and mouse events reach only an active window. qWaitForWindowActive returns
        // false on timeout, which the ASSERT turns into a failure.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void rightClick(QListWidget* list, int row)
    {
        // The point is the centre of the row in viewport coordinates, mapped to global and then
        // back into the main window's coordinates. The context menu event goes to the main window,
        // not to the list.
        const QPoint global = list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, window->mapFromGlobal(global), global);
        QApplication::sendEvent(window.get(), &event);
    }
    void doubleClick(QListWidget* list, int row)
    {
        // The view reacts to a double click only on the line its press went to.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        // mouseDClick comes after a press and release at the same point, so the view has already
        // recorded that line as pressed.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    void select(QListWidget* list, int row)
    {
        // ASSERT_EQ here stops only this helper. A test that selects a row the list lacks still
        // carries on with the old selection.
        list->setCurrentRow(row);
        ASSERT_EQ(selected(list), row);
    }
};

} // namespace

// --- Maps ---

TEST_F(ListCommandsTest, AddMapCreatesTheMapFilesAndCopiesTheDialogsSwitches)
{
    const std::string mod = openMod();
    // The size before the command is the index the new map must get, and the list line number is
    // checked against it.
    const size_t before = g_OpenMod.config.maps.size();
    // A second area lets the dialog's area combo (1080) pick index 1, which must reach the new
    // entry as area 1.
    g_OpenMod.config.AddArea("Second Area");
    {
        // Prompts raised while ui exists are answered from what is queued on it, in order.
        ScriptedUi ui;
        ui.answerDialog(editProperties([](QDialog& d) {
            auto& dialog = static_cast<TolvaMapPropertiesDlg&>(d);
            // A new map is 21 by 16 and starts from the first resources.
            EXPECT_EQ(child<QLineEdit>(d, 1078)->text(), "21");
            EXPECT_EQ(child<QLineEdit>(d, 1079)->text(), "16");
            EXPECT_TRUE(dialog.m_OriginalName.empty());
            EXPECT_EQ(child<QComboBox>(d, 1072)->currentText(), "0");
            EXPECT_EQ(child<QComboBox>(d, 1074)->currentText(), "0");
            // The dialog fields set here are the file name (1070 becomes "Forest"), the caption
            // (1071), and a width of 30 in place of 21, with the height left at 16.
            child<QLineEdit>(d, 1070)->setText("Forest");
            child<QLineEdit>(d, 1071)->setText("Deep Forest");
            child<QLineEdit>(d, 1078)->setText("30");
            child<QComboBox>(d, 1080)->setCurrentIndex(1);
            // Two switches are clicked. The expectations below show which entry fields they reach
            // and that the others keep their defaults.
            child<QCheckBox>(d, 1358)->click();
            child<QCheckBox>(d, 1360)->click();
        }));
        tolva::console::Capture quiet;
        window->OnCommand(IDC_ADD_MAP);
    }
    // Exactly one entry is appended, and it goes at the back.
    ASSERT_EQ(g_OpenMod.config.maps.size(), before + 1);
    const QVMOD_MAP_STRUCT& added = g_OpenMod.config.maps.back();
    EXPECT_STREQ(added.file, "Forest");
    EXPECT_STREQ(added.caption, "Deep Forest");
    EXPECT_EQ(added.area, 1);
    EXPECT_TRUE(added.centerCameraX);
    EXPECT_FALSE(added.centerCameraY);
    // Share pickups was ticked in the dialog; it is kept like every other switch.
    EXPECT_TRUE(added.sharePickups);
    // The command creates three files named after the map file in the mod's Stage folder.
    EXPECT_TRUE(fs::isRegularFile(mod + "/Stage/Forest.qvm"));
    EXPECT_TRUE(fs::isRegularFile(mod + "/Stage/Forest.qve"));
    EXPECT_TRUE(fs::isRegularFile(mod + "/Stage/Forest.tsc"));
    TolvaMap map;
    StageRecord record;
    // The new entry is turned into a stage record and loaded back from disk. This proves the map
    // file carries the width of 30 from the dialog and the default height of 16.
    record.FromModMap(added, g_OpenMod.config);
    {
        tolva::console::Capture quiet;
        map.load(record, mod);
    }
    EXPECT_EQ(map.width, 30);
    EXPECT_EQ(map.height, 16);
    // The index is padded to three digits with zeros. With two maps before the command, the line
    // is "[002] Deep Forest (Forest)".
    EXPECT_EQ(lines(window->m_MapList).back(),
              QStringLiteral("[%1] Deep Forest (Forest)").arg(static_cast<int>(before), 3, 10, QLatin1Char('0')));
    EXPECT_TRUE(window->m_Modified);
}

TEST_F(ListCommandsTest, AddMapCancelledOrUnchangedAddsNothing)
{
    openMod();
    const auto before = g_OpenMod.config.maps;
    ScriptedUi ui;
    // Two answers are queued, one for each command: the button is cancelled outright, and the
    // context menu entry gets OK with no edits.
    ui.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    // OK with nothing changed ends the dialog with Cancel.
    ui.answerDialog(editProperties([](QDialog&) {}));
    window->OnCommand(IDC_ADD_MAP);
    window->OnCommand(ID_CTX_ADD_MAP);
    // The whole entry vector is compared, so neither a partial entry nor a reordering goes
    // unnoticed.
    EXPECT_EQ(g_OpenMod.config.maps, before);
    EXPECT_FALSE(window->m_Modified);
}

TEST_F(ListCommandsTest, DeleteMapRemovesTheSelectedPositionWithoutAQuestion)
{
    openMod();
    // Positions 0 and 2 share the file "Same", so a delete that went by name instead of position
    // would remove "First".
    setMaps({mapEntry("Same", "First"), mapEntry("Other", "Middle"), mapEntry("Same", "Second")});
    struct Case {
        const char* how;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"button", [&] { window->OnCommand(IDC_DELETE_MAP); }},
        {"Delete key", [&] {
             showWindow();
             window->m_MapList->setFocus();
             QTest::keyClick(window->m_MapList, Qt::Key_Delete);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case restores the three entries and clears the modified flag, so both triggers
        // start from the same state.
        setMaps({mapEntry("Same", "First"), mapEntry("Other", "Middle"), mapEntry("Same", "Second")});
        window->m_Modified = false;
        select(window->m_MapList, 2);
        ScriptedUi ui;   // no question may be asked
        c.trigger();
        ASSERT_EQ(g_OpenMod.config.maps.size(), 2u);
        EXPECT_STREQ(g_OpenMod.config.maps[0].caption, "First");
        EXPECT_STREQ(g_OpenMod.config.maps[1].caption, "Middle");
        // After the delete, the lines are filled again and numbered from 000 with no gap.
        EXPECT_EQ(lines(window->m_MapList), (QStringList{"[000] First (Same)", "[001] Middle (Other)"}));
        EXPECT_TRUE(window->m_Modified);
    }
    // No selection: nothing.
    window->m_MapList->clearSelection();
    // With no selected line, the command removes nothing, and the two remaining maps stay.
    window->OnCommand(IDC_DELETE_MAP);
    EXPECT_EQ(g_OpenMod.config.maps.size(), 2u);
}

TEST_F(ListCommandsTest, CopyMapProposesTheNameAndRefusesBadNames)
{
    openMod();
    setMaps({mapEntry("Cave", "The Cave"), mapEntry("Lake", "The Lake")});
    struct Case {
        const char* typed;
        const char* message;   // expected message, or null
        bool copies;
    };
    // The empty name is refused without a message. The names with path parts are refused as
    // invalid, and "LAKE" clashes with "Lake" even though the case differs. Only "Cave2" is
    // copied.
    const Case cases[] = {
        {"", nullptr, false},
        {"../Escape", "is not a valid map file name", false},
        {"a/b", "is not a valid map file name", false},
        {"LAKE", "Map with this name already exists!", false},
        {"Cave2", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Taken on each pass, because the last case grows the list.
        const auto before = g_OpenMod.config.maps;
        window->m_Modified = false;
        select(window->m_MapList, 0);
        ScriptedUi ui;
        QString proposed;
        ui.answerDialog([&](QDialog& d) {
            auto& entry = static_cast<TextEntryDlg&>(d);
            // The text the prompt opened with is recorded before the typed name replaces it. It is
            // always the selected map's file followed by an underscore.
            proposed = QString::fromStdString(entry.m_Text);
            entry.m_Text = c.typed;
            return int(QDialog::Accepted);
        });
        // The message is answered only when one is expected, and its text must match.
        if (c.message)
            ui.answerMessage(Answer::Ok, c.message);
        window->OnCommand(ID_CTX_COPY_MAP);
        EXPECT_EQ(proposed, "Cave_");
        if (c.copies) {
            ASSERT_EQ(g_OpenMod.config.maps.size(), before.size() + 1);
            EXPECT_STREQ(g_OpenMod.config.maps.back().file, c.typed);
            // The copy keeps the source map's caption and takes the typed file name.
            EXPECT_STREQ(g_OpenMod.config.maps.back().caption, "The Cave");
            EXPECT_EQ(window->m_MapList->count(), static_cast<int>(before.size()) + 1);
            EXPECT_TRUE(window->m_Modified);
        } else {
            EXPECT_EQ(g_OpenMod.config.maps, before);
            EXPECT_FALSE(window->m_Modified);
        }
    }
}

TEST_F(ListCommandsTest, EditMapOpensTheSelectedMapAndAsksNothingWithoutSelection)
{
    openMod();
    setMaps({mapEntry("Cave", "The Cave"), mapEntry("Lake", "The Lake")});
    std::vector<int> opened;
    // The tab opener is replaced by a recorder of map indexes, so opening needs no real map tab.
    window->SetMapTabOpener([&](int index) { opened.push_back(index); });
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Select a map first.");
        window->m_MapList->clearSelection();
        window->OnCommand(IDC_EDIT_MAP);
        // A missing selection ends in an error box, and nothing is opened.
        EXPECT_EQ(ui.prompts().back().caption, "Error");
    }
    EXPECT_TRUE(opened.empty());
    select(window->m_MapList, 1);
    // The selected index, 1, goes to the opener.
    window->OnCommand(IDC_EDIT_MAP);
    // A double click runs the same command.
    showWindow();
    doubleClick(window->m_MapList, 0);
    EXPECT_EQ(opened, (std::vector<int>{1, 0}));
    // Opening a map does not mark the mod as modified.
    EXPECT_FALSE(window->m_Modified);
}

TEST_F(ListCommandsTest, EditMapOnAFreeSlotCreatesATwoByTwoMapInThatSlot)
{
    const std::string mod = openMod();
    // The entry with kEmptyMapFile stands as a free slot between two maps.
    setMaps({mapEntry("Cave", "The Cave"), mapEntry(tolva::model::kEmptyMapFile, ""), mapEntry("Lake", "The Lake")});
    std::vector<int> opened;
    window->SetMapTabOpener([&](int index) { opened.push_back(index); });
    {
        ScriptedUi ui;
        // Answering No leaves the slot free, opens nothing, and shows the box under the
        // application's usual caption.
        ui.answerMessage(Answer::No, "Map previously deleted.  Create a new map?");
        select(window->m_MapList, 1);
        window->OnCommand(IDC_EDIT_MAP);
        EXPECT_EQ(ui.prompts().back().caption, tolva::ui::caption());
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(g_OpenMod.config.maps[1].isFreeSlot());
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, "Map previously deleted.  Create a new map?");
        ui.answerDialog(editProperties([](QDialog& d) {
            // A map created in a free slot starts at 2 by 2, not at the 21 by 16 that Add Map
            // gives.
            EXPECT_EQ(child<QLineEdit>(d, 1078)->text(), "2");
            EXPECT_EQ(child<QLineEdit>(d, 1079)->text(), "2");
            child<QLineEdit>(d, 1070)->setText("Ruins");
        }));
        tolva::console::Capture quiet;
        window->OnCommand(IDC_EDIT_MAP);
    }
    ASSERT_EQ(g_OpenMod.config.maps.size(), 3u);
    // The new map takes the free slot's position in place. Lake stays at index 2, and the list
    // keeps three entries.
    EXPECT_STREQ(g_OpenMod.config.maps[1].file, "Ruins");
    EXPECT_STREQ(g_OpenMod.config.maps[2].file, "Lake");
    EXPECT_TRUE(fs::isRegularFile(mod + "/Stage/Ruins.qvm"));
    EXPECT_EQ(opened, std::vector<int>{1});
    // The caption is empty, so the line shows two spaces between the number and the file in
    // brackets.
    EXPECT_EQ(window->m_MapList->item(1)->text(), "[001]  (Ruins)");
    EXPECT_TRUE(window->m_Modified);
}

TEST_F(ListCommandsTest, EditMapPropertiesRenamesTheFilesAndWritesTheNewEntry)
{
    const std::string mod = openMod();
    setMaps({mapEntry("Cave", "The Cave"), mapEntry("Lake", "The Lake")});
    // Each file holds its own extension as its bytes, so after the rename the content shows which
    // file moved where.
    for (const char* ext : {".qvm", ".qve", ".qvpr", ".qvn", ".tsc", ".qvcm"})
        ASSERT_TRUE(writeBytes(mod + "/Stage/Cave" + ext, ext));
    {
        ScriptedUi ui;
        ui.answerDialog(editProperties([](QDialog& d) {
            auto& dialog = static_cast<TolvaMapPropertiesDlg&>(d);
            EXPECT_EQ(dialog.m_OriginalName, "Cave");
            // The size fields are disabled and empty for an existing map, so a rename cannot
            // change its size.
            EXPECT_FALSE(child<QLineEdit>(d, 1078)->isEnabled());
            EXPECT_TRUE(child<QLineEdit>(d, 1078)->text().isEmpty());
            child<QLineEdit>(d, 1070)->setText("Grotto");
            child<QLineEdit>(d, 1071)->setText("The Grotto");
        }));
        select(window->m_MapList, 0);
        tolva::console::Capture quiet;
        window->OnCommand(ID_CTX_EDIT_MAP_PROPERTIES);
    }
    for (const char* ext : {".qvm", ".qve", ".qvpr", ".qvn", ".tsc", ".qvcm"}) {
        SCOPED_TRACE(ext);
        // For each of the six extensions, the old file is gone and the new one holds the old
        // bytes.
        EXPECT_FALSE(fs::exists(mod + "/Stage/Cave" + ext));
        EXPECT_EQ(readBytes(mod + "/Stage/Grotto" + ext), ext);
    }
    EXPECT_STREQ(g_OpenMod.config.maps[0].file, "Grotto");
    EXPECT_EQ(window->m_MapList->item(0)->text(), "[000] The Grotto (Grotto)");
    EXPECT_TRUE(window->m_Modified);
    // The mod file on disk already names the map by its new name.
    ModConfigResource saved;
    {
        tolva::console::Capture quiet;
        // The mod is loaded afresh from its folder into a separate resource, apart from the one in
        // memory.
        ASSERT_TRUE(saved.Load(mod, false, false, false));
    }
    ASSERT_EQ(saved.maps.size(), 2u);
    EXPECT_STREQ(saved.maps[0].file, "Grotto");
    EXPECT_STREQ(saved.maps[0].caption, "The Grotto");
}

TEST_F(ListCommandsTest, EditMapPropertiesCancelChangesNothing)
{
    openMod();
    setMaps({mapEntry("Cave", "The Cave")});
    const auto before = g_OpenMod.config.maps;
    ScriptedUi ui;
    // Rejected is returned without showing the dialog, which is the same as pressing Cancel.
    ui.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    select(window->m_MapList, 0);
    window->OnCommand(ID_CTX_EDIT_MAP_PROPERTIES);
    EXPECT_EQ(g_OpenMod.config.maps, before);
    EXPECT_FALSE(window->m_Modified);
}

TEST_F(ListCommandsTest, EditMapScriptOpensTheMapsScriptOnceTheOpenerIsThere)
{
    const std::string mod = openMod();
    setMaps({mapEntry("Cave", "The Cave"), mapEntry("Lake", "The Lake")});
    std::vector<std::pair<std::string, int>> opened;
    window->SetScriptOpener([&](const std::string& path, int map) { opened.emplace_back(path, map); });
    // The action is enabled once a script opener is set.
    EXPECT_TRUE(window->Action(ID_CTX_EDIT_MAP_SCRIPT)->isEnabled());
    select(window->m_MapList, 1);
    showWindow();
    ScriptedUi ui;
    // The context menu is answered by the text of its entry.
    ui.answerMenu("Edit Map Script");
    rightClick(window->m_MapList, 1);
    ASSERT_EQ(opened.size(), 1u);
    // The path is the mod folder, Stage, the map's file and ".tsc". The index passed is the
    // right-clicked line.
    EXPECT_EQ(opened[0].first, mod + "/Stage/Lake.tsc");
    EXPECT_EQ(opened[0].second, 1);
}

// Drags one line of the reorder dialog's list onto another with the mouse, every event sent
// to the dialog's window so that Qt routes it and keeps the list's grab.
static void dragLine(ReorderMapsDlg& d, int from, int to)
{
    // Mouse events sent to the window need it exposed first.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    CDragReorderListBox* list = d.reorderList();
    // Centre of a line, mapped from the list's viewport into the dialog's coordinates, the same
    // frame as the window events.
    auto at = [&](int line) { return list->viewport()->mapTo(&d, list->visualItemRect(list->item(line)).center()); };
    QWindow* window = d.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, at(from));
    // The first move goes just the start-drag distance from the pressed line, towards the target,
    // so the list sees a drag start. Only then does the mouse go to the target line.
    QTest::mouseMove(window, at(from) + QPoint(0, from > to ? -QApplication::startDragDistance() : QApplication::startDragDistance()));
    QTest::mouseMove(window, at(to));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(to));
}

TEST_F(ListCommandsTest, ReorderMapListAppliesTheDialogsOrder)
{
    openMod();
    setMaps({mapEntry("A", "Alpha"), mapEntry(tolva::model::kEmptyMapFile, ""), mapEntry("C", "Gamma")});
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            auto& dialog = static_cast<ReorderMapsDlg&>(d);
            // The reorder list only moves lines by drag when this is true.
            EXPECT_TRUE(dialog.reorderList()->m_DragEnabled);
            // The third line to the top; the free slot moves like any other.
            dragLine(dialog, 2, 0);
            // The moved line keeps its old number "[002]", because the dialog shows each map's
            // index from before the reorder.
            EXPECT_EQ(dialog.reorderList()->item(0)->text(), "[002] Gamma (C)");
            // After the release, no widget is left holding the mouse grab.
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
            // Button 1 is OK, which applies the order.
            child<QPushButton>(d, 1)->click();
            return d.result();
        });
        window->OnCommand(ID_DATA_REORDER_MAPS);
    }
    ASSERT_EQ(g_OpenMod.config.maps.size(), 3u);
    // Gamma goes to the top, and the others shift down: C, A, then the free slot.
    EXPECT_STREQ(g_OpenMod.config.maps[0].file, "C");
    EXPECT_STREQ(g_OpenMod.config.maps[1].file, "A");
    EXPECT_TRUE(g_OpenMod.config.maps[2].isFreeSlot());
    // The main list is filled again and numbered by the new positions.
    EXPECT_EQ(window->m_MapList->item(0)->text(), "[000] Gamma (C)");
    EXPECT_TRUE(window->m_Modified);

    window->m_Modified = false;
    const auto before = g_OpenMod.config.maps;
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        dragLine(static_cast<ReorderMapsDlg&>(d), 2, 0);
        // Button 2 cancels, so the drag is dropped and the mod keeps its order.
        child<QPushButton>(d, 2)->click();
        return d.result();
    });
    window->OnCommand(ID_DATA_REORDER_MAPS);
    EXPECT_EQ(g_OpenMod.config.maps, before);
    EXPECT_FALSE(window->m_Modified);
}

TEST_F(ListCommandsTest, ReorderMapsDropsLandAboveTheLineUnderTheMouse)
{
    openMod();
    setMaps({mapEntry("A", "Alpha"), mapEntry("B", "Beta"), mapEntry("C", "Gamma"), mapEntry("D", "Delta")});
    struct Case {
        int from, to;
        const char* expected;   // the files in their new order after Save
    } cases[] = {
        {0, 3, "BCAD"},   // above the line that was under the mouse, not after it
        {0, 1, "ABCD"},   // onto the next line: no visible move
        {1, 1, "ABCD"},
        {3, 0, "DABC"},
        {1, -1, "ABCD"},  // below the last line: nothing moves (Qt's own drag moved it to the end)
    };
    // Each case restarts from A, B, C, D.
    const auto start = g_OpenMod.config.maps;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        g_OpenMod.config.maps = start;
        ScriptedUi ui;
        ui.answerDialog([&c](QDialog& d) {
            auto& dialog = static_cast<ReorderMapsDlg&>(d);
            // A negative target means a drop below the last line instead of onto a line.
            if (c.to >= 0) {
                dragLine(dialog, c.from, c.to);
            } else {
                dialog.show();
                CDragReorderListBox* list = dialog.reorderList();
                const QPoint below = list->viewport()->mapTo(&d, list->visualItemRect(list->item(3)).bottomLeft() +
                                                                     QPoint(10, 20));
                const QPoint from = list->viewport()->mapTo(&d, list->visualItemRect(list->item(c.from)).center());
                QTest::mousePress(d.windowHandle(), Qt::LeftButton, {}, from);
                // A move of 12 pixels down starts the drag before the mouse goes below the list.
                QTest::mouseMove(d.windowHandle(), from + QPoint(0, 12));
                QTest::mouseMove(d.windowHandle(), below);
                QTest::mouseRelease(d.windowHandle(), Qt::LeftButton, {}, below);
            }
            child<QPushButton>(d, 1)->click();
            return d.result();
        });
        window->OnCommand(ID_DATA_REORDER_MAPS);
        std::string order;
        // The file names are joined, so the order A, B, C, D reads "ABCD".
        for (const auto& m : g_OpenMod.config.maps)
            order += m.file;
        EXPECT_EQ(order, c.expected);
    }
}

// --- Tilesets, sprite sets, backgrounds ---

TEST_F(ListCommandsTest, AddResourceFilesFollowTheFolderPrefixAndLengthRules)
{
    const std::string mod = openMod();
    // Only PrtA, NpcE and bkF sit in the right folder with the right prefix and a non-empty name.
    // The other files differ in folder, prefix case, extension case, name length or a subfolder.
    for (const char* file : {"Stage/PrtA.png", "Stage/Prt.png", "Stage/prtB.png", "Stage/PrtC.PNG", "Npc/NpcE.png",
                             "Npc/Npc.png", "bkF.png", "BKG.png", "bk.png", "Stage/Sub/PrtH.png"})
        writePng(mod + "/" + file);
    // A tileset file outside the mod folder.
    writePng(dir.file("Elsewhere/PrtD.png"));
    struct Row {
        const char* label;
        int command;
        std::vector<std::string> picks;
        // Pointer to the config list a row checks, applied with .* to g_OpenMod.config.
        std::vector<ModNameSlot> ModConfigResource::*list;
        std::vector<std::string> added;
    };
    // Each row picks several files at once, and only the names in added may be appended. Tilesets
    // take only "A", even though the picks include a backslash spelling of the same file and one
    // that does not exist.
    const Row rows[] = {
        {"tilesets", IDC_ADD_TILESET,
         {mod + "/Stage/PrtA.png", mod + "/Stage/Prt.png", mod + "/Stage/prtB.png", mod + "/Stage/PrtC.PNG",
          dir.file("Elsewhere/PrtD.png"), mod + "/Stage/PrtMissing.png", mod + "\\Stage\\PrtA.png"},
         &ModConfigResource::tilesets, {"A"}},
        {"sprite sets", IDC_ADD_SPRITESET, {mod + "/Npc/NpcE.png", mod + "/Npc/Npc.png", mod + "/Stage/PrtA.png"},
         &ModConfigResource::spritesheets, {"E"}},
        {"backgrounds", IDC_ADD_BACKGROUND, {mod + "/bkF.png", mod + "/BKG.png", mod + "/bk.png"},
         &ModConfigResource::backgrounds, {"F"}},
        {"subfolder", IDC_ADD_TILESET, {mod + "/Stage/Sub/PrtH.png"}, &ModConfigResource::tilesets, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::vector<std::string> before = names(g_OpenMod.config.*row.list);
        window->m_Modified = false;
        ScriptedUi ui;
        // All picks of a row go to a single open-files prompt, as one multiple choice.
        ui.answerOpenFiles(row.picks);
        {
            tolva::console::Capture quiet;
            window->OnCommand(row.command);
        }
        std::vector<std::string> expected = before;
        // Accepted names are appended at the end, in pick order.
        expected.insert(expected.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(names(g_OpenMod.config.*row.list), expected);
        // The modified flag follows whether anything was added, so the subfolder row must leave it
        // false.
        EXPECT_EQ(window->m_Modified, !row.added.empty());
    }
    // Each list shows the bare name, without prefix or extension.
    EXPECT_EQ(lines(window->m_TileSetList).back(), "A");
    EXPECT_EQ(lines(window->m_SpriteSetList).back(), "E");
    EXPECT_EQ(lines(window->m_BackgroundList).back(), "F");
}

TEST_F(ListCommandsTest, DeleteResourceAsksAndSelectsTheSameLineOrTheLast)
{
    const std::string mod = openMod();
    for (const char* file : {"Stage/PrtX1.png", "Stage/PrtX2.png", "Npc/NpcY1.png", "bkZ1.png"})
        writePng(mod + "/" + file);
    // The files are written first, and then the names are added. Every list gets at least one
    // line, and tilesets get two.
    g_OpenMod.config.AddTileset("X1");
    g_OpenMod.config.AddTileset("X2");
    g_OpenMod.config.AddSpritesheet("Y1");
    g_OpenMod.config.AddBackground("Z1");
    window->RefreshLists();
    struct Row {
        const char* label;
        int command;
        QListWidget* list;
        const char* selectFirst;
        const char* question;
    };
    const Row rows[] = {
        {"tileset", IDC_DELETE_TILESET, window->m_TileSetList, "Select a tileset first.",
         "Are you sure you want to remove this tileset?"},
        {"sprite set", IDC_DELETE_SPRITESET, window->m_SpriteSetList, "Select a spritesheet first.",
         "Are you sure you want to remove this spritesheet?"},
        {"background", IDC_DELETE_BACKGROUND, window->m_BackgroundList, "Select a background first.",
         "Are you sure you want to remove this background?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        window->m_Modified = false;
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Ok, row.selectFirst);
            row.list->clearSelection();
            window->OnCommand(row.command);
            // A missing selection gives an error box, whatever the list.
            EXPECT_EQ(ui.prompts().back().caption, "Error");
        }
        const QStringList before = lines(row.list);
        const int last = row.list->count() - 1;
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::No, row.question);
            select(row.list, last);
            window->OnCommand(row.command);
            // The question is shown under the editor's own caption.
            EXPECT_EQ(ui.prompts().back().caption, "Kestrune Multiplayer Mod Editor");
        }
        EXPECT_EQ(lines(row.list), before);
        EXPECT_FALSE(window->m_Modified);
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Yes, row.question);
            // The last line is still selected from the No pass, so Yes removes that line.
            window->OnCommand(row.command);
        }
        QStringList expected = before;
        expected.removeAt(last);
        EXPECT_EQ(lines(row.list), expected);
        // The removed line was the last: the new last line is selected.
        EXPECT_EQ(selected(row.list), last - 1);
        EXPECT_TRUE(window->m_Modified);
    }
    // A middle line: the same index stays selected.
    const QStringList tilesets = lines(window->m_TileSetList);
    // After the first pass, tilesets must still have two lines, so that index 0 is a line above
    // others and not the last one.
    ASSERT_GE(tilesets.size(), 2);
    select(window->m_TileSetList, 0);
    ScriptedUi ui;
    // Queued with no text check, since the question text was already checked above.
    ui.answerMessage(Answer::Yes);
    window->OnCommand(IDC_DELETE_TILESET);
    EXPECT_EQ(lines(window->m_TileSetList), tilesets.mid(1));
    // Removing index 0 keeps index 0 selected, which is now the next line.
    EXPECT_EQ(selected(window->m_TileSetList), 0);
}

// --- Areas ---

TEST_F(ListCommandsTest, AreaCommandsAddCopyEditAndDelete)
{
    openMod();
    auto& areas = g_OpenMod.config.areas;
    // Cleared and filled with one area, so the counts below start from one.
    areas.clear();
    g_OpenMod.config.AddArea("Only");
    window->RefreshLists();
    // The dialog is never shown. The edit goes straight into its area copy, and Accepted applies
    // it.
    auto answerArea = [](ScriptedUi& ui, std::function<void(QVMOD_AREA_STRUCT&)> edit) {
        ui.answerDialog([edit](QDialog& d) {
            edit(static_cast<CEditAreaDlg&>(d).m_Area);
            return int(QDialog::Accepted);
        });
    };
    {
        // Add starts from the defaults.
        ScriptedUi ui;
        answerArea(ui, [](QVMOD_AREA_STRUCT& a) {
            EXPECT_STREQ(a.name, "Default Area");
            EXPECT_EQ(a.lobbyMap, 0);
            EXPECT_FALSE(a.singlePlayerOnly);
            EXPECT_TRUE(a.keepInRelease);
            EXPECT_TRUE(a.allowDownloading);
            // Set here to prove, at index 1 below, that the dialog's area is what gets stored.
            a.lobbyMap = 3;
        });
        window->OnCommand(IDC_ADD_AREA);
    }
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[1].lobbyMap, 3);
    EXPECT_EQ(lines(window->m_AreaList), (QStringList{"[000] Only", "[001] Default Area"}));
    EXPECT_TRUE(window->m_Modified);
    {
        // A copy under the same name overwrites that area instead of adding one.
        ScriptedUi ui;
        answerArea(ui, [](QVMOD_AREA_STRUCT& a) {
            EXPECT_STREQ(a.name, "Only");
            a.singlePlayerOnly = true;
        });
        select(window->m_AreaList, 0);
        // The copy keeps the name "Only", so it replaces area 0 in place and the count stays 2.
        window->OnCommand(IDC_COPY_AREA);
    }
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_TRUE(areas[0].singlePlayerOnly);
    {
        ScriptedUi ui;
        answerArea(ui, [](QVMOD_AREA_STRUCT& a) { std::strcpy(a.name, "Renamed"); });
        select(window->m_AreaList, 1);
        window->OnCommand(IDC_EDIT_AREA);
    }
    EXPECT_STREQ(areas[1].name, "Renamed");
    // The rename keeps the other fields, such as the lobby map of 3.
    EXPECT_EQ(areas[1].lobbyMap, 3);
    window->m_Modified = false;
    {
        ScriptedUi ui;   // two areas: removed without a question
        select(window->m_AreaList, 0);
        window->OnCommand(IDC_DELETE_AREA);
    }
    EXPECT_EQ(lines(window->m_AreaList), QStringList{"[000] Renamed"});
    EXPECT_TRUE(window->m_Modified);
    window->m_Modified = false;
    {
        ScriptedUi ui;
        // Deleting the only area is refused with an error, and the modified flag stays false.
        ui.answerMessage(Answer::Ok, "Mod must have at least one area!");
        select(window->m_AreaList, 0);
        window->OnCommand(IDC_DELETE_AREA);
        EXPECT_EQ(ui.prompts().back().caption, "Error");
    }
    EXPECT_EQ(areas.size(), 1u);
    EXPECT_FALSE(window->m_Modified);
    // Copy, Edit and Delete each ask for a selection first.
    for (int command : {IDC_COPY_AREA, IDC_EDIT_AREA, IDC_DELETE_AREA}) {
        SCOPED_TRACE(command);
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Select an area first.");
        window->m_AreaList->clearSelection();
        window->OnCommand(command);
    }
}

TEST_F(ListCommandsTest, AreaListDoubleClickAndContextMenuRunTheirCommands)
{
    openMod();
    g_OpenMod.config.areas.clear();
    g_OpenMod.config.AddArea("One");
    g_OpenMod.config.AddArea("Two");
    window->RefreshLists();
    showWindow();
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            EXPECT_STREQ(static_cast<CEditAreaDlg&>(d).m_Area.name, "Two");
            // Row 1 is double-clicked, so the dialog holds "Two". Rejected leaves it unchanged.
            return int(QDialog::Rejected);
        });
        doubleClick(window->m_AreaList, 1);
    }
    ScriptedUi ui;
    ui.answerMenu("Delete Area");
    // With two areas, the delete from the menu asks nothing, and "One" goes.
    rightClick(window->m_AreaList, 0);
    EXPECT_EQ(lines(window->m_AreaList), QStringList{"[000] Two"});
}

// --- Music ---

TEST_F(ListCommandsTest, AddMusicTakesValidExtensionsFromTheMusicFolder)
{
    const std::string mod = openMod();
    g_OpenMod.config.music.clear();
    window->RefreshLists();
    const std::string m = mod + "/Music/";
    struct Row {
        std::string pick;
        const char* added;   // null: skipped
    };
    // Extension case does not matter (".BRL", ".Ogg"). A file that is only an extension, a ".mid",
    // one outside the mod and one in a subfolder of Music are skipped.
    const Row rows[] = {
        {m + "Theme.BRL", "Theme"},   {m + ".brl", nullptr},      {m + "Boss.hmzpj", "Boss"},
        {m + ".hmzpj", nullptr},      {m + "Rain.wav", "Rain"},   {m + "Wind.Ogg", "Wind"},
        {m + "Drums.mp3", "Drums"},   {m + "Notes.mid", nullptr}, {dir.file("Outside.brl"), nullptr},
        {m + "Sub/Deep.brl", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pick);
        const auto before = g_OpenMod.config.music;
        window->m_Modified = false;
        ScriptedUi ui;
        ui.answerOpenFiles(std::vector<std::string>{row.pick});
        {
            tolva::console::Capture quiet;
            window->OnCommand(IDC_ADD_MUSIC);
        }
        if (row.added) {
            ASSERT_EQ(g_OpenMod.config.music.size(), before.size() + 1);
            EXPECT_STREQ(g_OpenMod.config.music.back().name, row.added);
            // The name is the file name without extension, and the type is 0.
            EXPECT_EQ(g_OpenMod.config.music.back().type, 0);
            EXPECT_TRUE(window->m_Modified);
        } else {
            EXPECT_EQ(g_OpenMod.config.music, before);
            EXPECT_FALSE(window->m_Modified);
        }
    }
    // "Theme", the first file accepted, is numbered 000.
    EXPECT_EQ(lines(window->m_MusicList).first(), "[000] Theme");
}

TEST_F(ListCommandsTest, AddMusicHandsAMusicTableToTheImporter)
{
    const std::string mod = openMod();
    // Two 16-byte slots padded with zeros: "Alpha" at offset 0 and "Beta" at offset 16.
    std::string table(32, '\0');
    std::memcpy(&table[0], "Alpha", 5);
    std::memcpy(&table[16], "Beta", 4);
    // If writing fails, the Base folder is created and the write is tried once more.
    ASSERT_TRUE(writeBytes(dir.file("Base/MUSIC.TBL"), table) ||
                (fs::makeDirectories(dir.file("Base")) && writeBytes(dir.file("Base/MUSIC.TBL"), table)));
    ScriptedUi ui;
    ui.answerOpenFiles(std::vector<std::string>{dir.file("Base/MUSIC.TBL")});
    // Records the title and text of the log window the import opens.
    LogWindowWatcher watcher;
    {
        tolva::console::Capture quiet;
        window->OnCommand(IDC_ADD_MUSIC);
    }
    EXPECT_EQ(watcher.title, "Import MUSIC.TBL");
    // 0x00000010 is 16, the offset of the second slot, where "Beta" was written.
    EXPECT_NE(watcher.log.find("Importing music @ 0x00000010"), std::string::npos);
}

TEST_F(ListCommandsTest, MusicUpDownAndDeleteActOnTheSelectedPosition)
{
    openMod();
    auto& music = g_OpenMod.config.music;
    // The type values 1 and 2 tell the two "Same" entries apart.
    music = {musicEntry("Same", 1), musicEntry("Other"), musicEntry("Same", 2)};
    window->RefreshLists();
    auto* up = control<QPushButton>(IDC_MUSIC_UP);
    auto* down = control<QPushButton>(IDC_MUSIC_DOWN);

    select(window->m_MusicList, 2);
    // On the last line, Down is greyed.
    EXPECT_FALSE(down->isEnabled());
    window->OnCommand(IDC_MUSIC_UP);
    // The second "Same" moved, not the first one of that name.
    EXPECT_EQ(music[1].type, 2);
    EXPECT_EQ(music[2].name, std::string("Other"));
    EXPECT_EQ(lines(window->m_MusicList), (QStringList{"[000] Same", "[001] Same", "[002] Other"}));
    EXPECT_EQ(selected(window->m_MusicList), 1);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    EXPECT_TRUE(window->m_Modified);

    // The moved entry, type 2, reaches index 0, and Up is greyed.
    window->OnCommand(IDC_MUSIC_UP);
    EXPECT_EQ(music[0].type, 2);
    EXPECT_EQ(selected(window->m_MusicList), 0);
    EXPECT_FALSE(up->isEnabled());
    // Up on the first line (the button greyed, the handler called all the same): nothing.
    const auto before = music;
    // The button is enabled again by hand and the handler is called directly, to check that the
    // handler itself refuses the move.
    up->setEnabled(true);
    window->OnCommand(IDC_MUSIC_UP);
    EXPECT_EQ(music, before);

    select(window->m_MusicList, 2);
    // Down on the last line leaves the order as it was.
    window->OnCommand(IDC_MUSIC_DOWN);
    EXPECT_EQ(music, before);

    // Delete takes the line away without refilling: the numbers below stay as they were.
    window->m_Modified = false;
    select(window->m_MusicList, 0);
    {
        ScriptedUi ui;   // no question
        // The order is now "Same" with type 2, "Same" with type 1, then "Other". Deleting index 0
        // leaves the type-1 entry first.
        window->OnCommand(IDC_DELETE_MUSIC);
    }
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0].type, 1);
    EXPECT_EQ(lines(window->m_MusicList), (QStringList{"[001] Same", "[002] Other"}));
    // The same index stays selected after the delete.
    EXPECT_EQ(selected(window->m_MusicList), 0);
    EXPECT_TRUE(window->m_Modified);
    select(window->m_MusicList, 1);
    // The context menu entry deletes as the button does. The last line goes, and the selection
    // moves to the new last line, 0.
    window->OnCommand(ID_CTX_DELETE_MUSIC);
    EXPECT_EQ(lines(window->m_MusicList), QStringList{"[001] Same"});
    EXPECT_EQ(selected(window->m_MusicList), 0);

    // With no selection, each command only shows the message.
    for (int command : {IDC_MUSIC_UP, IDC_MUSIC_DOWN, IDC_DELETE_MUSIC}) {
        SCOPED_TRACE(command);
        window->m_MusicList->clearSelection();
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Select a piece of music first.");
        window->OnCommand(command);
    }
}

// --- Whole-mod commands ---

TEST_F(ListCommandsTest, MusicAndAreaLinesReachedByTheMouseAreTheOnesTheirCommandsTake)
{
    openMod();
    g_OpenMod.config.music = {musicEntry("A"), musicEntry("B"), musicEntry("C"), musicEntry("D")};
    g_OpenMod.config.areas.clear();
    for (const char* name : {"North", "East", "South", "West"})
        g_OpenMod.config.AddArea(name);
    window->RefreshLists();
    // Shows and activates the window for real input through the shared input helpers.
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    auto* up = control<QPushButton>(IDC_MUSIC_UP);
    auto* down = control<QPushButton>(IDC_MUSIC_DOWN);
    using windowinput::LineStep;
    // Orders the arrow keys never take, onto both ends of the list and between them.
    const LineStep steps[] = {{LineStep::Click, 3},   {LineStep::Click, 0},      {LineStep::Drag, 2, 0},
                              {LineStep::Drag, 3, 1}, {LineStep::RightClick, 0}, {LineStep::Click, 2}};
    for (const LineStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " to " << step.row);
        for (QListWidget* list : {window->m_MusicList, window->m_AreaList}) {
            ScriptedUi ui;
            if (step.kind == LineStep::RightClick)
                ui.answerMenu(QString());
            // The same step goes to both lists. Each list must then select the line the step ended
            // on.
            windowinput::reachLine(list, step);
            EXPECT_EQ(selected(list), step.row);
        }
        EXPECT_EQ(up->isEnabled(), step.row != 0);
        EXPECT_EQ(down->isEnabled(), step.row != 3);
        ScriptedUi ui;
        // The double click on the reached area line must open that area, checked by name.
        ui.answerDialog([&](QDialog& d) {
            EXPECT_EQ(static_cast<CEditAreaDlg&>(d).m_Area.name, std::string(g_OpenMod.config.areas[size_t(step.row)].name));
            return int(QDialog::Rejected);
        });
        windowinput::doubleClick(window->m_AreaList->viewport(),
                                 window->m_AreaList->visualItemRect(window->m_AreaList->item(step.row)).center());
    }
    // Up moves the line clicked last: "C" at 2.
    up->click();
    EXPECT_EQ(lines(window->m_MusicList), (QStringList{"[000] A", "[001] C", "[002] B", "[003] D"}));
    EXPECT_EQ(selected(window->m_MusicList), 1);
}

TEST_F(ListCommandsTest, EditTextScriptCommandsChainEndsOnCancel)
{
    // Opens without setting a startup mod.
    open();
    struct Row {
        int cancelAt;   // 1-based box that answers Cancel
        bool disclaimer;
    };
    const Row rows[] = {{1, false}, {2, false}, {3, true}, {17, true}, {21, true}, {25, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cancelAt);
        ScriptedUi ui;
        // Every box before the cancelling one gets Retry up to the twentieth and Ok after that.
        for (int i = 1; i < row.cancelAt; ++i)
            ui.answerMessage(i <= 20 ? Answer::Retry : Answer::Ok);
        ui.answerMessage(Answer::Cancel);
        if (row.disclaimer)
            ui.answerMessage(Answer::Ok);
        window->OnCommand(ID_DATA_EDIT_TSC_COMMANDS);
        const auto& p = ui.prompts();
        // One prompt per box up to the cancel, plus the disclaimer when it follows. A cancel at
        // box 17 gives 18 prompts.
        ASSERT_EQ(p.size(), static_cast<size_t>(row.cancelAt) + (row.disclaimer ? 1 : 0));
        EXPECT_EQ(p[0].text, "Sorry, but this isn't implemented yet.");
        EXPECT_EQ(p[0].caption, "Error ~ Kestrune Multiplayer Editor");
        // The eleventh and seventeenth boxes exist only when at least 17 were shown.
        if (row.cancelAt >= 17) {
            EXPECT_EQ(p[10].text, "");
            EXPECT_EQ(p[16].text, "I can't continue talking to you - It just isn't working out.");
            EXPECT_EQ(p[16].caption, "Retry Button");
        }
        // The twenty-first box is shown only when the cancel comes after it.
        if (row.cancelAt > 20) {
            EXPECT_EQ(p[20].caption, "");
        }
        if (row.disclaimer) {
            EXPECT_EQ(p.back().caption, "Disclaimer ~ Kestrune Multiplayer Editor");
        }
    }
}

TEST_F(ListCommandsTest, EveryListCommandHasItsHandlerAndIsUsable)
{
    openMod();
    // These commands must each have a handler and be enabled with a fresh mod open.
    const int working[] = {IDC_ADD_MAP, IDC_EDIT_MAP, IDC_DELETE_MAP, ID_CTX_COPY_MAP, ID_CTX_EDIT_MAP_PROPERTIES,
                           IDC_ADD_TILESET, IDC_DELETE_TILESET, IDC_ADD_SPRITESET, IDC_DELETE_SPRITESET,
                           IDC_ADD_BACKGROUND, IDC_DELETE_BACKGROUND, IDC_ADD_AREA, IDC_COPY_AREA, IDC_EDIT_AREA,
                           IDC_DELETE_AREA, IDC_ADD_MUSIC, IDC_DELETE_MUSIC, ID_DATA_REORDER_MAPS};
    for (int id : working) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(window->HasCommandHandler(id));
        // Commands with a button in the window check that button. The others check their menu
        // action.
        if (QWidget* button = control(id))
            EXPECT_TRUE(button->isEnabled());
        else
            EXPECT_TRUE(window->Action(id)->isEnabled());
    }
}
