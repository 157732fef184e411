#pragma once
// The floating "Tileset" window of a map editor: the map's tileset at zoom 1 or 2, with the
// tile-type icons laid over it on request, the selected rectangle of tiles framed in green
// and a preview of the selection in the tool panel. The draw, fill and replace tools take
// their tiles from its selection.
//
// A tileset may take a whole mod's picture budget, so the picker keeps no picture of its
// own: each paint draws the part shown, a band at a time, from the tileset's picture.
#include "platform/gfx.h"

#include <QDialog>

namespace tolva::model {
class TolvaTileset;
}

namespace tolva::mapedit {

class TolvaMapEditDlg;

// The zooms the tileset picker shows its tiles at (its default zoom of 2, else 1).
inline constexpr int kTilesetZoomSteps[] = {1, 2};

class TileSelectDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TileSelectDlg(TolvaMapEditDlg* editor);

    // A new tileset (null: none): zoom from the options, the selection back at tile 0.
    void SetTileset(model::TolvaTileset* tileset);
    // Repaints the picker (at the tileset's size times the zoom) and the tool panel's preview.
    void Draw();
    // Whether the cell (tileset cells) lies inside the tileset.
    bool CellExists(int cx, int cy) const;
    int Columns() const;
    // The selection's width and height in tiles.
    int SelectionWidth() const { return std::abs(m_SelX2 - m_SelX1) + 1; }
    int SelectionHeight() const { return std::abs(m_SelY2 - m_SelY1) + 1; }
    // The picker's picture as it paints it, the tileset's size times the zoom (null when it
    // shows nothing). Made on each call, for checks on small tilesets.
    tolva::gfx::Bitmap canvas() const;

    int zoom() const { return m_Zoom; }
    // The selection's corners in tileset cells, as clicked and dragged (either may be the
    // top-left one), and the number of its top-left tile.
    QPoint selectionStart() const { return {m_SelX1, m_SelY1}; }
    QPoint selectionEnd() const { return {m_SelX2, m_SelY2}; }
    int firstTile() const { return m_FirstTile; }
    // Selects the cells from (x1, y1) to (x2, y2), as a drag from one to the other would,
    // without a repaint and without counting a click.
    void selectTiles(int x1, int y1, int x2, int y2);
    // Counts the clicks that started a selection: a brush stroke knows when it changed.
    int clickCount() const { return m_ClickCount; }
    bool showTileTypes() const { return m_ShowTileTypes; }
    // Whether the tile-type icons are laid over the tiles from the next paint on.
    void setShowTileTypes(bool show) { m_ShowTileTypes = show; }

public slots:
    void accept() override;   // Enter does nothing
    void reject() override;   // Escape does nothing

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPoint cellAt(QPoint p) const;
    // The part of the picker the tileset covers (empty when it shows nothing).
    QRect canvasRect() const;
    // The green frame around the selection, in the picker's dots.
    QRect selectionFrame() const;
    // The pictures a paint draws its bands in, kept from one band to the next.
    struct Scratch {
        tolva::gfx::Bitmap sheet, icons, out;
    };
    // Draws that part of the canvas into the top-left of scratch.out, on a screen of `dots`
    // screen dots per logical dot: the area is in those dots (inside canvasRect() times dots),
    // tiles are stretched nearest-neighbour by the zoom times dots and the frame is one of
    // those dots wide.
    void drawArea(QRect area, Scratch& scratch, double dots = 1) const;
    // After a change of the selection from the one framed by `before`: repaints the two
    // frames and the preview.
    void selectionChanged(QRect before);
    void drawPreview();

    int m_Zoom = 1;
    int m_SelX1 = 0, m_SelY1 = 0, m_SelX2 = 0, m_SelY2 = 0;
    int m_FirstTile = 0;   // the top-left tile of the selection
    int m_ClickCount = 0;
    bool m_ShowTileTypes = false;
    TolvaMapEditDlg* m_pMapEditor = nullptr;
    model::TolvaTileset* m_pTileset = nullptr;
};

} // namespace tolva::mapedit
