#pragma once
// Pictures for the picture editors' tests, and real mouse events for their views.
#include "platform/gfx.h"

#include <QDialog>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace tolva::widgets {
class ResizeDlg;
}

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

// A handler for ScriptedUi::answerDialog that types a ResizeDlg's numbers key by key and clicks
// OK; the result is Rejected while the box refuses what was typed and stays open.
int answerResize(QDialog& dialog, const char* value1, const char* value2 = nullptr);

// A BMP file written field by field: an info header of headerSize bytes (12: the old core
// header; 40 with colour masks after it when compression is 3), a colour table of 2^bits
// entries for 8 bits or fewer (entry i is rgb(i, 255 - i, 7)), then the data as given.
// A negative height stores the rows top-down. Compression: 0 plain rows, 1 RLE8, 2 RLE4,
// 3 colour masks (for 16 bits 5-6-5, for 32 bits 8-8-8).
std::vector<uint8_t> bmpFile(int width, int height, int bits, int compression, const std::vector<uint8_t>& data,
                             int headerSize = 40);
// A BMP of 8 bits or fewer (the rows of bmpIndexRows) whose header counts `counted`
// colours, more than its depth holds: the entries past 2^bits (all 0x5A) stand between the
// table and the dots, where the file header says the dots start.
std::vector<uint8_t> bmpCountingColours(int width, int height, int bits, uint32_t counted);
// The plain rows of a BMP of 8 bits or fewer, in the order they are stored, whose dot
// (x, row) holds index (x + 3 * row) mod 2^bits.
std::vector<uint8_t> bmpIndexRows(int width, int rows, int bits);
