// Where the floating windows of the editors go, shown offscreen (an 800 x 800 screen): the
// tileset picker over its hidden place marker, on the screen, off every menu bar, moving
// with the tab window and carried to the previous tab's place on a tab change; the palette
// window beside the image and tileset editors, not over their pictures.
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "platform/fs.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

class PickerPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.addMap("a", "Alpha", 20, 12);
        fixture.addMap("b", "Beta", 20, 12);
        tabs = std::make_unique<MapTabManager>();
        tabs->move(30, 40);
    }
    void TearDown() override { tabs.reset(); }
    TolvaMapEditDlg* open(int map)
    {
        console::Capture quiet;
        return tabs->OpenMap(map) ? tabs->currentEditor() : nullptr;
    }
    void editMap(TolvaMapEditDlg* e)
    {
        auto* b = e->findChild<QRadioButton*>(QStringLiteral("id%1").arg(IDC_MODE_MAP));
        windowinput::click(b, QPoint(8, b->height() / 2));
    }
    static void expectOnScreenAndOffMenus(const QWidget* picker, const QWidget* tabWindow)
    {
        const QRect frame = picker->frameGeometry();
        EXPECT_TRUE(screenArea().contains(frame)) << frame.x() << "," << frame.y();
        const QMenuBar* bar = tabWindow->findChild<QMenuBar*>();
        ASSERT_TRUE(bar && bar->isVisible());
        EXPECT_FALSE(frame.intersects(globalRect(bar)));
    }

    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<MapTabManager> tabs;
};
} // namespace

TEST_F(PickerPlaceTest, ThePickerStartsOverItsMarkerAndMovesWithTheTabWindow)
{
    TolvaMapEditDlg* e = open(0);
    ASSERT_TRUE(e);
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    editMap(e);
    TileSelectDlg* picker = e->tilesetPicker();
    ASSERT_TRUE(picker->isVisible());
    const QWidget* marker = e->findChild<QWidget*>(QStringLiteral("id%1").arg(IDC_PICKER_PLACE));
    ASSERT_TRUE(marker && marker->isHidden());
    EXPECT_EQ(picker->pos(), e->mapToGlobal(marker->geometry().topLeft()) - QPoint(0, 16));
    expectOnScreenAndOffMenus(picker, tabs.get());
    // Inside the editor's view, clear of the tab window's menu bar and tab strip.
    EXPECT_TRUE(globalRect(e).contains(picker->pos()));

    const QPoint before = picker->pos();
    tabs->move(tabs->pos() + QPoint(25, 15));
    QTest::qWait(0);
    EXPECT_EQ(picker->pos(), before + QPoint(25, 15));
}

TEST_F(PickerPlaceTest, ATabChangeCarriesThePickerToThePreviousTabsPlaceOnTheScreen)
{
    TolvaMapEditDlg* first = open(0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    editMap(first);
    // The user drags the picker away; the next map's picker comes up there.
    first->tilesetPicker()->move(420, 300);
    TolvaMapEditDlg* second = open(1);
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(second->tilesetPicker()->pos(), QPoint(420, 300));
    // Left partly beyond the screen's edge, it comes back wholly on the screen.
    second->tilesetPicker()->move(screenArea().right() - 10, screenArea().bottom() - 10);
    tabs->SelectTab(0);
    TileSelectDlg* picker = first->tilesetPicker();
    EXPECT_EQ(picker->frameGeometry().right(), screenArea().right());
    EXPECT_EQ(picker->frameGeometry().bottom(), screenArea().bottom());
    // Never over the tab window's menu bar, even when left there.
    const QMenuBar* bar = tabs->findChild<QMenuBar*>();
    second->tilesetPicker()->move(globalRect(bar).topLeft() + QPoint(40, 2));
    tabs->SelectTab(1);
    tabs->SelectTab(0);
    expectOnScreenAndOffMenus(picker, tabs.get());
}

TEST_F(PickerPlaceTest, ThePickerFollowsTheTabWindowOverAMenuBarHiddenBehindIt)
{
    // The main window lies behind the tab window, its menu bar wholly covered by it.
    QWidget main;
    auto* mainBar = new QMenuBar(&main);
    mainBar->setNativeMenuBar(false);
    mainBar->addMenu(QStringLiteral("File"));
    mainBar->setGeometry(0, 0, 400, 24);
    main.setGeometry(60, 60, 400, 200);
    ASSERT_TRUE(windowinput::showWindowOf(&main));
    TolvaMapEditDlg* e = open(0);
    ASSERT_TRUE(e);
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    editMap(e);
    TileSelectDlg* picker = e->tilesetPicker();
    ASSERT_TRUE(picker->isVisible());
    tabs->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
    const QRect hidden = globalRect(mainBar);
    ASSERT_TRUE(tabs->frameGeometry().contains(hidden));
    // The user moves the tab window up until the picker lies over the hidden bar, in steps.
    const int up = picker->frameGeometry().top() - (hidden.top() + 4);
    ASSERT_GT(up, 0);
    const QPoint start = picker->pos(), startWindow = tabs->geometry().topLeft();
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        tabs->move(tabs->pos() - QPoint(0, up / 3));
        QTest::qWait(0);
        ASSERT_TRUE(tabs->frameGeometry().contains(hidden));
        // By as much as the window went (the screen may stop it at its top).
        EXPECT_EQ(picker->pos(), start + (tabs->geometry().topLeft() - startWindow));
    }
    EXPECT_TRUE(picker->frameGeometry().intersects(hidden));
    // Its own window's menu bar is still kept clear.
    expectOnScreenAndOffMenus(picker, tabs.get());
}

