#pragma once
// A window opened by a click opens under the pointer, where the rest of that click lands:
// the release of the press that opened it, or the second click of a double click. That rest
// does nothing in the new window (a check box under it stays as it is, a list keeps its
// line, a picture its dots); the user's own clicks there act.
#include <QObject>

class QWidget;

namespace tolva::widgets {

// Installs, once for the application, the rule every window keeps: a window shown after a
// press in another window takes none of the rest of the click that opened it. That rest is
// a release (or a move with the button held) whose press went to another window, and the
// window's first press or double click when it continues the opening click (the same
// button, within the double-click interval of the opening press and the start-drag
// distance of its place), with that press's release and its moves with the button held.
// Every other click, and every move with no button held, passes. A menu or a tooltip is
// not such a window: a menu opened by a press takes the release that picks its item.
void InstallOpeningClickFilter();

// A stronger rule for a widget that acts at the point of a click (a map to paint in) and
// may show something new under a pointer still in the middle of the click that asked for
// it, in a window already shown: it takes no press, drag, release or double click until the
// mouse has moved over it with no button held, as the user's own hand does before a click
// of its own.
class OpeningClickGuard final : public QObject {
public:
    // Guards the widget from now on (it is given mouse tracking, to hear moves with no button
    // held); the guard belongs to the widget.
    explicit OpeningClickGuard(QWidget* widget);
    // Whether a move with no button held has come since the guard was made or last rearmed.
    bool armed() const { return m_armed; }
    // Waits for such a move again: the widget shows something new under a pointer that may
    // be in the middle of the click that asked for it.
    void disarm() { m_armed = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_armed = false;
};

} // namespace tolva::widgets
