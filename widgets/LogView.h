#pragma once
// A read-only view of a log of any length: the lines live compactly in a LogLines, and the
// view draws only the lines on screen, one text line each, all of one height. The user
// scrolls through every line, selects whole lines with the mouse (a drag, or a click and a
// Shift+click) or the keyboard (Shift with the arrow and page keys), and copies them with
// Ctrl+C or the context menu's "Copy" ("Select All" takes every line). A screen reader sees
// the view as a list whose items are the lines on screen.
#include "widgets/LogLines.h"

#include <QAbstractScrollArea>
#include <string_view>

class QMenu;

namespace tolva::widgets {

class LogView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Adds the bytes (Windows-1252, "\r\n" line ends) and scrolls the newest line into view.
    void append(std::string_view bytes);
    void clear();
    const LogLines& lines() const { return m_lines; }
    size_t lineCount() const { return m_lines.lineCount(); }
    // Line i as shown.
    QString lineText(size_t i) const;

    // The selected lines, first to last; none when nothing is selected.
    bool hasSelection() const { return m_hasSelection; }
    size_t selectionFirst() const;
    size_t selectionLast() const;
    // The selected lines as shown, joined by line breaks.
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // The line the keyboard moves from (the last one clicked).
    size_t currentLine() const { return m_current; }

    // The lines on screen: the first, and how many (the last may be cut by the bottom edge).
    size_t firstVisibleLine() const;
    int visibleLineCount() const;
    int lineHeight() const;
    // The line at a point of the viewport, clamped to the lines there are.
    size_t lineAt(const QPoint& viewportPoint) const;
    // A line's rectangle in the viewport.
    QRect lineRect(size_t line) const;

    // The context menu's actions, for the menu at a point.
    QMenu* createContextMenu();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateScrollBars();
    void scrollToEnd();
    void ensureVisible(size_t line);
    // Moves the current line; with extend the selection reaches from the anchor to it,
    // otherwise it is the line alone (select) or nothing.
    void moveCurrent(size_t line, bool extend, bool select);
    void announce(int event);

    LogLines m_lines;
    size_t m_anchor = 0;
    size_t m_current = 0;
    bool m_hasSelection = false;
    bool m_dragging = false;
    int m_widest = 0;   // the widest line measured, in pixels
};

} // namespace tolva::widgets
