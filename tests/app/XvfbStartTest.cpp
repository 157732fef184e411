// The editor on a real X server (Xvfb): it starts from the sample game folder, shows its
// main window with the sample mod's lists and then, over it, the box that says why the mod
// opened without its code, and quits through File > Exit with exit code 0;
// a map of the sample mod opens in the map editor, whose panels are checked by their
// controls' geometry in Edit Map and Edit Zones, with a screenshot of each under the build
// folder.
#include "app/EditorApp.h"
#include "app/MapEditCommands.h"
#include "app/TolvaEditorDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "mapedit/TolvaMapZoneInfo.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ControlGeometry.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"
#include "tests/support/XDisplay.h"
#include "tools/SampleFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;

using tolva::testsupport::displayEnvironment;
using tolva::testsupport::typeInto;
using tolva::testsupport::viewableWindows;
using tolva::testsupport::windowGeometry;
using tolva::testsupport::WindowManager;
using tolva::testsupport::XServer;

namespace {

const char* kChildGameVariable = "TOLVA_XVFB_CHILD_GAME";

// The start-up mod the sample folder's settings name, or empty when it has none yet.
std::string sampleStartupMod(const std::string& game)
{
    if (!tolva::fs::isRegularFile(game + "/TolvaEditor.ini"))
        return {};
    EditorOptions saved = g_Options;
    std::string savedStart = g_StartDirectory;
    g_StartDirectory = game;
    g_Options = EditorOptions();
    std::string mod;
    if (LoadEditorSettings())
        mod = g_Options.startupModPath;
    g_Options = saved;
    g_StartDirectory = savedStart;
    if (!mod.empty() && mod.front() != '/')
        mod = game + "/" + mod;
    return !mod.empty() && tolva::fs::isRegularFile(tolva::fs::resolveCaseInsensitive(mod + "/dbg-mod.qvmod")) ? mod
                                                                                                              : std::string();
}

} // namespace

