// The map editor's tile and zone tools, the tileset picker, the zone panel and undo and
// redo, driven with real mouse events on a real editor offscreen and checked cell by cell.
#include "widgets/InputBoxDlg.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "mapedit/TolvaMapZoneInfo.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "platform/console.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/HostileMod.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {

// Stored tile numbers of the fixture tileset's indices (4 columns: index i is stored as
// i + (i div 4) * 12).
int stored(int index) { return index + (index / 4) * 12; }

// An event given to the widget itself, not through its window: only for what a real mouse
// cannot do through the window (a button held since before the map opened).
void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class MapToolsTest : public ::testing::Test {
protected:
    // Opens map `index` at zoom 1 in the given mode, with the mouse already moved once.
    TolvaMapEditDlg* open(int index, EditMode mode = EditMode::Map, bool arm = true, QSize viewSize = {400, 300})
    {
        editor = std::make_unique<TolvaMapEditDlg>();
        editor->resize(viewSize.width() + TolvaMapEditDlg::kViewLeft + 18, viewSize.height() + 4 + 18);
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        console::Capture quiet;
        if (!editor->LoadMap(r, index))
            return nullptr;
        if (!windowinput::showWindowOf(editor.get()))
            return nullptr;
        editor->OnCommand(ID_ZOOM_1);
        editor->setModeButton(mode);
        editor->OnCommand(mode == EditMode::Map ? IDC_MODE_MAP : mode == EditMode::Zones ? IDC_MODE_ZONES : IDC_MODE_ENTITIES);
        if (arm) {
            // Qt drops a move to where the mouse already is: a step beside it first.
            windowinput::move(view(), at({0, 0}) + QPoint(1, 1));
            move({0, 0});
        }
        return editor.get();
    }
    QWidget* view() const { return editor->view(); }
    static QPoint at(QPoint cell) { return {cell.x() * 16 + 8, cell.y() * 16 + 8}; }
    // The mouse through the editor's window, with the buttons pressed before held.
    void move(QPoint cell) { windowinput::move(view(), at(cell)); }
    void press(QPoint cell, Qt::MouseButton b = Qt::LeftButton) { windowinput::press(view(), at(cell), b); }
    void release(QPoint cell, Qt::MouseButton b = Qt::LeftButton) { windowinput::release(view(), at(cell), b); }
    // A press, moves through the cells, and the release at the last one.
    void drag(std::vector<QPoint> cells, Qt::MouseButton b = Qt::LeftButton)
    {
        press(cells.front(), b);
        for (size_t i = 1; i < cells.size(); ++i)
            move(cells[i]);
        release(cells.back(), b);
    }
    void click(QPoint cell) { drag({cell}); }
    void tool(Tool t) { editor->toolPanel()->CheckTool(t); }
    // Selects tileset cells in the picker with the mouse, from one corner to the other.
    void pick(QPoint from, QPoint to)
    {
        TileSelectDlg* p = editor->tilesetPicker();
        const int z = p->zoom();
        auto pt = [z](QPoint c) { return QPoint(c.x() * 16 * z + 3, c.y() * 16 * z + 3); };
        EXPECT_TRUE(p->isVisible());
        windowinput::press(p, pt(from));
        windowinput::move(p, pt(to));
        windowinput::release(p, pt(to));
    }
    int tile(int x, int y) const { return editor->document().map().getTile(x, y); }
    std::vector<uint16_t> tiles() const { return editor->document().map().tileLayer; }
    QString undoText() const { return editor->Action(ID_EDIT_UNDO)->text(); }
    QString redoText() const { return editor->Action(ID_EDIT_REDO)->text(); }
    std::string savedQvm()
    {
        editor->SetModified(true);
        EXPECT_TRUE(editor->SaveMap());
        return readBytes(fixture.stage(g_OpenMod.config.maps[0].file + std::string(".qvm")));
    }

    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<TolvaMapEditDlg> editor;
};

} // namespace

TEST_F(MapToolsTest, ADrawDragPaintsTheSelectionOncePerPressAndUndoesAsOneStep)
{
    fixture.addMap("m1", "A map", 12, 8);
    ASSERT_TRUE(open(0));
    pick({1, 1}, {1, 1});   // index 5
    EXPECT_EQ(editor->tilesetPicker()->firstTile(), 5);
    drag({{1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 3}});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool painted = (y == 2 && x >= 1 && x <= 3) || (y == 3 && (x == 4 || x == 5));
            ASSERT_EQ(tile(x, y), painted ? stored(5) : 0) << x << "," << y;
        }
    EXPECT_TRUE(editor->document().modified());
    EXPECT_EQ(undoText(), "Undo Draw Tiles (Ctrl+Z)");
    editor->Action(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(tiles(), std::vector<uint16_t>(96, 0));
    EXPECT_FALSE(editor->document().canUndo());
    EXPECT_EQ(undoText(), "Undo (Ctrl+Z)");
    EXPECT_FALSE(editor->Action(ID_EDIT_UNDO)->isEnabled());
}

