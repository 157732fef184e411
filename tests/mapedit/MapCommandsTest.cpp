// The map editor's map commands driven headless: the context menu, Shift Map, Mirror Map,
// Properties, Edit Script, Open Game Here and Set Start Location, each checked against the
// expected map cell by cell and entity by entity, or against what the game was given.
#include "mapedit/MapTabManager.h"
#include "mapedit/MirrorMapDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/proc.h"
#include "script/ScriptEditorDlg.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/GameOutput.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"
#include "tools/GameInstall.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace tolva;
using namespace tolva::script;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
// The fixture map's size in cells; every expected tile, zone and entity place below is computed
// against it.
constexpr int W = 10, H = 6;

// A stored tile number of the fixture's tileset (8 tiles, 4 to a row) for every cell, so
// that neighbouring cells differ.
int tileOf(int x, int y)
{
    // Gives each cell one of the tileset's eight tiles as a stored number. Worked numbers: (2, 1)
    // gives index 5, stored as 1 * 16 + 1 = 17; (0, 0) gives 0; (3, 0) gives 3. The stored values
    // are therefore 0 to 3 and 16 to 19.
    const int index = (x + 3 * y) % 8;
    return (index / 4) * 16 + index % 4;
}

// The entities each command is checked against: Shift moves their x and y, while Mirror and
// Properties must leave every one of them exactly as listed.
const std::vector<MapEntity> kEntities = {
    {1, 1, 5, 100, 3, 0}, {8, 4, 6, 101, 4, 0x10}, {5, 0, 7, 102, 5, 0}, {0, 5, 8, 103, 6, 0}};


// Each test builds its own mod through MapEditFixture and opens map m1 in a TolvaMapEditDlg;
// tables of cases call fresh() so that each case starts in a new mod folder.
class MapCommandsTest : public ::testing::Test {
protected:
    // The map "m1" (W x H, tiles from tileOf, the four entities), after "m0" so that its
    // position is 1, open in an editor with a 400 x 300 view.
    TolvaMapEditDlg* open()
    {
        // m0 is added only so that m1's index is 1. Open Game Here passes that index to the game
        // as its map number.
        fixture->addMap("m0", "First", 4, 4);
        index = fixture->addMap("m1", "Cave map", W, H, tileOf, kEntities);
        editor = std::make_unique<TolvaMapEditDlg>();
        editor->resize(400 + TolvaMapEditDlg::kViewLeft + 18, 300 + 4 + 18);
        StageRecord r;
        // LoadMap reads the map through a StageRecord built from the mod's entry at this index and
        // the mod's config.
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        // Capture keeps the load's console lines out of the test output.
        console::Capture quiet;
        // A failed load returns null, which each test's ASSERT_TRUE(open()) turns into a fatal
        // failure.
        if (!editor->LoadMap(r, index))
            return nullptr;
        // Zone values that differ per cell, so that moved zones show.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                editor->document().map().zoneLayer[size_t(y * W + x)] = uint16_t(x + 1);
        return editor.get();
    }
    void hover(int x, int y)
    {
        const double z = editor->viewport().zoom();
        // Moves the mouse, with no button, to the centre of cell (x, y): 16-pixel cells scaled by
        // the view's zoom. At zoom 1, hover(7, 4) lands at (120, 72). The hovered cell is what
        // Open Game Here and Set Start Location act on.
        editor->OnMouseMove(Qt::NoButton, QPoint(int((x * 16 + 8) * z), int((y * 16 + 8) * z)));
    }
    std::vector<uint16_t> tilesNow() const
    {
        // Reads the map row by row in y * width + x order, the same order as zoneLayer and the
        // expected vectors. It uses the map's current width and height, so a resized map compares
        // at its new size.
        std::vector<uint16_t> out;
        for (int y = 0; y < editor->document().map().height; ++y)
            for (int x = 0; x < editor->document().map().width; ++x)
                out.push_back(uint16_t(editor->document().map().getTile(x, y)));
        return out;
    }
    static std::vector<uint16_t> originalTiles()
    {
        // The tiles exactly as open() leaves them, for tests that expect no change.
        std::vector<uint16_t> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out.push_back(uint16_t(tileOf(x, y)));
        return out;
    }
    static std::vector<uint16_t> originalZones()
    {
        // Each cell's zone is its x + 1, so column 0 holds 1 and column 9 holds 10, and a moved
        // column shows in the zone layer.
        std::vector<uint16_t> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out.push_back(uint16_t(x + 1));
        return out;
    }

    // A new mod folder and no editor, for the next case of a table.
    void fresh()
    {
        // The editor is destroyed before the fixture it was loaded from. mainWindow.modified is
        // cleared so that each case's check of the mod flag starts from false.
        editor.reset();
        fixture.reset();   // it puts back what it changed before the next one starts
        fixture = std::make_unique<MapEditFixture>();
        mainWindow.modified = false;
    }

    // Created along with the test object, so a test that never calls fresh() still has a mod to
    // open.
    std::unique_ptr<MapEditFixture> fixture = std::make_unique<MapEditFixture>();
    FakeMainWindow mainWindow;
    std::unique_ptr<TolvaMapEditDlg> editor;
    // Position of m1 in the mod's map list, set by open(); it is -1 until then.
    int index = -1;
};

