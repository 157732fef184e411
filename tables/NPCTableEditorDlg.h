#pragma once
// The modal NPC Table Editor. It edits a private working copy of the open mod's NPC types
// and writes the whole copy back into the open mod only on "--> SAVE <--" or on Yes to the
// save question when closing. The list commands (context menu, Add and Delete NPC, import
// of an NPC table file) live in NPCTableListCommands.cpp.
#include "model/ModConfigResource.h"
#include "model/TolvaBitMap.h"

#include <QDialog>
#include <array>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QTabWidget;

namespace tolva::tables {

class NpcEditorTabBase;
class Tab_NpcInfo;
class NPCTableCopyFromDlg;

class NPCTableEditorDlg final : public QDialog {
    Q_OBJECT
public:
    // Context-menu command ids.
    enum : int {
        ID_REVERT_TO_DEFAULT = 32916,
        ID_COPY_NPC = 32917,
        ID_PASTE_NPC = 32918,
        ID_MOVE_NPC_UP = 32919,
        ID_MOVE_NPC_DOWN = 32920,
        ID_DELETE_NPC = 32921,
        ID_GET_DEFAULT_STRING = 32922,
    };

    explicit NPCTableEditorDlg(QWidget* parent = nullptr);
    ~NPCTableEditorDlg() override;

    void OnInitDialog();
    // The editor the main window opens, made once as a child of owner (made anew when the
    // owner differs) and set up afresh on the open mod's NPC types for every open: its
    // controls are made only once.
    static NPCTableEditorDlg& ForOpening(QWidget* owner);
    // Sets the editor up afresh on the open mod's NPC types, as a new one would be.
    void Reopen();
    void SelectTab(int n);
    void ShowSelectedNpc();
    static QString FormatListEntry(int position, const char* name);
    void UpdateListEntry(int position);
    void RefreshNpcList();
    // Paints the sprite preview onto the preview control (its own coordinates).
    void DrawSpritePreview(QPainter& painter);

    // List commands.
    void OnContextMenu(const QPoint& globalPos);
    void OnRevertToDefault();
    void OnGetDefaultString();
    void OnCopyNpc();
    void OnPasteNpc();
    void OnMoveNpcUp();
    void OnMoveNpcDown();
    void OnMenuDeleteNpc();
    void OnAddNpc();
    void OnDeleteNpc();
    void OnImportNpcTable();
    void OnCopyNpcFrom() {}
    void OnSave();
    // Stores the shown pages and replaces the open mod's NPC types by the working copy.
    void WriteBackToMod();

    void OnSelChangeActList();
    void OnAddAct();
    void OnRemoveAct();

    // The record line that Get Default String puts on the clipboard.
    static std::string DefaultString(int position, const model::QVMOD_NPC_STRUCT& record);

    const std::vector<model::QVMOD_NPC_STRUCT>& records() const { return m_records; }
    bool isUnsaved() const { return m_unsaved; }
    void SetUnsaved() { m_unsaved = true; }
    int displayedIndex() const { return m_displayed; }
    int copyIndex() const { return m_copyIndex; }
    int currentAct() const { return m_currentAct; }
    const model::TolvaBitMap& previewPicture() const { return m_preview; }
    NpcEditorTabBase* page(int k) const { return m_pages[size_t(k)]; }
    QWidget* previewBox() const { return m_previewBox; }

public slots:
    void accept() override {}   // Enter does not close the editor
    void reject() override;     // Escape and the close box: the save question
    void done(int result) override;   // the preview gives its share of the budget back

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int selection() const;
    void select(int row);
    // The NPC list's entry under a point of its viewport, else the nearest one; -1 when empty.
    int nearestRow(const QPoint& local) const;
    void forgetDisplayed() { m_displayed = -1; }
    model::QVMOD_NPC_STRUCT* selectedRecord();
    void storePages(model::QVMOD_NPC_STRUCT& record, int act);
    void loadPages(const model::QVMOD_NPC_STRUCT& record, int act);
    void showRecordFields(const model::QVMOD_NPC_STRUCT& record);
    // The sprite fields take what keeps the record's edges within their fields.
    void keepSpritePlacesInRange(const model::QVMOD_NPC_STRUCT& record);
    void fillTestingSheets(const model::QVMOD_NPC_STRUCT& record);
    void showActEdits();
    // The controls that show and edit the record of the selected line.
    std::vector<QWidget*> recordControls() const;
    // With no line selected: the record's controls are emptied and disabled.
    void showNoRecord();
    // After a refresh of the list: selects the line again (none when it is gone) and shows
    // its record as it now is.
    void showLineAgain(int row);
    void OnFieldEdited(int id, const QLineEdit* edit);
    void OnChangeName();
    void OnComboChanged(int id);
    void OnChangeActName();
    void OnChangeActNumber();
    QString actEntry(const model::QVMOD_NPC_ACT_STRUCT& act) const;
    void redrawPreview();

    std::vector<model::QVMOD_NPC_STRUCT> m_records;
    int m_displayed = -1;
    int m_currentAct = 0;
    bool m_unsaved = false;
    bool m_loading = false;
    bool m_tabSwitching = false;
    int m_copyIndex = -1;
    int m_currentTab = 0;
    bool m_initialised = false;
    model::TolvaBitMap m_preview;
    // The preview of the record, and the box of a picture the budget refused, once a file
    // for each opening.
    void loadPreview(const model::QVMOD_NPC_STRUCT& record);
    std::set<std::string> m_refusedPictures;

    QListWidget* m_npcList;
    QListWidget* m_actList;
    QLineEdit* m_name;
    QLineEdit* m_actName;
    QLineEdit* m_actNumber;
    std::array<QLineEdit*, 3> m_stats{};          // life, attack, experience
    std::array<QLineEdit*, 8> m_boxEdits{};       // hit box l t r b, display box l t r b
    std::array<QLineEdit*, 4> m_spriteEdits{};    // x, y, w/right, h/bottom
    QComboBox* m_surface;
    QComboBox* m_hurtSound;
    QComboBox* m_deathSound;
    QComboBox* m_deathGraphic;
    QComboBox* m_testingSheet;
    QWidget* m_previewBox;
    QTabWidget* m_tabs;
    std::array<NpcEditorTabBase*, 4> m_pages{};
    Tab_NpcInfo* m_info = nullptr;
    NPCTableCopyFromDlg* m_copyFrom = nullptr;
};

// The editor that exists, or null.
extern NPCTableEditorDlg* g_NpcTableEditor;

// The image files that can hold a sprite of a surface, in list order.
std::vector<std::string> ListSurfaceFiles(int surface);
// Loads file n of that list (the last one when n is outside it); false when none loaded.
// A file of the mod takes its share of the mod's picture budget (the game's own stay outside
// it): one over what is left is not decoded, and why is in refusal.
bool LoadSurfacePreview(model::TolvaBitMap& picture, int surface, int sheetIndex, std::string* refusal = nullptr);

} // namespace tolva::tables
