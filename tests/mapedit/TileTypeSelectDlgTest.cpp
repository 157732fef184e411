// The tile-type pop-up driven headless.
#include "mapedit/TileTypeSelectDlg.h"

#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "tests/support/PictureFixtures.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

// Each case opens a fresh pop-up with 16-dot cells, so a release at (x, y) chooses icon y / 16 *
// 16 + x / 16: (40, 20) is row 1, column 2, icon 18, and (255, 255) is the last icon, 255. x 300
// lies past the 256-dot sheet and cancels.
TEST(TileTypeSelectDlg, AReleaseOnAnIconChoosesItAndEverythingElseCancels)
{
    struct Case {
        const char* label;
        std::function<void(TileTypeSelectDlg&)> act;
        int result;
        int selected;
    };
    const Case cases[] = {
        {"release on icon 18", [](TileTypeSelectDlg& d) { sendRelease(&d, {40, 20}); }, QDialog::Accepted, 18},
        {"release on icon 255", [](TileTypeSelectDlg& d) { sendRelease(&d, {255, 255}); }, QDialog::Accepted, 255},
        {"release beyond the icons", [](TileTypeSelectDlg& d) { sendRelease(&d, {300, 10}); }, QDialog::Rejected, -1},
        {"focus lost",
         [](TileTypeSelectDlg& d) {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(&d, &out);
         },
         QDialog::Rejected, -1},
        {"escape",
         [](TileTypeSelectDlg& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
         },
         QDialog::Rejected, -1},
        {"a press outside (the mouse goes elsewhere)", [](TileTypeSelectDlg& d) { sendPress(&d, {-20, 400}); },
         QDialog::Rejected, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TileTypeSelectDlg popup;
        popup.m_Pos = QPoint(50, 60);
        popup.m_CellSize = 16;
        // Rejected is 0, so starting from -1 proves that each case's result was set by the pop-up
        // itself.
        popup.setResult(-1);
        popup.show();
        EXPECT_EQ(popup.pos(), QPoint(50, 60));
        // Sixteen cells of 16 dots a side make the 256 by 256 sheet, shown at m_Pos.
        EXPECT_EQ(popup.size(), QSize(256, 256));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&popup, &enter);
        EXPECT_TRUE(popup.isVisible());   // Enter does nothing
        c.act(popup);
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(popup.result(), c.result);
        EXPECT_EQ(popup.m_Selected, c.selected);
    }
}

TEST(TileTypeSelectDlg, ShowsTheIconSheetOverBlack)
{
    // Building a tileset is what loads g_TileTypeIcons here, as the next assertion checks.
    TolvaTileset loadsTheSheets;
    ASSERT_FALSE(g_TileTypeIcons.IsNull());
    TileTypeSelectDlg popup;
    popup.m_CellSize = 16;
    popup.show();
    // The expected picture is the icon sheet drawn over a black 256 by 256 bitmap, and every fifth
    // dot of each row and column is compared with it.
    gfx::Bitmap expected(256, 256, 32);
    gfx::fillRect(expected, expected.rect(), 0);
    g_TileTypeIcons.Draw(0, 0, 256, 256, expected, 0, 0, true);
    for (int y = 0; y < 256; y += 5)
        for (int x = 0; x < 256; x += 5)
            ASSERT_EQ(popup.Canvas().pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    popup.close();
}
