// The map editor's commands that act on the map as a whole or leave the editor: the
// context menu over the view, shift, mirror, map properties with resizing, the map's
// script, starting the game at a tile and setting the mod's start location.
#include "mapedit/TolvaMapEditDlg.h"

#include "widgets/InputBoxDlg.h"
#include "widgets/MainWindowLink.h"
#include "widgets/ResizeDlg.h"
#include "mapedit/TolvaMapPropertiesDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/MirrorMapDlg.h"
#include "mapedit/TileSelectDlg.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/proc.h"
#include "model/ModFile.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "script/ScriptEditorDlg.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

using namespace tolva;
using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
constexpr const char* kGameProgram = "Merrowin.exe";

// The context menu comes once the right button is released over the view, after the
// view's own handling of the release (which sets the hovered tile).
class ContextMenuTrigger final : public QObject {
public:
    ContextMenuTrigger(QObject* editor, QWidget* view, std::function<void(QPoint)> open)
        : QObject(view), m_editor(editor), m_open(std::move(open))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        const QPoint screenPoint = mouse->globalPosition().toPoint();
        // Queued on the editor: the call is dropped with it.
        QTimer::singleShot(0, m_editor, [open = m_open, screenPoint] { open(screenPoint); });
        return false;
    }

private:
    QObject* m_editor;
    std::function<void(QPoint)> m_open;
};

bool sameCells(const TolvaMap& map, const std::vector<uint16_t>& tiles, const std::vector<uint16_t>& zones,
               const std::vector<MapEntity>& entities)
{
    if (map.tileLayer != tiles || map.zoneLayer != zones || map.entities.size() != entities.size())
        return false;
    for (size_t i = 0; i < entities.size(); ++i)
        if (map.entities[i].x != entities[i].x || map.entities[i].y != entities[i].y)
            return false;
    return true;
}
} // namespace

void TolvaMapEditDlg::installMapCommands()
{
    view()->installEventFilter(
        new ContextMenuTrigger(this, view(), [this](QPoint screenPoint) { OnContextMenu(screenPoint); }));
}

ScriptEditorDlg& TolvaMapEditDlg::scriptEditor()
{
    if (!m_ScriptEditor) {
        m_ScriptEditor = std::make_unique<ScriptEditorDlg>();
        m_ScriptEditor->hide();
    }
    return *m_ScriptEditor;
}

bool TolvaMapEditDlg::MaybeSaveScript() { return !m_ScriptEditor || m_ScriptEditor->MaybeSaveChanges(); }

void TolvaMapEditDlg::CloseOwnWindows()
{
    if (m_TilesetPicker)
        m_TilesetPicker->hide();
    if (m_ScriptEditor)
        m_ScriptEditor->hide();
    // A zone rename still asked about this map has nothing to rename once the tab goes.
    InputBoxDlg::CloseBoxesOf(this);
}

void TolvaMapEditDlg::OnContextMenu(QPoint screenPoint)
{
    if (!m_Loaded || editMode() != EditMode::Entities)
        return;
    if (!view()->rect().contains(view()->mapFromGlobal(screenPoint)))
        return;
    // Menu 145: its second pop-up with an entity selected, else its third.
    const bool selected = m_Document.selectedEntity() >= 0 && m_Document.selectedEntity() < m_Document.map().entityCount;
    const QList<QAction*> popups = m_ContextMenu->actions();
    QMenu* popup = popups.value(selected ? 1 : 2) ? popups.value(selected ? 1 : 2)->menu() : nullptr;
    if (!popup)
        return;
    QAction* chosen = ui::host().popupMenu(*popup, screenPoint + QPoint(1, 0));
    if (!chosen)
        return;
    bool ok = false;
    const int id = chosen->objectName().mid(2).toInt(&ok);
    if (ok)
        OnCommand(id);
}

