/*
 * Checks windows against what the display shows: compares a widget's own rendering with a screen
 * grab at its place, reads frames with the margins the window system reports, and tests whether
 * two frames touch. xdotool runs are forwarded to the XDisplay helper with the DISPLAY environment
 * variable.
 */
#include "tests/support/ScreenChecks.h"

#include "tests/support/XDisplay.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tolva::testsupport {

double shareShownOnScreen(QWidget& widget)
{
    QScreen* screen = widget.screen();
    if (!screen)
        return 0;
    // Both images are brought to RGB32 so pixel values compare equal regardless of the formats the
    // grabs came in.
    const QImage own = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    const QImage shown =
        screen->grabWindow(0, at.x(), at.y(), own.width(), own.height()).toImage().convertToFormat(QImage::Format_RGB32);
    // A grab of a different size, or an empty widget image, counts as nothing shown.
    if (shown.size() != own.size() || own.isNull())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            same += own.pixel(x, y) == shown.pixel(x, y);
    // For example 4000 matching pixels of a 100x50 widget give 0.8.
    return double(same) / (double(own.width()) * own.height());
}

QRect frameOnScreen(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    // Child widgets and windows without a native window fall back to the widget's own
    // frameGeometry.
    if (!window.isWindow() || !handle || !handle->handle())
        return window.frameGeometry();
    // The client geometry plus the frame margins the native window reports at this moment.
    return window.geometry().marginsAdded(handle->frameMargins());
}

bool besideItsOwner(const QRect& window, const QRect& owner, const QRect& screenArea)
{
    // QRect's bottom and right are inclusive, so frames that share even one row count as level:
    // owner rows 0..99 and window top 99 overlap.
    const bool rows = window.top() <= owner.bottom() && window.bottom() >= owner.top();
    const bool columns = window.left() <= owner.right() && window.right() >= owner.left();
    // Touching means no gap and no overlap: an owner at x 0 with width 100 has right() 99, so a
    // window touches on that side only at left 100.
    if (rows && (window.left() == owner.right() + 1 || window.right() + 1 == owner.left()))
        return true;
    if (columns && (window.top() == owner.bottom() + 1 || window.bottom() + 1 == owner.top()))
        return true;
    // When neither side touches, the frame must end exactly at the bottom-right of the owner's
    // part that lies on the screen area.
    return window.bottomRight() == owner.intersected(screenArea).bottomRight();
}

QString frameText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool xdotool(const QStringList& arguments, QString* output)
{
    std::string out;
    // Output is only gathered when the caller asks for it.
    const bool ok = xdotool(qEnvironmentVariable("DISPLAY"), arguments, output ? &out : nullptr);
    if (output)
        *output = QString::fromStdString(out);
    return ok;
}

} // namespace tolva::testsupport
