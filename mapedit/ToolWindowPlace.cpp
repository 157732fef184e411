#include "mapedit/ToolWindowPlace.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace mapedit {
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

// The frame's size: the window's own, and its decoration once the window system gave it one.
QSize frameSize(const QWidget* window)
{
    const QSize frame = window->frameGeometry().size();
    return frame.isValid() && !frame.isEmpty() ? frame.expandedTo(window->size()) : window->size();
}
} // namespace

void placeToolWindow(QWidget* window, QPoint wantedTopLeft)
{
    if (!window)
        return;
    const QRect area = screenArea(window, wantedTopLeft);
    QRect frame = inside(QRect(wantedTopLeft, frameSize(window)), area);
    // A menu bar wholly behind the active window (the main window's, behind the map window
    // the user is moving) takes no clicks: the window may go over it.
    const QWidget* front = QApplication::activeWindow();
    const QRect frontArea = front && front != window ? front->frameGeometry() : QRect();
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
    window->move(frame.topLeft());
    // A window the window system has not framed yet (just shown) is placed by its inside
    // there, and its frame would then come a title bar higher: its frame's place is given
    // as such.
    if (QWindow* handle = window->windowHandle();
        handle && window->isVisible() && window->frameGeometry() == window->geometry())
        handle->setFramePosition(frame.topLeft());
}

void placeBeside(QWidget* window, const QWidget* owner)
{
    if (!window || !owner)
        return;
    const QRect area = screenArea(owner, owner->frameGeometry().center());
    // The owner's frame as the window system has it: a window that asked to be maximised
    // keeps its size where nothing maximises it (a display without a window manager).
    const QRect o = owner->frameGeometry();
    const QSize s = frameSize(window);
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
} // namespace mapedit
