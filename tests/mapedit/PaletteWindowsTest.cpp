// The floating palette (table and slider modes) and the palette editor, driven headless.
#include "mapedit/PaletteWindows.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScriptedUi.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::mapedit;
using gfx::Color;

namespace {
// Builds a table of `count` colours as rgb(i, 255 - i, (i * 7) & 255), so that entry 6 is (6, 249,
// 42). The red channel differs for every index below 256, so each swatch can be matched to its own
// entry.
std::vector<Color> ramp(int count)
{
    std::vector<Color> t;
    for (int i = 0; i < count; ++i)
        t.push_back(gfx::rgb(i, 255 - i, (i * 7) & 255));
    return t;
}

// Finds a dialog's control by its object name "id" plus the numeric id, cast to T. It yields null
// if no child has that name or the child is not a T.
template <class T = QWidget>
T* child(QWidget& w, int id)
{
    return w.findChild<T*>(QStringLiteral("id%1").arg(id));
}
} // namespace

TEST(PaletteSelectDlg, TableModeLaysOutRowsAndSwatchesByTheCount)
{
    struct Case {
        int count, rows, columns, width, height;
    };
    // Each cell is 12 pixels and the label strip is 64, so 4 columns give 4 * 12 + 64 = 112. One
    // to four rows keep a height of 64, while 16 rows grow it to 16 * 12 + 1 = 193.
    const Case cases[] = {{2, 1, 2, 88, 64}, {4, 1, 4, 112, 64}, {8, 2, 4, 112, 64}, {16, 4, 4, 112, 64},
                          {256, 16, 16, 256, 193}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        PaletteSelectDlg palette(nullptr);
        const std::vector<Color> table = ramp(c.count);
        palette.SetColours(table, c.count);
        palette.show();
        EXPECT_EQ(palette.m_Rows, c.rows);
        EXPECT_EQ(palette.Columns(), c.columns);
        // The label strip is 64 pixels wide, or wider where the font needs it for "Green: 255".
        EXPECT_EQ(palette.size(), QSize(c.width - 64 + palette.LabelsWidth(), c.height));
        EXPECT_GE(palette.LabelsWidth(), 64);
        EXPECT_EQ(palette.m_Selection, 0);
        const gfx::Bitmap& sw = palette.Swatches();
        // Cells share their 1-pixel border lines, hence the single extra pixel in each dimension.
        ASSERT_EQ(sw.width(), c.columns * 12 + 1);
        ASSERT_EQ(sw.height(), c.rows * 12 + 1);
        // The selected entry 0 sits in a white 13 x 13 cell; the others in black lines.
        EXPECT_EQ(sw.pixel(0, 0), gfx::rgb(255, 255, 255));
        EXPECT_EQ(sw.pixel(12, 12), gfx::rgb(255, 255, 255));
        EXPECT_EQ(sw.pixel(24, 0), gfx::rgb(0, 0, 0));
        for (int i = 0; i < c.count; ++i) {
            // The cell origin is the top-left border pixel. For example, entry 6 of 4 columns sits
            // at (24, 12), and its colour fills (25, 13) through (35, 23).
            const int x = i % c.columns * 12, y = i / c.columns * 12;
            EXPECT_EQ(sw.pixel(x + 1, y + 1), table[size_t(i)]) << i;
            EXPECT_EQ(sw.pixel(x + 11, y + 11), table[size_t(i)]) << i;
        }
        // Control 1125 is the Index label shown in table mode; 1175 is one of the sliders, hidden
        // in table mode.
        EXPECT_TRUE(child(palette, 1125)->isVisible());
        EXPECT_FALSE(child(palette, 1175)->isVisible());
        EXPECT_GE(child(palette, 1125)->x(), c.columns * 12);
    }
}

