#pragma once
// The data of one mod apart from its maps, scripts and pictures: the mod folder, the
// header, the game settings and nine lists. Map entries refer to names and areas by
// their position in those lists, weapons refer to bullets by position, and the NPC type
// numbers that map entities carry are positions in the NPC list.
//
// Names inside the records are bytes in fixed fields (they are stored that way in the
// mod file); every setter zero-fills the rest of its field, so two records with the same
// texts compare equal. Lists are searched from position 0 without regard to letter case
// (A-Z only) and the first match wins; every list grows and shrinks by one element per
// operation, and an emptied list holds no storage.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::fs {
class ReadableFiles;
}

namespace tolva::model {

// The mod's version: four numbers 0..9, first to last, shown as a.b.c.d. A version made
// on its own is 1.0.0.0; the one inside a freshly constructed mod is 0.0.0.0.
struct ModVersion {
    uint8_t numbers[4] = {1, 0, 0, 0};

    ModVersion() = default;
    ModVersion(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : numbers{a, b, c, d} {}
    // The packed form the new-mod command passes: the first number in the lowest byte.
    static ModVersion fromPacked(uint32_t packed)
    {
        return ModVersion(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                          static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24));
    }
    uint32_t packed() const
    {
        return numbers[0] | (numbers[1] << 8) | (numbers[2] << 16) | (static_cast<uint32_t>(numbers[3]) << 24);
    }
    bool operator==(const ModVersion&) const = default;
};

// One slot of the three name lists (backgrounds, sprite sheets, tilesets): at most 15
// characters and the terminating zero.
struct ModNameSlot {
    char name[16] = {};
    bool operator==(const ModNameSlot&) const = default;
};

// The file name that marks a free map slot: listed, but never compiled or extracted.
// It holds a backslash, so test for it before checking a file name for safety.
inline constexpr const char* kEmptyMapFile = "\\empty";

// One map entry of the mod.
struct QVMOD_MAP_STRUCT {
    char file[32] = {};         // file name without extension, at most 31 characters
    int32_t tileset = 0;        // position in the tileset names
    uint8_t scrollType = 0;     // background scroll type 0..7
    int32_t background = 0;     // position in the background names
    int32_t spritesheet1 = 0;   // positions in the sprite-sheet names
    int32_t spritesheet2 = 0;
    int32_t area = 0;           // position in the area list
    uint8_t bossFightId = 0;    // 0..9
    char caption[34] = {};      // display name, at most 33 characters
    bool centerCameraX = false;
    bool centerCameraY = false;
    bool sharePickups = false;

