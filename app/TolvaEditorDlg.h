#pragma once
// The main window: the open mod's seven resource lists with their buttons, the menus, the
// list context menus, the enabling of every command and the quit path.
#include "widgets/MainWindowLink.h"
#include "model/TolvaBitMap.h"

#include <QDialog>
#include <QIcon>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QShortcut;
namespace tolva::model {
struct StageRecord;
}

namespace tolva::app {

// Template ids of the main window's controls and command ids of its menus. Every control
// and menu action carries the object name "id<number>".
namespace mainwnd {
enum ControlId : int {
    // lists
    IDC_MAP_LIST = 1012, IDC_TILESET_LIST = 1013, IDC_SCRIPT_LIST = 1014, IDC_SPRITESET_LIST = 1023,
    IDC_BACKGROUND_LIST = 1028, IDC_AREA_LIST = 1038, IDC_MUSIC_LIST = 1044,
    // group boxes
    IDC_MAPS_GROUP = 1033, IDC_TILESETS_GROUP = 1034, IDC_SPRITESETS_GROUP = 1035,
    IDC_BACKGROUNDS_GROUP = 1036, IDC_SCRIPTS_GROUP = 1037, IDC_AREAS_GROUP = 1043, IDC_MUSIC_GROUP = 1049,
    // buttons
    IDC_ADD_MAP = 1018, IDC_EDIT_MAP = 1016, IDC_IMPORT_MAP = 1022, IDC_DELETE_MAP = 1017,
    IDC_ADD_TILESET = 1019, IDC_COPY_TILESET = 1021, IDC_EDIT_TILESET = 1015, IDC_DELETE_TILESET = 1020,
    IDC_ADD_SPRITESET = 1024, IDC_COPY_SPRITESET = 1026, IDC_EDIT_SPRITESET = 1025, IDC_DELETE_SPRITESET = 1027,
    IDC_ADD_BACKGROUND = 1029, IDC_COPY_BACKGROUND = 1031, IDC_EDIT_BACKGROUND = 1030,
    IDC_DELETE_BACKGROUND = 1032,
    IDC_EDIT_SCRIPT = 1003,
    IDC_ADD_AREA = 1039, IDC_COPY_AREA = 1040, IDC_EDIT_AREA = 1041, IDC_DELETE_AREA = 1042,
    IDC_ADD_MUSIC = 1045, IDC_PLAY_MUSIC = 1046, IDC_MUSIC_UP = 1047, IDC_MUSIC_DOWN = 1050,
    IDC_DELETE_MUSIC = 1048,
    IDC_MOD_SETTINGS = 1011, IDC_EDIT_NPC_TABLE = 1004, IDC_EDIT_GAMEPLAY = 1005,
};
enum CommandId : int {
    // main menu 129
    ID_FILE_NEW = 57600, ID_FILE_LOAD = 32772, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AND_TEST = 32774,
    ID_FILE_PACK_MOD = 32904, ID_FILE_COMPILE_RELEASE = 32895, ID_FILE_EXIT = 32847,
    ID_DATA_REORDER_MAPS = 32873, ID_DATA_EDIT_TSC_COMMANDS = 32926, ID_DATA_IMPORT_MAPS = 32900,
    ID_DATA_UNLOAD_MOD_CODE = 32931, ID_DATA_LOAD_MOD_CODE = 32932, ID_DATA_COMPILE_MAPS = 32888,
    ID_DATA_EXTRACT_MAPS = 32924, ID_DATA_OPTIONS = 32777, ID_HELP_ABOUT = 32776,
    // context menu 131
    ID_CTX_EDIT_MAP = 32814, ID_CTX_EDIT_MAP_PROPERTIES = 32792, ID_CTX_EDIT_MAP_SCRIPT = 32805,
    ID_CTX_COPY_MAP = 32793, ID_CTX_ADD_MAP = 32800, ID_CTX_DELETE_MAP = 32794,
    ID_CTX_EDIT_TILESET = 32798, ID_CTX_COPY_TILESET = 32799, ID_CTX_DELETE_TILESET = 32801,
    ID_CTX_EDIT_SPRITESET = 32802, ID_CTX_COPY_SPRITESET = 32803, ID_CTX_DELETE_SPRITESET = 32804,
    ID_CTX_EDIT_BACKGROUND = 32795, ID_CTX_COPY_BACKGROUND = 32796, ID_CTX_DELETE_BACKGROUND = 32797,
    ID_CTX_EDIT_SCRIPT = 32807,
    ID_CTX_EDIT_AREA = 32891, ID_CTX_COPY_AREA = 32892, ID_CTX_DELETE_AREA = 32893,
    ID_CTX_DELETE_MUSIC = 32902,
    ID_CTX_EDIT_BULLETS = 32898, ID_CTX_EDIT_WEAPONS = 32896,
};
// Indices of the pop-ups of context menu 131.
enum PopupIndex { POPUP_MAPS, POPUP_TILESETS, POPUP_SPRITESETS, POPUP_BACKGROUNDS, POPUP_SCRIPTS,
                  POPUP_AREAS, POPUP_MUSIC, POPUP_GAMEPLAY, POPUP_COUNT };
} // namespace mainwnd

// What the main window needs from the sound system and the mod code host. The start-up
// installs the real services; tests install recording ones.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    // Before a mod load: the sound system and the sequenced music player stop.
    virtual void StopSoundForLoad() {}
    // On the quit path: the sound system (and its audio thread) stops.
    virtual void ShutdownSoundSystem() {}
    virtual bool ModCodeLoaded() const { return false; }
    // Whether a mod code host is installed; without one Load and Unload Mod Code get no
    // handler and stay disabled.
    virtual bool HasModCodeHost() const { return false; }
    // Load Mod Code on the open mod's folder (the command is the user's consent); false
    // when the host could not load it (it has shown its own messages).
    virtual bool LoadModCode(const std::string& /*modPath*/) { return false; }
    // Unload Mod Code, and at shut-down after the open mod was cleared.
    virtual void UnloadModCode() {}
};
MainWindowServices& GetMainWindowServices();
// Installs services (null restores the ones that do nothing); returns the previous ones.
MainWindowServices* SetMainWindowServices(MainWindowServices* services);