TEST_F(MapToolsTest, NothingIsPaintedBeforeTheMouseMovedWithNoButtonHeld)
{
    fixture.addMap("m1", "A map", 12, 8);
    for (Tool t : {Tool::Draw, Tool::Fill, Tool::Rectangle, Tool::Replace}) {
        SCOPED_TRACE(int(t));
        ASSERT_TRUE(open(0, EditMode::Map, false));
        tool(t);
        pick({2, 0}, {2, 0});
        // A button held since before the map opened: the view hears moves with it held and
        // no free move (through the window Qt would first move the mouse to the press).
        const QPoint cells[] = {{1, 1}, {2, 1}, {3, 2}};
        sendMouse(view(), QEvent::MouseButtonPress, at(cells[0]), Qt::LeftButton, Qt::LeftButton);
        for (QPoint c : cells)
            sendMouse(view(), QEvent::MouseMove, at(c), Qt::NoButton, Qt::LeftButton);
        sendMouse(view(), QEvent::MouseButtonRelease, at(cells[2]), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(tiles(), std::vector<uint16_t>(96, 0));
        EXPECT_FALSE(editor->document().canUndo());
        // Once moved with no button, the same drag paints.
        move({0, 0});
        drag({{1, 1}, {2, 1}, {3, 2}});
        EXPECT_NE(tiles(), std::vector<uint16_t>(96, 0));
    }
}

TEST_F(MapToolsTest, FillsReplacesAndRectanglesAnchorTheirPatterns)
{
    // A 2 x 2 selection (indices 1, 2, 5, 6) laid over a map of tile 0 with a wall of tile 3.
    fixture.addMap("m1", "A map", 9, 6, [](int x, int y) { return x == 4 && y < 4 ? 3 : 0; });
    const int p00 = stored(1), p10 = stored(2), p01 = stored(5), p11 = stored(6);
    auto pattern = [&](int dx, int dy) {
        const int mx = ((dx % 2) + 2) % 2, my = ((dy % 2) + 2) % 2;
        return my == 0 ? (mx == 0 ? p00 : p10) : (mx == 0 ? p01 : p11);
    };
    struct Case {
        const char* name;
        Tool tool;
        std::vector<QPoint> drag;
        std::function<int(int x, int y, int old)> expect;
        const char* action;
    };
    const Case cases[] = {
        // The whole region of tile 0 (the wall stops nothing: it is open below), anchored at the click.
        {"fill", Tool::Fill, {{1, 3}}, [&](int x, int y, int old) { return old == 0 ? pattern(x - 1, y - 3) : old; },
         "Fill Tiles"},
        {"replace", Tool::Replace, {{7, 1}}, [&](int x, int y, int old) { return old == 0 ? pattern(x - 7, y - 1) : old; },
         "Replace Tiles"},
        // Dragged from bottom-right to top-left: anchored at the rectangle's top-left.
        {"rectangle", Tool::Rectangle, {{6, 4}, {5, 3}, {2, 1}},
         [&](int x, int y, int old) { return x >= 2 && x <= 6 && y >= 1 && y <= 4 ? pattern(x - 2, y - 1) : old; },
         "Block Fill Tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open(0));
        tool(c.tool);
        pick({1, 0}, {2, 1});
        const std::vector<uint16_t> before = tiles();
        const std::string before_file = readBytes(fixture.stage("m1.qvm"));
        drag(c.drag);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(tile(x, y), c.expect(x, y, before[size_t(y * 9 + x)])) << x << "," << y;
        EXPECT_EQ(undoText(), QStringLiteral("Undo %1 (Ctrl+Z)").arg(c.action));
        const std::vector<uint16_t> after = tiles();
        const std::string afterFile = savedQvm();
        editor->Action(ID_EDIT_UNDO)->trigger();
        EXPECT_EQ(redoText(), QStringLiteral("Redo %1 (Ctrl+Y)").arg(c.action));
        EXPECT_EQ(savedQvm(), before_file);
        editor->Action(ID_EDIT_REDO)->trigger();
        EXPECT_EQ(tiles(), after);
        EXPECT_EQ(savedQvm(), afterFile);
        // Put the file back for the next case.
        editor->Action(ID_EDIT_UNDO)->trigger();
        savedQvm();
    }
}

TEST_F(MapToolsTest, AFillStopsWherePatternEqualsTargetAndSkipsItsOwnFirstTile)
{
    fixture.addMap("m1", "A map", 6, 1, [](int, int) { return 1; });
    ASSERT_TRUE(open(0));
    tool(Tool::Fill);
    // Selection 0..1: the pattern puts tile 1 at every second cell, which stops the fill.
    pick({0, 0}, {1, 0});
    click({2, 0});
    const std::vector<uint16_t> expected{1, 1, 0, 1, 1, 1};
    EXPECT_EQ(tiles(), expected);
    // A fill on a tile equal to the selection's first tile does nothing and pushes nothing.
    ASSERT_TRUE(editor->document().canUndo());
    pick({1, 0}, {1, 0});
    const int steps = editor->document().undoRing().undoCur();
    click({0, 0});
    EXPECT_EQ(editor->document().undoRing().undoCur(), steps);
    EXPECT_EQ(tiles(), expected);
}

TEST_F(MapToolsTest, TheRightDragTakesABrushThatStampsVerbatimUntilThePickerIsClicked)
{
    fixture.addMap("m1", "A map", 50, 40, [](int x, int y) { return stored((x * 7 + y * 3) % 8); });
    ASSERT_TRUE(open(0, EditMode::Map, true, {50 * 16, 40 * 16}));
    const std::vector<uint16_t> original = tiles();
    // Right to left takes nothing.
    drag({{5, 4}, {3, 5}}, Qt::RightButton);
    EXPECT_FALSE(editor->tools().brush().active());
    drag({{3, 4}, {4, 5}, {5, 5}}, Qt::RightButton);
    ASSERT_TRUE(editor->tools().brush().active());
    EXPECT_EQ(editor->tools().brush().width(), 3);
    EXPECT_EQ(editor->tools().brush().height(), 2);
    click({10, 20});
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tile(10 + i % 3, 20 + i / 3), original[size_t((4 + i / 3) * 50 + 3 + i % 3)]) << i;
    // At the right edge the cells beyond the map are left out, not wrapped onto the next row.
    click({49, 30});
    EXPECT_EQ(tile(49, 30), original[size_t(4 * 50 + 3)]);
    EXPECT_EQ(tile(0, 31), original[size_t(31 * 50)]);
    EXPECT_EQ(tile(49, 31), original[size_t(5 * 50 + 3)]);

    // A brush of 40 x 30 cells: no fixed limit.
    drag({{0, 0}, {20, 15}, {39, 29}}, Qt::RightButton);
    ASSERT_EQ(editor->tools().brush().width() * editor->tools().brush().height(), 1200);
    const std::vector<uint16_t> source = tiles();
    click({10, 10});
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 50; ++x)
            ASSERT_EQ(tile(x, y), source[size_t((y - 10) * 50 + x - 10)]) << x << "," << y;

    // One click into the picker gives the draw tool back to the tileset selection.
    pick({3, 1}, {3, 1});
    move({0, 0});
    EXPECT_FALSE(editor->tools().brush().active());
    click({0, 39});
    EXPECT_EQ(tile(0, 39), stored(7));
}

TEST_F(MapToolsTest, ThePickerIsDisabledWhileAMapButtonIsHeld)
{
    fixture.addMap("m1", "A map", 12, 8);
    ASSERT_TRUE(open(0));
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        press({1, 1}, b);
        EXPECT_FALSE(editor->tilesetPicker()->isEnabled());
        release({1, 1}, b);
        EXPECT_TRUE(editor->tilesetPicker()->isEnabled());
    }
}