// Wraps any offset into 0..n-1, negatives included. C++ keeps the sign in %, so -1003 % 10 is -3;
// adding 10 gives 7, and the outer % brings a non-negative value back into range.
int wrapped(int64_t v, int n) { return int(((v % n) + n) % n); }
} // namespace

TEST_F(MapCommandsTest, ShiftMapMovesTilesZonesAndEntities)
{
    struct Case {
        const char* name;
        int dx, dy;
        bool wrap;
    };
    // The cases cross both edges. They shift by more than a whole width (-1003) or height (13),
    // and with 25 on a width of 10 they push every cell off the map when not wrapping.
    const Case cases[] = {
        {"right and down, wrapping", 3, 2, true},
        {"left and up, not wrapping", -2, -1, false},
        {"far beyond the map to the left, wrapping", -1003, 0, true},
        {"beyond the map, not wrapping", 25, 0, false},
        {"down beyond the height, wrapping", 0, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(open());
        ScriptedUi ui;
        // The dialog is first checked to open with both shifts at 0 and Wrap? unticked. It is then
        // filled from the case, and its result is what the command receives.
        ui.answerDialog([&](QDialog& d) {
            d.show();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Shift Map"));
            EXPECT_EQ(d.findChild<QLabel*>("id1130")->text(), QStringLiteral("X Shift"));
            EXPECT_EQ(d.findChild<QLabel*>("id1129")->text(), QStringLiteral("Y Shift"));
            auto* wrap = d.findChild<QCheckBox*>("id1161");
            EXPECT_EQ(wrap->text(), QStringLiteral("Wrap?"));
            EXPECT_FALSE(wrap->isChecked());
            EXPECT_EQ(d.findChild<QLineEdit*>("id1127")->text(), QStringLiteral("0"));
            EXPECT_EQ(d.findChild<QLineEdit*>("id1128")->text(), QStringLiteral("0"));
            d.findChild<QLineEdit*>("id1127")->setText(QString::number(c.dx));
            d.findChild<QLineEdit*>("id1128")->setText(QString::number(c.dy));
            wrap->setChecked(c.wrap);
            d.findChild<QPushButton*>("id1")->click();
            return d.result();
        });
        editor->OnCommand(mapedit::ID_MAP_SHIFT);

        std::vector<uint16_t> tiles(size_t(W * H), 0), zones(size_t(W * H), 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Expected map: source cell (x, y) goes to (x + dx, y + dy). Without wrap, a cell
                // that leaves the map is dropped and the cells it vacates stay 0. With wrap it
                // comes back on the other side: dx = 3 moves column 8 to (8 + 3) mod 10 = 1.
                const int64_t nx = int64_t(x) + c.dx, ny = int64_t(y) + c.dy;
                if (!c.wrap && (nx < 0 || nx >= W || ny < 0 || ny >= H))
                    continue;
                const size_t to = size_t(wrapped(ny, H) * W + wrapped(nx, W));
                tiles[to] = uint16_t(tileOf(x, y));
                zones[to] = uint16_t(x + 1);
            }
        EXPECT_EQ(tilesNow(), tiles);
        EXPECT_EQ(editor->document().map().zoneLayer, zones);
        ASSERT_EQ(editor->document().map().entities.size(), kEntities.size());
        for (size_t i = 0; i < kEntities.size(); ++i) {
            MapEntity want = kEntities[i];
            const int64_t nx = int64_t(want.x) + c.dx, ny = int64_t(want.y) + c.dy;
            // Entities are never dropped. Wrapping moves them like cells; otherwise they are
            // clamped to the edge, so a shift of 25 puts each one at x = 9.
            want.x = uint16_t(c.wrap ? wrapped(nx, W) : std::clamp<int64_t>(nx, 0, W - 1));
            want.y = uint16_t(c.wrap ? wrapped(ny, H) : std::clamp<int64_t>(ny, 0, H - 1));
            EXPECT_EQ(editor->document().map().entities[i], want) << "entity " << i;
        }
        EXPECT_TRUE(editor->document().modified());
        EXPECT_FALSE(mainWindow.modified);   // the map, not the mod
    }
}

TEST_F(MapCommandsTest, ShiftMapWithoutAChangeLeavesTheMapAlone)
{
    struct Case {
        const char* name;
        bool ok;
    };
    // A zero shift accepted with Wrap? ticked, and a non-zero shift cancelled, must both leave
    // tiles, zones, entities and the modified flag as open() left them.
    for (const Case& c : {Case{"zero shift with wrap ticked, OK", true}, Case{"Cancel", false}}) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(open());
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            if (c.ok) {
                d.findChild<QCheckBox*>("id1161")->setChecked(true);
                d.findChild<QPushButton*>("id1")->click();
            } else {
                d.findChild<QLineEdit*>("id1127")->setText("4");
                d.findChild<QPushButton*>("id2")->click();
            }
            return d.result();
        });
        editor->OnCommand(mapedit::ID_MAP_SHIFT);
        EXPECT_EQ(tilesNow(), originalTiles());
        EXPECT_EQ(editor->document().map().zoneLayer, originalZones());
        EXPECT_EQ(editor->document().map().entities, kEntities);
        EXPECT_FALSE(editor->document().modified());
    }
}

