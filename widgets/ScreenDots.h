#pragma once
// Custom-drawn views compose their pictures in the screen's own dots, so that on a screen of
// 1.5 or 2 dots per logical dot their lines stay one dot wide, their text is drawn at the
// screen's resolution and their picture dots are whole blocks, rather than a logical picture
// enlarged (and blurred) by Qt. These are the pieces such a view shares.
#include <QPointF>
#include <QRect>

class QImage;
class QPainter;
class QWidget;

namespace tolva::widgets::screendots {
// Screen dots per logical dot where the widget is shown (1, 1.5, 2...).
double ratioOf(const QWidget& widget);
// The screen dot a logical edge falls on.
int edge(int logical, double ratio);
// The screen dots a length of logical dots covers (at least one).
int length(int logical, double ratio);
// The logical rectangle that covers a rectangle of screen dots, for update().
QRect logicalCover(const QRect& dots, double ratio);
// The rectangle of screen dots a logical rectangle covers, dots it covers in part included:
// what a paint of that logical rectangle has to lay down.
QRect dotsCover(const QRect& logical, double ratio);
// The logical dot a pointer is in. On a screen of two dots per logical dot a pointer on a
// dot's second screen dot stands at n + 0.5: rounded, it would take the next dot.
QPoint logicalDot(QPointF pointer);
// Lays a picture held in screen dots onto them one to one, its top-left at the widget's.
void paint(QPainter& painter, const QImage& picture, double ratio);
// Lays the part `source` of such a picture onto the screen dots from `at` on, one to one.
void paint(QPainter& painter, const QImage& picture, double ratio, QPoint at, const QRect& source);
}   // namespace tolva::widgets::screendots
