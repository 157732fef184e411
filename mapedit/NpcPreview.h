#pragma once
// How the map editor reaches the mod code host for the live NPC preview. The editor
// installs the host's implementation (HostNpcPreview) at start-up; the default one reports
// that no mod code is loaded and does nothing, so the view draws entity sprites itself.
#include "platform/gfx.h"

#include <cstdint>
#include <limits>
#include <span>

namespace tolva::mapedit {

class TolvaMapEditDlg;

class NpcPreview {
public:
    virtual ~NpcPreview() = default;
    // Whether the mod's code is loaded (the host then draws the NPCs).
    virtual bool codeLoaded() const { return false; }
    // The view fields the host draws with: origin in view dots, scroll in map dots * 512,
    // magnification the zoom cut to a whole number.
    virtual void setView(int originX, int originY, int scrollX, int scrollY, int magnification) {}
    // Draws NPC index into the view, through the scratch picture.
    virtual void drawNpc(int index, TolvaMapEditDlg& editor, tolva::gfx::Bitmap& scratch, tolva::gfx::Bitmap& view) {}

    // The map: a zeroed attribute grid of its size, which the caller fills row by row, and
    // one NPC per entity.
    virtual void resetTileAttributes(int width, int height) {}
    virtual std::span<uint16_t> tileAttributes() { return {}; }
    virtual void killAllNpcs() {}
    virtual void setNpc(int index, int type, int x, int y, int xm, int ym, int direction, int flagId, int event) {}

    // One tick: NPC by NPC, then the NPCs that changed, then the clock.
    virtual void tickNpc(int index) {}
    // tickNpc for 0 .. count - 1 in order (the host may do them in one go).
    virtual void tickNpcs(int count)
    {
        for (int k = 0; k < count; ++k)
            tickNpc(k);
    }
    virtual int redrawCount() const { return 0; }
    virtual void setRedrawCount(int count) {}
    // Entry n of the redraw list: the NPC and where it stood before the tick; false outside
    // the list.
    virtual bool redrawEntry(int n, int& index, int& oldX, int& oldY) const { return false; }
    // The sprite's view rectangle at (x, y) and where the NPC stands now.
    virtual void getNpcScreenRects(int index, int x, int y, tolva::gfx::Rect& atPosition, tolva::gfx::Rect& now)
    {
        atPosition = now = {std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2, 0, 0};
    }
    virtual void advanceTick() {}

    // The point hosted NPCs follow, in map pixels.
    virtual void setFocusPosition(int x, int y) {}
    // The view's magnification for the game, at least 1.
    virtual void setMagnification(int magnification) {}
};

// The preview in force (the one that reports no code unless another was installed).
NpcPreview& npcPreview();
// Installs a preview (null restores the default); returns the previous one.
NpcPreview* setNpcPreview(NpcPreview* preview);

} // namespace tolva::mapedit