TEST_F(MapCommandsTest, ShiftMapIsReachedByItsShortcutAndTheMapMenu)
{
    ASSERT_TRUE(open());
    // Shift Map must be enabled on an open map, along with Mirror, Edit Script and Properties.
    QAction* item = editor->Action(mapedit::ID_MAP_SHIFT);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    for (int id : {mapedit::ID_MAP_MIRROR, mapedit::ID_MAP_EDIT_SCRIPT, mapedit::ID_MAP_PROPERTIES})
        EXPECT_TRUE(editor->Action(id)->isEnabled()) << id;
    const QList<QAction*> own = editor->actions();
    // Searches the actions added to the editor widget for the one bound to Ctrl+F; triggering it
    // must run the same Shift Map dialog.
    auto accel = std::find_if(own.begin(), own.end(), [](QAction* a) {
        return a->shortcut() == QKeySequence(QStringLiteral("Ctrl+F"));
    });
    ASSERT_NE(accel, own.end());
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        d.findChild<QLineEdit*>("id1127")->setText("1");
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    (*accel)->trigger();
    // A shift of one column to the right puts what was at (0, 0) into (1, 0).
    EXPECT_EQ(editor->document().map().getTile(1, 0), tileOf(0, 0));
    EXPECT_TRUE(editor->document().modified());
}

TEST_F(MapCommandsTest, MirrorMapCopiesTheLeftColumnsOntoTheRight)
{
    struct Case {
        const char* name;
        QString typed;     // null: leave the dialog's own value
        bool ok;
        int center;        // -1: nothing may change
        const char* console;
    };
    // center is the column mirrored about, and W / 2 = 5 is the dialog's default. An empty field
    // and "abc" both read as 0, which the console reports as an invalid center point; 12 and -4
    // are reported as typed.
    const Case cases[] = {
        {"the dialog's own middle column", QString(), true, W / 2, "mirror!!\r\n"},
        {"column 3", QStringLiteral("3"), true, 3, "mirror!!\r\n"},
        {"column 8, the last one allowed", QStringLiteral("8"), true, 8, "mirror!!\r\n"},
        {"an empty field", QStringLiteral(""), true, -1, "mirror!!\r\nmirror failed: invalid center point 0\r\n"},
        {"not a number", QStringLiteral("abc"), true, -1, "mirror!!\r\nmirror failed: invalid center point 0\r\n"},
        {"a column outside the map", QStringLiteral("12"), true, -1,
         "mirror!!\r\nmirror failed: invalid center point 12\r\n"},
        {"a negative column", QStringLiteral("-4"), true, -1, "mirror!!\r\nmirror failed: invalid center point -4\r\n"},
        {"Cancel", QStringLiteral("3"), false, -1, "did not mirror!!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(open());
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Mirror Map"));
            EXPECT_EQ(d.findChild<QLabel*>("id1405")->text(), QStringLiteral("Mirror X Pos"));
            EXPECT_EQ(d.findChild<QLineEdit*>("id1404")->text(), QString::number(W / 2));
            auto* entities = d.findChild<QCheckBox*>("id1406");
            EXPECT_FALSE(entities->isVisible());
            EXPECT_FALSE(entities->isChecked());
            // A null typed value leaves the dialog's own value in the field. An empty QString is
            // not null, so the empty-field case really clears it.
            if (!c.typed.isNull())
                d.findChild<QLineEdit*>("id1404")->setText(c.typed);
            d.findChild<QPushButton*>(c.ok ? "id1" : "id2")->click();
            return d.result();
        });
        console::Capture out;
        editor->OnCommand(mapedit::ID_MAP_MIRROR);
        EXPECT_EQ(out.text(), c.console);

        std::vector<uint16_t> tiles = originalTiles(), zones = originalZones();
        if (c.center >= 0)
            for (int y = 0; y < H; ++y)
                for (int col = 0; col < c.center; ++col) {
                    // A column left of the centre lands at the same distance past it: 2 * center -
                    // col. With center 3, column 0 goes to 6 and column 2 to 4. With center 8,
                    // only column 7 lands inside the map, at 9; the others fall past W and are
                    // skipped. The centre column and all columns left of it keep their values.
                    const int target = 2 * c.center - col;
                    if (target < W) {
                        tiles[size_t(y * W + target)] = uint16_t(tileOf(col, y));
                        zones[size_t(y * W + target)] = uint16_t(col + 1);
                    }
                }
        EXPECT_EQ(tilesNow(), tiles);
        EXPECT_EQ(editor->document().map().zoneLayer, zones);
        EXPECT_EQ(editor->document().map().entities, kEntities);   // the hidden box: entities never mirror
        // Only an accepted, valid centre marks the map; Cancel and refused centres leave it
        // unmarked.
        EXPECT_EQ(editor->document().modified(), c.center >= 0);
    }
}

