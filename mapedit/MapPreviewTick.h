#pragma once
// The map editor's side of the live NPC preview: telling the mod code host the map, and the
// 16-ms timer that ticks every NPC and draws again only the tile-aligned box around the
// NPCs that changed and can be seen. One belongs to each map editor window, which it reaches
// only through MapPreviewContext.
#include "mapedit/MapView.h"
#include "platform/gfx.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <vector>

namespace tolva::model {
class NpcNameTable;
}
class QTimer;
namespace tolva::model {
class TolvaMap;
}

namespace tolva::mapedit {

class MapLayerStore;
class NpcPreview;

// What a preview tick needs of the editor that owns it.
class MapPreviewContext {
public:
    virtual ~MapPreviewContext() = default;
    virtual const model::TolvaMap& map() const = 0;
    // A map is loaded and "Entity Sprites" is ticked: unticking it freezes the preview.
    virtual bool previewShown() const = 0;
    // Screen dots per map dot in the view's picture, and the picture's size in dots.
    virtual double screenZoom() const = 0;
    virtual QSize pictureSize() const = 0;
    // The scroll as the host counts it.
    virtual QPoint hostScroll() const = 0;
    virtual MapViewState composeState() const = 0;
    virtual MapLayerStore& layers() = 0;
    virtual const model::NpcNameTable* npcNames() const = 0;
    // The host draws the listed NPCs into area, whose top-left lies at corner on the view's
    // picture, at zoom screen dots per map dot and the host's scroll (the editor lends its
    // scratch picture).
    virtual void drawNpcs(NpcPreview& preview, tolva::gfx::Bitmap& area, QPoint corner, double zoom, int scrollX,
                          int scrollY, const std::vector<int>& indices) = 0;
    // Puts area onto the view's picture at box (keyed on near black) and shows those dots.
    virtual void putOnView(const tolva::gfx::Bitmap& area, const tolva::gfx::Rect& box) = 0;
};

class MapPreviewTick final : public QObject {
public:
    static constexpr int kPreviewTimerId = 1;
    static constexpr int kPreviewPeriodMs = 16;

    explicit MapPreviewTick(MapPreviewContext& context);
    ~MapPreviewTick() override;

    // Tells the mod code host this map: its tile attributes and one NPC per entity.
    void SendMapToPreview();
    // Gives entity index to the host again at its present tile, while the mod's code is
    // loaded: the entity drag calls it each time the dragged entity changes tile.
    void SyncNpcOfEntity(int index);
    void StartPreviewTimer();
    void KillPreviewTimer();
    bool previewTimerActive() const;
    // A timer tick: timer 1 ticks the preview (every NPC, then the area around the NPCs
    // that changed is drawn again on the view).
    void OnTimer(int id);
    // True while a preview tick runs, in any editor: a tick that arrives meanwhile is dropped.
    static bool previewTickRunning();

private:
    void drawPreviewArea(const tolva::gfx::Rect& box, double zoom, int scrollX, int scrollY, int count);

    MapPreviewContext& m_context;
    QTimer* m_PreviewTimer = nullptr;
    std::vector<int> m_previewIndices;   // the NPCs a tick draws again
};

}   // namespace tolva::mapedit
