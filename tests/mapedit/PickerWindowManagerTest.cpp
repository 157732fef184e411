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
#include "tests/support/WindowInput.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolva;
using namespace mapedit;

namespace {
const char* kChildVariable = "TOLVA_WINDOW_MANAGER_CHILD";

// A program started for the test and stopped with it.
class Helper {
public:
    explicit Helper(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
    }
    QProcess& process() { return m_process; }
    ~Helper()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

QProcessEnvironment displayEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("XAUTHORITY");
    // Qt's xcb platform reaches the session bus through libdbus, which keeps a buffer.
    env.insert("LSAN_OPTIONS", "suppressions=" + qEnvironmentVariable("TOLVA_SOURCE_DIR") +
                                   "/tests/lsan.supp:print_suppressions=0");
    return env;
}

// Waits until the window manager has framed the window and let it settle.
bool framed(const QWidget* w)
{
    const bool ok = QTest::qWaitFor([&] { return w->isVisible() && w->frameGeometry() != w->geometry(); }, 5000);
    QTest::qWait(300);
    return ok;
}
} // namespace

TEST(PickerOnAWindowManager, ThePickerKeepsItsPlaceWhileFramesBecomeKnown)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    Helper server;
    server.process().start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.process().waitForStarted(10000));
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        server.process().waitForReadyRead(100);
        out += server.process().readAllStandardOutput();
    }
    bool ok = false;
    const QString display = QStringLiteral(":%1").arg(out.trimmed().toInt(&ok));
    ASSERT_TRUE(ok) << "Xvfb did not start";
    Helper manager(displayEnvironment(display));
    manager.process().start(openbox, {});
    ASSERT_TRUE(manager.process().waitForStarted(10000));
    QTest::qWait(1000);   // the manager takes the screen
    ASSERT_EQ(manager.process().state(), QProcess::Running) << "openbox did not start";

    Helper child(displayEnvironment(display));
    QProcessEnvironment env = child.process().processEnvironment();
    env.insert(kChildVariable, "1");
    child.process().setProcessEnvironment(env);
    child.process().setProcessChannelMode(QProcess::MergedChannels);
    child.process().start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=PickerOnAWindowManagerChild.*")});
    ASSERT_TRUE(child.process().waitForStarted(10000));
    ASSERT_TRUE(child.process().waitForFinished(120000));
    const std::string output = child.process().readAll().toStdString();
    EXPECT_EQ(child.process().exitCode(), 0) << output;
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
    TileSelectDlg* picker = first->m_TilesetPicker;
    ASSERT_TRUE(framed(picker));

    // The first move of the tab window carries the picker by as much.
    const QPoint pickerBefore = picker->frameGeometry().topLeft(), windowBefore = tabs.geometry().topLeft();
    tabs.move(tabs.pos() + QPoint(40, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs.geometry().topLeft() != windowBefore; }, 5000));
    QTest::qWait(300);
    const QPoint moved = tabs.geometry().topLeft() - windowBefore;
    EXPECT_EQ(moved, QPoint(40, 30));
    EXPECT_EQ(picker->frameGeometry().topLeft(), pickerBefore + moved);

    // The first tab change: the next map's picker comes up where this one is.
    const QPoint place = picker->frameGeometry().topLeft();
    {
        console::Capture quiet;
        ASSERT_TRUE(tabs.OpenMap(1));
    }
    TolvaMapEditDlg* second = tabs.currentEditor();
    ASSERT_NE(second, first);
    ASSERT_TRUE(framed(second->m_TilesetPicker));
    EXPECT_EQ(second->m_TilesetPicker->frameGeometry().topLeft(), place);
    tabs.CloseAllTabs();
    tabs.hide();
}
