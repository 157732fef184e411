/*
 * Starts weston on its headless back end with a socket and runtime folder of its own, gives client
 * processes the environment that points them at it, and takes the composed screen through
 * weston-screenshooter. start() sets m_runtime and m_socket, which clientEnvironment() then reads,
 * so start() must come first. Each failure in start() leaves its reason in m_failure.
 * westonScreenshot() sets no environment on the screenshooter, so the screenshooter inherits this
 * process's environment and reaches the compositor only when this process runs with the
 * environment clientEnvironment() gives.
 */
#include "tests/support/WaylandDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTest>

namespace tolva::testsupport {

bool haveWeston()
{
    // The Wayland platform plugin is looked for in the plugins folder of the Qt this process runs
    // with.
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return !QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter")).isEmpty() &&
           QFileInfo::exists(plugins + QStringLiteral("/platforms/libqwayland-generic.so"));
}

bool WestonCompositor::start(const QString& runtimeFolder)
{
    // Cleared first so that a second start reports only its own failure.
    m_failure.clear();
    m_runtime = runtimeFolder;
    // mkpath also succeeds when the folder already exists; the permissions then make it
    // owner-only.
    if (!QDir().mkpath(m_runtime) ||
        !QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_failure = "the runtime folder could not be made";
        return false;
    }
    // A plain desktop: no panel over the windows, a background no view shows.
    const QString config = m_runtime + QStringLiteral("/weston.ini");
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_failure = "the configuration could not be written";
            return false;
        }
        // The file is closed when this scope ends, so the configuration is complete on disk before
        // weston starts.
        file.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff2d6a4f\n");
    }
    // The process id keeps test processes that run at once on separate sockets: pid 4242 gives
    // "tolva-wayland-4242" inside the runtime folder.
    m_socket = QStringLiteral("tolva-wayland-%1").arg(QCoreApplication::applicationPid());
    QProcess& p = m_weston.process();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    // Merged channels let readAll() in the failure path return both what weston printed and its
    // errors in one text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // --debug lets clients take screenshots; --use-pixman draws the screen (the headless
    // back end draws nothing by default).
    p.start(QStringLiteral("weston"),
            {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
             QStringLiteral("--width=1920"), QStringLiteral("--height=1080"), QStringLiteral("--debug"),
             QStringLiteral("--socket=") + m_socket, QStringLiteral("--config=") + config});
    // Only the launch is awaited here; weston may not take clients yet.
    if (!p.waitForStarted(10000)) {
        m_failure = p.errorString().toStdString();
        return false;
    }
    // It takes clients once its socket is there, however long a busy machine keeps it.
    const QString socket = m_runtime + QLatin1Char('/') + m_socket;
    // The wait also ends when weston exits, so up is then true with the process no longer running,
    // which is reported as "(it ended)".
    const bool up = QTest::qWaitFor(
        [&] { return p.state() != QProcess::Running || QFileInfo::exists(socket); }, 60000);
    if (up && p.state() == QProcess::Running)
        return true;
    m_failure = p.readAll().toStdString() + (up ? "(it ended)" : "(no socket in time)");
    return false;
}

QProcessEnvironment WestonCompositor::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("DISPLAY"));
    // With TOLVA_SOURCE_DIR unset the path becomes "/tests/lsan.supp".
    const QString suppressions = qEnvironmentVariable("TOLVA_SOURCE_DIR") + "/tests/lsan.supp";
    env.insert(QStringLiteral("LSAN_OPTIONS"), "suppressions=" + suppressions + ":print_suppressions=0");
    return env;
}

QImage westonScreenshot(const QString& workFolder)
{
    QDir dir(workFolder);
    // mkpath(".") makes the work folder itself.
    if (!dir.mkpath(QStringLiteral(".")))
        return {};
    // It writes "wayland-screenshot-<time>.png" into the folder it runs in.
    for (const QString& old : dir.entryList({QStringLiteral("wayland-screenshot*.png")}, QDir::Files))
        dir.remove(old);
    ChildProcess shooter;
    QProcess& p = shooter.process();
    p.setWorkingDirectory(workFolder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // No environment is set, so the screenshooter inherits this process's display variables.
    p.start(QStringLiteral("weston-screenshooter"), {});
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        return {};
    const QStringList shots = dir.entryList({QStringLiteral("wayland-screenshot*.png")}, QDir::Files);
    // The old shots were removed, so anything other than exactly one file is treated as a failure
    // and gives a null image.
    if (shots.size() != 1)
        return {};
    QImage shot(dir.filePath(shots.front()));
    dir.remove(shots.front());
    // The conversion gives the 32-bit, alpha-255 image the callers compare.
    return shot.convertToFormat(QImage::Format_RGB32);
}

} // namespace tolva::testsupport