TEST(PaletteSelectDlg, APressPicksOnlyTheSwatchUnderIt)
{
    PaletteSelectDlg palette(nullptr);
    const std::vector<Color> table = ramp(16);
    palette.SetColours(table, 16);
    palette.show();
    struct Case {
        QPoint at;
        int selection;
    };
    // The cases run in order on one dialog. (29, 17) lies in column 2, row 1, giving 1 * 4 + 2 =
    // 6. A press outside every swatch keeps the previous selection, which is why the two misses
    // after entry 15 still read 15.
    const Case cases[] = {
        {{2 * 12 + 5, 12 + 5}, 6},
        {{47, 47}, 15},
        {{48, 5}, 15},    // the labels' strip beside the last column
        {{5, 48}, 15},    // below the last row
        {{0, 0}, 0},
    };
    for (const Case& c : cases) {
        // Packs the point into one number for the trace, so (29, 17) shows as 29017.
        SCOPED_TRACE(c.at.x() * 1000 + c.at.y());
        sendPress(&palette, c.at);
        EXPECT_EQ(palette.m_Selection, c.selection);
    }
    sendPress(&palette, {2 * 12 + 5, 12 + 5});
    EXPECT_EQ(child<QLabel>(palette, 1125)->text(), "Index: 6");
    EXPECT_EQ(child<QLabel>(palette, 1126)->text(), QStringLiteral("Red: %1").arg(6));
    EXPECT_EQ(child<QLabel>(palette, 1127)->text(), QStringLiteral("Green: %1").arg(249));
    EXPECT_EQ(child<QLabel>(palette, 1128)->text(), QStringLiteral("Blue: %1").arg(42));
    EXPECT_EQ(palette.CurrentColour(), table[6]);
    // The white cell follows the selection.
    EXPECT_EQ(palette.Swatches().pixel(24, 12), gfx::rgb(255, 255, 255));
    EXPECT_EQ(palette.Swatches().pixel(0, 0), gfx::rgb(0, 0, 0));
}

TEST(PaletteSelectDlg, ATableOfAnOddLengthShowsAndPicksEveryEntry)
{
    // PNG palettes come with their own length: three entries lay out in one partial column.
    PaletteSelectDlg palette(nullptr);
    const std::vector<Color> table = ramp(3);
    palette.SetColours(table, 3);
    palette.show();
    ASSERT_GE(palette.Columns(), 1);
    for (int i = 0; i < 3; ++i) {
        const int columns = palette.Columns();
        // The press position comes from the dialog's own column count, so the test holds whatever
        // layout three entries get.
        sendPress(&palette, {i % columns * 12 + 6, i / columns * 12 + 6});
        EXPECT_EQ(palette.m_Selection, i);
        EXPECT_EQ(palette.CurrentColour(), table[size_t(i)]);
    }
    // Row 3 lies beyond the last entry, so the press selects nothing and entry 2 stays selected.
    sendPress(&palette, {6, 3 * 12 + 6});   // past the table's end
    EXPECT_EQ(palette.m_Selection, 2);
}

TEST(PaletteSelectDlg, SliderModeMixesThePaintingColourAtOnce)
{
    PaletteSelectDlg palette(nullptr);
    palette.SetColours(ramp(16), 16);
    // A count of -1 switches to slider mode; the empty table is not read.
    palette.SetColours({}, -1);
    palette.show();
    EXPECT_EQ(palette.m_Count, -1);
    EXPECT_FALSE(child(palette, 1125)->isVisible());
    for (int id : {1173, 1174, 1175, 1176, 1177, 1178, 1179})
        EXPECT_TRUE(child(palette, id)->isVisible()) << id;
    EXPECT_EQ(palette.size(), child(palette, 1180)->size());
    EXPECT_EQ(palette.CurrentColour(), 0u);
    // Slider 1175 drives red, 1174 green and 1173 blue, and the selection packs them as red +
    // green * 256 + blue * 65536.
    child<QSlider>(palette, 1175)->setValue(10);
    EXPECT_EQ(palette.CurrentColour(), gfx::rgb(10, 0, 0));
    child<QSlider>(palette, 1174)->setValue(20);
    child<QSlider>(palette, 1173)->setValue(30);
    EXPECT_EQ(palette.m_Selection, 10 + 20 * 256 + 30 * 65536);
    // A press in slider mode selects nothing.
    sendPress(&palette, {3, 3});
    EXPECT_EQ(palette.m_Selection, 10 + 20 * 256 + 30 * 65536);
    // Back to a table: entry 0, and the sliders keep their places for the next switch.
    palette.SetColours(ramp(4), 4);
    EXPECT_EQ(palette.m_Selection, 0);
    palette.SetColours({}, -1);
    EXPECT_EQ(palette.CurrentColour(), gfx::rgb(10, 20, 30));
}

