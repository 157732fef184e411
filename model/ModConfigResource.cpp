/*
 * Keeps a mod's configuration tables: the background, tileset and spritesheet names, maps, areas,
 * music, weapons, bullets and NPCs, each in a vector and each found by a case-insensitive name
 * search. Texts go into fixed char fields through setField, and searches compare a name cut the
 * same way, so a long name still finds its stored entry. A picture name is only added when its
 * file exists under the mod path. The check goes through the innermost PictureLookupScope on the
 * current thread when one exists. Removing a picture name, area or bullet resets or renumbers the
 * map and weapon fields that refer to it by position.
 */
#include "model/ModConfigResource.h"

#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace tolva::model {

namespace {

// Copies text into a fixed field, cut to size - 1 bytes; the rest of the field is zeroed
// so that equal texts give equal records.
template <size_t N>
void setField(char (&field)[N], std::string_view text)
{
    // For a 16-byte field, a 20-character text keeps its first 15 bytes and byte 15 becomes 0. A
    // 3-character text is followed by 13 zero bytes.
    size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

using tolva::text::fieldText;

// A search compares the name as the field would store it, so a name that was cut on
// adding is found again by the same long name.
template <size_t N>
bool fieldMatches(const char (&field)[N], std::string_view name)
{
    // The name is cut to N - 1 characters, the most the field holds, before the case-insensitive
    // compare.
    return tolva::text::equalsNoCase(fieldText(field), name.substr(0, std::min(name.size(), N - 1)));
}

// Linear search through a pointer to the char field member. It returns the first match's index, or
// -1, so among duplicates the earlier one wins.
template <typename T, typename Field>
int findIn(const std::vector<T>& list, std::string_view name, Field field)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (fieldMatches(list[i].*field, name))
            return static_cast<int>(i);
    return -1;
}

// Removing the last element releases the list's storage.
template <typename T>
void eraseAt(std::vector<T>& list, size_t position)
{
    // Later elements shift down one place, so positions stored elsewhere must be renumbered by the
    // caller.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    if (list.empty())
        std::vector<T>().swap(list);
}

// After a name slot is removed: the removed position becomes 0, later positions drop by one
// so that they name the same resource as before.
void renumberAfterRemoval(int32_t& value, int removed)
{
    // For example, with removed 2: value 2 becomes 0, value 5 becomes 4, and value 1 stays 1.
    if (value == removed)
        value = 0;
    else if (value > removed)
        value -= 1;
}

// Describes one picture list for the shared add and find code. It holds the member to use, the
// printf format that builds the file path, the error printed when the file is missing, and the
// method name for the unsafe-name error.
struct NameList {
    std::vector<ModNameSlot> ModConfigResource::*list;
    const char* format;    // mod path, name
    const char* message;   // path
    const char* method;    // for the unsafe-name line
};

// Each format takes the mod path and then the stored name, and each message takes the built path.
const NameList kBackgrounds{&ModConfigResource::backgrounds, "%s/bk%s.png",
                            "ERROR: ModConfigResource::AddBackground() - Background \"%s\" does not exist.\r\n",
                            "AddBackground"};
const NameList kTilesets{&ModConfigResource::tilesets, "%s/Stage/Prt%s.png",
                         "ERROR: ModConfigResource::AddTileset() - Map tileset \"%s\" does not exist.\r\n",
                         "AddTileset"};
const NameList kSpritesheets{&ModConfigResource::spritesheets, "%s/Npc/Npc%s.png",
                             "ERROR: ModConfigResource::AddSpritesheet() - NPC Spritesheet \"%s\" does not exist.\r\n",
                             "AddSpritesheet"};

// The innermost PictureLookupScope alive on this thread, or null when there is none.
thread_local PictureLookupScope* t_pictureLookup = nullptr;

bool pictureExists(const std::string& path)
{
    // Without a scope, each check opens the file directly.
    return t_pictureLookup ? t_pictureLookup->exists(path) : FileExists(path);
}

int findName(const ModConfigResource& mod, const NameList& kind, std::string_view name)
{
    return findIn(mod.*kind.list, name, &ModNameSlot::name);
}

// Returns an existing position first, so adding a known name changes nothing. Otherwise it keeps
// at most 15 characters, checks that the name is a safe single path component and that its picture
// exists, and appends it. Each failure returns -1, with a console message except when the list is
// full.
int addName(ModConfigResource& mod, const NameList& kind, std::string_view name)
{
    int found = findName(mod, kind, name);
    if (found >= 0)
        return found;
    std::string stored(name.substr(0, std::min<size_t>(name.size(), 15)));
    // The name builds a path inside the mod folder: it must stay a single component.
    if (!stored.empty() && !tolva::fs::isSafeName(stored)) {
        tolva::console::printf("ERROR: ModConfigResource::%s() - Unsafe name \"%s\".\r\n", kind.method,
                               stored.c_str());
        return -1;
    }
    char path[1024];
    // snprintf cuts a path longer than 1023 bytes.
    std::snprintf(path, sizeof path, kind.format, mod.path.c_str(), stored.c_str());
    if (!pictureExists(path)) {
        tolva::console::printf(kind.message, path);
        return -1;
    }
    auto& list = mod.*kind.list;
    if (list.size() >= ModConfigResource::kMaxNames)
        return -1;
    ModNameSlot slot;
    setField(slot.name, stored);
    list.push_back(slot);
    return static_cast<int>(list.size() - 1);
}

const char* nameAt(const std::vector<ModNameSlot>& list, int position)
{
    // The returned pointer points into the list's storage and stays valid until the list changes.
    // Out-of-range positions give nullptr.
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(position)].name;
}

} // namespace