TEST_F(MapToolsTest, ZonesPaintByBrushAndFillAndTheRightButtonPicksTheZone)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0, EditMode::Zones));
    TolvaMapZoneInfo* zones = editor->zonePanel();
    ASSERT_FALSE(zones->isHidden());
    zones->OnAdd();
    zones->OnAdd();
    ASSERT_EQ(zones->list()->count(), 3);
    // Brush: zone line 2 along a drag.
    zones->SelectZone(2);
    drag({{1, 1}, {2, 1}, {3, 1}});
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(editor->document().map().getZone(x, 1), x >= 1 && x <= 3 ? 2 : 0) << x;
    EXPECT_EQ(undoText(), "Undo Set NetGroup Type (Ctrl+Z)");
    // Fill: the 4-connected region of zone 0 becomes zone 1; the painted line walls row 1
    // only partly, so everything but it is reached.
    zones->OnFill();
    zones->SelectZone(1);
    click({0, 4});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(editor->document().map().getZone(x, y), y == 1 && x >= 1 && x <= 3 ? 2 : 1) << x << "," << y;
    // A fill with the zone the cell already has still marks the map modified.
    editor->SetModified(false);
    click({0, 0});
    EXPECT_TRUE(editor->document().modified());
    // The right button selects the line of the cell's zone.
    drag({{2, 1}}, Qt::RightButton);
    EXPECT_EQ(zones->GetSelectedZone(), 2);
    // The zone step keeps the tile layer only: undo leaves the zones painted.
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(editor->document().map().getZone(2, 1), 2);
}

TEST_F(MapToolsTest, TheZonePanelListsAddsDeletesAndRenames)
{
    fixture.addMap("m1", "A map", 8, 5);
    TolvaMapZoneInfo empty(nullptr);
    ASSERT_EQ(empty.list()->count(), 1);
    EXPECT_EQ(empty.list()->item(0)->text(), "-- NO MAP --");
    for (int id : {1122, 1123, 1124})
        EXPECT_FALSE(empty.findChild<QPushButton*>(QStringLiteral("id%1").arg(id))->isEnabled()) << id;

    ASSERT_TRUE(open(0, EditMode::Zones));
    TolvaMapZoneInfo* zones = editor->zonePanel();
    auto button = [&](int id) { return zones->findChild<QPushButton*>(QStringLiteral("id%1").arg(id)); };
    editor->document().map().zones.clear();
    editor->document().map().findOrAddZone("Main");
    zones->RefreshList();
    editor->SetModified(false);
    button(1122)->click();
    EXPECT_TRUE(editor->document().modified());
    ASSERT_EQ(zones->list()->count(), 2);
    EXPECT_EQ(zones->list()->item(0)->text(), "0001: Main");
    EXPECT_EQ(zones->list()->item(1)->text(), "0002: New Zone # 1");
    EXPECT_EQ(zones->GetSelectedZone(), 1);
    button(1122)->click();
    zones->SelectZone(0);
    EXPECT_FALSE(button(1123)->isEnabled());
    zones->SelectZone(1);
    EXPECT_TRUE(button(1123)->isEnabled());
    // Deleting keeps the line index selected and renumbers the later zone's cells.
    editor->document().map().setZone(3, 3, 2);
    button(1123)->click();
    ASSERT_EQ(zones->list()->count(), 2);
    EXPECT_EQ(zones->GetSelectedZone(), 1);
    EXPECT_EQ(zones->list()->item(1)->text(), "0003: New Zone # 2");
    EXPECT_EQ(editor->document().map().getZone(3, 3), 1);
    // Deleting the last line selects the new last line.
    button(1123)->click();
    EXPECT_EQ(zones->GetSelectedZone(), 0);

    // Rename: the zone's name as default and cancel text, 1 to 255 characters.
    struct Case {
        QString typed;
        bool ok;
        QString expected;
    };
    const Case cases[] = {{"Caves", true, "0001: Caves"},
                          {QString(255, 'z'), true, "0001: " + QString(255, 'z')},
                          {QString(256, 'y'), true, "0001: " + QString(255, 'y')},
                          {"", false, "0001: " + QString(255, 'y')},
                          {"Other", false, "0001: " + QString(255, 'y')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.left(10).toStdString());
        ScriptedUi ui;
        const QString before = zones->list()->item(0)->text().mid(6);
        ui.answerDialog([&](QDialog& box) {
            box.show();
            auto* edit = box.findChild<QLineEdit*>(QStringLiteral("id1163"));
            auto* ok = box.findChild<QPushButton*>(QStringLiteral("id1235"));
            auto* cancel = box.findChild<QPushButton*>(QStringLiteral("id1236"));
            EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("id1238"))->text(), "Please insert a new name for this zone.");
            EXPECT_EQ(edit->text(), before);
            edit->selectAll();
            if (c.typed.isEmpty())
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, c.typed);
            if (c.typed.isEmpty()) {
                EXPECT_FALSE(ok->isEnabled());
            }
            (c.ok && ok->isEnabled() ? ok : cancel)->click();
            return box.result();
        });
        zones->SelectZone(0);
        editor->SetModified(false);
        button(1124)->click();
        EXPECT_EQ(zones->list()->item(0)->text(), c.expected);
        EXPECT_EQ(editor->document().modified(), c.ok);
    }
}

TEST_F(MapToolsTest, TheZoneLineReachedByTheMouseIsTheOneDeleteAndPaintingTake)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0, EditMode::Zones));
    TolvaMapZoneInfo* zones = editor->zonePanel();
    auto* remove = zones->findChild<QPushButton*>(QStringLiteral("id1123"));
    editor->document().map().zones.clear();
    for (const char* name : {"Main", "One", "Two", "Three"})
        editor->document().map().findOrAddZone(name);
    zones->RefreshList();
    zones->SelectZone(1);
    using windowinput::LineStep;
    // Orders the arrow keys never take, onto the map's own zone (which Delete spares) and off it.
    const LineStep steps[] = {{LineStep::Click, 3},      {LineStep::Click, 0}, {LineStep::Click, 2},
                              {LineStep::Drag, 0, 2},    {LineStep::Drag, 3, 0}, {LineStep::RightClick, 0},
                              {LineStep::Click, 2}};
    for (const LineStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " to " << step.row);
        windowinput::reachLine(zones->list(), step);
        ASSERT_EQ(zones->list()->row(zones->list()->selectedItems().value(0)), step.row);
        EXPECT_EQ(zones->GetSelectedZone(), step.row);
        EXPECT_EQ(remove->isEnabled(), step.row != 0);
    }
    // The brush paints the zone clicked last, and Delete removes that one.
    press({4, 2});
    release({4, 2});
    EXPECT_EQ(editor->document().map().getZone(4, 2), 2);
    windowinput::clickLine(zones->list(), 1);
    remove->click();
    ASSERT_EQ(zones->list()->count(), 3);
    EXPECT_EQ(zones->list()->item(0)->text(), "0001: Main");
    EXPECT_EQ(zones->list()->item(1)->text(), "0003: Two");
    EXPECT_EQ(zones->list()->item(2)->text(), "0004: Three");
}

