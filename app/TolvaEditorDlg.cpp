#include "app/TolvaEditorDlg.h"

#include "app/EditorApp.h"
#include "app/AboutDlg.h"
#include "app/MainWindowCommands.h"
#include "app/OptionsDlg.h"
#include "widgets/ConsoleErrors.h"
#include "widgets/ShownLine.h"
#include "widgets/ShownRowsAccessible.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/MapJobs.h"
#include "model/ModFile.h"
#include "model/NpcNameTable.h"
#include "modhost/ModCodeHost.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidgetHelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

using namespace tolva::app::mainwnd;
using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::modhost;
using namespace tolva::model;

namespace tolva::app {

CTolvaEditorDlg* CTolvaEditorDlg::s_instance = nullptr;

namespace {
MainWindowServices g_idleServices;
MainWindowServices* g_services = &g_idleServices;


void selectRow(QListWidget* list, int row)
{
    QSignalBlocker block(list);
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
    else
        list->clearSelection();
}

// A map list line: "[%.3i] %s (%s)", or the free-slot text.
QString mapLine(size_t i, const QVMOD_MAP_STRUCT& m)
{
    // A free slot: three middle dots (0xB7 of the code page) on each side of "No Map".
    static const QString freeSlot = text::fromBytes("\xB7\xB7\xB7No Map\xB7\xB7\xB7");
    QString number = QStringLiteral("[%1] ").arg(static_cast<int>(i), 3, 10, QLatin1Char('0'));
    if (m.isFreeSlot())
        return number + freeSlot;
    return number + text::fromBytes(std::string_view(m.caption, strnlen(m.caption, sizeof m.caption))) +
           QStringLiteral(" (") + text::fromBytes(std::string_view(m.file, strnlen(m.file, sizeof m.file))) +
           QStringLiteral(")");
}

QString numbered(int index, const char* name, size_t field)
{
    return QStringLiteral("[%1] ").arg(index, 3, 10, QLatin1Char('0')) +
           text::fromBytes(std::string_view(name, strnlen(name, field)));
}

// Ids that never get a handler: the copy buttons and their context items.
constexpr int kNeverEnabled[] = {IDC_COPY_TILESET,       IDC_COPY_SPRITESET,      IDC_COPY_BACKGROUND,
                                 ID_CTX_COPY_TILESET,    ID_CTX_DELETE_TILESET,   ID_CTX_COPY_SPRITESET,
                                 ID_CTX_DELETE_SPRITESET, ID_CTX_COPY_BACKGROUND, ID_CTX_DELETE_BACKGROUND};

// Commands that make sense without an open mod.
constexpr int kWithoutMod[] = {ID_FILE_NEW,  ID_FILE_LOAD,     ID_DATA_OPTIONS,
                               ID_FILE_EXIT, ID_HELP_ABOUT,    ID_DATA_EDIT_TSC_COMMANDS};

template <size_t N>
bool contains(const int (&ids)[N], int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
} // namespace

MainWindowServices& GetMainWindowServices() { return *g_services; }

MainWindowServices* SetMainWindowServices(MainWindowServices* services)
{
    MainWindowServices* previous = g_services;
    g_services = services ? services : &g_idleServices;
    return previous == &g_idleServices ? nullptr : previous;
}

CTolvaEditorDlg::CTolvaEditorDlg() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("TolvaEditor 2.0 - The Kestrune Multiplayer Editor"));
    setObjectName(idName(102));
    // A caption with system menu and minimise box: no maximise box, no sizing border.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    if (std::optional<std::vector<uint8_t>> icon = CreateResourceStream("128", "ICON")) {
        QPixmap pixmap;
        if (pixmap.loadFromData(icon->data(), static_cast<uint>(icon->size()), "PNG"))
            m_hIcon = QIcon(pixmap);
    }
    m_CloseRequested = false;
    m_Modified = false;
    g_MainDlg = this;
    s_instance = this;
    // The mod code host's messages (a mod opened here whose code cannot load) come over
    // this window, also while it is still being opened.
    if (g_ModCodeHost)
        g_ModCodeHost->setMessageParent(this);
    LoadEditorSettings();
    // Every bitmap the editor makes is 32-bit on a true-colour screen.
    g_Options.colorDepth = 32;

    buildControls();
    buildMenus();
    InstallMainWindowCommands(*this);
    OnInitDialog();
}

CTolvaEditorDlg::~CTolvaEditorDlg()
{
    if (g_MainDlg == this)
        g_MainDlg = nullptr;
    if (s_instance == this)
        s_instance = nullptr;
}