bool QVMOD_MAP_STRUCT::isFreeSlot() const
{
    // A map slot counts as free when its file field holds the empty-map marker.
    return fieldText(file) == tolva::model::kEmptyMapFile;
}

bool FileExists(const std::string& path)
{
    // True when the path opens as a regular file for reading.
    return tolva::fs::openRegular(path, "rb") != nullptr;
}

// Scopes nest. Each records the scope active before it and restores it on destruction, so they
// must end in reverse order on the same thread.
PictureLookupScope::PictureLookupScope()
    : m_files(std::make_unique<tolva::fs::ReadableFiles>()), m_outer(t_pictureLookup)
{
    t_pictureLookup = this;
}

PictureLookupScope::~PictureLookupScope()
{
    t_pictureLookup = m_outer;
}

bool PictureLookupScope::exists(const std::string& path)
{
    // The check goes through the scope's ReadableFiles object.
    return m_files->opens(path);
}

// Every field returns to its default by assigning a fresh object.
void ModConfigResource::Clear()
{
    *this = ModConfigResource();
}

void ModConfigResource::SetTitle(std::string_view text)
{
    setField(title, text);
}

void ModConfigResource::SetAuthor(std::string_view text)
{
    setField(author, text);
}

std::string ModConfigResource::GetFolderName() const
{
    // Returns the part after the last '/', or the whole path when there is none. A path ending in
    // '/' gives an empty name.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* ModConfigResource::backgroundName(int position) const { return nameAt(backgrounds, position); }
const char* ModConfigResource::spritesheetName(int position) const { return nameAt(spritesheets, position); }
const char* ModConfigResource::tilesetName(int position) const { return nameAt(tilesets, position); }

int ModConfigResource::AddBackground(std::string_view name) { return addName(*this, kBackgrounds, name); }
int ModConfigResource::FindBackground(std::string_view name) const { return findName(*this, kBackgrounds, name); }
int ModConfigResource::AddTileset(std::string_view name) { return addName(*this, kTilesets, name); }
int ModConfigResource::FindTileset(std::string_view name) const { return findName(*this, kTilesets, name); }
int ModConfigResource::AddSpritesheet(std::string_view name) { return addName(*this, kSpritesheets, name); }
int ModConfigResource::FindSpritesheet(std::string_view name) const { return findName(*this, kSpritesheets, name); }

bool ModConfigResource::RemoveBackground(std::string_view name)
{
    // Maps that used the removed background fall back to position 0, and later positions move down
    // one place.
    int removed = FindBackground(name);
    if (removed < 0)
        return false;
    eraseAt(backgrounds, static_cast<size_t>(removed));
    for (auto& map : maps)
        renumberAfterRemoval(map.background, removed);
    return true;
}

bool ModConfigResource::RemoveTileset(std::string_view name)
{
    int removed = FindTileset(name);
    if (removed < 0)
        return false;
    eraseAt(tilesets, static_cast<size_t>(removed));
    for (auto& map : maps)
        renumberAfterRemoval(map.tileset, removed);
    return true;
}

bool ModConfigResource::RemoveSpritesheet(std::string_view name)
{
    int removed = FindSpritesheet(name);
    if (removed < 0)
        return false;
    eraseAt(spritesheets, static_cast<size_t>(removed));
    // Both spritesheet fields of each map are renumbered.
    for (auto& map : maps) {
        renumberAfterRemoval(map.spritesheet1, removed);
        renumberAfterRemoval(map.spritesheet2, removed);
    }
    return true;
}

namespace {

// Each name resolves by its list's Find, else its Add; a name that still gives -1 falls
// back to the name "0", and the field keeps -1 when even that has no picture.
int resolveName(ModConfigResource& mod, const NameList& kind, std::string_view name)
{
    int position = findName(mod, kind, name);
    if (position < 0)
        position = addName(mod, kind, name);
    if (position < 0) {
        // The fallback uses the same add path, so a missing picture for "0" prints its own error
        // too.
        position = findName(mod, kind, "0");
        if (position < 0)
            position = addName(mod, kind, "0");
    }
    return position;
}

void fillMapEntry(ModConfigResource& mod, size_t position, std::string_view file, std::string_view caption,
                  std::string_view tileset, std::string_view sheet1, std::string_view sheet2,
                  std::string_view background, uint8_t scrollType, uint8_t bossFightId)
{
    // Resolving may grow the name lists but never the map list, so the entry stays put.
    QVMOD_MAP_STRUCT entry;
    setField(entry.file, file);
    setField(entry.caption, caption);
    entry.bossFightId = bossFightId;
    entry.scrollType = scrollType;
    // New names get positions in this order of resolving, so a new sheet1 gets a lower position
    // than a new sheet2.
    entry.background = resolveName(mod, kBackgrounds, background);
    entry.spritesheet1 = resolveName(mod, kSpritesheets, sheet1);
    entry.spritesheet2 = resolveName(mod, kSpritesheets, sheet2);
    entry.tileset = resolveName(mod, kTilesets, tileset);
    // Fields not set above come from a default-constructed entry, replacing what the slot held.
    mod.maps[position] = entry;
}

} // namespace

int ModConfigResource::AddMap(std::string_view file, std::string_view caption, std::string_view tileset,
                              std::string_view spritesheet1, std::string_view spritesheet2,
                              std::string_view background, uint8_t scrollType, uint8_t bossFightId, int insertAt)
{
    // Returns -1 when the list is full or the stored file name is unsafe.
    if (maps.size() >= kMaxMaps)
        return -1;
    // The file name builds the map's paths in Stage: it must stay a single component (the
    // free-slot marker is no file and builds none).
    const std::string_view stored = file.substr(0, std::min<size_t>(file.size(), sizeof(QVMOD_MAP_STRUCT::file) - 1));
    if (stored != tolva::model::kEmptyMapFile && !tolva::fs::isSafeName(stored)) {
        tolva::console::printf("ERROR: ModConfigResource::AddMap() - \"%.*s\" is not a valid map file name\r\n",
                               static_cast<int>(stored.size()), stored.data());
        return -1;
    }
    size_t count = maps.size();
    // An insertAt outside 0..count appends. For example, with 3 maps, insertAt 7 or -1 gives
    // position 3.
    size_t position = (insertAt < 0 || static_cast<size_t>(insertAt) > count) ? count : static_cast<size_t>(insertAt);
    // A default entry holds the place while fillMapEntry resolves the names.
    maps.insert(maps.begin() + static_cast<std::ptrdiff_t>(position), QVMOD_MAP_STRUCT{});
    // Only a real insertion moves later entries, and with them the start and intro maps.
    if (position < count) {
        // For example, with startMap 2 and an insertion at 2, startMap becomes 3 and still names
        // the same map.
        if (startMap >= static_cast<int32_t>(position))
            ++startMap;
        if (introMap >= static_cast<int32_t>(position))
            ++introMap;
    }
    fillMapEntry(*this, position, file, caption, tileset, spritesheet1, spritesheet2, background, scrollType,
                 bossFightId);
    return static_cast<int>(position);
}

int ModConfigResource::SetMapAt(int position, std::string_view file, std::string_view caption,
                                std::string_view tileset, std::string_view spritesheet1,
                                std::string_view spritesheet2, std::string_view background, uint8_t scrollType,
                                uint8_t bossFightId)
{
    // Only positions 0 to 999 are accepted. A position past the end grows the list with default
    // entries up to it.
    if (position < 0 || position > 999)
        return -1;
    if (static_cast<size_t>(position) >= maps.size())
        maps.resize(static_cast<size_t>(position) + 1);
    fillMapEntry(*this, static_cast<size_t>(position), file, caption, tileset, spritesheet1, spritesheet2,
                 background, scrollType, bossFightId);
    return position;
}

bool ModConfigResource::RemoveMap(std::string_view file)
{
    // FindMap's -1 makes RemoveMapAt return false.
    return RemoveMapAt(FindMap(file));
}

bool ModConfigResource::RemoveMapAt(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= maps.size())
        return false;
    // Later maps move down one place.
    eraseAt(maps, static_cast<size_t>(position));
    return true;
}