TEST(XvfbStart, EditorStartsOnTheSampleFolderAndQuitsThroughTheMenu)
{
    TempDir dir;
    const std::string game = dir.file("game");
    {
        tolva::console::Capture quiet;
        ASSERT_TRUE(WriteSampleFolder(game));
    }
    // Opening a mod beside code (the game program, the base library, the mod's own) asks
    // before running it; without the game program nothing is asked or run, and one box
    // says why, once the main window is on the screen, which is answered below as a user
    // answers it.
    tolva::fs::removeFile(game + "/Merrowin.exe");
    if (sampleStartupMod(game).empty())
        GTEST_SKIP() << "the sample game folder names no start-up mod yet";

    XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";

    // The built program itself: started, shown, ended by the quit-when-shown switch once
    // the box over its main window is answered.
    const QString buildDir = qEnvironmentVariable("TOLVA_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..");
    {
        tolva::testsupport::ChildProcess program;
        QProcess& editor = program.process();
        QProcessEnvironment env = displayEnvironment(server.display());
        env.insert("TOLVA_QUIT_WHEN_SHOWN", "1");
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.setWorkingDirectory(QString::fromStdString(game));
        editor.start(buildDir + "/app/tolvaeditor", QStringList());
        ASSERT_TRUE(editor.waitForStarted(10000));
        // What the editor printed and what the screen held, for a failure to say what
        // happened (an editor that ended, a box that never came, one behind another).
        std::string printed;
        auto state = [&] {
            printed += editor.readAll().toStdString();
            std::string s = editor.state() == QProcess::NotRunning
                                ? "the editor ended (exit code " + std::to_string(editor.exitCode()) +
                                      (editor.exitStatus() == QProcess::CrashExit ? ", crashed" : "") + ")"
                                : std::string("the editor is running");
            return s + "; it printed:\n" + printed + "\nwindows on the display:\n" +
                   tolva::testsupport::describeWindows(server.display());
        };
        // The box, found by its caption once it is on the screen; an editor that ended
        // shows none.
        QString box;
        (void)QTest::qWaitFor(
            [&] {
                box = viewableWindows(server.display(), QStringLiteral("^Error - TolvaEditor 2$")).value(0);
                return !box.isEmpty() || editor.state() == QProcess::NotRunning;
            },
            100000);
        ASSERT_FALSE(box.isEmpty()) << "no box said why the mod opened without code: " << state();
        // It came over the main window, which was on the screen already.
        const QStringList main =
            viewableWindows(server.display(), QStringLiteral("^TolvaEditor 2\\.0 - The Kestrune Multiplayer Editor$"));
        EXPECT_EQ(main.size(), 1) << "the box came before the main window: " << state();
        if (main.size() == 1) {
            const QRect window = windowGeometry(server.display(), main[0]), over = windowGeometry(server.display(), box);
            EXPECT_TRUE(window.contains(over))
                << "main window " << window.x() << "," << window.y() << " " << window.width() << "x"
                << window.height() << ", box " << over.x() << "," << over.y() << " " << over.width() << "x"
                << over.height();
        }
        // Answered as a user answers it, with the Return key.
        EXPECT_TRUE(typeInto(server.display(), box, {QStringLiteral("Return")})) << state();
        ASSERT_TRUE(editor.waitForFinished(120000)) << "the editor did not quit once shown: " << state();
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << state();
        EXPECT_EQ(editor.exitCode(), 0) << state();
    }

    // One test of this program, run as a child on that display; what it printed.
    auto runChild = [&](const char* test) {
        QProcessEnvironment env = displayEnvironment(server.display());
        env.insert(kChildGameVariable, QString::fromStdString(game));
        int exitCode = -1;
        const std::string output = tolva::testsupport::runChildTest(env, QString::fromLatin1(test), exitCode);
        EXPECT_EQ(exitCode, 0) << test << "\n" << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
        EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
        EXPECT_EQ(output.find("QLayout"), std::string::npos) << output;
    };
    // The main window on that display, driven through its menu by the test program itself.
    runChild("XvfbChild.MainWindowOnARealDisplay");
    // A map of the sample mod in the map editor on that display, its panels by their geometry.
    runChild("XvfbChild.MapEditorPanelsOnARealDisplay");
    // Each picture editor with its palette in view, on the bare server and then under a
    // window manager.
    runChild("XvfbChild.PaletteWindowsShowAboveTheirEditors");
    {
        WindowManager manager;
        ASSERT_TRUE(manager.start(displayEnvironment(server.display()))) << "openbox did not start: " << manager.failure();
        runChild("XvfbChild.PaletteWindowsShowAboveTheirEditors");
    }
}

namespace {
// The editor's main window as the editor starts it in a game folder; null when the folder
// cannot be entered.
std::unique_ptr<CTolvaEditorDlg> startEditorIn(const QString& game)
{
    if (!tolva::fs::setCurrentFolder(game.toStdString()))
        return nullptr;
    g_StartDirectory = game.toStdString();
    tolva::console::Capture quiet;
    return std::make_unique<CTolvaEditorDlg>();
}
} // namespace

// Runs only inside the X server the test above starts.
TEST(XvfbChild, MainWindowOnARealDisplay)
{
    const QString game = qEnvironmentVariable(kChildGameVariable);
    if (game.isEmpty())
        GTEST_SKIP() << "started by XvfbStart only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;   // no question may come: nothing is unsaved
    std::unique_ptr<CTolvaEditorDlg> window = startEditorIn(game);
    ASSERT_NE(window, nullptr);
    QSignalSpy finished(window.get(), &QDialog::finished);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(CTolvaEditorDlg::ModIsOpen());
    EXPECT_GT(window->m_MapList->count(), 0);
    EXPECT_GT(window->m_TileSetList->count(), 0);
    EXPECT_GT(window->m_AreaList->count(), 0);
    EXPECT_FALSE(window->m_Modified);

    // File > Exit with the mouse.
    QMenuBar* bar = window->findChild<QMenuBar*>("id129");
    ASSERT_NE(bar, nullptr);
    QAction* exitAction = window->Action(mainwnd::ID_FILE_EXIT);
    QMenu* file = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->actions().contains(exitAction))
            file = a->menu();
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 20000)) << "the File menu did not open";
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exitAction).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000)) << "Exit did not end the window";
    EXPECT_FALSE(window->isVisible());
    window.reset();
    ShutdownEditor();
}

