// The picture and tileset editors on screens of 1, 1.5 and 2 screen dots per logical dot (the
// program runs once per factor): each picture dot a whole block of screen dots drawn
// nearest-neighbour, the extent, the grid and the divider one screen dot wide, and a press
// anywhere in a dot's block, up to its corners, paints that dot; a release in the tile-type
// pop-up chooses the icon under the pointer.
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/TileTypeSelectDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "model/EditorSettings.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "platform/fs.h"
#include "tests/scaled/ScaleRun.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using scalerun::askedFactor;
using scalerun::dotOf;
using namespace tolva::mapedit::pictureedit;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Where picture dot n (from the scroll position) begins, in screen dots: the blocks of a
// stretch by s screen dots per picture dot.
int edge(int n, double s) { return int(std::ceil(n * s - 1e-9)); }
// The picture dot whose block holds screen dot x.
int dotAt(int x, double s) { return int(std::floor(x / s)); }

// A press and release at a logical point that need not be whole, as a window system on a
// screen of more dots than logical dots reports its own dots.
void pressAt(QWidget* w, QPointF p)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
}

QImage shotOf(QWidget* w)
{
    const QPixmap grabbed = w->grab();
    EXPECT_DOUBLE_EQ(grabbed.devicePixelRatio(), askedFactor());
    return grabbed.toImage();
}

// The points of a dot's logical square nearest its four corners, and the last screen dot's
// own place (a half logical dot in at 2).
std::vector<QPointF> cornersOf(int dx, int dy, int zoom)
{
    const double f = askedFactor(), last = zoom - 1 / f;
    const double l = dx * zoom, t = dy * zoom;
    return {{l, t}, {l + zoom - 1, t}, {l, t + zoom - 1}, {l + zoom - 1, t + zoom - 1}, {l + last, t + last}};
}

class PictureEditorScaleTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        editor.reset();
        g_Options = m_saved;
    }
    void open(const gfx::Bitmap& picture)
    {
        path = dir.file("NpcTest.png");
        ASSERT_TRUE(writePicture(path, picture));
        editor = std::make_unique<PBMEditorDlg>();
        ASSERT_TRUE(editor->m_Image.Load(path));
        editor->resize(640, 480);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        ASSERT_DOUBLE_EQ(editor->View()->devicePixelRatioF(), askedFactor());
        sendMove(editor->View(), {editor->View()->width() - 1, editor->View()->height() - 1}, Qt::NoButton);
    }
    void zoom(int z)
    {
        editor->m_Zoom = z;
        editor->UpdateScrollBars();
    }

    TempDir dir;
    std::string path;
    std::unique_ptr<PBMEditorDlg> editor;

private:
    EditorOptions m_saved = g_Options;
};

TEST_F(PictureEditorScaleTest, EveryDotIsAWholeBlockAndTheLinesOneScreenDot)
{
    const double f = askedFactor();
    open(coordinatePicture(40, 30));
    for (int z : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        zoom(z);
        editor->OnCommand(ID_GRID_OFF);
        const QImage shot = shotOf(editor->View());
        ASSERT_EQ(shot.width(), int(std::ceil(editor->View()->width() * f)));
        const double s = z * f;
        const int right = edge(40, s), bottom = edge(30, s);
        int wrong = 0;
        for (int y = 0; y < bottom; ++y)
            for (int x = 0; x < right; ++x)
                if (dotOf(shot, x, y) != gfx::rgb(dotAt(x, s), dotAt(y, s), 7) && ++wrong <= 5)
                    ADD_FAILURE() << "screen dot " << x << "," << y;
        EXPECT_EQ(wrong, 0);
        // The magenta extent: one screen dot beyond the picture, black beyond.
        EXPECT_EQ(dotOf(shot, right, 5), kMagenta);
        EXPECT_EQ(dotOf(shot, right + 1, 5), gfx::rgb(0, 0, 0));
        EXPECT_EQ(dotOf(shot, 5, bottom), kMagenta);
        EXPECT_EQ(dotOf(shot, 5, bottom + 1), gfx::rgb(0, 0, 0));
        // A 16 grid: its line one screen dot on the first dot of the next cell.
        editor->OnCommand(ID_GRID_16);
        const QImage grid = shotOf(editor->View());
        const int line = edge(16, s), y = edge(5, s);
        EXPECT_EQ(dotOf(grid, line, y), kMagenta);
        EXPECT_EQ(dotOf(grid, line - 1, y), gfx::rgb(15, 5, 7));
        EXPECT_EQ(dotOf(grid, line + 1, y), gfx::rgb(dotAt(line + 1, s), 5, 7));
    }
}

