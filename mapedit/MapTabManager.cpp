#include "mapedit/MapTabManager.h"

#include "mapedit/MapView.h"
#include "mapedit/NpcPreview.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/ToolWindowPlace.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/StageRecord.h"
#include "platform/console.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

using namespace tolva;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
const QString kBareTitle = QStringLiteral("Kestrune Multiplayer Map Editor");

// Right clicks on the tab strip reach the window through this filter.
class TabStripMenu final : public QObject {
public:
    explicit TabStripMenu(MapTabManager* owner) : QObject(owner), m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            m_owner->OnTabContextMenu(static_cast<QContextMenuEvent*>(event)->pos());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MapTabManager* m_owner;
};
} // namespace

MapTabManager::MapTabManager(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("id224"));
    setWindowTitle(kBareTitle);
    m_TabCtrl = new QTabWidget(this);
    m_TabCtrl->setObjectName(QStringLiteral("id1400"));
    m_TabCtrl->tabBar()->installEventFilter(new TabStripMenu(this));
    m_MenuBar = new QMenuBar(this);
    m_MenuBar->setNativeMenuBar(false);
    m_MenuBar->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(m_MenuBar);
    layout->addWidget(m_TabCtrl);
    m_TabMenu = new QMenu(QStringLiteral("MapTab"), this);
    QAction* close = m_TabMenu->addAction(QStringLiteral("Close Tab"));
    close->setObjectName(QStringLiteral("id%1").arg(ID_TAB_CLOSE_TAB));
    connect(m_TabCtrl, &QTabWidget::currentChanged, this, &MapTabManager::OnTabSelChange);
    // 459 x 320 dialog units; the window cannot become smaller than 705 x 578.
    setMinimumSize(705, 578);
    resize(705, 578);
}

MapTabManager::~MapTabManager() { CloseAllTabs(); }

TolvaMapEditDlg* MapTabManager::editor(int tab) const
{
    return tab >= 0 && tab < count() ? m_pMapList[size_t(tab)].get() : nullptr;
}

int MapTabManager::findTab(int mapIndex) const
{
    const auto& maps = g_OpenMod.config.maps;
    if (mapIndex < 0 || size_t(mapIndex) >= maps.size())
        return -1;
    const QVMOD_MAP_STRUCT& entry = maps[size_t(mapIndex)];
    return findTabOfFile(std::string(text::fieldText(entry.file, sizeof entry.file)));
}

int MapTabManager::findTabOfFile(const std::string& file) const
{
    // A tab stands for a map of a mod, never for a position in the list: the main window
    // may reorder, delete and add entries while tabs are open.
    for (int i = 0; i < count(); ++i) {
        const TolvaMapEditDlg& e = *m_pMapList[size_t(i)];
        if (e.document().modPath() == g_OpenMod.config.path && text::equalsNoCase(e.document().map().loadedName, file))
            return i;
    }
    return -1;
}

QString MapTabManager::FormatTabTitle(const TolvaMapEditDlg& e)
{
    return QStringLiteral("%1%2 [%3]")
        .arg(text::fromBytes(e.document().map().info.caption), e.document().modified() ? QStringLiteral("*") : QString(),
             text::fromBytes(e.document().map().info.file));
}

bool MapTabManager::OpenMap(int mapIndex)
{
    if (const int open = findTab(mapIndex); open >= 0) {
        m_pMapList[size_t(open)]->document().setMapIndex(mapIndex);
        SelectTab(open);
        return true;
    }
    const auto& maps = g_OpenMod.config.maps;
    if (mapIndex < 0 || size_t(mapIndex) >= maps.size())
        return false;
    auto created = std::make_unique<TolvaMapEditDlg>(nullptr);
    TolvaMapEditDlg* e = created.get();
    e->setTabManager(this);
    e->setWindowFlags(Qt::Widget);
    m_pMapList.push_back(std::move(created));
    StageRecord record;
    record.FromModMap(maps[size_t(mapIndex)], g_OpenMod.config);
    if (!e->LoadMap(record, mapIndex)) {
        CloseEditor(e);
        return false;
    }
    RebuildTabs();
    SelectTab(count() - 1);
    return true;
}

