/*
 * Defines a per-widget filter that swallows mouse presses, releases, double clicks, moves with a
 * button held and mouse-raised context menus until the widget sees a move with no button held.
 * disarm() restarts that wait.
 */
#include "widgets/OpeningClickGuard.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

OpeningClickGuard::OpeningClickGuard(QWidget* widget) : QObject(widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool OpeningClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            m_armed = true;
        // The move that arms the guard passes through, while moves with a button held are
        // swallowed until then.
        return !m_armed;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return !m_armed;
    case QEvent::ContextMenu:
        // Only menus raised by the mouse are held back; one asked for from the keyboard passes
        // even while unarmed.
        return !m_armed && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
    default:
        return QObject::eventFilter(watched, event);
    }
}