    bool isFreeSlot() const;
    bool operator==(const QVMOD_MAP_STRUCT&) const = default;
};

// One area: a group of maps with a lobby.
struct QVMOD_AREA_STRUCT {
    char name[32] = {};         // at most 31 characters
    int32_t lobbyMap = 0;       // position in the map list
    bool singlePlayerOnly = false;
    bool keepInRelease = true;  // decides what the release form of the mod file keeps
    bool allowDownloading = true;
    bool operator==(const QVMOD_AREA_STRUCT&) const = default;
};

// Music file types; the mod file stores 0..6 (a 6 is kept and plays as none).
enum ModMusicType : uint8_t {
    MUSIC_TYPE_NONE = 0,
    MUSIC_TYPE_BRELODY = 1,   // ".brl"
    MUSIC_TYPE_HARMOZA = 2,   // ".hmzpj"
    MUSIC_TYPE_WAVE = 3,      // ".wav"
    MUSIC_TYPE_MP3 = 4,       // ".mp3"
    MUSIC_TYPE_OGG = 5,       // ".ogg"
};

struct QVMOD_MUSIC_STRUCT {
    char name[16] = {};       // at most 15 characters; the file is Music/<name>.<extension of type>
    uint8_t type = 0;
    bool operator==(const QVMOD_MUSIC_STRUCT&) const = default;
};

struct QVMOD_WEAPON_LEVEL_STRUCT {
    int32_t bullet = 0;       // position in the bullet list
    int32_t levelUpExp = 0;
    int32_t viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    bool operator==(const QVMOD_WEAPON_LEVEL_STRUCT&) const = default;
};

// Weapon templates ("Weapon Template:").
enum ModWeaponType : int32_t {
    WEAPON_TYPE_CUSTOM = 0,
    WEAPON_TYPE_SPECIAL_MOVE = 1,   // the game's built-in special move
    WEAPON_TYPE_NOTHING = 2,        // the empty weapon
    WEAPON_TYPE_LAST = 10,          // 3..10 are reserved
};

struct QVMOD_WEAPON_STRUCT {
    QVMOD_WEAPON_LEVEL_STRUCT levels[3] = {};
    // The weapon's picture in the game's weapon sheet (SurfaceId 11).
    int32_t armsLeft = 0, armsTop = 0, armsRight = 0, armsBottom = 0;
    int32_t holdOffsetX = 0, holdOffsetY = 0;
    char name[64] = {};       // at most 63 characters; mod code finds weapons by this name
    int32_t type = 0;         // ModWeaponType, 0..10
    bool operator==(const QVMOD_WEAPON_STRUCT&) const = default;
};

// Bullet behaviour bits (the mod file keeps the low 16 bits of the flags).
enum ModBulletFlag : int32_t {
    BULLET_FLAG_IGNORE_SOLID = 0x04,
    BULLET_FLAG_DONT_DESTROY_SOLID = 0x08,
    BULLET_FLAG_PROJECTILE = 0x10,
    BULLET_FLAG_BREAK_BLOCKS = 0x20,
    BULLET_FLAG_PIERCE_BLOCKS = 0x40,
};

struct QVMOD_BULLET_STRUCT {
    int32_t flags = 0;        // 16 bits in the file
    int32_t damage = 0;       // 16 bits in the file
    int32_t hits = 0;         // 16 bits in the file
    int32_t range = 0;        // 16 bits in the file
    int32_t boundingWidth = 0, boundingHeight = 0;
    int32_t collisionWidth = 0, collisionHeight = 0;
    // The picture in the bullet sheet (SurfaceId 17). The record keeps left, right, top,
    // bottom; the mod file writes left, top, right, bottom.
    int32_t spriteLeft = 0, spriteRight = 0, spriteTop = 0, spriteBottom = 0;
    char name[64] = {};       // at most 63 characters
    bool operator==(const QVMOD_BULLET_STRUCT&) const = default;
};

// One networking act of an NPC type: the variable masks while the NPC is in this act.
struct QVMOD_NPC_ACT_STRUCT {
    char name[64] = {};       // at most 63 characters; not part of the release form
    int32_t number = 0;
    uint64_t dirtyNodes = 0;
    uint64_t transmitNodes = 0;
    bool operator==(const QVMOD_NPC_ACT_STRUCT&) const = default;
};

// A default entity property that entities of an NPC type receive.
struct NpcDefaultProperty {
    char name[256] = {};      // at most 255 characters
    char value[256] = {};
    bool operator==(const NpcDefaultProperty&) const = default;
};

// NPC behaviour bits.
enum ModNpcFlag : uint32_t {
    NPC_FLAG_SOLID = 0x1,
    NPC_FLAG_IGNORE_TILE44 = 0x2,
    NPC_FLAG_INVINCIBLE = 0x4,
    NPC_FLAG_IGNORE_SOLID = 0x8,
    NPC_FLAG_BOUNCY_TOP = 0x10,
    NPC_FLAG_SHOOTABLE = 0x20,
    NPC_FLAG_SPECIAL_SOLID = 0x40,
    NPC_FLAG_NO_TOP_OR_BACK_ATTACK = 0x80,
    NPC_FLAG_PLAYER_FRIENDLY = 0x100,
    NPC_FLAG_RUN_EVENT_ON_DEATH = 0x200,
    NPC_FLAG_11 = 0x400,
    NPC_FLAG_12 = 0x800,
    NPC_FLAG_CAN_BREAK_TILE3F = 0x1000,   // held in canBreakTile3F while loaded
    NPC_FLAG_NOT_SHOOTABLE = 0x2000,
    NPC_FLAG_USE_NEW_COLLISION = 0x4000,  // held in useNewCollision while loaded
    NPC_FLAG_SHOWS_DAMAGE = 0x8000,
    NPC_FLAG_IS_ANIM_NPC = 0x10000,
    NPC_FLAG_FOCUS_CLOSEST_PLAYERS = 0x20000,
    NPC_FLAG_DONT_UPDATE = 0x40000,
    NPC_FLAG_BUILD_SPECIAL_UPDATE = 0x80000,
    NPC_FLAG_DONT_DELETE_WHEN_CLIENT = 0x800000,
    NPC_FLAG_RENDER_ABOVE_MAP = 0x1000000,
};

// One NPC type. Copies are deep: each copy has its own acts and default properties.
struct QVMOD_NPC_STRUCT {
    char name[64] = {};       // at most 63 characters
    uint64_t dirtyNodes = 0;  // bit i: a change of NPC variable i marks the NPC dirty
    uint64_t transmitNodes = 0; // bit i: variable i is sent over the network
    uint32_t flags = 0;       // ModNpcFlag bits
    uint16_t life = 0;
    uint8_t surface = 0;      // SurfaceId of the NPC's picture
    uint8_t hurtSound = 0;
    uint8_t deathSound = 0;
    uint8_t deathGraphic = 0; // 0..3: nothing, small, medium, large cloud
    int32_t experience = 0;
    int32_t attack = 0;
    uint8_t hitBoxLeft = 0, hitBoxRight = 0, hitBoxTop = 0, hitBoxBottom = 0;
    uint8_t displayBoxLeft = 0, displayBoxRight = 0, displayBoxTop = 0, displayBoxBottom = 0;
    int32_t spriteLeft = 0, spriteTop = 0, spriteRight = 0, spriteBottom = 0;
    int32_t testingSheet = 0; // the sheet of the editor's preview; not part of the release form
    bool useNewCollision = false; // flag bit 14 while loaded
    bool canBreakTile3F = false;  // flag bit 12 while loaded
    char category[64] = {};
    char option1[256] = {};   // names of the entity flags 0x100, 0x1000, 0x20000, 0x40000
    char option2[256] = {};
    char option3[256] = {};
    char option4[256] = {};
    char shortName1[8] = {};  // at most 7 characters
    char shortName2[8] = {};
    std::vector<QVMOD_NPC_ACT_STRUCT> acts;
    int32_t highestActNumber = 0; // largest act number met when the acts were read
    std::vector<NpcDefaultProperty> defaultProperties;

