// The map editor's entity editing: picking, following an event, add, delete, copy and
// paste, the commit of the entity panel's fields, and the type list (the drag is
// mapedit::EntityDragTool).
#include "widgets/MainWindowLink.h"
#include "mapedit/EntityFlagDetailDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "model/EditorMod.h"
#include "model/NpcNameTable.h"
#include "mapedit/NpcPreview.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "script/ScriptEditorDlg.h"
#include "widgets/WidestText.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace tolva;
using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
constexpr int T = TolvaMap::kTileSize;

// The name table entry of an NPC type; the panel's table may be sorted, so the entry is
// looked up by its type number.
const NpcNameEntry* entryOfType(const NpcNameTable& table, int type)
{
    const int count = std::min<int>(table.count, int(table.entries.size()));
    if (type >= 0 && type < count && table.entries[size_t(type)].index == type)
        return &table.entries[size_t(type)];
    for (int i = 0; i < count; ++i)
        if (table.entries[size_t(i)].index == type)
            return &table.entries[size_t(i)];
    return nullptr;
}

// A number as the panel's decimal fields give it: leading blanks, a sign and digits; 0
// when there are none.
int leadingNumber(const QString& text)
{
    const std::string bytes = text::toBytes(text);
    return std::atoi(bytes.c_str());
}
} // namespace

void TolvaMapEditDlg::setInfoTitle(const QString& title)
{
    // The panel names its entity in the group box, an entity picked in Edit Zones too; in
    // Edit Map the box holds the tool panel and stays "Info" (an undo there shows the entity
    // in the hidden panel).
    if (editMode() == EditMode::Map)
        return;
    m_InfoGroup->setTitle(title);
}

void TolvaMapEditDlg::frameEntityCell(int index, gfx::Color colour)
{
    const MapEntity* e = m_Document.entityAt(index);
    gfx::Bitmap& picture = m_View->pictureForOverlay();
    if (!e || picture.isNull())
        return;
    const double z = screenZoom();
    const QPoint corner = m_Viewport.pictureCorner({e->x, e->y}, z);
    const int size = int(T * z);
    gfx::frameRect(picture, gfx::Rect{corner.x(), corner.y(), size, size}, colour);
    m_View->update();
}

void TolvaMapEditDlg::SelectEntity(int index)
{
    if (!m_Document.entityAt(index))
        return;
    m_Document.setSelectedEntity(index);
    m_EntityPanel->ShowEntity(m_Document.entityAt(index), index);
    Redraw(false);
}

size_t TolvaMapEditDlg::overlapMenuRoom(QPoint viewPoint)
{
    // The height of one item as the menu lays it out, measured on a probe item.
    QAction* probe = m_OverlapMenu->addAction(QStringLiteral("Entity 0 - 0"));
    const int itemHeight = std::max(1, m_OverlapMenu->actionGeometry(probe).height());
    m_OverlapMenu->clear();
    const QScreen* screen = QGuiApplication::screenAt(m_View->mapToGlobal(viewPoint));
    if (!screen)
        screen = m_View->screen();
    const int height = screen ? screen->availableGeometry().height() : 720;
    // Room for the frame and the last line that counts the rest.
    return size_t(std::max(1, height / itemHeight - 2));
}

