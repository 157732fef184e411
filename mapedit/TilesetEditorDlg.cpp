/*
 * Edits a tileset in two halves of the view, split by a one-dot green line. The left half shows
 * the tileset picture, where the left button paints dots. The right half shows the same tiles as
 * tile-type icons, and SetTileTypeAt opens the tile-type pop-up for the tile under a point. Draw
 * renders each half into a bitmap of its own before copying it into the canvas. The hovered tile
 * is outlined by inverting a frame in both halves, and m_ViewDrawn tells HoverAt whether the
 * previous outline is still on the canvas to be inverted away. Resizing goes through the resize
 * dialog with the tileset's own refusal check, and saving clears the modified flag only on
 * success.
 */
#include "mapedit/TilesetEditorDlg.h"

#include "mapedit/TileTypeSelectDlg.h"
#include "widgets/ResizeDlg.h"
#include "widgets/ScreenDots.h"
#include "model/EditorSettings.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QAction>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using namespace tolva;
using namespace tolva::mapedit::pictureedit;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
constexpr gfx::Color kGreen = gfx::rgb(0, 255, 0);
constexpr int kTile = TolvaTileset::kTileSize;

// Rounds toward negative infinity: floorDiv(-1, 16) is -1 where / would give 0, so dots just left
// of or above the tileset map to tile -1, not to tile 0. Taking 64-bit operands keeps dot plus
// scroll from overflowing.
int floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int(q);
}
} // namespace

TilesetEditorDlg::TilesetEditorDlg(QWidget* parent) : PictureEditorBase(parent)
{
    m_Grid = 16;
    m_Zoom = 1;
}

void TilesetEditorDlg::OnInitDialog()
{
    m_Modified = false;
    m_InScrollUpdate = false;
    // The option is read from a settings file: keep it to the zoom steps the editor has.
    m_Zoom = std::clamp<int>(g_Options.defaultZoom, kMinZoom, kMaxZoom);
    // A hover tile well off the tileset until the pointer first moves.
    m_HoverX = m_HoverY = -10;
    setWindowTitle(QStringLiteral("Tileset Editor"));
    Action(ID_GRID_OFF)->setChecked(false);
    Action(ID_GRID_16)->setChecked(true);
    Action(ID_GRID_32)->setChecked(false);
    Action(ID_GRID_64)->setChecked(false);
    // Maximised first, so that the palette window is placed beside the maximised editor.
    setWindowState(windowState() | Qt::WindowMaximized);
    PictureEditorBase::OnInitDialog();
}

int TilesetEditorDlg::Half() const { return View()->width() / 2; }

// HalfDots counts canvas dots, which Draw and the hit tests use. Half counts widget dots, which
// the wheel helpers use.
int TilesetEditorDlg::HalfDots() const { return screendots::length(View()->width(), Dots()) / 2; }

// A point in the right half is shifted back by a half, so wheel handling sees it at the same
// offset as in the left half.
QPoint TilesetEditorDlg::WheelPoint(QPoint p) const
{
    const int half = Half();
    if (p.x() > half)
        p.setX(p.x() - half);
    return p;
}

QRect TilesetEditorDlg::WheelArea() const { return QRect(0, 0, Half(), View()->height()); }

void TilesetEditorDlg::Draw()
{
    gfx::Bitmap& canvas = CanvasForView();
    const int H = canvas.height();
    const int half = HalfDots();
    const TolvaBitMap& picture = m_Tileset.picture;
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    gfx::fillRect(canvas, canvas.rect(), 0);
    if (half <= 0) {
        ShowCanvas();
        return;
    }
    // The magenta backdrop marks the tileset's extent plus one dot, but never reaches far past the
    // half.
    const int extentW = std::min(Edge(pw) + 1, half + 2);
    const int extentH = std::min(Edge(ph) + 1, H);
    // The dots and tiles that reach a half; the rest would be clipped.
    const int vw = std::min(pw - m_ScrollX, DotOfCanvas(half) + 1);
    const int vh = std::min(ph - m_ScrollY, DotOfCanvas(H) + 1);

    // Each half is drawn into a bitmap of its own width, so nothing of one spills into the other.
    gfx::Bitmap side(half, H, OffscreenDepth());
    gfx::fillRect(side, side.rect(), 0);
    gfx::fillRect(side, {0, 0, extentW, extentH}, kMagenta);
    if (!picture.IsNull() && vw > 0 && vh > 0)
        StretchDots(side, 0, 0, picture.bitmap(), {m_ScrollX, m_ScrollY, vw, vh});
    DrawGrid(side, pw, ph);
    gfx::copy(canvas, 0, 0, side, side.rect());

    gfx::fillRect(side, side.rect(), 0);
    gfx::fillRect(side, {0, 0, extentW, extentH}, kMagenta);
    // Clearing all but the last column and row leaves a one-dot magenta edge at the right and
    // bottom of the icons.
    gfx::fillRect(side, {0, 0, extentW - 1, extentH - 1}, 0);
    const int columns = m_Tileset.Columns();
    if (columns > 0 && vw > 0 && vh > 0) {
        gfx::Bitmap icons(vw, vh, OffscreenDepth());
        gfx::fillRect(icons, icons.rect(), 0);
        // Only whole tile rows of the picture get icons.
        const int rows = ph / kTile;
        const int c0 = m_ScrollX / kTile, r0 = m_ScrollY / kTile;
        // The loops start at the first visible tile and stop once a tile's left or top edge passes
        // the visible dots.
        for (int r = r0; r < rows && r * kTile - m_ScrollY < vh; ++r)
            for (int c = c0; c < columns && c * kTile - m_ScrollX < vw; ++c)
                m_Tileset.DrawTileType(columns * r + c, c * kTile - m_ScrollX, r * kTile - m_ScrollY, icons, true);
        StretchDots(side, 0, 0, icons, icons.rect());
    }
    DrawGrid(side, pw, ph);
    // The right half starts one dot past the divider, which sits at dot half.
    gfx::copy(canvas, half + 1, 0, side, side.rect());
    gfx::fillRect(canvas, {half, 0, 1, H}, kGreen);
    // The fresh canvas carries no outline, so the next HoverAt must not invert the old one.
    m_ViewDrawn = true;
    ShowCanvas();
}

