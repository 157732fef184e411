#pragma once
// How the map view reaches the mod code host for the live NPC preview. The host installs
// its own implementation once it exists; until then the default one reports that no mod
// code is loaded, and the view draws entity sprites itself.
#include "platform/gfx.h"

class TolvaMapEditDlg;

namespace mapedit {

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
    // Places (or replaces) hosted NPC index: positions in 1/512 dots, direction is the
    // entity's flag 0x1000.
    virtual void setNpc(int index, int type, int x, int y, int xm, int ym, int direction, int flagId, int event) {}
};

// The preview in force (the one that reports no code unless another was installed).
NpcPreview& npcPreview();
// Installs a preview (null restores the default); returns the previous one.
NpcPreview* setNpcPreview(NpcPreview* preview);

} // namespace mapedit
