// The map view on screens of 1, 1.5 and 2 screen dots per logical dot (the program runs once
// per factor): the picture is composed in the screen's own dots, tiles drawn nearest-neighbour
// in whole dots with their edges on the cell lines, the map's edge and the grid one screen
// dot wide, entity names drawn at the screen's resolution rather than enlarged, and a click
// paints the cell under the pointer; the tileset picker and the palette's swatches likewise.
#include "mapedit/MapView.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "tests/scaled/ScaleRun.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using scalerun::askedFactor;
using scalerun::dotOf;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
constexpr int T = 16;
int storedTile(int index) { return TolvaTileset::StoredFromIndex(index, MapEditFixture::kTilesetColumns); }

// Sixteen palette entries, each unlike its neighbours.
std::vector<gfx::Color> sixteenColours()
{
    std::vector<gfx::Color> table(16);
    for (int i = 0; i < 16; ++i)
        table[size_t(i)] = gfx::rgb(10 + i * 10, 200 - i * 10, 60);
    return table;
}

// A mouse event at a logical point between whole ones, where a pointer on a screen dot of
// its own stands; sent to the window, which is the widget itself.
void sendMouse(QWidget* window, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// A 10 x 8 map (160 x 128 map dots, inside the view) whose cell (x, y) holds tile
// (x + y) mod 8, so that neighbouring cells differ, with one entity named "Gen1"/"Ab".
class MapViewScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVMOD_NPC_STRUCT npc;
        std::snprintf(npc.shortName1, sizeof npc.shortName1, "Gen1");
        std::snprintf(npc.shortName2, sizeof npc.shortName2, "Ab");
        g_OpenMod.config.npcs = {npc};
        fixture.addMap("m1", "A map", 10, 8, [](int x, int y) { return storedTile((x + y) % 8); },
                       {MapEntity{6, 1, 0, 0, 0, 0}});
    }
    // The editor at that zoom, with a 400 x 300 logical view, shown.
    void open(double zoom)
    {
        g_Options.defaultZoom = int(zoom);
        editor = std::make_unique<TolvaMapEditDlg>();
        editor->resize(400 + TolvaMapEditDlg::kViewLeft + 18, 300 + 4 + 18);
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
        {
            console::Capture quiet;
            ASSERT_TRUE(editor->LoadMap(r, 0));
        }
        ASSERT_TRUE(windowinput::showWindowOf(editor.get()));
        ASSERT_EQ(editor->viewSize(), QSize(400, 300));
        // The platform gives the screen the factor asked for, or this run tests nothing new.
        ASSERT_DOUBLE_EQ(editor->view()->devicePixelRatioF(), askedFactor());
    }
    void show(int id, bool on)
    {
        editor->setChecked(id, on);
        editor->Redraw(false);
    }
    // The editor in map mode, its tileset picker shown at that zoom (null where it is not).
    TileSelectDlg* openPicker(int zoom)
    {
        g_Options.defaultTilesetZoom = zoom;
        open(1);
        editor->setModeButton(mapedit::EditMode::Map);
        editor->OnCommand(mapedit::IDC_MODE_MAP);
        TileSelectDlg* picker = editor->tilesetPicker();
        return picker && QTest::qWaitForWindowExposed(picker) ? picker : nullptr;
    }
    // What the window shows of the view, in screen dots.
    QImage onScreen() const
    {
        const QPixmap shot = editor->view()->grab();
        EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), askedFactor());
        return shot.toImage();
    }
    // The view composed at one dot per logical dot, the picture an enlarging screen would show.
    gfx::Bitmap logicalCompose() const
    {
        gfx::Bitmap view(400, 300, 32);
        mapedit::RenderMapView(view, editor->document().map(), editor->layers(), editor->viewState(),
                               editor->npcNames(), nullptr);
        return view;
    }

    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<TolvaMapEditDlg> editor;
};

