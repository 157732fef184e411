// The tileset editor driven headless.
#include "mapedit/TilesetEditorDlg.h"

#include "mapedit/TileTypeSelectDlg.h"
#include "widgets/ResizeDlg.h"
#include "model/EditorSettings.h"
#include "platform/fs.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace tolva;
using namespace tolva::mapedit::pictureedit;
using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;
using gfx::Color;
using ui::Answer;

namespace {
// The divider column between the two halves is drawn in pure green.
constexpr Color kGreen = gfx::rgb(0, 255, 0);

// Each tile index gets a colour of its own, so a sampled dot names its tile: index 9 gives rgb(67,
// 100, 191).
Color tileColour(int index) { return gfx::rgb(40 + index * 3, 100, 200 - index); }

class TilesetEditorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        editor.reset();
        g_Options = m_saved;
    }

    // A tileset "Test" of width x height dots in the mod folder, tile i in tileColour(i) and
    // attribute i % 7, opened in an editor.
    TilesetEditorDlg& open(int width = 128, int height = 64, bool show = true)
    {
        EXPECT_TRUE(fs::makeDirectories(dir.file("Stage")));
        // Tiles are 16 dots square, so the default 128 by 64 gives 8 columns, 4 rows and 32 tiles,
        // numbered row by row.
        const int columns = width / 16, rows = height / 16;
        gfx::Bitmap picture(width, height, 32);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                gfx::fillRect(picture, {c * 16, r * 16, 16, 16}, tileColour(r * columns + c));
        EXPECT_TRUE(writePicture(dir.file("Stage/PrtTest.png"), picture));
        std::vector<uint8_t> attributes(size_t(columns * rows));
        for (size_t i = 0; i < attributes.size(); ++i)
            attributes[i] = uint8_t(i % 7);
        const std::vector<uint8_t> qva = tolva::model::EncodeTileAttributes(attributes, columns, rows);
        EXPECT_TRUE(writeBytes(dir.file("Stage/Test.qva"), std::string(qva.begin(), qva.end())));
        editor = std::make_unique<TilesetEditorDlg>();
        EXPECT_TRUE(editor->m_Tileset.Load(dir.path(), "Test"));
        if (show) {
            editor->show();
            // The mouse comes over the editor before its first click (as it crosses the
            // view's corner, over no tile).
            sendMove(view(), {-1, -1}, Qt::NoButton);
        }
        return *editor;
    }

    QWidget* view() const { return editor->View(); }
    int half() const { return editor->Half(); }
    const gfx::Bitmap& canvas() const { return editor->Canvas(); }
    std::string qva() const { return readBytes(dir.file("Stage/Test.qva")); }

    TempDir dir;
    std::unique_ptr<TilesetEditorDlg> editor;

private:
    // This copy of the options is taken when the fixture is built, and TearDown puts it back
    // because tests change defaultZoom.
    EditorOptions m_saved = g_Options;
};

// Answers the tile-type pop-up with a type, checking what it was given.
std::function<int(QDialog&)> chooseType(int type, QPoint expectedPos)
{
    // The pop-up must sit at the global point of the right click and use 16-dot cells. The release
    // lands in the middle of the type's icon, so type 37 is released at (88, 40), which is row 2,
    // column 5.
    return [type, expectedPos](QDialog& d) {
        auto& popup = dynamic_cast<TileTypeSelectDlg&>(d);
        EXPECT_EQ(popup.m_Pos, expectedPos);
        EXPECT_EQ(popup.m_CellSize, 16);
        popup.show();
        sendRelease(&popup, {type % 16 * 16 + 8, type / 16 * 16 + 8});
        EXPECT_EQ(popup.m_Selected, type);
        return popup.result();
    };
}
} // namespace