void MapTabManager::setMenusOf(TolvaMapEditDlg* e)
{
    m_MenuBar->clear();
    if (!e) {
        m_MenuBar->hide();
        return;
    }
    for (QMenu* m : e->windowMenus())
        m_MenuBar->addMenu(m);
    m_MenuBar->show();
}

void MapTabManager::SelectTab(int a)
{
    TolvaMapEditDlg* next = editor(a);
    if (!next)
        return;
    m_RebuildingTabs = true;
    m_TabCtrl->setCurrentIndex(a);
    m_RebuildingTabs = false;
    std::optional<QPoint> oldPicker;
    if (TolvaMapEditDlg* old = editor(m_CurrentTab)) {
        // The preview runs only in the shown editor.
        old->previewTick().KillPreviewTimer();
        if (old != next) {
            // The picker stays where the user left it: the next tab's picker goes there.
            if (old->tilesetPicker() && old->pickerPlaced())
                oldPicker = windowFrame(old->tilesetPicker()).topLeft();
            if (g_Options.syncToolsAcrossTabs) {
                // The boxes are only set (the view is composed below). The mode is the
                // checked button's, with its panels and tools, as every way of checking
                // a mode button gives.
                for (int id : {IDC_SHOW_FRONT, IDC_SHOW_BACK, IDC_SHOW_BACKGROUND, IDC_SHOW_TILE_TYPES,
                               IDC_SHOW_ENTITIES, IDC_SHOW_ENTITY_TEXT, IDC_SHOW_SPRITES, IDC_SHOW_GRID})
                    next->setChecked(id, old->isChecked(id));
                if (const EditMode mode = old->editMode(); mode != next->editMode()) {
                    next->setModeButton(mode);
                    next->OnCommand(mode == EditMode::Map     ? IDC_MODE_MAP
                                    : mode == EditMode::Zones ? IDC_MODE_ZONES
                                                              : IDC_MODE_ENTITIES);
                }
                if (next->viewport().zoom() != old->viewport().zoom())
                    next->SetZoom(old->viewport().zoom());
                // The mode, its menu check and the type list sorted by it.
                if (next->sortMode() != old->sortMode())
                    next->OnSortEntities(old->sortMode());
            }
            // The copied entity follows the user; its property rows stay with their editor.
            next->document().setCopiedEntity(old->document().copiedEntity());
            // A tab out of sight keeps no layer pictures (a hidden window gets no hide event).
            old->layers().releaseAll();
        }
    }
    m_CurrentTab = a;
    setMenusOf(next);
    setWindowTitle(next->WindowTitle());
    // The host hears of the map only here: its tile attributes and one NPC per entity (before
    // the view is composed, so that it draws this map's NPCs).
    mapedit::NpcPreview& preview = mapedit::npcPreview();
    const bool code = preview.codeLoaded();
    if (code)
        next->previewTick().SendMapToPreview();
    next->show();
    // The picker keeps its size and goes where the previous tab's picker was, on the screen.
    if (oldPicker)
        next->movePicker(*oldPicker);
    next->Redraw(false);
    if (code) {
        next->previewTick().StartPreviewTimer();
        // Only on tab selection; a later zoom change does not send it again.
        preview.setMagnification(std::max(1, HostMagnification(next->screenZoom())));
    }
}

void MapTabManager::RebuildTabs()
{
    if (m_CurrentTab >= count())
        m_CurrentTab = count() - 1;
    m_RebuildingTabs = true;
    while (m_TabCtrl->count() > 0)
        m_TabCtrl->removeTab(0);
    for (const auto& e : m_pMapList)
        m_TabCtrl->addTab(e.get(), FormatTabTitle(*e));
    m_RebuildingTabs = false;
    if (m_CurrentTab != -1)
        SelectTab(m_CurrentTab);
}

void MapTabManager::RefreshTabTitle(TolvaMapEditDlg* e)
{
    const int tab = int(std::find_if(m_pMapList.begin(), m_pMapList.end(), [e](const auto& p) { return p.get() == e; }) -
                        m_pMapList.begin());
    if (tab >= count())
        return;
    if (const int shown = m_TabCtrl->indexOf(e); shown >= 0)
        m_TabCtrl->setTabText(shown, FormatTabTitle(*e));
    e->update();
}

