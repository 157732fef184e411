/*
 * Builds the base game's mod configuration in memory, either fully or as a four-map test fixture.
 * First come the title, default tables and renamed NPC types. Then come the name lists for
 * backgrounds, spritesheets, tilesets and music, and then the areas. The maps come last, and they
 * refer to assets by their index in those lists. The order matters: every name a map uses must be
 * added before the map loop looks it up.
 */
#include "res/BaseMod.h"

#include "model/BaseGameData.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace tolva::model;

namespace tolva::res {

namespace {
// This is a linear search by name. A name that is not found yields 0, so the map silently points
// at the first entry.
template <class List>
int indexOf(const List& list, std::string_view name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (name == list[i].name)
            return static_cast<int>(i);
    return 0;
}

// A name already present is not added again, so the list keeps its first position.
template <class List>
void addName(List& list, std::string_view name)
{
    for (const auto& slot : list)
        if (name == slot.name)
            return;
    typename List::value_type slot;
    // snprintf truncates the name to fit the slot and always ends it with a terminating zero.
    std::snprintf(slot.name, sizeof slot.name, "%.*s", static_cast<int>(name.size()), name.data());
    list.push_back(slot);
}
} // namespace

// Tileset "0" has 16 rows; any other name has 8.
int BaseTilesetRows(std::string_view tileset) { return tileset == "0" ? 16 : 8; }

ModConfigResource MakeBaseMod(bool full)
{
    ModConfigResource base;
    base.SetTitle("Kestrune Online");
    base.SetAuthor("The base game");
    base.SetVersion(ModVersion(1, 0, 0, 0));
    base.saveSlotCount = 30;
    base.ResetDefaultTables();
    // The base game's NPC types carry names of their own.
    for (QVMOD_NPC_STRUCT& npc : base.npcs) {
        // An empty name stays empty; any other name gets a "Base " prefix and is truncated to the
        // field size by snprintf.
        std::string name = npc.name[0] ? std::string("Base ") + npc.name : "";
        std::snprintf(npc.name, sizeof npc.name, "%s", name.c_str());
    }

    // These names are added first, so they get fixed indexes. Background "0" is 0, spritesheet
    // "Guest" is 0, spritesheet "0" is 1 and tileset "0" is 0.
    addName(base.backgrounds, "0");
    addName(base.spritesheets, "Guest");
    addName(base.spritesheets, "0");
    addName(base.tilesets, "0");
    addName(base.tilesets, basegame::kLobbyTileset);
    // Unlike addName, this never checks for duplicates, and every entry gets type 1.
    auto addMusic = [&](std::string_view name) {
        QVMOD_MUSIC_STRUCT m;
        std::snprintf(m.name, sizeof m.name, "%.*s", static_cast<int>(name.size()), name.data());
        m.type = 1;
        base.music.push_back(m);
    };
    // The first music is always first and the lobby music always last, with the full list in
    // between when full is set.
    addMusic(basegame::kFirstMusic);
    if (full) {
        for (std::string_view n : basegame::kBackgrounds)
            addName(base.backgrounds, n);
        for (std::string_view n : basegame::kSpriteSheets)
            addName(base.spritesheets, n);
        for (std::string_view n : basegame::kTilesets)
            addName(base.tilesets, n);
        for (std::string_view n : basegame::kMusic)
            addMusic(n);
    }
    addMusic(basegame::kLobbyMusic);

    if (full) {
        for (size_t k = 0; k < basegame::kAreaNames.size(); ++k) {
            QVMOD_AREA_STRUCT a;
            std::snprintf(a.name, sizeof a.name, "%s", std::string(basegame::kAreaNames[k]).c_str());
            // Areas get consecutive lobbyMap values in list order: k = 0 gives 95, and k = 1 gives
            // 96.
            a.lobbyMap = 95 + static_cast<int>(k);
            base.areas.push_back(a);
        }
        QVMOD_AREA_STRUCT system;
        std::snprintf(system.name, sizeof system.name, "%s", std::string(basegame::kSystemArea).c_str());
        system.lobbyMap = 109;
        base.areas.push_back(system);
    } else {
        // The small form has a single area, whose lobbyMap keeps its default.
        QVMOD_AREA_STRUCT a;
        std::snprintf(a.name, sizeof a.name, "Default Area");
        base.areas.push_back(a);
    }

    int mapCount = full ? basegame::kBaseMapCount : 4;
    for (int i = 0; i < mapCount; ++i) {
        QVMOD_MAP_STRUCT m;
        // Map 0 is always the lobby, with its own file, caption and tileset.
        bool lobby = i == 0;
        if (lobby) {
            std::snprintf(m.file, sizeof m.file, "%s", std::string(basegame::kLobbyMap).c_str());
            std::snprintf(m.caption, sizeof m.caption, "%s", std::string(basegame::kLobbyCaption).c_str());
        } else {
            // The number is zero-padded to three digits; for example, i = 5 gives "Stage005".
            std::snprintf(m.file, sizeof m.file, "Stage%03d", i);
            std::snprintf(m.caption, sizeof m.caption, "Base stage %d", i);
        }
        std::string_view tileset = lobby ? basegame::kLobbyTileset
                                         : (full && i % 3 ? basegame::kTilesets[static_cast<size_t>(i) % 20] : "0");
        std::string_view sheet = full && i % 2 ? basegame::kSpriteSheets[static_cast<size_t>(i) % 34] : "0";
        std::string_view background = full && i % 4 ? basegame::kBackgrounds[static_cast<size_t>(i) % 11] : "0";
        m.tileset = indexOf(base.tilesets, tileset);
        // "Guest" was added first, so spritesheet1 is always 0.
        m.spritesheet1 = indexOf(base.spritesheets, "Guest");
        m.spritesheet2 = indexOf(base.spritesheets, sheet);
        m.background = indexOf(base.backgrounds, background);
        m.scrollType = static_cast<uint8_t>(i % 8);
        // Every tenth map has boss fight 1, namely i = 9, 19, 29 and so on.
        m.bossFightId = static_cast<uint8_t>(i % 10 == 9 ? 1 : 0);
        // Maps fall into areas eight at a time, capped at 14; for example, i = 20 gives area 2. In
        // the small form every map uses area 0.
        m.area = full ? std::min(14, i / 8) : 0;
        base.maps.push_back(m);
    }
    return base;
}

} // namespace tolva::res
