// What a screen reader reads of the editor's windows: every shown control of every top-level
// window the editor has open (the main window, a map tab in each mode with its tileset
// picker, Create Mod, the log window) has a name to be read by.
#include "app/CreateModDlg.h"
#include "app/MapEditCommands.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "tests/mapedit/MapWindowsFixture.h"
#include "tests/support/AccessibleNames.h"
#include "widgets/ErrorWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

using namespace tolva::app;
using namespace tolva::widgets;
using namespace tolva::mapedit;

namespace {
// Every faults line of every shown top-level window.
QStringList unnamedEverywhere()
{
    QStringList faults;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (const QString& f : tolva::testsupport::UnnamedControls(top))
                faults << top->windowTitle() + ": " + f;
    return faults;
}
} // namespace

TEST_F(MapWindowsTest, EveryShownControlOfTheEditorsWindowsHasAName)
{
    openWithPictures();
    ASSERT_FALSE(HasFatalFailure());
    const int map = pictures.addMap("first", "First", 40, 30);
    window->RefreshLists();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->m_MapList->setCurrentRow(map);
    window->OnCommand(mainwnd::IDC_EDIT_MAP);
    ASSERT_EQ(tabs->count(), 1);
    TolvaMapEditDlg* e = tabs->currentEditor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs));
    CCreateModDlg create(window.get());
    create.show();
    ErrorWindow log;
    ASSERT_TRUE(log.Create());
    log.Printf("a line");
    log.Show(true);
    for (int mode : {tolva::mapedit::IDC_MODE_ENTITIES, tolva::mapedit::IDC_MODE_ZONES, tolva::mapedit::IDC_MODE_MAP}) {
        SCOPED_TRACE(mode);
        auto* button = e->findChild<QRadioButton*>(QStringLiteral("id%1").arg(mode));
        ASSERT_TRUE(button);
        button->click();
        QCoreApplication::processEvents();
        if (mode == tolva::mapedit::IDC_MODE_MAP) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->tilesetPicker()->isVisible(); }, 5000));
        }
        EXPECT_EQ(unnamedEverywhere().join('\n').toStdString(), "");
    }

    // The tileset picker reads as its tiles on the screen: each named, inside the picker,
    // the selected one (tile 0) said to be selected.
    TileSelectDlg* picker = e->tilesetPicker();
    ASSERT_TRUE(picker->isVisible());
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(read);
    const int tiles = MapEditFixture::kTilesetColumns * MapEditFixture::kTilesetRows;
    QStringList names;
    int selected = 0;
    for (int i = 0; i < read->childCount(); ++i) {
        QAccessibleInterface* tile = read->child(i);
        ASSERT_TRUE(tile);
        if (tile->role() != QAccessible::ListItem)
            continue;
        names << tile->text(QAccessible::Name);
        EXPECT_TRUE(QRect(picker->mapToGlobal(QPoint(0, 0)), picker->size()).contains(tile->rect()));
        if (tile->state().selected) {
            ++selected;
            EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Tile 0"));
        }
    }
    EXPECT_EQ(names.size(), tiles) << names.join(", ").toStdString();
    EXPECT_EQ(selected, 1);
}

// A palette reads as its swatches, each by its entry and colour; the selected one says so.
TEST(PaletteAccessibility, SwatchesAreReadWithTheirColours)
{
    PaletteSelectDlg palette(nullptr);
    std::vector<tolva::gfx::Color> table;
    for (int i = 0; i < 16; ++i)
        table.push_back(tolva::gfx::rgb(i * 16, 255 - i * 16, 7));
    palette.SetColours(table, 16);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&palette);
    ASSERT_TRUE(read);
    QStringList names;
    for (int i = 0; i < read->childCount(); ++i)
        if (QAccessibleInterface* c = read->child(i); c && c->role() == QAccessible::ListItem) {
            names << c->text(QAccessible::Name);
            EXPECT_EQ(c->state().selected, names.size() == 1) << names.size();
        }
    ASSERT_EQ(names.size(), 16);
    EXPECT_EQ(names[1], QStringLiteral("Index 1: red 16, green 239, blue 7"));
    EXPECT_EQ(tolva::testsupport::UnnamedControls(&palette).join('\n').toStdString(), "");
}
