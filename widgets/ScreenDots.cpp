/*
 * Converts between logical and screen-dot coordinates for a given ratio, and paints screen-dot
 * pictures without scaling. edge and length nudge their products by 1e-9, so a product that should
 * be whole but lands just off it in floating point does not make floor or ceil step a dot.
 */
#include "widgets/ScreenDots.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tolva::widgets::screendots {

double ratioOf(const QWidget& widget)
{
    const double ratio = widget.devicePixelRatioF();
    // A ratio of zero or less counts as 1.
    return ratio > 0 ? ratio : 1.0;
}

int edge(int logical, double ratio) { return int(std::floor(logical * ratio + 1e-9)); }

int length(int logical, double ratio) { return std::max(1, int(std::ceil(logical * ratio - 1e-9))); }

QRect logicalCover(const QRect& dots, double ratio)
{
    if (ratio == 1)
        return dots;
    const int left = int(std::floor(dots.left() / ratio)), top = int(std::floor(dots.top() / ratio));
    // QRect's right and bottom are inclusive, hence the +1. For example, screen dots 0..2 at 1.5
    // give logical 0 to ceil(3 / 1.5) = 2, a width of 2.
    const int right = int(std::ceil((dots.right() + 1) / ratio)), bottom = int(std::ceil((dots.bottom() + 1) / ratio));
    return QRect(left, top, right - left, bottom - top);
}

QRect dotsCover(const QRect& logical, double ratio)
{
    if (ratio == 1)
        return logical;
    const int left = edge(logical.left(), ratio), top = edge(logical.top(), ratio);
    // For example, logical dot 0 alone at 1.5 gives 0 to ceil(1.5) = 2, two screen dots, the one
    // it half covers included.
    const int right = int(std::ceil((logical.right() + 1) * ratio - 1e-9));
    const int bottom = int(std::ceil((logical.bottom() + 1) * ratio - 1e-9));
    return QRect(left, top, right - left, bottom - top);
}

QPoint logicalDot(QPointF pointer) { return QPoint(int(std::floor(pointer.x())), int(std::floor(pointer.y()))); }

void paint(QPainter& painter, const QImage& picture, double ratio) { paint(painter, picture, ratio, {}, picture.rect()); }

void paint(QPainter& painter, const QImage& picture, double ratio, QPoint at, const QRect& source)
{
    painter.save();
    // Scaling by 1/ratio cancels the device pixel ratio, so each picture pixel lands on one screen
    // dot.
    if (ratio != 1)
        painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(at, picture, source);
    painter.restore();
}

}   // namespace tolva::widgets::screendots
