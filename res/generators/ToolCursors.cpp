// The map editor's tool cursors, 32 x 32 with alpha: 147 a tipped paint bucket for Fill (hot
// spot at the drop, (3, 28)), 148 cross-hairs with a small rectangle for Rectangle and 149
// cross-hairs with two turning arrows for Replace (hot spot at the centre, (15, 15)). The
// pencil for Draw is 146.
#include "res/ResourceGenerator.h"

#include "platform/gfx.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

using namespace tolva::res;

namespace {

QImage blank()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Black cross-hairs with a white edge, centred at (15, 15), open in the middle.
void crossHairs(QPainter& p)
{
    p.setPen(QColor(255, 255, 255));
    p.drawRect(14, 3, 2, 9);
    p.drawRect(14, 18, 2, 9);
    p.drawRect(3, 14, 9, 2);
    p.drawRect(18, 14, 9, 2);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(15, 4, 15, 11);
    p.drawLine(15, 19, 15, 26);
    p.drawLine(4, 15, 11, 15);
    p.drawLine(19, 15, 26, 15);
}

const ResourceRegistration kFillCursor("CURSOR", "147", [] {
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(200, 200, 210));   // the bucket, tipped to the left
    p.drawPolygon(QPolygon({QPoint(10, 10), QPoint(22, 4), QPoint(29, 17), QPoint(17, 23)}));
    p.setBrush(QColor(40, 110, 230));    // paint running out of its mouth
    p.drawPolygon(QPolygon({QPoint(10, 10), QPoint(17, 23), QPoint(8, 22), QPoint(4, 15)}));
    p.drawEllipse(QPoint(3, 25), 2, 2);  // the drop
    p.setBrush(Qt::NoBrush);
    p.drawArc(14, 0, 12, 10, 0, 180 * 16);   // the handle
    p.end();
    img.setPixel(3, 28, qRgba(0, 0, 0, 255));
    return tolva::gfx::encodeImagePng(img);
});

const ResourceRegistration kRectangleCursor("CURSOR", "148", [] {
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    crossHairs(p);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(250, 204, 40));
    p.drawRect(19, 20, 11, 8);
    p.end();
    return tolva::gfx::encodeImagePng(img);
});

const ResourceRegistration kReplaceCursor("CURSOR", "149", [] {
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    crossHairs(p);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(19, 19, 11, 11, 20 * 16, 140 * 16);    // upper arrow, turning left
    p.drawArc(19, 19, 11, 11, 200 * 16, 140 * 16);   // lower arrow, turning right
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(QPolygon({QPoint(18, 22), QPoint(22, 22), QPoint(19, 26)}));
    p.drawPolygon(QPolygon({QPoint(31, 27), QPoint(27, 27), QPoint(30, 23)}));
    p.end();
    return tolva::gfx::encodeImagePng(img);
});

} // namespace