    uint32_t actCount() const { return static_cast<uint32_t>(acts.size()); }
    uint32_t defaultPropertyCount() const { return static_cast<uint32_t>(defaultProperties.size()); }
    bool operator==(const QVMOD_NPC_STRUCT&) const = default;
};

class ModConfigResource {
public:
    ModConfigResource() = default;
    ~ModConfigResource() = default;   // every list frees itself
    ModConfigResource(const ModConfigResource&) = default;
    ModConfigResource& operator=(const ModConfigResource&) = default;
    ModConfigResource(ModConfigResource&&) noexcept = default;
    ModConfigResource& operator=(ModConfigResource&&) noexcept = default;

    // Back to the state after construction: every list empty, every field zero.
    void Clear();
    void SetTitle(std::string_view text);
    void SetAuthor(std::string_view text);
    void SetVersion(const ModVersion& v) { version = v; }
    // The mod folder's own name (the part of the path after its last '/').
    std::string GetFolderName() const;

    // The mod file (full form "dbg-mod.qvmod", release form "mod.qvmod"). A failed load
    // leaves the object as it was; a failed save leaves the old file whole.
    bool Load(const std::string& modPath, bool checkOnly, bool releaseOnly, bool verbose);
    bool Save(bool release);
    // Writes the full form and the release form as one: whatever cuts the save short, both
    // are old or both new. When one form cannot be replaced at all (read-only, say), the
    // other is written on its own, as Save writes it. Each flag says whether its form was
    // written. For a mod read from its release form, use Save: both forms are that one file.
    void SaveBothForms(bool& fullWritten, bool& releaseWritten);

    // Creating a mod folder from the base game's data; defined with the open mod. The
    // compile and extract runs over a mod's maps are free functions (model/MapJobs.h).
    bool CreateNewMod(const std::string& modPath, bool empty, const char* title, const char* author,
                      uint32_t version, bool withGameAssets);
    // Builds a configuration from a classic single-player mod folder: the base data's
    // release mod without its resources and maps, then the folder's music.tbl, mrmap.bin
    // (else stage.tbl) and npc.tbl. False, with the object unchanged, when the base mod
    // cannot be read or the folder has no map table.
    bool CreateFromMod(const std::string& folder);

