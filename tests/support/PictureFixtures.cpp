#include "tests/support/PictureFixtures.h"

#include "widgets/ResizeDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

using namespace tolva;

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
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
} // namespace

void sendPress(QWidget* w, QPoint p, Qt::MouseButton button) { sendMouse(w, QEvent::MouseButtonPress, p, button, button); }
void sendRelease(QWidget* w, QPoint p, Qt::MouseButton button)
{
    sendMouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}
void sendMove(QWidget* w, QPoint p, Qt::MouseButtons held) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held); }

void sendWheel(QWidget* w, QPoint p, int delta)
{
    QWheelEvent event(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void sendContextMenu(QWidget* w, QPoint p)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
    QApplication::sendEvent(w, &event);
}

int answerResize(QDialog& dialog, const char* value1, const char* value2)
{
    auto* resize = dynamic_cast<ResizeDlg*>(&dialog);
    if (!resize)
        return QDialog::Rejected;
    resize->show();
    if (auto* e = resize->findChild<QLineEdit*>(QStringLiteral("id1127")); e && value1)
        e->setText(QString::fromLatin1(value1));
    if (auto* e = resize->findChild<QLineEdit*>(QStringLiteral("id1128")); e && value2)
        e->setText(QString::fromLatin1(value2));
    resize->accept();
    return resize->result();
}
