#include "mapedit/MapDocument.h"

#include <string_view>

namespace mapedit {

UndoEntityChange* MapDocument::pushUndo(bool tileSnapshot, const char* actionName)
{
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
    m_modified = false;
    m_undo.reset();
    m_undo.markSaved();
}

void MapDocument::setModified(bool modified)
{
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

} // namespace mapedit
