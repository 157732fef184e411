#include "mapedit/TolvaMapEditDlg.h"

#include "widgets/MainWindowLink.h"
#include "mapedit/MapEditToolContext.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "mapedit/NpcPreview.h"
#include "mapedit/ScrollBarStyle.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/ToolWindowPlace.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "mapedit/TolvaMapZoneInfo.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "script/ScriptEditorDlg.h"
#include "widgets/WidgetHelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMoveEvent>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
constexpr int kStrip = 18;            // the scroll bars' strips
const QSize kMinimumSize(525, 200);

// The controls left of the view: as wide as they need, at least kViewLeft, never wider.
class ControlColumn final : public QWidget {
public:
    explicit ControlColumn(QWidget* parent) : QWidget(parent)
    {
        setMinimumWidth(TolvaMapEditDlg::kViewLeft);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return minimumSizeHint().expandedTo(minimumSize()); }
};

// The hidden marker of the tileset picker's first place; it takes no room from the view.
class PickerPlace final : public QWidget {
public:
    explicit PickerPlace(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return {260, 260}; }
};
} // namespace

TolvaMapEditDlg::TolvaMapEditDlg(QWidget* parent)
    : QDialog(parent), m_Layers(m_Document.map()), m_NpcNameTable(std::make_unique<NpcNameTable>())
{
    m_Document.setModifiedListener([this](bool) { onModifiedChanged(); });
    m_Document.setChangeListener([this](const MapChange& change) { onMapChanged(change); });
    setObjectName(QStringLiteral("id132"));
    setWindowTitle(QStringLiteral("Map Editor"));
    buildTools();
    m_previewContext = std::make_unique<PreviewContext>(*this);
    m_PreviewTick = std::make_unique<MapPreviewTick>(*m_previewContext);
    buildControls();
    buildMenus();
    installMapCommands();
    OnInitDialog();
}

TolvaMapEditDlg::~TolvaMapEditDlg() { m_PreviewTick->KillPreviewTimer(); }

// ---- The window as the preview tick sees it -----------------------------------------------

class TolvaMapEditDlg::PreviewContext final : public MapPreviewContext {
public:
    explicit PreviewContext(TolvaMapEditDlg& editor) : m_editor(editor) {}

    const TolvaMap& map() const override { return m_editor.m_Document.map(); }
    bool previewShown() const override { return m_editor.isChecked(IDC_SHOW_SPRITES) && m_editor.m_Loaded; }
    double screenZoom() const override { return m_editor.screenZoom(); }
    QSize pictureSize() const override
    {
        const gfx::Bitmap& picture = m_editor.m_View->picture();
        return {picture.width(), picture.height()};
    }
    QPoint hostScroll() const override { return m_editor.m_Viewport.hostScroll(); }
    MapViewState composeState() const override { return m_editor.composeState(); }
    MapLayerStore& layers() override { return m_editor.m_Layers; }
    const NpcNameTable* npcNames() const override { return m_editor.m_NpcNameTable.get(); }
    void drawNpcs(NpcPreview& preview, gfx::Bitmap& area, QPoint corner, double zoom, int scrollX, int scrollY,
                  const std::vector<int>& indices) override
    {
        DrawHostedNpcs(preview, m_editor, m_editor.m_NpcScratch, area, corner, zoom, scrollX, scrollY, indices);
    }
    void putOnView(const gfx::Bitmap& area, const gfx::Rect& box) override
    {
        gfx::Bitmap& picture = m_editor.m_View->pictureForOverlay();
        if (picture.isNull())
            return;
        // The hover frame is inverted on the picture: take it off, and put it back over the
        // new dots.
        const bool frameShown = !m_editor.m_ViewDrawn && !m_editor.m_hoverFrame.isEmpty();
        if (frameShown)
            m_editor.invertOnView(m_editor.m_hoverFrame);
        gfx::copyKeyed(picture, box.x, box.y, area, area.rect(), gfx::kKeyNearBlack);
        if (frameShown)
            m_editor.invertOnView(m_editor.m_hoverFrame);
        m_editor.m_View->updateDots(QRect(box.x, box.y, box.w, box.h));
    }

private:
    TolvaMapEditDlg& m_editor;
};

