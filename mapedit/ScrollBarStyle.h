#pragma once
// The style of the map view's scroll bars: the application's own, except that a bar's
// groove (which does not move with the thumb) is drawn once per size and look and then
// copied, and so are the thumb and the arrows (drawn once per size and look, copied to
// wherever the thumb lies). The Fusion style draws the groove of a tall bar as a gradient
// and lines over every row, which the raster painter spreads over worker threads, and its
// thumb and arrows as gradients and paths: a page step paid more for its scroll bars than
// for showing the view.
#include <QImage>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <vector>

namespace tolva::mapedit {

class ScrollBarStyle final : public QProxyStyle {
public:
    ScrollBarStyle();
    // A bar whose groove covers it is opaque: what lies under it is not painted first.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // What the groove's picture depends on: everything of the option but the thumb's place.
    struct GrooveKey {
        QSize size;
        int orientation = 0, state = 0, active = 0, direction = 0;
        qint64 palette = 0;
        bool operator==(const GrooveKey&) const = default;
    };
    const QImage& groove(const QStyleOptionSlider& bar, const QWidget* widget) const;

    // One picture per bar look in use (the two bars, pressed or not, hovered or not).
    struct Cached {
        GrooveKey key;
        QImage picture;
    };
    mutable std::vector<Cached> m_cache;

    // A thumb or an arrow: its picture depends on its own size and the bar's whole look
    // (which part is held or hovered, whether the bar stands at an end), not on its place.
    struct PieceKey {
        int control = 0;
        QSize bar, piece;
        QPoint inset;
        int orientation = 0, state = 0, active = 0, direction = 0, ends = 0;
        qint64 palette = 0;
        bool operator==(const PieceKey&) const = default;
    };
    struct Piece {
        PieceKey key;
        QImage picture;
    };
    // Draws the part of the bar (its thumb, or one arrow) from its kept picture.
    void drawPiece(SubControl control, const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const;
    mutable std::vector<Piece> m_pieces;
};

} // namespace tolva::mapedit
