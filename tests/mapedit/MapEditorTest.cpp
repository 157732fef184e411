// The map editor window: loading, its defaults and errors, zoom, scrolling (and what a page
// step shows), saving and the modes, as a real widget offscreen.
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapView.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/MapCompiler.h"
#include "model/MapFileFormats.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;
using mapedit::ScrollCode;

namespace {
class MapEditorTest : public ::testing::Test {
protected:
    // An editor whose view is exactly view.width() x view.height() dots, with map index
    // loaded; null when the load failed.
    TolvaMapEditDlg* open(int index, QSize view = {400, 300})
    {
        // Each call makes a new editor and destroys the one before, so a test may loop over cases
        // and call open() again for each.
        editor = std::make_unique<TolvaMapEditDlg>();
        // The window is sized so that the view gets exactly the requested dots: the column of
        // controls (kViewLeft wide) on the left, 4 dots above, and an 18-dot scroll bar strip on
        // the right and at the bottom. For the default 400 x 300 view that is (400 + kViewLeft +
        // 18) x 322.
        editor->resize(view.width() + TolvaMapEditDlg::kViewLeft + 18, view.height() + 4 + 18);
        StageRecord r;
        // The editor loads from a StageRecord built from the mod's map entry. The same index goes
        // to LoadMap, which the save later uses to find the entry and its list line.
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        // The capture lasts until open() returns, so the loader's console output stays out of the
        // test log whether the load succeeds or fails.
        console::Capture quiet;
        // On a failed load the editor stays owned by the fixture; only the returned pointer is
        // null.
        if (!editor->LoadMap(r, index))
            return nullptr;
        // Every pixel and scroll figure in the tests below rests on this size, so a layout change
        // that shifts the view shows up here first.
        EXPECT_EQ(editor->viewSize(), view);
        return editor.get();
    }
    // The editor shown, for the mouse through its window.
    bool shown() { return windowinput::showWindowOf(editor.get()); }
    void wheel(int delta, Qt::KeyboardModifiers modifiers, QPoint viewPoint)
    {
        // The point is in the view's own coordinates; a delta of 120 is one notch of a standard
        // wheel, and the sign gives the direction.
        windowinput::wheel(editor->view(), viewPoint, delta, modifiers);
    }
    template <class T = QWidget>
    T* control(int id) const
    {
        // Controls are found by object name, "id" followed by the numeric id, so 1054 looks for
        // "id1054"; the result is null when no child has that name or it is not a T.
        return editor->findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    std::vector<int> checkedZoomItems() const
    {
        std::vector<int> out;
        // The five zoom menu items in a fixed order; the result lists the checked ones, so a
        // vector holding one id says exactly one item is checked.
        for (int id : {mapedit::ID_ZOOM_HALF, mapedit::ID_ZOOM_1, mapedit::ID_ZOOM_2, mapedit::ID_ZOOM_3, mapedit::ID_ZOOM_4})
            if (editor->Action(id)->isChecked())
                out.push_back(id);
        return out;
    }

    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<TolvaMapEditDlg> editor;
};
} // namespace

// Covers what a fresh load shows before any input: zoom, scroll, mode, selection, the view check
// boxes, the title and the menus.
TEST_F(MapEditorTest, AMapOpensWithTheDefaultViewSettings)
{
    fixture.addMap("m1", "A map", 10, 8);
    TolvaMapEditDlg* e = open(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->viewport().zoom(), 2);
    EXPECT_EQ(e->viewport().scrollX(), 0);
    EXPECT_EQ(e->viewport().scrollY(), 0);
    EXPECT_EQ(e->editMode(), mapedit::EditMode::Entities);
    EXPECT_FALSE(e->document().modified());
    EXPECT_EQ(e->document().selectedEntity(), -1);
    // The check boxes expected ticked after a load; the ids are the dialog's own, checked by
    // object name.
    for (int id : {1053, 1052, 1051, 1054, 1058})
        EXPECT_TRUE(control<QCheckBox>(id)->isChecked()) << id;
    for (int id : {1083, 1055, 1082})
        EXPECT_FALSE(control<QCheckBox>(id)->isChecked()) << id;
    // The same box is asserted ticked above and disabled here, since the load starts in Edit
    // Entities.
    EXPECT_FALSE(control<QCheckBox>(1054)->isEnabled());   // forced on in Edit Entities
    // With no entity selected (selectedEntity is -1) the group title carries nothing after the
    // dash.
    EXPECT_EQ(control<QGroupBox>(1120)->title(), QStringLiteral("Entity - "));
    // The title is the editor's name, the map's caption, then its name in parentheses; the hover
    // test adds the tile's coordinates after it.
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - A map (m1)"));
    EXPECT_FALSE(e->Action(mapedit::ID_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(e->Action(mapedit::ID_EDIT_REDO)->isEnabled());
    // The menu's check follows the loaded zoom of 2.
    EXPECT_EQ(checkedZoomItems(), std::vector<int>{mapedit::ID_ZOOM_2});
    // The view shows the map at once.
    EXPECT_EQ(e->view()->picture().pixel(0, 0), MapEditFixture::backgroundColour());
}

TEST_F(MapEditorTest, ZoomFromTheSettingsIsBoundedToTheOfferedSteps)
{
    fixture.addMap("m1", "A map", 10, 8);
    const struct {
        int setting;
        double zoom;
    } cases[] = {{1, 1}, {3, 3}, {5, 5}, {7, 5}, {0, 0.2}, {-3, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "defaultZoom " << c.setting);
        // The setting is global and read during the load, so it must be set before open().
        g_Options.defaultZoom = c.setting;
        ASSERT_TRUE(open(0));
        EXPECT_EQ(editor->viewport().zoom(), c.zoom);
        // Run after each load, including the two at zoom 0.2, to show that a line step at the
        // smallest zoom completes.
        editor->OnVScroll(ScrollCode::LineDown);   // no division by a zero zoom
    }
}

TEST_F(MapEditorTest, MapsThatCannotLoadShowTheErrorWithItsCode)
{
    // Three maps that fail in different ways: the first loses its tile file, the second gets a
    // three-byte one, and the third shares the renamed tileset.
    fixture.addMap("gone", "Gone", 4, 4);
    fixture.addMap("short", "Short", 4, 4);
    fixture.addMap("notiles", "No tileset", 4, 4);
    fs::removeFile(fixture.stage("gone.qvm"));
    writeBytes(fixture.stage("short.qvm"), "QVM");
    // The rename touches the mod's first tileset, so it applies to every case; maps 0 and 1 are
    // still expected to report code 1, map 2 code 4.
    std::snprintf(g_OpenMod.config.tilesets[0].name, sizeof g_OpenMod.config.tilesets[0].name, "Missing");
    const struct {
        int index;
        int code;
    } cases[] = {{0, 1}, {1, 1}, {2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.index);
        ScriptedUi ui;
        // Ok is given to the error box whose text names the expected code; a fresh ScriptedUi per
        // case keeps each case's prompts apart.
        ui.answerMessage(ui::Answer::Ok, QStringLiteral("(Error Code # %1)").arg(c.code));
        EXPECT_EQ(open(c.index), nullptr);
        ASSERT_EQ(ui.prompts().size(), 1u);
        // The box text starts with the fixed header and a blank line, then opens a quote.
        EXPECT_TRUE(ui.prompts()[0].text.startsWith(QStringLiteral("Error loading map!\nError:\n\n\"")));
        EXPECT_EQ(ui.prompts()[0].caption, QStringLiteral("Error"));
    }
}

TEST_F(MapEditorTest, AMapTooLargeToDrawIsRefusedAndNothingIsWritten)
{
    fixture.addMap("huge", "Huge", 4, 4);
    // A header claiming 60000 x 60000 tiles: far past what the layers may take.
    std::vector<uint16_t> cells(size_t(60000) * 2, 0);
    std::vector<uint8_t> qvm = mapfile::encodeQvm(60000, 2, cells);
    // Bytes 6 and 7 hold the second dimension low byte first; overwriting them with 60000 turns
    // the 60000 x 2 header into 60000 x 60000.
    qvm[6] = uint8_t(60000 & 0xFF);
    qvm[7] = uint8_t(60000 >> 8);
    writeBytes(fixture.stage("huge.qvm"), std::string(qvm.begin(), qvm.end()));
    // The bytes are read before the load and compared after it, showing the refused load leaves
    // the file untouched.
    const std::string before = readBytes(fixture.stage("huge.qvm"));
    ScriptedUi ui;
    ui.answerMessage(ui::Answer::Ok, QStringLiteral("Error loading map!"));
    EXPECT_EQ(open(0), nullptr);
    EXPECT_EQ(readBytes(fixture.stage("huge.qvm")), before);
}

TEST_F(MapEditorTest, TilesBeyondTheTilesetOpenTheMapModified)
{
    // Every tile in column 2 gets index 200, past the fixture's tileset.
    fixture.addMap("m1", "A map", 4, 4, [](int x, int) { return x == 2 ? 200 : 0; });
    ScriptedUi ui;
    ui.answerMessage(ui::Answer::Ok);   // the loader's warning about the reset tiles
    ASSERT_TRUE(open(0));
    // The document opens modified, so a save or a close question would deal with the reset tiles.
    EXPECT_TRUE(editor->document().modified());
}

TEST_F(MapEditorTest, WheelZoomWalksTheLadderAndStopsAtItsEnds)
{
    fixture.addMap("m1", "A map", 64, 32);
    // With wheelZooms set the wheel changes the zoom; without it the wheel scrolls, as the next
    // tests show.
    g_Options.wheelZooms = true;
    g_Options.defaultZoom = 1;
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(shown());
    const QPoint centre(200, 150);
    // From zoom 1, whole steps up to 5; the last notch stays at 5.
    const double away[] = {2, 3, 4, 5, 5};
    for (double z : away) {
        wheel(120, Qt::NoModifier, centre);
        EXPECT_EQ(editor->viewport().zoom(), z);
    }
    // Back down through whole steps to 1, then through 1/2, 1/3, 1/4 to 1/5, where one more notch
    // stays. EXPECT_EQ compares the doubles exactly.
    const double towards[] = {4, 3, 2, 1, 0.5, 1.0 / 3, 0.25, 0.2, 0.2};
    for (double z : towards) {
        wheel(-120, Qt::NoModifier, centre);
        EXPECT_EQ(editor->viewport().zoom(), z);
    }
    // And back up: exactly 1 again, then whole steps.
    for (double z : {0.25, 1.0 / 3, 0.5, 1.0, 2.0}) {
        wheel(120, Qt::NoModifier, centre);
        EXPECT_EQ(editor->viewport().zoom(), z);
    }
    // The menu's checks are left alone by the wheel.
    EXPECT_EQ(checkedZoomItems(), std::vector<int>{mapedit::ID_ZOOM_1});
}

// At zoom 1 the point (600, 300) of an 800 x 600 view is map dot (600, 300). At zoom 2 the view
// spans 400 x 300 map dots, so centring that dot gives scroll (600 - 200, 300 - 150) = (400, 150).
TEST_F(MapEditorTest, WheelZoomBringsThePointUnderTheCursorToTheCentre)
{
    fixture.addMap("m1", "A map", 64, 32);
    g_Options.wheelZooms = true;
    g_Options.defaultZoom = 1;
    ASSERT_TRUE(open(0, {800, 600}));
    ASSERT_TRUE(shown());
    wheel(120, Qt::NoModifier, {600, 300});
    EXPECT_EQ(editor->viewport().zoom(), 2);
    EXPECT_EQ(editor->viewport().scrollX(), 400);
    EXPECT_EQ(editor->viewport().scrollY(), 150);
}

TEST_F(MapEditorTest, WheelScrollsWhenItDoesNotZoom)
{
    // A 200 x 100 tile map is 3200 x 1600 dots, so both bars have room to move.
    fixture.addMap("m1", "A map", 200, 100);
    g_Options.defaultZoom = 1;
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(shown());
    const QPoint p(100, 100);
    wheel(-120, Qt::NoModifier, p);
    // One notch down at zoom 1 moves 16 map dots, one tile.
    EXPECT_EQ(editor->viewport().scrollY(), 16);
    // Shift alone turns the same notch into a move across.
    wheel(-120, Qt::ShiftModifier, p);
    EXPECT_EQ(editor->viewport().scrollX(), 16);
    wheel(120, Qt::ShiftModifier, p);
    EXPECT_EQ(editor->viewport().scrollX(), 0);
    // Shift with another key is not "exactly Shift": up and down.
    wheel(120, Qt::ShiftModifier | Qt::ControlModifier, p);
    // The notch goes up and brings y from 16 back to 0; x stays at 0 from the step before.
    EXPECT_EQ(editor->viewport().scrollY(), 0);
    EXPECT_EQ(editor->viewport().scrollX(), 0);
}

TEST_F(MapEditorTest, ASidewaysWheelScrollsSidewaysAsShiftWheelDoes)
{
    fixture.addMap("m1", "A map", 200, 100);
    g_Options.defaultZoom = 1;
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(shown());
    const QPoint p(100, 100);
    auto sideways = [&](QPoint angle) { windowinput::wheel(editor->view(), p, angle); };
    // A tilt wheel's button: x alone, negative to the right.
    sideways({-120, 0});
    // The tilt notch of -120 on x moves right by the same 16 dots a Shift notch does, and y stays
    // put.
    EXPECT_EQ(editor->viewport().scrollX(), 16);
    EXPECT_EQ(editor->viewport().scrollY(), 0);
    sideways({120, 0});
    EXPECT_EQ(editor->viewport().scrollX(), 0);
    // A touchpad's diagonal swipe in small steps: each axis takes its own notches.
    for (int i = 0; i < 4; ++i)
        sideways({-60, -30});
    // Four steps of (-60, -30) add up to -240 across, two notches, so 32 dots; and -120 down, one
    // notch, so 16 dots.
    EXPECT_EQ(editor->viewport().scrollX(), 32);
    EXPECT_EQ(editor->viewport().scrollY(), 16);
    // Where the wheel zooms, a sideways one neither zooms nor scrolls.
    g_Options.wheelZooms = true;
    sideways({-120, 0});
    // The zoom stays at 1 and x keeps the 32 from before.
    EXPECT_EQ(editor->viewport().zoom(), 1);
    EXPECT_EQ(editor->viewport().scrollX(), 32);
}

TEST_F(MapEditorTest, ScrollStepsFollowTheZoom)
{
    fixture.addMap("m1", "A map", 200, 100);
    const struct {
        int zoomSetting;
        // Every case below uses 0 here, so the zoom comes from zoomSetting alone.
        double menuZoom;   // 0: the setting's zoom
        bool horizontal;
        ScrollCode code;
        // from is set directly before the step; to is the position the step must reach.
        int from, to;
    } cases[] = {
        {1, 0, false, ScrollCode::LineDown, 20, 32},   {1, 0, false, ScrollCode::LineUp, 20, 0},
        {2, 0, false, ScrollCode::LineDown, 20, 32},   {2, 0, false, ScrollCode::LineDown, 40, 64},
        {0, 0, false, ScrollCode::LineDown, 20, 21},   {0, 0, false, ScrollCode::LineUp, 20, 14},
        {2, 0, true, ScrollCode::PageDown, 0, 200},    {2, 0, true, ScrollCode::PageUp, 100, 0},
        {2, 0, false, ScrollCode::PageDown, 10, 160},  {1, 0, true, ScrollCode::Top, 20, 0},
        {1, 0, true, ScrollCode::Bottom, 20, 32},      {1, 0, false, ScrollCode::Top, 20, 20},
        {1, 0, false, ScrollCode::Bottom, 20, 20},     {1, 0, false, ScrollCode::EndScroll, 20, 20},
        {1, 0, true, ScrollCode::ThumbTrack, 0, 77},
    };
    // Worked cases: at zoom 2 a horizontal PageDown from 0 goes to 200, half the 400-dot view; a
    // vertical one from 10 goes to 10 + 150 = 160; PageUp from 100 stops at 0. On the vertical bar
    // Top and Bottom leave 20 where it is, and EndScroll moves nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom setting " << c.zoomSetting << " from " << c.from << " code "
                                        << int(c.code) << (c.horizontal ? " across" : " down"));
        // Each case loads its own editor, so the setting applies through the fresh load.
        g_Options.defaultZoom = c.zoomSetting;
        ASSERT_TRUE(open(0));
        const auto axis = c.horizontal ? mapedit::MapViewport::Axis::X : mapedit::MapViewport::Axis::Y;
        // Reads the scroll of the axis under test.
        auto position = [&] { return editor->viewport().scroll(axis); };
        editor->viewport().setScroll(axis, c.from);
        // The bar is brought in line with the position set directly, so the step starts from the
        // same place in both.
        editor->UpdateScrollBars();
        ASSERT_EQ(position(), c.from);
        // The 77 is the thumb position; only the ThumbTrack case is expected to land on it.
        if (c.horizontal)
            editor->OnHScroll(c.code, 77);
        else
            editor->OnVScroll(c.code, 77);
        EXPECT_EQ(position(), c.to);
        // The bar's value must follow the new position as well as the viewport.
        QScrollBar* bar = control<QScrollBar>(c.horizontal ? 1047 : 1048);
        EXPECT_EQ(bar->value(), c.to);
    }
}

TEST_F(MapEditorTest, ScrollBarsSpanTheMapAndAreOffWhenItFits)
{
    // The big map is 3200 x 1600 dots, larger than the view at zoom 2; the small one is 64 x 48
    // dots.
    fixture.addMap("big", "Big", 200, 100);
    fixture.addMap("small", "Small", 4, 3);
    g_Options.defaultZoom = 2;
    // At zoom 2 the 400 x 300 view shows 200 x 150 map dots, which gives the page steps below.
    ASSERT_TRUE(open(0));
    QScrollBar* h = control<QScrollBar>(1047);
    QScrollBar* v = control<QScrollBar>(1048);
    // Range 0..16 * size + 1 with a page of view / zoom: the last position is range - page + 1.
    EXPECT_EQ(h->pageStep(), 200);
    EXPECT_EQ(h->maximum(), 3201 - 200 + 1);
    EXPECT_EQ(v->pageStep(), 150);
    EXPECT_EQ(v->maximum(), 1601 - 150 + 1);
    EXPECT_TRUE(h->isEnabled());
    // 5000 is past the end; after the update the position equals the bar's maximum, 1601 - 150 + 1
    // = 1452.
    editor->viewport().setScroll(mapedit::MapViewport::Axis::Y, 5000);
    editor->UpdateScrollBars();
    EXPECT_EQ(editor->viewport().scrollY(), v->maximum());   // the bar clamps it

    // At zoom 2 the whole 64 x 48 dot map fits in the 200 x 150 dots the view shows, so both bars
    // are disabled.
    ASSERT_TRUE(open(1));
    EXPECT_FALSE(control<QScrollBar>(1047)->isEnabled());
    EXPECT_FALSE(control<QScrollBar>(1048)->isEnabled());
}

TEST_F(MapEditorTest, TheBarsAndStepsFollowTheViewAsTheWindowIsResized)
{
    fixture.addMap("big", "Big", 200, 100);
    ASSERT_TRUE(open(0));
    // Shown so that resizes below go through the layout as they would for a user.
    editor->show();
    QScrollBar* h = control<QScrollBar>(mapedit::IDC_HSCROLL);
    QScrollBar* v = control<QScrollBar>(mapedit::IDC_VSCROLL);
    const struct {
        QSize window;
        double zoom;
    } cases[] = {{{700, 500}, 1}, {{900, 420}, 2}, {{600, 640}, 0.5}, {{1000, 300}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << " zoom " << c.zoom);
        // The zoom is set before the resize, so it is the resize that has to bring the bars and
        // viewport up to date.
        editor->SetZoom(c.zoom);
        editor->resize(c.window);
        // Lets the resize and its layout run before the sizes are read.
        QCoreApplication::processEvents();
        const QSize view = editor->view()->size();
        ASSERT_EQ(editor->viewport().viewSize(), view);
        // The bars span the map (3200 x 1600 dots) less one view at the zoom.
        const int pageX = int(view.width() / c.zoom), pageY = int(view.height() / c.zoom);
        EXPECT_EQ(h->pageStep(), pageX);
        EXPECT_EQ(h->maximum(), std::max(0, 3201 - pageX + 1));
        EXPECT_EQ(v->pageStep(), pageY);
        EXPECT_EQ(v->maximum(), std::max(0, 1601 - pageY + 1));
        // A page is half the view (at 1/k in whole view dots, k map dots each), from the left end.
        const int k = c.zoom < 1 ? int(1 / c.zoom) : 1;
        // The thumb goes to the left end first, so each case's page step starts at 0.
        editor->OnHScroll(ScrollCode::ThumbTrack, 0);
        editor->OnHScroll(ScrollCode::PageDown);
        // The step is capped at the bar's maximum when the map has less left than half a view.
        EXPECT_EQ(editor->viewport().scrollX(), std::min(h->maximum(), view.width() / 2 / k * k));
        EXPECT_EQ(h->value(), editor->viewport().scrollX());
    }
}

TEST_F(MapEditorTest, TheZoomMenuChecksExactlyOneItem)
{
    fixture.addMap("m1", "A map", 20, 20);
    ASSERT_TRUE(open(0));
    // The list ends on ID_ZOOM_2, leaving the editor at the zoom it opened with.
    const std::pair<int, double> items[] = {{mapedit::ID_ZOOM_HALF, 0.5}, {mapedit::ID_ZOOM_1, 1}, {mapedit::ID_ZOOM_3, 3},
                                            {mapedit::ID_ZOOM_4, 4}, {mapedit::ID_ZOOM_2, 2}};
    for (const auto& [id, zoom] : items) {
        // Triggering the action runs the same path as the menu.
        editor->Action(id)->trigger();
        EXPECT_EQ(editor->viewport().zoom(), zoom);
        EXPECT_EQ(checkedZoomItems(), std::vector<int>{id});
    }
    // Delete All has no handler: nothing happens.
    const std::vector<MapEntity> before = editor->document().map().entities;
    editor->Action(mapedit::ID_ENTITIES_DELETE_ALL)->trigger();
    EXPECT_EQ(editor->document().map().entities, before);
    // The trigger must not even mark the document changed.
    EXPECT_FALSE(editor->document().modified());
}

TEST_F(MapEditorTest, SavingWithoutChangesDoesNothing)
{
    fixture.addMap("m1", "A map", 10, 8);
    ASSERT_TRUE(open(0));
    // With the file removed, any write by the save would show as a new file.
    fs::removeFile(fixture.stage("m1.qvm"));
    // SaveMap still reports success when there is nothing to save.
    EXPECT_TRUE(editor->SaveMap());
    EXPECT_FALSE(fs::isRegularFile(fixture.stage("m1.qvm")));
    EXPECT_FALSE(mainWindow.modified);
    // The main window is neither marked changed nor asked to rewrite a list line.
    EXPECT_TRUE(mainWindow.rewrittenLines.empty());
}

TEST_F(MapEditorTest, SavingWritesTheMapTheEntryAndTheListLine)
{
    // Stands in for the compiler registered with setMapCompiler, recording each (first, count) it
    // is asked for and returning true so the save goes on.
    struct RecordingCompiler : MapCompiler {
        std::vector<std::pair<int, int>> runs;
        bool CompileMaps(int first, int count) override
        {
            runs.emplace_back(first, count);
            return true;
        }
    } compiler;
    fixture.addMap("m1", "A map", 10, 8);
    fixture.addMap("m2", "Second", 10, 8);
    // The compiler is a local object, so it is registered only for this test and unregistered
    // before the reload below.
    setMapCompiler(&compiler);
    ASSERT_TRUE(open(1));
    // The caption and one tile change directly in the document, which does not mark it modified by
    // itself; SetModified does.
    editor->document().map().info.setCaption("Renamed");
    editor->document().map().tileLayer[5] = 3;
    editor->SetModified(true);
    editor->Action(mapedit::ID_MAP_SAVE)->trigger();
    EXPECT_FALSE(editor->document().modified());
    EXPECT_TRUE(mainWindow.modified);
    // Only the list line of map 1, the one being saved, is rewritten.
    EXPECT_EQ(mainWindow.rewrittenLines, std::vector<int>{1});
    EXPECT_STREQ(g_OpenMod.config.maps[1].caption, "Renamed");
    // Map 0's entry must keep its caption: the save writes only its own entry.
    EXPECT_STREQ(g_OpenMod.config.maps[0].caption, "A map");
    // The saved map is compiled.
    EXPECT_EQ(compiler.runs, (std::vector<std::pair<int, int>>{{1, 1}}));
    setMapCompiler(nullptr);
    // A separate TolvaMap loads the saved files from disk, so the check sees what was written and
    // not the editor's copy.
    TolvaMap back;
    console::Capture quiet;
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[1], g_OpenMod.config);
    ASSERT_EQ(back.load(r), MAP_LOAD_OK);
    EXPECT_EQ(back.tileLayer[5], 3);
}