void TolvaMapEditDlg::buildControls()
{
    auto* column = new ControlColumn(this);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(6, 4, 4, 4);
    box->setSpacing(2);
    const std::pair<int, const char*> modes[] = {
        {IDC_MODE_ENTITIES, "Edit Entities"}, {IDC_MODE_MAP, "Edit Map"}, {IDC_MODE_ZONES, "Edit Zones"}};
    // One exclusive group: radio buttons left to themselves are exclusive among every radio
    // button below their parent, the tool and zone panels' ones too, so a click on the
    // checked mode would uncheck it.
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    for (const auto& [id, label] : modes) {
        auto* b = new QRadioButton(QString::fromLatin1(label), column);
        b->setObjectName(idName(id));
        b->setAccessibleName(b->text());
        modeGroup->addButton(b, id);
        box->addWidget(b);
        m_modeButtons[id] = b;
        const int command = id;
        // The checked state, however it came (a click, the keyboard, an accessibility
        // action, setChecked), switches the mode; the button losing its check does nothing.
        connect(b, &QRadioButton::toggled, this, [this, command](bool on) {
            if (on && !m_settingButtons)
                OnCommand(command);
        });
    }
    auto* display = new QGroupBox(QStringLiteral("Display"), column);
    display->setAccessibleName(display->title());
    auto* dl = new QVBoxLayout(display);
    dl->setContentsMargins(6, 2, 6, 2);
    dl->setSpacing(0);
    const std::pair<int, const char*> boxes[] = {
        {IDC_SHOW_FRONT, "Front Tiles"},       {IDC_SHOW_BACK, "Back Tiles"},     {IDC_SHOW_BACKGROUND, "Background"},
        {IDC_SHOW_TILE_TYPES, "Tile Types"},   {IDC_SHOW_ENTITIES, "Entities"},   {IDC_SHOW_ENTITY_TEXT, "Entity Text"},
        {IDC_SHOW_SPRITES, "Entity Sprites"}, {IDC_SHOW_GRID, "Tile Grid"}};
    for (const auto& [id, label] : boxes) {
        auto* c = new QCheckBox(QString::fromLatin1(label), display);
        c->setObjectName(idName(id));
        c->setAccessibleName(c->text());
        dl->addWidget(c);
        m_boxes[id] = c;
        const int command = id;
        connect(c, &QCheckBox::toggled, this, [this, command] {
            if (!m_settingButtons)
                OnCommand(command);
        });
    }
    box->addWidget(display);
    m_InfoGroup = new QGroupBox(QStringLiteral("Info"), column);
    m_InfoGroup->setObjectName(idName(IDC_INFO_GROUP));
    m_InfoGroup->setAccessibleName(m_InfoGroup->title());
    auto* il = new QVBoxLayout(m_InfoGroup);
    il->setContentsMargins(3, 2, 3, 4);
    m_PanelPlace = new QWidget(m_InfoGroup);
    m_PanelPlace->setObjectName(idName(IDC_PANEL_PLACE));
    il->addWidget(m_PanelPlace);
    // One layout holds the three panels; only the panel of the mode is shown, so it has
    // the whole place.
    auto* pl = new QVBoxLayout(m_PanelPlace);
    pl->setContentsMargins(0, 0, 0, 0);
    // The entity type list's room, kept in every mode so that the view does not move.
    m_typeListRoom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    pl->addItem(m_typeListRoom);
    m_EntityPanel = new TolvaMapInfoDlg(this, m_PanelPlace);
    pl->addWidget(m_EntityPanel);
    box->addWidget(m_InfoGroup, 1);
    m_PickerPlace = new PickerPlace(this);
    m_PickerPlace->setObjectName(idName(IDC_PICKER_PLACE));
    m_PickerPlace->hide();

    m_View = new MapViewWidget(this, this);
    m_View->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_OpeningClick = new OpeningClickGuard(m_View);
    m_VScroll = new QScrollBar(Qt::Vertical, this);
    m_VScroll->setObjectName(idName(IDC_VSCROLL));
    m_HScroll = new QScrollBar(Qt::Horizontal, this);
    m_HScroll->setObjectName(idName(IDC_HSCROLL));
    // Named as a picture editor's bars are.
    m_VScroll->setAccessibleName(QStringLiteral("Vertical"));
    m_HScroll->setAccessibleName(QStringLiteral("Horizontal"));
    auto* barStyle = new ScrollBarStyle;
    barStyle->setParent(this);
    m_VScroll->setStyle(barStyle);
    m_HScroll->setStyle(barStyle);
    auto hook = [this](QScrollBar* bar, bool horizontal) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, horizontal](int action) {
            if (m_settingBars)
                return;
            ScrollCode code;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
            case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
            case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
            case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
            default: return;
            }
            if (horizontal)
                OnHScroll(code, bar->sliderPosition());
            else
                OnVScroll(code, bar->sliderPosition());
            // The bar takes the position the handler chose, not its own step.
            bar->setSliderPosition(m_Viewport.scroll(horizontal ? MapViewport::Axis::X : MapViewport::Axis::Y));
        });
    };
    hook(m_HScroll, true);
    hook(m_VScroll, false);
    m_VScroll->setFixedWidth(kStrip);
    m_HScroll->setFixedHeight(kStrip);

    // Left the column of controls, as wide as they need; right the view with its bars below
    // and right of it, taking the rest. The picker's place lies over the view's top left.
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(column);
    auto* viewGrid = new QGridLayout;
    viewGrid->setContentsMargins(0, 4, 0, 0);
    viewGrid->setSpacing(0);
    viewGrid->addWidget(m_View, 0, 0);
    viewGrid->addWidget(m_VScroll, 0, 1);
    viewGrid->addWidget(m_HScroll, 1, 0);
    auto* pickerBox = new QVBoxLayout;
    pickerBox->setContentsMargins(8, 36, 0, 0);
    pickerBox->addWidget(m_PickerPlace, 0, Qt::AlignLeft | Qt::AlignTop);
    viewGrid->addLayout(pickerBox, 0, 0);
    top->addLayout(viewGrid, 1);
    resize(745, 478);
    setMinimumSize(kMinimumSize);
    applyLayout();
}

