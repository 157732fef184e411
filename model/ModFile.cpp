/*
 * Reads and writes the mod file, a bit stream made of five magic bytes, one version byte, a header
 * holding every list's count, and then the name lists, maps, areas, music, bullets, weapons and
 * NPCs in that order. Reading goes through Reader, which skips fields that older files lack, cuts
 * texts to their fields, and refuses counts that the bits left or a memory budget cannot hold.
 * parse fills a fresh model, and Load takes that model over only when the whole file was read.
 * Writing goes through Writer in the same order and always at the current version, after planForm
 * has settled which areas, maps and names the full or release form keeps and at what positions.
 * Save and SaveBothForms refuse overfull lists or an empty path, and only then hand the finished
 * bytes to the fs replace functions.
 */
#include "model/ModFile.h"

#include "model/DefaultTables.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unordered_set>

namespace tolva::model {

namespace {

// The oldest file version that holds each gated field.
enum Gate : int {
    // has() compares the file's version byte, capped at kModFileVersion, with these values. A
    // version 5 file reads areas, music, weapons and NPCs, but no camera flags, NPC texts or any
    // later field.
    kGateAreas = 2,          // release flag, area list, map area
    kGateMusic = 3,
    kGateWeapons = 4,        // bullet and weapon lists; older files get the built-in tables
    kGateNpcs = 5,
    kGateCameraX = 6,
    kGateCameraY = 7,
    kGateNpcTexts = 8,       // category, short names, options 1 and 2
    kGateSwitches = 9,       // gameplay and HUD switches, collectables
    kGateOption3 = 10,
    kGateSpecialNumbers = 11,
    kGateMenuMusic = 12,
    kGateReleaseNpcName = 13,
    kGateActs = 14,
    kGateMusicType = 15,
    kGateLongMapFile = 16,
    kGateWeaponType = 17,
    kGateLongWeaponName = 18, // and NPC default properties
    kGateDownloading = 19,
    kGateOption4 = 20,
    kGateSaveSlots = 21,
    kGateSharePickups = 22,
};

// The fewest bits one element of each list can take, used to refuse counts that the data
// left in the file cannot hold before anything is allocated.
constexpr uint64_t kMinNameBits = 9;
// fits() refuses any count above the bits left divided by these minimums: with 1,800 bits left, a
// map count of at most 100 passes (18 bits each).
constexpr uint64_t kMinMapBits = 5 + 6 + 3 + 4;
constexpr uint64_t kMinAreaBits = 1;
constexpr uint64_t kMinMusicBits = 5;
constexpr uint64_t kMinBulletBits = 7 + 4 * 16 + 8 * 32;
constexpr uint64_t kMinWeaponBits = 6 + 6 * 32 + 3 * 5 * 32;
// The NPC minimum is exactly its block of fixed fields, all whole bytes, read in one go.
constexpr uint64_t kMinNpcBits = 64 + 64 + 32 + 16 + 4 * 8 + 2 * 32 + 8 * 8 + 4 * 32;
// 464 bits is 58 bytes, which readNpc's take calls use up exactly: 8, 8, 4 and 2, then four 1s, 4
// and 4, eight 1s, and four 4s.
static_assert(kMinNpcBits % 8 == 0);
constexpr uint64_t kMinActBits = 32 + 64 + 64;
constexpr uint64_t kMinPropertyBits = 9 + 9;

// The bits 12 and 14 of an NPC type's flags live in two booleans while the mod is loaded.
constexpr uint32_t kNpcFoldedFlags = NPC_FLAG_CAN_BREAK_TILE3F | NPC_FLAG_USE_NEW_COLLISION;
// Act-dependent bits of the node masks that loading clears for NPC types with acts.
constexpr uint64_t kActDirtyBit = 0x1000;
// The bit is cleared from each act's masks on every read, but from the NPC's own masks only when
// the NPC has at least one act.
constexpr uint64_t kActTransmitBit = 0x100000;

using tolva::text::fieldText;

// The position of the first zero byte of the n bytes, or n; eight bytes at a time, as most
// texts are short and a call per text costs as much as the rest of its reading.
inline size_t firstZero(const char* p, size_t n)
{
    size_t k = 0;
    // Whole words come first, then the tail of fewer than eight bytes one byte at a time; an n of
    // 0 returns 0 without reading anything.
    for (; k + 8 <= n; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, 8);
        // The lowest byte marked is the first zero (the marks above it may be false).
        const uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
        if (zeros)
            return k + static_cast<size_t>(std::countr_zero(zeros) >> 3);
    }
    for (; k < n; ++k)
        if (p[k] == '\0')
            return k;
    return n;
}

// Wraps the stream together with the file's version and the place to store the reason for a
// refusal. readHeader sets full and parseStream sets the budget before the lists are read.
class Reader {
public:
    Reader(SharedBitStream& s, int version, std::string* problem) : m_s(s), m_v(version), m_problem(problem) {}

    bool has(int gate) const { return m_v >= gate; }
    // Stays true until readHeader sets it from the release flag; fields that only the full form
    // carries are read only while it is true.
    bool full = true;

    uint32_t bits(int n) { return m_s.ReadInt(n); }
    uint64_t bits64() { return m_s.ReadInt64(64); }
    bool flag() { return m_s.ReadBool(); }
    int32_t range(int32_t min, int32_t max) { return m_s.ReadRangedInt(min, max); }
    // A position into a list of count entries, read in the range 0..count, so count itself is a
    // value the field can hold; with 3 music entries, titleMusic reads 0..3.
    int32_t upTo(uint32_t count) { return m_s.ReadRangedInt(0, static_cast<int32_t>(count)); }
    // A stored string longer than its field is cut to the field; the rest is skipped so
    // that later fields stay aligned. Reads past the end set the stream's overrun flag.
    // The field is all zero before (the model is cleared before it is read); returns how
    // many bytes were written before the terminating zero.
    template <size_t N>
    size_t storedText(char (&field)[N], int m)
    {
        // E.g. a 16-byte field with a stored length of 20: 15 bytes are read, field[15] becomes
        // the terminator, 5 bytes (40 bits) are skipped, and 15 is returned.
        uint64_t length = static_cast<uint64_t>(m_s.ReadRangedInt(0, m));
        uint64_t keep = std::min<uint64_t>(length, N - 1);
        m_s.ReadBytes(field, static_cast<size_t>(keep));
        field[keep] = '\0';
        if (length > keep)
            m_s.ReadBits(nullptr, (length - keep) * 8);
        return static_cast<size_t>(keep);
    }
    // The text ends at its first zero byte, and so does what a save writes of it: the bytes
    // after that zero are cleared, so the model read is the model the file means. Only the
    // bytes the read wrote can be other than zero.
    template <size_t N>
    void text(char (&field)[N], int m)
    {
        const size_t written = storedText(field, m);
        // E.g. the written bytes "ab", a zero, then "cd": used is 2, and bytes 2 to 4 are cleared,
        // leaving "ab" followed by zeros.
        const size_t used = firstZero(field, written);
        std::memset(field + used, 0, written - used);
    }

