// The map view's scroll bars look exactly as the application's style draws them, in every
// state a user puts them in (at rest, hovered, held down in the trough or on an arrow,
// disabled, at either end), though their groove comes from a picture drawn once per look.
#include "mapedit/ScrollBarStyle.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva::mapedit;

namespace {

// Two bars side by side in one window, the same in all but their style.
struct BarPair {
    QWidget window;
    QScrollBar* ours = nullptr;
    QScrollBar* plain = nullptr;
    std::unique_ptr<QStyle> appStyle{QStyleFactory::create(QApplication::style()->name())};

    // One style serves every pair, as one serves both bars of an editor: the pictures it
    // keeps must never stand in for another look.
    BarPair(Qt::Orientation o, QSize size, tolva::mapedit::ScrollBarStyle& style)
    {
        ours = new QScrollBar(o, &window);
        plain = new QScrollBar(o, &window);
        ours->setStyle(&style);
        plain->setStyle(appStyle.get());
        for (QScrollBar* b : {ours, plain}) {
            b->resize(size);
            b->setRange(0, 5000);
            b->setPageStep(400);
        }
        // Away from the window's corner, where the pointer starts.
        ours->move(40, 40);
        if (o == Qt::Vertical)
            plain->move(40 + size.width() + 10, 40);
        else
            plain->move(40, 40 + size.height() + 10);
        window.resize(2 * size.width() + 100, 2 * size.height() + 100);
    }
};

QImage shot(QScrollBar* b) { return b->grab().toImage().convertToFormat(QImage::Format_RGB32); }

} // namespace

TEST(MapScrollBarStyle, BarsLookAsTheApplicationStyleDrawsThem)
{
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        int length;
        int value;
        bool enabled;
        enum { Rest, HoverThumb, HoldTrough, HoldArrow } input;
    };
    const Case cases[] = {
        {"vertical at the top", Qt::Vertical, 600, 0, true, Case::Rest},
        {"vertical in the middle", Qt::Vertical, 600, 2300, true, Case::Rest},
        {"vertical at the end", Qt::Vertical, 600, 5000, true, Case::Rest},
        {"vertical disabled", Qt::Vertical, 600, 0, false, Case::Rest},
        {"vertical thumb hovered", Qt::Vertical, 600, 2300, true, Case::HoverThumb},
        {"vertical trough held", Qt::Vertical, 600, 0, true, Case::HoldTrough},
        {"vertical arrow held", Qt::Vertical, 600, 2300, true, Case::HoldArrow},
        {"vertical, shorter", Qt::Vertical, 400, 2300, true, Case::Rest},
        {"vertical, shorter, trough held", Qt::Vertical, 400, 0, true, Case::HoldTrough},
        {"horizontal in the middle", Qt::Horizontal, 600, 2300, true, Case::Rest},
        {"horizontal thumb hovered", Qt::Horizontal, 600, 2300, true, Case::HoverThumb},
        {"horizontal trough held", Qt::Horizontal, 600, 0, true, Case::HoldTrough},
    };
    tolva::mapedit::ScrollBarStyle style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = c.orientation == Qt::Vertical ? QSize(18, c.length) : QSize(c.length, 18);
        BarPair bars(c.orientation, size, style);
        for (QScrollBar* b : {bars.ours, bars.plain}) {
            b->setValue(c.value);
            b->setEnabled(c.enabled);
        }
        ASSERT_TRUE(windowinput::showWindowOf(&bars.window));
        const bool vertical = c.orientation == Qt::Vertical;
        auto along = [&](int d) { return vertical ? QPoint(9, d) : QPoint(d, 9); };
        // One bar at a time: the pointer hovers one widget, and a held button belongs to it.
        auto seen = [&](QScrollBar* b) {
            QPoint at;
            switch (c.input) {
            case Case::Rest: break;
            case Case::HoverThumb: at = along(18 + (c.value * (c.length - 36 - 48)) / 5000 + 10); break;
            case Case::HoldTrough: at = along(c.length - 100); break;
            case Case::HoldArrow: at = along(c.length - 5); break;
            }
            if (c.input == Case::HoverThumb)
                windowinput::move(b, at);
            else if (c.input != Case::Rest)
                windowinput::press(b, at);
            QApplication::processEvents();
            QImage held = shot(b);
            if (c.input == Case::HoldTrough || c.input == Case::HoldArrow)
                windowinput::release(b, at);
            windowinput::move(&bars.window, QPoint(5, 5));
            QApplication::processEvents();
            return std::pair{held, shot(b)};
        };
        const auto [oursHeld, oursAfter] = seen(bars.ours);
        const auto [plainHeld, plainAfter] = seen(bars.plain);
        EXPECT_EQ(bars.ours->value(), bars.plain->value());
        ASSERT_EQ(oursHeld.size(), plainHeld.size());
        EXPECT_TRUE(oursHeld == plainHeld) << "the bar differs from the style's own drawing";
        // Drawn again after the input (the groove's picture reused): still the same.
        EXPECT_TRUE(oursAfter == plainAfter) << "after the input";
    }
}

// The thumb and the arrows come from pictures kept per size and look: a thumb moved step by
// step along the bar, or grown, must still look exactly as the style draws it in place.
TEST(MapScrollBarStyle, ThumbLooksTheSameWhereverItMoves)
{
    ScrollBarStyle style;
    for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(o == Qt::Vertical ? "vertical" : "horizontal");
        const QSize size = o == Qt::Vertical ? QSize(18, 600) : QSize(600, 18);
        BarPair bars(o, size, style);
        ASSERT_TRUE(windowinput::showWindowOf(&bars.window));
        for (const int page : {400, 1500}) {
            for (const int value : {0, 400, 800, 2300, 4600, 5000, 1200}) {
                SCOPED_TRACE(testing::Message() << "page " << page << ", value " << value);
                for (QScrollBar* b : {bars.ours, bars.plain}) {
                    b->setPageStep(page);
                    b->setValue(value);
                }
                QApplication::processEvents();
                EXPECT_TRUE(shot(bars.ours) == shot(bars.plain)) << "the bar differs from the style's own drawing";
            }
        }
    }
}