TEST_F(MapCommandsTest, MirrorDialogReadsItsFieldsOnlyOnOk)
{
    // The dialog's members are its interface. They are set before show() to fill the fields, and
    // read back from the fields only when OK accepts.
    MirrorMapDlg dialog;
    EXPECT_EQ(dialog.m_Title, "Mirror Map");
    EXPECT_EQ(dialog.m_Label, "Width");
    EXPECT_EQ(dialog.m_Center, -1);
    EXPECT_FALSE(dialog.m_MirrorEntities);
    dialog.m_Center = 7;
    dialog.m_MirrorEntities = true;
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLineEdit*>("id1404")->text(), QStringLiteral("7"));
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("id1406")->isChecked());
    // The entities box carries the member's ticked state even though it is hidden.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("id1406")->isVisible());
    dialog.findChild<QLineEdit*>("id1404")->setText(" -12 ");
    dialog.findChild<QPushButton*>("id2")->click();
    EXPECT_EQ(dialog.m_Center, 7);   // Cancel keeps the members
    // Showing again does not refill the field from m_Center. OK therefore reads the " -12 " still
    // typed there, with its blanks trimmed.
    dialog.show();
    dialog.findChild<QPushButton*>("id1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_Center, -12);
    EXPECT_TRUE(dialog.m_MirrorEntities);   // the box keeps the caller's value
}

TEST_F(MapCommandsTest, PropertiesWithANewCaptionMarkTheMapOnly)
{
    ASSERT_TRUE(open());
    // Copied before the change, so the entry can be compared after the dialog closes.
    const std::string entryBefore = g_OpenMod.config.maps[size_t(index)].caption;
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        d.findChild<QLineEdit*>("id1071")->setText("New caption");
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    // The new caption goes straight into the document's map info. Tiles and entities stay
    // untouched.
    editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    EXPECT_TRUE(editor->document().modified());
    EXPECT_STREQ(editor->document().map().info.caption, "New caption");
    EXPECT_EQ(tilesNow(), originalTiles());
    EXPECT_EQ(editor->document().map().entities, kEntities);
    // The mod's entry takes the record when the map is saved.
    EXPECT_EQ(g_OpenMod.config.maps[size_t(index)].caption, entryBefore);
    ASSERT_TRUE(editor->SaveMap());
    EXPECT_STREQ(g_OpenMod.config.maps[size_t(index)].caption, "New caption");
}

TEST_F(MapCommandsTest, PropertiesResizeTheMapAndItsLayers)
{
    struct Case {
        const char* name;
        int width, height;
        bool resized;
    };
    // Each case keeps the top-left overlap of the old and new sizes, and new cells get tile 0 and
    // zone 0. At 4 x 3 only x < 4 and y < 3 survive, yet the entity list is unchanged, even for
    // entities now past the edge.
    const Case cases[] = {
        {"larger", 14, 9, true},
        {"smaller", 4, 3, true},
        {"wider, same height", 12, H, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(open());
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            d.findChild<QLineEdit*>("id1078")->setText(QString::number(c.width));
            d.findChild<QLineEdit*>("id1079")->setText(QString::number(c.height));
            d.findChild<QPushButton*>("id1")->click();
            return d.result();
        });
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
        // resized is true in every listed case, so w and h are the typed size here.
        const int w = c.resized ? c.width : W, h = c.resized ? c.height : H;
        ASSERT_EQ(editor->document().map().width, w);
        ASSERT_EQ(editor->document().map().height, h);
        std::vector<uint16_t> tiles, zones;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool kept = x < W && y < H;
                tiles.push_back(kept ? uint16_t(tileOf(x, y)) : 0);
                zones.push_back(kept ? uint16_t(x + 1) : 0);
            }
        EXPECT_EQ(tilesNow(), tiles);
        EXPECT_EQ(editor->document().map().zoneLayer, zones);
        EXPECT_EQ(editor->document().map().entities, kEntities);
        EXPECT_TRUE(editor->document().modified());
        // A redraw after the resize reads every cell of the new size (clean under ASan).
        hover(w - 1, h - 1);
        editor->Redraw(true);
    }
}

