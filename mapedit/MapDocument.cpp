/*
 * Finds the map's own entry in the open mod and connects the undo ring to the listening view. Each
 * undo or redo applies one step through MapUndoRing, sets the modified flag from whether the ring
 * is back at its save point, and then turns the ring's Applied record into a single MapChange for
 * the change listener. showModified calls the modified listener only when the flag actually
 * changes value.
 */
#include "mapedit/MapDocument.h"

#include "model/EditorMod.h"
#include "platform/text.h"

#include <string_view>

using namespace tolva::model;

namespace tolva::mapedit {

int MapDocument::OwnMapEntry() const
{
    const auto& maps = g_OpenMod.config.maps;
    // The remembered index is tried first, and counts only if it still names this map, compared
    // without case. Otherwise the whole list is scanned and the first match wins, so a list that
    // the main window has reordered is still found.
    if (m_mapIndex >= 0 && size_t(m_mapIndex) < maps.size() &&
        tolva::text::equalsNoCase(maps[size_t(m_mapIndex)].file, m_map.loadedName))
        return m_mapIndex;
    for (size_t i = 0; i < maps.size(); ++i)
        if (tolva::text::equalsNoCase(maps[i].file, m_map.loadedName))
            return int(i);
    return -1;
}

UndoEntityChange* MapDocument::pushUndo(bool tileSnapshot, const char* actionName)
{
    // The zone layer is saved only for a tile step named exactly "Map Resize"; any other name
    // keeps the tile layer alone.
    const bool withZones = tileSnapshot && std::string_view(actionName) == "Map Resize";
    return m_undo.push(tileSnapshot, actionName, m_map, withZones);
}

void MapDocument::undo()
{
    MapUndoRing::Applied result;
    m_undo.undo(m_map, m_selectedEntity, &result);
    showModified(!m_undo.atSavePoint());
    applied(result);
}

void MapDocument::redo()
{
    MapUndoRing::Applied result;
    m_undo.redo(m_map, m_selectedEntity, &result);
    showModified(!m_undo.atSavePoint());
    applied(result);
}

void MapDocument::startFresh()
{
    // The flag is set directly instead of through showModified, so no listener hears about a load.
    m_modified = false;
    m_undo.reset();
    m_undo.markSaved();
}

void MapDocument::setModified(bool modified)
{
    // Once a change has no step of its own, undoing back to the save point can no longer bring
    // back the saved map, so the save point is dropped before the flag is raised.
    if (modified)
        m_undo.loseSavePoint();
    showModified(modified);
}

void MapDocument::markSaved()
{
    m_undo.markSaved();
    showModified(false);
}

void MapDocument::showModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    if (m_onModified)
        m_onModified(modified);
}

void MapDocument::applied(const MapUndoRing::Applied& applied)
{
    if (!m_onChange)
        return;
    MapChange change;
    // A resize wins over tiles, and tiles win over entities: an Applied record with both resized
    // and tiles set reports Resized, so the view redraws every cell.
    change.what = applied.resized ? MapChange::What::Resized
                  : applied.tiles ? MapChange::What::Cells
                                  : MapChange::What::Entities;
    if (change.what == MapChange::What::Cells)
        change.cells = applied.changed;
    m_onChange(change);
}

void MapDocument::cellsChanged(const std::vector<uint32_t>& cells)
{
    if (!m_onChange)
        return;
    m_onChange(MapChange{MapChange::What::Cells, cells});
}

}   // namespace tolva::mapedit