void TolvaMapEditDlg::PickEntityAt(QPoint viewPoint)
{
    const QPoint hover = m_Tools->hover();
    std::vector<int> hits;   // every entity at the cell: no fixed limit
    for (size_t i = 0; i < m_Document.map().entities.size(); ++i)
        if (m_Document.map().entities[i].x == hover.x() && m_Document.map().entities[i].y == hover.y())
            hits.push_back(int(i));
    if (hits.size() > 1) {
        m_OverlapMenu->clear();
        // The menu lists what the screen has room for, and then says how many more share
        // the cell: a menu of every one of 65,535 entities would take seconds to build and
        // still show only a screenful.
        const size_t shown = std::min(hits.size(), overlapMenuRoom(viewPoint));
        for (size_t n = 0; n < shown; ++n) {
            const int index = hits[n];
            const MapEntity& e = m_Document.map().entities[size_t(index)];
            const NpcNameEntry* entry = entryOfType(*m_EntityPanel->m_NpcNameTable, e.type);
            QAction* a = m_OverlapMenu->addAction(QStringLiteral("Entity %1 - %2 %3")
                                                      .arg(index)
                                                      .arg(e.type)
                                                      .arg(entry ? text::fromBytes(entry->name) : QString()));
            // The action carries the index itself, so entities past 999 can be chosen too.
            a->setData(index);
        }
        if (shown < hits.size())
            m_OverlapMenu->addAction(QStringLiteral("\u2026 and %1 more").arg(hits.size() - shown))->setEnabled(false);
        QAction* chosen = ui::host().popupMenu(*m_OverlapMenu, m_View->mapToGlobal(viewPoint) + QPoint(1, 0));
        if (chosen)
            SelectEntity(chosen->data().toInt());
        return;
    }
    if (hits.empty()) {
        if (m_Document.selectedEntity() == -1)
            return;
        frameEntityCell(m_Document.selectedEntity(), gfx::rgb(0, 255, 0));
        m_Document.setSelectedEntity(-1);
        m_EntityPanel->ClearEntity();
        return;
    }
    const int hit = hits.front();
    if (hit == m_Document.selectedEntity())
        return;
    if (m_Document.selectedEntity() != -1)
        frameEntityCell(m_Document.selectedEntity(), gfx::rgb(0, 255, 0));
    m_Document.setSelectedEntity(hit);
    frameEntityCell(hit, gfx::rgb(255, 0, 0));
    m_EntityPanel->ShowEntity(m_Document.entityAt(hit), hit);
}

void TolvaMapEditDlg::OnLButtonDblClk(QPoint viewPoint)
{
    if (m_Document.selectedEntity() == -1 || editMode() != EditMode::Entities || !m_pTabManager)
        return;
    if (!m_View->rect().contains(viewPoint))
        return;
    const QPoint tile = m_Viewport.tileFloor(viewPoint);
    const int tx = tile.x(), ty = tile.y();
    if (tx < 0 || ty < 0 || tx >= m_Document.map().width || ty >= m_Document.map().height)
        return;
    const MapEntity* e = m_Document.entityAt(m_Document.selectedEntity());
    if (!e || e->x != tx || e->y != ty || e->event == 0)
        return;
    const std::string file = m_Document.map().loadedName;
    if (!fs::isSafeName(file))
        return;
    const std::string path = g_OpenMod.config.path + "/Stage/" + file + ".tsc";
    int n = -1;
    if (!m_ScriptEditor || m_ScriptEditor->scriptPath().empty()) {
        // The map's own script editor takes the script, without being shown.
        ScriptEditorDlg& own = scriptEditor();
        if (!own.OpenScript(path, m_Document.OwnMapEntry()))
            return;
        QPointer<TolvaMapEditDlg> self = this;
        own.SetOwnerMapEditor(this, [self] {
            if (self)
                self->SetModified(true);
        });
        n = own.FindTransferMapInText(e->event);
    } else if (m_ScriptEditor->scriptPath() == path) {
        // The script as its editor holds it now, unsaved edits included.
        n = m_ScriptEditor->FindTransferMapInText(e->event);
    } else {
        // Its editor holds another file: the map's script is read from disk.
        ScriptEditorDlg script;
        if (!script.OpenScript(path, m_Document.OwnMapEntry()))
            return;
        n = script.FindTransferMap(e->event);
    }
    const auto& maps = g_OpenMod.config.maps;
    if (n < 0 || size_t(n) >= maps.size())
        return;
    const QString text = QStringLiteral("This entity's event loads stage \"%1 [%2]\".\nDo you want to open this stage "
                                        "in the editor?")
                             .arg(text::fromBytes(maps[size_t(n)].caption), text::fromBytes(maps[size_t(n)].file));
    if (ui::messageBox(this, text, QStringLiteral("Open Map?"), ui::Buttons::YesNo, ui::Icon::Question) !=
        ui::Answer::Yes)
        return;
    if (g_MainDlg)
        g_MainDlg->openMapTab(n);
    else
        m_pTabManager->OpenMap(n);
}

