#include "tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tolva::testsupport {

ChildProcess::~ChildProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

namespace {
// Xvfb takes the first display number whose lock file is free, and a server that is ending
// gives its lock up before it has closed and removed its sockets: a server started in that
// moment by a parallel test gets the same number, and its sockets go with the old server's,
// so that no client can reach it ("could not connect to display"). Servers of these tests
// start, and end, one at a time; the lock goes with the process that holds it. Display
// numbers belong to the whole machine, so the lock lies beside the X servers' own lock files
// in /tmp, not in a build's own temporary folder: test runs of two builds take turns too.
class ServerLock {
public:
    ServerLock()
        : m_fd(::open("/tmp/.tolva-xvfb.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ServerLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

private:
    int m_fd;
};
} // namespace

XServer::~XServer()
{
    QProcess& p = m_server.process();
    if (p.state() == QProcess::NotRunning)
        return;
    ServerLock one;
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished(10000);
}

bool XServer::start()
{
    ServerLock one;
    QProcess& p = m_server.process();
    p.setProgram(QStringLiteral("Xvfb"));
    p.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    p.start();
    if (!p.waitForStarted(10000))
        return false;
    // It says its display number once it takes connections, however long a busy machine
    // keeps it.
    QByteArray out;
    const QDeadlineTimer deadline(60000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (!p.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000))) &&
            p.state() != QProcess::Running)
            return false;
        out += p.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        return false;
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

bool WindowManager::start(const QProcessEnvironment& env)
{
    QProcess& p = m_manager.process();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProgram(QStringLiteral("openbox"));
    p.setArguments({QStringLiteral("--sm-disable")});
    const QString display = env.value(QStringLiteral("DISPLAY"));
    m_failure.clear();
    // A manager that leaves at once is started again, a few times: what it printed says why.
    for (int attempt = 0; attempt < 3; ++attempt) {
        p.start();
        if (!p.waitForStarted(10000)) {
            m_failure += p.errorString().toStdString() + "\n";
            continue;
        }
        // It has taken the display once the root window says which desktop is shown (a
        // manager sets that after it has taken the screen's windows over); one that cannot
        // take it leaves instead.
        const bool taken = QTest::qWaitFor(
            [&] { return p.state() != QProcess::Running || xdotool(display, {QStringLiteral("get_desktop")}); },
            60000);
        if (taken && p.state() == QProcess::Running)
            return true;
        m_failure += p.readAll().toStdString();
        if (p.state() == QProcess::Running) {
            m_failure += "(it did not take the display in time)\n";
            return false;
        }
        m_failure += "(it ended with " + std::to_string(p.exitCode()) + ")\n";
    }
    return false;
}

bool haveXvfb()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool haveWindowManager()
{
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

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

bool xdotool(const QString& display, const QStringList& args, std::string* output)
{
    ChildProcess child;
    QProcess& p = child.process();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.remove("XAUTHORITY");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xdotool"), args);
    const bool ended = p.waitForStarted(10000) && p.waitForFinished(60000);
    if (output)
        *output = p.readAll().toStdString() + (ended ? "" : p.errorString().toStdString());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList viewableWindows(const QString& display, const QString& namePattern)
{
    std::string out;
    // Without a match xdotool ends with 1 and prints nothing.
    xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern},
            &out);
    QStringList ids;
    for (const QString& line : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) {
        bool number = false;
        line.trimmed().toULong(&number);
        if (number)
            ids << line.trimmed();
    }
    return ids;
}

QString waitForViewableWindow(const QString& display, const QString& namePattern, int timeoutMs)
{
    QStringList ids;
    (void)QTest::qWaitFor([&] { return !(ids = viewableWindows(display, namePattern)).isEmpty(); }, timeoutMs);
    return ids.value(0);
}

QRect windowGeometry(const QString& display, const QString& id)
{
    std::string out;
    if (!xdotool(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &out))
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == QLatin1String("X"))
            x = value.toInt();
        else if (key == QLatin1String("Y"))
            y = value.toInt();
        else if (key == QLatin1String("WIDTH"))
            width = value.toInt();
        else if (key == QLatin1String("HEIGHT"))
            height = value.toInt();
    }
    return QRect(x, y, width, height);
}

std::string describeWindows(const QString& display)
{
    std::string all;
    xdotool(display, {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral(".")}, &all);
    const QStringList viewable = viewableWindows(display, QStringLiteral("."));
    std::string lines;
    for (const QString& line : QString::fromStdString(all).split('\n', Qt::SkipEmptyParts)) {
        const QString id = line.trimmed();
        std::string name;
        xdotool(display, {QStringLiteral("getwindowname"), id}, &name);
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        const QRect r = windowGeometry(display, id);
        lines += id.toStdString() + (viewable.contains(id) ? " viewable " : " not viewable ") +
                 std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                 std::to_string(r.height()) + " \"" + name + "\"\n";
    }
    return lines.empty() ? std::string("(no window with a name)\n") : lines;
}

bool typeInto(const QString& display, const QString& id, const QStringList& keys)
{
    // Focusing a window that is not viewable fails on the server (BadMatch); so does a
    // window that went meanwhile, which then takes no keys either.
    if (!viewableWindows(display, QStringLiteral(".*")).contains(id))
        return false;
    if (!xdotool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}))
        return false;
    // Without a window named, the keys go through XTest to the focused window, pressed and
    // released as the keyboard gives them.
    return xdotool(display, QStringList{QStringLiteral("key")} + keys);
}

bool waitForRepaint(QWidget* widget, int timeoutMs)
{
    struct PaintSeen final : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } paint;
    widget->installEventFilter(&paint);
    widget->update();
    const bool painted = QTest::qWaitFor([&] { return paint.seen; }, timeoutMs);
    widget->removeEventFilter(&paint);
    return painted;
}

std::string runChildTest(const QProcessEnvironment& env, const QString& filter, int& exitCode)
{
    ChildProcess child;
    QProcess& p = child.process();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    exitCode = -1;
    if (!p.waitForStarted(10000))
        return "the child test program did not start";
    const bool ended = p.waitForFinished(120000);
    std::string output = p.readAll().toStdString();
    if (ended)
        exitCode = p.exitCode();
    else
        output += "\n(the child test program did not end in time)";
    return output;
}

} // namespace tolva::testsupport
