// The editor on a real X server (Xvfb): it starts from the sample game folder, shows its
// main window with the sample mod's lists, and quits through File > Exit with exit code 0.
#include "app/EditorApp.h"
#include "app/MainWindow.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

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

// One Xvfb server on a display it picks itself, stopped with the test.
class XServer {
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral("Xvfb"));
        m_process.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            if (!m_process.waitForReadyRead(100) && m_process.state() != QProcess::Running)
                return false;
            out += m_process.readAllStandardOutput();
        }
        bool ok = false;
        int number = out.trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_display = QStringLiteral(":%1").arg(number);
        return true;
    }
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

QProcessEnvironment displayEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("XAUTHORITY");
    // Qt's xcb platform reaches the session bus through libdbus, which keeps a buffer.
    const QString suppressions = qEnvironmentVariable("TOLVA_SOURCE_DIR") + "/tests/lsan.supp";
    env.insert("LSAN_OPTIONS", "suppressions=" + suppressions + ":print_suppressions=0");
    return env;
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
    // before running it, and nobody answers here: without the game program nothing is asked.
    tolva::fs::removeFile(game + "/Merrowin.exe");
    if (sampleStartupMod(game).empty())
        GTEST_SKIP() << "the sample game folder names no start-up mod yet";

    XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";

    // The built program itself: started, shown, ended by the quit-when-shown switch.
    const QString buildDir = qEnvironmentVariable("TOLVA_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..");
    {
        QProcess editor;
        QProcessEnvironment env = displayEnvironment(server.display());
        env.insert("TOLVA_QUIT_WHEN_SHOWN", "1");
        editor.setProcessEnvironment(env);
        editor.setWorkingDirectory(QString::fromStdString(game));
        editor.start(buildDir + "/app/tolvaeditor", QStringList());
        ASSERT_TRUE(editor.waitForStarted(10000));
        ASSERT_TRUE(editor.waitForFinished(120000)) << "the editor did not quit once shown";
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
    }

    // The main window on that display, driven through its menu by the test program itself.
    {
        QProcess child;
        QProcessEnvironment env = displayEnvironment(server.display());
        env.insert(kChildGameVariable, QString::fromStdString(game));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=XvfbChild.MainWindowOnARealDisplay"});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForFinished(120000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
        EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    }
}

// Runs only inside the X server the test above starts.
TEST(XvfbChild, MainWindowOnARealDisplay)
{
    const QString game = qEnvironmentVariable(kChildGameVariable);
    if (game.isEmpty())
        GTEST_SKIP() << "started by XvfbStart only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(tolva::fs::setCurrentFolder(game.toStdString()));
    g_StartDirectory = game.toStdString();

    ScriptedUi ui;   // no question may come: nothing is unsaved
    std::unique_ptr<CTolvaEditorDlg> window;
    {
        tolva::console::Capture quiet;
        window = std::make_unique<CTolvaEditorDlg>();
    }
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000)) << "the File menu did not open";
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exitAction).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000)) << "Exit did not end the window";
    EXPECT_FALSE(window->isVisible());
    window.reset();
    ShutdownEditor();
}