void TolvaMapEditDlg::buildMenus()
{
    auto add = [this](QMenu* menu, int id, const char* label) {
        QAction* a = menu->addAction(QString::fromLatin1(label));
        a->setObjectName(idName(id));
        m_actions[id] = a;
        const int command = id;
        connect(a, &QAction::triggered, this, [this, command] { OnCommand(command); });
        return a;
    };
    auto* map = new QMenu(QStringLiteral("Map"), this);
    add(map, ID_MAP_MIRROR, "Mirror Map");
    add(map, ID_MAP_SHIFT, "Shift Map (Ctrl+F)");
    add(map, ID_MAP_EDIT_SCRIPT, "Edit Script");
    add(map, ID_MAP_PROPERTIES, "Properties");
    add(map, ID_MAP_SAVE, "Save (Ctrl+S)");
    add(map, ID_MAP_CLOSE_TAB, "Close Tab");
    auto* edit = new QMenu(QStringLiteral("Edit"), this);
    add(edit, ID_EDIT_UNDO, "Undo (Ctrl+Z)");
    add(edit, ID_EDIT_REDO, "Redo (Ctrl+Y)");
    auto* entities = new QMenu(QStringLiteral("Entities"), this);
    QMenu* sort = entities->addMenu(QStringLiteral("Sort entities by"));
    auto* sortGroup = new QActionGroup(this);
    for (auto [id, label] : {std::pair{ID_SORT_CATEGORY, "Category"}, {ID_SORT_NAME, "Name"}, {ID_SORT_ID, "ID number"}}) {
        QAction* a = add(sort, id, label);
        a->setCheckable(true);
        sortGroup->addAction(a);
    }
    add(entities, ID_ENTITIES_DELETE_ALL, "Delete All");
    auto* zoom = new QMenu(QStringLiteral("Zoom"), this);
    for (auto [id, label] : {std::pair{ID_ZOOM_HALF, "0.5x"}, {ID_ZOOM_1, "1x"}, {ID_ZOOM_2, "2x"}, {ID_ZOOM_3, "3x"},
                             {ID_ZOOM_4, "4x"}})
        add(zoom, id, label)->setCheckable(true);
    m_WindowMenu = {map, edit, entities, zoom};
    for (QMenu* m : m_WindowMenu)
        m->setAccessibleName(m->title());

    // Context menu 145: the map commands and entity editing show its pop-ups.
    m_ContextMenu = new QMenu(this);
    auto popup = [this](const char* title, std::initializer_list<std::pair<int, const char*>> items) {
        QMenu* p = m_ContextMenu->addMenu(QString::fromLatin1(title));
        for (const auto& [id, label] : items) {
            QAction* a = p->addAction(QString::fromLatin1(label));
            a->setObjectName(idName(id));
        }
    };
    popup("Map", {{ID_MAP_SHIFT, "Shift Map (Ctrl+F)"}, {ID_SET_START_LOCATION, "Set Start Location"}});
    popup("Entity Selected", {{ID_ADD_ENTITY, "Add Entity (Insert)"}, {ID_DELETE_ENTITY, "Delete Entity (Delete)"},
                              {ID_COPY_ENTITY, "Copy Entity (Ctrl + C)"}, {ID_SET_START_LOCATION, "Set Start Location"},
                              {ID_OPEN_GAME_HERE, "Open Game Here"}});
    popup("Entity Not Selected", {{ID_ADD_ENTITY, "Add Entity (Insert)"}, {ID_PASTE_ENTITY, "Paste Entity (Ctrl+V)"},
                                  {ID_SET_START_LOCATION, "Set Start Location"},
                                  {ID_OPEN_GAME_HERE_NO_ENTITY, "Open Game Here"}});
    m_OverlapMenu = new QMenu(this);

    // Accelerator table 132: active while this editor is the shown one, in every mode.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::Key_Insert), ID_ADD_ENTITY},   {QKeySequence(Qt::Key_Delete), ID_DELETE_ENTITY},
        {QKeySequence(QStringLiteral("Ctrl+C")), ID_COPY_ENTITY}, {QKeySequence(QStringLiteral("Ctrl+V")), ID_PASTE_ENTITY},
        {QKeySequence(QStringLiteral("Ctrl+S")), ID_MAP_SAVE},    {QKeySequence(QStringLiteral("Ctrl+F")), ID_MAP_SHIFT},
        {QKeySequence(QStringLiteral("Ctrl+Z")), ID_EDIT_UNDO},   {QKeySequence(QStringLiteral("Ctrl+Y")), ID_EDIT_REDO}};
    for (const auto& [key, id] : keys) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("accel%1").arg(id));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        const int command = id;
        connect(a, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(a);
    }
}

void TolvaMapEditDlg::OnInitDialog()
{
    m_NpcScratch = gfx::Bitmap(1024, 1024, 32);
    SetModified(false);
    m_actions[ID_SORT_CATEGORY + std::clamp(m_SortMode, 0, 2)]->setChecked(true);
    m_settingButtons = true;
    for (int id : {IDC_SHOW_BACKGROUND, IDC_SHOW_BACK, IDC_SHOW_FRONT, IDC_SHOW_ENTITIES, IDC_SHOW_ENTITY_TEXT})
        m_boxes[id]->setChecked(true);
    m_modeButtons[IDC_MODE_ENTITIES]->setChecked(true);
    m_settingButtons = false;
    m_lastPos = holderPlace();
    buildToolWindows();
}