TEST_F(PictureEditorScaleTest, APressAtADotsCornersPaintsThatDot)
{
    const double f = askedFactor();
    open(coordinatePicture(40, 30));
    const gfx::Color paint = editor->m_PalettePanel->CurrentColour();
    ASSERT_NE(gfx::blueOf(paint), 7);
    for (int z : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        zoom(z);
        const struct {
            int x, y;
        } dots[] = {{3, 2}, {10, 7}, {5, 11}};
        for (const auto& d : dots) {
            for (const QPointF& p : cornersOf(d.x, d.y, z)) {
                SCOPED_TRACE(testing::Message() << "dot " << d.x << "," << d.y << " at " << p.x() << "," << p.y());
                editor->m_Image.SetPixel(d.x, d.y, gfx::rgb(d.x, d.y, 7));
                editor->Draw();
                pressAt(editor->View(), p);
                EXPECT_EQ(editor->m_Image.GetPixel(d.x, d.y), paint);
                for (QPoint n : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                    EXPECT_EQ(editor->m_Image.GetPixel(d.x + n.x(), d.y + n.y()), gfx::rgb(d.x + n.x(), d.y + n.y(), 7));
                // The dot's whole block shows it, its neighbours' blocks not.
                const double s = z * f;
                const QImage shot = shotOf(editor->View());
                EXPECT_EQ(dotOf(shot, edge(d.x, s), edge(d.y, s)), paint);
                EXPECT_EQ(dotOf(shot, edge(d.x + 1, s) - 1, edge(d.y + 1, s) - 1), paint);
                EXPECT_EQ(dotOf(shot, edge(d.x + 1, s), edge(d.y, s)), gfx::rgb(d.x + 1, d.y, 7));
                EXPECT_EQ(dotOf(shot, edge(d.x, s) - 1, edge(d.y, s)), gfx::rgb(d.x - 1, d.y, 7));
            }
        }
    }
}

// A tileset of 8 x 4 tiles whose dot (x, y) is rgb(x, y, 7).
class TilesetEditorScaleTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        editor.reset();
        g_Options = m_saved;
    }
    void open(int zoom)
    {
        g_Options.defaultZoom = zoom;
        ASSERT_TRUE(fs::makeDirectories(dir.file("Stage")));
        ASSERT_TRUE(writePicture(dir.file("Stage/PrtTest.png"), coordinatePicture(128, 64)));
        const std::vector<uint8_t> attributes(32, 0);
        const std::vector<uint8_t> qva = tolva::model::EncodeTileAttributes(attributes, 8, 4);
        ASSERT_TRUE(writeBytes(dir.file("Stage/Test.qva"), std::string(qva.begin(), qva.end())));
        editor = std::make_unique<TilesetEditorDlg>();
        ASSERT_TRUE(editor->m_Tileset.Load(dir.path(), "Test"));
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        ASSERT_DOUBLE_EQ(editor->View()->devicePixelRatioF(), askedFactor());
        sendMove(editor->View(), {-1, -1}, Qt::NoButton);
    }

    TempDir dir;
    std::unique_ptr<TilesetEditorDlg> editor;

private:
    EditorOptions m_saved = g_Options;
};

