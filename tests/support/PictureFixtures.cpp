/*
 * Builds test pictures and hand-laid BMP files, and sends input events to widgets. Bitmaps come
 * from gfx; writePicture hands savePng eight zero bytes. Mouse, wheel and context-menu events go
 * through QApplication::sendEvent, so the widget's handler has run by the time the call returns.
 * answerResize drives a ResizeDlg with QTest keystrokes and a click. bmpFile places every header
 * field at its fixed offset; bmpCountingColours builds on bmpFile and bmpIndexRows, then splices
 * in extra table entries and patches the offsets.
 */
#include "tests/support/PictureFixtures.h"

#include "widgets/ResizeDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using namespace tolva;
using namespace tolva::widgets;

gfx::Bitmap flatPicture(int width, int height, gfx::Color colour)
{
    gfx::Bitmap b(width, height, 32);
    gfx::fillRect(b, b.rect(), colour);
    return b;
}

gfx::Bitmap indexedPicture(int width, int height, int bits, const std::vector<gfx::Color>& table)
{
    gfx::Bitmap b(width, height, bits);
    b.setColorTable(table, 0);
    return b;
}

gfx::Bitmap coordinatePicture(int width, int height)
{
    gfx::Bitmap b(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.setPixel(x, y, gfx::rgb(x, y, 7));
    return b;
}

bool writePicture(const std::string& path, const gfx::Bitmap& picture)
{
    const uint8_t zeros[8] = {};
    return picture.savePng(path, zeros);
}

namespace {
void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The local point p and its global twin both go into the event; `button` is the button that
    // changed, `held` the buttons down after the event.
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
} // namespace

// A press reports its own button as held.
void sendPress(QWidget* w, QPoint p, Qt::MouseButton button) { sendMouse(w, QEvent::MouseButtonPress, p, button, button); }
void sendRelease(QWidget* w, QPoint p, Qt::MouseButton button)
{
    // After a release no button is held.
    sendMouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}
// A move changes no button but carries whatever is still held, as a drag does.
void sendMove(QWidget* w, QPoint p, Qt::MouseButtons held) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held); }

