// A real Wayland compositor for tests that need one: Debian's weston on its headless back
// end, drawing with its CPU renderer, started on a socket of its own in a runtime folder of
// its own and ended with the object that started it; and the screen as the compositor
// composed it, through weston's screenshooter.
#pragma once

#include "tests/support/XDisplay.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <string>

namespace tolva::testsupport {

// Whether weston and Qt's Wayland platform are installed.
bool haveWeston();

class WestonCompositor {
public:
    // Starts weston with a 1920x1080 screen in `runtimeFolder` (made private to this user,
    // as a runtime folder must be) and returns once it takes clients on its socket; false
    // when it did not, with what it printed in failure().
    bool start(const QString& runtimeFolder);
    const std::string& failure() const { return m_failure; }

    // This environment with the compositor chosen as the display and Qt's Wayland platform.
    QProcessEnvironment clientEnvironment() const;

private:
    ChildProcess m_weston;
    QString m_runtime, m_socket;
    std::string m_failure;
};

// Inside a client of that compositor (its environment as clientEnvironment() gives it): the
// whole screen as the compositor shows it now, at 32 bits (alpha 255); null when the
// screenshooter failed. `workFolder` takes the screenshooter's file for a moment.
QImage westonScreenshot(const QString& workFolder);

} // namespace tolva::testsupport