TEST_F(TilesetEditorScaleTest, DotsAreWholeBlocksAndTheLinesOneScreenDot)
{
    const double f = askedFactor();
    for (int z : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        open(z);
        const QImage shot = shotOf(editor->View());
        const double s = z * f;
        // The left half's dots, but for the 16 grid's lines on each tile's first row and
        // column (and the corner dot, the hover frame of the tile off the corner where the
        // pointer came in).
        const int divider = editor->HalfDots();
        int wrong = 0;
        for (int y = 0; y < edge(64, s); ++y)
            for (int x = y == 0 ? 1 : 0; x < std::min(edge(128, s), divider); ++x) {
                const int dx = dotAt(x, s), dy = dotAt(y, s);
                const bool onGrid = x == edge(dx / 16 * 16, s) || y == edge(dy / 16 * 16, s);
                const gfx::Color want = onGrid ? kMagenta : gfx::rgb(dx, dy, 7);
                if (dotOf(shot, x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "screen dot " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        // The divider: one screen dot of green.
        EXPECT_EQ(divider, int(std::ceil(editor->View()->width() * f)) / 2);
        EXPECT_EQ(dotOf(shot, divider, 5), gfx::rgb(0, 255, 0));
        EXPECT_NE(dotOf(shot, divider - 1, 5), gfx::rgb(0, 255, 0));
        EXPECT_NE(dotOf(shot, divider + 1, 5), gfx::rgb(0, 255, 0));
        // The right half's grid line beside it, one dot.
        const int line = divider + 1 + edge(16, s);
        EXPECT_EQ(dotOf(shot, line, edge(5, s)), kMagenta);
        EXPECT_NE(dotOf(shot, line + 1, edge(5, s)), kMagenta);
        editor.reset();
    }
}

TEST_F(TilesetEditorScaleTest, APressAtADotsCornersPaintsThatDot)
{
    for (int z : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        open(z);
        ASSERT_TRUE(QTest::qWaitFor([this] { return editor->m_PalettePanel && editor->m_PalettePanel->isVisible(); }));
        const gfx::Color paint = editor->m_PalettePanel->CurrentColour();
        ASSERT_NE(gfx::blueOf(paint), 7);
        TolvaBitMap& picture = editor->m_Tileset.picture;
        for (QPoint d : {QPoint(3, 2), QPoint(17, 9), QPoint(31, 20)})
            for (const QPointF& p : cornersOf(d.x(), d.y(), z)) {
                SCOPED_TRACE(testing::Message() << "dot " << d.x() << "," << d.y() << " at " << p.x() << "," << p.y());
                picture.SetPixel(d.x(), d.y(), gfx::rgb(d.x(), d.y(), 7));
                pressAt(editor->View(), p);
                EXPECT_EQ(picture.GetPixel(d.x(), d.y()), paint);
                for (QPoint n : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                    EXPECT_EQ(picture.GetPixel(d.x() + n.x(), d.y() + n.y()), gfx::rgb(d.x() + n.x(), d.y() + n.y(), 7));
                // The tile under the pointer is the dot's tile.
                EXPECT_EQ(editor->TileAt(p, false), QPoint(d.x() / 16, d.y() / 16));
            }
        editor.reset();
    }
}

TEST(TileTypeScaleTest, AReleaseChoosesTheIconUnderThePointer)
{
    const double f = askedFactor();
    // A release on the last screen dot of an icon chooses it, not the next one.
    const double last = 16 - 1 / f;
    const struct {
        QPointF at;
        int type;
    } cases[] = {{{0, 0}, 0}, {{last, last}, 0}, {{16 + last, 0}, 1}, {{3 * 16, 2 * 16 + last}, 35}, {{15 * 16 + last, 15 * 16 + last}, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        TileTypeSelectDlg popup;
        popup.m_CellSize = 16;
        popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        QMouseEvent release(QEvent::MouseButtonRelease, c.at, popup.mapToGlobal(c.at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&popup, &release);
        EXPECT_EQ(popup.result(), QDialog::Accepted);
        EXPECT_EQ(popup.m_Selected, c.type);
    }
}
} // namespace