int ModConfigResource::FindMap(std::string_view file) const
{
    return findIn(maps, file, &QVMOD_MAP_STRUCT::file);
}

// Returns the existing position for a known name. A new area starts with lobby map 0, is kept in
// release and allows downloading.
int ModConfigResource::AddArea(std::string_view name)
{
    int found = FindArea(name);
    if (found >= 0)
        return found;
    if (areas.size() >= kMaxAreas)
        return -1;
    QVMOD_AREA_STRUCT area;
    setField(area.name, name);
    area.lobbyMap = 0;
    area.singlePlayerOnly = false;
    area.keepInRelease = true;
    area.allowDownloading = true;
    areas.push_back(area);
    return static_cast<int>(areas.size() - 1);
}

bool ModConfigResource::RemoveArea(std::string_view name)
{
    int removed = FindArea(name);
    if (removed < 0)
        return false;
    eraseAt(areas, static_cast<size_t>(removed));
    // Maps of the removed area fall back to area 0; maps of later areas follow their area
    // down one place, so every other map keeps the area it had. A map that named an area
    // past the list lands on the last one, as it always did.
    const int32_t last = static_cast<int32_t>(areas.size()) - 1;
    // For example, with areas A, B, C and D and B removed: area 1 becomes 0, area 3 becomes 2,
    // area 0 stays, and area 9 becomes 8 and is then cut to 2.
    for (auto& map : maps) {
        if (areas.empty() || map.area < 0) {
            map.area = 0;
        } else {
            renumberAfterRemoval(map.area, removed);
            map.area = std::min(map.area, last);
        }
    }
    return true;
}