TEST_F(MapToolsTest, ThePickerSelectsFramesAndPreviews)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0));
    TileSelectDlg* p = editor->tilesetPicker();
    EXPECT_EQ(p->zoom(), 2);
    EXPECT_EQ(p->size(), QSize(4 * 32, 2 * 32));
    // A drag from bottom-right to top-left: the first tile names the top-left cell at once.
    const int clicks = p->clickCount();
    windowinput::press(p, {3 * 32 + 5, 1 * 32 + 5});
    windowinput::move(p, {1 * 32 + 5, 0 * 32 + 5});
    EXPECT_EQ(p->firstTile(), 1);
    EXPECT_EQ(p->windowTitle(), "Tileset - index 1");
    windowinput::release(p, {1 * 32 + 5, 5});
    EXPECT_EQ(std::tuple(p->selectionStart(), p->selectionEnd()), std::tuple(QPoint(1, 0), QPoint(3, 1)));
    EXPECT_EQ(p->clickCount(), clicks + 1);
    // The green frame from (1 * 16 - 1) * 2 to (3 * 16 + 17) * 2, exclusive.
    const gfx::Bitmap c = p->canvas();
    EXPECT_EQ(c.pixel(30, 40), gfx::rgb(0, 255, 0));
    // The preview: a 48 x 32 selection centred in a 48 x 48 magenta square, stretched over
    // the 64 x 64 frame (its dots (10, 1), (10, 45) and (10, 10) at (13, 2), (13, 60), (13, 13)).
    const QImage pv = editor->toolPanel()->previewImage();
    ASSERT_EQ(pv.size(), QSize(64, 64));
    const auto dot = [&pv](int x, int y) {
        const QRgb c = pv.pixel(x, y);
        return gfx::rgb(qRed(c), qGreen(c), qBlue(c));
    };
    EXPECT_EQ(dot(13, 2), gfx::rgb(255, 0, 255));
    EXPECT_EQ(dot(13, 60), gfx::rgb(255, 0, 255));
    EXPECT_EQ(dot(13, 13), MapEditFixture::tileColour(1));
    // Hovering where the tileset has no tile: the bare title.
    editor->document().map().tileset.tileCount = 6;
    windowinput::move(p, {3 * 32 + 5, 32 + 5});
    EXPECT_EQ(p->windowTitle(), "Tileset");
    editor->document().map().tileset.tileCount = 8;
    // Enter and Escape do nothing; closing hides it.
    p->show();
    QTest::keyClick(p, Qt::Key_Escape);
    QTest::keyClick(p, Qt::Key_Return);
    EXPECT_TRUE(p->isVisible());
    p->close();
    EXPECT_FALSE(p->isVisible());
    editor->toolPanel()->findChild<QPushButton*>(QStringLiteral("id1122"))->click();
    EXPECT_TRUE(p->isVisible());
}

TEST_F(MapToolsTest, ThePickersTileTypeOverlayFollowsTheOpacity)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0));
    // An icon sheet of one opaque colour, 32 bits with alpha: every tile type's icon is it.
    const TolvaBitMap savedIcons = g_TileTypeIcons;
    const gfx::Color icon = gfx::rgb(250, 10, 200);
    gfx::Bitmap sheet(256, 256, 32);
    sheet.setHasAlpha(true);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            sheet.setPixel(x, y, icon);   // opaque
    g_TileTypeIcons.bitmap() = sheet;
    TileSelectDlg* p = editor->tilesetPicker();
    // "Tile Types" lays the icons over the picker.
    editor->findChild<QCheckBox*>(QStringLiteral("id%1").arg(IDC_SHOW_TILE_TYPES))->setChecked(true);
    ASSERT_TRUE(p->showTileTypes());
    const QPoint inTile(2 * 32 + 20, 1 * 32 + 20);   // tile 6, away from its black dot and the frame
    const struct {
        int opacity;
        gfx::Color want;
    } cases[] = {{0, MapEditFixture::tileColour(6)}, {255, icon}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        g_Options.tileTypeOpacity = c.opacity;
        p->Draw();
        EXPECT_EQ(p->canvas().pixel(inTile.x(), inTile.y()), c.want);
    }
    // Between the two: neither.
    g_Options.tileTypeOpacity = 128;
    p->Draw();
    const gfx::Color half = p->canvas().pixel(inTile.x(), inTile.y());
    EXPECT_NE(half, icon);
    EXPECT_NE(half, MapEditFixture::tileColour(6));
    // Unticked, the tileset alone.
    editor->findChild<QCheckBox*>(QStringLiteral("id%1").arg(IDC_SHOW_TILE_TYPES))->setChecked(false);
    EXPECT_EQ(p->canvas().pixel(inTile.x(), inTile.y()), MapEditFixture::tileColour(6));
    g_TileTypeIcons = savedIcons;
}

TEST_F(MapToolsTest, ThePickersWheelZoomsOnlyWithTheOption)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0));
    TileSelectDlg* p = editor->tilesetPicker();
    ASSERT_EQ(p->zoom(), 2);
    const QPoint at(20, 20);
    g_Options.wheelZooms = false;
    windowinput::wheel(p, at, -120);
    EXPECT_EQ(p->zoom(), 2);
    g_Options.wheelZooms = true;
    windowinput::wheel(p, at, -120);   // towards the user: zoom 1
    EXPECT_EQ(p->zoom(), 1);
    EXPECT_EQ(p->size(), QSize(4 * 16, 2 * 16));
    windowinput::wheel(p, at, -120);
    EXPECT_EQ(p->zoom(), 1);
    windowinput::wheel(p, at, 120);    // away: zoom 2
    EXPECT_EQ(p->zoom(), 2);
    EXPECT_EQ(p->size(), QSize(4 * 32, 2 * 32));
    // At zoom 2 a click picks the cell under it at that zoom.
    windowinput::click(p, {3 * 32 + 5, 32 + 5});
    EXPECT_EQ(p->firstTile(), 7);
}

TEST_F(MapToolsTest, ThePickerCountsClicksBelowAnIncompleteLastRow)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0));
    TileSelectDlg* p = editor->tilesetPicker();
    editor->document().map().tileset.tileCount = 6;   // the second row holds two tiles
    pick({1, 0}, {1, 0});
    const int clicks = p->clickCount();
    windowinput::click(p, {3 * 32 + 5, 32 + 5});
    EXPECT_EQ(p->clickCount(), clicks + 1);
    EXPECT_EQ(std::tuple(p->selectionStart(), p->firstTile()), std::tuple(QPoint(1, 0), 1));
}