void TolvaMapEditDlg::OnShiftMap()
{
    if (!m_Loaded)
        return;
    ResizeDlg dialog(this);
    dialog.m_Caption = "Shift Map";
    dialog.m_Label1 = "X Shift";
    dialog.m_Label2 = "Y Shift";
    dialog.m_Value1 = 0;
    dialog.m_Value2 = 0;
    dialog.m_Check1Text = "Wrap?";
    dialog.m_Check1 = false;
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;
    m_Document.map().shift(dialog.m_Value1, dialog.m_Value2, dialog.m_Check1);
    forgetUndoSteps();
    Redraw(true);
    SetModified(true);
}

void TolvaMapEditDlg::OnMirrorMap()
{
    if (!m_Loaded)
        return;
    MirrorMapDlg dialog(this);
    dialog.m_Title = "Mirror Map";
    dialog.m_Label = "Mirror X Pos";
    dialog.m_Center = m_Document.map().width / 2;
    dialog.m_MirrorEntities = false;
    if (ui::host().execDialog(dialog) != QDialog::Accepted) {
        console::printf("did not mirror!!\r\n");
        return;
    }
    console::printf("mirror!!\r\n");
    const std::vector<uint16_t> tiles = m_Document.map().tileLayer, zones = m_Document.map().zoneLayer;
    const std::vector<MapEntity> entities = m_Document.map().entities;
    m_Document.map().mirror(dialog.m_Center, dialog.m_MirrorEntities);
    // A column the map refuses (an empty field reads as 0) leaves the map as it was: then
    // there is nothing to redraw or to save.
    if (sameCells(m_Document.map(), tiles, zones, entities))
        return;
    forgetUndoSteps();
    Redraw(true);
    SetModified(true);
}