TEST(PalettePlace, ThePaletteWindowOpensBesideItsEditorOnTheScreen)
{
    TempDir dir;
    const std::string path = dir.file("NpcTest.png");
    ASSERT_TRUE(writePicture(path, flatPicture(64, 48, gfx::rgb(10, 20, 30))));
    PBMEditorDlg editor;
    ASSERT_TRUE(editor.m_Image.Load(path));
    editor.resize(400, 300);
    editor.move(60, 80);
    ASSERT_TRUE(windowinput::showWindowOf(&editor));
    const QWidget* palette = editor.m_PalettePanel.get();
    // Shown once the editor is on the screen.
    ASSERT_TRUE(palette && QTest::qWaitFor([palette] { return palette->isVisible(); }));
    const QRect p = palette->frameGeometry(), own = editor.frameGeometry();
    EXPECT_FALSE(p.intersects(own)) << p.x() << "," << p.y() << " " << p.width() << "x" << p.height();
    EXPECT_TRUE(screenArea().contains(p));
    EXPECT_EQ(p.left(), own.right() + 1);   // to its right, where there is room
    EXPECT_EQ(p.top(), own.top());
}

TEST(PalettePlace, BesideAMaximisedTilesetEditorThePaletteKeepsOffThePicture)
{
    TempDir dir;
    ASSERT_TRUE(fs::makeDirectories(dir.file("Stage")));
    ASSERT_TRUE(writePicture(dir.file("Stage/PrtTest.png"), flatPicture(128, 64, gfx::rgb(40, 50, 60))));
    const std::vector<uint8_t> qva = tolva::model::EncodeTileAttributes(std::vector<uint8_t>(32, 0), 8, 4);
    ASSERT_TRUE(writeBytes(dir.file("Stage/Test.qva"), std::string(qva.begin(), qva.end())));
    TilesetEditorDlg editor;
    ASSERT_TRUE(editor.m_Tileset.Load(dir.path(), "Test"));
    ASSERT_TRUE(windowinput::showWindowOf(&editor));
    const QWidget* palette = editor.m_PalettePanel.get();
    // Shown once the editor is on the screen.
    ASSERT_TRUE(palette && QTest::qWaitFor([palette] { return palette->isVisible(); }));
    const QRect p = palette->frameGeometry();
    EXPECT_TRUE(screenArea().contains(p)) << p.x() << "," << p.y() << " " << p.width() << "x" << p.height() << " in "
                                          << screenArea().width() << "x" << screenArea().height();
    // The picture at its zoom from the view's top-left corner.
    const QRect picture(editor.View()->mapToGlobal(QPoint(0, 0)), QSize(128, 64) * editor.m_Zoom);
    EXPECT_FALSE(p.intersects(picture)) << p.x() << "," << p.y() << " " << p.width() << "x" << p.height() << " picture "
                                        << picture.x() << "," << picture.y() << " " << picture.width() << "x"
                                        << picture.height() << " maximised " << editor.isMaximized() << " "
                                        << editor.frameGeometry().width();
    for (const QMenuBar* bar : editor.findChildren<QMenuBar*>())
        if (bar->isVisible()) {
            EXPECT_FALSE(p.intersects(globalRect(bar)));
        }
}