TEST_F(TilesetEditorTest, OpensMaximisedWithTheGridAtSixteenAndTheOptionsZoom)
{
    struct Case {
        int option, zoom;
    };
    // The cases show the option taken as the zoom only within bounds: 3 stays 3, 0 and -4 become
    // 1, and 9 becomes 7.
    for (const Case& c : {Case{3, 3}, Case{0, 1}, Case{-4, 1}, Case{9, 7}}) {
        SCOPED_TRACE(c.option);
        g_Options.defaultZoom = c.option;
        open();
        EXPECT_EQ(editor->m_Zoom, c.zoom);
        EXPECT_EQ(editor->windowTitle(), "Tileset Editor");
        EXPECT_TRUE(editor->isMaximized());
        EXPECT_TRUE(editor->Action(ID_GRID_16)->isChecked());
        EXPECT_FALSE(editor->Action(ID_GRID_OFF)->isChecked());
        EXPECT_EQ(editor->m_Grid, 16);
        EXPECT_EQ(editor->m_PalettePanel->m_Count, -1);
        EXPECT_FALSE(editor->Action(ID_TOOLS_EDIT_PALETTE)->isEnabled());
        // A press paints at this zoom without trouble.
        sendPress(view(), {c.zoom * 3, c.zoom * 3});
        EXPECT_EQ(editor->m_LastDot, QPoint(3, 3));
        editor.reset();
    }
}

TEST_F(TilesetEditorTest, PictureLeftTileTypesRightAndTheGreenDividerBetween)
{
    g_Options.defaultZoom = 2;
    open();
    // With the grid off, the sampled dots show the picture and icons instead of grid lines.
    editor->OnCommand(ID_GRID_OFF);
    const int z = 2, h = half();
    // The left half must lie past the 256-dot zoomed picture and its one-dot magenta extent.
    ASSERT_GT(h, 128 * z + 2);
    for (int x = 0; x < canvas().height(); x += 37)
        EXPECT_EQ(canvas().pixel(h, x), kGreen);
    // Left: each tile's colour; beyond the picture the magenta extent, then black.
    EXPECT_EQ(canvas().pixel(9 * 0 + 20 * z, 20 * z), tileColour(9));
    // At zoom 2 the 128 by 64 picture ends at view x 256 and y 128, where the magenta extent is
    // drawn. One column further is black.
    EXPECT_EQ(canvas().pixel(128 * z, 5), kMagenta);
    EXPECT_EQ(canvas().pixel(5, 64 * z), kMagenta);
    EXPECT_EQ(canvas().pixel(128 * z + 1, 5), 0u);
    // Right: the icon of each tile's attribute, zoomed, with a magenta right and bottom border.
    for (int index : {0, 9, 31}) {
        SCOPED_TRACE(index);
        gfx::Bitmap icon(16, 16, 32);
        gfx::fillRect(icon, icon.rect(), 0);
        editor->m_Tileset.DrawTileType(index, 0, 0, icon, true);
        const int c = index % 8, r = index / 8;
        for (int v = 0; v < 16; v += 3)
            for (int u = 0; u < 16; u += 3)
                ASSERT_EQ(canvas().pixel(h + 1 + (c * 16 + u) * z, (r * 16 + v) * z), icon.pixel(u, v)) << u << "," << v;
    }
    // The right half's magenta extent is at h + 1 + 256, and the column after it is black.
    EXPECT_EQ(canvas().pixel(h + 1 + 128 * z, 5), kMagenta);
    EXPECT_EQ(canvas().pixel(h + 1 + 5, 64 * z), kMagenta);
    EXPECT_EQ(canvas().pixel(h + 2 + 128 * z, 5), 0u);
}

TEST_F(TilesetEditorTest, GridLinesOfBothHalvesLieOnTheTileBordersAtEveryScroll)
{
    g_Options.defaultZoom = 2;
    open(256, 1024);
    const int z = 2, h = half();
    for (int scroll : {0, 5, 16, 37}) {
        SCOPED_TRACE(scroll);
        // m_ScrollY counts picture rows. UpdateScrollBars must keep each of these values for a
        // picture 1024 rows high.
        editor->m_ScrollY = scroll;
        editor->UpdateScrollBars();
        ASSERT_EQ(editor->m_ScrollY, scroll);
        for (int y = 0; y < canvas().height() && y / z + scroll < 1024; ++y) {
            // View row y shows picture row y / z + scroll, and a grid line lies on the first view
            // row of each picture row that is a multiple of 16: at scroll 5, view row 22 shows row
            // 16 and is magenta.
            const bool border = y % z == 0 && (y / z + scroll) % 16 == 0;
            const Color left = canvas().pixel(3 * z + 1, y), right = canvas().pixel(h + 1 + 3 * z + 1, y);
            ASSERT_EQ(left == kMagenta, border) << y;
            ASSERT_EQ(right == kMagenta, border) << y;
        }
        const int y = 3 * z + 1;   // a row inside the first visible tile row
        for (int x = 0; x < std::min(256 * z, h); ++x) {
            const bool border = x % z == 0 && (x / z) % 16 == 0;
            ASSERT_EQ(canvas().pixel(x, y) == kMagenta, border) << x;
            ASSERT_EQ(canvas().pixel(h + 1 + x, y) == kMagenta, border) << x;
        }
    }
}

