/*
 * Tests CDragReorderListBox, a list whose lines can be dragged to a new place while m_DragEnabled
 * is set. A dropped line lands above the line under the mouse. The fixture builds a five-line list
 * inside a shown top-level window, and sends real mouse and key events to that window through
 * QTest. The tests read the list's drag state (m_DragItem, m_InsertIndex, m_DragImage) and the
 * insertion lines and drag picture it shows, to check that a drop, an Escape or disabling the drag
 * clears everything. They also call BeginDrag, Dropped, Dragging and DrawInsert directly.
 */
#include "widgets/DragReorderListBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tolva::widgets;

// Lines read in a failure message.
void PrintTo(const QStringList& lines, std::ostream* os) { *os << lines.join(" | ").toStdString(); }

namespace {

// The list sits in a top-level window and every mouse and key event goes to that window, so
// that Qt routes it and honours the list's mouse grab as it does for a real mouse.
class DragReorderListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is larger than the list, which sits 20 pixels in, so there are points inside
        // the window but outside the list.
        top.resize(300, 300);
        list = new CDragReorderListBox(&top);
        list->setGeometry(20, 20, 200, 200);
        fill();
        top.show();
        top.activateWindow();
        // Waiting until the window is exposed makes mapping and mouse routing work before any test
        // sends events.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    void fill()
    {
        list->clear();
        for (int i = 0; i < 5; ++i) {
            auto* item = new QListWidgetItem(QStringLiteral("line %1").arg(i));
            item->setData(Qt::UserRole, 100 + i);
            list->addItem(item);
        }
    }
    // The middle of a line, in the list's viewport.
    QPoint centre(int line) const { return list->visualItemRect(list->item(line)).center(); }
    // A point of the viewport in the window's coordinates.
    QPoint inWindow(const QPoint& viewportPoint) const { return list->viewport()->mapTo(&top, viewportPoint); }
    QWindow* window() const { return top.windowHandle(); }
    // Every helper takes viewport coordinates and converts them to window coordinates, because the
    // events are sent to the window.
    void press(const QPoint& p) { QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(p)); }
    void move(const QPoint& p) { QTest::mouseMove(window(), inWindow(p)); }
    void release(const QPoint& p) { QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(p)); }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Presses on one point, moves in two steps to another and releases there.
    void drag(const QPoint& from, const QPoint& to)
    {
        press(from);
        // The drag first moves 6 pixels below the pressed point, then jumps to the target.
        move(from + QPoint(0, 6));
        move(to);
        release(to);
    }

    QWidget top;
    CDragReorderListBox* list = nullptr;
};

TEST_F(DragReorderListBoxTest, DraggedLinesLandAboveTheLineUnderTheMouse)
{
    struct Case {
        int from, to;
        QStringList expected;
        int selected;
    } cases[] = {
        {0, 3, {"line 1", "line 2", "line 0", "line 3", "line 4"}, 2},
        {3, 0, {"line 3", "line 0", "line 1", "line 2", "line 4"}, 0},
        {1, 2, {"line 0", "line 1", "line 2", "line 3", "line 4"}, 1},
        {4, 1, {"line 0", "line 4", "line 1", "line 2", "line 3"}, 1},
    };
    list->m_DragEnabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        fill();
        drag(centre(c.from), centre(c.to));
        EXPECT_EQ(lines(), c.expected);
        EXPECT_EQ(list->currentRow(), c.selected);
        EXPECT_TRUE(list->insertLinesShown().empty());
        // After a drop the drag state is reset to -1 and no insertion line is left drawn.
        EXPECT_EQ(list->m_DragItem, -1);
        EXPECT_EQ(list->m_InsertIndex, -1);
    }
}

