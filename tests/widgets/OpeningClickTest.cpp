// The click that opens a window, given as the window system gives it (each event to a
// window, with its time): what of it, and of the clicks after it, each window is given.
#include "widgets/OpeningClick.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// A window that writes down the mouse events it is given and may open another window when
// pressed or released.
class Recorder final : public QWidget {
public:
    explicit Recorder(Qt::WindowFlags flags = {}) : QWidget(nullptr, flags) { setMouseTracking(true); }
    std::vector<std::string> events;
    std::function<void()> onPress, onRelease;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        events.push_back("press");
        if (onPress)
            onPress();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { events.push_back("double"); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        events.push_back("release");
        if (onRelease)
            onRelease();
    }
    // Moves with no button held pass everywhere (Qt makes one before a press elsewhere).
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons())
            events.push_back("drag");
    }
};

using Events = std::vector<std::string>;

enum class Target { Opener, Opened };

// One mouse event: where it goes, how long after the opening press, and how far from its
// place on the screen. Given to the window's widget itself, as a program gives it, or to the
// window, as the window system does (Qt then gives a release or a drag to the widget that
// took the press, in whichever window).
struct Step {
    enum Kind { Press, Release, Drag } kind;
    Target target;
    int ms;
    QPoint offset{};
    Qt::MouseButton button = Qt::LeftButton;
    bool toWidget = false;
};

// The opener spans 100,100 300x200 on the screen; the opening click is at 200,200.
const QPoint kOpeningPoint(200, 200);

// Gives an event (through the window, Qt finds the widget, makes a double click of a second
// press, keeps the buttons held).
void give(QWidget& window, const Step& step, int time, Qt::MouseButtons& held)
{
    const QPoint global = kOpeningPoint + step.offset;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (step.kind) {
    case Step::Press:
        type = QEvent::MouseButtonPress;
        button = step.button;
        held |= button;
        break;
    case Step::Release:
        type = QEvent::MouseButtonRelease;
        button = step.button;
        held &= ~button;
        break;
    case Step::Drag:
        break;
    }
    if (step.toWidget) {
        QMouseEvent event(type, QPointF(window.mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
        event.setTimestamp(ulong(time));
        QApplication::sendEvent(&window, &event);
        return;
    }
    QWindow* handle = window.windowHandle();
    qt_handleMouseEvent(handle, handle->mapFromGlobal(QPointF(global)), QPointF(global), held, button, type,
                        Qt::NoModifier, time);
    QCoreApplication::processEvents();
}
} // namespace

TEST(OpeningClick, TheWindowAClickOpensTakesNoneOfTheRestOfThatClick)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    using enum Target;
    const Step openingPress{Step::Press, Opener, 0}, openingRelease{Step::Release, Opener, 40};
    const struct {
        const char* name;
        bool opensOnPress;
        bool menu;
        QPoint openedAt;   // the opened window's top-left on the screen
        std::vector<Step> steps;
        Events opener, opened;
    } cases[] = {
        {"the drag and release of the press that opened the window, given to its widget",
         true,
         false,
         {150, 150},
         {openingPress, {Step::Drag, Opened, 20, {1, 1}, Qt::LeftButton, true},
          {Step::Release, Opened, 40, {1, 1}, Qt::LeftButton, true}},
         {"press"},
         {}},
        {"the drag and release of the press that opened the window, given to the window",
         true,
         false,
         {150, 150},
         {openingPress, {Step::Drag, Opened, 20, {1, 1}}, {Step::Release, Opened, 40, {1, 1}}},
         {"press", "drag", "release"},
         {}},
        {"the second click of a double click, with its drag, then the next click",
         false,
         false,
         {150, 150},
         {openingPress, openingRelease, {Step::Press, Opened, 150, {2, 1}}, {Step::Drag, Opened, 160, {6, 2}},
          {Step::Release, Opened, 170, {6, 2}}, {Step::Press, Opened, 200, {6, 2}},
          {Step::Release, Opened, 220, {6, 2}}},
         {"press", "release"},
         {"press", "release"}},
        {"a press after the double-click interval",
         false,
         false,
         {150, 150},
         {openingPress, openingRelease, {Step::Press, Opened, interval + 1}, {Step::Release, Opened, interval + 20}},
         {"press", "release"},
         {"press", "release"}},
        {"a press far from the opening click",
         false,
         false,
         {150, 150},
         {openingPress, openingRelease, {Step::Press, Opened, 150, {60, 60}}, {Step::Release, Opened, 170, {60, 60}}},
         {"press", "release"},
         {"press", "release"}},
        {"a press with another button",
         false,
         false,
         {150, 150},
         {openingPress, openingRelease, {Step::Press, Opened, 150, {}, Qt::RightButton},
          {Step::Release, Opened, 170, {}, Qt::RightButton}},
         {"press", "release"},
         {"press", "release"}},
        {"a second press in the window that opened the other",
         false,
         false,
         {500, 100},
         {openingPress, openingRelease, {Step::Press, Opener, 150}, {Step::Release, Opener, 170}},
         {"press", "release", "double", "release"},
         {}},
        {"a menu opened by a press, picked by its release",
         true,
         true,
         {150, 150},
         {openingPress, {Step::Drag, Opened, 20, {1, 1}}, {Step::Release, Opened, 40, {1, 1}}},
         {"press"},
         {"drag", "release"}},
    };
    // Each case on a clock of its own, well after every other mouse event of the program.
    int start = QTest::lastMouseTimestamp + 10 * interval;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder opener;
        opener.setGeometry(100, 100, 300, 200);
        opener.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));
        auto opened = std::make_unique<Recorder>(c.menu ? Qt::Popup : Qt::Window);
        opened->setGeometry(c.openedAt.x(), c.openedAt.y(), 200, 150);
        (c.opensOnPress ? opener.onPress : opener.onRelease) = [&] {
            if (!opened->isVisible())
                opened->show();
        };
        Qt::MouseButtons held;
        for (const Step& step : c.steps)
            give(step.target == Opener ? opener : *opened, step, start + step.ms, held);
        EXPECT_TRUE(opened->isVisible()) << "the click opened nothing";
        EXPECT_EQ(opener.events, c.opener);
        EXPECT_EQ(opened->events, c.opened);
        opened.reset();
        start += 10 * interval;
    }
    // Mouse events made by the test library come after these.
    QTest::lastMouseTimestamp = start;
}
