#include "widgets/ScreenDots.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tolva::widgets;

// The screen dot of a logical edge and the dots a length covers, on the ratios of real
// screens, at edges left of and above the widget (a scrolled picture) and where the product
// falls a hair off a whole dot in floating point (45 x 1.4 is 62.99999999999999).
TEST(ScreenDots, EdgesAndLengthsFollowTheExactProduct)
{
    struct Case {
        int logical;
        double ratio;
        int edge, length;
    };
    const Case cases[] = {
        // clang-format off
        {0, 1, 0, 1},       {7, 1, 7, 7},       {-7, 1, -7, 1},    {1, 1.5, 1, 2},      {3, 1.5, 4, 5},
        {-1, 1.5, -2, 1},   {-2, 1.5, -3, 1},   {7, 2, 14, 14},    {-7, 2, -14, 1},     {-3, 1.25, -4, 1},
        {45, 1.4, 63, 63},  {100, 1.15, 115, 115}, {50, 1.1, 55, 55}, {25, 2.2, 55, 55}, {3, 1.1, 3, 4},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.ratio);
        EXPECT_EQ(screendots::edge(c.logical, c.ratio), c.edge);
        EXPECT_EQ(screendots::length(c.logical, c.ratio), c.length);
    }
}

// A paint of a logical rectangle lays down every screen dot the rectangle touches, and the
// logical rectangle that covers those dots holds the one painted.
TEST(ScreenDots, CoversGoFromEdgeToTheLastDotTouched)
{
    struct Case {
        QRect logical;
        double ratio;
        QRect dots;
    };
    const Case cases[] = {
        // clang-format off
        {QRect(3, 4, 5, 6), 1, QRect(3, 4, 5, 6)},       {QRect(2, 3, 4, 5), 2, QRect(4, 6, 8, 10)},
        {QRect(1, 1, 1, 1), 1.5, QRect(1, 1, 2, 2)},     {QRect(0, 0, 3, 3), 1.5, QRect(0, 0, 5, 5)},
        {QRect(-1, -1, 2, 2), 1.5, QRect(-2, -2, 4, 4)}, {QRect(0, 0, 50, 50), 1.1, QRect(0, 0, 55, 55)},
        {QRect(45, 45, 5, 5), 1.4, QRect(63, 63, 7, 7)}, {QRect(-3, 1, 2, 1), 1.25, QRect(-4, 1, 3, 2)},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical.x() << "," << c.logical.y() << " " << c.logical.width() << "x"
                                        << c.logical.height() << " at " << c.ratio);
        const QRect dots = screendots::dotsCover(c.logical, c.ratio);
        EXPECT_EQ(dots, c.dots);
        EXPECT_TRUE(screendots::logicalCover(dots, c.ratio).contains(c.logical));
    }
}

// A part of a picture in screen dots lands on the dots from `at` on, one to one, whatever
// the painter's device takes as a logical dot.
TEST(ScreenDots, APartOfAPictureLandsOneToOne)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgb(x * 20, y * 20, 100));
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage screen(20, 20, QImage::Format_RGB32);
        screen.fill(Qt::black);
        screen.setDevicePixelRatio(ratio);
        {
            QPainter painter(&screen);
            screendots::paint(painter, picture, ratio, QPoint(3, 5), QRect(1, 2, 4, 3));
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 3 && x < 7 && y >= 5 && y < 8;
                const QRgb want = inside ? picture.pixel(x - 3 + 1, y - 5 + 2) : qRgb(0, 0, 0);
                if (screen.pixel(x, y) != want) {
                    ADD_FAILURE() << "dot " << x << "," << y;
                    return;
                }
            }
    }
}