TEST_F(TilesetEditorTest, ARightClickInEitherHalfSetsThatTilesTypeInTheSavedAttributes)
{
    g_Options.defaultZoom = 2;
    open();
    const int z = 2, h = half();
    struct Case {
        const char* label;
        QPoint at;
        int tile;
        int type;
    };
    // In the right half the dot is counted from h + 1, so dot (37, 21) is column 2, row 1, tile
    // 10, and the first right-half dot is tile 0.
    const Case cases[] = {
        {"left half, tile 9", {(16 + 5) * z, (16 + 5) * z}, 9, 37},
        {"right half, tile 10", {h + 1 + (32 + 5) * z, (16 + 5) * z}, 10, 200},
        {"right half, first pixel of tile 0", {h + 1, 0}, 0, 255},
        {"left half, last tile", {(7 * 16 + 15) * z, (3 * 16 + 15) * z}, 31, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedUi ui;
        // The pop-up is expected at the global position of the click itself.
        ui.answerDialog(chooseType(c.type, view()->mapToGlobal(c.at)));
        sendContextMenu(view(), c.at);
        EXPECT_EQ(editor->m_Tileset.attributes[size_t(c.tile)], c.type);
    }
    EXPECT_TRUE(editor->m_Modified);
    {
        ScriptedUi ui;
        editor->OnCommand(ID_FILE_SAVE);
    }
    EXPECT_FALSE(editor->m_Modified);
    const std::string saved = qva();
    // The saved attributes hold four rows of 16 bytes although the tileset has 8 columns: tile 9
    // (row 1, column 1) is byte 17 and tile 31 (row 3, column 7) is byte 55.
    ASSERT_EQ(saved.size(), 4u * 16);
    EXPECT_EQ(uint8_t(saved[1 * 16 + 1]), 37);
    EXPECT_EQ(uint8_t(saved[1 * 16 + 2]), 200);
    EXPECT_EQ(uint8_t(saved[0]), 255);
    EXPECT_EQ(uint8_t(saved[3 * 16 + 7]), 1);
    EXPECT_EQ(uint8_t(saved[3 * 16 + 8]), 0);   // beyond the 8 columns

    // The type a tile already has changes nothing; a click beyond the tiles asks nothing.
    {
        ScriptedUi ui;
        // Only one pop-up answer is scripted here. The first click gives tile 9 the 37 it already
        // has, and the other three clicks fall right of the picture, below it, and past the right
        // half's tiles.
        ui.answerDialog(chooseType(37, view()->mapToGlobal(cases[0].at)));
        sendContextMenu(view(), cases[0].at);
        sendContextMenu(view(), {128 * z + 3, 5});
        sendContextMenu(view(), {5, 64 * z + 3});
        sendContextMenu(view(), {h + 1 + 128 * z + 3, 5});
    }
    // The save above cleared the mark, so its staying false shows that none of these clicks
    // changed anything.
    EXPECT_FALSE(editor->m_Modified);
    // A cancelled pop-up changes nothing either.
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        sendContextMenu(view(), cases[1].at);
    }
    EXPECT_EQ(editor->m_Tileset.attributes[10], 200);
    EXPECT_FALSE(editor->m_Modified);
}

