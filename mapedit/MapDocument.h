#pragma once
// One open map as the editor holds it: the map, its undo history with the save point, the
// modified flag, the selected entity, which entry of which mod it is, and the entity copy
// buffer. No widget: the view that listens is told which cells an undo, a redo or a tool
// changed (or that the whole map did), and when the map becomes modified or unmodified.
#include "model/MapUndo.h"
#include "model/TolvaMap.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tolva::mapedit {

// What changed in the map, for a view to draw again.
struct MapChange {
    enum class What {
        Cells,      // the listed cells' tiles or zones
        Resized,    // the map's size, so every cell
        Entities,   // entities only: the cells stay
    };
    What what = What::Entities;
    std::span<const uint32_t> cells;   // cell index y * width + x, for Cells; valid during the call
};

class MapDocument {
public:
    model::TolvaMap& map() { return m_map; }
    const model::TolvaMap& map() const { return m_map; }

    // ---- Undo and redo ----
    const model::MapUndoRing& undoRing() const { return m_undo; }
    bool canUndo() const { return m_undo.canUndo(); }
    bool canRedo() const { return m_undo.canRedo(); }
    // Pushes a step: a tile snapshot taken now, or an entity change returned for the caller
    // to fill at once. A resize's step keeps the zone layer too, whose size it changes.
    model::UndoEntityChange* pushUndo(bool tileSnapshot, const char* actionName);
    // Takes back (or re-applies) one step: back at the save point the map is unmodified,
    // anywhere else modified; then the listening view is told what changed.
    void undo();
    void redo();
    // Empties the history after a change that has no step of its own.
    void forgetUndoSteps() { m_undo.reset(); }
    // A map just loaded: no history, saved as it is, unmodified (nobody is told).
    void startFresh();

    // ---- The modified flag ----
    bool modified() const { return m_modified; }
    // Marks the map modified by a change no undo step takes back (an undo can then no longer
    // bring back the saved state), or clears the mark.
    void setModified(bool modified);
    // Marks the map modified by a change that the step just pushed takes back, so that
    // undoing it brings back the saved state.
    void markModifiedByStep() { showModified(true); }
    // The map was written: the save point is here and the map unmodified.
    void markSaved();

    // ---- The rest of the document's state ----
    // The entity at index in the map's list; null for an index outside it.
    const model::MapEntity* entityAt(int index) const
    {
        return index >= 0 && size_t(index) < m_map.entities.size() ? &m_map.entities[size_t(index)] : nullptr;
    }
    // The selected entity's index, -1 for none.
    int selectedEntity() const { return m_selectedEntity; }
    void setSelectedEntity(int index) { m_selectedEntity = index; }
    // The position of the map's entry in the open mod's map list when it was last known.
    int mapIndex() const { return m_mapIndex; }
    // The position in the open mod's map list of the entry holding this map's file, or -1:
    // the main window may have deleted or moved maps since the map was opened.
    int OwnMapEntry() const;
    void setMapIndex(int index) { m_mapIndex = index; }
    // The folder of the mod the map belongs to: the map is saved only while that mod is open.
    const std::string& modPath() const { return m_modPath; }
    void setModPath(std::string path) { m_modPath = std::move(path); }
    // The entity Copy Entity took, with its property rows, for Paste Entity.
    const model::MapEntity& copiedEntity() const { return m_copiedEntity; }
    const model::PropertyList& copiedProperties() const { return m_copiedProperties; }
    void setCopiedEntity(const model::MapEntity& entity) { m_copiedEntity = entity; }
    void setCopiedProperties(model::PropertyList properties) { m_copiedProperties = std::move(properties); }

    // ---- The listening view ----
    void setModifiedListener(std::function<void(bool modified)> listener) { m_onModified = std::move(listener); }
    void setChangeListener(std::function<void(const MapChange&)> listener) { m_onChange = std::move(listener); }
    // Tells the listening view that the listed cells changed (a tool's edit).
    void cellsChanged(const std::vector<uint32_t>& cells);

private:
    // Sets the flag as given, the save point left as it is; the view hears of a change.
    void showModified(bool modified);
    void applied(const model::MapUndoRing::Applied& applied);

    model::TolvaMap m_map;
    model::MapUndoRing m_undo;
    bool m_modified = false;
    int m_selectedEntity = 0;
    int m_mapIndex = -1;
    std::string m_modPath;
    model::MapEntity m_copiedEntity{};
    model::PropertyList m_copiedProperties;   // compact: an entity may hold a whole property file
    std::function<void(bool)> m_onModified;
    std::function<void(const MapChange&)> m_onChange;
};

}   // namespace tolva::mapedit