    // A count the rest of the file cannot hold is refused.
    bool fits(uint64_t count, uint64_t minBits, const char* what)
    {
        // Dividing the bits left, rather than multiplying the count, keeps a 32-bit count times
        // minBits from overflowing; 100 bits left at 18 bits each allow 5.
        if (count <= m_s.bitsRemaining() / minBits)
            return true;
        fail(what);
        return false;
    }
    bool fail(const char* what)
    {
        // Only the last reason given is kept, and returning false lets callers write return
        // r.fail(...).
        if (m_problem)
            *m_problem = what;
        return false;
    }
    // Charges count records of the given size to the memory the file's lists may take;
    // false (with the reason) when they would take more.
    bool spend(uint64_t count, uint64_t recordBytes)
    {
        // Division again avoids overflow. With 1,000 bytes left and 100-byte records, a count of
        // 10 passes and leaves 0, after which a count of 1 fails.
        if (count <= m_budget / recordBytes) {
            m_budget -= count * recordBytes;
            return true;
        }
        // Marks the refusal as a limit rather than as damage, and parseStream then reports it as
        // OverLimit.
        m_overLimit = true;
        fail("its lists would take more memory than the editor gives a mod file");
        return false;
    }
    // A count past a list's limit; the file is refused with the reason.
    bool capped(uint64_t count, uint64_t max, const char* what)
    {
        if (count <= max)
            return true;
        m_overLimit = true;
        fail(what);
        return false;
    }
    void setBudget(uint64_t bytes) { m_budget = bytes; }
    bool overLimit() const { return m_overLimit; }
    bool overrun() const { return m_s.overrun(); }
    SharedBitStream& stream() { return m_s; }

private:
    SharedBitStream& m_s;
    int m_v;
    std::string* m_problem;
    // There is no limit until setBudget is called; parseStream sets one from the file's size.
    uint64_t m_budget = UINT64_MAX;
    bool m_overLimit = false;
};

bool isNothingName(std::string_view name)
{
    using tolva::text::equalsNoCase;
    // Matches in any letter case, so "NONE" and "Null" both count.
    return equalsNoCase(name, "nothing") || equalsNoCase(name, "null") || equalsNoCase(name, "none");
}

// Used only for files older than kGateWeaponType, which store no weapon type. A nothing name gives
// WEAPON_TYPE_NOTHING, a name in kSpecialMoveNames gives the special move, and any other name
// gives custom.
int32_t weaponTypeFromName(const char* name)
{
    std::string_view text = fieldText(name, 64);
    if (isNothingName(text))
        return WEAPON_TYPE_NOTHING;
    for (std::string_view special : kSpecialMoveNames)
        if (tolva::text::equalsNoCase(text, special))
            return WEAPON_TYPE_SPECIAL_MOVE;
    return WEAPON_TYPE_CUSTOM;
}

bool readNpc(Reader& r, QVMOD_NPC_STRUCT& npc)
{
    // The name is present in every full-form file, and in release-form files from
    // kGateReleaseNpcName on.
    if (r.has(kGateReleaseNpcName) || r.full)
        r.text(npc.name, 64);
    uint32_t propertyCount = 0;
    if (r.full) {
        if (r.has(kGateNpcTexts)) {
            r.text(npc.category, 64);
            r.text(npc.shortName1, 8);
            r.text(npc.shortName2, 8);
            r.text(npc.option1, 256);
            r.text(npc.option2, 256);
        }
        if (r.has(kGateOption3))
            r.text(npc.option3, 256);
        if (r.has(kGateOption4))
            r.text(npc.option4, 256);
        npc.testingSheet = static_cast<int32_t>(r.bits(32));
        if (r.has(kGateLongWeaponName))
            propertyCount = r.bits(32);
    }
    // The fixed block is whole bytes: one copy out of the stream, then the fields from it.
    uint8_t block[kMinNpcBits / 8];
    // A short read sets the stream's overrun flag, and the return at the end checks that flag.
    r.stream().ReadBytes(block, sizeof block);
    size_t at = 0;
    auto take = [&](size_t bytes) -> uint64_t {
        uint64_t value = 0;
        std::memcpy(&value, block + at, bytes);   // the file is little-endian; so is every target we build for
        at += bytes;
        return value;
    };
    npc.dirtyNodes = take(8);
    npc.transmitNodes = take(8);
    npc.flags = static_cast<uint32_t>(take(4));
    npc.life = static_cast<uint16_t>(take(2));
    npc.surface = static_cast<uint8_t>(take(1));
    npc.hurtSound = static_cast<uint8_t>(take(1));
    npc.deathSound = static_cast<uint8_t>(take(1));
    npc.deathGraphic = static_cast<uint8_t>(take(1));
    npc.experience = static_cast<int32_t>(take(4));
    npc.attack = static_cast<int32_t>(take(4));
    npc.hitBoxLeft = static_cast<uint8_t>(take(1));
    npc.hitBoxRight = static_cast<uint8_t>(take(1));
    npc.hitBoxTop = static_cast<uint8_t>(take(1));
    npc.hitBoxBottom = static_cast<uint8_t>(take(1));
    npc.displayBoxLeft = static_cast<uint8_t>(take(1));
    npc.displayBoxRight = static_cast<uint8_t>(take(1));
    npc.displayBoxTop = static_cast<uint8_t>(take(1));
    npc.displayBoxBottom = static_cast<uint8_t>(take(1));
    npc.spriteLeft = static_cast<int32_t>(take(4));
    npc.spriteTop = static_cast<int32_t>(take(4));
    npc.spriteRight = static_cast<int32_t>(take(4));
    npc.spriteBottom = static_cast<int32_t>(take(4));

    // The two bits move into their booleans and leave the flags, so only writeNpcs puts them back.
    npc.useNewCollision = (npc.flags & NPC_FLAG_USE_NEW_COLLISION) != 0;
    npc.canBreakTile3F = (npc.flags & NPC_FLAG_CAN_BREAK_TILE3F) != 0;
    npc.flags &= ~kNpcFoldedFlags;

    if (r.has(kGateActs)) {
        uint32_t actCount = r.bits(32);
        // Both checks come before the resize, so a damaged count allocates nothing.
        if (!r.fits(actCount, kMinActBits, "act count beyond the data") ||
            !r.spend(actCount, sizeof(QVMOD_NPC_ACT_STRUCT)))
            return false;
        npc.acts.resize(actCount);
        uint32_t highest = 0;
        for (auto& act : npc.acts) {
            if (r.full)
                r.text(act.name, 64);
            act.number = static_cast<int32_t>(r.bits(32));
            act.dirtyNodes = r.bits64() & ~kActDirtyBit;
            act.transmitNodes = r.bits64() & ~kActTransmitBit;
            // Compared as unsigned, so act numbers 3, 9 and 4 give 9.
            highest = std::max(highest, static_cast<uint32_t>(act.number));
        }
        // With no acts, the NPC keeps its own masks as stored and its highest act number as the
        // new record had it.
        if (actCount) {
            npc.highestActNumber = static_cast<int32_t>(highest);
            npc.dirtyNodes &= ~kActDirtyBit;
            npc.transmitNodes &= ~kActTransmitBit;
        }
    }
    // Properties exist only in full-form files from kGateLongWeaponName on, and their count is the
    // one read before the fixed block.
    if (r.full && r.has(kGateLongWeaponName)) {
        if (!r.fits(propertyCount, kMinPropertyBits, "default property count beyond the data") ||
            !r.spend(propertyCount, sizeof(NpcDefaultProperty)))
            return false;
        npc.defaultProperties.resize(propertyCount);
        for (auto& property : npc.defaultProperties) {
            r.text(property.name, 256);
            r.text(property.value, 256);
        }
    }
    // A record counts as read only if no read went past the end of the data.
    return !r.overrun();
}

template <typename T>
bool allocate(Reader& r, std::vector<T>& list, uint64_t count, uint64_t minBits, const char* what)
{
    // The count is checked against the bits left and charged to the budget before the list grows.
    if (!r.fits(count, minBits, what) || !r.spend(count, sizeof(T)))
        return false;
    list.resize(static_cast<size_t>(count));
    return true;
}

// The counts of the lists, read with the header before the lists themselves.
struct ListCounts {
    // The counts come from the header. The list readers size their lists by them and read
    // positions in 0..count against them.
    uint32_t backgrounds = 0, tilesets = 0, spritesheets = 0, maps = 0, areas = 0, music = 0, bullets = 0,
             weapons = 0, npcs = 0;
};

bool readHeader(Reader& r, ModConfigResource& mod, ListCounts& n)
{
    SharedBitStream& s = r.stream();
    // Skips the 40 bits of magic and the 8 bits of version that writeHeader puts first.
    s.SetCursor(48);
    if (r.has(kGateAreas))
        mod.isRelease = r.range(0, 2) == 1 ? 1 : 0;
    r.full = mod.isRelease != 1;
    r.text(mod.title, 256);
    r.text(mod.author, 256);
    for (auto& number : mod.version.numbers)
        number = static_cast<uint8_t>(r.range(0, 9));
    mod.saveSlotCount = r.has(kGateSaveSlots) ? static_cast<uint16_t>(r.bits(16)) : 30;

    n.backgrounds = r.bits(32);
    n.tilesets = r.bits(32);
    n.spritesheets = r.bits(32);
    // The map count is the only 16-bit count, and writeHeader writes it the same way.
    n.maps = r.bits(16);
    // A list the version lacks counts 0, so its reader allocates nothing.
    n.areas = r.has(kGateAreas) ? r.bits(32) : 0;
    n.music = r.has(kGateMusic) ? r.bits(32) : 0;
    n.bullets = r.has(kGateWeapons) ? r.bits(32) : 0;
    n.weapons = r.has(kGateWeapons) ? r.bits(32) : 0;
    n.npcs = r.has(kGateNpcs) ? r.bits(32) : 0;
    // Every element takes at least one bit, so a count beyond the bits left is damage; this
    // also keeps every count inside the signed ranges the position fields are read with.
    for (uint32_t count : {n.backgrounds, n.tilesets, n.spritesheets, n.maps, n.areas, n.music, n.bullets, n.weapons,
                           n.npcs})
        if (count > s.bitsRemaining())
            return r.fail("list count beyond the data");
    // This is refused through fail alone, not capped, so too many bullets reports Damaged while
    // the capped lists below report OverLimit.
    if (n.bullets > ModConfigResource::kMaxBullets)
        return r.fail("more bullets than the list holds");
    if (!r.capped(n.backgrounds, ModConfigResource::kMaxNames, "more than 65,535 background names") ||
        !r.capped(n.tilesets, ModConfigResource::kMaxNames, "more than 65,535 tileset names") ||
        !r.capped(n.spritesheets, ModConfigResource::kMaxNames, "more than 65,535 sprite sheet names") ||
        !r.capped(n.areas, ModConfigResource::kMaxAreas, "more than 65,535 areas") ||
        !r.capped(n.music, ModConfigResource::kMaxMusic, "more than 65,535 music entries"))
        return false;

    if (r.has(kGateSpecialNumbers)) {
        mod.coreDrownFlag = static_cast<uint16_t>(r.range(0, 9999));
        mod.coreDrownEvent = static_cast<uint16_t>(r.range(0, 9999));
        mod.everyoneDiedEvent = static_cast<uint16_t>(r.range(0, 9999));
        mod.drownEvent = static_cast<uint16_t>(r.range(0, 9999));
        mod.deathEvent = static_cast<uint16_t>(r.range(0, 9999));
    } else {
        // These are the same defaults that buildNewMod gives a new mod.
        mod.coreDrownFlag = 4000;
        mod.coreDrownEvent = 1100;
        mod.everyoneDiedEvent = 33;
        mod.drownEvent = 41;
        mod.deathEvent = 40;
    }
    if (r.has(kGateMenuMusic)) {
        // Music positions are read against the count from the header, just as writeHeader writes
        // them against the size of the music list.
        mod.titleMusic = r.upTo(n.music);
        mod.netMenuMusic = r.upTo(n.music);
    } else {
        mod.titleMusic = 24;
        mod.netMenuMusic = 42;
    }
    if (r.has(kGateSwitches)) {
        mod.allowCarryingPlayers = r.flag();
        mod.allowSpecialMove = r.flag();
        mod.allowFishing = r.flag();
        mod.drawHealthBar = r.flag();
        // drawHealth is stored only when drawHealthBar is set, and drawLevel only when drawExpBar
        // is; otherwise each reads false.
        mod.drawHealth = mod.drawHealthBar ? r.flag() : false;
        mod.drawWeapons = r.flag();
        mod.drawAmmo = r.flag();
        mod.drawExpBar = r.flag();
        mod.drawLevel = mod.drawExpBar ? r.flag() : false;
        mod.allowCollectables = r.flag();
        // The collectable rectangle is stored when collectables are allowed or the file is the
        // full form, which is the same test writeHeader makes.
        if (mod.allowCollectables || r.full) {
            mod.collectableSurface = static_cast<uint16_t>(r.bits(16));
            mod.collectableLeft = static_cast<int32_t>(r.bits(32));
            mod.collectableTop = static_cast<int32_t>(r.bits(32));
            mod.collectableRight = static_cast<int32_t>(r.bits(32));
            mod.collectableBottom = static_cast<int32_t>(r.bits(32));
        }
    } else {
        mod.allowCarryingPlayers = mod.allowSpecialMove = mod.allowFishing = true;
        mod.drawHealthBar = mod.drawHealth = mod.drawWeapons = mod.drawAmmo = true;
        mod.drawExpBar = mod.drawLevel = true;
        mod.allowCollectables = false;
    }
    // The start and intro maps are positions into the whole map list, which both forms keep.
    mod.startMap = r.upTo(n.maps);
    mod.startX = static_cast<uint16_t>(r.bits(16));
    mod.startY = static_cast<uint16_t>(r.bits(16));
    mod.startEvent = static_cast<uint16_t>(r.range(0, 9999));
    mod.startHp = static_cast<uint8_t>(r.bits(16));
    mod.startMaxHp = static_cast<uint8_t>(r.bits(16));
    mod.startFacing = static_cast<uint8_t>(r.range(0, 7));
    mod.startFlags = r.bits(32);
    mod.introMap = r.upTo(n.maps);
    mod.introEvent = static_cast<uint16_t>(r.range(0, 9999));
    mod.introX = static_cast<uint16_t>(r.bits(16));
    mod.introY = static_cast<uint16_t>(r.bits(16));
    // One check covers the whole header: reads past the end still return values, but they set the
    // overrun flag.
    if (r.overrun())
        return r.fail("file ends inside the header");
    return true;
}


bool readNameLists(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    // Reads the three lists in the order writeNameLists writes them, picking each count by which
    // list is being read.
    for (auto* list : {&mod.backgrounds, &mod.tilesets, &mod.spritesheets}) {
        uint32_t count = list == &mod.backgrounds ? n.backgrounds
                         : list == &mod.tilesets  ? n.tilesets
                                                  : n.spritesheets;
        if (!allocate(r, *list, count, kMinNameBits, "name count beyond the data"))
            return false;
        for (auto& slot : *list)
            r.text(slot.name, 256);
    }

    return true;
}

bool readMaps(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    if (!allocate(r, mod.maps, n.maps, kMinMapBits, "map count beyond the data"))
        return false;
    for (auto& map : mod.maps) {
        // Map files are 16 bytes before kGateLongMapFile and 32 bytes from it on; the writer
        // always uses 32.
        r.text(map.file, r.has(kGateLongMapFile) ? 32 : 16);
        r.text(map.caption, 34);
        map.background = r.upTo(n.backgrounds);
        map.spritesheet1 = r.upTo(n.spritesheets);
        map.spritesheet2 = r.upTo(n.spritesheets);
        map.tileset = r.upTo(n.tilesets);
        // Files older than areas put every map in area 0, the default area that parse adds.
        map.area = r.has(kGateAreas) ? r.upTo(n.areas) : 0;
        map.scrollType = static_cast<uint8_t>(r.range(0, 7));
        map.bossFightId = static_cast<uint8_t>(r.range(0, 9));
        map.centerCameraX = r.has(kGateCameraX) ? r.flag() : false;
        map.centerCameraY = r.has(kGateCameraY) ? r.flag() : false;
        map.sharePickups = r.has(kGateSharePickups) ? r.flag() : false;
    }

    return true;
}

bool readAreas(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    if (!allocate(r, mod.areas, n.areas, kMinAreaBits, "area count beyond the data"))
        return false;
    for (auto& area : mod.areas) {
        // Release-form files carry no area names or keep flags, and every area in them was kept,
        // so the flag reads true.
        if (r.full) {
            r.text(area.name, 32);
            area.keepInRelease = r.flag();
        } else {
            area.keepInRelease = true;
        }
        area.lobbyMap = r.upTo(n.maps);
        area.singlePlayerOnly = r.flag();
        // Files older than kGateDownloading allow downloading in every area.
        area.allowDownloading = r.has(kGateDownloading) ? r.flag() : true;
    }

    return true;
}

bool readMusic(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    if (!allocate(r, mod.music, n.music, kMinMusicBits, "music count beyond the data"))
        return false;
    for (auto& entry : mod.music) {
        r.text(entry.name, 16);
        // Files older than kGateMusicType take the Brelody type; a save works out the type again
        // from the music files anyway.
        entry.type = r.has(kGateMusicType) ? static_cast<uint8_t>(r.range(0, 6)) : static_cast<uint8_t>(MUSIC_TYPE_BRELODY);
    }

    return true;
}

bool readBullets(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    if (!allocate(r, mod.bullets, n.bullets, kMinBulletBits, "bullet count beyond the data"))
        return false;
    for (auto& bullet : mod.bullets) {
        r.text(bullet.name, 64);
        // The four 16-bit fields give values from 0 to 65535, and writeBullets keeps only their
        // low 16 bits.
        bullet.flags = static_cast<int32_t>(r.bits(16));
        bullet.damage = static_cast<int32_t>(r.bits(16));
        bullet.hits = static_cast<int32_t>(r.bits(16));
        bullet.range = static_cast<int32_t>(r.bits(16));
        bullet.boundingWidth = static_cast<int32_t>(r.bits(32));
        bullet.boundingHeight = static_cast<int32_t>(r.bits(32));
        bullet.collisionWidth = static_cast<int32_t>(r.bits(32));
        bullet.collisionHeight = static_cast<int32_t>(r.bits(32));
        bullet.spriteLeft = static_cast<int32_t>(r.bits(32));
        bullet.spriteTop = static_cast<int32_t>(r.bits(32));
        bullet.spriteRight = static_cast<int32_t>(r.bits(32));
        bullet.spriteBottom = static_cast<int32_t>(r.bits(32));
    }

    return true;
}

bool readWeapons(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    if (!allocate(r, mod.weapons, n.weapons, kMinWeaponBits, "weapon count beyond the data"))
        return false;
    for (auto& weapon : mod.weapons) {
        // Weapon names are 63 bytes before kGateLongWeaponName and 64 bytes from it on. The type
        // is then read, or in older files taken from the name just read.
        r.text(weapon.name, r.has(kGateLongWeaponName) ? 64 : 63);
        weapon.type = r.has(kGateWeaponType) ? r.range(0, 10) : weaponTypeFromName(weapon.name);
        weapon.armsLeft = static_cast<int32_t>(r.bits(32));
        weapon.armsTop = static_cast<int32_t>(r.bits(32));
        weapon.armsRight = static_cast<int32_t>(r.bits(32));
        weapon.armsBottom = static_cast<int32_t>(r.bits(32));
        weapon.holdOffsetX = static_cast<int32_t>(r.bits(32));
        weapon.holdOffsetY = static_cast<int32_t>(r.bits(32));
        for (auto& level : weapon.levels) {
            // A level's bullet is a position in the bullet list, checked against the bullet count
            // from the header.
            level.bullet = r.upTo(n.bullets);
            level.levelUpExp = static_cast<int32_t>(r.bits(32));
            level.viewLeft = static_cast<int32_t>(r.bits(32));
            level.viewTop = static_cast<int32_t>(r.bits(32));
            level.viewRight = static_cast<int32_t>(r.bits(32));
            level.viewBottom = static_cast<int32_t>(r.bits(32));
        }
    }

    return true;
}

bool readNpcs(Reader& r, ModConfigResource& mod, const ListCounts& n)
{
    // The whole list is checked and charged once, and then the records are appended one at a time.
    if (!r.fits(n.npcs, kMinNpcBits, "NPC count beyond the data") || !r.spend(n.npcs, sizeof(QVMOD_NPC_STRUCT)))
        return false;
    // Each record (1.3 KB) is made just before it is read, so it is cleared and filled
    // while it is in the cache, rather than the whole list cleared first and read after.
    mod.npcs.clear();
    mod.npcs.reserve(n.npcs);
    for (uint32_t i = 0; i < n.npcs; ++i)
        if (!readNpc(r, mod.npcs.emplace_back()))
            return r.overrun() ? r.fail("file ends inside the NPC list") : false;
    return true;
}

bool parse(Reader& r, const std::string& modPath, ModConfigResource& mod)
{
    // The model is cleared first, and storedText relies on this: its fields start out all zero.
    mod.Clear();
    mod.path = modPath;
    ListCounts n;
    // The readers run in file order and stop at the first one that fails, which leaves the reason
    // that reader gave.
    if (!readHeader(r, mod, n) || !readNameLists(r, mod, n) || !readMaps(r, mod, n) || !readAreas(r, mod, n) ||
        !readMusic(r, mod, n) || !readBullets(r, mod, n) || !readWeapons(r, mod, n) || !readNpcs(r, mod, n))
        return false;
    if (r.overrun())
        return r.fail("file ends early");

    // Older files are completed here: a file without areas gets one default area, and a file
    // without weapons gets the built-in tables.
    if (!r.has(kGateAreas))
        mod.AddArea("Default Area");
    if (!r.has(kGateWeapons))
        mod.ResetDefaultTables();
    return true;
}

// ---- Writing ----

class Writer {
public:
    explicit Writer(SharedBitStream& s) : m_s(s) {}
    void bits(uint32_t value, int n) { m_s.WriteInt(value, n); }
    void bits64(uint64_t value) { m_s.WriteInt64(value, 64); }
    void flag(bool value) { m_s.WriteBool(value); }
    void range(int32_t value, int32_t min, int32_t max) { m_s.WriteRangedInt(value, min, max); }
    // The counterpart of Reader::upTo: the value is written in the range 0..count.
    void upTo(int32_t value, size_t count) { m_s.WriteRangedInt(value, 0, static_cast<int32_t>(count)); }
    // Fields are fixed arrays that other code may have filled to the brim: measure them
    // within their size rather than trusting a terminator.
    template <size_t N>
    void text(const char (&field)[N], int m)
    {
        // The buffer is one byte longer than the field, so a field full to all N bytes still ends
        // with a zero: a 16-byte field holding 16 letters writes all 16.
        char buffer[N + 1];
        size_t n = fieldText(field).size();
        std::memcpy(buffer, field, n);
        buffer[n] = '\0';
        m_s.WriteString(buffer, m);
    }

private:
    SharedBitStream& m_s;
};

// A position of a map entry in its new numbering; anything outside its list (such as a
// field left at -1) is written as 0.
int32_t renumbered(const std::vector<int32_t>& table, int32_t position)
{
    // E.g. with the table {0, -1, 1}, position 2 gives 1, position 1 (left out) gives 0, and
    // position 5 gives 0.
    if (position < 0 || static_cast<size_t>(position) >= table.size())
        return 0;
    return std::max(table[static_cast<size_t>(position)], 0);
}

// The music files of the mod, found once per save: names in lower case, because mods made
// on Windows mix letter case.
class MusicFolder {
public:
    explicit MusicFolder(const std::string& modPath)
    {
        // The folder is listed once per save, so each music entry costs a set lookup and not a
        // disk query.
        std::string folder = tolva::fs::resolveCaseInsensitive(modPath + "/Music");
        for (const std::string& name : tolva::fs::listFiles(folder, "*"))
            m_files.insert(tolva::text::toLower(name));
    }

