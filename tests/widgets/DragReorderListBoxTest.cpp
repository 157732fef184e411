#include "widgets/DragReorderListBox.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DragReorderListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.resize(200, 200);
        fill();
        list.show();
    }
    void fill()
    {
        list.clear();
        for (int i = 0; i < 5; ++i) {
            auto* item = new QListWidgetItem(QStringLiteral("line %1").arg(i));
            item->setData(Qt::UserRole, 100 + i);
            list.addItem(item);
        }
    }
    QPoint centre(int line) const { return list.visualItemRect(list.item(line)).center(); }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }
    // Presses on one point, moves in two steps to another and releases there.
    void drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(list.viewport(), from + QPoint(0, 6));
        QTest::mouseMove(list.viewport(), to);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, to);
    }

    CDragReorderListBox list;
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
    list.m_DragEnabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        fill();
        drag(centre(c.from), centre(c.to));
        EXPECT_EQ(lines(), c.expected);
        EXPECT_EQ(list.currentRow(), c.selected);
        EXPECT_TRUE(list.insertLinesShown().empty());
        EXPECT_EQ(list.m_DragItem, -1);
        EXPECT_EQ(list.m_InsertIndex, -1);
    }
}

TEST_F(DragReorderListBoxTest, TheMovedLineKeepsItsData)
{
    list.m_DragEnabled = true;
    drag(centre(0), centre(4));
    ASSERT_EQ(list.item(3)->text(), "line 0");
    EXPECT_EQ(list.item(3)->data(Qt::UserRole).toInt(), 100);
}

TEST_F(DragReorderListBoxTest, NothingMovesWhileDraggingIsOff)
{
    const QStringList before = lines();
    drag(centre(0), centre(3));
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(list.BeginDrag(centre(1)), -1);
    list.Dropped(0, centre(3));
    EXPECT_EQ(lines(), before);
}

TEST_F(DragReorderListBoxTest, ADropBelowTheLastLineOrOutsideChangesNothing)
{
    list.m_DragEnabled = true;
    const QStringList before = lines();
    const QPoint belowLast = list.visualItemRect(list.item(4)).bottomLeft() + QPoint(5, 20);
    drag(centre(1), belowLast);
    EXPECT_EQ(lines(), before);
    drag(centre(1), QPoint(-30, 500));
    EXPECT_EQ(lines(), before);
    EXPECT_TRUE(list.insertLinesShown().empty());
}

TEST_F(DragReorderListBoxTest, TheInsertionLineFollowsTheMouseAndLeavesWithTheDrag)
{
    list.m_DragEnabled = true;
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(list.viewport(), centre(2));
    EXPECT_EQ(list.m_DragItem, 0);
    EXPECT_EQ(list.m_InsertIndex, 2);
    EXPECT_EQ(list.insertLinesShown(), std::vector<int>{2});
    ASSERT_TRUE(list.dragPicture());
    EXPECT_TRUE(list.dragPicture()->isVisible());
    EXPECT_EQ(list.dragPicture()->pos(), centre(2));
    EXPECT_EQ(list.m_DragImage.width(), list.fontMetrics().horizontalAdvance("line 0") + 8);
    QTest::mouseMove(list.viewport(), centre(3));
    EXPECT_EQ(list.insertLinesShown(), std::vector<int>{3});
    // Escape cancels: no move, nothing left on screen.
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_TRUE(list.insertLinesShown().empty());
    EXPECT_FALSE(list.dragPicture()->isVisible());
    EXPECT_EQ(list.m_DragItem, -1);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(list.item(0)->text(), "line 0");
}

TEST_F(DragReorderListBoxTest, DrawingTheSameInsertionLineTwiceErasesIt)
{
    list.DrawInsert(1);
    EXPECT_EQ(list.insertLinesShown(), std::vector<int>{1});
    list.DrawInsert(1);
    EXPECT_TRUE(list.insertLinesShown().empty());
    list.DrawInsert(-1);
    EXPECT_TRUE(list.insertLinesShown().empty());
    list.clear();
    list.DrawInsert(0);
    EXPECT_TRUE(list.insertLinesShown().empty());
}

TEST_F(DragReorderListBoxTest, TheInsertionLineIsPaintedAtTheTopOfItsLine)
{
    list.DrawInsert(2);
    const QImage shot = list.viewport()->grab().toImage();
    const int y = list.visualItemRect(list.item(2)).top();
    EXPECT_EQ(QColor(shot.pixel(50, y)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(50, y + 1)), QColor(Qt::black));
    list.DrawInsert(2);
    const QImage clean = list.viewport()->grab().toImage();
    EXPECT_NE(QColor(clean.pixel(50, y)), QColor(Qt::black));
}

TEST_F(DragReorderListBoxTest, SwitchingOffDuringADragStopsTheMove)
{
    list.m_DragEnabled = true;
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(list.viewport(), centre(2));
    list.m_DragEnabled = false;
    EXPECT_EQ(list.Dragging(centre(3)), Qt::ForbiddenCursor);
    EXPECT_TRUE(list.insertLinesShown().empty());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(list.item(0)->text(), "line 0");
    EXPECT_FALSE(list.dragPicture()->isVisible());
}

TEST_F(DragReorderListBoxTest, AClickWithoutADragSelects)
{
    list.m_DragEnabled = true;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_EQ(list.m_DragItem, -1);
}

} // namespace