void CTolvaEditorDlg::buildControls()
{
    auto makeList = [this](int id) {
        auto* list = new QListWidget(this);
        list->setObjectName(idName(id));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        // Every line has the font's height: the view then lays out thousands of lines
        // without measuring each one.
        list->setUniformItemSizes(true);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setContextMenuPolicy(Qt::DefaultContextMenu);
        m_controls[id] = list;
        return list;
    };
    auto makeButton = [this](int id, const char* label) {
        auto* button = new QPushButton(QString::fromLatin1(label), this);
        button->setObjectName(idName(id));
        // Enter must press nothing in this window.
        button->setAutoDefault(false);
        button->setDefault(false);
        m_controls[id] = button;
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return button;
    };
    struct ButtonDef {
        int id;
        const char* label;
    };
    auto makeGroup = [&](int groupId, const char* title, QListWidget* list, std::initializer_list<ButtonDef> buttons,
                         int columns) {
        auto* group = new QGroupBox(QString::fromLatin1(title), this);
        group->setObjectName(idName(groupId));
        m_controls[groupId] = group;
        auto* box = new QVBoxLayout(group);
        box->setContentsMargins(6, 4, 6, 6);
        list->setParent(group);
        // A screen reader reads the list by its box's title, as the user sees it; a mod's
        // lists run to tens of thousands of lines, read as those on the screen.
        tolva::widgets::ReadShownRowsOnly(list);
        list->setAccessibleName(group->title());
        box->addWidget(list, 1);
        auto* grid = new QGridLayout;
        grid->setSpacing(3);
        int i = 0;
        for (const ButtonDef& b : buttons) {
            QPushButton* button = makeButton(b.id, b.label);
            button->setParent(group);
            grid->addWidget(button, i / columns, i % columns);
            ++i;
        }
        box->addLayout(grid);
        return group;
    };

    m_MapList = makeList(IDC_MAP_LIST);
    m_TileSetList = makeList(IDC_TILESET_LIST);
    m_ScriptList = makeList(IDC_SCRIPT_LIST);
    m_SpriteSetList = makeList(IDC_SPRITESET_LIST);
    m_BackgroundList = makeList(IDC_BACKGROUND_LIST);
    m_AreaList = makeList(IDC_AREA_LIST);
    m_MusicList = makeList(IDC_MUSIC_LIST);

    QGroupBox* maps = makeGroup(IDC_MAPS_GROUP, "Maps", m_MapList,
                                {{IDC_ADD_MAP, "Add Map"}, {IDC_EDIT_MAP, "Edit Map"},
                                 {IDC_IMPORT_MAP, "Import Map..."}, {IDC_DELETE_MAP, "Delete Map"}},
                                2);
    QGroupBox* tilesets = makeGroup(IDC_TILESETS_GROUP, "Tile Sets", m_TileSetList,
                                    {{IDC_ADD_TILESET, "Add Tile Set"}, {IDC_COPY_TILESET, "Copy Tile Set"},
                                     {IDC_EDIT_TILESET, "Edit Tile Set"}, {IDC_DELETE_TILESET, "Delete Tile Set"}},
                                    2);
    QGroupBox* spritesets =
        makeGroup(IDC_SPRITESETS_GROUP, "Sprite Sets", m_SpriteSetList,
                  {{IDC_ADD_SPRITESET, "Add Sprite Set"}, {IDC_COPY_SPRITESET, "Copy Sprite Set"},
                   {IDC_EDIT_SPRITESET, "Edit Sprite Set"}, {IDC_DELETE_SPRITESET, "Delete Sprite Set"}},
                  2);
    QGroupBox* backgrounds =
        makeGroup(IDC_BACKGROUNDS_GROUP, "Backgrounds", m_BackgroundList,
                  {{IDC_ADD_BACKGROUND, "Add Background"}, {IDC_COPY_BACKGROUND, "Copy Background"},
                   {IDC_EDIT_BACKGROUND, "Edit Background"}, {IDC_DELETE_BACKGROUND, "Delete Background"}},
                  2);
    QGroupBox* scripts = makeGroup(IDC_SCRIPTS_GROUP, "Scripts", m_ScriptList, {{IDC_EDIT_SCRIPT, "Edit Script"}}, 1);
    QGroupBox* areas = makeGroup(IDC_AREAS_GROUP, "Areas", m_AreaList,
                                 {{IDC_ADD_AREA, "Add Area"}, {IDC_COPY_AREA, "Copy Area"},
                                  {IDC_EDIT_AREA, "Edit Area"}, {IDC_DELETE_AREA, "Delete Area"}},
                                 2);
    QGroupBox* music = makeGroup(IDC_MUSIC_GROUP, "Music", m_MusicList,
                                 {{IDC_ADD_MUSIC, "Add Music"}, {IDC_PLAY_MUSIC, "Play Music"},
                                  {IDC_MUSIC_UP, "Up"}, {IDC_MUSIC_DOWN, "Down"}, {IDC_DELETE_MUSIC, "Delete Music"}},
                                 2);

    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    grid->addWidget(maps, 0, 0, 2, 1);
    grid->addWidget(tilesets, 0, 1);
    grid->addWidget(spritesets, 0, 2);
    grid->addWidget(backgrounds, 0, 3);
    grid->addWidget(scripts, 1, 1);
    grid->addWidget(areas, 1, 2);
    grid->addWidget(music, 1, 3);
    grid->setColumnStretch(0, 3);
    for (int c = 1; c <= 3; ++c)
        grid->setColumnStretch(c, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(makeButton(IDC_MOD_SETTINGS, "Mod Settings"));
    bottom->addWidget(makeButton(IDC_EDIT_NPC_TABLE, "Edit NPC table"));
    bottom->addWidget(makeButton(IDC_EDIT_GAMEPLAY, "Edit Gameplay..."));
    bottom->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 8);
    root->addLayout(grid, 1);
    root->addLayout(bottom);

    // 619 x 255 dialog units at 6 x 13 base units.
    setFixedSize(929, 414);

    shownline::follow(m_MusicList, this, [this](int) { OnSelchangeMusicList(); });
    // Double clicks run the list's Edit command (not "activated", which Enter also sends).
    const std::pair<QListWidget*, int> edits[] = {{m_MapList, IDC_EDIT_MAP},           {m_TileSetList, IDC_EDIT_TILESET},
                                                  {m_SpriteSetList, IDC_EDIT_SPRITESET}, {m_BackgroundList, IDC_EDIT_BACKGROUND},
                                                  {m_ScriptList, IDC_EDIT_SCRIPT},       {m_AreaList, IDC_EDIT_AREA}};
    for (const auto& [list, id] : edits) {
        int command = id;
        connect(list, &QListWidget::itemDoubleClicked, this, [this, command] {
            if (QWidget* button = m_controls[command]; button && button->isEnabled())
                OnCommand(command);
        });
    }
}

