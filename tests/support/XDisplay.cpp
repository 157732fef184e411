#include "tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QStandardPaths>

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

bool XServer::start()
{
    QProcess& p = m_server.process();
    p.setProgram(QStringLiteral("Xvfb"));
    p.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    p.start();
    if (!p.waitForStarted(10000))
        return false;
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        if (!p.waitForReadyRead(100) && p.state() != QProcess::Running)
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
    p.setProgram(QStringLiteral("openbox"));
    p.setArguments({QStringLiteral("--sm-disable")});
    p.start();
    if (!p.waitForStarted(10000))
        return false;
    // It has taken the display once it runs on after a moment (a second manager, or none,
    // would leave at once).
    return !p.waitForFinished(1000);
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
