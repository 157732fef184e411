// The image editor driven headless: real mouse and wheel events on its view, its menu
// commands, the close question and saving back to the picture's file.
#include "mapedit/PBMEditorDlg.h"
#include "model/EditorSettings.h"
#include "platform/fs.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include "widgets/ResizeDlg.h"
#include <QTest>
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
// A ground colour that is neither the magenta of the extent nor the black beyond it, so every
// canvas check can tell the three apart.
constexpr Color kGround = gfx::rgb(10, 20, 30);

// Each test gets its own temporary directory and one editor at a time; the fixture keeps the
// options as they were when it was built and puts them back afterwards.
class ImageEditorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The editor is destroyed before the options are restored, so it never runs with options
        // other than those it was built under.
        editor.reset();
        g_Options = m_saved;
    }

    // An editor open on a picture saved at `name`.
    PBMEditorDlg& open(const gfx::Bitmap& picture, const std::string& name = "NpcTest.png")
    {
        // The picture goes into the temporary directory, so saves and failed saves touch only a
        // file the test owns.
        path = dir.file(name);
        // EXPECT rather than ASSERT, because this helper returns a reference and a fatal assertion
        // needs a void function.
        EXPECT_TRUE(writePicture(path, picture));
        editor = std::make_unique<PBMEditorDlg>();
        // The editor loads from the file rather than taking the bitmap, so File Save and the close
        // question write back to `path`.
        EXPECT_TRUE(editor->m_Image.Load(path));
        editor->m_Title = "Sprite Editor";
        // A fixed window size gives the view a size that the scroll-bar and wheel tests derive
        // their expected numbers from.
        editor->resize(640, 480);
        editor->show();
        // The mouse comes over the editor before its first click (beyond the picture).
        sendMove(view(), {view()->width() - 1, view()->height() - 1}, Qt::NoButton);
        return *editor;
    }

    QWidget* view() const { return editor->View(); }

    TempDir dir;
    std::string path;
    std::unique_ptr<PBMEditorDlg> editor;

private:
    // Copied when the fixture is constructed, before SetUp and the test body can change any
    // option.
    EditorOptions m_saved = g_Options;
};
} // namespace

TEST_F(ImageEditorTest, OpensAtZoomTwoWithTheGridOffAndItsPalette)
{
    open(flatPicture(64, 48, kGround));
    EXPECT_EQ(editor->windowTitle(), "Sprite Editor");
    EXPECT_EQ(editor->m_Zoom, 2);
    EXPECT_TRUE(editor->Action(ID_GRID_OFF)->isChecked());
    EXPECT_FALSE(editor->Action(ID_GRID_16)->isChecked());
    ASSERT_TRUE(editor->m_PalettePanel);
    // Shown once the editor is on the screen.
    EXPECT_TRUE(QTest::qWaitFor([this] { return editor->m_PalettePanel->isVisible(); }));
    EXPECT_EQ(editor->m_PalettePanel->m_Count, -1);   // no colour table: sliders
    EXPECT_FALSE(editor->Action(ID_TOOLS_EDIT_PALETTE)->isEnabled());
    EXPECT_EQ(view()->cursor().shape(), Qt::BitmapCursor);   // the pencil
    // Picture at zoom 2, the magenta extent one pixel beyond it, black beyond that.
    const gfx::Bitmap& c = editor->Canvas();
    // 64 x 48 dots at zoom 2 cover canvas dots 0..127 across and 0..95 down, so (127, 95) is the
    // last ground dot and column 128 and row 96 are the extent.
    EXPECT_EQ(c.pixel(0, 0), kGround);
    EXPECT_EQ(c.pixel(127, 95), kGround);
    EXPECT_EQ(c.pixel(128, 10), kMagenta);
    EXPECT_EQ(c.pixel(10, 96), kMagenta);
    EXPECT_EQ(c.pixel(129, 10), 0u);
    EXPECT_EQ(c.pixel(10, 97), 0u);
    // A picture smaller than the view shows no scroll bars.
    EXPECT_FALSE(editor->HorizontalBar()->isVisible());
    EXPECT_FALSE(editor->VerticalBar()->isVisible());
}

