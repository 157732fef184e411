/*
 * Builds ModConfigResource values for tests: smallMod fills one fixed mod by hand, and RandomMod
 * fills every field from a seeded Mersenne Twister. Both write fixed-size char arrays through put.
 * RandomMod draws from its one engine in a fixed order, so a seed reproduces the same mod only
 * while that order holds; adding or moving a draw shifts every later value. List sizes are drawn
 * before the fields that index into those lists, so each index can be kept in range.
 */
#pragma once
// Fixture builders for the mod model and mod file tests.
#include "model/ModConfigResource.h"

#include <cstring>
#include <random>
#include <string>

namespace modtest {

// Zeroes the whole array and then copies at most N-1 bytes, so the field always ends in NUL and
// its tail is all zeros. Two fields given the same text therefore hold identical bytes. With N =
// 16, a 20-character text keeps only its first 15 bytes.
template <size_t N>
void put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A small mod with a little of everything, each list holding an element or two, every
// field set to a value the full form keeps.
inline tolva::model::ModConfigResource smallMod(const std::string& path)
{
    tolva::model::ModConfigResource mod;
    mod.path = path;
    mod.SetTitle("Small");
    mod.SetAuthor("Tester");
    mod.version = tolva::model::ModVersion(1, 2, 3, 4);
    mod.saveSlotCount = 12;
    mod.allowCarryingPlayers = mod.drawHealthBar = mod.drawHealth = mod.drawExpBar = true;
    mod.allowCollectables = true;
    mod.collectableSurface = 8;
    mod.collectableLeft = 1;
    mod.collectableTop = 2;
    mod.collectableRight = 17;
    mod.collectableBottom = 18;
    mod.coreDrownFlag = 4000;
    mod.deathEvent = 40;
    mod.titleMusic = 1;
    mod.startMap = 1;
    mod.startX = 5;
    mod.startEvent = 200;
    mod.startHp = mod.startMaxHp = 3;
    mod.startFacing = 2;
    mod.startFlags = 0x82;
    mod.introEvent = 9999;
    // Each of the three name lists gets two entries, so indexes 0 and 1 are valid for the maps'
    // background, tileset and spritesheet fields set below.
    for (const char* n : {"0", "Sky"}) {
        tolva::model::ModNameSlot s;
        put(s.name, n);
        mod.backgrounds.push_back(s);
        mod.tilesets.push_back(s);
        mod.spritesheets.push_back(s);
    }
    // Map i points at area i, and area i names map i as its lobby. Only area 0 is kept in the
    // release form.
    for (int i = 0; i < 2; ++i) {
        tolva::model::QVMOD_MAP_STRUCT m;
        put(m.file, i ? "Cave" : "Lobby");
        put(m.caption, i ? "The Cave" : "Lobby");
        m.background = i;
        m.spritesheet1 = i;
        m.spritesheet2 = 1 - i;
        m.tileset = i;
        m.area = i;
        m.scrollType = 3;
        m.bossFightId = static_cast<uint8_t>(i);
        m.centerCameraX = i == 1;
        m.sharePickups = true;
        mod.maps.push_back(m);
        tolva::model::QVMOD_AREA_STRUCT a;
        put(a.name, i ? "Caves" : "Town");
        a.lobbyMap = i;
        a.keepInRelease = i == 0;
        mod.areas.push_back(a);
    }
    tolva::model::QVMOD_MUSIC_STRUCT song;
    put(song.name, "Theme");
    mod.music.push_back(song);
    tolva::model::QVMOD_BULLET_STRUCT b;
    put(b.name, "Shot");
    b.flags = 0x24;
    b.damage = 4;
    b.hits = 1;
    b.range = 20;
    b.spriteLeft = 136;
    b.spriteRight = 152;
    b.spriteTop = 80;
    b.spriteBottom = 96;
    mod.bullets.push_back(b);
    tolva::model::QVMOD_WEAPON_STRUCT w;
    put(w.name, "Gun");
    w.armsRight = 24;
    // Only the third level is given a value, so w.levels must hold at least three entries.
    w.levels[2].levelUpExp = 100;
    mod.weapons.push_back(w);
    tolva::model::QVMOD_NPC_STRUCT n;
    put(n.name, "Frog");
    put(n.category, "Enemy");
    put(n.option1, "Sleeps");
    put(n.shortName1, "Frog");
    n.flags = 0x21;
    n.useNewCollision = true;
    n.life = 5;
    n.testingSheet = 1;
    n.dirtyNodes = 0x1FFEFFF;
    n.transmitNodes = 0x62FF41E;
    tolva::model::QVMOD_NPC_ACT_STRUCT act;
    put(act.name, "Hop");
    act.number = 3;
    act.dirtyNodes = 1;
    n.acts.push_back(act);
    // Matches the single act's number, 3.
    n.highestActNumber = 3;
    tolva::model::NpcDefaultProperty p;
    put(p.name, "jump");
    put(p.value, "12");
    n.defaultProperties.push_back(p);
    mod.npcs.push_back(n);
    return mod;
}

// A mod filled from a seed with values the full form keeps exactly: positions inside their
// lists, 16-bit fields in 16 bits, texts within their fields, NPC flag bits 12 and 14 in
// the booleans, and the act-dependent mask bits clear on NPC types with acts.
class RandomMod {
public:
    explicit RandomMod(uint32_t seed) : m_rng(seed) {}