void sendWheel(QWidget* w, QPoint p, int delta)
{
    // No pixel delta, only a vertical angle delta (120 is one wheel notch by Qt's convention), and
    // the delta is not marked inverted.
    QWheelEvent event(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void sendContextMenu(QWidget* w, QPoint p)
{
    // Marked as coming from the mouse, not the keyboard.
    QContextMenuEvent event(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
    QApplication::sendEvent(w, &event);
}

int answerResize(QDialog& dialog, const char* value1, const char* value2)
{
    // Any other dialog is rejected at once, so this handler can only answer a ResizeDlg.
    auto* resize = dynamic_cast<ResizeDlg*>(&dialog);
    if (!resize)
        return QDialog::Rejected;
    // Shown first so that focus and key clicks reach the fields.
    resize->show();
    // Typed key by key over each field's text, then OK clicked, as a user does.
    auto typeOver = [resize](const char* id, const char* value) {
        auto* e = resize->findChild<QLineEdit*>(QString::fromLatin1(id));
        // A missing field or a null value leaves that field's text as it was, which is how
        // value2's nullptr default keeps the second field.
        if (!e || !value)
            return;
        e->setFocus();
        // Select all, then Backspace clears the old text, so the typed value replaces it rather
        // than joining it.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromLatin1(value));
    };
    typeOver("id1127", value1);
    typeOver("id1128", value2);
    if (auto* ok = resize->findChild<QPushButton*>(QStringLiteral("id1")))
        QTest::mouseClick(ok, Qt::LeftButton);
    // Read after the click: the result code the dialog holds once OK has been handled.
    return resize->result();
}

namespace {
// Writes the low `bytes` bytes of value, lowest first; 0x1234 with bytes 2 becomes 34 12. out must
// already reach at + bytes.
void putLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
}
} // namespace

std::vector<uint8_t> bmpFile(int width, int height, int bits, int compression, const std::vector<uint8_t>& data,
                             int headerSize)
{
    // The 12-byte core header stores width and height in 16 bits, not 32.
    const bool core = headerSize == 12;
    // Only a 40-byte header needs the three 4-byte masks after it; longer headers hold them inside
    // themselves.
    const size_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    // For example bits 4 gives 16 entries and bits 24 gives none.
    const size_t entries = bits <= 8 ? size_t(1) << bits : 0;
    const size_t tableAt = 14 + size_t(headerSize) + masks;
    // With a 40-byte header at 8 bits: tableAt 54, dataAt 54 + 256 * 4 = 1078; with the core
    // header: tableAt 26, dataAt 26 + 256 * 3 = 794.
    const size_t dataAt = tableAt + entries * (core ? 3 : 4);
    std::vector<uint8_t> out(dataAt, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The file size goes at offset 2 and the offset of the pixel data at 10.
    putLe(out, 2, uint32_t(dataAt + data.size()), 4);
    putLe(out, 10, uint32_t(dataAt), 4);
    putLe(out, 14, uint32_t(headerSize), 4);
    if (core) {
        putLe(out, 18, uint32_t(width), 2);
        putLe(out, 20, uint32_t(height), 2);
        // One colour plane.
        putLe(out, 22, 1, 2);
        putLe(out, 24, uint32_t(bits), 2);
    } else {
        putLe(out, 18, uint32_t(width), 4);
        putLe(out, 22, uint32_t(height), 4);
        putLe(out, 26, 1, 2);
        putLe(out, 28, uint32_t(bits), 2);
        putLe(out, 30, uint32_t(compression), 4);
        // The image size field is the length of the data as given.
        putLe(out, 34, uint32_t(data.size()), 4);
        if (compression == 3) {
            const size_t at = 14 + 40;   // the masks: in the longer headers, at the same place
            const uint32_t m[3] = {bits == 16 ? 0xF800u : 0xFF0000u, bits == 16 ? 0x07E0u : 0xFF00u,
                                   bits == 16 ? 0x001Fu : 0xFFu};
            for (int i = 0; i < 3; ++i)
                putLe(out, at + 4 * size_t(i), m[i], 4);
        }
    }
    for (size_t i = 0; i < entries; ++i) {
        // Core entries are 3 bytes; others are 4, with the fourth byte left at the zero the vector
        // started with.
        uint8_t* e = out.data() + tableAt + i * (core ? 3 : 4);
        e[0] = 7;                      // blue
        e[1] = uint8_t(255 - i);       // green
        e[2] = uint8_t(i);             // red
    }
    // The data is appended unchanged; no row padding is added here.
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> bmpCountingColours(int width, int height, int bits, uint32_t counted)
{
    // Built with the 40-byte header and no compression.
    std::vector<uint8_t> file = bmpFile(width, height, bits, 0, bmpIndexRows(width, height, bits));
    // counted is expected to be at least 2^bits; with bits 4 and counted 20, extra = 4 * (20 - 16)
    // = 16 bytes.
    const size_t extra = 4 * (size_t(counted) - (size_t(1) << bits));
    // The same place bmpFile put the data for a 40-byte header: 54 plus the table.
    const size_t dataAt = 14 + 40 + 4 * (size_t(1) << bits);
    // The filler goes exactly where the pixel data began, pushing the data back by `extra`.
    file.insert(file.begin() + ptrdiff_t(dataAt), extra, 0x5A);
    putLe(file, 2, uint32_t(file.size()), 4);
    putLe(file, 10, uint32_t(dataAt + extra), 4);
    // Offset 46 (14 + 32) is the info header's colours-used count.
    putLe(file, 46, counted, 4);
    return file;
}

std::vector<uint8_t> bmpIndexRows(int width, int rows, int bits)
{
    // Rows round up to a multiple of 4 bytes: width 5 at 4 bits is 20 bits, (20 + 31) / 32 * 4 = 4
    // bytes.
    const size_t rowBytes = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    std::vector<uint8_t> out(rowBytes * size_t(rows), 0);
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < width; ++x) {
            // With bits 2, x 3 and row 1: (3 + 3) & 3 = 2.
            const uint32_t index = uint32_t(x + 3 * row) & ((1u << bits) - 1);
            const size_t bit = size_t(x) * size_t(bits);
            // Dots pack from the high bits down: at 4 bits, x 0 shifts by 4 into the high nibble
            // and x 1 by 0 into the low one.
            out[rowBytes * size_t(row) + bit / 8] |= uint8_t(index << (8 - bits - bit % 8));
        }
    return out;
}