void CTolvaEditorDlg::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(idName(129));
    m_menuBar->setNativeMenuBar(false);
    layout()->setMenuBar(m_menuBar);

    auto add = [this](QMenu* menu, int id, const char* label) {
        QAction* action = menu->addAction(QString::fromLatin1(label));
        action->setObjectName(idName(id));
        m_actions[id] = action;
        return action;
    };
    auto addCommand = [&](QMenu* menu, int id, const char* label) {
        QAction* action = add(menu, id, label);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };

    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    addCommand(file, ID_FILE_NEW, "&New");
    addCommand(file, ID_FILE_LOAD, "&Load");
    file->addSeparator();
    addCommand(file, ID_FILE_SAVE, "&Save");
    addCommand(file, ID_FILE_SAVE_AND_TEST, "Save and &Test");
    file->addSeparator();
    addCommand(file, ID_FILE_PACK_MOD, "&Pack Mod");
    addCommand(file, ID_FILE_COMPILE_RELEASE, "&Compile Release Mod");
    file->addSeparator();
    addCommand(file, ID_FILE_EXIT, "Exit");

    QMenu* data = m_menuBar->addMenu(QStringLiteral("Data"));
    addCommand(data, ID_DATA_REORDER_MAPS, "&Reorder Maplist");
    addCommand(data, ID_DATA_EDIT_TSC_COMMANDS, "&Edit Text Script Commands...");
    data->addSeparator();
    addCommand(data, ID_DATA_IMPORT_MAPS, "Import Maps...");
    data->addSeparator();
    addCommand(data, ID_DATA_UNLOAD_MOD_CODE, "Unload Mod Code");
    addCommand(data, ID_DATA_LOAD_MOD_CODE, "Load Mod Code");
    data->addSeparator();
    addCommand(data, ID_DATA_COMPILE_MAPS, "&Compile Maps");
    addCommand(data, ID_DATA_EXTRACT_MAPS, "Extract Maps");
    addCommand(data, ID_DATA_OPTIONS, "Options");

    QMenu* help = m_menuBar->addMenu(QStringLiteral("Help"));
    addCommand(help, ID_HELP_ABOUT, "About");

    // Context menu 131: its commands arrive through the pop-up's answer, not through signals.
    struct Item {
        int id;
        const char* label;
    };
    const std::pair<const char*, std::vector<Item>> popups[POPUP_COUNT] = {
        {"Map List",
         {{ID_CTX_EDIT_MAP, "Edit Map"}, {ID_CTX_EDIT_MAP_PROPERTIES, "Edit Map Properties"},
          {ID_CTX_EDIT_MAP_SCRIPT, "Edit Map Script"}, {ID_CTX_COPY_MAP, "Copy Map"}, {ID_CTX_ADD_MAP, "Add Map"},
          {ID_CTX_DELETE_MAP, "Delete Map"}}},
        {"Tile Set List",
         {{ID_CTX_EDIT_TILESET, "Edit Tile Set"}, {ID_CTX_COPY_TILESET, "Copy Tile Set"},
          {ID_CTX_DELETE_TILESET, "Delete Tile Set"}}},
        {"Sprite Set List",
         {{ID_CTX_EDIT_SPRITESET, "Edit Sprite Set"}, {ID_CTX_COPY_SPRITESET, "Copy Sprite Set"},
          {ID_CTX_DELETE_SPRITESET, "Delete Sprite Set"}}},
        {"Background List",
         {{ID_CTX_EDIT_BACKGROUND, "Edit Background"}, {ID_CTX_COPY_BACKGROUND, "Copy Background"},
          {ID_CTX_DELETE_BACKGROUND, "Delete Background"}}},
        {"Script List", {{ID_CTX_EDIT_SCRIPT, "Edit Script"}}},
        {"Area List", {{ID_CTX_EDIT_AREA, "Edit Area"}, {ID_CTX_COPY_AREA, "Copy Area"}, {ID_CTX_DELETE_AREA, "Delete Area"}}},
        {"Music List", {{ID_CTX_DELETE_MUSIC, "&Delete Music"}}},
        {"Edit Gameplay", {{ID_CTX_EDIT_BULLETS, "Edit Bullets"}, {ID_CTX_EDIT_WEAPONS, "Edit Weapons"}}},
    };
    for (int i = 0; i < POPUP_COUNT; ++i) {
        auto* menu = new QMenu(QString::fromLatin1(popups[i].first), this);
        menu->setObjectName(QStringLiteral("popup%1").arg(i));
        for (const Item& item : popups[i].second)
            add(menu, item.id, item.label);
        m_ContextMenu[static_cast<size_t>(i)] = menu;
    }

    // Accelerator table 102: Delete sends Delete Map. It acts only while the map list has the
    // focus, so that Delete in another list cannot remove a map.
    m_deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), m_MapList);
    m_deleteKey->setObjectName(QStringLiteral("accel102"));
    m_deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_deleteKey, &QShortcut::activated, this, [this] {
        if (QAction* a = Action(ID_CTX_DELETE_MAP); a && a->isEnabled())
            OnCommand(ID_CTX_DELETE_MAP);
    });

    SetCommandHandler(ID_FILE_EXIT, [this] { OnExit(); });
    SetCommandHandler(ID_HELP_ABOUT, [this] { OnAbout(); });
    SetCommandHandler(ID_FILE_SAVE, [this] { OnSaveMod(); });
    SetCommandHandler(ID_FILE_LOAD, [this] { OnLoadModCommand(); });
    SetCommandHandler(IDC_EDIT_GAMEPLAY, [this] { OnEditGameplay(); });
}

