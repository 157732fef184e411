/*
 * Exercises CDlgScrollable, a dialog that scrolls its child widgets vertically. The test reads its
 * range, line step and page step, and moves the view through its scroll bar, the mouse wheel and
 * mouse drags. Scrolling moves each child up by the scroll position. Each Fixture holds a hidden
 * parent widget, the dialog and one label placed at y = 100. Events are sent directly to the
 * dialog, without a visible window, except in the key test, which shows the parent.
 */
#include "widgets/DlgScrollable.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tolva::widgets;

namespace {
struct Fixture {
    QWidget parent;
    CDlgScrollable* dialog;
    QLabel* content;
    // Only the client height changes from case to case. The range of each test follows from it.
    explicit Fixture(int clientHeight)
    {
        dialog = new CDlgScrollable(&parent);
        content = new QLabel("content", dialog);
        content->move(10, 100);
        dialog->resize(dialog->width(), clientHeight);
    }
    void wheel(int delta)
    {
        // A wheel event at (5, 5) with the given vertical angle delta. A negative delta is a turn
        // toward the user.
        QWheelEvent e(QPointF(5, 5), dialog->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog, &e);
    }
    void mouse(QEvent::Type type, int y)
    {
        QMouseEvent e(type, QPointF(5, y), dialog->mapToGlobal(QPointF(5, y)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog, &e);
    }
};
} // namespace

TEST(ScrollableDialog, StepsFollowTheRangeAndStopAtBothEnds)
{
    struct Case {
        int client;
        int line, page;
    } cases[] = {{76, 10, 20}, {256, 5, 5}, {276, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        Fixture f(c.client);
        const int range = 276 - c.client;
        EXPECT_EQ(f.dialog->Range(), range);
        EXPECT_EQ(f.dialog->LineStep(), c.line);
        EXPECT_EQ(f.dialog->PageStep(), c.page);
        f.dialog->ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // Stepping back from the top leaves the position at 0.
        EXPECT_EQ(f.dialog->ScrollPosition(), 0);
        f.dialog->ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // A page step can go no further than the range, so with range 0 the position stays at 0.
        EXPECT_EQ(f.dialog->ScrollPosition(), std::min(c.page, range));
        for (int i = 0; i < 100; ++i)
            f.dialog->ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // A hundred line steps go past the end in every case and stop at the range. The label then
        // sits at 100 - range, for example 100 - 200 = -100.
        EXPECT_EQ(f.dialog->ScrollPosition(), range);
        EXPECT_EQ(f.content->y(), 100 - range);
    }
}

TEST(ScrollableDialog, WheelAndDragScrollTheContent)
{
    Fixture f(76);   // range 200
    // One wheel notch of -120 scrolls down by one line step, 10 for range 200, and moves the label
    // from 100 to 90.
    f.wheel(-120);
    EXPECT_EQ(f.dialog->ScrollPosition(), 10);
    EXPECT_EQ(f.content->y(), 90);
    f.wheel(120);
    EXPECT_EQ(f.dialog->ScrollPosition(), 0);
    // Dragging up by 30 scrolls down by 30; a drag past the end is clamped.
    f.mouse(QEvent::MouseButtonPress, 50);
    f.mouse(QEvent::MouseMove, 20);
    EXPECT_EQ(f.dialog->ScrollPosition(), 30);
    f.mouse(QEvent::MouseMove, -500);
    EXPECT_EQ(f.dialog->ScrollPosition(), 200);
    f.mouse(QEvent::MouseButtonRelease, -500);
    // After the release, moves no longer scroll, so the position stays clamped at 200.
    f.mouse(QEvent::MouseMove, 400);
    EXPECT_EQ(f.dialog->ScrollPosition(), 200);   // no longer dragging
    EXPECT_EQ(f.content->y(), -100);
}

TEST(ScrollableDialog, EnterAndEscapeDoNotCloseIt)
{
    Fixture f(100);
    auto* edit = new QLineEdit(f.dialog);
    edit->move(10, 10);
    edit->show();
    f.parent.show();
    // The keys as the window system delivers them: to the dialog's window, which hands them
    // to the focused control, which leaves Enter and Escape to the dialog.
    QWidget* top = f.dialog->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_TRUE(f.dialog->isVisible());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QTest::keyClick(top->windowHandle(), key);
        EXPECT_TRUE(f.dialog->isVisible());
        // A result of 0 means that none of the three keys accepted or rejected the dialog.
        EXPECT_EQ(f.dialog->result(), 0);
    }
}