class CTolvaEditorDlg final : public QDialog, public widgets::MainWindowLink {
    Q_OBJECT
public:
    CTolvaEditorDlg();
    ~CTolvaEditorDlg() override;

    // The one main window while it exists, with its full type (app/ only; lower code uses
    // g_MainDlg).
    static CTolvaEditorDlg* instance() { return s_instance; }

    // MainWindowLink
    QWidget* mainWidget() override { return this; }
    bool isModModified() const override { return m_Modified; }
    void setModModified(bool modified) override { m_Modified = modified; }
    void rewriteMapListLine(int mapIndex) override;
    void refreshLists() override { RefreshLists(); }
    std::vector<std::string> listTexts(NameList which) const override;
    const model::TolvaBitMap& skinImage() const override { return m_SkinImage; }
    void openMapTab(int mapIndex) override;
    void openScript(const std::string& path, int mapIndex) override;
    void mapEntryChanged(const std::string& oldFile, int mapIndex) override { MapEntryChanged(oldFile, mapIndex, nullptr); }
    // The windows that open map tabs and scripts install themselves here at start-up;
    // until then the two requests do nothing.
    void SetMapTabOpener(std::function<void(int)> opener) { m_mapTabOpener = std::move(opener); }
    // Edit Map Script stays disabled until a script opener is installed.
    void SetScriptOpener(std::function<void(const std::string&, int)> opener)
    {
        m_scriptOpener = std::move(opener);
        UpdateEnabling();
    }

    // Refills the map, tileset, sprite-set, background, area and music lists from the open
    // mod, keeping the selections that still exist and the map list's top line.
    void RefreshLists();
    // Opens a mod folder into the open mod and shows it; false when the mod file could not be
    // read (then no mod is open and the window shows none).
    bool LoadMod(const std::string& modPath);
    // Writes the mod file(s) and reports in one box; true when every write succeeded, which
    // alone clears the modified flag.
    bool OnSaveMod();