TEST_F(TilesetEditorTest, PaintingTheLeftHalfRedrawsAndAPressOnTheRightPaintsNothing)
{
    g_Options.defaultZoom = 2;
    open();
    const int z = 2, h = half();
    // Setting slider id1174 to 77 makes the ink rgb(0, 77, 0), as expected below.
    editor->m_PalettePanel->findChild<QSlider*>(QStringLiteral("id1174"))->setValue(77);
    const Color ink = gfx::rgb(0, 77, 0);
    // A press in the right half, on dot (9, 9) of its tile 0, must leave both the picture and the
    // modified mark untouched.
    sendPress(view(), {h + 1 + 9 * z, 9 * z});
    EXPECT_FALSE(editor->m_Modified);
    EXPECT_EQ(editor->m_Tileset.picture.GetPixel(9, 9), tileColour(0));
    sendPress(view(), {9 * z, 9 * z});
    // A drag from dot 9 to dot 30 paints both ends, yet dot 20 between them keeps tile 1's colour:
    // only the dots the pointer reports are painted.
    sendMove(view(), {30 * z, 9 * z}, Qt::LeftButton);
    EXPECT_TRUE(editor->m_Modified);
    EXPECT_EQ(editor->m_Tileset.picture.GetPixel(9, 9), ink);
    EXPECT_EQ(editor->m_Tileset.picture.GetPixel(30, 9), ink);
    EXPECT_EQ(editor->m_Tileset.picture.GetPixel(20, 9), tileColour(1));
    // The zoomed dot (30, 9) shows the ink on the canvas, so the view was redrawn.
    EXPECT_EQ(canvas().pixel(30 * z + 1, 9 * z + 1), ink);
}

TEST_F(TilesetEditorTest, HoverOutlinesTheTileInBothHalvesAndNamesItInTheTitle)
{
    g_Options.defaultZoom = 2;
    open();
    const int z = 2, h = half();
    const gfx::Bitmap before = canvas();
    sendMove(view(), {(16 + 5) * z, (16 + 5) * z}, Qt::NoButton);
    // Dot (21, 21) is tile column 1, row 1, index 9, and m_HoverX and m_HoverY hold that column
    // and row.
    EXPECT_EQ(editor->windowTitle(), "Tileset Editor - index 9");
    EXPECT_EQ(editor->m_HoverX, 1);
    EXPECT_EQ(editor->m_HoverY, 1);
    // The outline is the inverted frame of the tile, in both halves.
    const int L = 16 * z, T = 16 * z;
    for (QPoint p : {QPoint(L + 5, T), QPoint(L, T + 5), QPoint(L + 16 * z, T + 5), QPoint(L + 5, T + 16 * z)}) {
        // An inverted dot is its old colour with the red, green and blue bits flipped, which is
        // what xor with 0xFFFFFF gives.
        EXPECT_EQ(canvas().pixel(p.x(), p.y()), before.pixel(p.x(), p.y()) ^ 0xFFFFFFu) << p.x() << "," << p.y();
        EXPECT_EQ(canvas().pixel(p.x() + h + 1, p.y()), before.pixel(p.x() + h + 1, p.y()) ^ 0xFFFFFFu);
    }
    EXPECT_EQ(canvas().pixel(L + 5, T + 5), before.pixel(L + 5, T + 5));
    // The right half's pointer names the same tile; moving on restores the old outline.
    sendMove(view(), {h + 1 + (32 + 5) * z, 5}, Qt::NoButton);
    EXPECT_EQ(editor->windowTitle(), "Tileset Editor - index 2");
    EXPECT_EQ(canvas().pixel(L + 5, T), before.pixel(L + 5, T));
    // Beyond the picture the title stays.
    sendMove(view(), {200 * z, 5}, Qt::NoButton);
    EXPECT_EQ(editor->windowTitle(), "Tileset Editor - index 2");
    sendMove(view(), {5, 100 * z}, Qt::NoButton);
    EXPECT_EQ(editor->windowTitle(), "Tileset Editor - index 2");
}