    // The rank of the first of the type extensions that exists, 0 when none does.
    uint8_t typeOf(const QVMOD_MUSIC_STRUCT& entry) const
    {
        static const char* const kExtensions[] = {"brl", "hmzpj", "wav", "mp3", "ogg"};
        std::string name(fieldText(entry.name));
        // A name that isSafeName refuses gets no type. An empty name skips this check and is
        // looked up as ".brl" and the other extensions.
        if (!name.empty() && !tolva::fs::isSafeName(name)) {
            tolva::console::printf("WARNING: ModConfigResource::Save() - Music name \"%s\" is not a plain file "
                                   "name; its type is set to none\r\n",
                                   name.c_str());
            return MUSIC_TYPE_NONE;
        }
        std::string lower = tolva::text::toLower(name);
        // The first extension found wins. For "Boss" with only "boss.wav" and "BOSS.ogg" present,
        // wav has rank 2, so the type is 3.
        for (int rank = 0; rank < 5; ++rank)
            if (m_files.count(lower + "." + kExtensions[rank]))
                return static_cast<uint8_t>(rank + 1);
        return MUSIC_TYPE_NONE;
    }

private:
    std::unordered_set<std::string> m_files;
};

// Which areas, maps and names a form keeps, and the new position of every area and name it
// keeps (-1: left out).
struct FormPlan {
    bool full = true;
    // newArea maps each old area to its new position or to -1, and the name tables below work the
    // same way; the kept counts are what the header writes.
    std::vector<int32_t> newArea;
    int32_t areasKept = 0;
    std::vector<bool> mapKept;
    std::vector<int32_t> newBackground, newTileset, newSpritesheet;
    uint32_t backgroundsKept = 0, tilesetsKept = 0, spritesheetsKept = 0;
};

FormPlan planForm(const ModConfigResource& mod, bool full)
{
    FormPlan plan;
    plan.full = full;
    plan.newArea.assign(mod.areas.size(), -1);
    for (size_t i = 0; i < mod.areas.size(); ++i)
        if (full || mod.areas[i].keepInRelease)
            plan.newArea[i] = plan.areasKept++;
    // The full form keeps every map and, below, every name at its own position.
    plan.mapKept.assign(mod.maps.size(), full);
    if (!full) {
        // A map whose area lies outside the area list belongs to no kept area.
        for (size_t i = 0; i < mod.maps.size(); ++i) {
            int32_t area = mod.maps[i].area;
            plan.mapKept[i] = area >= 0 && static_cast<size_t>(area) < mod.areas.size() &&
                              mod.areas[static_cast<size_t>(area)].keepInRelease;
        }
    }
    // In the release form a name is kept only if a kept map uses it, and kept names are renumbered
    // in list order. Four backgrounds with kept maps using 3 and 1 give the table -1, 0, -1, 1.
    auto usedNames = [&](const std::vector<ModNameSlot>& list, auto uses) {
        std::vector<int32_t> table(list.size(), -1);
        std::vector<bool> used(list.size(), full);
        if (!full)
            for (size_t m = 0; m < mod.maps.size(); ++m)
                if (plan.mapKept[m])
                    uses(mod.maps[m], used);
        int32_t next = 0;
        for (size_t n = 0; n < list.size(); ++n)
            if (used[n])
                table[n] = next++;
        return table;
    };
    // Out-of-range positions, such as -1, mark nothing.
    auto mark = [](std::vector<bool>& used, int32_t position) {
        if (position >= 0 && static_cast<size_t>(position) < used.size())
            used[static_cast<size_t>(position)] = true;
    };
    plan.newBackground = usedNames(
        mod.backgrounds, [&](const QVMOD_MAP_STRUCT& map, std::vector<bool>& used) { mark(used, map.background); });
    plan.newTileset = usedNames(
        mod.tilesets, [&](const QVMOD_MAP_STRUCT& map, std::vector<bool>& used) { mark(used, map.tileset); });
    plan.newSpritesheet =
        usedNames(mod.spritesheets, [&](const QVMOD_MAP_STRUCT& map, std::vector<bool>& used) {
            mark(used, map.spritesheet1);
            mark(used, map.spritesheet2);
        });
    auto keptCount = [](const std::vector<int32_t>& table) {
        return static_cast<uint32_t>(std::count_if(table.begin(), table.end(), [](int32_t v) { return v >= 0; }));
    };
    plan.backgroundsKept = keptCount(plan.newBackground);
    plan.tilesetsKept = keptCount(plan.newTileset);
    plan.spritesheetsKept = keptCount(plan.newSpritesheet);
    return plan;
}

void writeHeader(Writer& w, SharedBitStream& s, const ModConfigResource& mod, const FormPlan& p)
{
    // The magic and version fill the first 48 bits, which is where readHeader starts.
    s.WriteBits("QVMOD", 40);
    w.bits(kModFileVersion, 8);
    // 0 stands for the full form and 1 for the release form, the only value readHeader treats as
    // release.
    w.range(p.full ? 0 : 1, 0, 2);
    w.text(mod.title, 256);
    w.text(mod.author, 256);
    for (uint8_t number : mod.version.numbers)
        w.range(number, 0, 9);
    w.bits(mod.saveSlotCount, 16);
    // The name and area counts are the ones the plan keeps, so they match what writeNameLists and
    // writeAreas write.
    w.bits(p.backgroundsKept, 32);
    w.bits(p.tilesetsKept, 32);
    w.bits(p.spritesheetsKept, 32);
    // Maps are counted whole, because writeMaps writes every slot.
    w.bits(mod.mapCount(), 16);
    w.bits(static_cast<uint32_t>(p.areasKept), 32);
    w.bits(mod.musicCount(), 32);
    w.bits(mod.bulletCount(), 32);
    w.bits(mod.weaponCount(), 32);
    w.bits(mod.npcCount(), 32);
    for (uint16_t number : {mod.coreDrownFlag, mod.coreDrownEvent, mod.everyoneDiedEvent, mod.drownEvent,
                            mod.deathEvent})
        w.range(number, 0, 9999);
    w.upTo(mod.titleMusic, mod.music.size());
    w.upTo(mod.netMenuMusic, mod.music.size());
    w.flag(mod.allowCarryingPlayers);
    w.flag(mod.allowSpecialMove);
    w.flag(mod.allowFishing);
    w.flag(mod.drawHealthBar);
    if (mod.drawHealthBar)
        w.flag(mod.drawHealth);
    w.flag(mod.drawWeapons);
    w.flag(mod.drawAmmo);
    w.flag(mod.drawExpBar);
    if (mod.drawExpBar)
        w.flag(mod.drawLevel);
    w.flag(mod.allowCollectables);
    // This is the same test readHeader makes, so the reader looks for the rectangle exactly when
    // it is here.
    if (mod.allowCollectables || p.full) {
        w.bits(mod.collectableSurface, 16);
        w.bits(static_cast<uint32_t>(mod.collectableLeft), 32);
        w.bits(static_cast<uint32_t>(mod.collectableTop), 32);
        w.bits(static_cast<uint32_t>(mod.collectableRight), 32);
        w.bits(static_cast<uint32_t>(mod.collectableBottom), 32);
    }
    // Map positions need no renumbering, because every map slot is written.
    w.upTo(mod.startMap, mod.maps.size());
    w.bits(mod.startX, 16);
    w.bits(mod.startY, 16);
    w.range(mod.startEvent, 0, 9999);
    w.bits(mod.startHp, 16);
    w.bits(mod.startMaxHp, 16);
    w.range(mod.startFacing, 0, 7);
    w.bits(mod.startFlags, 32);
    w.upTo(mod.introMap, mod.maps.size());
    w.range(mod.introEvent, 0, 9999);
    w.bits(mod.introX, 16);
    w.bits(mod.introY, 16);
}

// Names, in the order of the header's counts.
void writeNameLists(Writer& w, const ModConfigResource& mod, const FormPlan& p)
{
    // Only kept names are written, in list order, so each one lands at the position the plan gave
    // it.
    auto writeNames = [&](const std::vector<ModNameSlot>& list, const std::vector<int32_t>& table) {
        for (size_t n = 0; n < list.size(); ++n)
            if (table[n] >= 0)
                w.text(list[n].name, 256);
    };
    writeNames(mod.backgrounds, p.newBackground);
    writeNames(mod.tilesets, p.newTileset);
    writeNames(mod.spritesheets, p.newSpritesheet);
}

// Every map slot, so that map positions stay what they are; a slot the form leaves out is
// written as an empty entry.
void writeMaps(Writer& w, const ModConfigResource& mod, const FormPlan& p)
{
    for (size_t m = 0; m < mod.maps.size(); ++m) {
        // A left-out slot is written from a default entry, which keeps every later map at its
        // position.
        QVMOD_MAP_STRUCT map = p.mapKept[m] ? mod.maps[m] : QVMOD_MAP_STRUCT{};
        // Always the long map-file width, because the file is written at the current version.
        w.text(map.file, 32);
        w.text(map.caption, 34);
        w.upTo(renumbered(p.newBackground, map.background), p.backgroundsKept);
        w.upTo(renumbered(p.newSpritesheet, map.spritesheet1), p.spritesheetsKept);
        w.upTo(renumbered(p.newSpritesheet, map.spritesheet2), p.spritesheetsKept);
        w.upTo(renumbered(p.newTileset, map.tileset), p.tilesetsKept);
        w.upTo(renumbered(p.newArea, map.area), static_cast<uint32_t>(p.areasKept));
        w.range(map.scrollType, 0, 7);
        w.range(map.bossFightId, 0, 9);
        w.flag(map.centerCameraX);
        w.flag(map.centerCameraY);
        w.flag(map.sharePickups);
    }
}

void writeAreas(Writer& w, const ModConfigResource& mod, const FormPlan& p)
{
    for (size_t a = 0; a < mod.areas.size(); ++a) {
        if (p.newArea[a] < 0)
            continue;
        const auto& area = mod.areas[a];
        if (p.full) {
            // The name and keep flag are written only in the full form, as readAreas expects.
            w.text(area.name, 32);
            w.flag(area.keepInRelease);
        }
        w.upTo(area.lobbyMap, mod.maps.size());
        w.flag(area.singlePlayerOnly);
        w.flag(area.allowDownloading);
    }
}

// Music types are derived again from the files that exist, and stored back.
void writeMusic(Writer& w, ModConfigResource& mod)
{
    // Each entry's type is set again from the files found, which is why the mod is not const here;
    // a folder holding only "title.ogg" gives "title" type 5.
    const MusicFolder musicFiles(mod.path);
    for (auto& entry : mod.music) {
        w.text(entry.name, 16);
        entry.type = musicFiles.typeOf(entry);
        w.range(entry.type, 0, 6);
    }
}

void writeBullets(Writer& w, const ModConfigResource& mod)
{
    for (const auto& bullet : mod.bullets) {
        w.text(bullet.name, 64);
        // Only the low 16 bits of these four fields are stored.
        w.bits(static_cast<uint32_t>(bullet.flags), 16);
        w.bits(static_cast<uint32_t>(bullet.damage), 16);
        w.bits(static_cast<uint32_t>(bullet.hits), 16);
        w.bits(static_cast<uint32_t>(bullet.range), 16);
        for (int32_t v : {bullet.boundingWidth, bullet.boundingHeight, bullet.collisionWidth, bullet.collisionHeight,
                          bullet.spriteLeft, bullet.spriteTop, bullet.spriteRight, bullet.spriteBottom})
            w.bits(static_cast<uint32_t>(v), 32);
    }
}

void writeWeapons(Writer& w, const ModConfigResource& mod)
{
    for (const auto& weapon : mod.weapons) {
        // The current version always has 64-byte weapon names and a stored type.
        w.text(weapon.name, 64);
        w.range(weapon.type, 0, 10);
        for (int32_t v : {weapon.armsLeft, weapon.armsTop, weapon.armsRight, weapon.armsBottom, weapon.holdOffsetX,
                          weapon.holdOffsetY})
            w.bits(static_cast<uint32_t>(v), 32);
        for (const auto& level : weapon.levels) {
            w.upTo(level.bullet, mod.bullets.size());
            for (int32_t v : {level.levelUpExp, level.viewLeft, level.viewTop, level.viewRight, level.viewBottom})
                w.bits(static_cast<uint32_t>(v), 32);
        }
    }
}

void writeNpcs(Writer& w, const ModConfigResource& mod, bool full)
{
    // Follows readNpc's order: in the full form the texts, testing sheet and property count come
    // first, then the fixed block and the acts, and in the full form the properties come last.
    for (const auto& npc : mod.npcs) {
        // The name is written in both forms, because the current version is past
        // kGateReleaseNpcName.
        w.text(npc.name, 64);
        if (full) {
            w.text(npc.category, 64);
            w.text(npc.shortName1, 8);
            w.text(npc.shortName2, 8);
            w.text(npc.option1, 256);
            w.text(npc.option2, 256);
            w.text(npc.option3, 256);
            w.text(npc.option4, 256);
            w.bits(static_cast<uint32_t>(npc.testingSheet), 32);
            w.bits(npc.defaultPropertyCount(), 32);
        }
        w.bits64(npc.dirtyNodes);
        w.bits64(npc.transmitNodes);
        // The two booleans that loading took out of the flags go back in, so that a load
        // and a save keep them.
        uint32_t flags = (npc.flags & ~kNpcFoldedFlags) | (npc.useNewCollision ? NPC_FLAG_USE_NEW_COLLISION : 0u) |
                         (npc.canBreakTile3F ? NPC_FLAG_CAN_BREAK_TILE3F : 0u);
        w.bits(flags, 32);
        w.bits(npc.life, 16);
        for (uint8_t v : {npc.surface, npc.hurtSound, npc.deathSound, npc.deathGraphic})
            w.bits(v, 8);
        w.bits(static_cast<uint32_t>(npc.experience), 32);
        w.bits(static_cast<uint32_t>(npc.attack), 32);
        for (uint8_t v : {npc.hitBoxLeft, npc.hitBoxRight, npc.hitBoxTop, npc.hitBoxBottom, npc.displayBoxLeft,
                          npc.displayBoxRight, npc.displayBoxTop, npc.displayBoxBottom})
            w.bits(v, 8);
        for (int32_t v : {npc.spriteLeft, npc.spriteTop, npc.spriteRight, npc.spriteBottom})
            w.bits(static_cast<uint32_t>(v), 32);
        w.bits(npc.actCount(), 32);
        for (const auto& act : npc.acts) {
            if (full)
                w.text(act.name, 64);
            w.bits(static_cast<uint32_t>(act.number), 32);
            w.bits64(act.dirtyNodes);
            w.bits64(act.transmitNodes);
        }
        if (full)
            for (const auto& property : npc.defaultProperties) {
                w.text(property.name, 256);
                w.text(property.value, 256);
            }
    }
}

} // namespace