TEST_F(MapViewScaleTest, TilesAreWholeScreenDotsOnTheCellLines)
{
    const double f = askedFactor();
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        open(zoom);
        show(mapedit::IDC_SHOW_ENTITIES, false);
        show(mapedit::IDC_SHOW_ENTITY_TEXT, false);
        const QImage shot = onScreen();
        // The picture holds the screen's own dots.
        ASSERT_EQ(shot.size(), QSize(int(std::ceil(400 * f)), int(std::ceil(300 * f))));
        ASSERT_EQ(editor->view()->picture().width(), shot.width());
        const gfx::Bitmap logical = logicalCompose();
        // Screen dot (x, y) of the map shows map dot (x, y) / (zoom * factor): at 2 each map
        // dot is an exact 2 x 2 (or 4 x 4) block, at 1.5 tiles are 24 (or 48) dots wide, a
        // tile's first row and column its own colour, no seam of another dot.
        const double z = zoom * f;
        const int mapRight = int(10 * T * z), mapBottom = int(8 * T * z);
        int wrong = 0;
        for (int y = 0; y < mapBottom; ++y)
            for (int x = 0; x < mapRight; ++x) {
                const int mx = int(x / z), my = int(y / z);
                if (dotOf(shot, x, y) != logical.pixel(int(mx * zoom), int(my * zoom)) && ++wrong <= 5)
                    ADD_FAILURE() << "screen dot " << x << "," << y << " is not map dot " << mx << "," << my;
            }
        EXPECT_EQ(wrong, 0);
        // The map's edge is one screen dot wide.
        EXPECT_EQ(dotOf(shot, mapRight, 10), mapedit::kEdgeColour);
        EXPECT_EQ(dotOf(shot, mapRight + 1, 10), mapedit::kOutsideColour);
        EXPECT_EQ(dotOf(shot, 10, mapBottom), mapedit::kEdgeColour);
        EXPECT_EQ(dotOf(shot, 10, mapBottom + 1), mapedit::kOutsideColour);
        // So is each grid line, on the cell line.
        show(mapedit::IDC_SHOW_GRID, true);
        const QImage grid = onScreen();
        const int line = int(3 * T * z);
        EXPECT_EQ(dotOf(grid, line, 5), mapedit::kGridColour);
        EXPECT_NE(dotOf(grid, line + 1, 5), mapedit::kGridColour);
        EXPECT_NE(dotOf(grid, line - 1, 5), mapedit::kGridColour);
    }
}

TEST_F(MapViewScaleTest, EntityNamesAreDrawnAtTheScreensResolution)
{
    const double f = askedFactor();
    if (f == 1)
        GTEST_SKIP() << "one screen dot per logical dot: nothing is enlarged";
    open(2);
    const QImage shot = onScreen();
    const gfx::Bitmap logical = logicalCompose();
    // The entity's box at (6, 1): its names, drawn afresh in screen dots, are not the logical
    // picture's names enlarged.
    const double z = 2 * f;
    int textDots = 0, differing = 0;
    for (int y = int(1 * T * z); y < int(2 * T * z); ++y)
        for (int x = int(6 * T * z); x < int(7 * T * z); ++x) {
            const gfx::Color c = dotOf(shot, x, y);
            textDots += c == mapedit::kEntityTextColour;
            differing += c != logical.pixel(int(x / f), int(y / f));
        }
    EXPECT_GT(textDots, 0);
    EXPECT_GT(differing, textDots / 4);
}