void TolvaMapEditDlg::buildToolWindows()
{
    m_TilesetPicker = new TileSelectDlg(this);
    m_TilesetPicker->setShowTileTypes(false);
    QLayout* place = m_PanelPlace->layout();
    m_ToolPanel = new TolvaMapToolPanel(this, m_PanelPlace);
    m_ToolPanel->CheckTool(Tool::Draw);
    place->addWidget(m_ToolPanel);
    m_ToolPanel->hide();   // the editor starts in Edit Entities
    m_ZonePanel = new TolvaMapZoneInfo(m_PanelPlace);
    place->addWidget(m_ZonePanel);
    m_ZonePanel->hide();
    m_ZonePanel->setMap(&m_Document.map());
    m_ZonePanel->RefreshList();
}

void TolvaMapEditDlg::placePicker()
{
    if (!m_TilesetPicker)
        return;
    // The picker is a window of its own: it starts over the hidden place marker, 16 dots up.
    const QPoint at = mapToGlobal(m_PickerPlace->geometry().topLeft()) - QPoint(0, 16);
    movePicker(at);
}

void TolvaMapEditDlg::ShowPicker()
{
    if (!m_TilesetPicker)
        return;
    // It comes up with the editor: its first place is known once the editor is laid out on
    // the screen, and a window shown before it is placed lands where the window system puts
    // it, its frame told only later.
    if (!isVisible())
        return;
    if (!m_pickerPlaced)
        placePicker();
    m_TilesetPicker->show();
}

void TolvaMapEditDlg::movePicker(QPoint topLeft)
{
    if (!m_TilesetPicker)
        return;
    placeToolWindow(m_TilesetPicker, topLeft);
    m_pickerPlaced = true;
    m_lastPos = holderPlace();
}

QPoint TolvaMapEditDlg::holderPlace() const
{
    // The inside of the holding window, not its frame: the frame's size may become known
    // only after the window is shown, which moves the frame's corner with no move at all.
    return window()->geometry().topLeft();
}

void TolvaMapEditDlg::OnMove(QPoint windowPos)
{
    // The picker moves along with the window that holds the editor.
    const QPoint delta = windowPos - m_lastPos;
    m_lastPos = windowPos;
    if (m_TilesetPicker && m_pickerPlaced && !delta.isNull())
        placeToolWindow(m_TilesetPicker, windowFrame(m_TilesetPicker).topLeft() + delta);
}

QAction* TolvaMapEditDlg::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

bool TolvaMapEditDlg::isChecked(int id) const
{
    if (auto it = m_boxes.find(id); it != m_boxes.end())
        return it->second->isChecked();
    if (auto it = m_modeButtons.find(id); it != m_modeButtons.end())
        return it->second->isChecked();
    return false;
}

void TolvaMapEditDlg::setChecked(int id, bool checked)
{
    if (auto it = m_boxes.find(id); it != m_boxes.end()) {
        const QScopedValueRollback quiet(m_settingButtons, true);
        it->second->setChecked(checked);
    }
}

EditMode TolvaMapEditDlg::editMode() const
{
    if (isChecked(IDC_MODE_MAP))
        return EditMode::Map;
    if (isChecked(IDC_MODE_ZONES))
        return EditMode::Zones;
    return EditMode::Entities;
}

void TolvaMapEditDlg::setModeButton(EditMode mode)
{
    const int id = mode == EditMode::Map ? IDC_MODE_MAP : mode == EditMode::Zones ? IDC_MODE_ZONES : IDC_MODE_ENTITIES;
    const QScopedValueRollback quiet(m_settingButtons, true);
    m_modeButtons[id]->setChecked(true);
}

MapViewState TolvaMapEditDlg::viewState() const
{
    MapViewState s;
    s.zoom = m_Viewport.zoom();
    s.scrollX = m_Viewport.scrollX();
    s.scrollY = m_Viewport.scrollY();
    s.background = isChecked(IDC_SHOW_BACKGROUND);
    s.backTiles = isChecked(IDC_SHOW_BACK);
    s.frontTiles = isChecked(IDC_SHOW_FRONT);
    s.tileTypes = isChecked(IDC_SHOW_TILE_TYPES);
    s.entities = isChecked(IDC_SHOW_ENTITIES);
    s.entityText = isChecked(IDC_SHOW_ENTITY_TEXT);
    s.entitySprites = isChecked(IDC_SHOW_SPRITES);
    s.grid = isChecked(IDC_SHOW_GRID);
    s.editZones = editMode() == EditMode::Zones;
    s.selectedEntity = m_Document.selectedEntity();
    return s;
}

double TolvaMapEditDlg::screenZoom() const { return m_Viewport.zoom() * m_View->dotsPerLogicalDot(); }

MapViewState TolvaMapEditDlg::composeState() const
{
    MapViewState s = viewState();
    s.zoom = screenZoom();
    return s;
}

QSize TolvaMapEditDlg::viewSize() const { return m_View->size(); }

QString TolvaMapEditDlg::WindowTitle() const
{
    return QStringLiteral("Kestrune Multiplayer Map Editor - %1 (%2)")
        .arg(text::fromBytes(m_Document.map().info.caption), text::fromBytes(m_Document.map().info.file));
}

void TolvaMapEditDlg::setTitle()
{
    const QString title = WindowTitle();
    if (m_pTabManager)
        m_pTabManager->setWindowTitle(title);
    else
        setWindowTitle(title);
}

