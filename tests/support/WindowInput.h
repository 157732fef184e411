#pragma once
// Mouse input as a user gives it: each event goes to the top-level window that holds the
// target widget (its QWindow), at the target's point in window coordinates, so that Qt
// itself finds the widget under the mouse, keeps the button state and grabs the mouse
// between a press and its release. The window must be shown.
#include <QPoint>
#include <QString>
#include <Qt>

class QAbstractItemView;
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
// The same with both of the wheel's angles: x is a sideways scroll (a touchpad's two fingers,
// a tilt wheel), positive to the left.
void wheel(QWidget* target, QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A click on a list's line at the centre of its rectangle in the list's viewport, the line
// scrolled into view first as a user would.
void clickLine(QAbstractItemView* list, int row, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press on one line, the mouse moved with the button held over each line up to another,
// and the release there.
void dragLine(QAbstractItemView* list, int from, int to);
// How a user reaches a list's line with the mouse, for tables of click orders: a left
// click, a press on line `from` dragged to it with the button held, or a right click.
struct LineStep {
    enum Kind { Click, Drag, RightClick } kind;
    int row;
    int from = -1;
};
void reachLine(QAbstractItemView* list, const LineStep& step);
// A walk over the first three lines of a list in orders the arrow keys never take: jumps,
// drags with the button held, a right click.
inline constexpr LineStep kThreeLinesByMouse[] = {{LineStep::Click, 2},   {LineStep::Click, 0},
                                                  {LineStep::Drag, 1, 0}, {LineStep::Drag, 2, 1},
                                                  {LineStep::RightClick, 0}, {LineStep::Drag, 1, 2}};
// Types a text into the target as a keyboard and input method give it:
// each character (a pair of halves beyond the first plane) a key press and release that
// carry it, letters beyond ASCII and Japanese ones alike (QTest's key clicks send Latin-1
// alone). The target is given the focus first.
void typeText(QWidget* target, const QString& text);
// Shows the target's window and waits until it is exposed; false when it never is.
bool showWindowOf(QWidget* target);
} // namespace windowinput