TEST_F(ImageEditorTest, ADragPaintsOnlyTheDotsUnderTheReportedPositions)
{
    open(flatPicture(64, 48, kGround));
    auto* palette = editor->m_PalettePanel.get();
    // Moving this slider to 200 gives the ink rgb(200, 0, 0), as the next assertion checks.
    palette->findChild<QSlider*>(QStringLiteral("id1175"))->setValue(200);
    const Color ink = gfx::rgb(200, 0, 0);
    ASSERT_EQ(palette->CurrentColour(), ink);

    // A move with the button held before any press in the view paints nothing.
    sendMove(view(), {9, 9}, Qt::LeftButton);
    EXPECT_FALSE(editor->m_Modified);
    EXPECT_EQ(editor->m_Image.GetPixel(4, 4), kGround);

    // At zoom 2 with no scroll, view dot (5, 5) is picture dot (2, 2).
    sendPress(view(), {5, 5});
    sendMove(view(), {21, 5}, Qt::LeftButton);
    sendMove(view(), {41, 7}, Qt::LeftButton);
    // The release comes after a hover, so the editor must stop painting on a move without the
    // button even before it sees the release.
    sendMove(view(), {60, 7}, Qt::NoButton);   // button up: a hover only
    sendRelease(view(), {41, 7});
    sendMove(view(), {500, 300}, Qt::LeftButton);   // beyond the picture: nothing
    EXPECT_TRUE(editor->m_Modified);
    // The last dot follows the pointer beyond the picture, 500 / 2 and 300 / 2, although nothing
    // is painted there.
    EXPECT_EQ(editor->m_LastDot, QPoint(250, 150));

    // Each reported position halved: (5, 5) to (2, 2), (21, 5) to (10, 2), (41, 7) to (20, 3); the
    // dots between them stay ground, so the drag is not joined into a line.
    const std::vector<QPoint> painted = {{2, 2}, {10, 2}, {20, 3}};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool hit = std::find(painted.begin(), painted.end(), QPoint(x, y)) != painted.end();
            ASSERT_EQ(editor->m_Image.GetPixel(x, y), hit ? ink : kGround) << x << "," << y;
        }
    // Each dot's zoomed square on the view, nothing around it.
    const gfx::Bitmap& c = editor->Canvas();
    // Dot (10, 2) fills canvas 20..21 x 4..5; (22, 4) and (19, 5) are just outside that square.
    EXPECT_EQ(c.pixel(20, 4), ink);
    EXPECT_EQ(c.pixel(21, 5), ink);
    EXPECT_EQ(c.pixel(22, 4), kGround);
    EXPECT_EQ(c.pixel(19, 5), kGround);
}