void MapTabManager::RefreshCurrentTabTitle()
{
    if (TolvaMapEditDlg* e = currentEditor())
        RefreshTabTitle(e);
}

void MapTabManager::CloseMapTab(int mapIndex)
{
    const int tab = findTab(mapIndex);
    if (tab < 0) {
        RebuildTabs();
        return;
    }
    CloseEditor(m_pMapList[size_t(tab)].get());
}

void MapTabManager::CloseEditor(TolvaMapEditDlg* e)
{
    const int tab =
        int(std::find_if(m_pMapList.begin(), m_pMapList.end(), [e](const auto& p) { return p.get() == e; }) -
            m_pMapList.begin());
    if (tab >= count()) {
        RebuildTabs();
        return;
    }
    m_RebuildingTabs = true;
    if (const int shown = m_TabCtrl->indexOf(m_pMapList[size_t(tab)].get()); shown >= 0)
        m_TabCtrl->removeTab(shown);
    retire(std::move(m_pMapList[size_t(tab)]));
    m_pMapList.erase(m_pMapList.begin() + tab);
    m_RebuildingTabs = false;
    if (tab == m_CurrentTab) {
        m_CurrentTab = std::clamp(tab - 1, 0, count() - 1);
        if (count() == 0)
            m_CurrentTab = -1;
        setWindowTitle(kBareTitle);
        setMenusOf(nullptr);
    } else if (tab < m_CurrentTab) {
        --m_CurrentTab;
    }
    RebuildTabs();
}

void MapTabManager::CloseWindow()
{
    CloseAllTabs();
    m_CurrentTab = -1;
    setWindowTitle(kBareTitle);
    hide();
}

bool MapTabManager::CloseTabOfEntry(int mapIndex)
{
    const auto& maps = g_OpenMod.config.maps;
    if (mapIndex < 0 || size_t(mapIndex) >= maps.size())
        return true;
    const QVMOD_MAP_STRUCT& entry = maps[size_t(mapIndex)];
    const std::string_view file(text::fieldText(entry.file, sizeof entry.file));
    // Another entry naming the same files keeps the map in the list, and its tab with it.
    for (size_t i = 0; i < maps.size(); ++i)
        if (int(i) != mapIndex && text::equalsNoCase(text::fieldText(maps[i].file, sizeof maps[i].file), file))
            return true;
    const int tab = findTab(mapIndex);
    if (tab < 0)
        return true;
    TolvaMapEditDlg* e = m_pMapList[size_t(tab)].get();
    // Its save still finds the entry: the question comes before the entry goes.
    e->document().setMapIndex(mapIndex);
    if (!askToSave(*e))
        return false;
    CloseEditor(e);
    return true;
}

void MapTabManager::MapListChanged()
{
    std::vector<TolvaMapEditDlg*> gone;
    for (const auto& e : m_pMapList) {
        if (e->document().modPath() != g_OpenMod.config.path)
            continue;
        const int entry = e->document().OwnMapEntry();
        if (entry >= 0)
            e->document().setMapIndex(entry);
        else
            gone.push_back(e.get());
    }
    for (TolvaMapEditDlg* e : gone)
        CloseEditor(e);
}

void MapTabManager::MapEntryChanged(const std::string& oldFile, int mapIndex, const StageRecord* entryBefore)
{
    const auto& maps = g_OpenMod.config.maps;
    if (mapIndex < 0 || size_t(mapIndex) >= maps.size())
        return;
    const int tab = findTabOfFile(oldFile);
    if (tab < 0)
        return;
    TolvaMapEditDlg* e = m_pMapList[size_t(tab)].get();
    StageRecord record;
    record.FromModMap(maps[size_t(mapIndex)], g_OpenMod.config);
    e->TakeEntry(record, mapIndex, entryBefore);
    RefreshTabTitle(e);
    if (tab == m_CurrentTab)
        setWindowTitle(e->WindowTitle());
}

