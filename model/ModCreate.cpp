// Creating a mod folder from the base game's data.
#include "model/BaseGameData.h"
#include "model/ModConfigResource.h"
#include "model/ModFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>

namespace tolva::model {

namespace {
using namespace tolva;

// An existing destination is replaced; a missing source copies nothing.
bool copyFromBase(const std::string& data, const std::string& mod, const std::string& relative)
{
    // The source is looked up under the data folder in any letter case, and the destination is the
    // same relative path under the mod folder; e.g. "Npc/Npc0.png" is copied to
    // "<mod>/Npc/Npc0.png". Callers register an asset only when this returns true.
    return fs::copyFile(fs::resolveCaseInsensitive(data + "/" + relative), mod + "/" + relative, false);
}

// Copies one base asset at a time into mod.path and registers its name only when the copy returns
// true, so the mod's lists name only files its folder holds. It holds a reference to the mod,
// which must outlive it.
struct Creator {
    ModConfigResource& mod;
    std::string data;

    void background(std::string_view name)
    {
        std::string n(name);
        // The picture sits at the top of the data folder: name "0" gives "bk0.png".
        if (copyFromBase(data, mod.path, "bk" + n + ".png"))
            mod.AddBackground(n);
    }
    void spritesheet(const std::string& file, std::string_view name)
    {
        // The file and the registered name can differ: ("NpcGuest", "Guest") copies
        // "Npc/NpcGuest.png" and registers "Guest".
        if (copyFromBase(data, mod.path, "Npc/" + file + ".png"))
            mod.AddSpritesheet(name);
    }
    void tileset(std::string_view name)
    {
        std::string n(name);
        // Only the Prt picture decides; the .qva file is then copied if it is there, and its
        // result does not stop the tileset from being registered.
        if (copyFromBase(data, mod.path, "Stage/Prt" + n + ".png")) {
            copyFromBase(data, mod.path, "Stage/" + n + ".qva");
            mod.AddTileset(n);
        }
    }
    void music(std::string_view name)
    {
        std::string n(name);
        // Registered with 0 as AddMusic's second argument, and only when the .brl file was copied.
        if (copyFromBase(data, mod.path, "Music/" + n + ".brl"))
            mod.AddMusic(n, 0);
    }
    void lobbyMap()
    {
        std::string stage = "Stage/" + std::string(basegame::kLobbyMap);
        copyFromBase(data, mod.path, stage + ".qve");
        // Only the .qvm copy decides whether the lobby map is registered; the .qve, .qvn and .tsc
        // files are copied either way.
        if (copyFromBase(data, mod.path, stage + ".qvm"))
            mod.AddMap(basegame::kLobbyMap, basegame::kLobbyCaption, basegame::kLobbyTileset, "0", "0", "0", 0, 0, -1);
        copyFromBase(data, mod.path, stage + ".qvn");
        copyFromBase(data, mod.path, stage + ".tsc");
        // The lobby's entity properties go with it, or its entities would lose them.
        copyFromBase(data, mod.path, stage + ".qvpr");
    }
};

// Fills a mod that has just been constructed; false when the folder is refused or cannot
// be made.
bool buildNewMod(ModConfigResource& mod, const std::string& modPath, bool empty, const char* newTitle,
                 const char* newAuthor, uint32_t packedVersion, bool withGameAssets)
{
    std::string target = tolva::model::NormaliseModPath(modPath);
    std::string parent = fs::parentFolder(target);
    // The base data is the "data" folder beside the mod folder: when parentFolder gives "mods" it
    // is "mods/data", and a target with no parent gives "./data".
    std::string data = (parent.empty() ? std::string(".") : parent) + "/data";

    // A new mod never goes into the game's own data folder, nor over an existing mod.
    if (!tolva::model::IsFolderFreeForNewMod(target))
        return false;
    std::string& path = mod.path;
    path = target;
    // A folder is made, with its six subfolders, only when it does not exist yet; an existing
    // folder is used as it stands. The && stops at the first folder that cannot be made.
    if (!fs::isDirectory(path)) {
        bool made = fs::makeDirectories(path);
        for (const char* sub : {"/Npc", "/Stage", "/Music", "/Saves", "/Demos", "/Players"})
            made = made && fs::makeDirectories(path + sub);
        if (!made) {
            console::printf("ERROR: ModConfigResource::CreateNewMod() - Cannot create the folder \"%s\"\r\n",
                            path.c_str());
            return false;
        }
    }

    mod.SetTitle(newTitle ? newTitle : "");
    mod.SetAuthor(newAuthor ? newAuthor : "");
    ModVersion v = ModVersion::fromPacked(packedVersion);
    // The file keeps each version number in 0..9, so a packed number of 12 is stored as 9.
    for (uint8_t& n : v.numbers)
        n = std::min<uint8_t>(n, 9);
    mod.version = v;

    // These are the values readHeader gives to files too old to hold them, so a new mod starts out
    // the way such a file would load.
    mod.saveSlotCount = 30;
    mod.coreDrownFlag = 4000;
    mod.coreDrownEvent = 1100;
    mod.everyoneDiedEvent = 33;
    mod.drownEvent = 41;
    mod.deathEvent = 40;
    mod.titleMusic = 24;
    mod.netMenuMusic = 42;
    mod.allowCarryingPlayers = mod.allowSpecialMove = mod.allowFishing = true;
    mod.drawHealthBar = mod.drawHealth = mod.drawWeapons = mod.drawAmmo = mod.drawExpBar = mod.drawLevel = true;
    mod.allowCollectables = false;

    mod.ResetDefaultTables();
    // An empty mod gets its default tables and one area, and nothing is copied from the base game.
    if (empty) {
        mod.AddArea("Default Area");
        return true;
    }

    Creator c{mod, data};
    c.background("0");
    c.spritesheet("NpcGuest", "Guest");
    c.spritesheet("Npc0", "0");
    c.tileset("0");
    if (withGameAssets) {
        for (std::string_view n : basegame::kBackgrounds)
            c.background(n);
        for (std::string_view n : basegame::kSpriteSheets)
            c.spritesheet("Npc" + std::string(n), n);
        for (std::string_view n : basegame::kTilesets)
            c.tileset(n);
    } else {
        c.tileset(basegame::kLobbyTileset);
        mod.AddArea("Default Area");
        c.lobbyMap();
    }

    // Music is registered in this order: the first music, then the base list when it is asked for,
    // then the lobby music.
    c.music(basegame::kFirstMusic);
    if (withGameAssets)
        for (std::string_view n : basegame::kMusic)
            c.music(n);
    c.music(basegame::kLobbyMusic);

    for (std::string_view f : basegame::kModFiles)
        copyFromBase(data, path, std::string(f));

    ModConfigResource base;
    // The base game's own mod is read from the same data folder with no messages. Its NPC records
    // then replace the defaults position by position, but only for positions that both lists have.
    bool baseRead = base.Load(data, false, false, false);
    if (baseRead) {
        size_t n = std::min(mod.npcs.size(), base.npcs.size());
        for (size_t i = 0; i < n; ++i)
            mod.npcs[i] = base.npcs[i];
    }

    if (!withGameAssets) {
        mod.AddArea("Default Area");
    } else if (baseRead) {
        // The loop runs once more than there are area names, and the last pass adds the system
        // area. With three names, lobby maps 95, 96 and 97 are set, and 97 goes to the system
        // area.
        for (size_t k = 0; k <= basegame::kAreaNames.size(); ++k) {
            std::string_view name = k < basegame::kAreaNames.size() ? basegame::kAreaNames[k] : basegame::kSystemArea;
            int at = mod.AddArea(name);
            if (at < 0)
                continue;
            QVMOD_AREA_STRUCT& area = mod.areas[static_cast<size_t>(at)];
            area.lobbyMap = 95 + static_cast<int>(k);
            area.singlePlayerOnly = false;
            area.keepInRelease = true;
            area.allowDownloading = true;
        }
        size_t count = std::min<size_t>(base.maps.size(), basegame::kBaseMapCount);
        for (size_t i = 0; i < count; ++i) {
            const QVMOD_MAP_STRUCT& m = base.maps[i];
            std::string file = m.file;
            // A free slot stays one (it has no files), so every later map keeps its
            // number and the areas' lobby maps still name the maps they were made for.
            if (!m.isFreeSlot() && !fs::isSafeName(file)) {
                console::printf("WARNING: ModConfigResource::CreateNewMod() - Skipped the base map \"%s\": not "
                                "a plain file name\r\n",
                                file.c_str());
                continue;
            }
            // A free slot is added without copying any file; a used slot brings only its .qvcm
            // file.
            if (!m.isFreeSlot())
                copyFromBase(data, path, "Stage/" + file + ".qvcm");
            auto name = [](const char* s) { return std::string_view(s ? s : ""); };
            // The base's list positions are turned into names through the base's own lists, and a
            // position with no name gives an empty name.
            int at = mod.AddMap(file, m.caption, name(base.tilesetName(m.tileset)), name(base.spritesheetName(m.spritesheet1)),
                            name(base.spritesheetName(m.spritesheet2)), name(base.backgroundName(m.background)),
                            m.scrollType, m.bossFightId, -1);
            if (at < 0)
                continue;
            QVMOD_MAP_STRUCT& entry = mod.maps[static_cast<size_t>(at)];
            entry.area = m.area;
            entry.sharePickups = m.sharePickups;
            entry.centerCameraX = m.centerCameraX;
            entry.centerCameraY = m.centerCameraY;
        }
    } else {
        // When the base cannot be read, the mod gets one area and the lobby map in place of the
        // base maps.
        mod.AddArea("Default Area");
        c.lobbyMap();
    }
    return true;
}

} // namespace

bool ModConfigResource::CreateNewMod(const std::string& modPath, bool empty, const char* newTitle,
                                     const char* newAuthor, uint32_t packedVersion, bool withGameAssets)
{
    // Built apart and taken over only once it stands: a refused or failed creation leaves
    // this mod as it was.
    ModConfigResource fresh;
    if (!buildNewMod(fresh, modPath, empty, newTitle, newAuthor, packedVersion, withGameAssets))
        return false;
    *this = std::move(fresh);
    return true;
}

} // namespace tolva::model
