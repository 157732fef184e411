// The tileset picker on a real X server with a window manager (Xvfb and openbox), where a
// window's frame is drawn by the manager and told to the program only after the window is
// shown: the picker keeps its place on the first move of the tab window and on the first
// tab change. Skipped where Xvfb or openbox is not installed.
#include "mapedit/MapTabManager.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/WindowInput.h"
#include "tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::testsupport;
using namespace tolva::model;

namespace {
const char* kChildVariable = "TOLVA_WINDOW_MANAGER_CHILD";

// Waits until the window manager has framed the window and the window is on the screen
// (what the manager tells a window it frames comes before the window is exposed).
bool framed(QWidget* w)
{
    return QTest::qWaitFor([&] { return w->isVisible() && frameOnScreen(*w) != w->geometry(); }, 10000) &&
           QTest::qWaitForWindowExposed(w, 10000);
}
} // namespace

TEST(PickerOnAWindowManager, ThePickerKeepsItsPlaceWhileFramesBecomeKnown)
{
    if (!haveXvfb() || !haveWindowManager())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";
    WindowManager manager;
    ASSERT_TRUE(manager.start(displayEnvironment(server.display()))) << "openbox did not start: " << manager.failure();

    QProcessEnvironment env = displayEnvironment(server.display());
    env.insert(kChildVariable, "1");
    int exitCode = -1;
    const std::string output = runChildTest(env, QStringLiteral("PickerOnAWindowManagerChild.*"), exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// Runs only on the display the test above starts.
TEST(PickerOnAWindowManagerChild, FirstMoveAndFirstTabChange)
{
    if (qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP() << "started by PickerOnAWindowManager only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MapEditFixture fixture;
    fixture.addMap("a", "Alpha", 20, 12);
    fixture.addMap("b", "Beta", 20, 12);
    FakeMainWindow mainWindow;
    g_Options.syncToolsAcrossTabs = true;
    MapTabManager tabs;
    tabs.move(60, 60);
    {
        console::Capture quiet;
        ASSERT_TRUE(tabs.OpenMap(0));
    }
    TolvaMapEditDlg* first = tabs.currentEditor();
    // Edit Map before the window is on the screen: the picker is placed as the window is
    // shown, before the window manager has framed it.
    first->setModeButton(EditMode::Map);
    first->OnCommand(IDC_MODE_MAP);
    tabs.show();
    ASSERT_TRUE(framed(&tabs));
    TileSelectDlg* picker = first->tilesetPicker();
    ASSERT_TRUE(framed(picker));

    // The first move of the tab window carries the picker by as much.
    const QPoint pickerBefore = frameOnScreen(*picker).topLeft(), windowBefore = tabs.geometry().topLeft();
    tabs.move(tabs.pos() + QPoint(40, 30));
    // The move is done once the manager has moved the window; the picker follows it then.
    // The checks below say what was seen at the end.
    (void)QTest::qWaitFor(
        [&] {
            return tabs.geometry().topLeft() == windowBefore + QPoint(40, 30) &&
                   frameOnScreen(*picker).topLeft() == pickerBefore + QPoint(40, 30);
        },
        10000);
    const QPoint moved = tabs.geometry().topLeft() - windowBefore;
    EXPECT_EQ(moved, QPoint(40, 30));
    EXPECT_EQ(frameOnScreen(*picker).topLeft(), pickerBefore + moved);

    // The first tab change: the next map's picker comes up where this one is.
    const QPoint place = frameOnScreen(*picker).topLeft();
    {
        console::Capture quiet;
        ASSERT_TRUE(tabs.OpenMap(1));
    }
    TolvaMapEditDlg* second = tabs.currentEditor();
    ASSERT_NE(second, first);
    ASSERT_TRUE(framed(second->tilesetPicker()));
    (void)QTest::qWaitFor([&] { return frameOnScreen(*second->tilesetPicker()).topLeft() == place; }, 5000);
    EXPECT_EQ(frameOnScreen(*second->tilesetPicker()).topLeft(), place);
    tabs.CloseAllTabs();
    tabs.hide();
}