void MapTabManager::retire(std::unique_ptr<TolvaMapEditDlg> editor)
{
    // The editor may be the one whose menu item, button, key or timer is running now (Map >
    // Close Tab is its own menu's item): it leaves the tabs at once, out of sight and with
    // nothing of it running, and is deleted once that handler has returned.
    TolvaMapEditDlg* e = editor.release();
    e->previewTick().KillPreviewTimer();
    e->setTabManager(nullptr);
    e->CloseOwnWindows();
    e->hide();
    // Owned by this window until then, so that it goes with it at the latest.
    e->setParent(this);
    e->deleteLater();
}

void MapTabManager::CloseAllTabs()
{
    m_RebuildingTabs = true;
    while (m_TabCtrl && m_TabCtrl->count() > 0)
        m_TabCtrl->removeTab(0);
    for (auto& e : m_pMapList)
        retire(std::move(e));
    m_pMapList.clear();
    m_RebuildingTabs = false;
    if (m_MenuBar)
        setMenusOf(nullptr);
}

bool MapTabManager::askToSave(TolvaMapEditDlg& e)
{
    // The map's own script editor goes with the tab: its unsaved text is asked about first.
    if (!e.MaybeSaveScript())
        return false;
    if (!e.document().modified())
        return true;
    const ui::Answer a = ui::messageBox(this,
                                        QStringLiteral("Save changes to the map \"%1\" before closing?")
                                            .arg(text::fromBytes(e.document().map().info.file)),
                                        QStringLiteral("Warning"), ui::Buttons::YesNoCancel, ui::Icon::Warning);
    if (a == ui::Answer::Cancel)
        return false;
    // A save that fails keeps the map open with its edits.
    return a != ui::Answer::Yes || e.SaveMap();
}

bool MapTabManager::AskToSaveAll()
{
    for (const auto& e : m_pMapList)
        if (!askToSave(*e))
            return false;
    return true;
}

void MapTabManager::reject()
{
    if (!AskToSaveAll())
        return;
    CloseAllTabs();
    setWindowTitle(kBareTitle);
    hide();
}

void MapTabManager::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

void MapTabManager::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
}

void MapTabManager::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Each editor's picker moves along with the window, by as much as its inside moved.
    for (const auto& e : m_pMapList)
        e->OnMove(geometry().topLeft());
}

void MapTabManager::OnEditorCommand(int id)
{
    if (id == ID_TAB_CLOSE_TAB || id == ID_MAP_CLOSE_TAB) {
        // The strip's menu closes the tab under the click; the Map menu the shown one.
        const int tab = id == ID_TAB_CLOSE_TAB ? m_ContextMenuTabIndex : m_CurrentTab;
        const uintptr_t list = m_pMapList.empty() ? 0 : reinterpret_cast<uintptr_t>(m_pMapList.data());
        console::printf("0x%08X %d ::: (!m_pMapList<%s> || m_ContextMenuTabIndex == -1<%s>)\r\n",
                        unsigned(list & 0xFFFFFFFFu), m_ContextMenuTabIndex, list == 0 ? "true" : "false",
                        m_ContextMenuTabIndex == -1 ? "true" : "false");
        OnCloseTab(tab);
        return;
    }
    if (TolvaMapEditDlg* e = currentEditor())
        e->OnCommand(id);
}

void MapTabManager::OnCloseTab(int tab)
{
    TolvaMapEditDlg* e = editor(tab);
    if (!e || !askToSave(*e))
        return;
    CloseEditor(e);
}

void MapTabManager::OnTabSelChange(int index)
{
    if (m_RebuildingTabs)
        return;
    SelectTab(index);
}

void MapTabManager::OnTabContextMenu(QPoint p)
{
    QTabBar* bar = m_TabCtrl->tabBar();
    m_ContextMenuTabIndex = m_CurrentTab;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabRect(i).contains(p)) {
            m_ContextMenuTabIndex = i;
            break;
        }
    QAction* chosen = ui::host().popupMenu(*m_TabMenu, bar->mapToGlobal(QPoint(p.x() + 1, p.y())));
    if (chosen && chosen->objectName() == QStringLiteral("id%1").arg(ID_TAB_CLOSE_TAB))
        OnEditorCommand(ID_TAB_CLOSE_TAB);
}

} // namespace tolva::mapedit