QPoint TilesetEditorDlg::TileAt(QPointF point, bool) const
{
    // In canvas dots, as the halves are drawn.
    const QPoint p = CanvasDotAt(point);
    const int half = HalfDots();
    int x = p.x();
    // The right half shows the same tiles one pixel right of the divider.
    if (half > 0 && x >= half) {
        x -= half;
        if (x > 0)
            --x;
    }
    return QPoint(floorDiv(int64_t(DotOfCanvas(x)) + m_ScrollX, kTile), floorDiv(int64_t(DotOfCanvas(p.y())) + m_ScrollY, kTile));
}

void TilesetEditorDlg::InvertOutline(int column, int row)
{
    const int half = HalfDots();
    if (half <= 0 || m_canvas.isNull())
        return;
    // Tile edges in canvas dots, worked out in 64 bits so far-off tiles cannot overflow. clampi
    // brings them back into int range, with -1 standing for just off the left or top.
    const int64_t L = Edge(int64_t(column) * kTile - m_ScrollX), T = Edge(int64_t(row) * kTile - m_ScrollY);
    const int64_t R = Edge(int64_t(column + 1) * kTile - m_ScrollX), B = Edge(int64_t(row + 1) * kTile - m_ScrollY);
    auto clampi = [](int64_t v) { return int(std::clamp<int64_t>(v, -1, 1 << 20)); };
    // The outer box is clipped to the left half, and the inner box starts one dot inside it, so
    // the frame is one dot wide. When the left edge is off the canvas, the inner box starts at 0
    // and no left side is drawn.
    const gfx::Rect outer = gfx::Rect::fromEdges(clampi(std::max<int64_t>(L, 0)), clampi(T),
                                                 clampi(std::min<int64_t>(R + 1, half)), clampi(B + 1));
    const gfx::Rect inner = gfx::Rect::fromEdges(clampi(L < 0 ? 0 : L + 1), clampi(T + 1),
                                                 clampi(std::min<int64_t>(R, half)), clampi(B));
    // A tile wholly outside the left half inverts nothing in either half.
    if (outer.isEmpty())
        return;
    gfx::invertFrame(m_canvas, outer, inner);
    const int shift = half + 1;
    // The same frame, shifted as the right half is drawn.
    gfx::invertFrame(m_canvas, {outer.x + shift, outer.y, outer.w, outer.h}, {inner.x + shift, inner.y, inner.w, inner.h});
}

void TilesetEditorDlg::HoverAt(QPointF p)
{
    if (HalfDots() <= 0)
        return;
    // The outline still on the canvas is inverted again, which erases it before the new one is
    // drawn.
    if (!m_ViewDrawn)
        InvertOutline(m_HoverX, m_HoverY);
    const QPoint tile = TileAt(p, false);
    const int columns = m_Tileset.Columns(), rows = m_Tileset.picture.GetHeight() / kTile;
    // Off the tileset, the title keeps the last index shown.
    if (tile.x() >= 0 && tile.y() >= 0 && tile.x() < columns && tile.y() < rows)
        setWindowTitle(QStringLiteral("Tileset Editor - index %1").arg(columns * tile.y() + tile.x()));
    m_HoverX = tile.x();
    m_HoverY = tile.y();
    InvertOutline(m_HoverX, m_HoverY);
    // The canvas now holds an outline that the next hover must undo.
    m_ViewDrawn = false;
    ShowCanvas();
}

