#pragma once
// The window in which one map of the open mod is edited: the view with its scroll bars,
// the edit modes, the view check boxes, the window menu (Map, Edit, Entities, Zoom) and
// the shortcuts, loading and saving. One lives in each tab of the map tab window.
//
// The map with its undo history, modified flag and selection is the window's MapDocument,
// and where the view looks is its MapViewport; the window keeps the controls in step with
// both (the tab's "*" with the flag, the scroll bars with the viewport).
//
// The tool panel, zone panel and tileset picker come with the tile and zone tools
// (MapTools.cpp); the entity panel's place stays empty until entity editing fills it. The
// tools themselves and the loop that drives them from the view's mouse events are
// mapedit::MapToolLoop; the window is their mapedit::MapToolContext. The live NPC preview is
// mapedit::MapPreviewTick, to which the window is a mapedit::MapPreviewContext.
//
// The controls are placed by layouts: the column of mode buttons, view boxes and the panel
// place as wide as they need (at least kViewLeft), the view with its scroll bars the rest.
#include "mapedit/MapDocument.h"
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapPreviewTick.h"
#include "mapedit/MapToolLoop.h"
#include "mapedit/MapView.h"
#include "mapedit/MapViewport.h"
#include "model/MapUndo.h"
#include "model/ModConfigResource.h"
#include "model/TolvaMap.h"
#include "platform/gfx.h"
#include "widgets/OpeningClick.h"

#include <QDialog>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QRadioButton;
class QScrollBar;
class QSpacerItem;
namespace tolva::model {
class NpcNameTable;
}
namespace tolva::script {
class ScriptEditorDlg;
}

namespace tolva::mapedit {

class MapTabManager;
class TolvaMapInfoDlg;
class TileSelectDlg;
class TolvaMapToolPanel;
class TolvaMapZoneInfo;

enum ControlId : int {
    IDC_MODE_ENTITIES = 2000, IDC_MODE_MAP = 2001, IDC_MODE_ZONES = 2002,
    IDC_SHOW_FRONT = 1051, IDC_SHOW_BACK = 1052, IDC_SHOW_BACKGROUND = 1053, IDC_SHOW_TILE_TYPES = 1083,
    IDC_SHOW_ENTITIES = 1054, IDC_SHOW_ENTITY_TEXT = 1058, IDC_SHOW_SPRITES = 1055, IDC_SHOW_GRID = 1082,
    IDC_VIEW = 1199, IDC_HSCROLL = 1047, IDC_VSCROLL = 1048, IDC_INFO_GROUP = 1120, IDC_PANEL_PLACE = 1089,
    IDC_PICKER_PLACE = 1131,
};
enum CommandId : int {
    ID_MAP_MIRROR = 32915, ID_MAP_SHIFT = 32848, ID_MAP_EDIT_SCRIPT = 32856, ID_MAP_PROPERTIES = 32857,
    ID_MAP_SAVE = 32858, ID_MAP_CLOSE_TAB = 32906, ID_TAB_CLOSE_TAB = 32905,
    ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644,
    ID_SORT_CATEGORY = 32882, ID_SORT_NAME = 32883, ID_SORT_ID = 32884, ID_ENTITIES_DELETE_ALL = 32885,
    ID_ZOOM_HALF = 32855, ID_ZOOM_1 = 32851, ID_ZOOM_2 = 32852, ID_ZOOM_3 = 32853, ID_ZOOM_4 = 32854,
    ID_SET_START_LOCATION = 32875, ID_ADD_ENTITY = 32815, ID_DELETE_ENTITY = 32816, ID_COPY_ENTITY = 32817,
    ID_PASTE_ENTITY = 32818, ID_OPEN_GAME_HERE = 32909, ID_OPEN_GAME_HERE_NO_ENTITY = 32910,
};
enum class EditMode { Entities, Map, Zones };

class TolvaMapEditDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TolvaMapEditDlg(QWidget* parent = nullptr);
    ~TolvaMapEditDlg() override;

    // The least width of the column of mode buttons, view boxes and panels left of the
    // view: the view's left edge while the column needs no more.
    static constexpr int kViewLeft = 180;

