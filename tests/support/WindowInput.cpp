/*
 * Sends synthetic mouse, wheel and key input to widgets. Each mouse helper maps the widget's point
 * into its top-level window with inWindow() and hands it to QTest on that window's QWindow, so Qt
 * does the hit-testing and button tracking. The list helpers turn a row into the centre of that
 * line in the viewport. typeText() sends key events straight to the target. showWindowOf() resets
 * QTest's record of held buttons before showing.
 */
#include "tests/support/WindowInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace windowinput {
namespace {
QWindow* windowOf(const QWidget* target)
{
    // windowHandle() is null until the window is shown; Q_ASSERT_X is compiled out in release
    // builds, and then null is returned.
    QWindow* w = target->window()->windowHandle();
    Q_ASSERT_X(w, "windowinput", "the target's window is not shown");
    return w;
}
} // namespace

QPoint inWindow(const QWidget* target, QPoint point)
{
    // A widget at 10,20 in its window with point 5,5 gives 15,25.
    return target->mapTo(target->window(), point);
}

void press(QWidget* target, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(windowOf(target), button, modifiers, inWindow(target, point));
}

void release(QWidget* target, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(windowOf(target), button, modifiers, inWindow(target, point));
}

void move(QWidget* target, QPoint point)
{
    QTest::mouseMove(windowOf(target), inWindow(target, point));
}

void click(QWidget* target, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(windowOf(target), button, modifiers, inWindow(target, point));
}

void doubleClick(QWidget* target, QPoint point, Qt::MouseButton button)
{
    QTest::mouseDClick(windowOf(target), button, Qt::NoModifier, inWindow(target, point));
}

void wheel(QWidget* target, QPoint point, int delta, Qt::KeyboardModifiers modifiers)
{
    // A vertical-only wheel: 120 is one notch, and x stays 0.
    wheel(target, point, QPoint(0, delta), modifiers);
}

void wheel(QWidget* target, QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    // The window finds the widget under the point, as it does for a wheel of the system.
    QWindow* w = windowOf(target);
    const QPointF local(inWindow(target, point));
    // The pixel delta is left empty, so receivers act on the angle delta alone; the direction is
    // not inverted.
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

namespace {
QModelIndex lineIndex(QAbstractItemView* list, int row)
{
    // The row is taken in column 0 under the view's root; a row past the end gives an invalid
    // index.
    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
    Q_ASSERT_X(index.isValid(), "windowinput", "no such line");
    return index;
}

QPoint lineCentre(QAbstractItemView* list, int row)
{
    const QModelIndex index = lineIndex(list, row);
    // scrollTo() comes before visualRect() because a line out of view has a rectangle outside the
    // viewport.
    list->scrollTo(index);
    return list->visualRect(index).center();
}
} // namespace

void clickLine(QAbstractItemView* list, int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    click(list->viewport(), lineCentre(list, row), button, modifiers);
}

void dragLine(QAbstractItemView* list, int from, int to)
{
    press(list->viewport(), lineCentre(list, from));
    // When from equals to, the loop makes no moves, so the press and release fall on the same
    // line.
    const int step = to >= from ? 1 : -1;
    for (int row = from; row != to;) {
        row += step;
        // The lines after the first are not scrolled into view; only their current rectangles are
        // used.
        move(list->viewport(), list->visualRect(lineIndex(list, row)).center());
    }
    release(list->viewport(), list->visualRect(lineIndex(list, to)).center());
}

void reachLine(QAbstractItemView* list, const LineStep& step)
{
    switch (step.kind) {
    case LineStep::Click: clickLine(list, step.row); break;
    case LineStep::Drag: dragLine(list, step.from, step.row); break;
    case LineStep::RightClick: clickLine(list, step.row, Qt::RightButton); break;
    }
}

void typeText(QWidget* target, const QString& text)
{
    target->setFocus();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by another unit takes two units; a lone one at the end takes
        // one.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        // 'a' (0x61) becomes key 0x41, Qt::Key_A; 'é' or a surrogate pair becomes Key_unknown,
        // carried by the event's text alone.
        const int key = n == 1 && text[i].unicode() < 0x80 ? QChar(text[i]).toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
        QCoreApplication::sendEvent(target, &release);
        // This skips the second half of a pair.
        i += n - 1;
    }
}

bool showWindowOf(QWidget* target)
{
    // A window that opens starts with no button held (a double click that QTest gave a
    // widget directly leaves its button marked as held).
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    QWidget* top = target->window();
    top->show();
    // This returns false when the window is not exposed within QTest's default timeout.
    return QTest::qWaitForWindowExposed(top);
}
} // namespace windowinput
