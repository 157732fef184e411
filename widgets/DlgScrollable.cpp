/*
 * Scrolls a fixed-height content area: the extent is the height set in the constructor, and the
 * range is that extent minus the current height. Scrolling moves every child widget except the bar
 * up or down by the change in position, so each child's place always equals its first place minus
 * m_position. The bar, the wheel and a left-button drag all go through ScrollTo. A resize resets
 * the range, the bar and the position to the top.
 */
#include "widgets/DlgScrollable.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace tolva::widgets {

namespace {
// The empty template's size in pixels (186 x 170 dialog units at the default font).
constexpr int kTemplateWidth = 279, kTemplateHeight = 276;
} // namespace

CDlgScrollable::CDlgScrollable(QWidget* parent) : QDialog(parent, Qt::Widget), m_bar(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("id183"));
    resize(kTemplateWidth, kTemplateHeight);
    // The extent stays 276 from here on: resized to 200 high, the range becomes 76.
    m_extentHeight = height();
    m_bar->setObjectName(QStringLiteral("vscroll"));
    m_bar->setAccessibleName(QStringLiteral("Vertical scroll bar"));
    connect(m_bar, &QScrollBar::actionTriggered, this, &CDlgScrollable::OnVScroll);
    // Shown at once, as a modeless child.
    show();
}

// Zero when the dialog is at least as tall as its extent, and then no input scrolls.
int CDlgScrollable::Range() const { return std::max(0, m_extentHeight - m_clientHeight); }
// With range 76, a line step is max(3, 5) = 5 and a page step is max(7, 5) = 7.
int CDlgScrollable::LineStep() const { return std::max(Range() / 20, 5); }
int CDlgScrollable::PageStep() const { return std::max(Range() / 10, 5); }

void CDlgScrollable::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_clientHeight = height();
    m_bar->setGeometry(width() - m_bar->sizeHint().width(), 0, m_bar->sizeHint().width(), height());
    m_bar->raise();
    {
        QSignalBlocker block(m_bar);
        m_bar->setRange(0, Range());
        m_bar->setPageStep(m_clientHeight);
    }
    // Returns to the top, which moves the children back down by the old position.
    ScrollTo(0);
}

void CDlgScrollable::ScrollTo(int position)
{
    position = std::clamp(position, 0, Range());
    const int delta = position - m_position;
    m_position = position;
    {
        QSignalBlocker block(m_bar);
        m_bar->setValue(position);
    }
    // Children move only by the difference, which keeps their offset equal to m_position: going
    // from 0 to 30 moves each child up 30.
    if (delta == 0)
        return;
    // The content moves; the scroll bar stays where it is.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w != m_bar)
            w->move(w->x(), w->y() - delta);
}

void CDlgScrollable::OnVScroll(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: ScrollTo(m_position + LineStep()); break;
    case QAbstractSlider::SliderSingleStepSub: ScrollTo(m_position - LineStep()); break;
    case QAbstractSlider::SliderPageStepAdd: ScrollTo(m_position + PageStep()); break;
    case QAbstractSlider::SliderPageStepSub: ScrollTo(m_position - PageStep()); break;
    // A thumb drag takes the thumb's own position, clamped by ScrollTo.
    case QAbstractSlider::SliderMove: ScrollTo(m_bar->sliderPosition()); break;
    default: break;
    }
    // The bar shows our position, not the one it computed itself.
    m_bar->setSliderPosition(m_position);
}

void CDlgScrollable::wheelEvent(QWheelEvent* event)
{
    // Positive y points away from the user.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        ScrollTo(m_position + LineStep());   // toward the user: a line down
    else if (delta > 0)
        ScrollTo(m_position - LineStep());
    // Accepted so that the wheel does not also scroll a parent.
    event->accept();
}

void CDlgScrollable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    // Only presses on the dialog itself arrive here; the grab keeps later moves and the release
    // coming even outside the dialog.
    m_dragging = true;
    m_lastPoint = event->position().toPoint();
    grabMouse();
}

void CDlgScrollable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
}

void CDlgScrollable::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint p = event->position().toPoint();
    // Dragging up scrolls down, by the distance moved.
    ScrollTo(m_position + (m_lastPoint.y() - p.y()));
    // A move from y 100 to y 90 scrolls by +10.
    m_lastPoint = p;
}

void CDlgScrollable::focusOutEvent(QFocusEvent* event)
{
    // Losing focus ends a drag; otherwise the mouse would stay grabbed.
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
    QDialog::focusOutEvent(event);
}

} // namespace tolva::widgets
