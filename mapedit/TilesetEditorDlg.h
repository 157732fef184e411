#pragma once
// The editor of one tileset: its picture (dot painting) in the left half of the window and
// the tile-type icons of the same tiles in the right half, zoomed and scrolled together;
// a right click on a tile in either half picks its type in the tile-type pop-up
// (mapedit/TileTypeSelectDlg.h).
#include "mapedit/PictureEditorBase.h"
#include "model/TolvaTileset.h"

#include <QPoint>

namespace tolva::mapedit {

class TilesetEditorDlg final : public PictureEditorBase {
    Q_OBJECT
public:
    explicit TilesetEditorDlg(QWidget* parent = nullptr);

    model::TolvaTileset m_Tileset;
    bool m_ViewDrawn = false;
    int m_HoverX = -10, m_HoverY = -10;

    void Draw() override;
    void PaintAt(QPointF p);
    void HoverAt(QPointF p);
    // The tile (column, row) under a view point of either half.
    QPoint TileAt(QPointF p, bool forContextMenu) const;
    void SetTileTypeAt(QPoint local, QPoint global);
    int Half() const;
    // The left half's width in canvas dots (the divider's column).
    int HalfDots() const;

protected:
    model::TolvaBitMap& Picture() override { return m_Tileset.picture; }
    int ViewWidthFor(int clientWidth) const override { return clientWidth / 2; }
    int HorizontalPage(int clientWidth, int zoom) const override { return clientWidth / zoom / 2; }
    QPoint WheelPoint(QPoint p) const override;
    QRect WheelArea() const override;
    bool SaveFiles() override;
    void OnResize() override;
    void OnLeftPress(QPointF p) override { PaintAt(p); }
    void OnMouseMove(QPointF p, Qt::MouseButtons buttons) override;
    void OnContextMenu(QPoint local, QPoint global) override { SetTileTypeAt(local, global); }
    void OnInitDialog() override;

private:
    void InvertOutline(int column, int row);
};

} // namespace tolva::mapedit
