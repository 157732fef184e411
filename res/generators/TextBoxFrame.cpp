// The frame of the script tools' text-box preview: 488 x 128, 32-bit with alpha, a dark box
// with a light double border on a transparent ground; text goes inside (28..479, 20..119).
#include "res/ResourceGenerator.h"

#include "platform/gfx.h"

#include <QImage>
#include <QPainter>

using namespace tolva::res;

static const ResourceRegistration kTextBoxFrame("PNG", "10", [] {
    QImage img(488, 128, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(232, 232, 255));
    p.setBrush(QColor(16, 20, 56, 230));
    p.drawRoundedRect(4, 4, 479, 119, 10, 10);
    p.setPen(QColor(120, 130, 200));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(8, 8, 471, 111, 8, 8);
    p.end();
    return tolva::gfx::encodeImagePng(img);
});
