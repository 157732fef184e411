#include "mapedit/PBMEditorDlg.h"

#include "widgets/ResizeDlg.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QScrollBar>
#include <algorithm>

using namespace tolva;
using namespace tolva::mapedit::pictureedit;
using namespace tolva::widgets;

namespace tolva::mapedit {

PBMEditorDlg::PBMEditorDlg(int /*templateId*/, QWidget* parent) : PictureEditorBase(parent)
{
    m_Grid = 0;
    m_Zoom = 2;
}

void PBMEditorDlg::OnInitDialog()
{
    setWindowTitle(text::fromPath(m_Title));
    m_Zoom = 2;
    Action(ID_GRID_OFF)->setChecked(true);
    Action(ID_GRID_16)->setChecked(false);
    Action(ID_GRID_32)->setChecked(false);
    Action(ID_GRID_64)->setChecked(false);
    PictureEditorBase::OnInitDialog();
}

void PBMEditorDlg::Draw()
{
    gfx::Bitmap& canvas = CanvasForView();
    const int pw = m_Image.GetWidth(), ph = m_Image.GetHeight();
    gfx::fillRect(canvas, canvas.rect(), 0);
    // The magenta extent stays put while the picture scrolls, so a scrolled picture shows
    // a magenta strip beyond its right and bottom edges.
    gfx::fillRect(canvas, {0, 0, std::min(Edge(pw) + 1, canvas.width()), std::min(Edge(ph) + 1, canvas.height())},
                  kMagenta);
    if (!m_Image.IsNull()) {
        // Only the dots that reach the view are stretched; the rest would be clipped.
        const int cw = std::min(pw - m_ScrollX, DotOfCanvas(canvas.width()) + 1);
        const int ch = std::min(ph - m_ScrollY, DotOfCanvas(canvas.height()) + 1);
        if (cw > 0 && ch > 0)
            StretchDots(canvas, 0, 0, m_Image.bitmap(), {m_ScrollX, m_ScrollY, cw, ch});
    }
    DrawGrid(canvas, pw, ph);
    ShowCanvas();
}

void PBMEditorDlg::PaintAt(QPointF p)
{
    m_LeftDown = true;
    if (!InView(p) || !m_PalettePanel)
        return;
    const QPoint at = CanvasDotAt(p);
    const int x = DotOfCanvas(at.x()) + m_ScrollX, y = DotOfCanvas(at.y()) + m_ScrollY;
    m_LastDot = QPoint(x, y);
    if (x < 0 || y < 0 || x >= m_Image.GetWidth() || y >= m_Image.GetHeight())
        return;
    gfx::Color colour;
    if (!m_Image.IsIndexed()) {
        colour = m_PalettePanel->CurrentColour();
        m_Image.SetPixel(x, y, colour);
    } else {
        // The selected entry itself is written, so that two entries of the same colour
        // stay apart.
        const int index = m_PalettePanel->m_Selection;
        if (index < 0 || index >= m_Image.GetMaxColorTableEntries())
            return;
        if (m_Image.bitmap().pixelIndex(x, y) == index)
            return;
        m_Image.SetPixelIndex(x, y, index);
        colour = m_Image.bitmap().colorTableEntry(index);
    }
    m_Modified = true;
    const gfx::Rect cell = gfx::Rect::fromEdges(Edge(x - m_ScrollX), Edge(y - m_ScrollY), Edge(x - m_ScrollX + 1),
                                                Edge(y - m_ScrollY + 1));
    gfx::fillRect(m_canvas, cell, colour);
    ShowCanvas(QRect(cell.x, cell.y, cell.w, cell.h));
}

void PBMEditorDlg::OnResize()
{
    ResizeDlg dlg(this);
    dlg.m_Value1 = m_Image.GetWidth();
    dlg.m_Value2 = m_Image.GetHeight();
    // A picture larger than the editor can load again would be saved and then lost: the
    // box refuses such a size and keeps what was typed.
    dlg.m_Range1 = dlg.m_Range2 = {1, gfx::kMaxSide};
    // A picture of a mod takes its share of the mod's picture budget at the new size too.
    const int bits = std::max(1, m_Image.GetBPP());
    dlg.m_Refusal = [this, bits](int32_t w, int32_t h) {
        return int64_t(w) * h * bits / 8 > gfx::kMaxPixelBytes
                   ? QStringLiteral("Invalid picture size: %1 x %2").arg(w).arg(h)
                   : text::fromBytes(m_Image.ResizeRefusal(w, h));
    };
    if (ui::host().execDialog(dlg) != QDialog::Accepted)
        return;
    const int64_t w = dlg.m_Value1, h = dlg.m_Value2;
    std::string why;
    if (!m_Image.ResizeCanvas(int(w), int(h), &why)) {
        ui::messageBox(this,
                       why.empty() ? QStringLiteral("Invalid picture size: %1 x %2").arg(w).arg(h) : text::fromBytes(why),
                       ui::caption(), ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    m_Modified = true;
    UpdateScrollBars();
}

bool PBMEditorDlg::SaveFiles()
{
    if (m_Image.SaveToLoadedPath()) {
        m_Modified = false;
        return true;
    }
    ui::messageBox(this, QStringLiteral("Error saving file!"), ui::caption());
    return false;
}

} // namespace tolva::mapedit
