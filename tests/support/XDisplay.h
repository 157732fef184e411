// A real X server for tests that need one (Xvfb on a display it picks itself), a window
// manager on it, and the environment a child test program needs to run on that display.
// Each process is stopped with the object that started it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <string>

class QWidget;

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
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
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
    // Returns once the manager has taken the display (it says so on the screen's root window);
    // false when it could not be started, left each time it was started (no display, another
    // manager) or did not take the display in time.
    bool start(const QProcessEnvironment& env);
    // What the manager printed, and how it ended, once start failed.
    const std::string& failure() const { return m_failure; }

private:
    ChildProcess m_manager;
    std::string m_failure;
};

// Whether Xvfb and Openbox are installed.
bool haveXvfb();
bool haveWindowManager();

// This environment with the display set and Qt's xcb platform chosen.
QProcessEnvironment displayEnvironment(const QString& display);

// --- Waits on the display, from outside the program that shows the windows ---------------
// A test that drives a display waits for what it needs, never for a fixed time: a window
// takes the focus and the keys only once it is viewable (mapped, and every window above it
// mapped), and a window found by its name may not be viewable yet.

// Runs xdotool on the display with these arguments; true when it ended with 0 in time.
// `output`, when given, receives what it printed (both channels).
bool xdotool(const QString& display, const QStringList& args, std::string* output = nullptr);

// The ids of the viewable windows whose name matches the pattern (an extended regular
// expression, as xdotool's search takes it).
QStringList viewableWindows(const QString& display, const QString& namePattern);

// Waits until a window of that name is viewable; its id, or empty when none was by the
// deadline.
QString waitForViewableWindow(const QString& display, const QString& namePattern, int timeoutMs);

// The window's place and size on the screen (without a manager's frame); empty when it
// cannot be told.
QRect windowGeometry(const QString& display, const QString& id);

// Every window on the display that has a name, one a line: its id, whether it is viewable,
// its place and size and its name (for a test to say what the screen held when it failed).
std::string describeWindows(const QString& display);

// Gives a viewable window the keyboard focus and, once it has it, types the keys (xdotool's
// key names) through XTest, as the keyboard gives them.
bool typeInto(const QString& display, const QString& id, const QStringList& keys);

// --- Waits inside the program that shows the windows ------------------------------------

// Waits until the widget has painted after this call (a repaint asked for here, done): what
// it shows has reached its window.
bool waitForRepaint(QWidget* widget, int timeoutMs);

// Runs one test of this test program as a child with the environment given; what it
// printed (both channels). `exitCode` is set to its exit code (-1 when it did not end).
std::string runChildTest(const QProcessEnvironment& env, const QString& filter, int& exitCode);

} // namespace tolva::testsupport