bool TolvaMapEditDlg::LoadMap(const StageRecord& record, int mapIndex)
{
    m_Document.setMapIndex(mapIndex);
    m_Document.setModPath(g_OpenMod.config.path);
    const int result = m_Document.map().load(record);
    if (result != MAP_LOAD_OK && result != MAP_LOAD_TILES_CLEARED) {
        char text[256] = {};
        TolvaMap::getLoadErrorText(result, text, sizeof text);
        // A file that is there but was refused (its size, its kind, a link) is named with the
        // reason; the code's own text would send the user looking for a missing file.
        const std::string why = m_Document.map().loadRefusal().empty()
            ? std::string(text)
            : "This stage cannot be loaded: " + m_Document.map().loadRefusal() + ".";
        ui::messageBox(this,
                       QStringLiteral("Error loading map!\nError:\n\n\"%1\"\n\n(Error Code # %2)")
                           .arg(text::fromPath(why))
                           .arg(result),
                       QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::None);
        return false;
    }
    // The view's size as the layout gives it, before the map is drawn into it.
    applyLayout();
    m_Loaded = true;
    // Settings hold any number; the view offers only the ladder's steps.
    m_Viewport.setZoom(boundedZoom(g_Options.defaultZoom));
    m_Tools->cancel();
    m_Document.setSelectedEntity(-1);
    m_EntityPanel->m_TypeListFilled = false;
    m_EntityPanel->ClearEntity();
    m_CancelGuard = true;
    // The map may open under the click that asked for it.
    m_OpeningClick->disarm();
    m_Document.startFresh();
    m_actions[ID_EDIT_UNDO]->setEnabled(false);
    m_actions[ID_EDIT_REDO]->setEnabled(false);
    UpdateZoomMenuChecks();
    m_InfoGroup->setTitle(isChecked(IDC_MODE_MAP) ? QStringLiteral("Info") : QStringLiteral("Entity - "));
    setTitle();
    m_Viewport.setScroll(0, 0);
    UpdateScrollBars();
    m_Layers.recreate();
    m_ZonePanel->setEditor(this);
    m_ZonePanel->RefreshList();
    m_TilesetPicker->SetTileset(&m_Document.map().tileset);
    Redraw(true);

    // The sheets are read again from the mod's folder, whatever the map load found.
    loadSpriteSheets();
    m_NpcNameTable->Refresh();

    setModeButton(EditMode::Entities);
    if (isChecked(IDC_SHOW_ENTITIES))
        OnModeEntities();
    if (result == MAP_LOAD_TILES_CLEARED)
        SetModified(true);
    // What the load left out is said where the user looks, not only on the console.
    if (!m_Document.map().droppedParts().empty())
        ui::messageBox(this,
                       QStringLiteral("Part of this map was not loaded:\n\n%1\n\nSaving the map asks before it replaces "
                                      "what was not loaded.")
                           .arg(droppedPartsText()),
                       QStringLiteral("Warning ~ TolvaEditor 2"), ui::Buttons::Ok, ui::Icon::Warning);
    return true;
}