void TolvaMapEditDlg::OnMapProperties()
{
    if (!m_Loaded)
        return;
    const std::string nameBefore = m_Document.map().loadedName;
    const StageRecord recordBefore = m_Document.map().info;
    const int entry = m_Document.OwnMapEntry();
    TolvaMapPropertiesDlg dialog(this);
    dialog.m_pStageRecord = &m_Document.map().info;
    dialog.m_OriginalName = m_Document.map().loadedName;
    dialog.m_Width = m_Document.map().width;
    dialog.m_Height = m_Document.map().height;
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;

    // A new tileset re-checks the tiles against its count as it loads (with a warning).
    if (dialog.m_ImagesChanged)
        ReloadTilesetAndLayers();
    bool sizeRefused = false;
    if ((dialog.m_Width != m_Document.map().width || dialog.m_Height != m_Document.map().height) && dialog.m_Width > 0 &&
        dialog.m_Height > 0) {
        if (!TolvaMap::sizeFits(dialog.m_Width, dialog.m_Height)) {
            sizeRefused = true;
            // Refused before anything is touched: no undo step, and the size alone does not
            // make the map modified.
            ui::messageBox(this,
                           QStringLiteral("A map of %1 x %2 tiles is too large: its layer pictures would exceed the "
                                          "largest picture the editor can draw. The map keeps its size.")
                               .arg(dialog.m_Width)
                               .arg(dialog.m_Height),
                           QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
        } else {
            PushUndo(true, "Map Resize");   // with the zone layer, so that undo restores it too
            if (m_Document.map().resize(dialog.m_Width, dialog.m_Height)) {
                m_Layers.recreate();
                UpdateScrollBars();
                Redraw(true);
            }
        }
    }
    if (dialog.m_Changed && !(sizeRefused && m_Document.map().info == recordBefore))
        SetModified(true);
    // The dialog has renamed the map's files already.
    m_Document.map().loadedName = dialog.m_OriginalName;
    if (m_Document.map().loadedName != nameBefore && m_ScriptEditor)
        m_ScriptEditor->ScriptMoved(g_OpenMod.config.path + "/Stage/" + nameBefore + ".tsc",
                                    g_OpenMod.config.path + "/Stage/" + m_Document.map().loadedName + ".tsc");
    if (m_Document.map().loadedName != nameBefore && entry >= 0) {
        // The mod's entry must name the files as they are called now, or the mod file on
        // disk would point at files that no longer exist; the rest of the record waits for
        // the map's save.
        auto& maps = g_OpenMod.config.maps;
        StageRecord record;
        record.FromModMap(maps[size_t(entry)], g_OpenMod.config);
        std::copy(std::begin(m_Document.map().info.file), std::end(m_Document.map().info.file), std::begin(record.file));
        // A mod opened in its release form writes that form: the message names the file.
        if (!StoreMapRecordAndSave(record, entry))
            ui::messageBox(this,
                           QStringLiteral("Could not write to '%1'.\n\n%2")
                               .arg(QString::fromLatin1(tolva::model::ModSaveFileName(g_OpenMod.config, false)),
                                    text::fromPath(tolva::model::ModSaveFailureReason(g_OpenMod.config, false))),
                           QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
        m_Document.setMapIndex(entry);
        if (g_MainDlg) {
            g_MainDlg->rewriteMapListLine(entry);
            g_MainDlg->setModModified(true);
            g_MainDlg->mapEntryChanged(nameBefore, entry);
        }
    }
    // The title and the tab name the map as the dialog left it (its caption, its new name).
    if (m_pTabManager) {
        m_pTabManager->RefreshTabTitle(this);
        if (m_pTabManager->currentEditor() == this)
            setTitle();
    } else {
        setTitle();
    }
    loadSpriteSheets();
}

namespace {
template <class T>
void takeIfChanged(T& mine, const T& before, const T& after)
{
    if constexpr (std::is_array_v<T>) {
        if (std::memcmp(before, after, sizeof after) != 0)
            std::memcpy(mine, after, sizeof after);
    } else if (before != after) {
        mine = after;
    }
}

// The editor's record with the fields in which the entry went from before to after.
StageRecord mergeEntryChange(const StageRecord& mine, const StageRecord& before, const StageRecord& after)
{
    StageRecord merged = mine;
    takeIfChanged(merged.tileset, before.tileset, after.tileset);
    takeIfChanged(merged.file, before.file, after.file);
    takeIfChanged(merged.scrollType, before.scrollType, after.scrollType);
    takeIfChanged(merged.background, before.background, after.background);
    takeIfChanged(merged.spritesheet1, before.spritesheet1, after.spritesheet1);
    takeIfChanged(merged.spritesheet2, before.spritesheet2, after.spritesheet2);
    takeIfChanged(merged.bossFightId, before.bossFightId, after.bossFightId);
    takeIfChanged(merged.caption, before.caption, after.caption);
    takeIfChanged(merged.area, before.area, after.area);
    takeIfChanged(merged.centerCameraX, before.centerCameraX, after.centerCameraX);
    takeIfChanged(merged.centerCameraY, before.centerCameraY, after.centerCameraY);
    takeIfChanged(merged.sharePickups, before.sharePickups, after.sharePickups);
    merged.mapIndex = after.mapIndex;
    return merged;
}
} // namespace

void TolvaMapEditDlg::TakeEntry(const StageRecord& record, int mapIndex, const StageRecord* entryBefore)
{
    const StageRecord before = m_Document.map().info;
    const std::string nameBefore = m_Document.map().loadedName;
    m_Document.map().info = entryBefore ? mergeEntryChange(before, *entryBefore, record) : record;
    m_Document.map().loadedName =
        std::string(text::fieldText(m_Document.map().info.file, sizeof m_Document.map().info.file));
    m_Document.setMapIndex(mapIndex);
    if (m_ScriptEditor && m_Document.map().loadedName != nameBefore)
        m_ScriptEditor->ScriptMoved(g_OpenMod.config.path + "/Stage/" + nameBefore + ".tsc",
                                    g_OpenMod.config.path + "/Stage/" + m_Document.map().loadedName + ".tsc");
    const StageRecord& now = m_Document.map().info;
    auto differs = [](const char* a, const char* b, size_t n) { return strncmp(a, b, n) != 0; };
    if (differs(before.tileset, now.tileset, sizeof now.tileset) ||
        differs(before.background, now.background, sizeof now.background))
        ReloadTilesetAndLayers();
    else
        setTitle();
    if (differs(before.spritesheet1, now.spritesheet1, sizeof now.spritesheet1) ||
        differs(before.spritesheet2, now.spritesheet2, sizeof now.spritesheet2)) {
        loadSpriteSheets();
        Redraw(false);
    }
}

void TolvaMapEditDlg::OnEditMapScript()
{
    if (!m_Loaded)
        return;
    if (!fs::isSafeName(m_Document.map().loadedName)) {
        console::printf("ERROR: TolvaMapEditDlg::OnEditMapScript() - Map name \"%s\" is not a file name\r\n",
                        m_Document.map().loadedName.c_str());
        return;
    }
    ScriptEditorDlg& editor = scriptEditor();
    // A script that cannot be read has been reported; the editor keeps what it held.
    if (!editor.OpenScript(g_OpenMod.config.path + "/Stage/" + m_Document.map().loadedName + ".tsc", m_Document.OwnMapEntry()))
        return;
    QPointer<TolvaMapEditDlg> self = this;
    editor.SetOwnerMapEditor(this, [self] {
        if (self)
            self->SetModified(true);
    });
    editor.show();
    const QWidget* over = window();
    QRect frame = editor.frameGeometry();
    frame.moveCenter(over->frameGeometry().center());
    editor.move(frame.topLeft());
    editor.raise();
    editor.activateWindow();
}

void TolvaMapEditDlg::OnOpenGameHere()
{
    const QPoint hover = m_Tools->hover();
    // Until the mouse has been over the map there is no tile to start at.
    if (!m_Loaded || hover.x() < 0 || hover.y() < 0 || hover.x() >= m_Document.map().width || hover.y() >= m_Document.map().height)
        return;
    const int entry = m_Document.OwnMapEntry();
    if (entry < 0)
        return;
    // The game's folder holds the mod's folder.
    std::string folder = fs::parentFolder(g_OpenMod.config.path);
    if (folder.empty())
        folder = fs::currentFolder();
    const std::string program = fs::join(folder, kGameProgram);
    const std::vector<std::string> args = {program,
                                           "-ceditor",
                                           std::to_string(entry),
                                           std::to_string(hover.x()),
                                           std::to_string(hover.y()),
                                           "-mod",
                                           g_OpenMod.config.GetFolderName()};
    const proc::StartResult started = proc::startProgram(program, args, folder);
    if (!started.started)
        console::printf("ERROR: TolvaMapEditDlg::OnOpenGameHere() - Could not start the game: %s\r\n",
                        started.error.c_str());
}

void TolvaMapEditDlg::OnSetStartLocation()
{
    const QPoint hover = m_Tools->hover();
    // The start position is stored as two 16-bit tile numbers: only a tile of the map fits.
    if (!m_Loaded || hover.x() < 0 || hover.y() < 0 || hover.x() >= m_Document.map().width || hover.y() >= m_Document.map().height)
        return;
    const int entry = m_Document.OwnMapEntry();
    if (entry < 0)
        return;
    ModConfigResource& mod = g_OpenMod.config;
    mod.startMap = entry;
    mod.startX = uint16_t(hover.x());
    mod.startY = uint16_t(hover.y());
    if (g_MainDlg)
        g_MainDlg->setModModified(true);
}


void TolvaMapEditDlg::forgetUndoSteps()
{
    // A shift or mirror has no step of its own: an older tile step undone after it would
    // bring back the tiles from before it under the moved zones and entities.
    m_Document.forgetUndoSteps();
    UpdateUndoMenu();
}

} // namespace tolva::mapedit
