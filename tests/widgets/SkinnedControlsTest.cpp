/*
 * Tests a skinned check box and a nine-slice skinned button against a synthetic skin in which
 * every check-box cell and every button slice has its own colour, so one sampled pixel shows which
 * part of the skin was drawn. The tests set the controls' public state fields directly, call
 * DrawCheckBox or DrawButton, and compare pixels. The click and hover helpers send synthetic
 * mouse, enter and leave events straight to the widget with QApplication::sendEvent, without a
 * real pointer. The button test also records each callback's argument in globals, and checks the
 * destroy callback after the button goes out of scope.
 */
#include "widgets/SkinnedControls.h"
#include "model/TolvaBitMap.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace {
// A skin whose check-box cells (x 64..208 step 12 at y 0) each have their own colour, and
// whose two button patches have a distinct colour per slice.
TolvaBitMap makeSkin()
{
    // A 220 by 120, 24-bit picture is large enough for the cells at y 0 and the two button patches
    // at y 84 and y 97.
    TolvaBitMap skin;
    skin.bitmap() = gfx::Bitmap(220, 120, 24);
    // The red channel encodes the cell index: the cell at x 64 + 12 * cell gets red 10 + cell, so
    // x 124 is cell 5 and has rgb(15, 20, 30).
    for (int cell = 0; cell < 12; ++cell)
        gfx::fillRect(skin.bitmap(), {64 + 12 * cell, 0, 12, 12}, gfx::rgb(10 + cell, 20, 30));
    // Later fills overwrite earlier ones: the whole 13 by 13 patch is filled with the corner
    // colour, then column 6 with the top/bottom colour, then row 6 with the left/right colour,
    // then the single centre pixel.
    for (int patch = 0; patch < 2; ++patch) {
        const int y = 84 + 13 * patch;
        gfx::fillRect(skin.bitmap(), {0, y, 13, 13}, gfx::rgb(100 + patch, 0, 0));     // corners
        gfx::fillRect(skin.bitmap(), {6, y, 1, 13}, gfx::rgb(0, 100 + patch, 0));      // top/bottom edges
        gfx::fillRect(skin.bitmap(), {0, y + 6, 13, 1}, gfx::rgb(0, 0, 100 + patch));  // left/right edges
        gfx::fillRect(skin.bitmap(), {6, y + 6, 1, 1}, gfx::rgb(200, 200, 0));          // centre
    }
    return skin;
}