TEST_F(MapEditorTest, AFailedSaveSaysWhichFileAndWhyAndKeepsTheChanges)
{
    struct Case {
        const char* what;
        // The extension is appended to the map's name to give the blocked file's path.
        const char* file;    // of the map file that cannot be replaced
        bool folder;         // a folder in its place, else the file is read-only
        const char* why;
    } cases[] = {
        {"a folder in the tile file's place", ".qvm", true, "is a folder, not a file."},
        {"a read-only tile file", ".qvm", false, "is read-only."},
        {"a read-only entity file", ".qve", false, "is read-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string name = "m" + std::to_string(g_OpenMod.config.maps.size());
#pragma GCC diagnostic pop
        const int index = fixture.addMap(name, "A map", 10, 8);
        ASSERT_TRUE(open(index));
        editor->SetModified(true);
        const std::string blocked = fixture.stage(name + c.file);
        // A folder at the file's path stands in the way of the write; otherwise the file itself is
        // made read-only.
        if (c.folder) {
            fs::removeFile(blocked);
            fs::makeDirectories(blocked);
        } else {
            ASSERT_TRUE(fs::setReadOnly(blocked, true));
        }
        ScriptedUi ui;
        ui.answerMessage(ui::Answer::Ok, QStringLiteral("Error Saving map data!"));
        console::Capture quiet;
        // A failed save must keep the document modified and tell the main window nothing.
        editor->Action(mapedit::ID_MAP_SAVE)->trigger();
        // The reason is in the box, not only on the console.
        ASSERT_EQ(ui.prompts().size(), 1u);
        // The box text is the header, a blank line, the quoted path and the reason, all in one
        // message.
        EXPECT_EQ(ui.prompts()[0].text.toStdString(), "Error Saving map data!\n\n\"" + blocked + "\" " + c.why);
        EXPECT_TRUE(editor->document().modified());
        EXPECT_FALSE(mainWindow.modified);
        EXPECT_TRUE(mainWindow.rewrittenLines.empty());
        // Write permission comes back after each read-only case, so the file does not stay
        // read-only when the case ends.
        if (!c.folder)
            fs::setReadOnly(blocked, false);
    }
}

// A property file the load could not take (past its limit) is named in a box, not only on
// the console, and a save asks before it replaces it: No writes nothing, Yes saves.
TEST_F(MapEditorTest, ALoadThatDropsPartOfTheMapSaysSoAndTheSaveAsksFirst)
{
    const int index = fixture.addMap("big", "A map", 10, 8);
    const std::string qvpr = fixture.stage("big.qvpr");
    // 16 MiB plus one byte, 16777217 bytes of 'x': one byte more than the editor reads for this
    // file.
    const std::string dropped((16u << 20) + 1, 'x');
    ASSERT_TRUE(writeBytes(qvpr, dropped));
    {
        ScriptedUi ui;
        ui.answerMessage(ui::Answer::Ok, QStringLiteral("Part of this map was not loaded:"));
        // The load still succeeds; the dropped part is only reported in the box.
        ASSERT_TRUE(open(index));
        ASSERT_EQ(ui.prompts().size(), 1u);
        // The box names the part that was lost and quotes the file's path.
        EXPECT_TRUE(ui.prompts()[0].text.contains(QStringLiteral("its entity properties, because its file \"%1\" is")
                                                      .arg(QString::fromStdString(qvpr))))
            << ui.prompts()[0].text.toStdString();
    }
    editor->document().map().tileLayer[3] = 2;
    editor->SetModified(true);
    {
        ScriptedUi ui;
        // Answering No to the save question leaves the document modified and the main window
        // untold.
        ui.answerMessage(ui::Answer::No, QStringLiteral("Save anyway?"));
        console::Capture quiet;
        editor->Action(mapedit::ID_MAP_SAVE)->trigger();
        EXPECT_TRUE(editor->document().modified());
        EXPECT_FALSE(mainWindow.modified);
        // The file still holds all 16777217 bytes written before the load.
        EXPECT_EQ(fs::fileSize(qvpr), dropped.size());
    }
    {
        ScriptedUi ui;
        // Answering Yes saves: the document is clean and the property file is replaced by a short
        // one.
        ui.answerMessage(ui::Answer::Yes, QStringLiteral("Save anyway?"));
        console::Capture quiet;
        editor->Action(mapedit::ID_MAP_SAVE)->trigger();
        EXPECT_FALSE(editor->document().modified());
        EXPECT_LT(fs::fileSize(qvpr).value_or(0), 64u);
    }
}

TEST_F(MapEditorTest, ASaveAfterTheListChangedFindsItsOwnEntry)
{
    // Three maps, so erasing the first leaves the opened map at index 1 instead of 2.
    fixture.addMap("a", "A", 4, 4);
    fixture.addMap("b", "B", 4, 4);
    fixture.addMap("c", "C", 4, 4);
    ASSERT_TRUE(open(2));
    // After this line index 2, which the editor was opened with, is past the end of the list.
    g_OpenMod.config.maps.erase(g_OpenMod.config.maps.begin());   // the main window deleted A
    editor->document().map().info.setCaption("C2");
    editor->SetModified(true);
    EXPECT_TRUE(editor->SaveMap());
    // The caption lands on C's entry, now at index 1, and B's entry at index 0 is untouched.
    EXPECT_STREQ(g_OpenMod.config.maps[1].caption, "C2");
    EXPECT_STREQ(g_OpenMod.config.maps[0].caption, "B");
    // The list line rewritten is C's new position, 1.
    EXPECT_EQ(mainWindow.rewrittenLines, std::vector<int>{1});
}

TEST_F(MapEditorTest, ModesSetTheGroupBoxAndTheEntitiesBox)
{
    fixture.addMap("m1", "A map", 10, 8);
    ASSERT_TRUE(open(0));
    const struct {
        int button;
        const char* title;
        bool entitiesEnabled;
    } cases[] = {{2001, "Info", true}, {2002, "Zones", true}, {2000, "Entity - ", false}, {2001, "Info", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A click rather than setChecked, so the mode changes through the button as a user presses
        // it.
        control<QRadioButton>(c.button)->click();
        EXPECT_EQ(control<QGroupBox>(1120)->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(control<QCheckBox>(1054)->isEnabled(), c.entitiesEnabled);
    }
    // Edit Entities ticks "Entities" again when it was off.
    control<QCheckBox>(1054)->setChecked(false);
    control<QRadioButton>(2000)->click();
    EXPECT_TRUE(control<QCheckBox>(1054)->isChecked());
}

TEST_F(MapEditorTest, TheCloseQuestionKeepsTheEditorUnlessTheChangesAreSafe)
{
    fixture.addMap("m1", "A map", 10, 8);
    const struct {
        ui::Answer answer;
        bool closes;
        bool saved;
    } cases[] = {{ui::Answer::Cancel, false, false}, {ui::Answer::No, true, false}, {ui::Answer::Yes, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each case loads a fresh editor with one changed tile.
        ASSERT_TRUE(open(0));
        editor->document().map().tileLayer[0] = 1;
        editor->SetModified(true);
        ScriptedUi ui;
        ui.answerMessage(c.answer, QStringLiteral("Do you want to save your changes?"));
        // Cleared before each case, so a true value afterwards comes from this close's save alone.
        mainWindow.modified = false;
        EXPECT_EQ(editor->OnClose(), c.closes);
        EXPECT_EQ(mainWindow.modified, c.saved);
        // The document keeps its change exactly when the editor stays open.
        EXPECT_EQ(editor->document().modified(), !c.closes);
    }
}

TEST_F(MapEditorTest, EscapeDoesNothingInALoadedEditor)
{
    fixture.addMap("m1", "A map", 10, 8);
    ASSERT_TRUE(open(0));
    editor->show();
    // reject() is the slot a dialog's Escape key reaches; the loaded editor stays visible instead
    // of closing.
    editor->reject();
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(MapEditorTest, TheViewCannotBecomeSmallerThanTheMinimum)
{
    fixture.addMap("m1", "A map", 10, 8);
    ASSERT_TRUE(open(0));
    // The least size the editor lets its window take.
    EXPECT_EQ(editor->minimumSize(), QSize(525, 200));
    editor->show();
    editor->resize(700, 500);
    QCoreApplication::processEvents();
    // The view ends 18 dots short of the right and bottom edges; the bars fill the strips.
    const QRect view = editor->view()->geometry();
    // Worked case: in a 700 x 500 window the view ends at x 681 and y 481, the vertical bar spans
    // x 682 to 699 and the horizontal bar y 482 to 499.
    EXPECT_EQ(view.right() + 1, 700 - 18);
    EXPECT_EQ(view.bottom() + 1, 500 - 18);
    EXPECT_EQ(control<QScrollBar>(1048)->geometry(), QRect(700 - 18, view.top(), 18, 500 - 18 - view.top()));
    EXPECT_EQ(control<QScrollBar>(1047)->geometry(), QRect(view.left(), 500 - 18, 700 - 18 - view.left(), 18));
}

TEST_F(MapEditorTest, HoverFrameIsInvertedOnceAndTheTitleNamesTheTile)
{
    fixture.addMap("m1", "A map", 10, 8);
    // At zoom 2 a 16-dot tile covers 32 view dots, so view point (40, 70) falls in tile (40 / 32,
    // 70 / 32) = (1, 2), whose frame covers view dots 32 to 63 across and 64 to 95 down.
    g_Options.defaultZoom = 2;
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(shown());
    const gfx::Bitmap before = editor->view()->picture();   // a snapshot: drawing detaches
    windowinput::move(editor->view(), {41, 71});   // a move even when the mouse was there
    // The second move goes to a new point, so the view hears it as a move.
    windowinput::move(editor->view(), {40, 70});   // tile (1, 2)
    EXPECT_EQ(editor->tools().hover(), QPoint(1, 2));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - A map (m1) (1, 2)"));
    const gfx::Bitmap& p = editor->view()->picture();
    // The frame (32, 64)-(64, 96) is inverted dot by dot, its inside is not.
    for (QPoint d : {QPoint(32, 64), QPoint(63, 64), QPoint(32, 95), QPoint(63, 80)})
        EXPECT_EQ(p.pixel(d.x(), d.y()), before.pixel(d.x(), d.y()) ^ 0xFFFFFFu) << d.x() << "," << d.y();
    // (40, 70) lies inside the frame and (64, 64) just right of it; both keep their colour.
    EXPECT_EQ(p.pixel(40, 70), before.pixel(40, 70));
    EXPECT_EQ(p.pixel(64, 64), before.pixel(64, 64));
    // Moving on puts the old frame back.
    windowinput::move(editor->view(), {300, 200});
    // p is a reference to the view's picture, so it reads the picture as it is after the move.
    EXPECT_EQ(p.pixel(32, 64), before.pixel(32, 64));
    // A point left of the view, as the view hears it while it holds the mouse.
    editor->OnMouseMove(Qt::NoButton, {-5, 10});
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Kestrune Multiplayer Map Editor - A map (m1)"));
}

TEST_F(MapEditorTest, EveryZoomChangeSetsTheScrollBarsAndKeepsThePositionInside)
{
    fixture.addMap("m1", "A map", 64, 32);   // 1024 x 512 dots
    ASSERT_TRUE(open(0));                    // a 400 x 300 view at zoom 2
    auto* h = control<QScrollBar>(mapedit::IDC_HSCROLL);
    auto* v = control<QScrollBar>(mapedit::IDC_VSCROLL);
    // Scrolled to the far corner at zoom 2 first, then each zoom from the menu.
    editor->OnHScroll(ScrollCode::ThumbPosition, h->maximum());
    editor->OnVScroll(ScrollCode::ThumbPosition, v->maximum());
    const struct {
        int command;
        double zoom;
    } steps[] = {{mapedit::ID_ZOOM_4, 4}, {mapedit::ID_ZOOM_3, 3}, {mapedit::ID_ZOOM_HALF, 0.5}, {mapedit::ID_ZOOM_1, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "zoom " << step.zoom);
        editor->Action(step.command)->trigger();
        // Worked case at zoom 0.5: the page is 800 x 600 map dots, the horizontal maximum 1025 -
        // 800 + 1 = 226, and the vertical one 513 - 600 + 1 = -86, held at 0.
        const int pageX = int(400 / step.zoom), pageY = int(300 / step.zoom);
        EXPECT_EQ(h->maximum(), std::max(0, 1025 - pageX + 1));
        EXPECT_EQ(v->maximum(), std::max(0, 513 - pageY + 1));
        EXPECT_EQ(h->pageStep(), pageX);
        // The position stays inside the new range.
        EXPECT_LE(editor->viewport().scrollX(), h->maximum());
        EXPECT_LE(editor->viewport().scrollY(), v->maximum());
        EXPECT_EQ(editor->viewport().scrollX(), h->value());
        EXPECT_EQ(editor->viewport().scrollY(), v->value());
        // The bars reach the map's right and bottom edges, where the magenta line shows.
        editor->OnHScroll(ScrollCode::ThumbPosition, h->maximum());
        editor->OnVScroll(ScrollCode::ThumbPosition, v->maximum());
        // At zoom 4 the horizontal end is 926, so the edge is at (1024 - 926) * 4 = 392 view dots,
        // inside the 400-dot view; at zoom 0.5 it is (1024 - 226) * 0.5 = 399.
        const int edgeX = int((1024 - editor->viewport().scrollX()) * step.zoom),
                  edgeY = int((512 - editor->viewport().scrollY()) * step.zoom);
        ASSERT_LT(edgeX, 400);
        ASSERT_LT(edgeY, 300);
        const gfx::Bitmap& p = editor->view()->picture();
        EXPECT_EQ(p.pixel(edgeX, 10), mapedit::kEdgeColour);
        EXPECT_EQ(p.pixel(10, edgeY), mapedit::kEdgeColour);
        // The dot just left of the edge is still map, so the edge line starts exactly where the
        // map ends.
        EXPECT_NE(p.pixel(edgeX - 1, 10), mapedit::kEdgeColour);
    }
}

TEST_F(MapEditorTest, TheMagentaEdgeIsOnlyWhereTheMapEnds)
{
    fixture.addMap("m1", "A map", 64, 32);
    // Views that are not a whole number of map dots: the last view dots show the map.
    const struct {
        int setting;
        QSize view;
    } cases[] = {{2, {401, 301}}, {3, {400, 300}}, {4, {402, 299}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.setting);
        g_Options.defaultZoom = c.setting;
        // At scroll 0 the 1024 x 512 dot map extends past each view, so no edge line belongs
        // anywhere in it.
        ASSERT_TRUE(open(0, c.view));
        const gfx::Bitmap& p = editor->view()->picture();
        for (int y = 0; y < c.view.height(); y += 7)
            ASSERT_NE(p.pixel(c.view.width() - 1, y), mapedit::kEdgeColour) << y;
        for (int x = 0; x < c.view.width(); x += 7)
            ASSERT_NE(p.pixel(x, c.view.height() - 1), mapedit::kEdgeColour) << x;
        // The map's own dot there, not black either.
        EXPECT_EQ(p.pixel(c.view.width() - 1, 5), p.pixel(c.view.width() - 1 - c.setting * 16, 5));
    }
}

// Page steps clicked in the bars' troughs: after each, the view (its picture, what it paints
// and what the window shows) holds what a fresh compose at the position reached shows, dot
// for dot, from layers drawn anew; the step is half the view. Before each step the mouse
// passes over the view, leaving its hover frame there, as a user's pointer does on its way
// to the bar. At 1/2 on a map without entities (where a step moves the view's dots) the
// view's half is odd: the step is cut to whole view dots.
TEST_F(MapEditorTest, APageStepShowsWhatAFreshComposeShows)
{
    // The first map is patterned and holds three entities; the second, 120 x 150 tiles, has none,
    // which the cases at 1/2 use.
    fixture.addMap("m1", "A map", 120, 90, [](int x, int y) { return (x * 3 + y * 5) % 8; },
                   {MapEntity{3, 2, 0, 0, 0, 0}, MapEntity{40, 30, 0, 0, 0, 0}, MapEntity{70, 20, 0, 0, 0, 0}});
    fixture.addMap("m2", "No entities", 120, 150, [](int x, int y) { return (x * 5 + y * 3) % 8; });
    const struct {
        int zoomCommand;   // from the Zoom menu
        bool horizontal;
        bool back;         // the trough before the thumb
        bool grid;
        // Cases leave map and view at their defaults unless they list them.
        int map = 0;
        // 402 x 302 in the last three cases makes half the view odd, 201 or 151, at zoom 1/2.
        QSize view{400, 300};
    } cases[] = {{mapedit::ID_ZOOM_1, false, false, false},   {mapedit::ID_ZOOM_1, true, false, true},
                 {mapedit::ID_ZOOM_2, false, false, true},    {mapedit::ID_ZOOM_2, true, false, false},
                 {mapedit::ID_ZOOM_HALF, false, false, false}, {mapedit::ID_ZOOM_HALF, true, false, false},
                 {mapedit::ID_ZOOM_1, false, true, false},
                 {mapedit::ID_ZOOM_HALF, false, false, true, 1, {402, 302}},
                 {mapedit::ID_ZOOM_HALF, true, false, false, 1, {402, 302}},
                 {mapedit::ID_ZOOM_HALF, false, true, false, 1, {402, 302}}};
    for (const auto& c : cases) {
        const QSize view = c.view;
        SCOPED_TRACE(testing::Message() << "zoom command " << c.zoomCommand << (c.horizontal ? " across" : " down")
                                        << (c.back ? " back" : "") << (c.grid ? " with the grid" : "") << " map "
                                        << c.map);
        ASSERT_TRUE(open(c.map, view));
        ASSERT_TRUE(shown());
        // The zoom goes through the same command as the menu, after the load.
        editor->OnCommand(c.zoomCommand);
        if (c.grid)
            control<QCheckBox>(mapedit::IDC_SHOW_GRID)->click();
        QScrollBar* bar = control<QScrollBar>(c.horizontal ? mapedit::IDC_HSCROLL : mapedit::IDC_VSCROLL);
        const auto axis = c.horizontal ? mapedit::MapViewport::Axis::X : mapedit::MapViewport::Axis::Y;
        auto position = [&] { return editor->viewport().scroll(axis); };
        if (c.back) {
            // Back cases start at 1000 so a page up has room to move before reaching 0.
            if (c.horizontal)
                editor->OnHScroll(ScrollCode::ThumbTrack, 1000);
            else
                editor->OnVScroll(ScrollCode::ThumbTrack, 1000);
            ASSERT_EQ(position(), 1000);
        }
        const int length = c.horizontal ? bar->width() : bar->height();
        // The click lands 30 dots in from the chosen end of the bar, on the side the step goes.
        const QPoint trough = c.horizontal ? QPoint(c.back ? 30 : length - 30, bar->height() / 2)
                                           : QPoint(bar->width() / 2, c.back ? 30 : length - 30);
        // Half the view in whole view dots, k map dots each.
        const int k = c.zoomCommand == mapedit::ID_ZOOM_HALF ? 2 : 1;
        // Worked case: a 302-dot view at 1/2 gives 151, cut to 150; at zoom 1 a 400-dot view gives
        // 200.
        const int half = (c.horizontal ? view.width() : view.height()) / 2 / k * k;
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            const int before = position();
            // The pointer rests on a new point before each step, leaving its hover frame on the
            // view.
            windowinput::move(editor->view(), {90 + 37 * step, 60 + 29 * step});
            QCoreApplication::processEvents();
            windowinput::click(bar, trough);
            QCoreApplication::processEvents();
            // A backward step stops at 0 rather than going negative.
            ASSERT_EQ(position(), c.back ? std::max(0, before - half) : before + half);
            TolvaMap& map = editor->document().map();
            // A new layer store built from the document and recreated gives the reference picture,
            // independent of what the editor kept from earlier steps.
            mapedit::MapLayerStore fresh(map);
            fresh.recreate();
            gfx::Bitmap expected(view.width(), view.height(), 32);
            // The reference is drawn with the editor's own view state and NPC names, so only stale
            // drawing can make the pictures differ.
            mapedit::RenderMapView(expected, map, fresh, editor->viewState(), editor->npcNames(),
                                   editor.get());
            const gfx::Bitmap& shownPicture = editor->view()->picture();
            ASSERT_EQ(shownPicture.width(), view.width());
            ASSERT_EQ(shownPicture.height(), view.height());
            EXPECT_TRUE(shownPicture.displayImage() == expected.displayImage()) << "the view's picture";
            // grab() renders the widget itself, so this catches a paint that differs from the
            // picture it holds.
            const QImage painted = editor->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(painted == expected.displayImage()) << "what the view paints";
            const QPoint at = editor->view()->mapTo(editor.get(), QPoint(0, 0));
            // The grab reads the window's area at the view's offset, what the screen shows after
            // the step.
            const QImage onWindow = editor->screen()
                                        ->grabWindow(editor->winId(), at.x(), at.y(), view.width(), view.height())
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(onWindow == expected.displayImage()) << "what the window shows";
        }
    }
}

// Wheel steps with the pointer on the view, its hover frame there, at zooms where a step
// moves the view's dots (2, 3, and 1/2 on a map without entities): the frame comes off where
// the step moved it on the window, and the view shows what a fresh compose shows, down and
// across (Shift), both ways.
TEST_F(MapEditorTest, AWheelStepAtAnyZoomShowsWhatAFreshComposeShows)
{
    fixture.addMap("m1", "A map", 120, 90, [](int x, int y) { return (x * 3 + y * 5) % 8; },
                   {MapEntity{3, 2, 0, 0, 0, 0}, MapEntity{10, 6, 0, 0, 0, 0}});
    fixture.addMap("m2", "No entities", 120, 90, [](int x, int y) { return (x * 5 + y * 3) % 8; });
    const struct {
        int map;
        int zoomCommand;
    } cases[] = {{0, mapedit::ID_ZOOM_2}, {0, mapedit::ID_ZOOM_3}, {1, mapedit::ID_ZOOM_HALF}};
    const QSize view{400, 300};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom command " << c.zoomCommand);
        ASSERT_TRUE(open(c.map, view));
        ASSERT_TRUE(shown());
        // The zoom command goes in after the load and its events are processed before any wheel
        // step.
        editor->OnCommand(c.zoomCommand);
        QCoreApplication::processEvents();
        const struct {
            int delta;
            Qt::KeyboardModifiers modifiers;
        } steps[] = {{-120, Qt::NoModifier}, {-120, Qt::NoModifier}, {-120, Qt::ShiftModifier}, {120, Qt::NoModifier},
                     {120, Qt::ShiftModifier}};
        int i = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            // The pointer moves to a new point before each step, so the hover frame is somewhere
            // else each time.
            const QPoint pointer{90 + 37 * i, 60 + 29 * i};
            ++i;
            windowinput::move(editor->view(), pointer);
            QCoreApplication::processEvents();
            const int x0 = editor->viewport().scrollX(), y0 = editor->viewport().scrollY();
            wheel(step.delta, step.modifiers, pointer);
            QCoreApplication::processEvents();
            // Each step must move the view; otherwise the comparison could pass on a picture that
            // was never redrawn.
            ASSERT_NE(QPoint(x0, y0), QPoint(editor->viewport().scrollX(), editor->viewport().scrollY()));
            TolvaMap& map = editor->document().map();
            mapedit::MapLayerStore fresh(map);
            fresh.recreate();
            gfx::Bitmap expected(view.width(), view.height(), 32);
            mapedit::RenderMapView(expected, map, fresh, editor->viewState(), editor->npcNames(),
                                   editor.get());
            // Only the picture and the window are compared here, not a grab of the widget.
            EXPECT_TRUE(editor->view()->picture().displayImage() == expected.displayImage()) << "the view's picture";
            const QPoint at = editor->view()->mapTo(editor.get(), QPoint(0, 0));
            const QImage onWindow = editor->screen()
                                        ->grabWindow(editor->winId(), at.x(), at.y(), view.width(), view.height())
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(onWindow == expected.displayImage()) << "what the window shows";
        }
    }
}

TEST_F(MapEditorTest, SavingOverFilesSharedWithReadOnlyFilesOutsideLeavesThemAsTheyWere)
{
    fixture.addMap("m1", "A map", 10, 8);
    // The map's files are hard links of read-only files outside the mod: the save replaces
    // the mod's names with new files and never touches the inodes the outside names keep.
    struct Shared {
        std::string inMod, outside, bytes;
        // Holds the outside file's stat from before the save, to compare inode and mode
        // afterwards.
        struct stat before;
    };
    std::vector<Shared> shared;
    for (const char* extension : {".qvm", ".qve"}) {
        // Each map file gets a partner outside the mod, in the fixture's folder.
        Shared s{fixture.stage(std::string("m1") + extension), fixture.dir.file(std::string("outside") + extension), {}, {}};
        s.bytes = readBytes(s.inMod);
        // The mod's file is removed, then recreated as a hard link to a read-only copy holding the
        // same bytes, so both names share one inode.
        ASSERT_TRUE(fs::removeFile(s.inMod));
        ASSERT_TRUE(writeBytes(s.outside, s.bytes));
        ASSERT_EQ(::chmod(s.outside.c_str(), 0444), 0);
        ASSERT_EQ(::link(s.outside.c_str(), s.inMod.c_str()), 0);
        // The inode recorded here is the one the save must leave unchanged.
        ASSERT_EQ(::stat(s.outside.c_str(), &s.before), 0);
        shared.push_back(s);
    }
    // The option is on, so the save goes ahead despite the read-only files; the test checks it
    // does so without changing the shared inode's mode.
    g_Options.clearReadOnly = true;
    ASSERT_TRUE(open(0));
    editor->document().map().tileLayer[0] = 1;
    editor->SetModified(true);
    {
        ScriptedUi ui;
        console::Capture quiet;
        editor->Action(mapedit::ID_MAP_SAVE)->trigger();
    }
    EXPECT_FALSE(editor->document().modified());
    for (const Shared& s : shared) {
        SCOPED_TRACE(s.inMod);
        struct stat outside, inMod;
        ASSERT_EQ(::stat(s.outside.c_str(), &outside), 0);
        // The outside file keeps mode 0444, its inode and its bytes.
        EXPECT_EQ(outside.st_mode & 07777, 0444u);
        EXPECT_EQ(outside.st_ino, s.before.st_ino);
        EXPECT_EQ(readBytes(s.outside), s.bytes);
        // The mod's own file is a new one, writable.
        ASSERT_EQ(::stat(s.inMod.c_str(), &inMod), 0);
        // The mod's name points to a different inode after the save, with mode 0644.
        EXPECT_NE(inMod.st_ino, outside.st_ino);
        EXPECT_EQ(inMod.st_mode & 07777, 0644u);
    }
}

TEST_F(MapEditorTest, AMapFileThatIsThereButRefusedIsNamedWithTheReasonInTheBox)
{
    const fs::GuardedFolder guard(fixture.modPath);
    const std::string outside = fixture.dir.file("outside.qvm");
    struct Case {
        const char* extension;   // of the map's file put in place
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        // A file too large is named with its size and the limit.
        {".qvm", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 6ll << 30), 0); },
         "is 6144.0 MiB (6442450944 bytes), larger than 64 MiB, the most the editor reads for this kind of file."},
        {".qvm", [](const std::string& p) { ASSERT_TRUE(fs::removeFile(p)); ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "is not a regular file"},
        {".qvm", [](const std::string& p) { ASSERT_TRUE(fs::removeFile(p)); ASSERT_TRUE(fs::makeDirectories(p)); },
         "is a folder"},
        {".qvm",
         [&](const std::string& p) {
             // The real file moves outside and a symbolic link to it takes its place, so the
             // contents are intact but the path is a link.
             std::filesystem::rename(p, outside);
             std::filesystem::create_symlink(outside, p);
         },
         "is a symbolic link"},
        {".qve", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 6ll << 30), 0); },
         "is 6144.0 MiB (6442450944 bytes), larger than 1 MiB, the most the editor reads for this kind of file."},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.why);
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string name = "m" + std::to_string(index);
#pragma GCC diagnostic pop
        // One map is added per case, in order, so addMap must return the running index.
        ASSERT_EQ(fixture.addMap(name, "A map", 4, 4), index);
        const std::string path = fixture.stage(name + c.extension);
        c.make(path);
        ScriptedUi ui;
        // The box quotes the map file's path and gives the reason, beginning with the fixed
        // sentence.
        ui.answerMessage(ui::Answer::Ok, QString::fromStdString("\"This stage cannot be loaded: its file \"" + path +
                                                                "\" " + c.why));
        // The index moves on after the call, ready for the next case's map.
        EXPECT_EQ(open(index++), nullptr);
    }
}