    // Whether a mod is open: commands that act on the mod are disabled without one.
    static bool ModIsOpen();
    // Recomputes the enabling of every control and menu item from the window's state.
    void UpdateEnabling();

    // The handler of a command or button id; the item stays disabled while it has none.
    // Command files of the window register theirs here.
    void SetCommandHandler(int id, std::function<void()> handler);
    bool HasCommandHandler(int id) const { return m_handlers.count(id) != 0; }
    void OnCommand(int id);

    // Questions asked on the quit path besides the modified question: false cancels the quit.
    // Those before run ahead of the mod's own question (open map tabs), the others after it.
    // New and Load ask them too before they leave the open mod.
    void AddCloseQuestion(std::function<bool()> question, bool beforeModQuestion);
    // What closes a window of the open mod without a question, once its questions were
    // asked: LoadMod runs every closer before another mod opens.
    void AddModCloser(std::function<void()> closer);
    // Before New or Load: the windows' save questions, then "Do you want to save the changes
    // to the open mod?" when it is modified. False when the user cancelled (or a save the
    // user asked for failed): the open mod then stays as it is.
    bool AskToLeaveMod();

    // What the windows that edit the mod's maps hear of the main window's map commands.
    struct MapWindowHooks {
        // Before the entry at a position leaves the list; false keeps the entry.
        std::function<bool(int mapIndex)> entryClosing;
        // After the list changed (refilled): positions may have moved.
        std::function<void()> listChanged;
        // After new properties were stored into an entry; the file name the map had before,
        // and the entry as it was when the change began (null: every field may have changed).
        std::function<void(const std::string& oldFile, int mapIndex, const model::StageRecord* entryBefore)> entryChanged;
    };
    void AddMapWindowHooks(MapWindowHooks hooks);
    bool MapEntryClosing(int mapIndex);
    void MapEntryChanged(const std::string& oldFile, int mapIndex, const model::StageRecord* entryBefore);

    QListWidget* m_MapList = nullptr;
    QListWidget* m_TileSetList = nullptr;
    QListWidget* m_ScriptList = nullptr;
    QListWidget* m_SpriteSetList = nullptr;
    QListWidget* m_BackgroundList = nullptr;
    QListWidget* m_AreaList = nullptr;
    QListWidget* m_MusicList = nullptr;
    bool m_Modified = false;
    bool m_CloseRequested = false;
    model::TolvaBitMap m_SkinImage;
    QIcon m_hIcon;

    QMenu* ContextPopup(int index) const { return m_ContextMenu[static_cast<size_t>(index)]; }
    QAction* Action(int id) const;

public slots:
    void accept() override;   // Enter does nothing
    void reject() override;   // the quit path; Escape alone does nothing

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void OnInitDialog();
    void OnExit();
    void OnAbout();
    void OnLoadModCommand();
    void OnEditGameplay();
    void OnSelchangeMusicList();
    void fillScriptList();
    // After a load: a notice when the mod opened from its release form because its full form
    // is there but refused.
    void tellWhichFormOpened();
    void trackContextPopup(int index, const QPoint& globalPos);
    // The windows' questions, the mod's own (when modified) and the later windows' ones, as
    // quitting and leaving the mod ask them; false when one was cancelled or a save failed.
    bool askBeforeLeaving(const QString& modQuestion);
    bool needsMod(int id) const;
    bool stateAllows(int id) const;

    QMenuBar* m_menuBar = nullptr;
    std::array<QMenu*, mainwnd::POPUP_COUNT> m_ContextMenu{};
    QShortcut* m_deleteKey = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, QWidget*> m_controls;   // lists, group boxes and buttons
    std::map<int, std::function<void()>> m_handlers;
    std::vector<std::function<bool()>> m_questionsBefore, m_questionsAfter;
    std::vector<std::function<void()>> m_modClosers;
    std::vector<MapWindowHooks> m_mapWindowHooks;
    std::function<void(int)> m_mapTabOpener;
    std::function<void(const std::string&, int)> m_scriptOpener;
    static CTolvaEditorDlg* s_instance;
    bool m_musicUpAllowed = true;
    bool m_musicDownAllowed = false;
};

} // namespace tolva::app
