#pragma once
// The line of a list box whose record a window shows and edits: the highlighted (selected)
// line, followed through the selection's changes. Qt moves a list's current line and its
// selection one after the other, in an order that depends on the input: a mouse press moves
// the current line first, a drag with the button held the selection first, the keyboard the
// selection first with the current line already moved. A handler of the current line's change
// can therefore read the selection the user has just left, and one of the selection's change
// the current line left; the selection, read when it has changed, is the line on screen.
#include <functional>

class QAbstractItemView;
class QListWidget;
class QObject;

namespace tolva::widgets {

namespace shownline {
// The selected line, or -1 when nothing is highlighted.
int of(const QListWidget& list);
// Calls `changed(line)` with the line `of` gives after each change of the selection, by mouse,
// keyboard or code. A list whose signals are blocked calls nothing.
void follow(QListWidget* list, QObject* context, std::function<void(int)> changed);
// The same for a list view over a model of rows (its model set before `follow`).
int of(const QAbstractItemView& list);
void follow(QAbstractItemView* list, QObject* context, std::function<void(int)> changed);
} // namespace shownline

} // namespace tolva::widgets