void TolvaMapEditDlg::refuseFullMap()
{
    // Refused before anything changes: the map stays as it is, and unmodified.
    ui::messageBox(this,
                   QStringLiteral("This map holds %1 entities, the most a map can hold. No entity was added.")
                       .arg(TolvaMap::kMaxEntities),
                   QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
}

void TolvaMapEditDlg::OnAddEntity()
{
    const QPoint hover = m_Tools->hover();
    const bool onMap = hover.x() >= 0 && hover.y() >= 0 && hover.x() < m_Document.map().width && hover.y() < m_Document.map().height;
    if (onMap && int(m_Document.map().entities.size()) >= TolvaMap::kMaxEntities)
        return refuseFullMap();
    const int index = m_Document.map().addEntityAt(hover.x(), hover.y(), 0, 0, 0, 0);
    m_Document.setSelectedEntity(index);
    m_EntityPanel->ShowEntity(m_Document.entityAt(index), index);
    if (index != -1)
        recordEntityStep("Add Entity", UNDO_ENTITY_ADDED, int(m_Document.map().entities.size()) - 1,
                         m_Document.map().entities[size_t(index)]);
    MarkModifiedByStep();
    Redraw(false);
}

void TolvaMapEditDlg::OnDeleteEntity()
{
    const MapEntity* e = m_Document.entityAt(m_Document.selectedEntity());
    if (!e)
        return;
    PropertyList rows = m_Document.map().properties.rowsOf(m_Document.selectedEntity());
    recordEntityStep("Delete Entity", UNDO_ENTITY_DELETED, m_Document.selectedEntity(), *e, std::move(rows));
    m_Document.map().deleteEntity(m_Document.selectedEntity());
    m_Document.setSelectedEntity(-1);
    m_EntityPanel->ClearEntity();
    MarkModifiedByStep();
    Redraw(false);
}

void TolvaMapEditDlg::OnCopyEntity()
{
    const MapEntity* e = m_Document.entityAt(m_Document.selectedEntity());
    if (!e)
        return;
    m_Document.setCopiedEntity(*e);
    m_Document.setCopiedProperties(m_Document.map().properties.rowsOf(m_Document.selectedEntity()));
}

void TolvaMapEditDlg::OnPasteEntity()
{
    const QPoint hover = m_Tools->hover();
    if (m_Document.map().width <= 0 || m_Document.map().height <= 0)
        return;
    // A paste never leaves the map: off it, the entity lands on the nearest cell inside.
    if (int(m_Document.map().entities.size()) >= TolvaMap::kMaxEntities)
        return refuseFullMap();
    MapEntity pasted = m_Document.copiedEntity();
    pasted.x = uint16_t(std::clamp(hover.x(), 0, m_Document.map().width - 1));
    pasted.y = uint16_t(std::clamp(hover.y(), 0, m_Document.map().height - 1));
    m_Document.setCopiedEntity(pasted);
    const int index = m_Document.map().appendEntity(m_Document.copiedEntity());
    if (index < 0)
        return;   // the map holds the most entities a map holds
    m_Document.setSelectedEntity(index);
    m_EntityPanel->ShowEntity(m_Document.entityAt(index), index);
    m_Document.map().properties.appendRows(m_Document.copiedProperties(), index);
    recordEntityStep("Paste Entity", UNDO_ENTITY_ADDED, int(m_Document.map().entities.size()) - 1,
                     m_Document.map().entities[size_t(index)]);
    MarkModifiedByStep();
    Redraw(false);
}

void TolvaMapEditDlg::CommitEntityField()
{
    TolvaMapInfoDlg& panel = *m_EntityPanel;
    if (panel.m_EntityIndex < 0 || panel.m_EntityIndex >= int(m_Document.map().entities.size()))
        return;
    MapEntity& e = m_Document.map().entities[size_t(panel.m_EntityIndex)];
    // The steps name the entity the fields were written into: a commit made as the panel
    // leaves its entity (another one clicked) comes after the selection moved on.
    const int index = panel.m_EntityIndex;
    if (panel.m_EntityType != e.type) {
        recordEntityStep("Change Entity Type", UNDO_ENTITY_TYPE, index, e);
        e.type = uint16_t(panel.m_EntityType);
        MarkModifiedByStep();
    }
    // Event numbers are 0..9999 wherever the user types them.
    const int event = std::clamp(leadingNumber(panel.eventField()->text()), 0, 9999);
    if (event != e.event) {
        recordEntityStep("Change Entity Event", UNDO_ENTITY_EVENT, index, e);
        e.event = uint16_t(event);
        MarkModifiedByStep();
    }
    const uint16_t flagId = uint16_t(leadingNumber(panel.flagIdField()->text()));
    if (flagId != e.flagId) {
        recordEntityStep("Change Entity Flag ID", UNDO_ENTITY_FLAG_ID, index, e);
        e.flagId = flagId;
        MarkModifiedByStep();
    }
    // A flags text without a number leaves the flags as they are.
    uint32_t flags = e.flags;
    EntityFlagDetailDlg::parseHex(panel.flagsField()->text(), flags);
    if (flags != e.flags) {
        recordEntityStep("Change Entity Flags", UNDO_ENTITY_FLAGS, index, e);
        e.flags = flags;
        MarkModifiedByStep();
    }
}

void TolvaMapEditDlg::OnSortEntities(int mode)
{
    m_SortMode = std::clamp(mode, 0, 2);
    m_actions[ID_SORT_CATEGORY + m_SortMode]->setChecked(true);
    TolvaMapInfoDlg& panel = *m_EntityPanel;
    panel.m_TypeListFilled = true;
    NpcNameTable& table = *panel.m_NpcNameTable;
    table.LoadNpcTable("");
    auto& entries = table.entries;
    const int count = std::min<int>(table.count, int(entries.size()));
    auto less = [this](const NpcNameEntry& a, const NpcNameEntry& b) {
        switch (m_SortMode) {
        case 0: return a.category < b.category;
        case 1: return a.name < b.name;
        default: return a.index < b.index;
        }
    };
    // An exchange sort: stable, one pass per NPC type.
    const int passes = int(g_OpenMod.config.npcs.size());
    for (int pass = 0; pass < passes; ++pass) {
        bool exchanged = false;
        for (int j = 0; j + 1 < count; ++j)
            if (less(entries[size_t(j) + 1], entries[size_t(j)])) {
                std::swap(entries[size_t(j)], entries[size_t(j) + 1]);
                exchanged = true;
            }
        if (!exchanged)
            break;   // later passes would exchange nothing
    }
    FillTypeCombo();
}

void TolvaMapEditDlg::FillTypeCombo()
{
    TolvaMapInfoDlg& panel = *m_EntityPanel;
    QComboBox* list = panel.typeList();
    const NpcNameTable& table = *panel.m_NpcNameTable;
    list->clear();
    std::string category;
    QStringList types;
    const int count = std::min<int>(table.count, int(table.entries.size()));
    for (int i = 0; i < count; ++i) {
        const NpcNameEntry& e = table.entries[size_t(i)];
        if (m_SortMode == 0 && e.category != category) {
            category = e.category;
            list->addItem(QStringLiteral("****** %1 ******************************").arg(text::fromBytes(category)));
        }
        types << QStringLiteral("%1 - %2").arg(e.index).arg(text::fromBytes(e.name));
        list->addItem(types.back());
    }
    // The box shows an entity's type, never a header line for long (leaving the box
    // selects the type again): it has room for the longest type and the column widens to it.
    setTypeListRoom(WidthForWidest(list, types));
    panel.m_TypeListFilled = true;
    panel.selectTypeEntry(panel.m_EntityType);
}

void TolvaMapEditDlg::recordEntityStep(const char* name, int kind, int index, const MapEntity& before,
                                       PropertyList properties)
{
    UndoEntityChange* change = PushUndo(false, name);
    if (!change)
        return;
    change->entity = before;
    change->index = index;
    change->kind = uint8_t(kind);
    // A deleted entity's rows come back with it when the delete is undone.
    change->properties = std::move(properties);
}

void TolvaMapEditDlg::ShowSelectedEntityInPanel()
{
    m_EntityPanel->ShowEntity(m_Document.entityAt(m_Document.selectedEntity()),
                              m_Document.entityAt(m_Document.selectedEntity()) ? m_Document.selectedEntity() : -1);
}

} // namespace tolva::mapedit