QString TolvaMapEditDlg::droppedPartsText() const
{
    QStringList lines;
    for (const TolvaMap::DroppedPart& part : m_Document.map().droppedParts())
        lines << text::fromBytes(part.what) + QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

void TolvaMapEditDlg::loadSpriteSheets()
{
    const std::string folder = g_OpenMod.config.path;
    const std::pair<const char*, TolvaBitMap*> sheets[] = {
        {m_Document.map().info.spritesheet1, &m_Document.map().spritesheet1},
        {m_Document.map().info.spritesheet2, &m_Document.map().spritesheet2}};
    for (const auto& [name, picture] : sheets) {
        const std::string file = std::string("Npc") + name + ".png";
        if (!fs::isSafeName(file)) {
            // A name from the mod file never leads outside the mod folder; the map still opens.
            console::printf("ERROR: TolvaMapEditDlg::LoadMap() - Sprite sheet name \"%s\" is not a file name; "
                            "the sheet stays empty\r\n", name);
            *picture = TolvaBitMap();
            ui::messageBox(this,
                           QStringLiteral("The sprite sheet name \"%1\" is not a valid file name, so the sheet is "
                                          "not loaded.").arg(text::fromBytes(name)),
                           QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Warning);
            continue;
        }
        // The sheets are the mod's: each takes its share of the mod's picture budget (the
        // sheet it replaces gives its own back first). One over what is left stays empty.
        const std::string path = folder + "/Npc/" + file;
        std::string why;
        if (!picture->Load(path, g_OpenMod.pictureBudget, &why) && !why.empty()) {
            const std::string refusal = PictureBudget::notLoadedText(path, why);
            console::printf("ERROR: TolvaMapEditDlg::LoadMap() - %s\r\n", refusal.c_str());
            ui::messageBox(this, text::fromPath(refusal), QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Warning);
        }
    }
}

void TolvaMapEditDlg::ReloadTilesetAndLayers()
{
    setTitle();
    m_Document.map().loadTilesetAndBackground();
    m_Viewport.setScroll(0, 0);
    UpdateScrollBars();
    m_Layers.recreate();
    m_TilesetPicker->SetTileset(&m_Document.map().tileset);
    Redraw(true);
}

bool TolvaMapEditDlg::SaveMap()
{
    if (!m_Document.modified())
        return true;
    // A map is written only into the mod it was loaded from.
    if (m_Document.modPath() != g_OpenMod.config.path) {
        ui::messageBox(this,
                       QStringLiteral("Error Saving map data!\n\nThe map belongs to the mod \"%1\", which is no longer open.")
                           .arg(text::fromPath(m_Document.modPath())),
                       QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::None);
        return false;
    }
    // The main window may have deleted or moved maps while this tab was open: the entry is
    // the one holding this map's file name, never a stale position.
    auto& maps = g_OpenMod.config.maps;
    const int entry = m_Document.OwnMapEntry();
    // A file the load could not take is replaced only when the user says so.
    if (entry >= 0 && !m_Document.map().droppedParts().empty()) {
        const ui::Answer answer =
            ui::messageBox(this,
                           QStringLiteral("Part of this map was not loaded:\n\n%1\n\nSaving replaces it with what the "
                                          "editor shows, and what was not loaded is lost. Save anyway?")
                               .arg(droppedPartsText()),
                           QStringLiteral("Save Map"), ui::Buttons::YesNo, ui::Icon::Warning);
        if (answer != ui::Answer::Yes)
            return false;
        m_Document.map().acceptDroppedParts();
    }
    if (entry < 0 || !m_Document.map().save(true)) {
        // The reason names the file that was not written.
        const std::string why = entry < 0 ? "The open mod has no map \"" + m_Document.map().loadedName + "\"."
                                          : m_Document.map().saveFailure();
        ui::messageBox(this, QStringLiteral("Error Saving map data!\n\n") + text::fromPath(why), QStringLiteral("Error"),
                       ui::Buttons::Ok, ui::Icon::None);
        return false;
    }
    m_Document.setMapIndex(entry);
    m_Document.map().info.ToModMap(maps[size_t(entry)], g_OpenMod.config);
    if (g_MainDlg) {
        g_MainDlg->rewriteMapListLine(entry);
        g_MainDlg->setModModified(true);
    }
    m_Document.markSaved();
    return true;
}

void TolvaMapEditDlg::SetModified(bool modified) { m_Document.setModified(modified); }

void TolvaMapEditDlg::MarkModifiedByStep() { m_Document.markModifiedByStep(); }

void TolvaMapEditDlg::onModifiedChanged()
{
    if (m_pTabManager)
        m_pTabManager->RefreshTabTitle(this);
}

bool TolvaMapEditDlg::OnClose()
{
    m_Tools->cancel();
    if (m_Document.modified()) {
        const ui::Answer a = ui::messageBox(this, QStringLiteral("Do you want to save your changes?"),
                                            windowTitle(), ui::Buttons::YesNoCancel, ui::Icon::Question);
        if (a == ui::Answer::Cancel)
            return false;
        // A failed save keeps the window and its edits.
        if (a == ui::Answer::Yes && !SaveMap())
            return false;
    }
    SetModified(false);
    m_CancelGuard = false;
    reject();
    return true;
}

void TolvaMapEditDlg::accept() {}

void TolvaMapEditDlg::reject()
{
    if (m_CancelGuard)
        return;
    m_CancelGuard = true;
    QDialog::reject();
}

void TolvaMapEditDlg::Redraw(bool rebuild)
{
    if (rebuild)
        m_Layers.rebuild();
    if (!m_Loaded)
        return;
    gfx::Bitmap& picture = m_View->pictureForCompose();
    m_composedState = viewState();
    RenderMapView(picture, m_Document.map(), m_Layers, composeState(), m_NpcNameTable.get(), this);
    m_ViewDrawn = true;
    m_hoverFrame = {};
    m_View->update();
}

void TolvaMapEditDlg::RedrawScrolled()
{
    if (!m_Loaded)
        return;
    // Only the scroll may differ from what the view shows.
    const MapViewState now = viewState();
    MapViewState shown = m_composedState;
    const int dx = now.scrollX - shown.scrollX, dy = now.scrollY - shown.scrollY;
    shown.scrollX = now.scrollX;
    shown.scrollY = now.scrollY;
    if (!m_ViewDrawn && !m_hoverFrame.isEmpty()) {
        // The hover frame comes off the picture first, and off the screen after the move.
        invertOnView(m_hoverFrame);
        m_ViewDrawn = true;
    } else {
        m_hoverFrame = {};
    }
    if (!(shown == now) || !m_View->scrollPicture(m_Document.map(), m_Layers, now, dx, dy, m_NpcNameTable.get())) {
        Redraw(false);
        return;
    }
    m_composedState = now;
    m_ViewDrawn = true;
    if (!m_hoverFrame.isEmpty())
        m_View->updateDots(m_hoverFrame.translated(-mapedit::ScrollMapViewShift(now.zoom, dx),
                                                   -mapedit::ScrollMapViewShift(now.zoom, dy)));
    m_hoverFrame = {};
}

void TolvaMapEditDlg::invertOnView(const QRect& frame)
{
    gfx::Bitmap& picture = m_View->picture();
    const gfx::Rect outer{frame.x(), frame.y(), frame.width(), frame.height()};
    gfx::invertFrame(picture, outer, {outer.x + 1, outer.y + 1, outer.w - 2, outer.h - 2});
}

void TolvaMapEditDlg::RedrawCell(int x, int y)
{
    m_Layers.redrawCell(x, y);
    Redraw(false);
}

void TolvaMapEditDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The layout has placed the controls for the new size already.
    followViewSize();
}

void TolvaMapEditDlg::followViewSize()
{
    if (m_View->size() == m_Viewport.viewSize())
        return;
    m_Viewport.setViewSize(m_View->size());
    if (!m_Loaded)
        return;
    UpdateScrollBars();
    Redraw(false);
}

