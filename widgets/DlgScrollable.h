#pragma once
// A child dialog whose content scrolls vertically by its scroll bar, the mouse wheel and
// dragging with the left button. Its scrollable height is its height when it was made.
#include <QDialog>

class QScrollBar;

namespace tolva::widgets {

class CDlgScrollable : public QDialog {
    Q_OBJECT
public:
    // Made at once as a modeless child of the parent.
    explicit CDlgScrollable(QWidget* parent);

    int ScrollPosition() const { return m_position; }
    int Range() const;
    int LineStep() const;
    int PageStep() const;
    QScrollBar* ScrollBar() const { return m_bar; }

    // Moves to a position (clamped to 0..range), scrolling the content by the difference.
    void ScrollTo(int position);

public slots:
    void accept() override {}   // Enter does nothing
    void reject() override {}   // Escape does nothing

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnVScroll(int action);

    QScrollBar* m_bar;
    int m_extentHeight;
    int m_clientHeight = 0;
    int m_position = 0;
    bool m_dragging = false;
    QPoint m_lastPoint;
};

} // namespace tolva::widgets
