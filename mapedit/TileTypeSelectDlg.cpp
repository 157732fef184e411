/*
 * Shows the 256 tile-type icons as a pop-up of 256 by 256 dots and reports the type under a
 * left-button release. Each showing moves the pop-up to m_Pos and composes m_canvas afresh from
 * g_TileTypeIcons, and paintEvent only copies that canvas. A release maps its dot onto a grid of
 * m_CellSize cells, which the caller must set beforehand, and ends the dialog Accepted with
 * m_Selected set, or Rejected when the dot falls outside the grid. Losing focus before a choice
 * also rejects.
 */
#include "mapedit/TileTypeSelectDlg.h"

#include "mapedit/PictureEditorBase.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "widgets/ScreenDots.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace tolva;
using namespace tolva::mapedit::pictureedit;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

TileTypeSelectDlg::TileTypeSelectDlg(QWidget* parent) : QDialog(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("id140"));
    setAccessibleName(QStringLiteral("Tile types"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(256, 256);
}

void TileTypeSelectDlg::showEvent(QShowEvent* event)
{
    move(m_Pos);
    Compose();
    QDialog::showEvent(event);
    setFocus(Qt::PopupFocusReason);
    m_choosing = true;
}

void TileTypeSelectDlg::Compose()
{
    const int depth = OffscreenDepth();
    gfx::Bitmap icons(256, 256, depth);
    gfx::fillRect(icons, icons.rect(), 0);
    if (!g_TileTypeIcons.IsNull())
        g_TileTypeIcons.Draw(0, 0, 256, 256, icons, 0, 0, true);
    m_canvas = gfx::Bitmap(256, 256, depth);
    gfx::fillRect(m_canvas, m_canvas.rect(), 0);
    // The canvas and the icon layer both start black, so a missing icon sheet shows as a black
    // square.
    gfx::blend(m_canvas, m_canvas.rect(), icons, icons.rect(), 255, depth == 32);
}

void TileTypeSelectDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_canvas.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(0, 0, m_canvas.displayImage());
}

void TileTypeSelectDlg::accept() {}

void TileTypeSelectDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = screendots::logicalDot(event->position());
    // A release off the icons (the pop-up holds the mouse, so it can come from anywhere)
    // chooses nothing rather than a type outside 0..255.
    if (m_CellSize <= 0 || p.x() < 0 || p.y() < 0 || p.x() >= 16 * m_CellSize || p.y() >= 16 * m_CellSize || p.x() >= 256 || p.y() >= 256) {
        done(QDialog::Rejected);
        return;
    }
    // Sixteen cells to a row: with m_CellSize 16, the dot (40, 20) lies in column 2 and row 1,
    // which gives type 2 + 1 * 16 = 18.
    m_Selected = p.x() / m_CellSize + (p.y() / m_CellSize) * 16;
    done(QDialog::Accepted);
}

void TileTypeSelectDlg::focusOutEvent(QFocusEvent* event)
{
    QDialog::focusOutEvent(event);
    // A focus loss after a release has chosen a type, or after the pop-up is hidden, does not
    // reject it a second time.
    if (m_Selected == -1 && isVisible())
        done(QDialog::Rejected);
}

}   // namespace tolva::mapedit
