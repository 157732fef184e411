/*
 * Draws a LogLines log in a scroll area, one row per line, painting only the rows on screen. The
 * vertical bar's value is the number of the first visible line, and the horizontal range follows
 * m_widest, the widest line measured in pixels so far. The selection is the inclusive range
 * between m_anchor and m_current while m_hasSelection is set, and mouse and keyboard both change
 * it through moveCurrent, which scrolls the line into view and reports it. A factory installed
 * once gives each view a list accessible whose items stand for screen rows, not log lines, so they
 * follow every scroll.
 */
#include "widgets/LogView.h"

#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ShownSlotAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace tolva::widgets {

namespace {
// The space around the text, as a plain text view leaves it.
constexpr int kMargin = 4;

// One line on screen, for a screen reader: the n-th visible line of the view, whatever line
// that is after a scroll.
class LogLineAccessible final : public tolva::widgets::ShownSlotAccessible<LogView> {
public:
    using ShownSlotAccessible::ShownSlotAccessible;

    // A slot is valid only while that many rows are on screen; a shorter viewport or a view near
    // the end leaves the higher slots invalid rather than deleted.
    bool isValid() const override { return m_owner && m_slot < m_owner->visibleLineCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return m_owner->lineText(line());
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Clipping to the viewport makes a last row cut by the bottom edge report only its shown
        // part; the result is in screen coordinates, as the accessibility API expects.
        const QRect r = m_owner->lineRect(line()).intersected(m_owner->viewport()->rect());
        return QRect(m_owner->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.readOnly = true;
        s.selectable = true;
        s.focusable = true;
        s.multiSelectable = true;
        const size_t n = line();
        // The same inclusive range paintEvent highlights.
        s.selected = m_owner->hasSelection() && n >= m_owner->selectionFirst() && n <= m_owner->selectionLast();
        s.focused = m_owner->hasFocus() && n == m_owner->currentLine();
        return s;
    }

private:
    size_t line() const { return m_owner->firstVisibleLine() + static_cast<size_t>(m_slot); }
};

// The view as a list of the lines on screen.
class LogViewAccessible final : public QAccessibleWidget {
public:
    explicit LogViewAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
    // Registered interfaces stay alive until deleted, so the list deletes every slot it created.
    ~LogViewAccessible() override
    {
        for (QAccessible::Id id : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return view()->visibleLineCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Slots are created lazily and in order, then kept: asking for index 5 with two slots held
        // creates slots 2 to 5, and the same id stands for a row after each scroll.
        while (m_items.size() <= static_cast<size_t>(index))
            m_items.push_back(QAccessible::registerAccessibleInterface(
                new LogLineAccessible(view(), static_cast<int>(m_items.size()))));
        return QAccessible::accessibleInterface(m_items[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (QAccessible::accessibleInterface(m_items[i]) == child)
                return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!view()->viewport()->rect().contains(at))
            return nullptr;
        // lineAt clamps to the last line, so a point below the text maps to the last line's row.
        const size_t line = view()->lineAt(at);
        return child(static_cast<int>(line - view()->firstVisibleLine()));
    }
    QAccessibleInterface* focusChild() const override
    {
        const size_t current = view()->currentLine();
        const size_t first = view()->firstVisibleLine();
        // No child has the focus when the view lacks it or the current line is scrolled off
        // screen.
        if (!view()->hasFocus() || current < first || current >= first + size_t(childCount()))
            return nullptr;
        return child(static_cast<int>(current - first));
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiSelectable = true;
        return s;
    }

private:
    LogView* view() const { return static_cast<LogView*>(widget()); }
    mutable std::vector<QAccessible::Id> m_items;
};

QAccessibleInterface* logViewAccessible(const QString& className, QObject* object)
{
    // Matched by class name, so only LogView gets this interface.
    if (className == QLatin1String(LogView::staticMetaObject.className()) && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    // A function-local static runs its initializer once, so the factory is installed by the first
    // view built and never again.
    static const bool installed = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    (void)installed;
}
} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    installAccessibleFactory();
    // The font a plain text view of the application would have.
    const QFont textFont = QApplication::font("QPlainTextEdit");
    // The font is set only when it differs, so a view whose font already matches is left as it is.
    if (textFont != QApplication::font(this))
        setFont(textFont);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Each step is one line, because the value counts lines, not pixels.
    verticalScrollBar()->setSingleStep(1);
    updateScrollBars();
}

void LogView::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const size_t longest = m_lines.longestLine();
    m_lines.append(bytes);
    // Pixel width is measured again only when the longest line in bytes changed; a line with fewer
    // but wider characters is caught by paintEvent when drawn.
    if (m_lines.longestLine() != longest)
        m_widest = std::max(m_widest, fontMetrics().horizontalAdvance(lineText(m_lines.longestLineNumber())));
    // The newest line comes into view as it arrives, even while the window is hidden.
    scrollToEnd();
    viewport()->update();
    announce(QAccessible::VisibleDataChanged);
}

void LogView::clear()
{
    m_lines.clear();
    m_anchor = m_current = 0;
    m_hasSelection = false;
    m_dragging = false;
    m_widest = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    announce(QAccessible::VisibleDataChanged);
}

QString LogView::lineText(size_t i) const
{
    return tolva::text::fromBytes(m_lines.line(i));
}

size_t LogView::selectionFirst() const
{
    return std::min(m_anchor, m_current);
}

size_t LogView::selectionLast() const
{
    return std::max(m_anchor, m_current);
}

QString LogView::selectedText() const
{
    if (!m_hasSelection)
        return {};
    return tolva::text::fromBytes(m_lines.lines(selectionFirst(), selectionLast()));
}

void LogView::selectAll()
{
    m_anchor = 0;
    // lineCount is at least 1, so the last index never wraps below zero.
    m_current = lineCount() - 1;
    m_hasSelection = true;
    viewport()->update();
    announce(QAccessible::SelectionAdd);
}

void LogView::copy() const
{
    if (m_hasSelection)
        QApplication::clipboard()->setText(selectedText());
}

int LogView::lineHeight() const
{
    // Never zero, since lineAt and visibleLineCount divide by it.
    return std::max(1, fontMetrics().height());
}

size_t LogView::firstVisibleLine() const
{
    return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

int LogView::visibleLineCount() const
{
    const int height = std::max(0, viewport()->height() - kMargin);
    // A partly shown row counts, and rows past the last line do not: with 104 px, a margin of 4
    // and 16 px lines, 100/16 rounds up to 7 rows, but 3 when only 3 lines remain from the first
    // visible one.
    const int rows = (height + lineHeight() - 1) / lineHeight();
    const size_t left = lineCount() - std::min(lineCount(), firstVisibleLine());
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(rows), left));
}

size_t LogView::lineAt(const QPoint& viewportPoint) const
{
    // A point above the top margin gives row 0: y = 37 with 16 px lines gives (37 - 4) / 16 = 2,
    // the line two below the first visible one.
    const int row = std::max(0, viewportPoint.y() - kMargin) / lineHeight();
    return std::min(firstVisibleLine() + static_cast<size_t>(row), lineCount() - 1);
}

QRect LogView::lineRect(size_t line) const
{
    // Signed, so a line above the first visible one gets a negative top.
    const long long row = static_cast<long long>(line) - static_cast<long long>(firstVisibleLine());
    return QRect(0, kMargin + static_cast<int>(row) * lineHeight(), viewport()->width(), lineHeight());
}

void LogView::updateScrollBars()
{
    const int height = std::max(0, viewport()->height() - 2 * kMargin);
    // Only whole rows count for a page, and the range stops where the last line fills the bottom
    // row: 1000 lines, a 208 px viewport, 2 margins of 4 and 16 px lines give 12 rows and a range
    // of 0 to 988.
    const int whole = std::max(1, height / lineHeight());
    QScrollBar* v = verticalScrollBar();
    const size_t count = lineCount();
    v->setPageStep(whole);
    v->setRange(0, static_cast<int>(std::min<size_t>(count > size_t(whole) ? count - size_t(whole) : 0, INT_MAX)));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    // The range lets the widest line plus both margins scroll fully into view; zero when it
    // already fits.
    h->setRange(0, std::max(0, m_widest + 2 * kMargin - viewport()->width()));
}

void LogView::scrollToEnd()
{
    updateScrollBars();
    // The bars are updated first so the maximum includes the lines just added.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::ensureVisible(size_t line)
{
    QScrollBar* v = verticalScrollBar();
    const size_t first = firstVisibleLine();
    const size_t whole = static_cast<size_t>(std::max(1, v->pageStep()));
    if (line < first)
        v->setValue(static_cast<int>(line));
    else if (line >= first + whole)
        v->setValue(static_cast<int>(line - whole + 1));
}

void LogView::moveCurrent(size_t line, bool extend, bool select)
{
    // Keeps the line among the lines there are, which a drag past the end or a page move could
    // overshoot.
    line = std::min(line, lineCount() - 1);
    if (!extend)
        m_anchor = line;
    m_current = line;
    // Keyboard moves pass select false, so a move without Shift clears the selection; a click
    // selects its line.
    m_hasSelection = extend || select;
    ensureVisible(line);
    viewport()->update();
    announce(QAccessible::Focus);
}

void LogView::announce(int event)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent e(this, static_cast<QAccessible::Event>(event));
    if (event == QAccessible::Focus) {
        // A focus event names a child only when the focused view shows its current line; the child
        // index is the row on screen, matching LogViewAccessible's slots.
        if (!hasFocus() || m_current < firstVisibleLine() || m_current >= firstVisibleLine() + size_t(visibleLineCount()))
            return;
        e.setChild(static_cast<int>(m_current - firstVisibleLine()));
    }
    QAccessible::updateAccessibility(&e);
}

bool LogView::event(QEvent* event)
{
    // Copy and Select All belong to the view while it has the focus, whatever the window's
    // shortcuts are.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver these keys to keyPressEvent instead of
        // triggering a window shortcut.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int height = lineHeight();
    const size_t first = firstVisibleLine();
    const int rows = visibleLineCount();
    // Text starts left of the viewport by the horizontal scroll, so scrolling right moves every
    // line left.
    const int left = kMargin - horizontalScrollBar()->value();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    int widest = m_widest;
    for (int row = 0; row < rows; ++row) {
        const size_t line = first + static_cast<size_t>(row);
        const QRect r = lineRect(line);
        const QString text = lineText(line);
        const bool selected = m_hasSelection && line >= selectionFirst() && line <= selectionLast();
        if (selected)
            p.fillRect(r, palette().brush(group, QPalette::Highlight));
        p.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const int width = fontMetrics().horizontalAdvance(text);
        widest = std::max(widest, width);
        // The rectangle is as wide as the text, not the viewport, so a line longer than the view
        // is drawn whole and clipped only by the viewport itself.
        p.drawText(QRect(left, r.top(), std::max(width, 1) + kMargin, height),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs, text);
        // A dotted frame marks the current line only while the view has the focus.
        if (line == m_current && hasFocus()) {
            p.setPen(QPen(palette().color(group, QPalette::Text), 1, Qt::DotLine));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    if (widest != m_widest) {
        // A line on screen was wider than any measured before: the bar reaches it.
        m_widest = widest;
        updateScrollBars();
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    // A view showing the end stays at the end after a resize, whose new range would otherwise
    // leave it short of the newest line.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::scrollContentsBy(int, int)
{
    // Painting reads the scroll values directly, so a full repaint replaces shifting the pixels by
    // dx and dy.
    viewport()->update();
    announce(QAccessible::VisibleDataChanged);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Shift+click extends from the anchor; a plain click selects the line alone and makes it the
    // anchor.
    moveCurrent(lineAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0, true);
    m_dragging = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    // A move after the button was released outside the view ends the drag.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        m_dragging = false;
        return;
    }
    const QPoint at = event->position().toPoint();
    size_t line = lineAt(at);
    // Dragging past an edge scrolls on, a line per move.
    if (at.y() < 0 && firstVisibleLine() > 0)
        line = firstVisibleLine() - 1;
    else if (at.y() >= viewport()->height())
        line = std::min(lineCount() - 1, firstVisibleLine() + static_cast<size_t>(visibleLineCount()));
    moveCurrent(line, true, true);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const size_t page = static_cast<size_t>(std::max(1, verticalScrollBar()->pageStep()));
    const size_t last = lineCount() - 1;
    // Without a selection the keys start from the lines on screen.
    const size_t from = m_hasSelection || extend ? m_current : std::clamp(m_current, firstVisibleLine(), last);
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(from > 0 ? from - 1 : 0, extend, false);
        return;
    case Qt::Key_Down:
        moveCurrent(std::min(last, from + 1), extend, false);
        return;
    case Qt::Key_PageUp:
        // The view moves a page, and the current line with it.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - int(page));
        moveCurrent(from > page ? from - page : 0, extend, false);
        return;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(page));
        moveCurrent(std::min(last, from + page), extend, false);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            moveCurrent(0, extend, false);
            return;
        }
        // Home and End without Ctrl scroll sideways to the line starts or the widest line's end.
        horizontalScrollBar()->setValue(0);
        return;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            moveCurrent(last, extend, false);
            return;
        }
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The base class scrolls sideways with the arrow keys.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    default:
        // Ignored keys go on to the parent widget.
        event->ignore();
    }
}

QMenu* LogView::createContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* copyAction = menu->addAction(tr("&Copy"), this, [this] { copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutVisibleInContextMenu(true);
    // Each action's state is fixed when the menu is built; a later change in selection does not
    // update an open menu.
    copyAction->setEnabled(m_hasSelection);
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All"), this, [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setShortcutVisibleInContextMenu(true);
    all->setEnabled(!m_lines.empty());
    return menu;
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is deleted when this handler returns.
    std::unique_ptr<QMenu> menu(createContextMenu());
    tolva::ui::host().popupMenu(*menu, event->globalPos());
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes every width, so the longest line in bytes is measured again and the
        // bar's range recomputed.
        m_widest = m_lines.empty() ? 0 : fontMetrics().horizontalAdvance(lineText(m_lines.longestLineNumber()));
        updateScrollBars();
    }
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // A repaint switches the colors between the active and inactive groups and draws or removes
    // the focus frame.
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace tolva::widgets