int ModConfigResource::FindArea(std::string_view name) const
{
    return findIn(areas, name, &QVMOD_AREA_STRUCT::name);
}

int ModConfigResource::AddMusic(std::string_view name, uint8_t type)
{
    int found = FindMusic(name);
    if (found >= 0)
        return found;
    // Only a name not found yet is appended.
    return AppendMusic(name, type);
}

int ModConfigResource::AppendMusic(std::string_view name, uint8_t type)
{
    // Appends without looking for the name, so duplicates are possible, and FindMusic then returns
    // the first.
    if (music.size() >= kMaxMusic)
        return -1;
    QVMOD_MUSIC_STRUCT entry;
    setField(entry.name, name);
    entry.type = type;
    music.push_back(entry);
    return static_cast<int>(music.size() - 1);
}

bool ModConfigResource::MoveMusic(std::string_view name, bool up)
{
    // Swaps the entry with its neighbour. Returns false for an unknown name or when the entry is
    // already at that end.
    int position = FindMusic(name);
    if (position < 0)
        return false;
    if (up) {
        if (position == 0)
            return false;
        std::swap(music[static_cast<size_t>(position)], music[static_cast<size_t>(position) - 1]);
    } else {
        if (static_cast<size_t>(position) + 1 >= music.size())
            return false;
        std::swap(music[static_cast<size_t>(position)], music[static_cast<size_t>(position) + 1]);
    }
    return true;
}

bool ModConfigResource::RemoveMusic(std::string_view name)
{
    int position = FindMusic(name);
    if (position < 0)
        return false;
    eraseAt(music, static_cast<size_t>(position));
    return true;
}

int ModConfigResource::FindMusic(std::string_view name) const
{
    return findIn(music, name, &QVMOD_MUSIC_STRUCT::name);
}

int ModConfigResource::AddWeapon(std::string_view name)
{
    // Adds with no size limit and no duplicate check.
    QVMOD_WEAPON_STRUCT weapon;
    setField(weapon.name, name);
    weapons.push_back(weapon);
    return static_cast<int>(weapons.size() - 1);
}

bool ModConfigResource::RemoveWeapon(std::string_view name)
{
    int position = FindWeapon(name);
    if (position < 0)
        return false;
    eraseAt(weapons, static_cast<size_t>(position));
    return true;
}

int ModConfigResource::FindWeapon(std::string_view name) const
{
    return findIn(weapons, name, &QVMOD_WEAPON_STRUCT::name);
}

int ModConfigResource::AddBullet(std::string_view name)
{
    // Checks only the limit, not duplicates.
    if (bullets.size() >= kMaxBullets)
        return -1;
    QVMOD_BULLET_STRUCT bullet;
    setField(bullet.name, name);
    bullets.push_back(bullet);
    return static_cast<int>(bullets.size() - 1);
}