    // Name lists. Add gives the existing position of a listed name without looking at the
    // file; a new name is taken only when its picture file exists (else a message and -1),
    // and -1 when the list is full (kMaxNames). AddArea and AddMusic too give -1 when full.
    int AddBackground(std::string_view name);
    bool RemoveBackground(std::string_view name);
    int FindBackground(std::string_view name) const;
    int AddTileset(std::string_view name);
    bool RemoveTileset(std::string_view name);
    int FindTileset(std::string_view name) const;
    int AddSpritesheet(std::string_view name);
    bool RemoveSpritesheet(std::string_view name);
    int FindSpritesheet(std::string_view name) const;

    // Maps. insertAt is clamped to the map count, so -1 appends. -1 when the list is full.
    int AddMap(std::string_view file, std::string_view caption, std::string_view tileset,
               std::string_view spritesheet1, std::string_view spritesheet2, std::string_view background,
               uint8_t scrollType, uint8_t bossFightId, int insertAt);
    int SetMapAt(int position, std::string_view file, std::string_view caption, std::string_view tileset,
                 std::string_view spritesheet1, std::string_view spritesheet2, std::string_view background,
                 uint8_t scrollType, uint8_t bossFightId);
    bool RemoveMap(std::string_view file);
    // Removes the entry at a position (Delete Map acts on the chosen entry, not the first
    // entry of that name). No other field is adjusted.
    bool RemoveMapAt(int position);
    int FindMap(std::string_view file) const;

    int AddArea(std::string_view name);
    bool RemoveArea(std::string_view name);
    int FindArea(std::string_view name) const;

    int AddMusic(std::string_view name, uint8_t type);
    // Appends an entry without looking for the name first: for a caller that has looked
    // for it already (it must be new). Its position.
    int AppendMusic(std::string_view name, uint8_t type);
    bool MoveMusic(std::string_view name, bool up);
    bool RemoveMusic(std::string_view name);
    int FindMusic(std::string_view name) const;

    int AddWeapon(std::string_view name);
    bool RemoveWeapon(std::string_view name);
    int FindWeapon(std::string_view name) const;
    int AddBullet(std::string_view name);
    bool RemoveBullet(std::string_view name);
    int FindBullet(std::string_view name) const;
    int AddNpc(std::string_view name);
    bool RemoveNpc(std::string_view name);
    int FindNpc(std::string_view name) const;
    int SetNpcAct(int npcPosition, int32_t actNumber, std::string_view name, uint64_t dirtyNodes,
                  uint64_t transmitNodes);
    bool RemoveNpcAct(int npcPosition, int32_t actNumber);

    // Replaces the weapon, bullet and NPC lists by the built-in default tables.
    void ResetDefaultTables();

    uint32_t backgroundCount() const { return static_cast<uint32_t>(backgrounds.size()); }
    uint32_t spritesheetCount() const { return static_cast<uint32_t>(spritesheets.size()); }
    uint32_t tilesetCount() const { return static_cast<uint32_t>(tilesets.size()); }
    uint16_t mapCount() const { return static_cast<uint16_t>(maps.size()); }
    uint32_t areaCount() const { return static_cast<uint32_t>(areas.size()); }
    uint32_t musicCount() const { return static_cast<uint32_t>(music.size()); }
    uint32_t weaponCount() const { return static_cast<uint32_t>(weapons.size()); }
    uint16_t bulletCount() const { return static_cast<uint16_t>(bullets.size()); }
    uint32_t npcCount() const { return static_cast<uint32_t>(npcs.size()); }

    // Bounded lookups for readers of positions that may lie outside their list (a map
    // field left at -1, a position past the end after a removal): null when outside.
    const char* backgroundName(int position) const;
    const char* spritesheetName(int position) const;
    const char* tilesetName(int position) const;