void TolvaMapEditDlg::applyLayout()
{
    // At once, also while the window is hidden: Qt would lay a hidden window out only once
    // it is shown, and a shown one a level per event. The places from the panel's up are
    // measured again, then the window is laid out.
    for (QWidget* w = m_PanelPlace; w && w != this; w = w->parentWidget()) {
        if (QLayout* l = w->layout())
            l->invalidate();
        w->updateGeometry();
    }
    layout()->invalidate();
    layout()->activate();
    followViewSize();
}

void TolvaMapEditDlg::setTypeListRoom(int width)
{
    if (width == m_typeListRoom->sizeHint().width())
        return;
    m_typeListRoom->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    applyLayout();
}

void TolvaMapEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_Loaded)
        Redraw(false);
    if (editMode() == EditMode::Map) {
        ShowPicker();
        setFocus();
    }
}

void TolvaMapEditDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Inside the tab window the editor does not move on the screen: the tab window passes
    // on its own moves.
    if (isWindow())
        OnMove(holderPlace());
}

void TolvaMapEditDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_TilesetPicker)
        m_TilesetPicker->hide();
    // A hidden tab keeps no layer pictures: they come back block by block when shown.
    m_Layers.releaseAll();
}

void TolvaMapEditDlg::UpdateScrollBars()
{
    m_Viewport.setMapSize(m_Document.map().width, m_Document.map().height);
    // Setting the bars keeps the position inside their ranges, as the viewport does.
    m_Viewport.clampToRange();
    m_settingBars = true;
    for (auto [bar, axis] : {std::pair{m_VScroll, MapViewport::Axis::Y}, {m_HScroll, MapViewport::Axis::X}}) {
        const MapViewport::ScrollRange range = m_Viewport.range(axis);
        bar->setRange(0, range.maximum);
        bar->setPageStep(range.pageStep);
        bar->setValue(m_Viewport.scroll(axis));
        bar->setEnabled(range.enabled);
    }
    m_settingBars = false;
}

void TolvaMapEditDlg::OnHScroll(ScrollCode code, int thumb)
{
    // The left and right ends act as line steps on this bar.
    if (code == ScrollCode::Top)
        code = ScrollCode::LineUp;
    else if (code == ScrollCode::Bottom)
        code = ScrollCode::LineDown;
    const int next = m_Viewport.stepped(MapViewport::Axis::X, code, thumb);
    if (next == m_Viewport.scrollX())
        return;
    m_Viewport.setScroll(MapViewport::Axis::X, next);
    m_settingBars = true;
    m_HScroll->setValue(next);
    m_settingBars = false;
    RedrawScrolled();
}

void TolvaMapEditDlg::OnVScroll(ScrollCode code, int thumb)
{
    if (code == ScrollCode::Top || code == ScrollCode::Bottom || code == ScrollCode::EndScroll)
        return;
    const int next = m_Viewport.stepped(MapViewport::Axis::Y, code, thumb);
    if (next == m_Viewport.scrollY())
        return;
    m_Viewport.setScroll(MapViewport::Axis::Y, next);
    m_settingBars = true;
    m_VScroll->setValue(next);
    m_settingBars = false;
    RedrawScrolled();
}

void TolvaMapEditDlg::OnMouseWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint p)
{
    if (!g_Options.wheelZooms) {
        const bool sideways = modifiers == Qt::ShiftModifier;
        if (sideways)
            OnHScroll(delta > 0 ? ScrollCode::LineUp : ScrollCode::LineDown);
        else
            OnVScroll(delta > 0 ? ScrollCode::LineUp : ScrollCode::LineDown);
        return;
    }
    const std::optional<double> next = m_Viewport.wheelZoom(delta);
    if (!next)
        return;
    m_Viewport.scrollForZoomAt(p, *next);
    SetZoom(*next);
}

void TolvaMapEditDlg::SetZoom(double zoom)
{
    m_Viewport.setZoom(zoom);
    // The bars span the map at the new zoom; setting them keeps the position inside.
    UpdateScrollBars();
    Redraw(false);
}

void TolvaMapEditDlg::setZoomFromMenu(double zoom)
{
    SetZoom(zoom);
    UpdateZoomMenuChecks();
}

void TolvaMapEditDlg::UpdateZoomMenuChecks()
{
    const std::pair<int, double> items[] = {
        {ID_ZOOM_HALF, 0.5}, {ID_ZOOM_1, 1}, {ID_ZOOM_2, 2}, {ID_ZOOM_3, 3}, {ID_ZOOM_4, 4}};
    for (const auto& [id, value] : items)
        m_actions[id]->setChecked(m_Viewport.zoom() == value);
}

void TolvaMapEditDlg::OnModeEntities()
{
    if (m_zoneLayerShown)
        Redraw(true);
    m_zoneLayerShown = false;
    if (m_ToolPanel)
        m_ToolPanel->hide();
    if (m_EntityPanel) {
        m_EntityPanel->show();
        if (!m_EntityPanel->m_TypeListFilled)
            OnSortEntities(m_SortMode);
    }
    if (m_ZonePanel)
        m_ZonePanel->hide();
    if (m_TilesetPicker)
        m_TilesetPicker->hide();
    QCheckBox* entities = m_boxes[IDC_SHOW_ENTITIES];
    entities->setEnabled(false);
    if (!entities->isChecked()) {
        setChecked(IDC_SHOW_ENTITIES, true);
        Redraw(false);
    }
    m_InfoGroup->setTitle(m_Document.selectedEntity() >= 0 ? QStringLiteral("Entity - %1").arg(m_Document.selectedEntity())
                                                : QStringLiteral("Entity - "));
}