bool ModConfigResource::RemoveBullet(std::string_view name)
{
    int removed = FindBullet(name);
    if (removed < 0)
        return false;
    eraseAt(bullets, static_cast<size_t>(removed));
    // Levels that used the removed bullet get bullet 0; later positions stay as they are:
    // the bullet editor removes every bullet from the first and appends its list again,
    // which only keeps the levels right when nothing is renumbered.
    for (auto& weapon : weapons)
        for (auto& level : weapon.levels)
            if (level.bullet == removed)
                level.bullet = 0;
    return true;
}

int ModConfigResource::FindBullet(std::string_view name) const
{
    return findIn(bullets, name, &QVMOD_BULLET_STRUCT::name);
}

int ModConfigResource::AddNpc(std::string_view name)
{
    QVMOD_NPC_STRUCT npc;
    setField(npc.name, name);
    // A new NPC gets fixed placeholder texts for category and both short names.
    setField(npc.category, "N/A");
    setField(npc.shortName1, "Unkwn");
    setField(npc.shortName2, "Objct");
    npcs.push_back(std::move(npc));
    return static_cast<int>(npcs.size() - 1);
}

bool ModConfigResource::RemoveNpc(std::string_view name)
{
    int position = FindNpc(name);
    if (position < 0)
        return false;
    eraseAt(npcs, static_cast<size_t>(position));
    return true;
}

int ModConfigResource::FindNpc(std::string_view name) const
{
    return findIn(npcs, name, &QVMOD_NPC_STRUCT::name);
}

int ModConfigResource::SetNpcAct(int npcPosition, int32_t actNumber, std::string_view name, uint64_t dirtyNodes,
                                 uint64_t transmitNodes)
{
    if (npcPosition < 0 || static_cast<size_t>(npcPosition) >= npcs.size())
        return -1;
    // Updates the act with actNumber, or appends a new act when none has it, then sets its name
    // and both node masks.
    auto& acts = npcs[static_cast<size_t>(npcPosition)].acts;
    auto it = std::find_if(acts.begin(), acts.end(),
                           [&](const QVMOD_NPC_ACT_STRUCT& act) { return act.number == actNumber; });
    if (it == acts.end()) {
        acts.emplace_back();
        it = acts.end() - 1;
    }
    setField(it->name, name);
    it->number = actNumber;
    it->dirtyNodes = dirtyNodes;
    it->transmitNodes = transmitNodes;
    return static_cast<int>(acts.size()) - 1;
}

bool ModConfigResource::RemoveNpcAct(int npcPosition, int32_t actNumber)
{
    if (npcPosition < 0 || static_cast<size_t>(npcPosition) >= npcs.size())
        return false;
    auto& acts = npcs[static_cast<size_t>(npcPosition)].acts;
    auto it = std::find_if(acts.begin(), acts.end(),
                           [&](const QVMOD_NPC_ACT_STRUCT& act) { return act.number == actNumber; });
    // Returns false for an unknown NPC position or act number.
    if (it == acts.end())
        return false;
    eraseAt(acts, static_cast<size_t>(it - acts.begin()));
    return true;
}

void ModConfigResource::ResetDefaultTables()
{
    // Swapping with empty vectors empties the three tables and frees their storage.
    std::vector<QVMOD_WEAPON_STRUCT>().swap(weapons);
    std::vector<QVMOD_BULLET_STRUCT>().swap(bullets);
    std::vector<QVMOD_NPC_STRUCT>().swap(npcs);
    // Each default table is read with 0, 1, 2 and so on until its getter returns null.
    for (int n = 0; const QVMOD_NPC_STRUCT* npc = GetDefaultNpc(n); ++n) {
        int row = AddNpc(fieldText(npc->name));
        auto& record = npcs[static_cast<size_t>(row)];
        // The whole default record replaces the added one, then its acts are dropped and its
        // highest act number is reset.
        record = *npc;
        std::vector<QVMOD_NPC_ACT_STRUCT>().swap(record.acts);
        record.highestActNumber = 0;
    }
    for (int n = 0; const QVMOD_BULLET_STRUCT* bullet = GetDefaultBullet(n); ++n) {
        int row = AddBullet(fieldText(bullet->name));
        // A bullet beyond the limit is skipped, because AddBullet returns -1 for it.
        if (row >= 0)
            bullets[static_cast<size_t>(row)] = *bullet;
    }
    for (int n = 0; const QVMOD_WEAPON_STRUCT* weapon = GetDefaultWeapon(n); ++n) {
        int row = AddWeapon(fieldText(weapon->name));
        weapons[static_cast<size_t>(row)] = *weapon;
    }
}

} // namespace tolva::model
