// What a user sees of the program's windows on a real display: how much of a window the
// screen shows, where one window stands beside another, and the pointer and window manager
// driven as a user drives them (xdotool on the test's display).
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace tolva::testsupport {

// The share of the widget's own pixels that the screen shows at its place: 1 when nothing
// covers it.
double shareShownOnScreen(QWidget& widget);

// The window's frame as the window system tells it now. A widget's own frameGeometry() keeps
// the margins it heard of when it was last moved or resized: none, or a frame still being made,
// where the window manager framed the window after that.
QRect frameOnScreen(const QWidget& window);

// Whether a window's frame stands beside its owner's frame: touching one of its sides (and
// level with it along that side), or, where the owner leaves the screen no room beside it,
// in the owner's bottom-right corner.
bool besideItsOwner(const QRect& window, const QRect& owner, const QRect& screenArea);

// "x,y wxh", for messages.
QString frameText(const QRect& r);

// Runs xdotool with the arguments on this program's display and waits for it (up to a
// minute); false when it did not run or failed, with what it printed in `output`.
bool xdotool(const QStringList& arguments, QString* output = nullptr);

} // namespace tolva::testsupport