void CTolvaEditorDlg::OnInitDialog()
{
    if (std::optional<std::vector<uint8_t>> skin = CreateResourceStream("2", "PNG")) {
        if (m_SkinImage.LoadFromStream(*skin))
            m_SkinImage.SetHasAlphaChannel(true);
    }
    if (!m_hIcon.isNull())
        setWindowIcon(m_hIcon);
    m_musicUpAllowed = true;
    m_musicDownAllowed = false;
    UpdateEnabling();
    if (!g_Options.startupModPath.empty())
        LoadMod(g_Options.startupModPath);
}

QAction* CTolvaEditorDlg::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CTolvaEditorDlg::SetCommandHandler(int id, std::function<void()> handler)
{
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
    UpdateEnabling();
}

void CTolvaEditorDlg::OnCommand(int id)
{
    // A command reaches its handler only while it is enabled (a stale signal or a scripted
    // menu answer must not run a greyed command).
    if (QAction* a = Action(id); a && !a->isEnabled())
        return;
    if (auto c = m_controls.find(id); c != m_controls.end() && !c->second->isEnabled())
        return;
    if (auto it = m_handlers.find(id); it != m_handlers.end()) {
        std::function<void()> handler = it->second;   // the handler may replace itself
        handler();
    }
}

void CTolvaEditorDlg::AddCloseQuestion(std::function<bool()> question, bool beforeModQuestion)
{
    (beforeModQuestion ? m_questionsBefore : m_questionsAfter).push_back(std::move(question));
}