TEST_F(MapToolsTest, ATilesetWithoutAWholeTilePaintsNothing)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0));
    gfx::Bitmap tiny(8, 8, 32);
    ASSERT_TRUE(tiny.savePng(fixture.stage("PrtTiny.png")));
    {
        console::Capture quiet;
        editor->document().map().tileset.Load(fixture.modPath, "Tiny");
    }
    editor->tilesetPicker()->SetTileset(&editor->document().map().tileset);
    pick({0, 0}, {0, 0});
    for (Tool t : {Tool::Draw, Tool::Fill, Tool::Rectangle, Tool::Replace}) {
        tool(t);
        drag({{1, 1}, {2, 2}});
    }
    EXPECT_EQ(tiles(), std::vector<uint16_t>(40, 0));
}

TEST_F(MapToolsTest, UndoIsIgnoredWhileAnEntityIsGrabbed)
{
    MapEntity entity{};
    entity.x = 5;
    entity.y = 3;
    fixture.addMap("m1", "A map", 8, 5, {}, {entity});
    ASSERT_TRUE(open(0));
    click({1, 1});
    ASSERT_EQ(tile(1, 1), 0);   // tile 0 on tile 0: no change, but one step pushed
    pick({2, 0}, {2, 0});
    click({1, 1});
    // The entity picked in Edit Entities, then pressed on and held: grabbed.
    editor->setModeButton(EditMode::Entities);
    editor->OnCommand(IDC_MODE_ENTITIES);
    click({5, 3});
    ASSERT_EQ(editor->document().selectedEntity(), 0);
    press({5, 3});
    ASSERT_TRUE(editor->tools().entityDrag().grabbed());
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(tile(1, 1), 2);
    release({5, 3});
    ASSERT_FALSE(editor->tools().entityDrag().grabbed());
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(tile(1, 1), 0);
    // Undo, undo, a new edit: redo is gone.
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    editor->setModeButton(EditMode::Map);
    editor->OnCommand(IDC_MODE_MAP);
    click({3, 3});
    EXPECT_FALSE(editor->document().canRedo());
    EXPECT_EQ(redoText(), "Redo (Ctrl+Y)");
}

TEST_F(MapToolsTest, AnEditRedrawsOnlyTheCellsItChanged)
{
    fixture.addMap("m1", "A map", 40, 30);
    ASSERT_TRUE(open(0));
    editor->Redraw(false);
    const int64_t blocks = editor->layers().blocksDrawn();
    pick({1, 0}, {1, 0});   // index 1: attribute 1, drawn in the back-tiles layer
    click({2, 2});
    tool(Tool::Fill);
    pick({2, 0}, {2, 0});
    click({5, 5});
    EXPECT_EQ(editor->layers().blocksDrawn(), blocks);
    EXPECT_EQ(gfx::Color(editor->layers().dot(LAYER_BACK_TILES, 2 * 16 + 8, 2 * 16 + 8) & 0xFFFFFF),
              gfx::rgb(gfx::blueOf(MapEditFixture::tileColour(1)), gfx::greenOf(MapEditFixture::tileColour(1)),
                       gfx::redOf(MapEditFixture::tileColour(1))));
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(editor->layers().blocksDrawn(), blocks);
}

TEST_F(MapToolsTest, AFillOfAWholeLargeMapNeedsNoDeepStack)
{
    fixture.addMap("big", "Big", 999, 999, [](int, int) { return 3; });
    ASSERT_TRUE(open(0));
    tool(Tool::Fill);
    pick({1, 0}, {1, 0});
    click({10, 10});
    const std::vector<uint16_t>& layer = editor->document().map().tileLayer;
    EXPECT_EQ(std::count(layer.begin(), layer.end(), uint16_t(stored(1))), 999 * 999);
    editor->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(std::count(layer.begin(), layer.end(), uint16_t(3)), 999 * 999);
}

namespace {

TEST_F(MapToolsTest, AReleaseWithoutAMoveInEditZonesPicksTheEntityAndTheGroupBoxNamesIt)
{
    fixture.addMap("m1", "A map", 12, 8);
    ASSERT_TRUE(open(0, EditMode::Zones));
    const int index = editor->document().map().addEntityAt(3, 2, 0, 0, 0, 0);
    editor->Redraw(true);
    auto* group = editor->findChild<QGroupBox*>(QStringLiteral("id%1").arg(IDC_INFO_GROUP));
    EXPECT_EQ(group->title(), QStringLiteral("Zones"));
    click({3, 2});
    EXPECT_EQ(editor->document().selectedEntity(), index);
    EXPECT_EQ(editor->entityPanel()->m_EntityIndex, index);
    EXPECT_EQ(group->title(), QStringLiteral("Entity - %1").arg(index));
    // A click beside it clears the panel, and the title says so in this mode too.
    click({7, 6});
    EXPECT_EQ(editor->document().selectedEntity(), -1);
    EXPECT_EQ(group->title(), QStringLiteral("Entity - "));
}

TEST_F(MapToolsTest, EntityModePicksOnReleaseAndDragsTheGrabbedEntity)
{
    fixture.addMap("m1", "A map", 12, 8);
    ASSERT_TRUE(open(0, EditMode::Entities));
    const int first = editor->document().map().addEntityAt(2, 3, 0, 0, 0, 0);
    const int second = editor->document().map().addEntityAt(6, 4, 0, 0, 0, 0);
    editor->Redraw(true);

    // A click on an entity's cell picks it.
    click({6, 4});
    EXPECT_EQ(editor->document().selectedEntity(), second);
    click({2, 3});
    EXPECT_EQ(editor->document().selectedEntity(), first);

    // A press on the picked entity grabs it; the drag moves it cell by cell as one step.
    drag({{2, 3}, {3, 3}, {4, 5}});
    EXPECT_EQ(editor->document().map().entities[size_t(first)].x, 4);
    EXPECT_EQ(editor->document().map().entities[size_t(first)].y, 5);
    EXPECT_EQ(editor->document().selectedEntity(), first);
    editor->OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(editor->document().map().entities[size_t(first)].x, 2);
    EXPECT_EQ(editor->document().map().entities[size_t(first)].y, 3);

    // A drag that does not start on the picked entity moves nothing.
    drag({{6, 4}, {7, 4}});
    EXPECT_EQ(editor->document().map().entities[size_t(second)].x, 6);
}

} // namespace