TEST_F(ImageEditorTest, DotsAreAddressedThroughZoomAndScroll)
{
    // Each dot of this picture has the colour rgb(x, y, 7), so a canvas colour names the dot shown
    // there.
    open(coordinatePicture(200, 200));
    struct Case {
        int zoom, scrollX, scrollY;
        QPoint at;
        QPoint dot;
    };
    // The dot is the scroll plus the point divided by the zoom: at zoom 4 scrolled (10, 20), (7,
    // 9) gives 10 + 7 / 4 = 11 and 20 + 9 / 4 = 22; at zoom 7, (13, 14) gives 5 + 1 = 6 and 0 + 2
    // = 2.
    const Case cases[] = {{1, 0, 0, {7, 9}, {7, 9}}, {3, 0, 0, {7, 9}, {2, 3}}, {4, 10, 20, {7, 9}, {11, 22}},
                          {7, 5, 0, {13, 14}, {6, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        editor->m_Zoom = c.zoom;
        editor->m_ScrollX = c.scrollX;
        editor->m_ScrollY = c.scrollY;
        // UpdateScrollBars may clamp the scroll; the assertions below make sure the chosen offsets
        // survive, or the expected dots would be wrong.
        editor->UpdateScrollBars();
        ASSERT_EQ(editor->m_ScrollX, c.scrollX);
        ASSERT_EQ(editor->m_ScrollY, c.scrollY);
        // The view shows the dot under each point before painting.
        EXPECT_EQ(editor->Canvas().pixel(c.at.x(), c.at.y()), gfx::rgb(c.dot.x(), c.dot.y(), 7));
        sendPress(view(), c.at);
        EXPECT_EQ(editor->m_LastDot, c.dot);
        // The ink before any palette choice stores 0, so a painted dot reads 0.
        EXPECT_EQ(editor->m_Image.GetPixel(c.dot.x(), c.dot.y()), 0u);
    }
}

TEST_F(ImageEditorTest, IndexedPicturesStayIndexedThroughPaintingSavingAndReloading)
{
    // Entries 3 and 7 share a colour: painting with 7 must store 7.
    std::vector<Color> table(16);
    for (int i = 0; i < 16; ++i)
        table[size_t(i)] = gfx::rgb(i * 16, 255 - i * 16, i);
    // With a duplicate colour, looking an entry up by its colour would find 3 first; the checks
    // below prove the stored index is the one picked.
    table[7] = table[3];
    open(indexedPicture(32, 32, 4, table));
    ASSERT_TRUE(editor->m_Image.IsIndexed());
    auto* palette = editor->m_PalettePanel.get();
    ASSERT_EQ(palette->m_Count, 16);
    EXPECT_TRUE(editor->Action(ID_TOOLS_EDIT_PALETTE)->isEnabled());
    // Entry 7: column 3, row 1 of the 4 x 4 swatch grid.
    sendPress(palette, {3 * 12 + 6, 12 + 6});
    ASSERT_EQ(palette->m_Selection, 7);

    sendPress(view(), {9, 11});   // dot (4, 5)
    EXPECT_TRUE(editor->m_Modified);
    EXPECT_EQ(editor->m_Image.bitmap().pixelIndex(4, 5), 7);
    // Canvas (8, 10) is the top-left of dot (4, 5)'s 2 x 2 square, drawn in entry 7's colour.
    EXPECT_EQ(editor->Canvas().pixel(8, 10), table[7]);

    // Scripted answers for any message the save raises.
    ScriptedUi ui;
    editor->OnCommand(ID_FILE_SAVE);
    EXPECT_FALSE(editor->m_Modified);
    // Painting a dot with the entry it already has changes nothing.
    sendPress(view(), {9, 11});
    EXPECT_FALSE(editor->m_Modified);

    const std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    // The last eight bytes of the written file must be zero.
    EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0'));
    TolvaBitMap reloaded;
    ASSERT_TRUE(reloaded.Load(path));
    EXPECT_TRUE(reloaded.IsIndexed());
    const std::vector<Color> saved = reloaded.GetColorTable();
    ASSERT_GE(saved.size(), 16u);
    // The whole table is written back in order, the duplicate at entry 7 included.
    EXPECT_TRUE(std::equal(table.begin(), table.end(), saved.begin()));
    EXPECT_EQ(reloaded.bitmap().pixelIndex(4, 5), 7);
    // An untouched neighbour still holds the entry the picture was built with.
    EXPECT_EQ(reloaded.bitmap().pixelIndex(5, 5), 0);
}

TEST_F(ImageEditorTest, EditPaletteRewritesTheColourTableAndCloseAsks)
{
    std::vector<Color> table = {gfx::rgb(0, 0, 0), gfx::rgb(255, 0, 0), gfx::rgb(0, 255, 0), gfx::rgb(0, 0, 255)};
    gfx::Bitmap picture = indexedPicture(16, 16, 8, table);
    // Dot (3, 3) uses entry 1, so editing entry 1 shows on the canvas there.
    picture.setPixelIndex(3, 3, 1);
    open(picture);
    // Kept so the end of the test can prove that answering No leaves the file as it was.
    const std::string before = readBytes(path);
    const int count = editor->m_PalettePanel->m_Count;
    ASSERT_GE(count, 4);
    {
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            auto& pe = dynamic_cast<PaletteEditorDlg&>(d);
            EXPECT_EQ(pe.m_Count, count);
            EXPECT_EQ(pe.m_Table[1], gfx::rgb(255, 0, 0));
            pe.show();
            // Answers the colour question that the release on a swatch asks, nested inside the
            // dialog's own answer.
            ScriptedUi inner;
            inner.answerColour(gfx::rgb(1, 2, 3));
            // Entry 1 is the second swatch, 16 dots on, across if the editor has more than one
            // column, else down.
            sendRelease(&pe, {pe.Columns() > 1 ? 16 + 5 : 5, pe.Columns() > 1 ? 5 : 16 + 5});
            pe.accept();
            return pe.result();
        });
        editor->OnCommand(ID_TOOLS_EDIT_PALETTE);
    }
    EXPECT_EQ(editor->m_Image.GetColorTable()[1], gfx::rgb(1, 2, 3));
    EXPECT_EQ(editor->m_PalettePanel->m_Table[1], gfx::rgb(1, 2, 3));
    EXPECT_EQ(editor->Canvas().pixel(6, 6), gfx::rgb(1, 2, 3));   // dot (3, 3) at zoom 2
    EXPECT_TRUE(editor->m_Modified);

    // Cancelling the palette editor changes nothing.
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        editor->OnCommand(ID_TOOLS_EDIT_PALETTE);
    }
    EXPECT_EQ(editor->m_Image.GetColorTable()[1], gfx::rgb(1, 2, 3));

    ScriptedUi ui;
    // No to the save question: the editor closes and the changed palette is dropped.
    ui.answerMessage(Answer::No, "Do you want to save your changes?");
    editor->OnCommand(ID_FILE_EXIT);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(ImageEditorTest, ResizeKeepsTheOldDotsMarksModifiedAndRefusesBadSizes)
{
    open(flatPicture(20, 10, kGround));
    const std::string before = readBytes(path);
    // The box refuses a size the picture cannot take: it stays open with what was typed.
    struct Case {
        const char* w;
        const char* h;
        const char* why;
        const char* shownW;   // 0 is refused at the key
    };
    // 16000 x 16000 passes the per-side limit of 16384 but is refused as a whole picture, with its
    // own message.
    const Case refused[] = {{"0", "10", "Width takes a number from 1 to 16384.", ""},
                            {"20", "", "Height takes a number from 1 to 16384.", "20"},
                            {"16000", "16000", "Invalid picture size: 16000 x 16000", "16000"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.w) + "x" + c.h);
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            // Types both sides and presses OK; with a refused size the box must stay open and keep
            // the text.
            const int result = answerResize(d, c.w, c.h);
            EXPECT_TRUE(d.isVisible()) << "the box stays open";
            EXPECT_EQ(d.findChild<QLineEdit*>("id1127")->text(), c.shownW);
            EXPECT_EQ(d.findChild<QLineEdit*>("id1128")->text(), c.h);
            return result;
        });
        ui.answerMessage(Answer::Ok, c.why);
        editor->OnCommand(ID_TOOLS_RESIZE);
        // After a refusal the picture is the same size and counts as unchanged.
        EXPECT_EQ(editor->m_Image.GetWidth(), 20);
        EXPECT_EQ(editor->m_Image.GetHeight(), 10);
        EXPECT_FALSE(editor->m_Modified);
    }
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            // The box opens filled with the current size.
            auto& r = dynamic_cast<ResizeDlg&>(d);
            EXPECT_EQ(r.m_Value1, 20);
            EXPECT_EQ(r.m_Value2, 10);
            return answerResize(d, "30", "5");
        });
        editor->OnCommand(ID_TOOLS_RESIZE);
    }
    EXPECT_EQ(editor->m_Image.GetWidth(), 30);
    EXPECT_EQ(editor->m_Image.GetHeight(), 5);
    // Dot (19, 4) keeps its colour; the new column 20 starts at 0.
    EXPECT_EQ(editor->m_Image.GetPixel(19, 4), kGround);
    EXPECT_EQ(editor->m_Image.GetPixel(20, 0), 0u);
    EXPECT_TRUE(editor->m_Modified);
    EXPECT_EQ(editor->Canvas().pixel(60, 0), kMagenta);   // the new extent, 30 dots at zoom 2

    // Letters and numbers past the largest side are refused at the key: the size shown is
    // the size taken.
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            const int result = answerResize(d, "12x", "300000");
            EXPECT_EQ(d.findChild<QLineEdit*>("id1127")->text(), "12");
            // The keys are taken one at a time: 3, 0, 0, 0 give 3000; the fifth 0 would make
            // 30000, past 16384, and is refused, and so is the sixth, leaving 3000.
            EXPECT_EQ(d.findChild<QLineEdit*>("id1128")->text(), "3000");
            return result;
        });
        editor->OnCommand(ID_TOOLS_RESIZE);
    }
    // 12 x 3000 is within the whole-picture limit, so it is applied.
    EXPECT_EQ(editor->m_Image.GetWidth(), 12);
    EXPECT_EQ(editor->m_Image.GetHeight(), 3000);
    {
        ScriptedUi ui;
        // Back to 30 x 5, so the saved file's width proves which picture was written.
        ui.answerDialog([](QDialog& d) { return answerResize(d, "30", "5"); });
        editor->OnCommand(ID_TOOLS_RESIZE);
    }

    // The resize is work: closing asks, and Yes writes the resized picture.
    ScriptedUi ui;
    ui.answerMessage(Answer::Yes, "Do you want to save your changes?");
    // The window's close goes through the same question as the Exit command.
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    TolvaBitMap reloaded;
    ASSERT_TRUE(reloaded.Load(path));
    EXPECT_EQ(reloaded.GetWidth(), 30);
    EXPECT_NE(readBytes(path), before);
}

