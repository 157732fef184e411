#pragma once
// Mouse input as a user gives it: each event goes to the top-level window that holds the
// target widget (its QWindow), at the target's point in window coordinates, so that Qt
// itself finds the widget under the mouse, keeps the button state and grabs the mouse
// between a press and its release. The window must be shown.
#include <QPoint>
#include <Qt>

class QWidget;

namespace windowinput {
// The target's point in its top-level window's coordinates.
QPoint inWindow(const QWidget* target, QPoint point);
void press(QWidget* target, QPoint point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void release(QWidget* target, QPoint point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A move with whatever buttons are held from earlier presses.
void move(QWidget* target, QPoint point);
void click(QWidget* target, QPoint point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void doubleClick(QWidget* target, QPoint point, Qt::MouseButton button = Qt::LeftButton);
// Wheel notches of 120 (positive: away from the user) at a point of the target.
void wheel(QWidget* target, QPoint point, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Shows the target's window and waits until it is exposed; false when it never is.
bool showWindowOf(QWidget* target);
} // namespace windowinput