    // Loads the map of the record; false (after an error box) when the map cannot be
    // loaded. Called once, right after creation.
    bool LoadMap(const model::StageRecord& record, int mapIndex);
    // Writes the map when it has unsaved changes; false when a write failed (the changes
    // then stay marked unsaved).
    bool SaveMap();
    // Marks the map modified by a change no undo step takes back (an undo can then no longer
    // bring back the saved state), or clears the mark.
    void SetModified(bool modified);
    // Composes the view again; with rebuild every layer is drawn afresh.
    void Redraw(bool rebuild);
    // "Kestrune Multiplayer Map Editor - <caption> (<file>)", the title of the window showing it.
    QString WindowTitle() const;
    // The window holding the editor moved, its inside now at windowPos (screen): the picker
    // moves along.
    void OnMove(QPoint windowPos);
    // Moves the tileset picker to that screen place, kept on the screen and off menu bars.
    void movePicker(QPoint topLeft);
    // Shows the tileset picker, over its place marker the first time.
    void ShowPicker();
    bool pickerPlaced() const { return m_pickerPlaced; }
    // The save question of a closing editor; false when the editor stays open.
    bool OnClose();

    void UpdateScrollBars();
    // A new zoom from the menu, the wheel or another tab: the scroll bars follow it (the
    // position is kept inside their new range) and the view is composed again.
    void SetZoom(double zoom);
    void OnHScroll(mapedit::ScrollCode code, int thumb = 0);
    void OnVScroll(mapedit::ScrollCode code, int thumb = 0);
    // One wheel notch (delta > 0 away from the user) at a point of the view.
    void OnMouseWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint viewPoint);

    // --- The view's mouse, handed to the tools (MapTools.cpp); points in view coordinates ---
    void OnMouseMove(Qt::MouseButtons buttons, QPoint point);
    void OnLButtonDown(Qt::MouseButtons buttons, QPoint point);
    void OnLButtonUp(Qt::MouseButtons buttons, QPoint point);
    void OnRButtonDown(Qt::MouseButtons buttons, QPoint point);
    void OnRButtonUp(Qt::MouseButtons buttons, QPoint point);
    mapedit::MapToolLoop& tools() { return *m_Tools; }
    const mapedit::MapToolLoop& tools() const { return *m_Tools; }

    // --- Undo and redo ---
    // Pushes a step: a tile snapshot taken now, or an entity change returned for the caller
    // to fill at once.
    model::UndoEntityChange* PushUndo(bool tileSnapshot, const char* actionName);
    // A command of the window's menus, shortcuts and controls.
    void OnCommand(int id);

    // The live NPC preview of this map (it reaches the window through MapPreviewContext).
    mapedit::MapPreviewTick& previewTick() { return *m_PreviewTick; }
    // The map commands (MapCommands.cpp) the tab window and the main window use.
    // The main window stored new properties into this map's entry (mapIndex): the editor
    // takes its name (the files were renamed already), caption and pictures; the tiles and
    // entities stay as edited. With entryBefore (the entry as it was before that change)
    // only the fields that change altered are taken, so that the editor's own unsaved
    // record edits of the other fields stay.
    void TakeEntry(const model::StageRecord& record, int mapIndex, const model::StageRecord* entryBefore = nullptr);
    // The map's own script editor window, made hidden on first use.
    tolva::script::ScriptEditorDlg& scriptEditor();
    // Its save question when it holds unsaved text; false when the user cancels or the
    // save fails.
    bool MaybeSaveScript();
    // The picker and the map's script editor go out of sight with the closing tab.
    void CloseOwnWindows();

    mapedit::EditMode editMode() const;
    bool isChecked(int id) const;
    void setChecked(int id, bool checked);   // the box only: no redraw
    void setModeButton(mapedit::EditMode mode);   // the button only: no panel switch

    // The menus the tab window shows while this editor is current.
    const std::vector<QMenu*>& windowMenus() const { return m_WindowMenu; }
    QAction* Action(int id) const;
    mapedit::MapViewWidget* view() const { return m_View; }
    mapedit::MapLayerStore& layers() { return m_Layers; }
    tolva::gfx::Bitmap& npcScratch() { return m_NpcScratch; }
    mapedit::MapViewState viewState() const;
    // Screen dots per map dot in the view's picture (the zoom on a screen of one dot per
    // logical dot).
    double screenZoom() const;
    // The view's size in dots.
    QSize viewSize() const;

    // The map, its undo history, the modified flag and the selection.
    mapedit::MapDocument& document() { return m_Document; }
    const mapedit::MapDocument& document() const { return m_Document; }
    // Zoom, scroll and the view's size, and where view points lie on the map.
    mapedit::MapViewport& viewport() { return m_Viewport; }
    const mapedit::MapViewport& viewport() const { return m_Viewport; }
    // The entity names of the open mod, as the view and the panel show them.
    model::NpcNameTable* npcNames() const { return m_NpcNameTable.get(); }
    TolvaMapToolPanel* toolPanel() const { return m_ToolPanel; }
    TolvaMapInfoDlg* entityPanel() const { return m_EntityPanel; }
    TolvaMapZoneInfo* zonePanel() const { return m_ZonePanel; }
    TileSelectDlg* tilesetPicker() const { return m_TilesetPicker; }
    // The tab window holding the editor (null while it stands alone) sets itself.
    void setTabManager(MapTabManager* tabs) { m_pTabManager = tabs; }
    // How the entity type list is sorted: 0 Category, 1 Name, 2 ID number.
    int sortMode() const { return m_SortMode; }

    // --- Entity editing ---
    // Follows the selected entity's event to the map it transfers to.
    void OnLButtonDblClk(QPoint viewPoint);
    // 0 Category, 1 Name, 2 ID number.
    void OnSortEntities(int mode);
    // Writes the entity panel's fields that differ into the shown entity, one undo step each.
    void CommitEntityField();
    void setInfoTitle(const QString& title);
    QMenu* overlapMenu() const { return m_OverlapMenu; }