std::string NormaliseModPath(std::string_view path)
{
    // Trailing slashes are removed: "mods/MyMod//" gives "mods/MyMod", and "/" gives an empty
    // path.
    std::string out = tolva::fs::toSlashes(path);
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

namespace {

// ParseModFile on the file's bytes already in a stream (its cursor anywhere).
ModFileStatus parseStream(SharedBitStream& stream, const std::string& modPath, ModConfigResource& out,
                          std::string* problem)
{
    const uint8_t* bytes = stream.GetData();
    const uint64_t size = stream.GetBytesInUse();
    // The magic is checked first: fewer than 5 bytes or different bytes give BadMagic. After that,
    // a missing version byte or a size over kMaxModFileBytes gives Damaged.
    if (size < 5 || std::memcmp(bytes, "QVMOD", 5) != 0) {
        if (problem)
            *problem = "invalid magic";
        return ModFileStatus::BadMagic;
    }
    if (size < 6 || size > kMaxModFileBytes) {
        if (problem)
            *problem = size < 6 ? "file ends inside the header" : "file too large";
        return ModFileStatus::Damaged;
    }
    // Newer files are read with the current layout.
    int version = std::min<int>(bytes[5], kModFileVersion);
    Reader r(stream, version, problem);
    // The memory budget follows from the file's size.
    r.setBudget(ModRecordBudget(size));
    if (parse(r, modPath, out))
        return ModFileStatus::Ok;
    // A failure caused by the budget or a list cap is OverLimit; any other failure is Damaged.
    return r.overLimit() ? ModFileStatus::OverLimit : ModFileStatus::Damaged;
}

// Reads a mod file whole into the stream, which the parse then reads in place (a file at
// its limit is not held twice); false when it is not a regular file within the limit or
// cannot be read.
bool readModFile(const std::string& path, SharedBitStream& stream)
{
    tolva::fs::File f = tolva::fs::openRegular(path, "rb");
    struct stat st;
    // The size is checked on the open file before anything is read, so a file past the limit is
    // never loaded.
    if (!f || ::fstat(fileno(f.get()), &st) != 0 || static_cast<uint64_t>(st.st_size) > kMaxModFileBytes)
        return false;
    return stream.LoadFromStream(f.get(), false) && !stream.overrun();
}

} // namespace

tolva::model::ModFileStatus ParseModFile(std::span<const uint8_t> bytes, const std::string& modPath, ModConfigResource& out,
                           std::string* problem)
{
    SharedBitStream stream;
    stream.LoadFromMemory(bytes.data(), bytes.size());
    return parseStream(stream, modPath, out, problem);
}

void WriteModFile(ModConfigResource& mod, bool release, SharedBitStream& s)
{
    // IsReleaseSave decides the form. The plan is made once, so the header's counts and the lists'
    // positions agree.
    const bool full = !IsReleaseSave(mod, release);
    Writer w(s);
    const FormPlan plan = planForm(mod, full);
    writeHeader(w, s, mod, plan);
    writeNameLists(w, mod, plan);
    writeMaps(w, mod, plan);
    writeAreas(w, mod, plan);
    writeMusic(w, mod);
    writeBullets(w, mod);
    writeWeapons(w, mod);
    writeNpcs(w, mod, full);
}

const char* OverfullList(const ModConfigResource& mod)
{
    using M = ModConfigResource;
    // Names the first overfull list in this order, and returns nullptr when every list fits.
    if (mod.maps.size() > M::kMaxMaps)
        return "maps";
    if (mod.bullets.size() > M::kMaxBullets)
        return "bullets";
    if (mod.backgrounds.size() > M::kMaxNames)
        return "background names";
    if (mod.tilesets.size() > M::kMaxNames)
        return "tileset names";
    if (mod.spritesheets.size() > M::kMaxNames)
        return "sprite sheet names";
    if (mod.areas.size() > M::kMaxAreas)
        return "areas";
    if (mod.music.size() > M::kMaxMusic)
        return "music entries";
    return nullptr;
}

std::string ModSaveFailureReason(const ModConfigResource& mod, bool release)
{
    // The reasons are checked in order: an overfull list, then no open folder, then the problem
    // the target file has with writing.
    if (const char* list = OverfullList(mod))
        return std::string("The mod has more ") + list + " than its file can hold.";
    if (mod.path.empty())
        return "No mod folder is open.";
    const std::string file = mod.path + "/" + ModSaveFileName(mod, release);
    return "\"" + file + "\" " + tolva::fs::writeProblemText(file) + ".";
}

bool IsFolderFreeForNewMod(const std::string& modPath)
{
    std::string path = NormaliseModPath(modPath);
    // The folder's last name is compared in any letter case, so "mods/DATA/" normalises to
    // "mods/DATA" and is refused.
    if (tolva::text::equalsNoCase(tolva::fs::fileName(path), "data")) {
        tolva::console::printf("ERROR: ModConfigResource::CreateNewMod() - \"%s\" is the game's own data folder\r\n",
                               path.c_str());
        return false;
    }
    for (const char* name : {kModFullFileName, kModReleaseFileName}) {
        // If either form's file is present, the folder already holds a mod.
        if (FileExists(path + "/" + name)) {
            tolva::console::printf("ERROR: ModConfigResource::CreateNewMod() - The folder \"%s\" already holds a mod\r\n",
                                   path.c_str());
            return false;
        }
    }
    return true;
}

bool ModConfigResource::Load(const std::string& modPath, bool checkOnly, bool releaseOnly, bool verbose)
{
    // Messages are printed only when verbose is set; the results are the same either way.
    auto say = [&](auto... args) {
        if (verbose)
            tolva::console::printf(args...);
    };
    std::string newPath = NormaliseModPath(modPath);
    if (!tolva::fs::isDirectory(newPath + "/")) {
        say("ERROR: ModConfigResource::Load() - Failed to find mod path \"%s\".\r\n", (newPath + "/").c_str());
        return false;
    }
    // A save of both forms that a kill cut short is finished first, so that the two agree.
    for (const std::string& target : tolva::fs::tidyFolderOnce(newPath))
        say("WARNING: ModConfigResource::Load() - An earlier save of the mod was cut short and \"%s\" could not "
            "take its place; \"%s\" and \"%s\" may disagree\r\n",
            target.c_str(), kModFullFileName, kModReleaseFileName);
    SharedBitStream stream;
    bool read = false;
    std::string file;
    // The full form is tried first unless releaseOnly is set, and the release form is the
    // fallback; file ends up naming the last file tried.
    if (!releaseOnly) {
        file = newPath + "/" + kModFullFileName;
        read = readModFile(file, stream);
    }
    if (!read) {
        file = newPath + "/" + kModReleaseFileName;
        read = readModFile(file, stream);
    }
    if (!read) {
        // Why each form tried was not read (a link, a file too large with its size, ...):
        // the line is what the user is shown.
        std::string why;
        // Each form tried adds its path and its reason, so the line reads ': "<path>" <reason>;
        // "<path>" <reason>', with the full form left out when releaseOnly is set.
        for (const char* name : {kModFullFileName, kModReleaseFileName}) {
            if (releaseOnly && name == kModFullFileName)
                continue;
            const std::string tried = newPath + "/" + name;
            why += (why.empty() ? ": \"" : "; \"") + tried + "\" " + tolva::fs::readProblemText(tried, kMaxModFileBytes);
        }
        say("ERROR: ModConfigResource::Load() - Failed to open mod file \"%s\"%s\r\n", file.c_str(), why.c_str());
        return false;
    }
    const uint8_t* bytes = stream.GetData();
    const uint64_t size = stream.GetBytesInUse();
    // The magic is checked before checkOnly returns, so a check also rejects a file with the wrong
    // magic.
    if (size < 5 || std::memcmp(bytes, "QVMOD", 5) != 0) {
        say("ERROR: ModConfigResource::Load() - Invalid magic!\r\n");
        return false;
    }
    // A missing version byte gives -1, which prints no warning.
    int version = size > 5 ? bytes[5] : -1;
    if (version != kModFileVersion && version >= 0)
        say("WARNING: ModConfigResource::Load() - Mod version mismatch (expected: %d, got: %d) -- Attempting to "
            "read anyways\r\n",
            kModFileVersion, version);
    if (checkOnly)
        return true;
    // Parse into a temporary: a damaged file leaves this mod as it was.
    ModConfigResource loaded;
    std::string problem;
    const ModFileStatus status = parseStream(stream, newPath, loaded, &problem);
    // OverLimit and damage get separate lines, each with the reason the parse recorded.
    if (status == ModFileStatus::OverLimit) {
        say("ERROR: ModConfigResource::Load() - The mod file \"%s\" holds more than the editor opens: %s\r\n",
            file.c_str(), problem.c_str());
        return false;
    }
    if (status != ModFileStatus::Ok) {
        say("ERROR: ModConfigResource::Load() - The mod file \"%s\" is damaged (%s)\r\n", file.c_str(),
            problem.c_str());
        return false;
    }
    *this = std::move(loaded);
    return true;
}

bool ModConfigResource::Save(bool release)
{
    if (const char* list = tolva::model::OverfullList(*this)) {
        tolva::console::printf("ERROR: ModConfigResource::Save() - Too many %s for the mod file\r\n", list);
        return false;
    }
    if (path.empty()) {
        tolva::console::printf("ERROR: ModConfigResource::Save() - Failed to open file \"%s\"\r\n", path.c_str());
        return false;
    }
    SharedBitStream stream;
    // The whole file is built in memory first, so the disk is touched only by
    // replaceFileAtomically.
    WriteModFile(*this, release, stream);
    std::string file = path + "/" + ModSaveFileName(*this, release);
    if (!tolva::fs::replaceFileAtomically(file, stream.GetBytes())) {
        tolva::console::printf("ERROR: ModConfigResource::Save() - Failed to open file \"%s\"\r\n", path.c_str());
        return false;
    }
    return true;
}

void ModConfigResource::SaveBothForms(bool& fullWritten, bool& releaseWritten)
{
    // Both flags start out false, so an early return reports neither form as written.
    fullWritten = releaseWritten = false;
    if (const char* list = tolva::model::OverfullList(*this)) {
        tolva::console::printf("ERROR: ModConfigResource::Save() - Too many %s for the mod file\r\n", list);
        return;
    }
    if (path.empty()) {
        tolva::console::printf("ERROR: ModConfigResource::Save() - Failed to open file \"%s\"\r\n", path.c_str());
        return;
    }
    SharedBitStream full, release;
    WriteModFile(*this, false, full);
    WriteModFile(*this, true, release);
    const std::string fullPath = path + "/" + kModFullFileName, releasePath = path + "/" + kModReleaseFileName;
    const auto bytesOf = [](const SharedBitStream& s) {
        return std::span<const uint8_t>(s.GetData(), size_t(s.GetBytesInUse()));
    };
    // Each target's write problem is checked first, and a form whose file cannot be written is not
    // attempted.
    const bool fullFree = tolva::fs::writeProblem(fullPath) == tolva::fs::FileProblem::None;
    const bool releaseFree = tolva::fs::writeProblem(releasePath) == tolva::fs::FileProblem::None;
    if (fullFree && releaseFree) {
        const tolva::fs::TogetherFile files[] = {{fullPath, bytesOf(full)}, {releasePath, bytesOf(release)}};
        // When both files are free they are replaced together, and that one result stands for both
        // flags.
        fullWritten = releaseWritten = tolva::fs::replaceFilesTogether(files);
    } else {
        // A form that stands in the way is left as it is (the caller names it); the other
        // is saved as ever.
        fullWritten = fullFree && tolva::fs::replaceFileAtomically(fullPath, bytesOf(full));
        releaseWritten = releaseFree && tolva::fs::replaceFileAtomically(releasePath, bytesOf(release));
    }
    // A single error line covers a failure of either form.
    if (!fullWritten || !releaseWritten)
        tolva::console::printf("ERROR: ModConfigResource::Save() - Failed to open file \"%s\"\r\n", path.c_str());
}

} // namespace tolva::model