TEST_F(MapViewScaleTest, AClickPaintsTheCellUnderThePointer)
{
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        open(zoom);
        editor->setModeButton(mapedit::EditMode::Map);
        editor->OnCommand(mapedit::IDC_MODE_MAP);
        const int s = T * zoom;   // a cell, in logical dots
        // Near a corner of each cell: the first tile (the picker's selection) goes there and
        // nowhere else.
        const struct {
            int cx, cy, dx, dy;
        } clicks[] = {{3, 2, 0, 0}, {5, 4, 1, 1}, {1, 6, 1, 0}, {7, 3, 0, 1}};
        for (const auto& c : clicks) {
            SCOPED_TRACE(testing::Message() << "cell " << c.cx << "," << c.cy);
            const QPoint p(c.cx * s + (c.dx ? s - 1 : 0), c.cy * s + (c.dy ? s - 1 : 0));
            windowinput::move(editor->view(), p);
            EXPECT_EQ(editor->tools().hover(), QPoint(c.cx, c.cy));
            // The cell's tile shows before; the first tile, drawn in no layer, shows the
            // background there after.
            const double z = zoom * askedFactor();
            const int x = int((c.cx * T + 8) * z), y = int((c.cy * T + 1) * z);
            EXPECT_EQ(dotOf(onScreen(), x, y), MapEditFixture::tileColour((c.cx + c.cy) % 8));
            windowinput::click(editor->view(), p);
            EXPECT_EQ(editor->document().map().getTile(c.cx, c.cy), storedTile(0));
            for (QPoint n : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                EXPECT_EQ(editor->document().map().getTile(c.cx + n.x(), c.cy + n.y()),
                          storedTile((c.cx + n.x() + c.cy + n.y()) % 8));
            EXPECT_EQ(dotOf(onScreen(), x, y), MapEditFixture::backgroundColour());
        }
    }
}
TEST_F(MapViewScaleTest, TheTilesetPickerShowsWholeTileDotsAndAThinFrame)
{
    const double f = askedFactor();
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "picker zoom " << zoom);
        TileSelectDlg* picker = openPicker(zoom);
        ASSERT_TRUE(picker);
        const QPixmap grabbed = picker->grab();
        EXPECT_DOUBLE_EQ(grabbed.devicePixelRatio(), f);
        const QImage shot = grabbed.toImage();
        // The picker's picture at one dot per logical dot: each of its tile dots is a whole
        // block of screen dots; the frame, one logical dot there, is left to the check below.
        const gfx::Bitmap logical = picker->canvas();
        ASSERT_FALSE(logical.isNull());
        const double z = zoom * f;
        int wrong = 0;
        for (int y = 0; y < int(logical.height() * f); ++y)
            for (int x = 0; x < int(logical.width() * f); ++x) {
                const gfx::Color want = logical.pixel(int(x / f), int(y / f));
                if (want != gfx::rgb(0, 255, 0) && dotOf(shot, x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "screen dot " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        // The selection frame around the first tile: its right line one screen dot wide.
        const int line = int(17 * zoom * f) - 1, y = int(8 * z);
        EXPECT_EQ(dotOf(shot, line, y), gfx::rgb(0, 255, 0));
        EXPECT_NE(dotOf(shot, line - 1, y), gfx::rgb(0, 255, 0));
        EXPECT_NE(dotOf(shot, line + 1, y), gfx::rgb(0, 255, 0));
    }
}

TEST_F(MapViewScaleTest, APressOnATilesLastScreenDotPicksThatTile)
{
    const double last = 1 / askedFactor();   // a screen dot, in logical dots
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "picker zoom " << zoom);
        TileSelectDlg* picker = openPicker(zoom);
        ASSERT_TRUE(picker);
        const double s = T * zoom;   // a tile, in logical dots
        const struct {
            QPointF at;
            QPoint cell;
        } presses[] = {{{s - last, s - last}, {0, 0}}, {{2 * s - last, 8}, {1, 0}}, {{3, 2 * s - last}, {0, 1}}};
        for (const auto& p : presses) {
            SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
            sendMouse(picker, QEvent::MouseButtonPress, p.at, Qt::LeftButton);
            sendMouse(picker, QEvent::MouseButtonRelease, p.at, Qt::NoButton);
            EXPECT_EQ(picker->selectionStart(), p.cell);
            EXPECT_EQ(picker->selectionEnd(), p.cell);
        }
        // A drag that ends on a tile's last screen dot ends its selection there.
        sendMouse(picker, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
        sendMouse(picker, QEvent::MouseMove, {2 * s - last, s - last}, Qt::LeftButton);
        EXPECT_EQ(picker->selectionEnd(), QPoint(1, 0));
        sendMouse(picker, QEvent::MouseButtonRelease, {2 * s - last, s - last}, Qt::NoButton);
    }
}
TEST(PaletteScaleTest, SwatchLinesAreOneScreenDotOnTheSwatchLines)
{
    const double f = askedFactor();
    PaletteSelectDlg palette(nullptr);
    const std::vector<gfx::Color> table = sixteenColours();
    palette.SetColours(table, 16);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    const QPixmap grabbed = palette.grab();
    ASSERT_DOUBLE_EQ(grabbed.devicePixelRatio(), f);
    const QImage shot = grabbed.toImage();
    // Across the first row: swatch i fills the screen dots between the lines at
    // i * 12 and (i + 1) * 12 logical dots, each line one screen dot; the first swatch is
    // the selection, framed in white.
    const int k = PaletteSelectDlg::kSwatch, y = int(k / 2 * f);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "swatch " << i);
        const int left = int(i * k * f), right = int((i + 1) * k * f);
        EXPECT_EQ(dotOf(shot, left + 1, y), table[size_t(i)]);
        EXPECT_EQ(dotOf(shot, right - 1, y), table[size_t(i)]);
        EXPECT_NE(dotOf(shot, right, y), table[size_t(i)]);
        EXPECT_EQ(dotOf(shot, right + 1, y), table[size_t(i + 1)]);
    }
    EXPECT_EQ(dotOf(shot, int(k * f), y), gfx::rgb(255, 255, 255));
    EXPECT_EQ(dotOf(shot, int(k * f) + 1, y), table[1]);
}

TEST(PaletteScaleTest, APressOnASwatchsLastScreenDotPicksThatSwatch)
{
    const double last = 1 / askedFactor();
    PaletteSelectDlg palette(nullptr);
    const std::vector<gfx::Color> table = sixteenColours();
    palette.SetColours(table, 16);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    const int k = PaletteSelectDlg::kSwatch;
    for (const int i : {2, 0, 1}) {
        SCOPED_TRACE(testing::Message() << "swatch " << i);
        const QPointF at((i + 1) * k - last, k - last);
        sendMouse(&palette, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(&palette, QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_EQ(palette.m_Selection, i);
    }
}

TEST(PaletteScaleTest, TheEditorFramesTheSwatchOnWhoseLastScreenDotThePointerIs)
{
    const double last = 1 / askedFactor();
    PaletteEditorDlg editor;
    editor.m_Count = 16;
    const std::vector<gfx::Color> table = sixteenColours();
    std::copy(table.begin(), table.end(), editor.m_Table.begin());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const int k = PaletteEditorDlg::kSwatch;
    for (const int i : {2, 0, 1}) {
        SCOPED_TRACE(testing::Message() << "swatch " << i);
        sendMouse(&editor, QEvent::MouseMove, QPointF((i + 1) * k - last, k - last), Qt::NoButton);
        // The hover frame runs along the swatch's left line, and not along the next one's.
        EXPECT_EQ(editor.Canvas().pixel(i * k, k / 2), gfx::rgb(255, 255, 255));
        EXPECT_NE(editor.Canvas().pixel((i + 1) * k + k, k / 2), gfx::rgb(255, 255, 255));
    }
}
} // namespace
