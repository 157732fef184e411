/*
 * Forwards each NpcPreview call to the ModCodeHost reference the preview was built with, so the
 * map editor can drive NPC drawing, ticking and redraw tracking through the preview interface
 * alone. Most methods pass their arguments through unchanged. setView stores the view geometry on
 * the host before any draw, and drawNpc supplies the editor document's current map. redrawEntry
 * reads one element of the host's redraw list by position.
 */
#include "mapedit/HostNpcPreview.h"

#include "mapedit/TolvaMapEditDlg.h"
#include "modhost/ModCodeHost.h"

namespace tolva::mapedit {

bool HostNpcPreview::codeLoaded() const { return m_host.codeLoaded(); }

// The geometry is written onto the host's own fields, so it holds for every later DrawNpc and
// GetNpcScreenRects call until it is set again.
void HostNpcPreview::setView(int originX, int originY, int scrollX, int scrollY, int magnification)
{
    m_host.originX = originX;
    m_host.originY = originY;
    m_host.scrollX = scrollX;
    m_host.scrollY = scrollY;
    m_host.magnification = magnification;
}

void HostNpcPreview::drawNpc(int index, TolvaMapEditDlg& editor, tolva::gfx::Bitmap& scratch, tolva::gfx::Bitmap& view)
{
    // The editor is used only to reach its document's map; the host draws with the view values
    // last given to setView.
    m_host.DrawNpc(index, editor.document().map(), scratch, view);
}

void HostNpcPreview::resetTileAttributes(int width, int height) { m_host.ResetTileAttributes(width, height); }
std::span<uint16_t> HostNpcPreview::tileAttributes() { return m_host.tileAttributes(); }
void HostNpcPreview::killAllNpcs() { m_host.KillAllNpcs(); }

void HostNpcPreview::setNpc(int index, int type, int x, int y, int xm, int ym, int direction, int flagId, int event)
{
    m_host.SetNpc(index, type, x, y, xm, ym, direction, flagId, event);
}

void HostNpcPreview::tickNpc(int index) { m_host.TickNpc(index); }
void HostNpcPreview::tickNpcs(int count) { m_host.TickNpcs(count); }
int HostNpcPreview::redrawCount() const { return m_host.redrawCount(); }
void HostNpcPreview::setRedrawCount(int count) { m_host.setRedrawCount(count); }

// Returns false and leaves index, oldX and oldY untouched when n is negative or at or past the
// list's end; with three entries, n 2 reads the last one and n 3 fails.
bool HostNpcPreview::redrawEntry(int n, int& index, int& oldX, int& oldY) const
{
    // The list is fetched on each call, so n indexes the host's list as it stands now, not as it
    // stood when redrawCount was read.
    const auto list = m_host.redrawList();
    if (n < 0 || size_t(n) >= list.size())
        return false;
    index = list[size_t(n)].index;
    oldX = list[size_t(n)].oldX;
    oldY = list[size_t(n)].oldY;
    return true;
}

void HostNpcPreview::getNpcScreenRects(int index, int x, int y, tolva::gfx::Rect& atPosition, tolva::gfx::Rect& now)
{
    m_host.GetNpcScreenRects(index, x, y, atPosition, now);
}

void HostNpcPreview::advanceTick() { m_host.AdvanceTick(); }
void HostNpcPreview::setFocusPosition(int x, int y) { m_host.SetFocusPosition(x, y); }
void HostNpcPreview::setMagnification(int magnification) { m_host.SetMagnification(magnification); }

} // namespace tolva::mapedit
