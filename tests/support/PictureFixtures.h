#pragma once
// Pictures for the picture editors' tests, and real mouse events for their views.
#include "platform/gfx.h"

#include <QDialog>
#include <QPoint>
#include <QWidget>
#include <string>
#include <vector>

class ResizeDlg;

// A 32-bit picture of the given size filled with one colour.
tolva::gfx::Bitmap flatPicture(int width, int height, tolva::gfx::Color colour);
// An indexed picture (4 or 8 bits) with the given colour table, every dot index 0.
tolva::gfx::Bitmap indexedPicture(int width, int height, int bits, const std::vector<tolva::gfx::Color>& table);
// A picture whose dot (x, y) has the colour rgb(x, y, 7): every dot tells where it came from.
tolva::gfx::Bitmap coordinatePicture(int width, int height);
// Saves a picture as the editor would (PNG and 8 zero bytes); false when not written.
bool writePicture(const std::string& path, const tolva::gfx::Bitmap& picture);

// Mouse events as the window system delivers them, with the buttons held.
void sendPress(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton);
void sendRelease(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton);
void sendMove(QWidget* w, QPoint p, Qt::MouseButtons held);
void sendWheel(QWidget* w, QPoint p, int delta);
void sendContextMenu(QWidget* w, QPoint p);

// A handler for ScriptedUi::answerDialog that fills a ResizeDlg's numbers and presses OK.
int answerResize(QDialog& dialog, const char* value1, const char* value2 = nullptr);