    // The list limits the mod file can hold.
    static constexpr size_t kMaxMaps = 0xFFFF;
    static constexpr size_t kMaxBullets = 0xFFFF;
    // The main window shows each name list, the areas and the music one line per entry, so
    // their length is what those lists cost. The file counts them in 32 bits, but a map
    // names one background, one tileset, two sprite sheets and one area, and as many
    // entries as a mod has maps at most is far above any real mod (a few dozen each).
    static constexpr size_t kMaxNames = 0xFFFF;    // of each of the three name lists
    static constexpr size_t kMaxAreas = 0xFFFF;
    static constexpr size_t kMaxMusic = 0xFFFF;

    bool operator==(const ModConfigResource&) const = default;

    // Fields, in the order of the mod's header and settings.
    std::string path;             // the mod folder: forward slashes, no trailing separator
    char title[128] = {};
    char author[128] = {};
    ModVersion version{0, 0, 0, 0};
    uint8_t isRelease = 0;        // 1 when read from a release-form file: every save is a release save
    uint16_t saveSlotCount = 0;
    bool allowCarryingPlayers = false;
    bool allowSpecialMove = false;
    bool allowFishing = false;
    bool drawHealthBar = false;
    bool drawHealth = false;      // stored only when drawHealthBar is set
    bool drawWeapons = false;
    bool drawAmmo = false;
    bool drawExpBar = false;
    bool drawLevel = false;       // stored only when drawExpBar is set
    bool allowCollectables = false;
    uint16_t collectableSurface = 0; // SurfaceId of the collectable's sprite
    int32_t collectableLeft = 0, collectableTop = 0, collectableRight = 0, collectableBottom = 0;
    uint16_t coreDrownFlag = 0;
    uint16_t coreDrownEvent = 0;
    uint16_t everyoneDiedEvent = 0;
    uint16_t drownEvent = 0;
    uint16_t deathEvent = 0;
    int32_t titleMusic = 0;       // position in the music list
    int32_t netMenuMusic = 0;
    int32_t startMap = 0;         // position in the map list
    uint16_t startX = 0, startY = 0;
    uint16_t startEvent = 0;      // 0..9999
    uint8_t startHp = 0;
    uint8_t startMaxHp = 0;
    uint8_t startFacing = 0;      // 0..7
    uint32_t startFlags = 0;
    int32_t introMap = 0;
    uint16_t introEvent = 0;
    uint16_t introX = 0, introY = 0;

    std::vector<ModNameSlot> backgrounds;   // "%s/bk%s.png"
    std::vector<ModNameSlot> spritesheets;  // "%s/Npc/Npc%s.png"
    std::vector<ModNameSlot> tilesets;      // "%s/Stage/Prt%s.png" and "%s/Stage/%s.qva"
    std::vector<QVMOD_MAP_STRUCT> maps;     // free slots included
    std::vector<QVMOD_AREA_STRUCT> areas;
    std::vector<QVMOD_MUSIC_STRUCT> music;
    std::vector<QVMOD_WEAPON_STRUCT> weapons;
    std::vector<QVMOD_BULLET_STRUCT> bullets;
    std::vector<QVMOD_NPC_STRUCT> npcs;     // NPC type n is npcs[n]
};

// True when the file opens for reading (a regular file; mods made on Windows may differ
// in letter case).
bool FileExists(const std::string& path);

// While one lives on a thread, the name lists' Add on that thread (AddMap's names too) tells
// whether a name's picture exists through one listing of each folder (fs::ReadableFiles),
// with the answers FileExists gives, instead of a look at the disk for each name: for a job
// that registers the thousands of rows of a table at once and creates none of the pictures
// they name. Scopes nest; the innermost answers.
class PictureLookupScope {
public:
    PictureLookupScope();
    ~PictureLookupScope();
    PictureLookupScope(const PictureLookupScope&) = delete;
    PictureLookupScope& operator=(const PictureLookupScope&) = delete;

    bool exists(const std::string& path);

private:
    std::unique_ptr<tolva::fs::ReadableFiles> m_files;
    PictureLookupScope* m_outer;
};

// The built-in default tables: null outside 0..407, 0..50, 0..16 and 0..10.
const QVMOD_NPC_STRUCT* GetDefaultNpc(int n);
const QVMOD_BULLET_STRUCT* GetDefaultBullet(int n);
const QVMOD_WEAPON_STRUCT* GetDefaultWeapon(int n);
// n is taken as an unsigned byte.
const QVMOD_WEAPON_STRUCT* GetWeaponTemplate(int n);

} // namespace tolva::model