TEST_F(DragReorderListBoxTest, AfterADropOrACancelTheMouseIsFreeAgain)
{
    auto* button = new QPushButton(QStringLiteral("Other"), &top);
    button->setGeometry(0, 0, 60, 18);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QPoint onButton = button->geometry().center();
    list->m_DragEnabled = true;

    // During the drag the list holds the mouse: moves outside it still reach it.
    press(centre(0));
    move(centre(0) + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_EQ(list->m_DragItem, 0);
    // The button lies outside the list, yet the move still reaches the list, which has the mouse
    // grab. Over the button there is no insertion point, so the index is -1.
    QTest::mouseMove(window(), onButton);
    EXPECT_EQ(list->m_InsertIndex, -1);
    move(centre(2));
    EXPECT_EQ(list->m_InsertIndex, 2);
    release(centre(2));
    // Once the drop has happened, nothing holds the mouse grab, so the click on the button reaches
    // it and counts.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(list->item(1)->text(), "line 0");
    QTest::mouseClick(window(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks, 1);

    press(centre(3));
    move(centre(1));
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    release(centre(1));
    QTest::mouseClick(window(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list->item(3)->text(), "line 3");
}

TEST_F(DragReorderListBoxTest, TheMovedLineKeepsItsData)
{
    list->m_DragEnabled = true;
    drag(centre(0), centre(4));
    ASSERT_EQ(list->item(3)->text(), "line 0");
    EXPECT_EQ(list->item(3)->data(Qt::UserRole).toInt(), 100);
}

TEST_F(DragReorderListBoxTest, NothingMovesWhileDraggingIsOff)
{
    const QStringList before = lines();
    drag(centre(0), centre(3));
    EXPECT_EQ(lines(), before);
    // With dragging off, BeginDrag returns -1, and a direct Dropped call leaves the order
    // unchanged.
    EXPECT_EQ(list->BeginDrag(centre(1)), -1);
    list->Dropped(0, centre(3));
    EXPECT_EQ(lines(), before);
}

TEST_F(DragReorderListBoxTest, ADropBelowTheLastLineOrOutsideChangesNothing)
{
    list->m_DragEnabled = true;
    const QStringList before = lines();
    const QPoint belowLast = list->visualItemRect(list->item(4)).bottomLeft() + QPoint(5, 20);
    drag(centre(1), belowLast);
    EXPECT_EQ(lines(), before);
    // (-15, 250) in viewport coordinates maps to a point left of the list but still inside the
    // window.
    drag(centre(1), QPoint(-15, 250));   // beside the list, inside the window
    EXPECT_EQ(lines(), before);
    EXPECT_TRUE(list->insertLinesShown().empty());
}

TEST_F(DragReorderListBoxTest, TheInsertionLineFollowsTheMouseAndLeavesWithTheDrag)
{
    list->m_DragEnabled = true;
    press(centre(0));
    move(centre(2));
    EXPECT_EQ(list->m_DragItem, 0);
    EXPECT_EQ(list->m_InsertIndex, 2);
    EXPECT_EQ(list->insertLinesShown(), std::vector<int>{2});
    ASSERT_TRUE(list->dragPicture());
    EXPECT_TRUE(list->dragPicture()->isVisible());
    // The drag picture is placed at the mouse point given in viewport coordinates. The image is 8
    // pixels wider than the dragged line's text.
    EXPECT_EQ(list->dragPicture()->pos(), centre(2));
    EXPECT_EQ(list->m_DragImage.width(), list->fontMetrics().horizontalAdvance("line 0") + 8);
    move(centre(3));
    EXPECT_EQ(list->insertLinesShown(), std::vector<int>{3});
    // Escape cancels: no move, nothing left on screen.
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(list->insertLinesShown().empty());
    EXPECT_FALSE(list->dragPicture()->isVisible());
    EXPECT_EQ(list->m_DragItem, -1);
    release(centre(3));
    EXPECT_EQ(list->item(0)->text(), "line 0");
}

TEST_F(DragReorderListBoxTest, DrawingTheSameInsertionLineTwiceErasesIt)
{
    // DrawInsert toggles: drawing the same index again removes the line. Index -1, or any index on
    // an empty list, draws nothing.
    list->DrawInsert(1);
    EXPECT_EQ(list->insertLinesShown(), std::vector<int>{1});
    list->DrawInsert(1);
    EXPECT_TRUE(list->insertLinesShown().empty());
    list->DrawInsert(-1);
    EXPECT_TRUE(list->insertLinesShown().empty());
    list->clear();
    list->DrawInsert(0);
    EXPECT_TRUE(list->insertLinesShown().empty());
}

TEST_F(DragReorderListBoxTest, TheInsertionLineIsPaintedAtTheTopOfItsLine)
{
    list->DrawInsert(2);
    const QImage shot = list->viewport()->grab().toImage();
    const int y = list->visualItemRect(list->item(2)).top();
    // The insertion line is two pixels thick and black, starting at the top edge of the line.
    // Drawing the same index again restores the list's own pixels.
    EXPECT_EQ(QColor(shot.pixel(50, y)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(50, y + 1)), QColor(Qt::black));
    list->DrawInsert(2);
    const QImage clean = list->viewport()->grab().toImage();
    EXPECT_NE(QColor(clean.pixel(50, y)), QColor(Qt::black));
}

TEST_F(DragReorderListBoxTest, SwitchingOffDuringADragStopsTheMove)
{
    list->m_DragEnabled = true;
    press(centre(0));
    move(centre(2));
    list->m_DragEnabled = false;
    // Turning dragging off in the middle of a drag makes Dragging return the forbidden cursor and
    // clear the insertion line. The release then moves nothing and hides the drag picture.
    EXPECT_EQ(list->Dragging(centre(3)), Qt::ForbiddenCursor);
    EXPECT_TRUE(list->insertLinesShown().empty());
    release(centre(3));
    EXPECT_EQ(list->item(0)->text(), "line 0");
    EXPECT_FALSE(list->dragPicture()->isVisible());
}

TEST_F(DragReorderListBoxTest, AClickWithoutADragSelects)
{
    list->m_DragEnabled = true;
    press(centre(3));
    release(centre(3));
    // A press and release at the same point, with no move in between, only selects the row; no
    // drag starts.
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(list->m_DragItem, -1);
}

} // namespace
