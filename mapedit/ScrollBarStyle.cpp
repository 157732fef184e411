#include "mapedit/ScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>

namespace tolva::mapedit {

namespace {
constexpr size_t kCachedLooks = 8;
// Two bars, each with a thumb and two arrows, each at rest, hovered or held.
constexpr size_t kCachedPieces = 24;
constexpr QStyle::SubControls kGroove = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage
                                        | QStyle::SC_ScrollBarSubPage;

// Only the Fusion style is known to draw its groove whatever the thumb's place; any other
// style draws the bar itself.
bool grooveStaysPut(const QStyle* style)
{
    return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}
} // namespace

ScrollBarStyle::ScrollBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void ScrollBarStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The Fusion groove fills the whole bar, unless the bars only show while in use.
    if (qobject_cast<QScrollBar*>(widget) && grooveStaysPut(baseStyle())
        && !baseStyle()->styleHint(SH_ScrollBar_Transient, nullptr, widget))
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScrollBarStyle::unpolish(QWidget* widget)
{
    if (qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    QProxyStyle::unpolish(widget);
}

const QImage& ScrollBarStyle::groove(const QStyleOptionSlider& bar, const QWidget* widget) const
{
    // The groove does not change with the part pressed or under the pointer: a bar held or
    // hovered in its trough shares the picture of the bar at rest, so that the first steps
    // a user clicks draw no groove afresh.
    const int looks = int(bar.state & ~(State_Sunken | State_MouseOver));
    const GrooveKey key{bar.rect.size(), int(bar.orientation), looks, 0, int(bar.direction), bar.palette.cacheKey()};
    for (Cached& c : m_cache)
        if (c.key == key)
            return c.picture;
    if (m_cache.size() >= kCachedLooks)
        m_cache.erase(m_cache.begin());
    QImage picture(bar.rect.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QStyleOptionSlider only = bar;
        only.rect = QRect(QPoint(0, 0), bar.rect.size());
        only.subControls = bar.subControls & kGroove;
        QPainter p(&picture);
        baseStyle()->drawComplexControl(CC_ScrollBar, &only, &p, widget);
    }
    // An opaque groove is copied row by row onto the window; one with holes is blended.
    bool opaque = true;
    for (int y = 0; y < picture.height() && opaque; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 255) {
                opaque = false;
                break;
            }
    }
    if (opaque)
        picture.convertTo(QImage::Format_RGB32);
    m_cache.push_back({key, std::move(picture)});
    return m_cache.back().picture;
}

void ScrollBarStyle::drawPiece(SubControl control, const QStyleOptionSlider& bar, QPainter* painter,
                               const QWidget* widget) const
{
    QStyleOptionSlider only = bar;
    only.rect = QRect(QPoint(0, 0), bar.rect.size());
    only.subControls = control;
    const QRect inside = baseStyle()->subControlRect(CC_ScrollBar, &only, control, widget);
    if (inside.isEmpty())
        return;
    // The style draws a thumb's border a dot beyond the thumb's own rectangle.
    const QRect at = inside.adjusted(-2, -2, 2, 2) & only.rect;
    const int ends = (bar.sliderValue <= bar.minimum ? 1 : 0) | (bar.sliderValue >= bar.maximum ? 2 : 0)
                     | (bar.minimum == bar.maximum ? 4 : 0);
    const PieceKey key{int(control), bar.rect.size(), at.size(), inside.topLeft() - at.topLeft(),
                       int(bar.orientation), int(bar.state), int(bar.activeSubControls), int(bar.direction),
                       ends, bar.palette.cacheKey()};
    const QImage* picture = nullptr;
    for (const Piece& p : m_pieces)
        if (p.key == key) {
            picture = &p.picture;
            break;
        }
    if (!picture) {
        if (m_pieces.size() >= kCachedPieces)
            m_pieces.erase(m_pieces.begin());
        // Drawn on a clear bar of the same size and cut out, so the style draws it exactly
        // as it would in place.
        QImage whole(bar.rect.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter p(&whole);
            baseStyle()->drawComplexControl(CC_ScrollBar, &only, &p, widget);
        }
        m_pieces.push_back({key, whole.copy(at)});
        picture = &m_pieces.back().picture;
    }
    painter->drawImage(bar.rect.topLeft() + at.topLeft(), *picture);
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const bool plain = painter->transform().type() <= QTransform::TxTranslate
                       && (!painter->device() || painter->device()->devicePixelRatio() == 1.0);
    if (control != CC_ScrollBar || !bar || !(bar->subControls & kGroove) || !plain || bar->rect.isEmpty()
        || !grooveStaysPut(baseStyle())) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->drawImage(bar->rect.topLeft(), groove(*bar, widget));
    for (SubControl piece : {SC_ScrollBarSlider, SC_ScrollBarAddLine, SC_ScrollBarSubLine})
        if (bar->subControls & piece)
            drawPiece(piece, *bar, painter, widget);
    QStyleOptionSlider rest = *bar;
    rest.subControls &= ~(kGroove | SC_ScrollBarSlider | SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    if (rest.subControls)
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

} // namespace tolva::mapedit