void TilesetEditorDlg::OnMouseMove(QPointF p, Qt::MouseButtons buttons)
{
    PictureEditorBase::OnMouseMove(p, buttons);
    HoverAt(p);
}

void TilesetEditorDlg::PaintAt(QPointF point)
{
    m_LeftDown = true;
    if (!InView(point) || !m_PalettePanel)
        return;
    // The right half shows tile types, not dots: a press there paints nothing.
    const QPoint p = CanvasDotAt(point);
    if (p.x() >= HalfDots())
        return;
    // The picture dot under the press; m_LastDot records it even when it lies off the picture.
    const int x = DotOfCanvas(p.x()) + m_ScrollX, y = DotOfCanvas(p.y()) + m_ScrollY;
    m_LastDot = QPoint(x, y);
    TolvaBitMap& picture = m_Tileset.picture;
    if (x < 0 || y < 0 || x >= picture.GetWidth() || y >= picture.GetHeight())
        return;
    if (picture.IsIndexed()) {
        const int index = m_PalettePanel->m_Selection;
        // An out-of-range palette index, or painting a dot with the index it already has, changes
        // nothing and leaves the modified flag and the view as they were.
        if (index < 0 || index >= picture.GetMaxColorTableEntries() || picture.bitmap().pixelIndex(x, y) == index)
            return;
        picture.SetPixelIndex(x, y, index);
    } else {
        const gfx::Color colour = m_PalettePanel->CurrentColour();
        // A dot of the same colour that is not fully opaque is still painted.
        if (picture.GetPixel(x, y) == colour && picture.bitmap().alpha(x, y) == 255)
            return;
        picture.SetPixel(x, y, colour);
    }
    m_Modified = true;
    Draw();
}

void TilesetEditorDlg::SetTileTypeAt(QPoint local, QPoint global)
{
    const QPoint tile = TileAt(local, true);
    const int columns = m_Tileset.Columns(), rows = m_Tileset.picture.GetHeight() / kTile;
    if (tile.x() < 0 || tile.y() < 0 || tile.x() >= columns || tile.y() >= rows)
        return;
    const size_t index = size_t(columns) * size_t(tile.y()) + size_t(tile.x());
    // This guards against an attribute list shorter than the tile grid.
    if (index >= m_Tileset.attributes.size())
        return;
    TileTypeSelectDlg popup(this);
    popup.m_Pos = global;
    // Sixteen-dot cells make the pop-up's 16 by 16 grid of types.
    popup.m_CellSize = 16;
    // A cancelled pop-up, or a type outside 0..255, leaves the tile unchanged.
    if (ui::host().execDialog(popup) != QDialog::Accepted || popup.m_Selected < 0 || popup.m_Selected > 255)
        return;
    // Choosing the type the tile already has does not mark the tileset modified.
    if (m_Tileset.attributes[index] == uint8_t(popup.m_Selected))
        return;
    m_Modified = true;
    m_Tileset.attributes[index] = uint8_t(popup.m_Selected);
    Draw();
}

void TilesetEditorDlg::OnResize()
{
    ResizeDlg dlg(this);
    dlg.m_Label1 = "Tile Count";
    dlg.m_Value1 = m_Tileset.tileCount;
    // No more tiles than whole rows of the largest picture side hold.
    dlg.m_Range1 = {1, std::max<int64_t>(1, int64_t(m_Tileset.Columns()) * (gfx::kMaxSide / TolvaTileset::kTileSize))};
    // A tileset of a mod takes its share of the mod's picture budget at the new size too.
    dlg.m_Refusal = [this](int32_t count, int32_t) { return text::fromBytes(m_Tileset.ResizeRefusal(count)); };
    if (ui::host().execDialog(dlg) != QDialog::Accepted)
        return;
    std::string why;
    if (!m_Tileset.Resize(dlg.m_Value1, &why)) {
        // When Resize gives no reason, a generic message names the refused count.
        ui::messageBox(this, why.empty() ? QStringLiteral("Invalid tile count: %1").arg(dlg.m_Value1) : text::fromBytes(why),
                       ui::caption(), ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    // The new tile rows are work the close question must not lose.
    m_Modified = true;
    // The scroll bars follow the resized tileset.
    UpdateScrollBars();
}

bool TilesetEditorDlg::SaveFiles()
{
    if (m_Tileset.Save()) {
        // A failed save keeps m_Modified set, so the close question still asks about the unsaved
        // work.
        m_Modified = false;
        return true;
    }
    ui::messageBox(this, QStringLiteral("Error saving tileset data!\n\n") + text::fromPath(m_Tileset.saveFailure()),
                   ui::caption());
    return false;
}

} // namespace tolva::mapedit
