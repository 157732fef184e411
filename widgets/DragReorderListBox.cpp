/*
 * Runs its own drag-to-reorder in place of Qt's drag and drop. A left press records a point; once
 * the mouse has moved the start-drag distance, BeginDrag makes a text picture and grabs the
 * viewport's mouse. Each move goes to Dragging, which swaps the insertion line; a left release
 * goes to Dropped and Escape to CancelDrag, and both clear everything through endDragPicture.
 * Insertion lines are kept as a toggled list that paintEvent draws over the list.
 */
#include "widgets/DragReorderListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace tolva::widgets {

CDragReorderListBox::CDragReorderListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own drag is off; the mouse handlers below run the drag.
    setDragEnabled(false);
}

CDragReorderListBox::~CDragReorderListBox() = default;

// -1 outside the viewport, or over empty space below the last line.
int CDragReorderListBox::lineAt(const QPoint& point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    QListWidgetItem* item = itemAt(point);
    return item ? row(item) : -1;
}

void CDragReorderListBox::DrawInsert(int n)
{
    if (count() == 0 || n < 0)
        return;
    // A line in the list is removed and any other is added, like XOR drawing: two calls with the
    // same n leave nothing drawn.
    auto it = std::find(m_shownInserts.begin(), m_shownInserts.end(), n);
    if (it != m_shownInserts.end())
        m_shownInserts.erase(it);
    else
        m_shownInserts.push_back(n);
    viewport()->update();
}

int CDragReorderListBox::BeginDrag(const QPoint& point)
{
    if (!m_DragEnabled)
        return -1;
    const int line = lineAt(point);
    if (line < 0)
        return -1;
    m_DragItem = line;
    const QString text = item(line)->text();
    const QFontMetrics metrics(font());
    // The picture is the text's size plus 8 pixels in width and 4 in height, and the text is drawn
    // at (4, 2).
    const QSize size(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
    QPixmap picture(size);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(4, 2), size - QSize(4, 2)), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // White is the mask colour: only the text shows over the list.
    picture.setMask(picture.createMaskFromColor(Qt::white));
    m_DragImage = picture;
    // One label is made and then reused; it lets mouse events through to the viewport beneath it.
    if (!m_dragLabel) {
        m_dragLabel = new QLabel(viewport());
        m_dragLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_dragLabel->setPixmap(m_DragImage);
    m_dragLabel->resize(m_DragImage.size());
    m_dragLabel->move(point);   // hot spot (0, 0)
    m_dragLabel->show();
    m_dragLabel->raise();
    m_dragging = true;
    // The viewport holds the mouse: the list's mouse handlers see only what reaches the
    // viewport, and a grab on the list itself would swallow every later move and the release.
    viewport()->grabMouse();
    return line;
}

Qt::CursorShape CDragReorderListBox::Dragging(const QPoint& point)
{
    // The old line is erased before the new one is drawn, so no more than one stays shown between
    // moves.
    if (m_InsertIndex >= 0) {
        DrawInsert(m_InsertIndex);
        m_InsertIndex = -1;
    }
    if (m_dragLabel)
        m_dragLabel->move(point);
    Qt::CursorShape shape = Qt::ForbiddenCursor;
    // With dragging switched off mid-drag, no line is drawn and the cursor shows refusal.
    if (m_DragEnabled) {
        const int line = lineAt(point);
        // Off any line, lineAt gives -1: DrawInsert ignores it and m_InsertIndex stays -1.
        DrawInsert(line);
        m_InsertIndex = line;
        shape = Qt::DragCopyCursor;
    }
    viewport()->setCursor(shape);
    return shape;
}

void CDragReorderListBox::endDragPicture()
{
    // Toggling the current line erases it; the list is cleared as well, so nothing is left to
    // paint.
    if (m_InsertIndex >= 0)
        DrawInsert(m_InsertIndex);
    m_InsertIndex = -1;
    m_shownInserts.clear();
    viewport()->update();
    if (m_dragLabel)
        m_dragLabel->hide();
    // The viewport is released only when a drag grabbed it.
    if (m_dragging)
        viewport()->releaseMouse();
    m_dragging = false;
    viewport()->unsetCursor();
}

void CDragReorderListBox::CancelDrag(const QPoint&)
{
    // Switched off during the drag, the list still ends it but says nothing.
    const bool enabled = m_DragEnabled;
    endDragPicture();
    m_DragItem = -1;
    if (enabled)
        QApplication::beep();
}

void CDragReorderListBox::Dropped(int source, const QPoint& point)
{
    const bool enabled = m_DragEnabled;
    endDragPicture();
    if (!enabled) {
        m_DragItem = -1;
        return;
    }
    int destination = lineAt(point);
    // A drop outside the lines or onto the source line moves nothing.
    if (source >= 0 && source < count() && destination != -1 && destination != source) {
        // The line lands above the line that was under the point.
        if (source < destination)
            --destination;
        QListWidgetItem* moved = takeItem(source);
        insertItem(destination, moved);
        setCurrentItem(moved);
    }
    m_DragItem = -1;
}

void CDragReorderListBox::mousePressEvent(QMouseEvent* event)
{
    // A press during a drag does not reset the start point.
    if (event->button() == Qt::LeftButton && !m_dragging) {
        m_pressed = true;
        m_pressPoint = event->position().toPoint();
    }
    QListWidget::mousePressEvent(event);
}

void CDragReorderListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        Dragging(point);
        return;
    }
    // The drag starts from the press point, not the current one; if BeginDrag refuses, m_pressed
    // is cleared, so there are no retries until the next press.
    if (m_pressed && m_DragEnabled &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        if (BeginDrag(m_pressPoint) >= 0) {
            Dragging(point);
            return;
        }
        m_pressed = false;
    }
    // Without a drag the button held would move the selection, as a plain list box does.
    QListWidget::mouseMoveEvent(event);
}

void CDragReorderListBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    // Only a left release drops; other buttons go to the list as usual.
    if (m_dragging && event->button() == Qt::LeftButton) {
        Dropped(m_DragItem, event->position().toPoint());
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void CDragReorderListBox::keyPressEvent(QKeyEvent* event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        // Cancels at the cursor's place in viewport coordinates.
        CancelDrag(viewport()->mapFromGlobal(QCursor::pos()));
        m_pressed = false;
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CDragReorderListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (m_shownInserts.empty() || count() == 0)
        return;
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int n : m_shownInserts) {
        int y;
        // Past the last line, the 2-pixel bar sits at that line's bottom; otherwise it sits at the
        // top of line n.
        if (n >= count())
            y = visualItemRect(item(count() - 1)).bottom() - 1;
        else
            y = visualItemRect(item(n)).top();
        painter.drawRect(QRect(0, y, viewport()->width(), 2));
    }
}

} // namespace tolva::widgets