TEST_F(TilesetEditorTest, TileCountGoesThroughTheResizeDialogAndClosingAsks)
{
    open();
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            auto& r = dynamic_cast<ResizeDlg&>(d);
            EXPECT_EQ(r.m_Label1, "Tile Count");
            EXPECT_EQ(r.m_Value1, 32);
            EXPECT_EQ(r.m_Value2, ResizeDlg::kNoValue);
            r.show();
            EXPECT_FALSE(r.findChild<QWidget*>(QStringLiteral("id1128"))->isVisible());
            return answerResize(d, "35");
        });
        editor->OnCommand(ID_TOOLS_RESIZE);
    }
    // Asked for 35 tiles, the editor keeps whole rows of 8: 5 rows make 40 tiles and 80 dots of
    // height.
    EXPECT_EQ(editor->m_Tileset.tileCount, 40);
    EXPECT_EQ(editor->m_Tileset.picture.GetHeight(), 80);
    EXPECT_TRUE(editor->m_Modified);
    // No count, or none of the tiles, is refused by the box, which stays open.
    for (const char* bad : {"0", "", "-"}) {
        SCOPED_TRACE(bad);
        ScriptedUi ui;
        ui.answerDialog([bad](QDialog& d) {
            const int result = answerResize(d, bad);
            EXPECT_TRUE(d.isVisible());
            return result;
        });
        ui.answerMessage(Answer::Ok, "Tile Count takes a number from 1 to 8192.");
        editor->OnCommand(ID_TOOLS_RESIZE);
        EXPECT_EQ(editor->m_Tileset.tileCount, 40);
    }
    ScriptedUi ui;
    // Exit asks about the unsaved resize. Yes saves it, so the attribute file grows to 5 rows of
    // 16 bytes and the picture to 80 dots.
    ui.answerMessage(Answer::Yes, "Do you want to save your changes?");
    editor->OnCommand(ID_FILE_EXIT);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(qva().size(), 5u * 16);
    TolvaBitMap reloaded;
    ASSERT_TRUE(reloaded.Load(dir.file("Stage/PrtTest.png")));
    EXPECT_EQ(reloaded.GetHeight(), 80);
}

TEST_F(TilesetEditorTest, AFailedSaveSaysSoKeepsTheFilesAndTheEditorOpen)
{
    open();
    ScriptedUi pick;
    pick.answerDialog(chooseType(5, view()->mapToGlobal(QPoint(3, 3))));
    sendContextMenu(view(), {3, 3});
    ASSERT_TRUE(editor->m_Modified);
    const std::string before = qva();
    // Making the attribute file read-only is what makes the save fail.
    ASSERT_EQ(chmod(dir.file("Stage/Test.qva").c_str(), 0444), 0);
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Error saving tileset data!");
    editor->OnCommand(ID_FILE_SAVE);
    EXPECT_TRUE(editor->m_Modified);
    // The box names the file that was not written, and why.
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].text.toStdString(),
              "Error saving tileset data!\n\n\"" + dir.file("Stage/Test.qva") + "\" is read-only.");
    // Closing asks again, and Yes tries the save, which fails the same way, so the editor stays
    // open and the file keeps its old bytes.
    ui.answerMessage(Answer::Yes, "Do you want to save your changes?");
    ui.answerMessage(Answer::Ok, "Error saving tileset data!");
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(qva(), before);
    chmod(dir.file("Stage/Test.qva").c_str(), 0644);
}

TEST_F(TilesetEditorTest, TheWheelZoomsAboutTheLeftHalfFromEitherHalf)
{
    g_Options.defaultZoom = 1;
    open(256, 4096);
    const int h = half(), cy = view()->height() / 2, cx = h / 2;
    struct Case {
        const char* label;
        QPoint at;
    };
    // The same dot under the pointer, once in each half.
    const Case cases[] = {{"left", {cx + 40, cy + 200}}, {"right", {h + cx + 40, cy + 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from zoom 1 and no scroll, so both halves are tested from the same
        // view.
        editor->m_Zoom = 1;
        editor->m_ScrollX = editor->m_ScrollY = 0;
        editor->UpdateScrollBars();
        sendWheel(view(), c.at, 120);
        EXPECT_EQ(editor->m_Zoom, 2);
        // The new scroll puts the pointed dot at the view's vertical centre: with cy 300 the
        // pointer is on row 500, the new scroll is 200 + 300 - 150 = 350, and centre row 300 shows
        // 150 + 350 = 500.
        EXPECT_EQ(editor->m_ScrollY, (c.at.y() - cy) / 1 + cy / 1 - cy / 2);
        sendWheel(view(), c.at, -120);
        EXPECT_EQ(editor->m_Zoom, 1);
    }
}
