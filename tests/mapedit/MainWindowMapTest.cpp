// The main window's way into the map editor: Edit Map and double clicks open tabs, a save
// updates the list and the mod's flag, the quit asks about open maps first; and a
// screenshot of a map tab with the sample mod.
#include "app/MapEditCommands.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/TileTypeTable.h"
#include "tests/mapedit/MapWindowsFixture.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
class MainWindowMapTest : public MapWindowsTest {
protected:
    // A main window on a mod with two maps of the fixture's tileset.
    void openWithMaps()
    {
        openWithPictures();
        if (HasFatalFailure())
            return;
        first = pictures.addMap("first", "First", 12, 10);
        second = pictures.addMap("second", "Second", 8, 8);
        window->RefreshLists();
        window->m_Modified = false;
    }
    void select(int row) { window->m_MapList->setCurrentRow(row); }

    int first = -1, second = -1;
};
} // namespace

TEST_F(MainWindowMapTest, EditMapAndDoubleClicksOpenMapsInTabs)
{
    openWithMaps();
    {
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Ok, QStringLiteral("Select a map first."));
        window->m_MapList->clearSelection();
        window->OnCommand(mainwnd::IDC_EDIT_MAP);
    }
    EXPECT_EQ(tabs->count(), 0);
    select(first);
    control<QPushButton>(mainwnd::IDC_EDIT_MAP)->click();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_TRUE(tabs->isVisible());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    select(second);
    QListWidget* list = window->m_MapList;
    const QRect item = list->visualItemRect(list->item(second));
    // A double click arrives as a click and then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentEditor()->document().mapIndex(), second);
    select(first);
    window->OnCommand(mainwnd::ID_CTX_EDIT_MAP);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentEditor()->document().mapIndex(), first);
}

TEST_F(MainWindowMapTest, TheMapWindowComesToTheFrontForEveryMapWhenTheOptionSaysSo)
{
    openWithMaps();
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    QPushButton* editMap = control<QPushButton>(mainwnd::IDC_EDIT_MAP);
    for (bool focus : {true, false}) {
        SCOPED_TRACE(focus ? "focus on map load" : "main window stays in front");
        g_Options.focusMapWindowOnLoad = focus;
        tabs->CloseWindow();
        // The first map, then the user goes back to the main window and opens the second.
        for (int map : {first, second}) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            select(map);
            {
                console::Capture quiet;
                windowinput::click(editMap, editMap->rect().center());
            }
            QTest::qWait(20);
            ASSERT_TRUE(tabs->isVisible());
            EXPECT_EQ(QApplication::activeWindow(), focus ? static_cast<QWidget*>(tabs) : window.get()) << map;
        }
        EXPECT_EQ(tabs->count(), 2);
    }
}

TEST_F(MainWindowMapTest, SavingAMapUpdatesItsLineAndMarksTheMod)
{
    openWithMaps();
    select(second);
    window->OnCommand(mainwnd::IDC_EDIT_MAP);
    TolvaMapEditDlg* e = tabs->currentEditor();
    ASSERT_TRUE(e);
    e->document().map().info.setCaption("Renamed");
    e->SetModified(true);
    e->OnCommand(mapedit::ID_MAP_SAVE);
    EXPECT_TRUE(window->m_Modified);
    EXPECT_EQ(window->m_MapList->item(second)->text(), QStringLiteral("[%1] Renamed (second)").arg(second, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(selected(window->m_MapList), second);
}

TEST_F(MainWindowMapTest, QuittingAsksAboutOpenMapsFirst)
{
    openWithMaps();
    select(first);
    window->OnCommand(mainwnd::IDC_EDIT_MAP);
    tabs->currentEditor()->SetModified(true);
    {
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Cancel, QStringLiteral("Save changes to the map \"first\" before closing?"));
        window->OnCommand(mainwnd::ID_FILE_EXIT);
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_EQ(services.soundShutdowns, 0);
    }
    {
        // Yes saves the map, which marks the mod: its own question follows.
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Yes, QStringLiteral("Save changes to the map"));
        ui.answerMessage(tolva::ui::Answer::No, QStringLiteral("Do you want to save before you quit?"));
        window->OnCommand(mainwnd::ID_FILE_EXIT);
        // The tab, asked once, goes with the main window.
        EXPECT_EQ(tabs->count(), 0);
        EXPECT_FALSE(tabs->isVisible());
        EXPECT_EQ(services.soundShutdowns, 1);
    }
}