TEST_F(ImageEditorTest, TheCloseQuestionKeepsWorkAndAFailedSaveKeepsTheEditorOpen)
{
    struct Case {
        const char* label;
        bool modified;
        bool readOnly;
        std::vector<Answer> answers;   // to the close question, then to a save failure
        bool open;                     // still open afterwards
        bool written;
    };
    const Case cases[] = {
        {"unmodified closes without asking", false, false, {}, false, false},
        {"cancel stays", true, false, {Answer::Cancel}, true, false},
        {"no closes and leaves the file", true, false, {Answer::No}, false, false},
        {"yes saves and closes", true, false, {Answer::Yes}, false, true},
        {"yes with a failed save stays", true, true, {Answer::Yes, Answer::Ok}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The case's index in the table makes each file name distinct, so each case starts from a
        // fresh file.
        open(flatPicture(16, 16, kGround), std::string("Npc") + std::to_string(&c - cases) + ".png");
        const std::string before = readBytes(path);
        // A press at (1, 1) paints dot (0, 0) with the default ink, which differs from the ground,
        // so the editor becomes modified.
        if (c.modified)
            sendPress(view(), {1, 1});
        ASSERT_EQ(editor->m_Modified, c.modified);
        if (c.readOnly) {
            // A read-only file makes the save fail, which must bring up the error message and keep
            // the editor open.
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        ScriptedUi ui;
        if (!c.answers.empty())
            ui.answerMessage(c.answers[0], "Do you want to save your changes?");
        if (c.answers.size() > 1)
            ui.answerMessage(c.answers[1], "Error saving file!");
        editor->OnCommand(ID_FILE_EXIT);
        EXPECT_EQ(editor->isVisible(), c.open);
        EXPECT_EQ(readBytes(path) != before, c.written);
        if (c.readOnly) {
            // A failed save keeps the modified mark, so the work is not treated as saved.
            EXPECT_TRUE(editor->m_Modified);
        }
        // Write permission is restored whatever the case did.
        chmod(path.c_str(), 0644);
        // Each case gets a new editor from open.
        editor.reset();
    }
}

TEST_F(ImageEditorTest, EnterAndEscapeDoNothingAndTheCloseBoxAsks)
{
    open(flatPicture(16, 16, kGround));
    sendPress(view(), {1, 1});
    // Neither the Escape nor the Enter path of the dialog closes the editor.
    editor->reject();
    editor->accept();
    EXPECT_TRUE(editor->isVisible());
    ScriptedUi ui;
    ui.answerMessage(Answer::Cancel, "Do you want to save your changes?");
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->m_Modified);
}

TEST_F(ImageEditorTest, SaveFailureSaysSoAndKeepsTheFileWhole)
{
    open(flatPicture(16, 16, kGround));
    const std::string before = readBytes(path);
    sendPress(view(), {1, 1});
    // The save must fail on the read-only file and leave its bytes as they were.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Error saving file!");
    editor->OnCommand(ID_FILE_SAVE);
    EXPECT_TRUE(editor->m_Modified);
    EXPECT_EQ(readBytes(path), before);
    chmod(path.c_str(), 0644);
}

TEST_F(ImageEditorTest, TheWheelZoomsFromOneToSevenAndBringsThePointedDotToTheCentre)
{
    open(flatPicture(2000, 2000, kGround));
    const QSize v = view()->size();
    const int cx = v.width() / 2, cy = v.height() / 2;
    const QPoint pointer(cx + 100, cy - 40);
    const int x0 = editor->m_ScrollX, y0 = editor->m_ScrollY;
    sendWheel(view(), pointer, 120);
    EXPECT_EQ(editor->m_Zoom, 3);
    // The dot under the pointer moves to the centre. For example, with cx = 300 the scroll goes
    // from x0 to x0 + 50 + 150 - 100 = x0 + 100, and the centre dot x0 + 100 + 300 / 3 = x0 + 200
    // is the old pointer dot x0 + 400 / 2.
    EXPECT_EQ(editor->m_ScrollX, x0 + 100 / 2 + cx / 2 - cx / 3);
    EXPECT_EQ(editor->m_ScrollY, y0 + (-40) / 2 + cy / 2 - cy / 3);
    // The dot that was under the pointer now lies at the centre (to within a dot).
    const int dotX = x0 + pointer.x() / 2;
    // Each term is divided on its own, so rounding can leave the result one dot away from dividing
    // the sum.
    EXPECT_NEAR(editor->m_ScrollX + cx / 3, dotX, 1);

    // Six more turns from zoom 3 would pass 7; the zoom stops there.
    for (int i = 0; i < 6; ++i)
        sendWheel(view(), {cx, cy}, 120);
    EXPECT_EQ(editor->m_Zoom, 7);
    // Eight turns down from 7 would pass 1; the zoom stops there.
    for (int i = 0; i < 8; ++i)
        sendWheel(view(), {cx, cy}, -120);
    EXPECT_EQ(editor->m_Zoom, 1);
    // Small touchpad steps add up to one turn.
    sendWheel(view(), {cx, cy}, 60);
    EXPECT_EQ(editor->m_Zoom, 1);
    sendWheel(view(), {cx, cy}, 60);
    EXPECT_EQ(editor->m_Zoom, 2);
}

TEST_F(ImageEditorTest, ScrollBarsFollowThePictureTheZoomAndTheView)
{
    open(flatPicture(100, 100, kGround));
    struct Case {
        int w, h, zoom;
        bool hbar, vbar;
    };
    const Case cases[] = {{100, 100, 2, false, false}, {2000, 2000, 2, true, true}, {2000, 20, 1, true, false},
                          {20, 2000, 1, false, true}, {300, 200, 3, true, true}};
    for (const Case& c : cases) {
        // Width and height packed into one number to name the case.
        SCOPED_TRACE(c.w * 10000 + c.h);
        // The bitmap is replaced directly, and UpdateScrollBars is then called to recompute the
        // bars for it.
        editor->m_Image.bitmap() = flatPicture(c.w, c.h, kGround);
        editor->m_Zoom = c.zoom;
        editor->UpdateScrollBars();
        EXPECT_EQ(editor->HorizontalBar()->isVisible(), c.hbar);
        EXPECT_EQ(editor->VerticalBar()->isVisible(), c.vbar);
        if (c.hbar) {
            // The maximum lets the last dot come into view with one dot to spare: 300 dots at zoom
            // 3 in a view 600 wide give 300 - 200 + 1 = 101.
            EXPECT_EQ(editor->HorizontalBar()->maximum(), c.w - view()->width() / c.zoom + 1);
        }
        if (c.vbar) {
            EXPECT_EQ(editor->VerticalBar()->maximum(), c.h - view()->height() / c.zoom + 1);
        }
    }

    // Scrolled to the end, the magenta strip shows beyond the right edge.
    editor->m_Image.bitmap() = flatPicture(2000, 2000, kGround);
    editor->m_Zoom = 2;
    editor->UpdateScrollBars();
    QScrollBar* h = editor->HorizontalBar();
    // A single step is a tenth of the view's width and a page step half of it.
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(editor->m_ScrollX, view()->width() / 10);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(editor->m_ScrollX, view()->width() / 10 + view()->width() / 2);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(editor->m_ScrollX, view()->width() / 2);
    h->triggerAction(QAbstractSlider::SliderToMinimum);   // the left end: a line left
    EXPECT_EQ(editor->m_ScrollX, view()->width() / 2 - view()->width() / 10);
    QScrollBar* vb = editor->VerticalBar();
    vb->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int y = editor->m_ScrollY;
    EXPECT_EQ(y, view()->height() / 2);
    vb->triggerAction(QAbstractSlider::SliderToMaximum);   // the bottom request does nothing
    EXPECT_EQ(editor->m_ScrollY, y);
    // Moving the slider alone is not enough; the SliderMove action is what the editor reads the
    // position from.
    h->setSliderPosition(h->maximum());
    h->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(editor->m_ScrollX, h->maximum());
    const int visible = 2000 - editor->m_ScrollX;   // dots left of the picture's edge
    // At zoom 2 the last visible ground dot is at visible * 2 - 1 and the magenta extent starts
    // right after it.
    EXPECT_EQ(editor->Canvas().pixel(visible * 2 - 1, 5), kGround);
    EXPECT_EQ(editor->Canvas().pixel(visible * 2, 5), kMagenta);
}

TEST_F(ImageEditorTest, GridFramesMoveWithThePicture)
{
    open(flatPicture(128, 64, kGround));
    editor->OnCommand(ID_GRID_16);
    EXPECT_TRUE(editor->Action(ID_GRID_16)->isChecked());
    EXPECT_FALSE(editor->Action(ID_GRID_OFF)->isChecked());
    const gfx::Bitmap& c = editor->Canvas();
    // At zoom 2 the cells' frames run along x = 32 * k (each cell's right edge lies on
    // the next one's left edge).
    for (int x : {0, 32, 64, 96, 128, 256})
        EXPECT_EQ(c.pixel(x, 7), kMagenta) << x;
    for (int x : {1, 31, 33, 63, 65})
        EXPECT_EQ(c.pixel(x, 7), kGround) << x;
    // Horizontal frames follow the same 32-dot spacing down.
    EXPECT_EQ(c.pixel(7, 32), kMagenta);
    editor->OnCommand(ID_GRID_64);
    // A 64-dot grid at zoom 2 draws its frames every 128 canvas dots, so 32 is now ground.
    EXPECT_EQ(editor->Canvas().pixel(32, 7), kGround);
    EXPECT_EQ(editor->Canvas().pixel(128, 7), kMagenta);
    editor->OnCommand(ID_GRID_OFF);
    EXPECT_EQ(editor->Canvas().pixel(0, 7), kGround);
    EXPECT_EQ(editor->Canvas().pixel(128, 7), kGround);
    EXPECT_EQ(editor->Canvas().pixel(256, 7), kMagenta);   // the extent, not the grid
}
