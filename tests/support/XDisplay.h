// A real X server for tests that need one (Xvfb on a display it picks itself), a window
// manager on it, and the environment a child test program needs to run on that display.
// Each process is stopped with the object that started it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace tolva::testsupport {

// A program started for the test and ended (terminated, then killed) when this goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// One Xvfb server, 1280x1024 at 24 bits, on the display number it chooses.
class XServer {
public:
    // False when Xvfb could not be started or did not say its display.
    bool start();
    const QString& display() const { return m_display; }

private:
    ChildProcess m_server;
    QString m_display;
};

// A desktop window manager (Openbox) on the display: it frames the windows, stacks each
// window it maps above the others and keeps tool windows above their owners, as a user's
// desktop does.
class WindowManager {
public:
    // False when it could not be started or left at once (no display, another manager).
    bool start(const QProcessEnvironment& env);

private:
    ChildProcess m_manager;
};

// Whether Xvfb and Openbox are installed.
bool haveXvfb();
bool haveWindowManager();

// This environment with the display set and Qt's xcb platform chosen.
QProcessEnvironment displayEnvironment(const QString& display);

// Runs one test of this test program as a child with the environment given; what it
// printed (both channels). `exitCode` is set to its exit code (-1 when it did not end).
std::string runChildTest(const QProcessEnvironment& env, const QString& filter, int& exitCode);

} // namespace tolva::testsupport