TEST_F(MainWindowMapTest, ScreenshotOfAMapTabWithTheSampleMod)
{
    SampleFolderOptions full;
    const std::string game = dir.file("sample");
    {
        console::Capture quiet;
        ASSERT_TRUE(WriteSampleFolder(game, full));
    }
    // The editor runs from the game folder, where its tile types live.
    tolva::fs::setCurrentFolder(game);
    LoadTileTypes(game + "/TE_Tiles.ini");
    open();
    tabs = InstallMapEditCommands(*window);
    {
        console::Capture quiet;
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::No, QStringLiteral("startup mod"));
        ASSERT_TRUE(window->LoadMod(game + "/SampleMod"));
    }
    int row = -1;
    for (size_t i = 0; i < g_OpenMod.config.maps.size() && row < 0; ++i)
        if (!g_OpenMod.config.maps[i].isFreeSlot())
            row = int(i);
    ASSERT_GE(row, 0);
    select(row);
    {
        console::Capture quiet;
        window->OnCommand(mainwnd::IDC_EDIT_MAP);
    }
    ASSERT_EQ(tabs->count(), 1);
    tabs->showNormal();
    tabs->resize(1100, 760);
    TolvaMapEditDlg* e = tabs->currentEditor();
    e->setChecked(mapedit::IDC_SHOW_GRID, true);
    e->setChecked(mapedit::IDC_SHOW_SPRITES, true);
    QCoreApplication::processEvents();
    e->Redraw(false);
    const QString file = QString::fromStdString(std::string(getenv("TOLVA_BUILD_DIR")) + "/map-tab-screenshot.png");
    ASSERT_TRUE(tabs->grab().save(file));
    // Something of the map is drawn: the view is not all black.
    const tolva::gfx::Bitmap& p = e->view()->picture();
    int lit = 0;
    for (int y = 0; y < p.height(); y += 7)
        for (int x = 0; x < p.width(); x += 7)
            lit += p.pixel(x, y) != 0;
    EXPECT_GT(lit, 100);
}

// Edit Map on a map whose entity file holds more entities than a compiled map carries: the
// box names the file and the count, and no tab opens; at the most a map holds, all on one
// cell, the map opens.
TEST_F(MainWindowMapTest, EditMapRefusesAnEntityFileOfMoreEntitiesThanAMapHolds)
{
    openWithMaps();
    const std::string qve = pictures.stage("first") + ".qve";
    struct Case {
        int entities;
        bool opens;
    };
    for (const Case c : {Case{TolvaMap::kMaxEntities + 1, false}, Case{TolvaMap::kMaxEntities, true}}) {
        SCOPED_TRACE(c.entities);
        ASSERT_TRUE(fs::replaceFileAtomically(
            qve, mapfile::encodeQve(std::vector<MapEntity>(size_t(c.entities), MapEntity{2, 3, 0, 0, 0, 0}))));
        {
            ScriptedUi ui;
            if (!c.opens)
                ui.answerMessage(tolva::ui::Answer::Ok,
                                 QString::fromStdString("its file \"" + qve + "\" holds 65536 entities; a map holds "
                                                        "at most 65535"));
            console::Capture quiet;
            select(first);
            window->OnCommand(mainwnd::IDC_EDIT_MAP);
        }
        ASSERT_EQ(tabs->count(), c.opens ? 1 : 0);
    }
    EXPECT_EQ(tabs->currentEditor()->document().map().entities.size(), size_t(TolvaMap::kMaxEntities));
}

// A map's pictures come out of the open mod's one picture budget: Edit Map on a map whose
// background is a small file of 16384 x 16384 dots says which picture and why, and opens
// nothing; with the mod's game pictures and another map's open, the budget they leave is
// what is named.
TEST_F(MainWindowMapTest, EditMapRefusesAPictureOverWhatIsLeftOfTheModsBudget)
{
    openWithMaps();
    const std::string background = pictures.modPath + "/bkBlue.png";
    ASSERT_TRUE(fs::isRegularFile(background));
    select(second);
    window->OnCommand(mainwnd::IDC_EDIT_MAP);
    ASSERT_EQ(tabs->count(), 1);
    const int64_t left = g_OpenMod.pictureBudget.left();
    EXPECT_LT(left, EditorMod::kPictureBudget);
    // A header of 16384 x 16384 dots and nothing after it.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0\0\0\0\0", 33);
    ASSERT_TRUE(fs::replaceFileAtomically(background, png));
    {
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Ok,
                         QString::fromStdString("This stage cannot be loaded: its picture \"" + background +
                                                "\" takes 1 GiB in memory, more than the " +
                                                fs::shortSizeText(uint64_t(left)) + " left of the 128 MiB all "
                                                "pictures of a mod may take."));
        console::Capture quiet;
        select(first);
        window->OnCommand(mainwnd::IDC_EDIT_MAP);
    }
    EXPECT_EQ(tabs->count(), 1);
    // What the refused map's pictures took is back once its editor is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_OpenMod.pictureBudget.left(), left);
}