TEST_F(MapCommandsTest, AResizeBeyondTheSizeLimitIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(open());
    const std::vector<uint16_t> tiles = tilesNow(), zones = editor->document().map().zoneLayer;
    ScriptedUi ui;
    ui.answerDialog([&](QDialog& d) {
        d.show();
        d.findChild<QLineEdit*>("id1078")->setText(QStringLiteral("2000"));
        d.findChild<QLineEdit*>("id1079")->setText(QStringLiteral("9"));
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    // 2000 is set without typing and gets past the dialog's OK. The command then refuses it with
    // this message, and the map stays W x H with no undo step and no change mark.
    ui.answerMessage(Answer::Ok, QStringLiteral("Map Size width takes a number from 1 to 1024."));
    editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    // The last prompt is that message, shown under the dialog's caption.
    EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("Map Properties"));
    EXPECT_EQ(editor->document().map().width, W);
    EXPECT_EQ(editor->document().map().height, H);
    EXPECT_EQ(tilesNow(), tiles);
    EXPECT_EQ(editor->document().map().zoneLayer, zones);
    EXPECT_FALSE(editor->document().canUndo());
    EXPECT_FALSE(editor->document().modified());
}

// Map > Properties typed into as a user does: a width past what a map can be and a height
// of 0 are refused at the key, and OK without a height keeps the dialog open with the map
// unmarked; what OK then takes is what the fields show, and the dialog opened again shows it.
TEST_F(MapCommandsTest, PropertiesTakeOnlyASizeTheMapCanHave)
{
    ASSERT_TRUE(open());
    // Types key by key rather than with setText, so the field's own key checks apply: select all,
    // erase, then each character in turn.
    auto typeOver = [](QDialog& d, const char* id, const char* text) {
        auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(id));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    {
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            // Once "123" is typed, any further digit would make a width over 1024, so the field
            // keeps "123".
            typeOver(d, "id1078", "12345678901234567890");
            EXPECT_EQ(d.findChild<QLineEdit*>("id1078")->text(), "123");
            typeOver(d, "id1079", "0");
            EXPECT_EQ(d.findChild<QLineEdit*>("id1079")->text(), "") << "a height of 0 is refused at the key";
            // Return with an empty height does not close the dialog.
            QTest::keyClick(d.findChild<QLineEdit*>("id1079"), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible()) << "OK without a height is refused";
            EXPECT_EQ(d.findChild<QLineEdit*>("id1078")->text(), "123");
            QTest::mouseClick(d.findChild<QPushButton*>("id2"), Qt::LeftButton);
            return d.result();
        });
        // The scripted answer covers the message that the refused height brings up.
        ui.answerMessage(Answer::Ok, QStringLiteral("Map Size height takes a number from 1 to 1024."));
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    }
    EXPECT_EQ(editor->document().map().width, W);
    EXPECT_EQ(editor->document().map().height, H);
    EXPECT_FALSE(editor->document().modified()) << "no \"*\" for a refused size";
    {
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            // The same width keys, now with a height of 7, and Return accepts, so the map becomes
            // 123 x 7.
            typeOver(d, "id1078", "12345678901234567890");
            typeOver(d, "id1079", "7");
            QTest::keyClick(d.findChild<QLineEdit*>("id1079"), Qt::Key_Return);
            return d.result();
        });
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    }
    EXPECT_EQ(editor->document().map().width, 123);
    EXPECT_EQ(editor->document().map().height, 7);
    EXPECT_TRUE(editor->document().modified());
    ScriptedUi ui;
    // Opened a third time, the dialog must show the size the map now has. Returning Rejected
    // closes it without clicking anything.
    ui.answerDialog([&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.findChild<QLineEdit*>("id1078")->text(), "123");
        EXPECT_EQ(d.findChild<QLineEdit*>("id1079")->text(), "7");
        return int(QDialog::Rejected);
    });
    editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
}

TEST_F(MapCommandsTest, PropertiesRenameTheMapSoThatItStillSaves)
{
    ASSERT_TRUE(open());
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        // id1070 is the map's file name; loadedName follows it.
        d.findChild<QLineEdit*>("id1070")->setText("renamed");
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    EXPECT_EQ(editor->document().map().loadedName, "renamed");
    // The rename moves the map's files in the stage folder. It also rewrites both the mod's entry
    // and the mod file on disk, which a freshly loaded EditorMod confirms.
    EXPECT_TRUE(fs::isRegularFile(fixture->stage("renamed.qvm")));
    EXPECT_FALSE(fs::exists(fixture->stage("m1.qvm")));
    // The mod's entry and its file on disk name the files as they are called now.
    EXPECT_STREQ(g_OpenMod.config.maps[size_t(index)].file, "renamed");
    EditorMod reread;
    ASSERT_TRUE(reread.Load(g_OpenMod.config.path));
    EXPECT_STREQ(reread.config.maps[size_t(index)].file, "renamed");
    // And the map's save finds its entry.
    editor->document().map().setTile(0, 0, 5);   // stored as 17
    editor->SetModified(true);
    ASSERT_TRUE(editor->SaveMap());
    // Loading the saved map again, through a record built from the renamed entry, proves the save
    // went where the entry now points.
    TolvaMap again;
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
    console::Capture quiet;
    ASSERT_EQ(again.load(r), MAP_LOAD_OK);
    // By tileOf's scheme, tile 5 is stored as (5 / 4) * 16 + 5 % 4 = 17.
    EXPECT_EQ(again.getTile(0, 0), 17);
}

TEST_F(MapCommandsTest, EditScriptOpensTheMapsScriptAndItsSaveMarksTheMap)
{
    ASSERT_TRUE(open());
    // An empty script file, so that Edit Script has something to open.
    ASSERT_TRUE(writeBytes(fixture->stage("m1.tsc"), std::string()));
    {
        console::Capture quiet;
        editor->OnCommand(mapedit::ID_MAP_EDIT_SCRIPT);
    }
    ScriptEditorDlg& script = editor->scriptEditor();
    EXPECT_TRUE(script.isVisible());
    EXPECT_EQ(script.windowTitle(),
              QStringLiteral("Script Editor - %1").arg(QString::fromStdString(fixture->stage("m1.tsc"))));
    // Opening the script leaves the map unmarked; only saving the script marks it.
    EXPECT_FALSE(editor->document().modified());
    auto* text = script.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    text->setPlainText("#0100\n<END");
    console::Capture quiet;
    ASSERT_TRUE(script.SaveScript());
    EXPECT_TRUE(editor->document().modified());
    script.hide();
}

