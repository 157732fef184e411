#pragma once
// Where the editors' floating windows (the tileset picker, the palette window) go: always
// wholly on the screen, and never over a menu bar of one of the program's windows, where a
// click meant for a menu would land in the floating window instead.
#include <QPoint>

class QRect;
class QWidget;

namespace tolva::mapedit {
// The window's frame as the window system tells it now: a window manager may frame a window,
// or change its frame, after the widget last heard of it (the widget learns of margins only
// when moved or resized). A window not yet framed is its inside.
QRect windowFrame(const QWidget* window);
// Moves the window's frame to the wanted top-left, then into the screen, then below any
// shown menu bar it would cover.
void placeToolWindow(QWidget* window, QPoint wantedTopLeft);
// Moves the window beside its owner's frame as the window system has it: to the right of
// it where the screen has room, else to the left, below or above it, else into the owner's
// bottom-right corner on the screen; then as placeToolWindow.
void placeBeside(QWidget* window, const QWidget* owner);
} // namespace tolva::mapedit