TEST_F(MapToolsTest, ASecondClickOnACheckedRadioButtonKeepsItsSetAsItWas)
{
    // Each set of radio buttons of the editor, its button clicked twice through the window;
    // the mode buttons lie above the tool and zone panels' buttons in one column.
    const struct {
        const char* name;
        EditMode mode;   // the mode whose panel shows the set
        std::vector<int> set;
        int clicked;
    } cases[] = {
        {"mode Edit Map", EditMode::Entities, {IDC_MODE_ENTITIES, IDC_MODE_MAP, IDC_MODE_ZONES}, IDC_MODE_MAP},
        {"mode Edit Entities", EditMode::Entities, {IDC_MODE_ENTITIES, IDC_MODE_MAP, IDC_MODE_ZONES}, IDC_MODE_ENTITIES},
        {"mode Edit Zones", EditMode::Zones, {IDC_MODE_ENTITIES, IDC_MODE_MAP, IDC_MODE_ZONES}, IDC_MODE_ZONES},
        {"tool Fill", EditMode::Map, {IDC_TOOL_DRAW, IDC_TOOL_FILL, IDC_TOOL_RECTANGLE, IDC_TOOL_REPLACE}, IDC_TOOL_FILL},
        {"zone Brush", EditMode::Zones, {IDC_ZONE_BRUSH, IDC_ZONE_FILL}, IDC_ZONE_BRUSH},
    };
    fixture.addMap("m1", "A map", 12, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open(0, c.mode, false));
        auto* button = editor->findChild<QRadioButton*>(QStringLiteral("id%1").arg(c.clicked));
        ASSERT_TRUE(button && button->isVisible());
        for (int i = 0; i < 2; ++i)
            windowinput::click(button, QPoint(6, button->height() / 2));
        for (int id : c.set)
            EXPECT_EQ(editor->findChild<QRadioButton*>(QStringLiteral("id%1").arg(id))->isChecked(), id == c.clicked)
                << id;
    }
    // After two clicks on "Edit Map" the editor is in Edit Map, with its panel, picker and tools.
    ASSERT_TRUE(open(0, EditMode::Entities, false));
    auto* editMap = editor->findChild<QRadioButton*>(QStringLiteral("id%1").arg(IDC_MODE_MAP));
    windowinput::click(editMap, QPoint(6, editMap->height() / 2));
    windowinput::click(editMap, QPoint(6, editMap->height() / 2));
    EXPECT_EQ(editor->editMode(), EditMode::Map);
    EXPECT_TRUE(editor->toolPanel()->isVisible());
    EXPECT_FALSE(editor->entityPanel()->isVisible());
    EXPECT_TRUE(editor->tilesetPicker()->isVisible());
    EXPECT_EQ(editor->toolPanel()->CheckedTool(), Tool::Draw);
    windowinput::move(view(), at({0, 0}) + QPoint(1, 1));
    move({0, 0});
    pick({2, 0}, {2, 0});
    click({3, 4});
    EXPECT_EQ(tile(3, 4), stored(2));
}

TEST_F(MapToolsTest, AnUndoInEditMapLeavesTheInfoTitle)
{
    fixture.addMap("m1", "A map", 12, 8);
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "an entity selected" : "no entity selected");
        ASSERT_TRUE(open(0, EditMode::Entities));
        editor->document().map().addEntityAt(1, 1, 0, 0, 0, 0);
        editor->Redraw(true);
        if (selected)
            click({1, 1});
        ASSERT_EQ(editor->document().selectedEntity(), selected ? 0 : -1);
        auto* editMap = editor->findChild<QRadioButton*>(QStringLiteral("id%1").arg(IDC_MODE_MAP));
        windowinput::click(editMap, QPoint(6, editMap->height() / 2));
        auto* group = editor->findChild<QGroupBox*>(QStringLiteral("id%1").arg(IDC_INFO_GROUP));
        EXPECT_EQ(group->title(), QStringLiteral("Info"));
        move({4, 4});
        click({4, 4});
        ASSERT_TRUE(editor->document().canUndo());
        editor->Action(ID_EDIT_UNDO)->trigger();
        EXPECT_EQ(group->title(), QStringLiteral("Info"));
        editor->Action(ID_EDIT_REDO)->trigger();
        EXPECT_EQ(group->title(), QStringLiteral("Info"));
        // Back in Edit Entities the box names the selected entity again.
        auto* entities = editor->findChild<QRadioButton*>(QStringLiteral("id%1").arg(IDC_MODE_ENTITIES));
        windowinput::click(entities, QPoint(6, entities->height() / 2));
        EXPECT_EQ(group->title(), selected ? QStringLiteral("Entity - 0") : QStringLiteral("Entity - "));
    }
}

