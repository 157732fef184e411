#pragma once
// The line of a list box whose record the window shows and edits: the current line, when it
// is the one highlighted. Qt moves a list's current line and its selection one after the
// other, in an order that depends on the input: a mouse press moves the current line first,
// a drag with the button held the selection first, the keyboard the selection first with the
// current line already moved. A handler of either change alone can therefore read the half
// of the state that still belongs to the line left; these two read both halves.
#include <functional>

class QListWidget;
class QObject;

namespace shownline {
// The current line when it is selected, else -1 (nothing highlighted, or the list half way
// through a change).
int of(const QListWidget& list);
// Calls `changed(line)` with the line `of` gives each time the list settles after a change
// of its current line or its selection, by mouse, keyboard or code; never half way, and once
// for a change that moves both. A list whose signals are blocked calls nothing.
void follow(QListWidget* list, QObject* context, std::function<void(int)> changed);
} // namespace shownline
