/*
 * Wires the main window's list buttons and context commands for maps, tilesets, sprite sets,
 * backgrounds, areas and music to handlers that edit the open mod's configuration in g_OpenMod.
 * One ListCommands object, parented to the window, holds the handlers, and install registers them
 * by command id, often with a button and a context entry sharing one handler. Most handlers read
 * the selected line through shownline, check it against the mod's vector, run a dialog or file
 * picker, change the mod, then set the window's modified flag and refresh its lists. Moving and
 * deleting music instead update the music list widget in place.
 */
#include "app/ListCommands.h"

#include "app/EditAreaDlg.h"
#include "app/TolvaEditorDlg.h"
#include "app/ReorderMapsDlg.h"
#include "app/TableImporters.h"
#include "widgets/ShownLine.h"
#include "widgets/TextEntryDlg.h"
#include "mapedit/TolvaMapPropertiesDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/ModFile.h"
#include "model/StageRecord.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <cstring>
#include <string>
#include <vector>

using namespace tolva::app::mainwnd;
using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace tolva::app {

namespace {

// The caption of the delete questions.
const QString kDeleteCaption = QStringLiteral("Kestrune Multiplayer Mod Editor");
// Caption of the first sixteen boxes of the Edit Text Script Commands chain; its later boxes use
// other captions.
const QString kJokeCaption = QStringLiteral("Error ~ Kestrune Multiplayer Editor");

// Reads a fixed-size char field that may lack a terminating zero: strnlen stops at size, so a full
// field yields all its bytes and never reads past it.
std::string_view fieldText(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }

// Builds a music list line from an index padded to three digits and the name; index 7 and name
// "Town" give "[007] Town".
QString numbered(int index, const char* name, size_t field)
{
    return QStringLiteral("[%1] ").arg(index, 3, 10, QLatin1Char('0')) + text::fromBytes(fieldText(name, field));
}

// A fresh map record: no name or caption yet, the first resources and area, no camera
// centring. Backgrounds are listed without their "bk" prefix, so the first one is "0".
StageRecord newMapRecord()
{
    StageRecord record;
    record.setTileset("0");
    record.setSpritesheet1("0");
    record.setSpritesheet2("0");
    record.setBackground("0");
    return record;
}

// The switches of the properties dialog that CreateMap does not take from the record.
void copyRecordSwitches(const StageRecord& record, QVMOD_MAP_STRUCT& entry)
{
    // CreateMap builds the new entry from the record, so these four switches are copied afterwards
    // into that entry, or into the entry moved into a free slot.
    entry.area = record.area;
    entry.centerCameraX = record.centerCameraX;
    entry.centerCameraY = record.centerCameraY;
    entry.sharePickups = record.sharePickups;
}

// Owned by the window (a child object), so that its handlers never outlive it.
class ListCommands final : public QObject {
public:
    // With the window as QObject parent, the window deletes this object, which is why
    // InstallListCommands keeps no pointer to it.
    explicit ListCommands(CTolvaEditorDlg& window) : QObject(&window), w(window) {}

    // Registers every handler on the window by command id; run once, right after construction.
    void install();

private:
    void error(const QString& message)
    {
        // OK only, with the fixed caption "Error"; callers return right after it.
        ui::messageBox(&w, message, QStringLiteral("Error"), ui::Buttons::Ok);
    }
    // Only sets the window's modified flag; callers refresh the lists themselves where needed.
    void changed() { w.m_Modified = true; }
    // After a removal: the same line again, or the last one when it is now past the end.
    static void reselect(QListWidget* list, int index)
    {
        // An empty list is left with no selection rather than being asked for row -1.
        if (list->count() == 0)
            return;
        list->setCurrentRow(std::min(index, list->count() - 1));
    }
    // Runs the properties dialog on a record; true on OK.
    bool runProperties(StageRecord& record, int& width, int& height, const std::string& originalName)
    {
        TolvaMapPropertiesDlg dialog(&w);
        dialog.m_pStageRecord = &record;
        // Width and height go in as the dialog's starting size and come back only on OK.
        dialog.m_Width = width;
        dialog.m_Height = height;
        dialog.m_OriginalName = originalName;
        // On Cancel width and height keep the caller's values.
        if (ui::host().execDialog(dialog) != QDialog::Accepted)
            return false;
        width = dialog.m_Width;
        height = dialog.m_Height;
        return true;
    }
    // On success callers take maps.back() as the entry just made.
    bool createMap(const StageRecord& record, int width, int height)
    {
        if (g_OpenMod.CreateMap(record, width, height))
            return true;
        // The message names the record's file field, read up to 32 chars.
        error(QStringLiteral("Could not create the map \"%1\".").arg(text::fromBytes(fieldText(record.file, 32))));
        return false;
    }

    // Maps
    void OnAddMap();
    void OnEditMap();
    void OnDeleteMap();
    void CopyMap();
    void OnEditMapProperties();
    void OnEditMapScript();
    void OnReorderMapList();
public:
    // Tilesets, sprite sets, backgrounds
    struct ResourceKind {
        const char* subfolder;   // below the mod folder; empty for the mod folder itself
        // File-name prefix that a pick must start with and that is stripped before the name is
        // stored, e.g. "Prt" in "Prt3.png".
        const char* prefix;
        // Shortest accepted name: prefix, one char and ".png", so 3+1+4 = 8 for "Prt" and "Npc",
        // 2+1+4 = 7 for "bk"; it also keeps the ".png" comparison inside the string.
        size_t shortest;
        const char* caption;
        const char* filter;
        // Adds a resource by its stripped name; a negative result means the mod refused it.
        int (ModConfigResource::*add)(std::string_view);
        bool (ModConfigResource::*remove)(std::string_view);
        // Error shown when delete runs with no line selected.
        const char* selectFirst;
        // Yes/No question asked before a delete.
        const char* question;
    };

private:
    void addResources(const ResourceKind& kind);
    void deleteResource(const ResourceKind& kind, QListWidget* list);
    // Areas
    void runAreaDialogAndAdd(const QVMOD_AREA_STRUCT& start);
    void OnAddArea();
    void OnCopyArea();
    void OnEditArea();
    void OnDeleteArea();
    // Music
    void OnAddMusic();
    void moveMusic(bool up);
    void OnDeleteMusic();
    // Data menu
    void OnEditTextScriptCommands();

    CTolvaEditorDlg& w;
};

// Tilesets are picked from Stage; "Prt0.png" is stored and listed as "0".
const ListCommands::ResourceKind kTilesets = {
    "Stage", "Prt", 8, "Add Tile Set", "Tileset File (Prt*.png)",
    &ModConfigResource::AddTileset, &ModConfigResource::RemoveTileset,
    "Select a tileset first.", "Are you sure you want to remove this tileset?"};
const ListCommands::ResourceKind kSpritesheets = {
    "Npc", "Npc", 8, "Add Sprite Set", "Spritesheet File (Npc*.png)",
    &ModConfigResource::AddSpritesheet, &ModConfigResource::RemoveSpritesheet,
    "Select a spritesheet first.", "Are you sure you want to remove this spritesheet?"};
// Backgrounds sit in the mod folder itself, hence the empty subfolder.
const ListCommands::ResourceKind kBackgrounds = {
    "", "bk", 7, "Add Background", "Background File (bk*.png)",
    &ModConfigResource::AddBackground, &ModConfigResource::RemoveBackground,
    "Select a background first.", "Are you sure you want to remove this background?"};

void ListCommands::install()
{
    // Binds one member handler to every listed id, so a button and its context-menu entry run the
    // same code.
    auto on = [this](std::initializer_list<int> ids, void (ListCommands::*handler)()) {
        for (int id : ids)
            w.SetCommandHandler(id, [this, handler] { (this->*handler)(); });
    };
    on({IDC_ADD_MAP, ID_CTX_ADD_MAP}, &ListCommands::OnAddMap);
    on({IDC_EDIT_MAP, ID_CTX_EDIT_MAP}, &ListCommands::OnEditMap);
    on({IDC_DELETE_MAP, ID_CTX_DELETE_MAP}, &ListCommands::OnDeleteMap);
    on({ID_CTX_COPY_MAP}, &ListCommands::CopyMap);
    on({ID_CTX_EDIT_MAP_PROPERTIES}, &ListCommands::OnEditMapProperties);
    on({ID_CTX_EDIT_MAP_SCRIPT}, &ListCommands::OnEditMapScript);
    on({ID_DATA_REORDER_MAPS}, &ListCommands::OnReorderMapList);

    // The resource handlers take a kind and a list, so each gets its own lambda instead of going
    // through on.
    w.SetCommandHandler(IDC_ADD_TILESET, [this] { addResources(kTilesets); });
    w.SetCommandHandler(IDC_ADD_SPRITESET, [this] { addResources(kSpritesheets); });
    w.SetCommandHandler(IDC_ADD_BACKGROUND, [this] { addResources(kBackgrounds); });
    w.SetCommandHandler(IDC_DELETE_TILESET, [this] { deleteResource(kTilesets, w.m_TileSetList); });
    w.SetCommandHandler(IDC_DELETE_SPRITESET, [this] { deleteResource(kSpritesheets, w.m_SpriteSetList); });
    w.SetCommandHandler(IDC_DELETE_BACKGROUND, [this] { deleteResource(kBackgrounds, w.m_BackgroundList); });

    on({IDC_ADD_AREA}, &ListCommands::OnAddArea);
    on({IDC_COPY_AREA, ID_CTX_COPY_AREA}, &ListCommands::OnCopyArea);
    on({IDC_EDIT_AREA, ID_CTX_EDIT_AREA}, &ListCommands::OnEditArea);
    on({IDC_DELETE_AREA, ID_CTX_DELETE_AREA}, &ListCommands::OnDeleteArea);

    on({IDC_ADD_MUSIC}, &ListCommands::OnAddMusic);
    w.SetCommandHandler(IDC_MUSIC_UP, [this] { moveMusic(true); });
    w.SetCommandHandler(IDC_MUSIC_DOWN, [this] { moveMusic(false); });
    on({IDC_DELETE_MUSIC, ID_CTX_DELETE_MUSIC}, &ListCommands::OnDeleteMusic);

    on({ID_DATA_EDIT_TSC_COMMANDS}, &ListCommands::OnEditTextScriptCommands);
}

// --- Maps ---

void ListCommands::OnAddMap()
{
    StageRecord record = newMapRecord();
    // A map added here starts at 21 by 16; a map built in a free slot in OnEditMap starts at 2 by
    // 2.
    int width = 21, height = 16;
    if (!runProperties(record, width, height, {}))
        return;
    if (!createMap(record, width, height))
        return;
    // The new map is the last entry, so its switches go there.
    copyRecordSwitches(record, g_OpenMod.config.maps.back());
    changed();
    w.RefreshLists();
}

void ListCommands::OnEditMap()
{
    // A negative index means no selection; the upper bound check also catches a list out of step
    // with the mod.
    const int selection = shownline::of(*w.m_MapList);
    auto& maps = g_OpenMod.config.maps;
    if (selection < 0 || selection >= static_cast<int>(maps.size())) {
        error(QStringLiteral("Select a map first."));
        return;
    }
    // A deleted map keeps its slot in the vector; selecting it offers to build a new map in that
    // slot.
    if (maps[static_cast<size_t>(selection)].isFreeSlot()) {
        if (ui::messageBox(&w, QStringLiteral("Map previously deleted.  Create a new map?"),
                           ui::caption(), ui::Buttons::YesNo) != ui::Answer::Yes)
            return;
        StageRecord record = newMapRecord();
        int width = 2, height = 2;
        if (!runProperties(record, width, height, {}))
            return;
        if (!createMap(record, width, height))
            return;
        // The new map takes the free slot it was made for, so that the slot opens as that
        // map and no other entry changes its position.
        QVMOD_MAP_STRUCT created = maps.back();
        // Dropping the appended copy brings the vector back to its old size, so selection still
        // indexes the free slot.
        maps.pop_back();
        copyRecordSwitches(record, created);
        maps[static_cast<size_t>(selection)] = created;
        changed();
        w.RefreshLists();
    }
    // The current folder is switched to the game folder only when one is known.
    if (!g_GameFolder.empty())
        fs::setCurrentFolder(g_GameFolder);
    // Reached both for an existing map and for one just built in its free slot.
    w.openMapTab(selection);
}

void ListCommands::OnDeleteMap()
{
    const int selection = shownline::of(*w.m_MapList);
    // No selection does nothing, without a message.
    if (selection < 0)
        return;
    // A tab on the map closes first, after its own save question; Cancel keeps the map.
    if (!w.MapEntryClosing(selection))
        return;
    // A false result leaves the mod and the modified flag as they were.
    if (!g_OpenMod.DeleteMap(selection))
        return;
    changed();
    w.RefreshLists();
}

void ListCommands::CopyMap()
{
    const int selection = shownline::of(*w.m_MapList);
    const auto& maps = g_OpenMod.config.maps;
    if (selection < 0 || selection >= static_cast<int>(maps.size()))
        return;
    const QVMOD_MAP_STRUCT& source = maps[static_cast<size_t>(selection)];
    TextEntryDlg dialog(&w);
    // Suggests the source name with "_" appended, so "Cave" offers "Cave_".
    dialog.m_Text = std::string(fieldText(source.file, sizeof source.file)) + "_";
    // An emptied name counts as Cancel.
    if (ui::host().execDialog(dialog) != QDialog::Accepted || dialog.m_Text.empty())
        return;
    const std::string name = dialog.m_Text;
    // The name becomes the map's file name in Stage: it must stay one plain component.
    if (!fs::isSafeName(name) || name.size() >= sizeof source.file) {
        error(QStringLiteral("\"%1\" is not a valid map file name.").arg(text::fromBytes(name)));
        return;
    }
    // Compared without case, so "cave" clashes with an existing "Cave".
    for (const QVMOD_MAP_STRUCT& m : maps)
        if (text::equalsNoCase(name, fieldText(m.file, sizeof m.file))) {
            ui::messageBox(&w, QStringLiteral("Map with this name already exists!"), QStringLiteral("Error!"));
            return;
        }
    // A failed copy returns without a message or the modified flag.
    if (!g_OpenMod.CopyMap(selection, name))
        return;
    changed();
    w.RefreshLists();
}

void ListCommands::OnEditMapProperties()
{
    const int selection = shownline::of(*w.m_MapList);
    auto& maps = g_OpenMod.config.maps;
    if (selection < 0 || selection >= static_cast<int>(maps.size()))
        return;
    StageRecord record;
    // Builds the editable record from the entry and the mod config.
    record.FromModMap(maps[static_cast<size_t>(selection)], g_OpenMod.config);
    // The entry as it was, handed to MapEntryChanged so an open window can tell which fields the
    // dialog changed.
    const StageRecord entryBefore = record;
    // The file name before editing, used both as the dialog's original name and to find a window
    // open on the map.
    const std::string fileBefore(fieldText(record.file, sizeof record.file));
    int width = -1, height = -1;
    if (!runProperties(record, width, height, fileBefore))
        return;
    // The map's files may carry a new name already: the entry is stored first and then the
    // mod file written, so that the file on disk names them as they are now.
    const bool saved = StoreMapRecordAndSave(record, selection);
    // The mod is marked modified even when the save failed, so the edit stays in memory and can be
    // saved later.
    changed();
    // A window open on the map takes what this dialog changed; its own unsaved edits of the
    // other fields stay.
    w.MapEntryChanged(fileBefore, selection, &entryBefore);
    w.RefreshLists();
    // The error comes after the refresh, so the lists already show the edited entry.
    if (!saved)
        error(QStringLiteral("Could not write to '%1'.\n\n%2")
                  .arg(QString::fromLatin1(tolva::model::ModSaveFileName(g_OpenMod.config, false)),
                       text::fromPath(tolva::model::ModSaveFailureReason(g_OpenMod.config, false))));
}

void ListCommands::OnEditMapScript()
{
    const int selection = shownline::of(*w.m_MapList);
    const auto& maps = g_OpenMod.config.maps;
    if (selection < 0 || selection >= static_cast<int>(maps.size()))
        return;
    const QVMOD_MAP_STRUCT& m = maps[static_cast<size_t>(selection)];
    const std::string file(fieldText(m.file, sizeof m.file));
    // The name comes from the mod file: it must not lead the script editor out of Stage.
    if (!fs::isSafeName(file)) {
        error(QStringLiteral("\"%1\" is not a valid map file name.").arg(text::fromBytes(file)));
        return;
    }
    // With the mod at /m and map file "Cave", the script opened is /m/Stage/Cave.tsc.
    w.openScript(g_OpenMod.config.path + "/Stage/" + file + ".tsc", selection);
}

void ListCommands::OnReorderMapList()
{
    ReorderMapsDlg dialog(&w);
    // Only OK marks the mod modified and refreshes the lists.
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;
    changed();
    w.RefreshLists();
}

// --- Tilesets, sprite sets, backgrounds ---

void ListCommands::addResources(const ResourceKind& kind)
{
    const std::string modPath = g_OpenMod.config.path;
    // An empty subfolder string gives the mod folder itself; otherwise e.g. the mod path plus
    // "/Stage".
    const std::string folder = *kind.subfolder ? modPath + "/" + kind.subfolder : modPath;
    // A mod made on Windows may have "stage" where we write "Stage".
    const std::string resolved = fs::resolveCaseInsensitive(folder);
    const QString filter = QString::fromLatin1(kind.filter);
    // No result means the picker was cancelled; nothing changes and the lists are not refreshed.
    std::optional<std::vector<std::string>> picked =
        ui::host().openFiles(&w, QString::fromLatin1(kind.caption), resolved, filter);
    if (!picked)
        return;
    bool added = false;
    for (const std::string& raw : *picked) {
        const std::string path = fs::toSlashes(raw);
        std::string name;
        // Strips the folder from the pick, trying the spelled folder and then the resolved one; a
        // pick outside both leaves name empty and the length test drops it.
        for (const std::string& base : {folder, resolved})
            if (name.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
                path[base.size()] == '/')
                name = path.substr(base.size() + 1);
        const size_t prefix = std::strlen(kind.prefix);
        // With folder /m/Stage, "/m/Stage/Prt3.png" gives "Prt3.png", which passes; "Tiles.png"
        // fails the prefix test and is skipped silently.
        if (name.size() < kind.shortest || name.compare(0, prefix, kind.prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        // Drops the extension and then the prefix: "Prt12.png" becomes "Prt12" and then "12".
        name = name.substr(0, name.rfind('.')).substr(prefix);
        const ModConfigResource& mod = g_OpenMod.config;
        // Counted over all three lists, so the flag is set only when some list grew.
        auto total = [&mod] { return mod.tilesets.size() + mod.spritesheets.size() + mod.backgrounds.size(); };
        const size_t before = total();
        // The mod checks that the file exists and that the name is a plain one; a name
        // already listed is not added again.
        if ((g_OpenMod.config.*kind.add)(name) >= 0 && total() != before)
            added = true;
    }
    // Re-picking files already listed leaves the mod unmodified.
    if (added)
        changed();
    // Refreshed even when nothing was added.
    w.RefreshLists();
}

void ListCommands::deleteResource(const ResourceKind& kind, QListWidget* list)
{
    const int selection = shownline::of(*list);
    if (selection < 0) {
        error(QString::fromLatin1(kind.selectFirst));
        return;
    }
    if (ui::messageBox(&w, QString::fromLatin1(kind.question), kDeleteCaption, ui::Buttons::YesNo) !=
        ui::Answer::Yes)
        return;
    // Removes by the selected line's text, not by its index; a refused removal changes nothing.
    if (!(g_OpenMod.config.*kind.remove)(text::toBytes(list->item(selection)->text())))
        return;
    changed();
    w.RefreshLists();
    // Reselects after the refresh, which rebuilds the list and would lose the selection.
    reselect(list, selection);
}

// --- Areas ---

void ListCommands::runAreaDialogAndAdd(const QVMOD_AREA_STRUCT& start)
{
    CEditAreaDlg dialog(&w);
    dialog.m_Area = start;
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;
    // The dialog's area is read by name and switches; the other fields go through AddArea.
    const QVMOD_AREA_STRUCT& edited = dialog.m_Area;
    // Finds or adds by name: an existing area of that name takes the dialog's settings.
    const int index = g_OpenMod.config.AddArea(fieldText(edited.name, sizeof edited.name));
    if (index < 0)
        return;
    // Only the four switches are copied; the name is already set through AddArea.
    QVMOD_AREA_STRUCT& area = g_OpenMod.config.areas[static_cast<size_t>(index)];
    area.singlePlayerOnly = edited.singlePlayerOnly;
    area.keepInRelease = edited.keepInRelease;
    area.allowDownloading = edited.allowDownloading;
    area.lobbyMap = edited.lobbyMap;
    changed();
    w.RefreshLists();
}

void ListCommands::OnAddArea()
{
    QVMOD_AREA_STRUCT area;
    text::copyToZeroedField(area.name, sizeof area.name, "Default Area");
    // A fresh area: named "Default Area", lobby map 0, for multiplayer, kept in release and
    // downloadable.
    area.lobbyMap = 0;
    area.singlePlayerOnly = false;
    area.keepInRelease = true;
    area.allowDownloading = true;
    runAreaDialogAndAdd(area);
}

void ListCommands::OnCopyArea()
{
    const int selection = shownline::of(*w.m_AreaList);
    const auto& areas = g_OpenMod.config.areas;
    if (selection < 0 || selection >= static_cast<int>(areas.size())) {
        error(QStringLiteral("Select an area first."));
        return;
    }
    // The dialog starts from the selected area, so keeping its name at OK updates that same area
    // through AddArea rather than adding a copy.
    runAreaDialogAndAdd(areas[static_cast<size_t>(selection)]);
}

void ListCommands::OnEditArea()
{
    const int selection = shownline::of(*w.m_AreaList);
    auto& areas = g_OpenMod.config.areas;
    if (selection < 0 || selection >= static_cast<int>(areas.size())) {
        error(QStringLiteral("Select an area first."));
        return;
    }
    CEditAreaDlg dialog(&w);
    dialog.m_Area = areas[static_cast<size_t>(selection)];
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;
    // Replaces the whole entry, name included, unlike the add path which copies only the switches.
    areas[static_cast<size_t>(selection)] = dialog.m_Area;
    changed();
    w.RefreshLists();
}

void ListCommands::OnDeleteArea()
{
    const int selection = shownline::of(*w.m_AreaList);
    const auto& areas = g_OpenMod.config.areas;
    if (selection < 0 || selection >= static_cast<int>(areas.size())) {
        error(QStringLiteral("Select an area first."));
        return;
    }
    // Deleting the only area is refused.
    if (areas.size() == 1) {
        ui::messageBox(&w, QStringLiteral("Mod must have at least one area!"), QStringLiteral("Error"),
                       ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    // areas[0] only supplies the field size; the list has at least two areas here.
    const std::string name(fieldText(areas[static_cast<size_t>(selection)].name, sizeof areas[0].name));
    // Removed by name; a refused removal leaves the modified flag as it was.
    if (!g_OpenMod.config.RemoveArea(name))
        return;
    changed();
    w.RefreshLists();
}

// --- Music ---

void ListCommands::OnAddMusic()
{
    const std::string folder = g_OpenMod.config.path + "/Music";
    const std::string resolved = fs::resolveCaseInsensitive(folder);
    const QString filter = QStringLiteral(
        "All Valid Files (*.brl *.hmzpj *.wav *.ogg *.mp3 music.tbl);;Brelody Music File (*.brl);;"
        "Harmoza Music File (*.hmzpj);;Waveform Audio File (*.wav);;Ogg Vorbis Audio File (*.ogg);;"
        "MP3 Audio File (*.mp3);;Music.tbl (music.tbl)");
    std::optional<std::vector<std::string>> picked = ui::host().openFiles(&w, QStringLiteral("Add Music"), resolved, filter);
    if (!picked)
        return;
    bool added = false;
    for (const std::string& raw : *picked) {
        const std::string path = fs::toSlashes(raw);
        // A music.tbl pick is imported as a table; the mod counts as changed only if the import
        // grew the music list.
        if (text::equalsNoCase(fs::fileName(path), "music.tbl")) {
            const size_t before = g_OpenMod.config.music.size();
            ImportMusicTable(path);
            if (g_OpenMod.config.music.size() != before)
                added = true;
            continue;
        }
        std::string name;
        for (const std::string& base : {folder, resolved})
            if (name.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
                path[base.size()] == '/')
                name = path.substr(base.size() + 1);
        // A pick outside the Music folder leaves the name empty and is skipped.
        if (name.empty())
            continue;
        const std::string lower = text::toLower(name);
        auto endsWith = [&](std::string_view ext) {
            return lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
        };
        // Tested on a lowercased copy, so "Theme.OGG" passes; each extension needs at least one
        // char before it, so ".brl" alone (4 chars) fails and "a.hmzpj" (7) passes.
        const bool valid = (endsWith(".brl") && name.size() > 4) || (endsWith(".hmzpj") && name.size() > 6) ||
                           ((endsWith(".wav") || endsWith(".mp3") || endsWith(".ogg")) && name.size() > 4);
        if (!valid)
            continue;
        // Cut at the last dot, so "Boss.v2.ogg" is stored as "Boss.v2".
        name = name.substr(0, name.rfind('.'));
        // The name builds the music file's path: a pick from a folder below Music is refused.
        if (!fs::isSafeName(name)) {
            console::printf("ERROR: OnAddMusic() - \"%s\" is not a plain file name\r\n", name.c_str());
            continue;
        }
        const size_t before = g_OpenMod.config.music.size();
        // As with resources, only a grown music list counts as added, so a name already listed
        // does not mark the mod.
        if (g_OpenMod.config.AddMusic(name, 0) >= 0 && g_OpenMod.config.music.size() != before)
            added = true;
    }
    if (added)
        changed();
    w.RefreshLists();
}

void ListCommands::moveMusic(bool up)
{
    QListWidget* list = w.m_MusicList;
    auto& music = g_OpenMod.config.music;
    const int selection = shownline::of(*list);
    if (selection < 0 || selection >= static_cast<int>(music.size())) {
        error(QStringLiteral("Select a piece of music first."));
        return;
    }
    const int target = up ? selection - 1 : selection + 1;
    // Up on the first line or Down on the last does nothing, without a message.
    if (target < 0 || target >= static_cast<int>(music.size()))
        return;
    // By position: two entries of one name must not swap the wrong one.
    std::swap(music[static_cast<size_t>(selection)], music[static_cast<size_t>(target)]);
    {
        QSignalBlocker block(list);
        // Every line is rebuilt because the two moved entries change their numbers; the blocker
        // keeps clear and addItem from sending selection signals.
        list->clear();
        for (size_t i = 0; i < music.size(); ++i)
            list->addItem(numbered(static_cast<int>(i), music[i].name, sizeof music[i].name));
    }
    // Selecting the moved line updates Up and Down as a selection change does.
    list->setCurrentRow(target);
    // No RefreshLists here: only the music list changed.
    changed();
}

void ListCommands::OnDeleteMusic()
{
    QListWidget* list = w.m_MusicList;
    auto& music = g_OpenMod.config.music;
    const int selection = shownline::of(*list);
    if (selection < 0 || selection >= static_cast<int>(music.size())) {
        error(QStringLiteral("Select a piece of music first."));
        return;
    }
    // The selected entry goes, not the first one of its name.
    music.erase(music.begin() + selection);
    if (music.empty())
        music.shrink_to_fit();
    {
        QSignalBlocker block(list);
        // Removing the line with signals blocked keeps the removal itself from sending a selection
        // change; reselect then sends one.
        delete list->takeItem(selection);
    }
    // The lines below keep their numbers until the next refresh.
    reselect(list, selection);
    changed();
}

// --- Data menu ---

void ListCommands::OnEditTextScriptCommands()
{
    // Shown in order, each with Retry and Cancel; Cancel on any box ends the chain.
    static const char* const kFirst[] = {
        "Sorry, but this isn't implemented yet.",
        "Nope, this still isn't implemented.",
        "I admire your persistence, but it still isn't implemented yet.",
        "You cannot proceed because this isn't implemented yet!",
        "This feature cannot be implemented by repeatedly pressing the 'Retry' button.",
        "Nope. Still not implemented yet!",
        "Hmm... Still not implemented. Have you tried being more gentle with the Retry button?",
        "Not gentle enough, try sweet talking the Retry button",
        "I don't think it likes you anymore",
        "It's not even responding to you, look:",
    };
    static const char* const kLast[] = {
        "I can't continue talking to you - It just isn't working out.",
        "It's not you, it's me.",
        "I'm sorry, but I'm leaving.",
        "Goodbye.",
    };
    int shown = 0;
    // Counts every box shown and reports whether the answer was anything but Cancel.
    auto box = [&](const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) {
        ++shown;
        return ui::messageBox(&w, text, caption, buttons, icon) != ui::Answer::Cancel;
    };
    auto chain = [&] {
        for (const char* text : kFirst)
            if (!box(QString::fromLatin1(text), kJokeCaption, ui::Buttons::RetryCancel, ui::Icon::Warning))
                return;
        // Six empty Retry boxes follow the ten texts.
        for (int i = 0; i < 6; ++i)
            if (!box(QString(), kJokeCaption, ui::Buttons::RetryCancel, ui::Icon::Warning))
                return;
        for (const char* text : kLast)
            if (!box(QString::fromLatin1(text), QStringLiteral("Retry Button"), ui::Buttons::RetryCancel,
                     ui::Icon::Error))
                return;
        // The last box repeats with OK until Cancel is pressed.
        while (box(QString(), QString(), ui::Buttons::OkCancel, ui::Icon::Information)) {
        }
    };
    chain();
    // The disclaimer follows only when more than two boxes were shown: Cancel on the first or
    // second box ends without it.
    if (shown > 2)
        ui::messageBox(&w,
                       QStringLiteral("Now that you know, please keep this little joke to yourself and let "
                                      "others find it on their own."),
                       QStringLiteral("Disclaimer ~ Kestrune Multiplayer Editor"), ui::Buttons::Ok,
                       ui::Icon::Information);
}

} // namespace

// The object is not deleted here; the window deletes it as its QObject parent.
void InstallListCommands(CTolvaEditorDlg& window)
{
    (new ListCommands(window))->install();
}

} // namespace tolva::app