void CTolvaEditorDlg::AddModCloser(std::function<void()> closer) { m_modClosers.push_back(std::move(closer)); }

bool CTolvaEditorDlg::AskToLeaveMod()
{
    // A compile or extract run writes into the mod it was started on, one map a tick: it
    // is cancelled before another mod opens, or that mod is not opened.
    if (IsMapRunGoing()) {
        const ui::Answer answer = ui::messageBox(
            this, QStringLiteral("Maps of the open mod are still being compiled or extracted. Do you want to cancel that?"),
            ui::caption(), ui::Buttons::YesNo, ui::Icon::Question);
        if (answer != ui::Answer::Yes)
            return false;
        CancelMapRun();
    }
    return askBeforeLeaving(QStringLiteral("Do you want to save the changes to the open mod?"));
}

bool CTolvaEditorDlg::askBeforeLeaving(const QString& modQuestion)
{
    // Open maps first (their saves mark the mod), then the mod, then the other windows.
    for (const std::function<bool()>& question : m_questionsBefore)
        if (!question())
            return false;
    if (m_Modified) {
        const ui::Answer answer =
            ui::messageBox(this, modQuestion, ui::caption(), ui::Buttons::YesNoCancel);
        if (answer == ui::Answer::Cancel)
            return false;
        // The work the user wanted kept is not on disk: the mod stays open.
        if (answer == ui::Answer::Yes && !OnSaveMod())
            return false;
    }
    for (const std::function<bool()>& question : m_questionsAfter)
        if (!question())
            return false;
    return true;
}

void CTolvaEditorDlg::AddMapWindowHooks(MapWindowHooks hooks) { m_mapWindowHooks.push_back(std::move(hooks)); }

bool CTolvaEditorDlg::MapEntryClosing(int mapIndex)
{
    for (const MapWindowHooks& hooks : m_mapWindowHooks)
        if (hooks.entryClosing && !hooks.entryClosing(mapIndex))
            return false;
    return true;
}

void CTolvaEditorDlg::MapEntryChanged(const std::string& oldFile, int mapIndex, const StageRecord* entryBefore)
{
    for (const MapWindowHooks& hooks : m_mapWindowHooks)
        if (hooks.entryChanged)
            hooks.entryChanged(oldFile, mapIndex, entryBefore);
}

bool CTolvaEditorDlg::ModIsOpen() { return !g_OpenMod.config.path.empty(); }

bool CTolvaEditorDlg::needsMod(int id) const { return !contains(kWithoutMod, id); }

bool CTolvaEditorDlg::stateAllows(int id) const
{
    if (contains(kNeverEnabled, id))
        return false;
    const bool open = ModIsOpen();
    switch (id) {
    case ID_DATA_UNLOAD_MOD_CODE: return GetMainWindowServices().ModCodeLoaded();
    case ID_DATA_LOAD_MOD_CODE: return open && !GetMainWindowServices().ModCodeLoaded();
    case IDC_MUSIC_UP: return open && m_musicUpAllowed;
    case IDC_MUSIC_DOWN: return open && m_musicDownAllowed;
    case ID_CTX_EDIT_MAP_SCRIPT: return open && m_scriptOpener != nullptr;
    default: return open || !needsMod(id);
    }
}

void CTolvaEditorDlg::UpdateEnabling()
{
    for (auto& [id, widget] : m_controls) {
        // Lists and group boxes carry no command of their own.
        const bool passive = qobject_cast<QPushButton*>(widget) == nullptr;
        widget->setEnabled(stateAllows(id) && (passive || HasCommandHandler(id)));
    }
    for (auto& [id, action] : m_actions)
        action->setEnabled(stateAllows(id) && HasCommandHandler(id));
    if (m_deleteKey)
        m_deleteKey->setEnabled(Action(ID_CTX_DELETE_MAP)->isEnabled());
}

