/*
 * Builds the default NPC types, bullets, weapons and weapon templates from small rule functions
 * rather than literal rows. Each table is filled once, on its first lookup, into a function-local
 * static array that then lives for the rest of the run. makeNpc cycles through kKinds, each pass a
 * tougher generation. makeBullet and makeWeapon share one layout: weapon w owns bullets 3w to
 * 3w+2, one per level. makeTemplate reuses makeWeapon. The Get functions check the index and hand
 * out a pointer into those arrays, or null.
 */
#include "model/DefaultTables.h"

#include "model/ModConfigResource.h"

#include <array>
#include <cstdio>
#include <cstring>

// The tables are our own: built once from a few rules below, so that the fixed points a
// mod relies on hold (the counts, the empty NPC type and weapon, the bullets of the empty
// weapon, the special move, the weapon-to-bullet layout) and the rest is plausible data.

namespace tolva::model {

namespace {

// Example: with N = 8 and "Burrow Beetle 1", strnlen stops at 7, so the field holds "Burrow " and
// a NUL. Text shorter than the field leaves the rest zeroed by the memset.
template <size_t N>
void put(char (&field)[N], const char* text)
{
    // Cut to the field, always NUL-ended (strncpy drew a truncation warning for the cut
    // that is meant here).
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

// The picture sheets NPC types draw from (SurfaceId): title, map tileset, item image,
// player sheet, caret, symbol sheet, the map's two sprite sheets, the regular sheet.
constexpr std::array<uint8_t, 9> kNpcSurfaces = {0, 2, 8, 16, 19, 20, 21, 22, 23};

// One rule row for makeNpc. flags, the sounds and deathGraphic are copied as they stand; life,
// experience and attack are scaled by the generation.
struct NpcKind {
    const char* name;
    const char* category;
    const char* shortName;
    uint32_t flags;
    uint16_t life;
    uint8_t hurtSound, deathSound, deathGraphic;
    int32_t experience, attack;
};

// 20 rows, so NPC type n (from 1) uses row (n - 1) % 20. Kinds whose category is "Boss" get
// double-size boxes and sprites; kinds whose category is "Enemy" get two extra option texts.
constexpr NpcKind kKinds[] = {
    {"Burrow Beetle", "Enemy", "Beetle", 0x20 | 0x200, 3, 52, 71, 1, 2, 2},
    {"Lantern Moth", "Enemy", "Moth", 0x20 | 0x8, 2, 53, 72, 1, 1, 1},
    {"Gravel Crab", "Enemy", "Crab", 0x20 | 0x1, 6, 52, 71, 2, 3, 3},
    {"Ash Wisp", "Enemy", "Wisp", 0x20 | 0x8 | 0x8000, 4, 54, 73, 1, 2, 2},
    {"Signpost", "Object", "Sign", 0x1 | 0x40000, 1000, 0, 0, 0, 0, 0},
    {"Storage Chest", "Object", "Chest", 0x1 | 0x2000, 1000, 0, 0, 0, 0, 0},
    {"Save Lamp", "Object", "Lamp", 0x2000 | 0x100, 1000, 0, 0, 0, 0, 0},
    {"Villager", "Character", "Folk", 0x100 | 0x2000, 1000, 0, 0, 0, 0, 0},
    {"Ferryman", "Character", "Ferry", 0x100 | 0x2000 | 0x200, 1000, 0, 0, 0, 0, 0},
    {"Dust Puff", "Effect", "Dust", 0x8 | 0x10000, 1, 0, 0, 0, 0, 0},
    {"Spark Trail", "Effect", "Spark", 0x8 | 0x10000 | 0x1000000, 1, 0, 0, 0, 0, 0},
    {"Heart Capsule", "Item", "Heart", 0x100 | 0x800000, 1, 0, 0, 0, 0, 0},
    {"Ammo Crate", "Item", "Ammo", 0x100 | 0x1, 1, 0, 0, 0, 0, 0},
    {"Crumbling Block", "Object", "Block", 0x1 | 0x20 | 0x40, 4, 12, 44, 2, 0, 0},
    {"Spike Trap", "Object", "Spike", 0x4 | 0x80, 1000, 0, 0, 0, 0, 5},
    {"Warden Knight", "Boss", "Warden", 0x20 | 0x1 | 0x8000 | 0x20000, 400, 52, 72, 3, 50, 8},
    {"Hollow Colossus", "Boss", "Coloss", 0x20 | 0x80 | 0x8000 | 0x80000, 700, 52, 72, 3, 80, 10},
    {"Reed Frog", "Enemy", "Frog", 0x20 | 0x10, 5, 53, 71, 1, 2, 2},
    {"Cave Bat", "Enemy", "Bat", 0x20 | 0x8 | 0x20000, 2, 54, 71, 1, 1, 2},
    {"Door", "Object", "Door", 0x2000 | 0x200, 1000, 0, 0, 0, 0, 0},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

// Worked example for n = 21: row 20 % 20 = 0 (Burrow Beetle), generation 2. That gives the name
// "Burrow Beetle 2", life 6, experience 4, attack 3, surface kNpcSurfaces[21 % 9] = 16, sprite at
// column 1, row 1 (16, 16), and testingSheet 0.
QVMOD_NPC_STRUCT makeNpc(int n)
{
    QVMOD_NPC_STRUCT npc;
    npc.dirtyNodes = kDefaultNpcDirtyNodes;
    npc.transmitNodes = kDefaultNpcTransmitNodes;
    if (n == kDefaultNpcCount - 1)
        return npc;   // the last type is blank apart from its masks
    if (n == 0) {
        put(npc.name, "Nothing");
        put(npc.category, "General");
        put(npc.shortName1, "Empty");
        put(npc.shortName2, "Type");
        npc.flags = NPC_FLAG_IGNORE_SOLID | NPC_FLAG_DONT_UPDATE;   // 0x40008
        npc.life = 1000;
        npc.surface = 20;
        npc.hitBoxLeft = 4;
        npc.hitBoxRight = 4;
        npc.hitBoxTop = 3;
        npc.hitBoxBottom = 8;
        npc.displayBoxLeft = npc.displayBoxRight = npc.displayBoxTop = npc.displayBoxBottom = 8;
        npc.testingSheet = 1;
        return npc;
    }
    // n = 1 gives Burrow Beetle generation 1 and n = 20 gives Door generation 1. The last row
    // used, n = 406, gives row 5 (Storage Chest), generation 21.
    const NpcKind& kind = kKinds[static_cast<size_t>(n - 1) % kKindCount];
    int generation = (n - 1) / static_cast<int>(kKindCount) + 1;
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", kind.name, generation);
    put(npc.name, text);
    put(npc.category, kind.category);
    put(npc.shortName1, kind.shortName);
    std::snprintf(text, sizeof text, "Gen%d", generation);
    put(npc.shortName2, text);
    npc.flags = kind.flags;
    // Later generations are tougher versions of the same kind.
    uint32_t life = kind.life >= 1000 ? kind.life : kind.life * static_cast<uint32_t>(generation);
    // Life of 1000 or more (the objects and characters) is never scaled. The largest scaled value
    // is 700 * 21 = 14700, which fits the 16-bit field.
    npc.life = static_cast<uint16_t>(life);
    // Cycles through the nine sheets by type number, not by kind, so the same kind lands on
    // different sheets in different generations.
    npc.surface = kNpcSurfaces[static_cast<size_t>(n) % kNpcSurfaces.size()];
    npc.hurtSound = kind.hurtSound;
    npc.deathSound = kind.deathSound;
    npc.deathGraphic = kind.deathGraphic;
    npc.experience = kind.experience * generation;
    // An attack of 0 stays 0 in every generation; any other attack gains one per generation after
    // the first, e.g. Spike Trap goes 5, 6, 7.
    npc.attack = kind.attack + (kind.attack ? generation - 1 : 0);
    bool big = std::strcmp(kind.category, "Boss") == 0;
    // Bosses get half 16: hit box 14 left and right, 13 top, 16 bottom, and a 32 x 32 sprite cell.
    // Every other kind gets half 8: 6, 5, 8 and a 16 x 16 cell.
    uint8_t half = big ? 16 : 8;
    npc.hitBoxLeft = npc.hitBoxRight = static_cast<uint8_t>(half - 2);
    npc.hitBoxTop = static_cast<uint8_t>(half - 3);
    npc.hitBoxBottom = half;
    npc.displayBoxLeft = npc.displayBoxRight = npc.displayBoxTop = npc.displayBoxBottom = half;
    int size = half * 2;
    // The sprite grid is 20 columns by 15 rows of cells of that size; it wraps back to the top
    // after 300 types.
    int column = n % 20, row = (n / 20) % 15;
    npc.spriteLeft = column * size;
    npc.spriteTop = row * size;
    npc.spriteRight = npc.spriteLeft + size;
    npc.spriteBottom = npc.spriteTop + size;
    npc.testingSheet = n % 3;
    // Option texts are set only where these tests hold; the other option fields keep what the
    // fresh struct had.
    if (kind.flags & NPC_FLAG_PLAYER_FRIENDLY)
        put(npc.option1, "Faces right");
    if (std::strcmp(kind.category, "Enemy") == 0) {
        put(npc.option2, "Starts asleep");
        put(npc.option3, "Ignores the nearest player");
    }
    if (big)
        put(npc.option4, "Skips the intro");
    return npc;
}

// Indexed by weapon number and used for both weapon and bullet names. Entry 14,
// kSpecialMoveWeapon, is "Surge Strike", one of kSpecialMoveNames, so the name and the type agree.
const char* const kWeaponNames[kDefaultWeaponCount] = {
    "Nothing",      "Pellet Gun",    "Ember Lance", "Frost Sling",   "Thorn Bow",  "Spark Coil",
    "Pebble Mortar", "Wind Cutter",  "Iron Fang",   "Glow Darts",    "Rift Cannon", "Hook Chain",
    "Moss Bomb",    "Bolt Rifle",    "Surge Strike", "Tide Breaker", "Star Needle",
};

// Bullet n belongs to weapon n / 3 at level n % 3 + 1. Example: n = 7 is "Ember Lance Lv2".
// Bullets 0 to 2 belong to weapon 0, and 51 bullets cover all 17 weapons.
QVMOD_BULLET_STRUCT makeBullet(int n)
{
    QVMOD_BULLET_STRUCT bullet;
    int weapon = n / 3, level = n % 3 + 1;
    char text[64];
    std::snprintf(text, sizeof text, "%s Lv%d", kWeaponNames[weapon], level);
    put(bullet.name, text);
    if (weapon == 0)
        return bullet;   // the empty weapon's bullets do nothing
    bullet.flags = BULLET_FLAG_IGNORE_SOLID | BULLET_FLAG_BREAK_BLOCKS;   // 0x24
    // Among weapons 1 to 16, this adds the projectile flag to weapons 2, 6, 10 and 14.
    if (weapon % 4 == 2)
        bullet.flags |= BULLET_FLAG_PROJECTILE;
    // Weapons 3, 8 and 13 replace the flags outright, so the flags set before are dropped. No
    // weapon in 1 to 16 meets both tests.
    if (weapon % 5 == 3)
        bullet.flags = BULLET_FLAG_PIERCE_BLOCKS | BULLET_FLAG_BREAK_BLOCKS;
    // Level 1 gives damage 4, 1 hit and range 20; level 3 gives damage 12, 2 hits and range 28.
    bullet.damage = 4 * level;
    bullet.hits = level == 3 ? 2 : 1;
    bullet.range = 20 + 4 * (level - 1);
    bullet.boundingWidth = bullet.boundingHeight = 4;
    bullet.collisionWidth = bullet.collisionHeight = 2;
    // The bullet sheet has one row of three frames per weapon.
    bullet.spriteLeft = 136 + 16 * (level - 1);
    // Example: weapon 16 at level 3 takes the cell from (168, 320) to (184, 336).
    bullet.spriteRight = bullet.spriteLeft + 16;
    bullet.spriteTop = 80 + 16 * (weapon - 1);
    bullet.spriteBottom = bullet.spriteTop + 16;
    return bullet;
}

// Weapon w's three levels point at bullets 3w, 3w + 1 and 3w + 2, which matches makeBullet's split
// of n into weapon and level.
QVMOD_WEAPON_STRUCT makeWeapon(int w)
{
    QVMOD_WEAPON_STRUCT weapon;
    put(weapon.name, kWeaponNames[w]);
    // Runs before the weapon 0 test, so the empty weapon also points at bullets 0 to 2.
    for (int level = 0; level < 3; ++level)
        weapon.levels[level].bullet = 3 * w + level;
    if (w == 0) {
        weapon.type = WEAPON_TYPE_NOTHING;
        weapon.levels[0].levelUpExp = 0;
        weapon.levels[1].levelUpExp = 0;
        weapon.levels[2].levelUpExp = 100;
        return weapon;
    }
    weapon.type = w == kSpecialMoveWeapon ? WEAPON_TYPE_SPECIAL_MOVE : WEAPON_TYPE_CUSTOM;
    const int32_t exp[3] = {30, 40, 16};
    for (int level = 0; level < 3; ++level) {
        auto& l = weapon.levels[level];
        l.levelUpExp = exp[level];
        l.viewLeft = l.viewTop = l.viewRight = l.viewBottom = 8;
    }
    // Arms images lie in one strip 24 wide per weapon and 16 high, so weapon 16 spans x 384 to
    // 408. Weapon 0 returns before these fields are set.
    weapon.armsLeft = 24 * w;
    weapon.armsTop = 0;
    weapon.armsRight = weapon.armsLeft + 24;
    weapon.armsBottom = 16;
    weapon.holdOffsetX = 8;
    weapon.holdOffsetY = 0;
    return weapon;
}

// Template number n is tried as a weapon type. The special-move template is a full copy of weapon
// 14, name included. The custom template is weapon 1 under a new name.
QVMOD_WEAPON_STRUCT makeTemplate(int type)
{
    QVMOD_WEAPON_STRUCT weapon;
    if (type == WEAPON_TYPE_SPECIAL_MOVE)
        return makeWeapon(kSpecialMoveWeapon);
    if (type == WEAPON_TYPE_NOTHING)
        return makeWeapon(0);
    if (type == WEAPON_TYPE_CUSTOM) {
        weapon = makeWeapon(1);
        put(weapon.name, "Custom Weapon");
        return weapon;
    }
    // Any other type gets the empty weapon's data under a generic name, with the type field set to
    // that number.
    weapon = makeWeapon(0);
    put(weapon.name, "Reserved Weapon Type");
    weapon.type = type;
    return weapon;
}

// The static belongs to one instantiation, keyed by T, N and the type of make, not its value.
// Tables with the same element type and count, fed from plain functions, would share the array
// built by the first call. The four tables here differ in T or N.
template <typename T, int N, typename Make>
const std::array<T, N>& table(Make make)
{
    // Built by the first call only. The language makes that first build happen once even when
    // several threads call at the same moment.
    static const std::array<T, N> built = [&] {
        std::array<T, N> out;
        for (int i = 0; i < N; ++i)
            out[static_cast<size_t>(i)] = make(i);
        return out;
    }();
    return built;
}

const std::array<QVMOD_NPC_STRUCT, kDefaultNpcCount>& npcTable()
{
    return table<QVMOD_NPC_STRUCT, kDefaultNpcCount>(makeNpc);
}
const std::array<QVMOD_BULLET_STRUCT, kDefaultBulletCount>& bulletTable()
{
    return table<QVMOD_BULLET_STRUCT, kDefaultBulletCount>(makeBullet);
}
const std::array<QVMOD_WEAPON_STRUCT, kDefaultWeaponCount>& weaponTable()
{
    return table<QVMOD_WEAPON_STRUCT, kDefaultWeaponCount>(makeWeapon);
}
const std::array<QVMOD_WEAPON_STRUCT, kWeaponTemplateCount>& templateTable()
{
    return table<QVMOD_WEAPON_STRUCT, kWeaponTemplateCount>(makeTemplate);
}

} // namespace

// The first call builds all 408 types; a negative or too large n returns null without building
// anything.
const QVMOD_NPC_STRUCT* GetDefaultNpc(int n)
{
    return n >= 0 && n < kDefaultNpcCount ? &npcTable()[static_cast<size_t>(n)] : nullptr;
}

const QVMOD_BULLET_STRUCT* GetDefaultBullet(int n)
{
    return n >= 0 && n < kDefaultBulletCount ? &bulletTable()[static_cast<size_t>(n)] : nullptr;
}

const QVMOD_WEAPON_STRUCT* GetDefaultWeapon(int n)
{
    return n >= 0 && n < kDefaultWeaponCount ? &weaponTable()[static_cast<size_t>(n)] : nullptr;
}

const QVMOD_WEAPON_STRUCT* GetWeaponTemplate(int n)
{
    // Narrowed to 8 bits before the range check; -1, for instance, becomes 255 and returns null.
    uint8_t type = static_cast<uint8_t>(n);
    return type < kWeaponTemplateCount ? &templateTable()[type] : nullptr;
}

} // namespace tolva::model