TEST(PaletteEditorDlg, HoverFramesTheCellAndAReleaseEditsItsColour)
{
    PaletteEditorDlg editor;
    editor.m_Count = 16;
    const std::vector<Color> table = ramp(16);
    std::copy(table.begin(), table.end(), editor.m_Table.begin());
    editor.show();
    // The editor's cells are 16 pixels wide, so one row of 16 needs 16 * 16 + 1 = 257 by 17
    // pixels.
    EXPECT_EQ(editor.Canvas().width(), 16 * 16 + 1);
    EXPECT_EQ(editor.Canvas().height(), 17);
    EXPECT_EQ(editor.Canvas().pixel(3 * 16 + 1, 1), table[3]);
    EXPECT_EQ(editor.Canvas().pixel(3 * 16 + 15, 15), table[3]);

    // Hovering cell 3 turns its border, from (48, 0) to (64, 16), white and leaves its interior
    // colour untouched.
    sendMove(&editor, {3 * 16 + 5, 7}, Qt::NoButton);
    EXPECT_EQ(editor.Canvas().pixel(48, 0), gfx::rgb(255, 255, 255));
    EXPECT_EQ(editor.Canvas().pixel(64, 16), gfx::rgb(255, 255, 255));
    EXPECT_EQ(editor.Canvas().pixel(49, 1), table[3]);
    sendMove(&editor, {5 * 16 + 5, 7}, Qt::NoButton);
    EXPECT_EQ(editor.Canvas().pixel(48, 0), gfx::rgb(0, 0, 0));
    EXPECT_EQ(editor.Canvas().pixel(80, 0), gfx::rgb(255, 255, 255));

    // Each release asks the scripted colour chooser, so all three releases below count as prompts.
    ScriptedUi ui;
    ui.answerColour(table[5]);              // the same colour: no change
    sendRelease(&editor, {5 * 16 + 5, 7});
    EXPECT_FALSE(editor.m_Changed);
    ui.answerColour(std::nullopt);          // chooser cancelled
    sendRelease(&editor, {5 * 16 + 5, 7});
    EXPECT_FALSE(editor.m_Changed);
    ui.answerColour(gfx::rgb(1, 2, 3));
    sendRelease(&editor, {5 * 16 + 5, 7});
    EXPECT_TRUE(editor.m_Changed);
    EXPECT_EQ(editor.m_Table[5], gfx::rgb(1, 2, 3));
    EXPECT_EQ(editor.Canvas().pixel(5 * 16 + 2, 2), gfx::rgb(1, 2, 3));
    ASSERT_EQ(ui.prompts().size(), 3u);
}

TEST(PaletteEditorDlg, OkWithoutAChangedColourEndsAsCancel)
{
    struct Case {
        const char* label;
        std::optional<uint32_t> chosen;
        int result;
    };
    // The press at (5, 5) hits cell 0, which holds green. Only a different colour makes OK (button
    // 1) end as Accepted.
    const Case cases[] = {{"no click", std::nullopt, QDialog::Rejected},
                          {"same colour chosen again", gfx::rgb(0, 255, 0), QDialog::Rejected},
                          {"another colour", gfx::rgb(9, 9, 9), QDialog::Accepted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PaletteEditorDlg editor;
        editor.m_Count = 2;
        editor.m_Table[0] = gfx::rgb(0, 255, 0);
        editor.show();
        ScriptedUi ui;
        if (c.chosen) {
            ui.answerColour(c.chosen);
            sendRelease(&editor, {5, 5});
        }
        child<QPushButton>(editor, 1)->click();
        EXPECT_EQ(editor.result(), c.result);
    }
}

TEST(PaletteEditorDlg, FullTablesHitTheSwatchTheyDraw)
{
    // 256 entries: 16 rows of 16; cells past the count are never edited.
    PaletteEditorDlg editor;
    editor.m_Count = 256;
    editor.show();
    // (243, 243) falls in row 15, column 15, giving cell 15 * 16 + 15 = 255. A press right of
    // column 15 hits no cell and yields -1.
    EXPECT_EQ(editor.CellAt(15 * 16 + 3, 15 * 16 + 3), 255);
    EXPECT_EQ(editor.CellAt(16 * 16 + 3, 3), -1);
    PaletteEditorDlg twenty;
    // Twenty entries lay out as 2 rows of 10. (3, 19) is row 1, column 0, giving cell 10, while
    // column 12 lies past the canvas.
    twenty.m_Count = 20;   // 2 rows of 10
    twenty.show();
    EXPECT_EQ(twenty.Canvas().width(), 10 * 16 + 1);
    EXPECT_EQ(twenty.CellAt(3, 16 + 3), 10);
    EXPECT_EQ(twenty.CellAt(12 * 16, 3), -1);
    PaletteEditorDlg empty;
    empty.m_Count = 0;
    empty.show();
    // With no entries there is no cell to hit, so the result is -1.
    EXPECT_EQ(empty.CellAt(3, 3), -1);
}