void CTolvaEditorDlg::RefreshLists()
{
    const ModConfigResource& mod = g_OpenMod.config;
    QListWidget* lists[] = {m_MapList, m_TileSetList, m_SpriteSetList, m_BackgroundList, m_AreaList, m_MusicList};
    int selections[6];
    for (int i = 0; i < 6; ++i)
        selections[i] = shownline::of(*lists[i]);
    const int topLine = m_MapList->verticalScrollBar()->value();

    for (QListWidget* list : lists) {
        QSignalBlocker block(list);
        list->clear();
    }

    QStringList lines;
    lines.reserve(static_cast<qsizetype>(mod.maps.size()));
    for (size_t i = 0; i < mod.maps.size(); ++i)
        lines << mapLine(i, mod.maps[i]);
    auto names = [](const std::vector<ModNameSlot>& entries) {
        QStringList out;
        for (const ModNameSlot& s : entries)
            out << text::fromBytes(std::string_view(s.name, strnlen(s.name, sizeof s.name)));
        return out;
    };
    QStringList areas, music;
    for (size_t i = 0; i < mod.areas.size(); ++i)
        areas << numbered(static_cast<int>(i), mod.areas[i].name, sizeof mod.areas[i].name);
    for (size_t i = 0; i < mod.music.size(); ++i)
        music << numbered(static_cast<int>(i), mod.music[i].name, sizeof mod.music[i].name);

    const QStringList contents[6] = {lines, names(mod.tilesets), names(mod.spritesheets), names(mod.backgrounds),
                                     areas, music};
    for (int i = 0; i < 6; ++i) {
        QSignalBlocker block(lists[i]);
        lists[i]->addItems(contents[i]);
        selectRow(lists[i], selections[i]);
    }
    // Lay the lines out now: the scroll range is otherwise updated later and would clamp
    // the restored top line to 0.
    m_MapList->doItemsLayout();
    m_MapList->verticalScrollBar()->setValue(topLine);
    // The windows on the mod's maps find their entries again.
    for (const MapWindowHooks& hooks : m_mapWindowHooks)
        if (hooks.listChanged)
            hooks.listChanged();
}

void CTolvaEditorDlg::fillScriptList()
{
    QSignalBlocker block(m_ScriptList);
    m_ScriptList->clear();
    if (!ModIsOpen())
        return;
    const std::string folder = g_OpenMod.config.path + "/";
    fs::setCurrentFolder(folder);
    // Files and folders that match "*.tsc", as the folder lists them; the extension is cut.
    std::vector<std::string> entries = fs::listFiles(folder, "*.tsc");
    for (const std::string& sub : fs::listFolders(folder))
        if (fs::matchesPattern(sub, "*.tsc"))
            entries.push_back(sub);
    std::sort(entries.begin(), entries.end());
    // Names as the system gives them.
    for (const std::string& name : entries)
        m_ScriptList->addItem(text::fromPath(std::string_view(name).substr(0, name.size() - 4)));
}

