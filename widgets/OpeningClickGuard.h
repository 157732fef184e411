#pragma once
// A window opened by a click opens under the pointer, where the rest of that click lands:
// the second click of a double click, or the release of the press that opened it. A widget
// that acts on clicks (a map or a picture to paint in) takes no press, drag, release or
// double click until the mouse has moved over it with no button held, as the user's own
// hand does before a click of its own.
#include <QObject>

class QWidget;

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
