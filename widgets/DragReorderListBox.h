#pragma once
// A list box whose lines the user moves by dragging them with the left mouse button while
// dragging is switched on: a two-pixel insertion line shows where the line would land and a
// picture of its text follows the mouse. A press and release without a drag selects as in
// any list box.
#include <QListWidget>
#include <QPixmap>
#include <vector>

class QLabel;

namespace tolva::widgets {

class CDragReorderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CDragReorderListBox(QWidget* parent = nullptr);
    ~CDragReorderListBox() override;

    // Dragging is allowed; starts cleared. The owner sets and clears it.
    bool m_DragEnabled = false;
    // The line above which the insertion line is drawn now, -1 when none.
    int m_InsertIndex = -1;
    // The line being dragged, -1 when none.
    int m_DragItem = -1;
    // The picture of the dragged line's text, made anew at each drag start.
    QPixmap m_DragImage;

    // Draws or erases the insertion line for a line index: drawing the same line twice
    // erases it, as an inverting pen does. Nothing for an empty list or n < 0; n at or
    // beyond the line count draws at the bottom of the last line.
    void DrawInsert(int n);
    // Starts a drag at a point of the list: the dragged line, or -1 (refused while dragging
    // is off, over no line, or outside the list).
    int BeginDrag(const QPoint& point);
    // Follows the mouse: moves the picture and the insertion line; the cursor shown.
    Qt::CursorShape Dragging(const QPoint& point);
    // Ends a drag without a move.
    void CancelDrag(const QPoint& point);
    // Ends a drag with a move of the source line to the line under the point.
    void Dropped(int source, const QPoint& point);

    // The insertion lines drawn now (at most one outside a drag's half-finished step).
    const std::vector<int>& insertLinesShown() const { return m_shownInserts; }
    // The picture that follows the mouse, while a drag runs (for tests).
    const QLabel* dragPicture() const { return m_dragLabel; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int lineAt(const QPoint& point) const;
    void endDragPicture();

    std::vector<int> m_shownInserts;
    QLabel* m_dragLabel = nullptr;
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace tolva::widgets