bool CTolvaEditorDlg::LoadMod(const std::string& modPath)
{
    // Nothing of the mod being left stays open to write into the next one.
    for (const std::function<void()>& closer : m_modClosers)
        closer();
    CancelMapRun();
    GetMainWindowServices().StopSoundForLoad();
    std::string error;
    bool loaded;
    {
        ConsoleErrors errors;
        loaded = g_OpenMod.Load(modPath);
        error = errors.firstError();
    }
    // A mod that opens starts unmodified; after a failed load none is open.
    m_Modified = false;
    if (!loaded) {
        g_GameFolder.clear();
        g_OpenMod.Clear();
        // Nothing may keep showing a mod that is no longer open.
        UpdateEnabling();
        m_ScriptList->clear();
        RefreshLists();
        // A failed load must not look like an empty mod: the reason is shown, not only printed.
        if (error.empty())
            error = "Could not load the mod \"" + modPath + "\".";
        ui::messageBox(this, text::fromPath(error), QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
        return false;
    }
    tellWhichFormOpened();
    if (g_Options.startupModPath.empty()) {
        const QString question = QStringLiteral("Do you want to set \"%1\" as the startup mod?")
                                     .arg(text::fromPath(g_OpenMod.config.path));
        if (ui::messageBox(this, question, QStringLiteral("Notice!"), ui::Buttons::YesNo) == ui::Answer::Yes) {
            // A cut path would name another folder: one the settings cannot hold is not
            // kept, and the user hears it here, not on the console alone.
            if (g_OpenMod.config.path.size() > size_t(tolva::model::kStartupModPathField - 1)) {
                ui::messageBox(this, StartupPathTooLongText(g_OpenMod.config.path), QStringLiteral("Notice!"),
                               ui::Buttons::Ok, ui::Icon::Warning);
            } else {
                g_Options.startupModPath = g_OpenMod.config.path;
                SaveEditorSettings();
            }
        }
    }
    m_musicUpAllowed = true;
    m_musicDownAllowed = false;
    UpdateEnabling();
    fillScriptList();
    // After a start-up load the game folder is empty and the mod folder stays current.
    if (!g_GameFolder.empty())
        fs::setCurrentFolder(g_GameFolder);
    RefreshLists();
    if (g_CurrentNpcNameTable)
        g_CurrentNpcNameTable->Refresh();
    return true;
}

void CTolvaEditorDlg::tellWhichFormOpened()
{
    // The full form is read when it can be; a mod that ships one the editor refuses (a link,
    // a pipe, a file too large) opens from its release form, and the user is told so, or the
    // next save would seem to go to a file it never touches.
    const std::string full = fs::join(g_OpenMod.config.path, tolva::model::kModFullFileName);
    const fs::FileProblem problem = fs::readProblem(full, tolva::model::kMaxModFileBytes);
    if (problem == fs::FileProblem::None || problem == fs::FileProblem::Missing)
        return;
    QString text = QStringLiteral("The mod was opened in its release form from '%1', because '%2' %3.")
                       .arg(QString::fromLatin1(tolva::model::kModReleaseFileName),
                            QString::fromLatin1(tolva::model::kModFullFileName),
                            text::fromPath(fs::readProblemText(full, tolva::model::kMaxModFileBytes)));
    if (tolva::model::IsReleaseSave(g_OpenMod.config, false))
        text += QStringLiteral("\n\nSaving writes '%1'.").arg(QString::fromLatin1(tolva::model::kModReleaseFileName));
    ui::messageBox(this, text, QStringLiteral("Warning"), ui::Buttons::Ok, ui::Icon::Warning);
}

bool CTolvaEditorDlg::OnSaveMod()
{
    // A mod opened in its release form saves that form: the message names the file written.
    const QString written = QString::fromLatin1(tolva::model::ModSaveFileName(g_OpenMod.config, false));
    // A mod opened in its release form has just one form to write; otherwise both forms go
    // to disk as one, so that a kill never leaves them disagreeing.
    const bool bothForms = g_Options.compileReleaseOnSave && !tolva::model::IsReleaseSave(g_OpenMod.config, false);
    bool ok = false, release = false;
    if (bothForms)
        g_OpenMod.config.SaveBothForms(ok, release);
    else
        ok = g_OpenMod.Save(false);
    QString message = ok ? QStringLiteral("Successfully wrote to '%1'!").arg(written)
                         : QStringLiteral("Could not write to '%1'.").arg(written);
    // Why each failed write did not happen goes below the lines.
    QString reasons;
    if (!ok)
        reasons += QStringLiteral("\n\n") + text::fromPath(tolva::model::ModSaveFailureReason(g_OpenMod.config, false));
    if (bothForms) {
        message += release ? QStringLiteral("\nSuccessfully wrote to 'mod.qvmod'!")
                           : QStringLiteral("\nCould not write to 'mod.qvmod'.");
        if (!release)
            reasons += QStringLiteral("\n\n") + text::fromPath(tolva::model::ModSaveFailureReason(g_OpenMod.config, true));
        ok = ok && release;
    }
    ui::messageBox(this, message + reasons, QStringLiteral("Save - TolvaEditor 2.0"), ui::Buttons::Ok);
    // Only a save that wrote everything makes the mod unmodified.
    if (ok)
        m_Modified = false;
    return ok;
}

void CTolvaEditorDlg::OnLoadModCommand()
{
    if (!AskToLeaveMod())
        return;
    // The chooser offers "mod.qvmod" in the folder of the last pick.
    std::optional<std::string> picked = ui::host().openFile(this, QStringLiteral("Load"), g_GameFolder + "mod.qvmod",
                                                            QStringLiteral("Nemra Mod File (*.qvmod)"));
    if (!picked)
        return;
    // The folder of the picked file is loaded; the file name only names the pick.
    std::string path = fs::toSlashes(*picked);
    g_GameExePath = fs::fileName(path);
    g_GameFolder = path.substr(0, path.size() - g_GameExePath.size());
    std::string folder = g_GameFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    LoadMod(folder);
}

void CTolvaEditorDlg::OnSelchangeMusicList()
{
    const int row = shownline::of(*m_MusicList);
    m_musicUpAllowed = row != 0;
    m_musicDownAllowed = row < 0 || row != m_MusicList->count() - 1;
    UpdateEnabling();
}

void CTolvaEditorDlg::OnEditGameplay()
{
    QWidget* button = m_controls[IDC_EDIT_GAMEPLAY];
    trackContextPopup(POPUP_GAMEPLAY, button->mapToGlobal(button->rect().bottomLeft()));
}

void CTolvaEditorDlg::trackContextPopup(int index, const QPoint& globalPos)
{
    QMenu* menu = ContextPopup(index);
    QAction* chosen = ui::host().popupMenu(*menu, globalPos);
    if (!chosen || !chosen->isEnabled())
        return;
    for (const auto& [id, action] : m_actions)
        if (action == chosen) {
            OnCommand(id);
            return;
        }
}

void CTolvaEditorDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint global = event->globalPos();
    QListWidget* lists[] = {m_MapList, m_TileSetList, m_SpriteSetList, m_BackgroundList,
                            m_ScriptList, m_AreaList, m_MusicList};
    int hit = -1;
    for (int i = 0; i < 7; ++i) {
        QWidget* viewport = lists[i]->viewport();
        QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        if (area.contains(global))
            hit = i;   // a later hit wins
    }
    if (hit < 0) {
        event->ignore();
        return;
    }
    event->accept();
    QListWidget* list = lists[hit];
    QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(global));
    int row = index.isValid() ? index.row() : list->count() - 1;   // below the last line: the last
    selectRow(list, row);
    trackContextPopup(hit, global + QPoint(1, 0));
}