public slots:
    void accept() override;   // Enter does nothing
    void reject() override;   // Escape: nothing once a map is loaded

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The view again after a scroll: where the view can, the dots still shown move and only
    // the strip the scroll uncovers is composed and painted; elsewhere Redraw(false).
    void RedrawScrolled();
    // After the map's tileset or background changed: new pictures, scroll at 0, 0.
    void ReloadTilesetAndLayers();
    // Layers 1 to 4 of one cell drawn again after an edit of that cell, then a compose.
    void RedrawCell(int x, int y);
    // Where the inside of the window holding the editor is on the screen.
    QPoint holderPlace() const;
    // The tile under a view point (cut towards zero) and whether the point counts: inside
    // the view and on the map.
    QPoint TileAt(QPoint point) const;
    bool PointCounts(QPoint point) const;
    bool CanUndo() const { return m_Document.canUndo(); }
    bool CanRedo() const { return m_Document.canRedo(); }
    void Undo();
    void Redo();
    void UpdateUndoMenu();
    // The map commands (MapCommands.cpp). The context menu opens for a right button
    // released at a screen point over the view, in Edit Entities mode only.
    void OnContextMenu(QPoint screenPoint);
    void OnShiftMap();
    void OnMirrorMap();
    void OnMapProperties();
    void OnEditMapScript();
    void OnOpenGameHere();
    void OnSetStartLocation();
    // The view's state as its picture is composed: in the screen's own dots, so its zoom is
    // the screen dots per map dot.
    mapedit::MapViewState composeState() const;
    // --- Entity editing ---
    // A click on the hovered cell: selects the entity there, or asks which of several.
    void PickEntityAt(QPoint viewPoint);
    void OnAddEntity();
    // The box that says an entity was not added to a map that holds the most it can.
    void refuseFullMap();
    // How many entities the overlap menu opened at the point lists (what the screen holds).
    size_t overlapMenuRoom(QPoint viewPoint);
    void OnDeleteEntity();
    void OnCopyEntity();
    void OnPasteEntity();
    // The entity shown by the popup's choice, the panel and the view.
    void SelectEntity(int index);
    void FillTypeCombo();
    // The panel shows m_SelectedEntity (cleared for none), as after an undo or redo.
    void ShowSelectedEntityInPanel();

    void UpdateZoomMenuChecks();
    void buildControls();
    void buildMenus();
    void installMapCommands();
    // Empties the undo history after a change that has no step of its own.
    void forgetUndoSteps();
    // Marks the map modified by a change that the step just pushed takes back, so that
    // undoing it brings back the saved state.
    void MarkModifiedByStep();
    // The document's news: the tab's "*" follows the modified flag, and the view draws
    // again what an undo, a redo or a tool changed.
    void onModifiedChanged();
    void onMapChanged(const mapedit::MapChange& change);
    // Lays the controls out at once (also while hidden), then followViewSize.
    void applyLayout();
    // The viewport told the view's size when it changed; a loaded map's bars and picture
    // follow it.
    void followViewSize();
    // The column keeps room for the entity type list's longest type (width dots).
    void setTypeListRoom(int width);
    // The map's two NPC sheets from the mod's "Npc" folder (an unsafe name leaves one empty).
    void loadSpriteSheets();
    // What the map's load left out, a line for each file it could not take.
    QString droppedPartsText() const;
    void OnInitDialog();
    void OnModeEntities();
    void OnModeMap();
    void OnModeZones();
    void setZoomFromMenu(double zoom);
    void setTitle();
    void drawHoverFrame();
    void frameEntityCell(int index, tolva::gfx::Color colour);
    void recordEntityStep(const char* name, int kind, int index, const model::MapEntity& before,
                          model::PropertyList properties = {});
    void buildToolWindows();
    void placePicker();
    // Layers 1 to 4 of the listed cells drawn again, then one compose.
    void redrawCells(const std::vector<uint32_t>& cells);
    void setEditorTitle(const QString& title);
    // The tileset selection as the tools use it: first tile, size, tileset columns.
    mapedit::TileSelection selection() const;
    // The title, cursor, focus and hover frame after the pointer moved to the view point.
    void followPointer(QPoint viewPoint);

    // The document comes before the layer store, which draws its map.
    mapedit::MapDocument m_Document;
    mapedit::MapViewport m_Viewport;
    mapedit::MapLayerStore m_Layers;
    std::unique_ptr<model::NpcNameTable> m_NpcNameTable;
    TolvaMapToolPanel* m_ToolPanel = nullptr;
    TolvaMapInfoDlg* m_EntityPanel = nullptr;
    TolvaMapZoneInfo* m_ZonePanel = nullptr;
    TileSelectDlg* m_TilesetPicker = nullptr;
    MapTabManager* m_pTabManager = nullptr;
    bool m_Loaded = false;
    int m_SortMode = 0;
    bool m_ViewDrawn = false;   // the picture holds a compose with no hover frame on it
    tolva::widgets::OpeningClickGuard* m_OpeningClick = nullptr;   // belongs to the view
    bool m_CancelGuard = false;
    tolva::gfx::Bitmap m_NpcScratch;
    mapedit::MapViewWidget* m_View = nullptr;
    QScrollBar* m_HScroll = nullptr;
    QScrollBar* m_VScroll = nullptr;
    QGroupBox* m_InfoGroup = nullptr;
    QSpacerItem* m_typeListRoom = nullptr;   // in the panel place: the type list's width
    QWidget* m_PanelPlace = nullptr;
    QWidget* m_PickerPlace = nullptr;
    std::map<int, QRadioButton*> m_modeButtons;
    std::map<int, QCheckBox*> m_boxes;
    std::vector<QMenu*> m_WindowMenu;
    QMenu* m_ContextMenu = nullptr;
    QMenu* m_OverlapMenu = nullptr;
    std::map<int, QAction*> m_actions;
    bool m_zoneLayerShown = false;   // the zones mode (and its panel) is up
    QRect m_hoverFrame;              // the inverted frame on the view, empty when none
    // Inverts a hover frame on the view's picture (drawn, or taken off again).
    void invertOnView(const QRect& frame);
    mapedit::MapViewState m_composedState;   // what the last compose of the view showed
    bool m_settingBars = false;
    bool m_settingButtons = false;   // buttons and boxes set by the editor itself: no command
    std::unique_ptr<tolva::script::ScriptEditorDlg> m_ScriptEditor;
    QPoint m_lastPos;          // the holding window's place when the picker was last moved
    bool m_pickerPlaced = false;
    // The window as its tools see it (MapTools.cpp), and the tools.
    class ToolContext;
    void buildTools();
    std::unique_ptr<ToolContext> m_toolContext;
    std::unique_ptr<mapedit::MapToolLoop> m_Tools;
    // The window as the preview tick sees it, and the tick.
    class PreviewContext;
    std::unique_ptr<PreviewContext> m_previewContext;
    std::unique_ptr<mapedit::MapPreviewTick> m_PreviewTick;
};

} // namespace tolva::mapedit
