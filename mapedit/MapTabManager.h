#pragma once
// The window in which maps are edited: one tab per open map, each holding a map editor.
// It shows the current editor's menus in its own menu bar, forwards their commands, carries
// the view settings from tab to tab when the options say so, and asks about unsaved maps
// before tabs or the window close.
#include <QDialog>
#include <memory>
#include <vector>

class QMenu;
class QMenuBar;
class QTabWidget;
namespace tolva::model {
struct StageRecord;
}

namespace tolva::mapedit {

class TolvaMapEditDlg;

class MapTabManager final : public QDialog {
    Q_OBJECT
public:
    explicit MapTabManager(QWidget* parent = nullptr);
    ~MapTabManager() override;

    // Shows the map's tab, creating its editor when the map is not open yet; false when the
    // map could not be loaded (no tab is left behind). A tab belongs to its map (the mod and
    // the map's file name), whatever position the map has in the list now.
    bool OpenMap(int mapIndex);
    void SelectTab(int tab);
    void RebuildTabs();
    // The tab text of an editor's tab ("*" after the caption while modified).
    void RefreshTabTitle(TolvaMapEditDlg* editor);
    void RefreshCurrentTabTitle();
    // Closes the editor of that map without any question.
    void CloseMapTab(int mapIndex);
    void CloseEditor(TolvaMapEditDlg* editor);
    void CloseAllTabs();
    // Every tab closed without a question and the window hidden: the mod they belong to is
    // being left (its questions have been asked).
    void CloseWindow();
    // Before the entry at mapIndex leaves the map list: the tab of its map closes after its
    // save question, unless another entry still lists the map. False when the user cancelled.
    bool CloseTabOfEntry(int mapIndex);
    // After the main window changed the map list (order, entries added or removed): every
    // tab finds its map's entry again; a tab whose map is no longer listed closes.
    void MapListChanged();
    // After the main window stored new properties into the entry at mapIndex; oldFile is the
    // map's file name before (its files may have been renamed). The tab of that map takes
    // the fields in which the entry now differs from entryBefore (every field when null).
    void MapEntryChanged(const std::string& oldFile, int mapIndex, const model::StageRecord* entryBefore = nullptr);
    // The save question for every modified map, in tab order; false when the user
    // cancelled or a save failed (then nothing is closed).
    bool AskToSaveAll();
    // Commands of the editor's menus; Close Tab closes a tab, the others go to the
    // current editor.
    void OnEditorCommand(int id);
    // Closes the tab with the save question ("Close Tab": the strip's menu closes the tab
    // under the click, the Map menu the current one).
    void OnCloseTab(int tab);
    // The tab strip's context menu at a point of the tab bar.
    void OnTabContextMenu(QPoint tabBarPoint);

    static QString FormatTabTitle(const TolvaMapEditDlg& editor);

    int count() const { return int(m_pMapList.size()); }
    TolvaMapEditDlg* editor(int tab) const;
    TolvaMapEditDlg* currentEditor() const { return editor(m_CurrentTab); }
    int currentTab() const { return m_CurrentTab; }
    QTabWidget* tabs() const { return m_TabCtrl; }
    QMenuBar* menuBar() const { return m_MenuBar; }
    int contextMenuTabIndex() const { return m_ContextMenuTabIndex; }

public slots:
    void reject() override;   // Escape and the close box: the save questions, then hide

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnTabSelChange(int index);
    void setMenusOf(TolvaMapEditDlg* editor);
    int findTab(int mapIndex) const;
    int findTabOfFile(const std::string& file) const;
    bool askToSave(TolvaMapEditDlg& editor);
    // Takes a closed editor out of use; it is deleted once the running handler returns.
    void retire(std::unique_ptr<TolvaMapEditDlg> editor);

    std::vector<std::unique_ptr<TolvaMapEditDlg>> m_pMapList;
    QTabWidget* m_TabCtrl = nullptr;
    QMenuBar* m_MenuBar = nullptr;
    QMenu* m_TabMenu = nullptr;
    int m_CurrentTab = -1;
    int m_ContextMenuTabIndex = -1;
    bool m_RebuildingTabs = false;
};

} // namespace tolva::mapedit