namespace {
// Every shown control of the window usable by its geometry; the faults, one a line.
std::string layoutFaults(const QWidget* window)
{
    std::string all;
    for (const std::string& f : controlgeometry::faults(window))
        all += f + "\n";
    return all;
}

// What the display shows, the whole screen as a user sees it, saved under the build folder.
void screenshot(const char* name)
{
    const QString file = qEnvironmentVariable("TOLVA_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..") +
                         "/" + QString::fromLatin1(name);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->grabWindow(0).save(file)) << file.toStdString();
}
} // namespace

// Runs only inside the X server the test above starts: opens a map of the sample mod with a
// double click in the main window's map list, switches to Edit Map, Edit Zones and back to
// Edit Entities with the mouse, and checks each mode's panel and the tileset picker where
// they are shown.
TEST(XvfbChild, MapEditorPanelsOnARealDisplay)
{
    const QString game = qEnvironmentVariable(kChildGameVariable);
    if (game.isEmpty())
        GTEST_SKIP() << "started by XvfbStart only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;   // no question may come: nothing is unsaved
    std::unique_ptr<CTolvaEditorDlg> window = startEditorIn(game);
    ASSERT_NE(window, nullptr);
    MapTabManager* tabs = InstallMapEditCommands(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QListWidget* list = window->m_MapList;
    int row = -1;
    for (size_t i = 0; i < g_OpenMod.config.maps.size() && row < 0; ++i)
        if (!g_OpenMod.config.maps[i].isFreeSlot())
            row = int(i);
    ASSERT_GE(row, 0);
    const QRect item = list->visualItemRect(list->item(row));
    {
        tolva::console::Capture quiet;
        windowinput::click(list->viewport(), item.center());
        windowinput::doubleClick(list->viewport(), item.center());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isVisible() && tabs->count() == 1; }, 10000)) << "no map tab opened";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs));
    TolvaMapEditDlg* e = tabs->currentEditor();
    ASSERT_TRUE(e);

    const struct {
        int mode;
        QWidget* panel;
        const char* png;
    } modes[] = {{tolva::mapedit::IDC_MODE_MAP, e->toolPanel(), "xvfb-map-edit-map.png"},
                 {tolva::mapedit::IDC_MODE_ZONES, e->zonePanel(), "xvfb-map-edit-zones.png"},
                 {tolva::mapedit::IDC_MODE_ENTITIES, e->entityPanel(), "xvfb-map-edit-entities.png"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.png);
        auto* button = e->findChild<QRadioButton*>(QStringLiteral("id%1").arg(m.mode));
        ASSERT_TRUE(button);
        windowinput::click(button, QPoint(8, button->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.panel->isVisible(); }, 20000)) << "the panel did not show";
        const QWidget* place = e->findChild<QWidget*>(QStringLiteral("id%1").arg(tolva::mapedit::IDC_PANEL_PLACE));
        ASSERT_TRUE(place);
        // The layouts settle as the X server tells the window its place; the checks below
        // say what was seen at the end.
        (void)QTest::qWaitFor(
            [&] {
                return m.panel->geometry() == place->rect() && layoutFaults(m.panel).empty() &&
                       layoutFaults(tabs).empty();
            },
            20000);
        EXPECT_EQ(m.panel->geometry(), place->rect());
        const QSize least = m.panel->minimumSizeHint();
        EXPECT_GE(m.panel->width(), least.width());
        EXPECT_GE(m.panel->height(), least.height());
        EXPECT_EQ(layoutFaults(m.panel), "");
        EXPECT_EQ(layoutFaults(tabs), "");
        if (m.mode == tolva::mapedit::IDC_MODE_MAP) {
            // The picker is on the screen and off the tab window's menu bar.
            TileSelectDlg* picker = e->tilesetPicker();
            ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }, 20000));
            const QRect frame = picker->frameGeometry();
            EXPECT_TRUE(picker->screen()->availableGeometry().contains(frame));
            const QMenuBar* bar = tabs->menuBar();
            ASSERT_TRUE(bar && bar->isVisible());
            EXPECT_FALSE(frame.intersects(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
        }
        // What the screen shows once the panel has painted there.
        EXPECT_TRUE(tolva::testsupport::waitForRepaint(m.panel, 20000));
        screenshot(m.png);
    }
    tabs->CloseAllTabs();
    tabs->hide();
    window.reset();
    ShutdownEditor();
}