// A press reports the left button as held; a release reports no buttons held, as a real release
// does.
void click(QWidget& w, QEvent::Type type)
{
    QMouseEvent e(type, QPointF(3, 3), w.mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Entering gives the local point (3, 3); leaving is a bare Leave event, which has no position.
void hover(QWidget& w, bool in)
{
    if (in) {
        QEnterEvent e(QPointF(3, 3), QPointF(3, 3), w.mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(&w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
}
} // namespace

TEST(VexaCheckBox, DrawsTheSkinCellOfEveryState)
{
    TolvaBitMap skin = makeSkin();
    // Each of the 8 combinations: bit 0 is hovered, bit 1 disabled, bit 2 checked.
    for (int state = 0; state < 8; ++state) {
        const bool hovered = state & 1, disabled = state & 2, checked = state & 4;
        SCOPED_TRACE(state);
        QWidget parent;
        VexaCheckBox box(&parent, "Fast text", &skin);
        box.m_Hovered = hovered;
        box.m_Checked = checked;
        box.setEnabled(!disabled);
        const int cellX = VexaCheckBox::SkinCellX(hovered, disabled, checked);
        // For example, hovered and checked but enabled gives 64 + 12 + 48 = 124.
        EXPECT_EQ(cellX, 64 + 12 * hovered + 24 * disabled + 48 * checked);
        gfx::Bitmap picture = box.DrawCheckBox();
        ASSERT_EQ(picture.width(), 12);
        // Opposite corners of the 12-pixel picture must both carry the cell's colour, so the
        // drawing covers that whole cell and nothing next to it.
        EXPECT_EQ(picture.pixel(0, 0), gfx::rgb(10 + (cellX - 64) / 12, 20, 30));
        EXPECT_EQ(picture.pixel(11, 11), gfx::rgb(10 + (cellX - 64) / 12, 20, 30));
    }
    // All three flags set gives 64 + 12 + 24 + 48 = 148, cell 7.
    EXPECT_EQ(VexaCheckBox::SkinCellX(true, true, true), 148);
}

TEST(VexaCheckBox, TogglesOnReleaseAndFollowsTheHover)
{
    TolvaBitMap skin = makeSkin();
    QWidget parent;
    VexaCheckBox box(&parent, "Fast text", &skin);
    EXPECT_EQ(box.accessibleName(), "Fast text");
    // A press alone leaves the box unchecked; only the release toggles it.
    click(box, QEvent::MouseButtonPress);
    EXPECT_FALSE(box.m_Checked);
    click(box, QEvent::MouseButtonRelease);
    EXPECT_TRUE(box.m_Checked);
    hover(box, true);
    EXPECT_TRUE(box.m_Hovered);
    hover(box, false);
    EXPECT_FALSE(box.m_Hovered);
    hover(box, true);
    EXPECT_TRUE(box.m_Hovered);
    // Checked by the release above and hovered again, so the cell is at x 124, cell 5, red 15.
    EXPECT_EQ(box.DrawCheckBox().pixel(5, 5), gfx::rgb(10 + 5, 20, 30));   // hovered + checked: x 124
}

TEST(VexaCheckBox, WithoutASkinShowsTheFillColour)
{
    QWidget parent;
    VexaCheckBox box(&parent);
    // With no skin, pixel (6, 6) has the plain fill colour rgb(240, 240, 240).
    EXPECT_EQ(box.DrawCheckBox().pixel(6, 6), gfx::rgb(240, 240, 240));
}

namespace {
// -1 means the matching callback has not run yet; each callback writes the button's user value
// here.
int g_pressed = -1, g_released = -1, g_destroyed = -1;
}

TEST(VexaButton, DrawsNineSlicesAndCallsItsCallbacks)
{
    TolvaBitMap skin = makeSkin();
    QWidget parent;
    {
        // The inner scope makes the button's destructor run before the last check, so m_OnDestroy
        // can be seen firing with 7.
        VexaButton button(&parent, &skin);
        button.resize(40, 30);
        button.m_UserValue = 7;
        button.m_OnPress = [](int32_t v) { g_pressed = v; };
        button.m_OnRelease = [](int32_t v) { g_released = v; };
        button.m_OnDestroy = [](int32_t v) { g_destroyed = v; };
        for (bool hovered : {false, true}) {
            SCOPED_TRACE(hovered);
            button.m_Hovered = hovered;
            gfx::Bitmap p = button.DrawButton();
            // k picks the patch: 0 for the normal patch at y 84, 1 for the hover patch at y 97.
            const int k = hovered ? 1 : 0;
            EXPECT_EQ(p.pixel(0, 0), gfx::rgb(100 + k, 0, 0));
            EXPECT_EQ(p.pixel(39, 29), gfx::rgb(100 + k, 0, 0));
            // In a 40 by 30 button, x 20 is past both 6-pixel corners, so the pixel comes from the
            // repeated middle column of the top edge.
            EXPECT_EQ(p.pixel(20, 0), gfx::rgb(0, 100 + k, 0));    // top edge repeated
            EXPECT_EQ(p.pixel(20, 29), gfx::rgb(0, 100 + k, 0));   // bottom edge
            EXPECT_EQ(p.pixel(0, 15), gfx::rgb(0, 0, 100 + k));    // left edge
            EXPECT_EQ(p.pixel(39, 15), gfx::rgb(0, 0, 100 + k));   // right edge
            EXPECT_EQ(p.pixel(20, 15), gfx::rgb(200, 200, 0));     // centre stretched
        }
        // The press fires only m_OnPress; the release fires m_OnRelease; neither fires the destroy
        // callback.
        click(button, QEvent::MouseButtonPress);
        EXPECT_EQ(g_pressed, 7);
        EXPECT_EQ(g_released, -1);
        click(button, QEvent::MouseButtonRelease);
        EXPECT_EQ(g_released, 7);
        EXPECT_EQ(g_destroyed, -1);
    }
    EXPECT_EQ(g_destroyed, 7);
}

TEST(VexaButton, SetTextSizesTheButtonAroundItsCaption)
{
    QWidget parent;
    VexaButton button(&parent);
    button.move(5, 6);
    button.SetText("Play");
    EXPECT_GT(button.m_TextSize.width(), 0);
    // SetText resizes the button to its caption size plus 14 pixels across and 8 down, and keeps
    // the position at (5, 6).
    EXPECT_EQ(button.width(), button.m_TextSize.width() + 14);
    EXPECT_EQ(button.height(), button.m_TextSize.height() + 8);
    EXPECT_EQ(button.pos(), QPoint(5, 6));
    EXPECT_EQ(button.accessibleName(), "Play");
    // White caption pixels appear inside the dark fill.
    gfx::Bitmap p = button.DrawButton();
    // The test scans the whole picture, because the caption's exact pixels depend on the font.
    bool white = false;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            white = white || p.pixel(x, y) == gfx::rgb(255, 255, 255);
    EXPECT_TRUE(white);
}