    tolva::model::ModConfigResource make(const std::string& path)
    {
        tolva::model::ModConfigResource mod;
        mod.path = path;
        // Each text bound is one below its field's capacity, as the class comment requires, so put
        // never has to cut a text short.
        put(mod.title, text(127));
        put(mod.author, text(127));
        for (auto& n : mod.version.numbers)
            n = static_cast<uint8_t>(num(0, 9));
        mod.saveSlotCount = static_cast<uint16_t>(num(0, 65535));
        for (bool* b : {&mod.allowCarryingPlayers, &mod.allowSpecialMove, &mod.allowFishing, &mod.drawHealthBar,
                        &mod.drawWeapons, &mod.drawAmmo, &mod.drawExpBar, &mod.allowCollectables})
            *b = coin();
        // The second coin is drawn only when the first flag is set. A false drawHealthBar
        // therefore uses one fewer draw, and every value after it shifts.
        mod.drawHealth = mod.drawHealthBar && coin();
        mod.drawLevel = mod.drawExpBar && coin();
        mod.collectableSurface = static_cast<uint16_t>(num(0, 65535));
        mod.collectableLeft = i32();
        mod.collectableTop = i32();
        mod.collectableRight = i32();
        mod.collectableBottom = i32();
        for (uint16_t* v : {&mod.coreDrownFlag, &mod.coreDrownEvent, &mod.everyoneDiedEvent, &mod.drownEvent,
                            &mod.deathEvent, &mod.startEvent, &mod.introEvent})
            *v = static_cast<uint16_t>(num(0, 9999));
        mod.startX = static_cast<uint16_t>(num(0, 65535));
        mod.startY = static_cast<uint16_t>(num(0, 65535));
        mod.introX = static_cast<uint16_t>(num(0, 65535));
        mod.introY = static_cast<uint16_t>(num(0, 65535));
        mod.startHp = static_cast<uint8_t>(num(0, 255));
        mod.startMaxHp = static_cast<uint8_t>(num(0, 255));
        mod.startFacing = static_cast<uint8_t>(num(0, 7));
        mod.startFlags = static_cast<uint32_t>(i32());

        for (auto* list : {&mod.backgrounds, &mod.tilesets, &mod.spritesheets}) {
            list->resize(num(0, 4));
            for (auto& s : *list)
                put(s.name, text(15));
        }
        // Sizes are fixed here, before any field that refers to a position in these lists is
        // drawn.
        mod.areas.resize(num(0, 3));
        mod.maps.resize(num(0, 6));
        mod.music.resize(num(0, 3));
        mod.bullets.resize(num(0, 4));
        mod.weapons.resize(num(0, 3));
        mod.npcs.resize(num(0, 4));
        // The range includes the list size itself. With 3 songs, titleMusic is 0 to 3, unlike
        // inside, which stops at count - 1.
        mod.titleMusic = num(0, static_cast<int>(mod.music.size()));
        mod.netMenuMusic = num(0, static_cast<int>(mod.music.size()));
        mod.startMap = num(0, static_cast<int>(mod.maps.size()));
        mod.introMap = num(0, static_cast<int>(mod.maps.size()));
        for (auto& m : mod.maps) {
            put(m.file, text(31));
            put(m.caption, text(33));
            // On an empty list inside returns 0 without drawing; otherwise it picks from 0 to
            // count - 1.
            m.background = inside(mod.backgrounds.size());
            m.tileset = inside(mod.tilesets.size());
            m.spritesheet1 = inside(mod.spritesheets.size());
            m.spritesheet2 = inside(mod.spritesheets.size());
            m.area = inside(mod.areas.size());
            m.scrollType = static_cast<uint8_t>(num(0, 7));
            m.bossFightId = static_cast<uint8_t>(num(0, 9));
            m.centerCameraX = coin();
            m.centerCameraY = coin();
            m.sharePickups = coin();
        }
        for (auto& a : mod.areas) {
            put(a.name, text(31));
            a.lobbyMap = num(0, static_cast<int>(mod.maps.size()));
            a.singlePlayerOnly = coin();
            a.keepInRelease = coin();
            a.allowDownloading = coin();
        }
        for (auto& s : mod.music)
            put(s.name, text(15));   // no music files exist: every type comes back 0
        for (auto& b : mod.bullets) {
            put(b.name, text(63));
            b.flags = num(0, 65535);
            b.damage = num(0, 65535);
            b.hits = num(0, 65535);
            b.range = num(0, 65535);
            for (int32_t* v : {&b.boundingWidth, &b.boundingHeight, &b.collisionWidth, &b.collisionHeight,
                               &b.spriteLeft, &b.spriteRight, &b.spriteTop, &b.spriteBottom})
                *v = i32();
        }
        for (auto& w : mod.weapons) {
            put(w.name, text(63));
            w.type = num(0, 10);
            for (int32_t* v : {&w.armsLeft, &w.armsTop, &w.armsRight, &w.armsBottom, &w.holdOffsetX, &w.holdOffsetY})
                *v = i32();
            for (auto& l : w.levels) {
                // Like the mod's music and map references, the bullet index can equal
                // bullets.size().
                l.bullet = num(0, static_cast<int>(mod.bullets.size()));
                for (int32_t* v : {&l.levelUpExp, &l.viewLeft, &l.viewTop, &l.viewRight, &l.viewBottom})
                    *v = i32();
            }
        }
        for (auto& n : mod.npcs) {
            put(n.name, text(63));
            put(n.category, text(63));
            put(n.option1, text(255));
            put(n.option2, text(255));
            put(n.option3, text(255));
            put(n.option4, text(255));
            put(n.shortName1, text(7));
            put(n.shortName2, text(7));
            n.dirtyNodes = u64();
            n.transmitNodes = u64();
            // 0x5000 clears bits 12 and 14. The class comment places these bits in the two
            // booleans drawn next, so the flag word must not carry them.
            n.flags = static_cast<uint32_t>(i32()) & ~0x5000u;
            n.useNewCollision = coin();
            n.canBreakTile3F = coin();
            n.life = static_cast<uint16_t>(num(0, 65535));
            for (uint8_t* v : {&n.surface, &n.hurtSound, &n.deathSound, &n.deathGraphic, &n.hitBoxLeft, &n.hitBoxRight,
                               &n.hitBoxTop, &n.hitBoxBottom, &n.displayBoxLeft, &n.displayBoxRight,
                               &n.displayBoxTop, &n.displayBoxBottom})
                *v = static_cast<uint8_t>(num(0, 255));
            for (int32_t* v : {&n.experience, &n.attack, &n.spriteLeft, &n.spriteTop, &n.spriteRight, &n.spriteBottom,
                               &n.testingSheet})
                *v = i32();
            n.acts.resize(num(0, 3));
            uint32_t highest = 0;
            for (auto& a : n.acts) {
                put(a.name, text(63));
                a.number = i32();
                // Clears bit 12 of dirtyNodes and bit 20 of transmitNodes on each act. The type
                // itself is masked the same way below, but only when it has acts.
                a.dirtyNodes = u64() & ~0x1000ull;
                a.transmitNodes = u64() & ~0x100000ull;
                // The max is taken as unsigned, so a negative number outranks every positive one.
                // For acts numbered 5 and -1, highest becomes 0xFFFFFFFF, and highestActNumber is
                // then -1.
                highest = std::max(highest, static_cast<uint32_t>(a.number));
            }
            // NPC types with no acts keep random values in the act-dependent bits and keep their
            // default highestActNumber.
            if (!n.acts.empty()) {
                n.dirtyNodes &= ~0x1000ull;
                n.transmitNodes &= ~0x100000ull;
                n.highestActNumber = static_cast<int32_t>(highest);
            }
            n.defaultProperties.resize(num(0, 2));
            for (auto& p : n.defaultProperties) {
                put(p.name, text(255));
                put(p.value, text(255));
            }
        }
        return mod;
    }

private:
    // Builds a fresh distribution on every call. Both bounds are inclusive, so num(0, 1) yields 0
    // or 1.
    int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool coin() { return num(0, 1) == 1; }
    // Takes one full 32-bit engine output and reinterprets it as signed, so the whole int32 range
    // can occur.
    int32_t i32() { return static_cast<int32_t>(m_rng()); }
    // Uses two engine outputs, the first placed in the high half.
    uint64_t u64() { return (static_cast<uint64_t>(m_rng()) << 32) | m_rng(); }
    int32_t inside(size_t count) { return count ? num(0, static_cast<int>(count) - 1) : 0; }
    // Any byte but NUL, lengths from empty to the field's full capacity.
    std::string text(int max)
    {
        // The length runs from 0 to max inclusive, so empty texts and texts of exactly max bytes
        // both occur.
        std::string s(static_cast<size_t>(num(0, max)), ' ');
        for (auto& c : s)
            c = static_cast<char>(num(1, 255));
        return s;
    }
    // Seeded once in the constructor and shared by every helper. make called twice on one
    // RandomMod yields two different mods.
    std::mt19937 m_rng;
};

} // namespace modtest