void TolvaMapEditDlg::OnModeMap()
{
    if (m_zoneLayerShown)
        Redraw(true);
    m_zoneLayerShown = false;
    if (m_ToolPanel)
        m_ToolPanel->show();
    if (m_EntityPanel)
        m_EntityPanel->hide();
    if (m_ZonePanel)
        m_ZonePanel->hide();
    ShowPicker();
    m_InfoGroup->setTitle(QStringLiteral("Info"));
    m_boxes[IDC_SHOW_ENTITIES]->setEnabled(true);
}

void TolvaMapEditDlg::OnModeZones()
{
    if (!m_zoneLayerShown) {
        m_zoneLayerShown = true;
        Redraw(true);   // the zone layer shows only in this mode
    }
    if (m_ToolPanel)
        m_ToolPanel->hide();
    if (m_EntityPanel)
        m_EntityPanel->hide();
    if (m_ZonePanel) {
        m_ZonePanel->SelectZone(0);
        m_ZonePanel->show();
    }
    if (m_TilesetPicker)
        m_TilesetPicker->hide();
    m_InfoGroup->setTitle(QStringLiteral("Zones"));
    // Leaving the entities mode gives the "Entities" box back to the user.
    m_boxes[IDC_SHOW_ENTITIES]->setEnabled(true);
}

void TolvaMapEditDlg::OnCommand(int id)
{
    if (QAction* a = Action(id); a && !a->isEnabled())
        return;
    switch (id) {
    case IDC_SHOW_FRONT: case IDC_SHOW_BACK: case IDC_SHOW_BACKGROUND: case IDC_SHOW_ENTITIES:
    case IDC_SHOW_ENTITY_TEXT: case IDC_SHOW_SPRITES: case IDC_SHOW_GRID:
        Redraw(false);
        break;
    case IDC_SHOW_TILE_TYPES:
        Redraw(false);
        if (m_TilesetPicker) {
            m_TilesetPicker->setShowTileTypes(isChecked(IDC_SHOW_TILE_TYPES));
            m_TilesetPicker->Draw();
        }
        break;
    case IDC_MODE_ENTITIES: OnModeEntities(); break;
    case IDC_MODE_MAP: OnModeMap(); break;
    case IDC_MODE_ZONES: OnModeZones(); break;
    case ID_ZOOM_HALF: setZoomFromMenu(0.5); break;
    case ID_ZOOM_1: setZoomFromMenu(1); break;
    case ID_ZOOM_2: setZoomFromMenu(2); break;
    case ID_ZOOM_3: setZoomFromMenu(3); break;
    case ID_ZOOM_4: setZoomFromMenu(4); break;
    case ID_MAP_SAVE: SaveMap(); break;
    case ID_SORT_CATEGORY: case ID_SORT_NAME: case ID_SORT_ID: OnSortEntities(id - ID_SORT_CATEGORY); break;
    case ID_EDIT_UNDO: Undo(); break;
    case ID_EDIT_REDO: Redo(); break;
    case ID_ADD_ENTITY: OnAddEntity(); break;
    case ID_DELETE_ENTITY: OnDeleteEntity(); break;
    case ID_COPY_ENTITY: OnCopyEntity(); break;
    case ID_PASTE_ENTITY: OnPasteEntity(); break;
    case ID_MAP_SHIFT: OnShiftMap(); break;
    case ID_MAP_MIRROR: OnMirrorMap(); break;
    case ID_MAP_PROPERTIES: OnMapProperties(); break;
    case ID_MAP_EDIT_SCRIPT: OnEditMapScript(); break;
    case ID_OPEN_GAME_HERE: case ID_OPEN_GAME_HERE_NO_ENTITY: OnOpenGameHere(); break;
    case ID_SET_START_LOCATION: OnSetStartLocation(); break;
    case ID_MAP_CLOSE_TAB:
        if (m_pTabManager)
            m_pTabManager->OnEditorCommand(id);
        break;
    default: break;   // "Delete All" has no handler; the others come with their commands
    }
}

void TolvaMapEditDlg::drawHoverFrame()
{
    if (m_View->picture().isNull())
        return;
    // The old frame is inverted back unless a compose has already replaced it.
    if (!m_ViewDrawn && !m_hoverFrame.isEmpty())
        invertOnView(m_hoverFrame);
    const QRect cells = m_Tools->frameCells();
    const int x0 = cells.x(), x1 = cells.x() + cells.width(), y0 = cells.y(), y1 = cells.y() + cells.height();
    // In the picture's dots, on the cell lines the compose draws.
    const double z = screenZoom();
    const QPoint from = m_Viewport.pictureCorner({x0, y0}, z), to = m_Viewport.pictureCorner({x1, y1}, z);
    m_hoverFrame = QRect(from.x(), from.y(), to.x() - from.x(), to.y() - from.y());
    invertOnView(m_hoverFrame);
    m_ViewDrawn = false;
    m_View->update();
}

} // namespace tolva::mapedit
