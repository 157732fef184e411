// The picture editors' pencil cursor: 32 x 32 with alpha, a yellow pencil lying from the
// top-right corner down to its dark tip at the bottom-left (the cursor's hot spot is the
// tip, (1, 30)).
#include "res/ResourceGenerator.h"

#include "platform/gfx.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

using namespace tolva::res;

static const ResourceRegistration kPencilCursor("CURSOR", "146", [] {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0));
    // body: a band from the wood cone at (6..10, 21..25) to the eraser at the top right
    p.setBrush(QColor(250, 204, 40));
    p.drawPolygon(QPolygon({QPoint(7, 20), QPoint(24, 3), QPoint(28, 7), QPoint(11, 24)}));
    p.setBrush(QColor(230, 120, 140));   // eraser
    p.drawPolygon(QPolygon({QPoint(24, 3), QPoint(27, 0), QPoint(31, 4), QPoint(28, 7)}));
    p.setBrush(QColor(236, 200, 150));   // bare wood
    p.drawPolygon(QPolygon({QPoint(7, 20), QPoint(11, 24), QPoint(3, 28)}));
    p.setBrush(QColor(30, 30, 30));      // lead
    p.drawPolygon(QPolygon({QPoint(4, 25), QPoint(6, 27), QPoint(1, 30)}));
    p.end();
    img.setPixel(1, 30, qRgba(0, 0, 0, 255));
    return tolva::gfx::encodeImagePng(img);
});