namespace {

// The picker's canvas as it was drawn before it painted only what is shown: the whole
// tileset drawn onto black, the icons laid over it, stretched by the zoom, the green frame.
gfx::Bitmap wholeCanvas(TolvaTileset& tileset, int zoom, bool types, QRect sel)
{
    const int T = 16, pw = tileset.picture.GetWidth(), ph = tileset.picture.GetHeight();
    gfx::Bitmap sheet(pw, ph, 32);
    tileset.picture.Draw(0, 0, pw, ph, sheet, 0, 0, true);
    if (types) {
        gfx::Bitmap icons(pw, ph, 32);
        const int cols = pw / T, rows = tileset.tileCount / cols;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                tileset.DrawTileType(TolvaTileset::IndexFromStored(j * 16 + i, cols), i * T, j * T, icons, true);
        if (g_TileTypeIcons.GetBPP() == 32)
            gfx::blend(sheet, sheet.rect(), icons, icons.rect(), g_Options.tileTypeOpacity, true);
        else
            gfx::copyKeyed(sheet, 0, 0, icons, icons.rect(), gfx::kKeyBlack);
    }
    gfx::Bitmap canvas(pw * zoom, ph * zoom, 32);
    gfx::stretch(canvas, canvas.rect(), sheet, sheet.rect());
    gfx::frameRect(canvas,
                   gfx::Rect::fromEdges((sel.left() * T - 1) * zoom, (sel.top() * T - 1) * zoom,
                                        (sel.right() * T + 17) * zoom, (sel.bottom() * T + 17) * zoom),
                   gfx::rgb(0, 0xFF, 0));
    return canvas;
}

// The preview as it was made before: the selection centred in a magenta square as large as
// its longest side, the square stretched by QPainter over the 64 x 64 frame.
QImage wholePreview(TolvaTileset& tileset, QRect sel)
{
    const int x0 = sel.left() * 16, y0 = sel.top() * 16, w = sel.width() * 16, h = sel.height() * 16;
    const int side = std::max(w, h);
    gfx::Bitmap square(side, side, 32);
    gfx::fillRect(square, square.rect(), gfx::rgb(255, 0, 255));
    gfx::copy(square, side / 2 - w / 2, side / 2 - h / 2, tileset.picture.bitmap(), {x0, y0, w, h});
    QImage frame(64, 64, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.drawImage(QRect(0, 0, 64, 64), square.displayImage());
    return frame;
}

// The first dot where the two differ in colour, as "x,y"; empty when none does.
std::string firstDifference(const QImage& shown, const gfx::Bitmap& want)
{
    if (shown.size() != QSize(want.width(), want.height()))
        return "size";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            if (gfx::rgb(qRed(c), qGreen(c), qBlue(c)) != want.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}
std::string firstDifference(const QImage& shown, const QImage& want)
{
    if (shown.size() != want.size())
        return "size";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFFu) != (want.pixel(x, y) & 0xFFFFFFu))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

// A 32-bit tileset of the given size saved in the stage folder as "Prt<name>.png", every
// dot its own colour, loaded into the editor's map and its picker.
void loadDottedTileset(MapEditFixture& fixture, TolvaMapEditDlg* editor, const std::string& name, int w, int h)
{
    gfx::Bitmap dots(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dots.setPixel(x, y, gfx::rgb(x * 7, y * 5, (x + y) * 3));
    ASSERT_TRUE(dots.savePng(fixture.stage("Prt" + name + ".png")));
    {
        console::Capture quiet;
        editor->document().map().tileset.Load(fixture.modPath, name);
    }
    ASSERT_EQ(editor->document().map().tileset.picture.GetWidth(), w);
    editor->tilesetPicker()->SetTileset(&editor->document().map().tileset);
    QApplication::processEvents();
}

} // namespace

// What the picker and the tool panel's preview show, after each selection made with the
// mouse and each zoom and Tile Types change, is dot for dot what the whole-canvas drawing
// showed: on the map's tileset and on one of 16 x 16 tiles whose every dot differs.
TEST_F(MapToolsTest, ThePickerAndPreviewShowWhatTheWholeCanvasDrawingShowed)
{
    fixture.addMap("m1", "A map", 8, 5);
    ASSERT_TRUE(open(0));
    TileSelectDlg* p = editor->tilesetPicker();
    QCheckBox* types = editor->findChild<QCheckBox*>(QStringLiteral("id%1").arg(IDC_SHOW_TILE_TYPES));
    g_Options.wheelZooms = true;
    const struct {
        int tilesetSide;   // 0: the map's own tileset of 4 x 2 tiles
        std::vector<QRect> selections;
    } cases[] = {
        {0, {{0, 0, 1, 1}, {1, 0, 3, 2}, {0, 0, 4, 2}, {2, 1, 1, 1}, {0, 0, 1, 2}, {3, 0, 1, 2}}},
        {256, {{0, 0, 16, 16}, {0, 0, 8, 8}, {3, 2, 10, 3}, {0, 0, 16, 1}, {15, 0, 1, 16}, {5, 5, 3, 7}, {1, 1, 11, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tilesetSide);
        if (c.tilesetSide)
            loadDottedTileset(fixture, editor.get(), "Dots", c.tilesetSide, c.tilesetSide);
        for (const bool shown : {false, true}) {
            if (types->isChecked() != shown)
                types->click();
            for (const int zoom : {2, 1}) {
                if (p->zoom() != zoom)
                    windowinput::wheel(p, {5, 5}, zoom == 2 ? 120 : -120);
                ASSERT_EQ(p->zoom(), zoom);
                for (const QRect& sel : c.selections) {
                    SCOPED_TRACE(testing::Message() << "types " << shown << " zoom " << zoom << " selection "
                                                    << sel.x() << "," << sel.y() << " " << sel.width() << "x"
                                                    << sel.height());
                    pick(sel.bottomRight(), sel.topLeft());
                    QApplication::processEvents();
                    // What the window system was given, the frames repainted alone.
                    const QImage screen = p->screen()->grabWindow(p->winId()).toImage();
                    const gfx::Bitmap want = wholeCanvas(editor->document().map().tileset, zoom, shown, sel);
                    EXPECT_EQ(firstDifference(screen, want), "");
                    EXPECT_EQ(firstDifference(p->grab().toImage(), want), "");
                    const QImage frame = editor->toolPanel()->previewFrame()->grab().toImage();
                    EXPECT_EQ(firstDifference(frame, wholePreview(editor->document().map().tileset, sel)), "");
                }
            }
        }
    }
}

// On a tileset of 2048 x 2048 dots (16 MiB), selecting the whole sheet, zooming to 2 and
// showing the tile types holds little beside the picker's own window: no whole-tileset
// sheet, icon layer, zoomed canvas or preview square.
TEST_F(MapToolsTest, ThePickerOnALargeTilesetHoldsNoWholeCopyOfIt)
{
    fixture.addMap("m1", "A map", 8, 5);
    g_Options.defaultTilesetZoom = 1;
    g_Options.wheelZooms = true;
    ASSERT_TRUE(open(0));
    TileSelectDlg* p = editor->tilesetPicker();
    constexpr int kSide = 2048;
    loadDottedTileset(fixture, editor.get(), "Large", kSide, kSide);
    ASSERT_EQ(p->zoom(), 1);
    ASSERT_TRUE(p->isVisible());
    // The picker painted at zoom 1 and the map view drawn with the new tileset before the
    // count: neither is what the picker holds beside its window.
    editor->Redraw(false);
    QApplication::processEvents();
    uint64_t growth = 0;
    {
        PeakMemoryGrowth peak;
        pick({kSide / 16 - 1, kSide / 16 - 1}, {0, 0});
        QApplication::processEvents();
        windowinput::wheel(p, {5, 5}, 120);
        QApplication::processEvents();
        editor->findChild<QCheckBox*>(QStringLiteral("id%1").arg(IDC_SHOW_TILE_TYPES))->click();
        QApplication::processEvents();
        growth = peak.bytes();
    }
    ASSERT_EQ(p->zoom(), 2);
    ASSERT_EQ(p->SelectionWidth() * p->SelectionHeight(), (kSide / 16) * (kSide / 16));
    // The window at zoom 2 is what is on the screen (its dots at 32 bits, 64 MiB). Beside it:
    // the window at zoom 1 it replaced (16 MiB, which the allocator may still hold) and a few
    // MiB. Each whole copy of the tileset would add 16 MiB, the zoomed canvas 64.
    const uint64_t window = uint64_t(p->width()) * uint64_t(p->height()) * 4;
    ASSERT_EQ(window, uint64_t(kSide) * kSide * 16);
    EXPECT_LT(growth, window + window / 4 + (8ull << 20))
        << "the peak grew by " << (growth >> 20) << " MiB beside a window of " << (window >> 20) << " MiB";
    // And it was painted: the window system holds the picker's picture, icons laid over.
    const QImage screen = p->screen()->grabWindow(p->winId()).toImage();
    const gfx::Bitmap painted = p->canvas();
    for (const QPoint at : {QPoint(3001, 1234), QPoint(4095, 4095), QPoint(77, 3999)}) {
        const QRgb c = screen.pixel(at);
        EXPECT_EQ(gfx::rgb(qRed(c), qGreen(c), qBlue(c)), painted.pixel(at.x(), at.y())) << at.x() << "," << at.y();
        EXPECT_NE(painted.pixel(at.x(), at.y()), 0u);
    }
}

// A drag belongs to the tool its press went to, until its release: the mode switched while
// the button is held hands neither the moves nor the release to another tool.
TEST_F(MapToolsTest, ADragKeepsItsToolWhenTheModeChangesBeforeItsRelease)
{
    auto mode = [this](EditMode m) {
        editor->setModeButton(m);
        editor->OnCommand(m == EditMode::Map     ? IDC_MODE_MAP
                          : m == EditMode::Zones ? IDC_MODE_ZONES
                                                 : IDC_MODE_ENTITIES);
    };
    auto entityAt = [this](int x, int y) {
        const MapEntity& e = editor->document().map().entities[0];
        return e.x == x && e.y == y;
    };
    struct Case {
        const char* name;
        Tool tool;
        EditMode pressMode;   // Edit Map is where the selection was picked
        std::vector<QPoint> before;
        EditMode releaseMode;
        std::vector<QPoint> after;   // moves, then the release at the last
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the entity drag into Edit Map", Tool::Draw, EditMode::Entities, {{1, 1}, {2, 1}}, EditMode::Map,
         {{3, 1}, {3, 2}},
         [&] {
             EXPECT_TRUE(entityAt(3, 2));
             EXPECT_EQ(tiles(), std::vector<uint16_t>(40, 0));   // nothing painted on the way
             EXPECT_FALSE(editor->tools().entityDrag().moved());
             // The next drag is a step of its own: one undo takes back that drag only.
             mode(EditMode::Entities);
             drag({{3, 2}, {5, 2}});
             ASSERT_TRUE(entityAt(5, 2));
             editor->OnCommand(mapedit::ID_EDIT_UNDO);
             EXPECT_TRUE(entityAt(3, 2));
         }},
        {"the rectangle into Edit Entities", Tool::Rectangle, EditMode::Map, {{0, 0}, {2, 2}}, EditMode::Entities,
         {{1, 1}},
         [&] {
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 8; ++x)
                     ASSERT_EQ(tile(x, y), x <= 1 && y <= 1 ? stored(2) : 0) << x << "," << y;
             EXPECT_EQ(undoText(), "Undo Block Fill Tiles (Ctrl+Z)");
             EXPECT_EQ(editor->document().selectedEntity(), -1);   // the release picked nothing
         }},
        {"the draw into Edit Zones", Tool::Draw, EditMode::Map, {{0, 0}, {1, 0}}, EditMode::Zones, {{2, 0}, {3, 0}},
         [&] {
             for (int x = 0; x < 8; ++x)
                 EXPECT_EQ(tile(x, 0), x <= 3 ? stored(2) : 0) << x;
             EXPECT_EQ(editor->document().map().zoneLayer, std::vector<uint16_t>(40, 0));
             EXPECT_EQ(undoText(), "Undo Draw Tiles (Ctrl+Z)");
             EXPECT_EQ(editor->document().selectedEntity(), -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapEntity entity{};
        entity.x = 1;
        entity.y = 1;
        fixture.addMap("m1", "A map", 8, 5, {}, {entity});
        ASSERT_TRUE(open(0));
        tool(c.tool);
        pick({2, 0}, {2, 0});
        if (c.pressMode == EditMode::Entities) {
            mode(EditMode::Entities);
            click({1, 1});
            ASSERT_EQ(editor->document().selectedEntity(), 0);
        }
        press(c.before.front());
        for (size_t i = 1; i < c.before.size(); ++i)
            move(c.before[i]);
        mode(c.releaseMode);
        for (QPoint cell : c.after)
            move(cell);
        release(c.after.back());
        c.check();
    }
}

// A release the view hears without its press (the press went to a window that closed, or
// came before the map was there) ends nothing and acts nowhere.
TEST_F(MapToolsTest, AReleaseWithoutItsPressDoesNothing)
{
    MapEntity entity{};
    entity.x = 3;
    entity.y = 2;
    fixture.addMap("m1", "A map", 8, 5, [](int x, int) { return x < 4 ? 0 : 1; }, {entity});
    const struct {
        const char* name;
        EditMode mode;
        Tool tool;
        Qt::MouseButton button;
    } cases[] = {
        {"fill", EditMode::Map, Tool::Fill, Qt::LeftButton},
        {"rectangle", EditMode::Map, Tool::Rectangle, Qt::LeftButton},
        {"replace", EditMode::Map, Tool::Replace, Qt::LeftButton},
        {"entity pick", EditMode::Entities, Tool::Draw, Qt::LeftButton},
        {"zone tool's pick", EditMode::Zones, Tool::Draw, Qt::LeftButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open(0, EditMode::Map));
        tool(c.tool);
        pick({2, 0}, {2, 0});
        if (c.mode != EditMode::Map) {
            editor->setModeButton(c.mode);
            editor->OnCommand(c.mode == EditMode::Zones ? IDC_MODE_ZONES : IDC_MODE_ENTITIES);
        }
        const std::vector<uint16_t> before = tiles();
        move({3, 2});
        sendMouse(view(), QEvent::MouseButtonRelease, at({3, 2}), c.button, Qt::NoButton);
        EXPECT_EQ(tiles(), before);
        EXPECT_FALSE(editor->document().canUndo());
        EXPECT_FALSE(editor->document().modified());
        EXPECT_EQ(editor->document().selectedEntity(), -1);
        EXPECT_FALSE(editor->tools().brush().active());
    }
}

// The hover frame spans from where a rectangle's press began only while that press lasts,
// also when it was released off the map.
TEST_F(MapToolsTest, TheRectangleFrameEndsWithItsReleaseOnOrOffTheMap)
{
    fixture.addMap("m1", "A map", 8, 5);
    for (QPoint end : {QPoint(6, 4), QPoint(12, 8)}) {
        SCOPED_TRACE(testing::Message() << end.x() << "," << end.y());
        ASSERT_TRUE(open(0));   // a view of 25 x 18 cells over the 8 x 5 map
        tool(Tool::Rectangle);
        press({1, 1});
        move(end);
        EXPECT_EQ(editor->tools().frameCells(), QRect(QPoint(1, 1), end));
        release(end);
        move({5, 3});
        EXPECT_EQ(editor->tools().frameCells(), QRect(5, 3, 1, 1));
    }
}