TEST_F(MapCommandsTest, EditScriptOfAMissingScriptShowsNothing)
{
    ASSERT_TRUE(open());
    std::filesystem::remove(fixture->stage("m1.tsc"));
    ScriptedUi ui;
    // The missing file raises a message; the scripted answer matches a part of its text.
    ui.answerMessage(Answer::Ok, "could not be opened");
    editor->OnCommand(mapedit::ID_MAP_EDIT_SCRIPT);
    EXPECT_FALSE(editor->scriptEditor().isVisible());
}

TEST_F(MapCommandsTest, OpenGameHereStartsTheGameAtTheHoveredTile)
{
    struct Case {
        const char* name;
        const char* modFolder;
    };
    // A folder name with a blank must reach the game whole, as the single argument argv[6].
    for (const Case& c : {Case{"plain folder name", "Mod"}, Case{"folder name with blanks", "My Mod"}}) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(open());
        const std::string game = fixture->dir.path();
        {
            console::Capture quiet;
            // The fixture's folder becomes the game folder. The mod path is then pointed at a
            // folder inside it, named by the case.
            ASSERT_TRUE(InstallGameFiles(game, "Mod"));
        }
        g_OpenMod.config.path = game + "/" + c.modFolder;
        hover(7, 4);
        const std::string out = fixture->dir.file("game-output.txt");
        {
            StdoutToFile redirect(out);
            // StdoutToFile sends the started game's output into a file, and waitForGameOutput
            // returns that text.
            editor->OnCommand(mapedit::ID_OPEN_GAME_HERE);
        }
        const std::string cwd = std::filesystem::canonical(game).string();
        // The game receives -ceditor, map index 1, the hovered cell 7 and 4, then -mod with only
        // the folder's name. It runs in the canonical game folder.
        EXPECT_EQ(waitForGameOutput(out), "argc = 7\nargv[0] = " + game + "/Merrowin.exe\nargv[1] = -ceditor\n"
                                          "argv[2] = 1\nargv[3] = 7\nargv[4] = 4\nargv[5] = -mod\nargv[6] = " +
                                              c.modFolder + "\ncwd = " + cwd + "\n");
        // Starting the game does not mark the map.
        EXPECT_FALSE(editor->document().modified());
    }
}

TEST_F(MapCommandsTest, OpenGameHereWithoutAGameOrATilePrintsOrDoesNothing)
{
    ASSERT_TRUE(open());
    {
        // Before the mouse has been over the map there is no tile.
        console::Capture out;
        editor->OnCommand(mapedit::ID_OPEN_GAME_HERE_NO_ENTITY);
        EXPECT_EQ(out.text(), "");
    }
    // Now there is a hovered tile, but no game is installed in the fixture's folder, so the start
    // fails and the error line is printed. The map stays untouched.
    hover(2, 2);
    console::Capture out;
    editor->OnCommand(mapedit::ID_OPEN_GAME_HERE_NO_ENTITY);
    EXPECT_TRUE(out.contains("ERROR: TolvaMapEditDlg::OnOpenGameHere() - Could not start the game")) << out.text();
    EXPECT_EQ(tilesNow(), originalTiles());
    EXPECT_FALSE(editor->document().modified());
}

TEST_F(MapCommandsTest, SetStartLocationMarksTheModNotTheMap)
{
    ASSERT_TRUE(open());
    // Known start values, so that any write to them shows.
    g_OpenMod.config.startMap = 0;
    g_OpenMod.config.startX = 1;
    g_OpenMod.config.startY = 1;
    // Off the map (as right after loading) nothing is stored.
    editor->OnCommand(mapedit::ID_SET_START_LOCATION);
    EXPECT_EQ(g_OpenMod.config.startX, 1);
    EXPECT_FALSE(mainWindow.modified);

    // (9, 5) is the bottom-right cell of the 10 x 6 map.
    hover(9, 5);
    editor->OnCommand(mapedit::ID_SET_START_LOCATION);
    EXPECT_EQ(g_OpenMod.config.startMap, index);
    EXPECT_EQ(g_OpenMod.config.startX, 9);
    EXPECT_EQ(g_OpenMod.config.startY, 5);
    EXPECT_TRUE(mainWindow.modified);
    // The start location lives in the mod's config, so the main window is marked and the map is
    // not.
    EXPECT_FALSE(editor->document().modified());
}