void CTolvaEditorDlg::accept() {}

void CTolvaEditorDlg::reject()
{
    // The quit path: only a close box or File > Exit gets here with the request set.
    if (!m_CloseRequested)
        return;
    if (!askBeforeLeaving(QStringLiteral("Do you want to save before you quit?"))) {
        m_CloseRequested = false;
        return;
    }
    // Every window of the mod has had its one question: they go with the main window, so
    // that none asks again or stays behind without it.
    for (const std::function<void()>& closer : m_modClosers)
        closer();
    GetMainWindowServices().ShutdownSoundSystem();
    QDialog::done(QDialog::Rejected);
}

void CTolvaEditorDlg::closeEvent(QCloseEvent* event)
{
    m_CloseRequested = true;
    reject();
    // The quit path clears the request when it was turned down.
    if (m_CloseRequested)
        event->accept();
    else
        event->ignore();
}

void CTolvaEditorDlg::OnExit()
{
    m_CloseRequested = true;
    reject();
}

void CTolvaEditorDlg::OnAbout()
{
    CAboutDlg about(this);
    ui::host().execDialog(about);
}

void CTolvaEditorDlg::rewriteMapListLine(int mapIndex)
{
    const auto& maps = g_OpenMod.config.maps;
    if (mapIndex < 0 || static_cast<size_t>(mapIndex) >= maps.size() || mapIndex >= m_MapList->count())
        return;
    const int selected = shownline::of(*m_MapList);
    const int topLine = m_MapList->verticalScrollBar()->value();
    {
        QSignalBlocker block(m_MapList);
        delete m_MapList->takeItem(mapIndex);
        m_MapList->insertItem(mapIndex, mapLine(static_cast<size_t>(mapIndex), maps[static_cast<size_t>(mapIndex)]));
        selectRow(m_MapList, selected);
    }
    m_MapList->verticalScrollBar()->setValue(topLine);
}

std::vector<std::string> CTolvaEditorDlg::listTexts(NameList which) const
{
    const QListWidget* list = which == NameList::Tilesets     ? m_TileSetList
                              : which == NameList::Spritesets ? m_SpriteSetList
                                                              : m_BackgroundList;
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        out.push_back(text::toBytes(list->item(i)->text()));
    return out;
}

void CTolvaEditorDlg::openMapTab(int mapIndex)
{
    if (m_mapTabOpener)
        m_mapTabOpener(mapIndex);
}

void CTolvaEditorDlg::openScript(const std::string& path, int mapIndex)
{
    if (m_scriptOpener)
        m_scriptOpener(path, mapIndex);
}

} // namespace tolva::app
