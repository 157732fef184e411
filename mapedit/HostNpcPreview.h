/*
 * Adapts ModCodeHost to the editor's NpcPreview interface. The adapter keeps no state of its own:
 * every override forwards to the host, and the host must outlive the adapter because only a
 * reference is kept.
 */
#pragma once
// The NPC preview of the mod code host, as the map editor sees it.
#include "mapedit/NpcPreview.h"

namespace tolva::modhost {
class ModCodeHost;
}

namespace tolva::mapedit {

class HostNpcPreview final : public NpcPreview {
public:
    // Binds the reference for the preview's whole life; no other host can be set later.
    explicit HostNpcPreview(tolva::modhost::ModCodeHost& host) : m_host(host) {}

    bool codeLoaded() const override;
    void setView(int originX, int originY, int scrollX, int scrollY, int magnification) override;
    void drawNpc(int index, TolvaMapEditDlg& editor, tolva::gfx::Bitmap& scratch, tolva::gfx::Bitmap& view) override;
    void resetTileAttributes(int width, int height) override;
    std::span<uint16_t> tileAttributes() override;
    void killAllNpcs() override;
    void setNpc(int index, int type, int x, int y, int xm, int ym, int direction, int flagId, int event) override;
    void tickNpc(int index) override;
    void tickNpcs(int count) override;
    int redrawCount() const override;
    void setRedrawCount(int count) override;
    // Fills the three outputs only when n is a valid position in the host's current redraw list.
    bool redrawEntry(int n, int& index, int& oldX, int& oldY) const override;
    void getNpcScreenRects(int index, int x, int y, tolva::gfx::Rect& atPosition, tolva::gfx::Rect& now) override;
    void advanceTick() override;
    void setFocusPosition(int x, int y) override;
    void setMagnification(int magnification) override;

private:
    tolva::modhost::ModCodeHost& m_host;
};

} // namespace tolva::mapedit