TEST_F(MapCommandsTest, ContextMenuOpensOnlyInEditEntitiesOverTheView)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(windowinput::showWindowOf(editor.get()));
    QWidget* view = editor->view();
    // The real mouse over the editor's window: to the point, then the right button.
    auto rightClick = [&](QPoint p) {
        // Moves to a neighbouring point and then back, so that a mouse move arrives at p before
        // the press.
        windowinput::move(view, p + QPoint(1, 1));
        windowinput::move(view, p);
        windowinput::click(view, p, Qt::RightButton);
        QCoreApplication::processEvents();
    };
    // Centre of cell (3, 2) in view pixels at the current zoom.
    const QPoint overTile(int((3 * 16 + 8) * editor->viewport().zoom()), int((2 * 16 + 8) * editor->viewport().zoom()));

    {
        // No entity selected: "Entity Not Selected", and its command acts on the tile clicked.
        ScriptedUi ui;
        // Choosing Set Start Location from the menu acts on the clicked cell, (3, 2).
        ui.answerMenu("Set Start Location");
        rightClick(overTile);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, QStringLiteral("Entity Not Selected"));
        EXPECT_EQ(g_OpenMod.config.startMap, index);
        EXPECT_EQ(g_OpenMod.config.startX, 3);
        EXPECT_EQ(g_OpenMod.config.startY, 2);
    }
    {
        // With an entity selected, the right click must bring up the other menu.
        editor->document().setSelectedEntity(1);
        ScriptedUi ui;
        ui.answerMenu(QString());   // dismissed
        rightClick(overTile);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, QStringLiteral("Entity Selected"));
    }
    for (int mode : {mapedit::IDC_MODE_MAP, mapedit::IDC_MODE_ZONES}) {
        SCOPED_TRACE(mode);
        // Switches mode by command and also sets the mode button. In both modes a right click over
        // the same cell must open no menu.
        editor->OnCommand(mode);
        editor->setModeButton(mode == mapedit::IDC_MODE_MAP ? mapedit::EditMode::Map : mapedit::EditMode::Zones);
        ScriptedUi ui;   // any menu would be an unexpected prompt
        rightClick(overTile);
        EXPECT_TRUE(ui.prompts().empty());
    }
    editor->hide();
}

TEST_F(MapCommandsTest, PropertiesWithASmallerTilesetClearTheTilesItLacks)
{
    ASSERT_TRUE(open());
    // "Small": two tiles in one row.
    gfx::Bitmap tiles(32, 16, 32);
    gfx::fillRect(tiles, tiles.rect(), gfx::rgb(10, 200, 10));
    ASSERT_TRUE(tiles.savePng(fixture->stage("PrtSmall.png")));
    ASSERT_TRUE(writeBytes(fixture->stage("Small.qva"), std::string(16, '\0')));
    // The main window's tileset list, which fills the dialog's combo box with Cave and Small.
    mainWindow.tilesets = {"Cave", "Small"};
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        auto* list = d.findChild<QComboBox*>("id1072");
        list->setCurrentIndex(list->findText("Small"));
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    // Switching tilesets reports the stored tile numbers that lie past the new tileset.
    ui.answerMessage(Answer::Ok, "Found out-of-bounds tile IDs");
    {
        console::Capture quiet;
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    }
    EXPECT_STREQ(editor->document().map().info.tileset, "Small");
    EXPECT_EQ(editor->document().map().tileset.tileCount, 2);
    std::vector<uint16_t> expected = originalTiles();
    for (uint16_t& t : expected)
        if (t > 1)
            t = 0;   // only stored tiles 0 and 1 exist in the new tileset
    EXPECT_EQ(tilesNow(), expected);
    EXPECT_TRUE(editor->document().modified());
}

TEST_F(MapCommandsTest, ResizeIsOneUndoStepThatBringsTheOldMapBack)
{
    ASSERT_TRUE(open());
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        d.findChild<QLineEdit*>("id1078")->setText("5");
        d.findChild<QLineEdit*>("id1079")->setText("12");
        d.findChild<QPushButton*>("id1")->click();
        return d.result();
    });
    editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    ASSERT_EQ(editor->document().map().width, 5);
    QAction* undo = editor->Action(mapedit::ID_EDIT_UNDO);
    EXPECT_TRUE(undo->isEnabled());
    // The whole resize is a single step, under its own label.
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Map Resize (Ctrl+Z)"));
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    ASSERT_EQ(editor->document().map().width, W);
    ASSERT_EQ(editor->document().map().height, H);
    EXPECT_EQ(tilesNow(), originalTiles());
    EXPECT_EQ(editor->document().map().zoneLayer, originalZones());
    // That resize was the only step, so after undoing it there is nothing left to undo.
    EXPECT_FALSE(editor->Action(mapedit::ID_EDIT_UNDO)->isEnabled());
    editor->OnCommand(mapedit::ID_EDIT_REDO);
    EXPECT_EQ(editor->document().map().width, 5);
    EXPECT_EQ(editor->document().map().height, 12);
    // Redo brings back the zone layer at the new size, 5 * 12 = 60 entries, and the redraw reads
    // all of it.
    EXPECT_EQ(editor->document().map().zoneLayer.size(), size_t(5 * 12));
    editor->Redraw(true);
}

