#include "mapedit/ToolWindowPlace.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tolva::mapedit {
namespace {
QRect screenArea(const QWidget* window, QPoint at)
{
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect inside(QRect frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    return frame;
}

// Puts a window placed before the window system framed it where its frame was meant to go,
// once the frame is known: a window manager frames a shown window later, around the place
// the window was given or at it, as the window asked when it was made, and tells the
// program the frame's margins later still. It hears everything the window system says until
// then, and looks at the frame once that has been taken in.
class PlaceOnceFramed final : public QObject, public QAbstractNativeEventFilter {
public:
    PlaceOnceFramed(QWidget* window, QPoint frameTopLeft) : QObject(window), m_window(window), m_at(frameTopLeft)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    static PlaceOnceFramed* of(QWidget* window)
    {
        for (QObject* child : window->children())
            if (auto* place = dynamic_cast<PlaceOnceFramed*>(child))
                return place;
        return nullptr;
    }
    void setPlace(QPoint frameTopLeft) { m_at = frameTopLeft; }
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override
    {
        if (!m_asked) {
            m_asked = true;
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void check()
    {
        m_asked = false;
        if (!m_window->isVisible())
            return;
        if (windowFrame(m_window) == m_window->geometry())
            return;
        // Placed again with its frame (whole on the screen, off the menu bars), and done.
        setParent(nullptr);
        deleteLater();
        placeToolWindow(m_window, m_at);
    }

    QWidget* m_window;
    QPoint m_at;
    bool m_asked = false;
};
} // namespace

QRect windowFrame(const QWidget* window)
{
    const QRect inside = window->geometry();
    const QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr;
    QMargins m;
    if (handle && handle->handle() && window->isVisible()) {
        m = handle->frameMargins();
    } else {
        const QRect frame = window->frameGeometry();
        m = QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                     frame.bottom() - inside.bottom());
    }
    // A frame still being made (not yet sized around the window) has no margins to tell.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return inside;
    return inside.marginsAdded(m);
}

void placeToolWindow(QWidget* window, QPoint wantedTopLeft)
{
    if (!window)
        return;
    const QRect area = screenArea(window, wantedTopLeft);
    const QRect now = windowFrame(window);
    const bool framed = now != window->geometry();
    QRect frame = inside(QRect(wantedTopLeft, now.size()), area);
    // A menu bar wholly behind the active window (the main window's, behind the map window
    // the user is moving) takes no clicks: the window may go over it.
    const QWidget* front = QApplication::activeWindow();
    const QRect frontArea = front && front != window ? windowFrame(front) : QRect();
    // Below every shown menu bar it would cover (each bar moves it down once at most).
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        for (const QMenuBar* bar : top->findChildren<QMenuBar*>()) {
            if (!bar->isVisible() || bar->window() != top)
                continue;
            const QRect barArea(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            if (top != front && frontArea.contains(barArea))
                continue;
            if (frame.intersects(barArea))
                frame.moveTop(barArea.bottom() + 1);
        }
    }
    // A move places the frame by the margins the widget last heard of: none, or ones a
    // window manager has since changed; the window's inside goes where the frame's margins
    // as they are now put it.
    window->move(frame.topLeft() + window->frameGeometry().topLeft() - now.topLeft());
    // A window the window system has not framed yet (just shown) is placed by its inside
    // there, or by its frame, as it asked when it was made: its frame's place is given as
    // such, and given again once the frame is known.
    PlaceOnceFramed* once = PlaceOnceFramed::of(window);
    if (QWindow* handle = window->windowHandle(); handle && window->isVisible() && !framed) {
        handle->setFramePosition(frame.topLeft());
        if (once)
            once->setPlace(frame.topLeft());
        else
            new PlaceOnceFramed(window, frame.topLeft());
    } else {
        delete once;
    }
}

void placeBeside(QWidget* window, const QWidget* owner)
{
    if (!window || !owner)
        return;
    // The owner's frame as the window system has it: a window that asked to be maximised
    // keeps its size where nothing maximises it (a display without a window manager).
    const QRect o = windowFrame(owner);
    const QRect area = screenArea(owner, o.center());
    const QSize s = windowFrame(window).size();
    const QPoint candidates[] = {
        {o.right() + 1, o.top()}, {o.left() - s.width(), o.top()}, {o.left(), o.bottom() + 1}, {o.left(), o.top() - s.height()}};
    for (const QPoint& p : candidates)
        if (area.isEmpty() || area.contains(QRect(p, s))) {
            placeToolWindow(window, p);
            return;
        }
    // No side has room (a maximised owner): its bottom-right corner, away from the picture,
    // which the editors show from their top-left corner.
    const QRect corner = o.intersected(area.isEmpty() ? o : area);
    placeToolWindow(window, corner.bottomRight() + QPoint(1, 1) - QPoint(s.width(), s.height()));
}
} // namespace tolva::mapedit