TEST_F(MapCommandsTest, ShiftAndMirrorLeaveNoOlderStepToMixTheMap)
{
    struct Case {
        const char* name;
        int command;
        std::function<void(QDialog&)> answer;
    };
    const Case cases[] = {
        {"shift", mapedit::ID_MAP_SHIFT,
         [](QDialog& d) { d.findChild<QLineEdit*>("id1127")->setText("2"); }},
        {"mirror", mapedit::ID_MAP_MIRROR, [](QDialog&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(open());
        // An older step from before the command; the tile change made after it would show if that
        // step were undone.
        editor->PushUndo(true, "Draw Tiles");
        editor->document().map().setTile(0, 0, 5);
        ASSERT_TRUE(editor->Action(mapedit::ID_EDIT_UNDO)->isEnabled());
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            c.answer(d);
            d.findChild<QPushButton*>("id1")->click();
            return d.result();
        });
        console::Capture quiet;
        editor->OnCommand(c.command);
        const std::vector<uint16_t> after = tilesNow();
        const std::vector<uint16_t> zonesAfter = editor->document().map().zoneLayer;
        // After Shift or Mirror the undo stack is empty, so the older Draw Tiles snapshot can
        // never be laid over the moved map. A further Undo changes nothing.
        EXPECT_FALSE(editor->Action(mapedit::ID_EDIT_UNDO)->isEnabled());
        editor->OnCommand(mapedit::ID_EDIT_UNDO);
        EXPECT_EQ(tilesNow(), after);
        EXPECT_EQ(editor->document().map().zoneLayer, zonesAfter);
    }
}

TEST_F(MapCommandsTest, ClosingTheTabAsksAboutTheMapsUnsavedScript)
{
    struct Case {
        const char* name;
        Answer answer;
        bool closes;
        const char* onDisk;
    };
    // onDisk only says whether the file should end up empty. Yes writes the script; Cancel and No
    // leave the empty file as it was.
    const Case cases[] = {
        {"Cancel keeps the tab", Answer::Cancel, false, ""},
        {"No closes without saving", Answer::No, true, ""},
        {"Yes saves and closes", Answer::Yes, true, "#0100\r\n<END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        fixture->addMap("m0", "First", 4, 4);
        index = fixture->addMap("m1", "Cave map", W, H, tileOf, kEntities);
        ASSERT_TRUE(writeBytes(fixture->stage("m1.tsc"), std::string()));
        MapTabManager tabs;
        {
            console::Capture quiet;
            // The tab and its script editor are opened through the manager, so closing the tab
            // runs the manager's own questions.
            ASSERT_TRUE(tabs.OpenMap(index));
            tabs.editor(0)->OnCommand(mapedit::ID_MAP_EDIT_SCRIPT);
        }
        ScriptEditorDlg& script = tabs.editor(0)->scriptEditor();
        script.editor()->setPlainText("#0100\n<END");
        ScriptedUi ui;
        ui.answerMessage(c.answer, "Do you want to save your changes?");
        if (c.answer == Answer::Yes)   // the script's save has marked the map
            ui.answerMessage(Answer::No, "Save changes to the map \"m1\" before closing?");
        console::Capture quiet;
        // Closing the tab first asks about the unsaved script, and then, after Yes, about the map
        // that the script's save marked.
        tabs.OnEditorCommand(mapedit::ID_MAP_CLOSE_TAB);
        EXPECT_EQ(tabs.count(), c.closes ? 0 : 1);
        const std::string saved = readBytes(fixture->stage("m1.tsc"));
        // Only emptiness is compared, not the text.
        EXPECT_EQ(saved.empty(), std::string(c.onDisk).empty());
    }
}

TEST_F(MapCommandsTest, ARenameWhoseModFileCannotBeWrittenNamesTheFormTheModOpenedInAndWhy)
{
    struct Case {
        const char* what;
        // isRelease picks which mod file the mod's saves write: 0 writes dbg-mod.qvmod and 1
        // writes mod.qvmod.
        int isRelease;
        const char* file;   // the form the mod's saves write
    } cases[] = {{"full form", 0, "dbg-mod.qvmod"}, {"release form", 1, "mod.qvmod"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_TRUE(open());
        g_OpenMod.config.isRelease = c.isRelease;
        const std::string modFile = g_OpenMod.config.path + "/" + c.file;
        {
            tolva::console::Capture quiet;
            // Writes the mod file in that form, so that it exists and can be made read-only.
            ASSERT_TRUE(g_OpenMod.config.Save(false));
        }
        ASSERT_TRUE(fs::setReadOnly(modFile, true));
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            d.show();
            // The new name ends in the file's first letter: "renamedd" or "renamedm".
            d.findChild<QLineEdit*>("id1070")->setText(QString::fromStdString(std::string("renamed") + c.file[0]));
            d.findChild<QPushButton*>("id1")->click();
            return d.result();
        });
        ui.answerMessage(Answer::Ok, "Could not write to");
        tolva::console::Capture quiet;
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
        // Two prompts: the Map Properties dialog, then the write failure naming the file and the
        // reason.
        ASSERT_EQ(ui.prompts().size(), 2u);
        EXPECT_EQ(ui.prompts()[1].text.toStdString(),
                  std::string("Could not write to '") + c.file + "'.\n\n\"" + modFile + "\" is read-only.");
        // Puts back the write permission and the form, so that later cases start with a writable
        // mod file in full form.
        fs::setReadOnly(modFile, false);
        g_OpenMod.config.isRelease = 0;
    }
}
