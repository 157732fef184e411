/*
 * Serializes a Fixture, the expected map content, into compiled map images of older layouts by
 * writing each field through SharedBitStream, and checks a loaded CompiledMapResource against the
 * same Fixture. Each layout function begins with head() and then writes sizes, tiles, entities,
 * optional rectangles and the scrambled script. Layouts with rectangles write a zero where the
 * script offset belongs and patch it once the script's position is known. The Fixture keeps the
 * script plain, the form expectFixture compares, while the image holds it scrambled.
 * olderLayoutFiles pairs each image with a label, which for 253 and 254 differs from the stored
 * version byte.
 */
#pragma once
// Compiled map files of every older layout, assembled field by field from the layout
// tables (not by the production writer), for the layout tests and the damaged-file corpus.
#include "model/CompiledMapResource.h"
#include "model/SharedBitStream.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace compiledfixture {

// Takes the string by value, scrambles the copy in place over its whole length and returns it. The
// length is unchanged, so header sizes taken from the plain script still match.
inline std::string scrambledText(std::string s)
{
    tolva::model::ScrambleCompiledScript(reinterpret_cast<uint8_t*>(s.data()), s.size());
    return s;
}

struct Fixture {
    int w, h;
    std::vector<uint8_t> tiles;   // 8 bits each in every older layout
    struct Entity {
        // This is not the on-disk order. Each layout writes its own order, and version 100 puts
        // flags before event.
        uint32_t type, x, y, flagId, event, flags;
    };
    std::vector<Entity> entities;
    std::vector<tolva::model::CompiledRect> rects;
    std::string script;   // plain
};

inline std::string scrambledScript(const Fixture& f)
{
    return scrambledText(f.script);
}

// Writes the scrambled bytes as raw bits with no length prefix; the size comes from the header.
inline void writeScript(tolva::model::SharedBitStream& s, const Fixture& f)
{
    std::string sc = scrambledScript(f);
    s.WriteBits(sc.data(), sc.size() * 8);
}

// Each rectangle becomes five ranged ints whose ranges depend on the map and on the rectangle. For
// fixture101's {2, 0, 5, 20, 5} on 20 x 10: value 2 in 0..2, x 0 in 0..20, y 5 in 0..10, w 20 in
// 1..20 and h 5 in 1..5. The maxGroup passed must match the one the header states.
inline void writeRects(tolva::model::SharedBitStream& s, const Fixture& f, uint32_t maxGroup)
{
    for (const tolva::model::CompiledRect& r : f.rects) {
        s.WriteRangedInt(r.value, 0, int32_t(maxGroup));
        s.WriteRangedInt(r.x, 0, f.w);
        s.WriteRangedInt(r.y, 0, f.h);
        s.WriteRangedInt(r.w, 1, f.w - r.x);
        s.WriteRangedInt(r.h, 1, f.h - r.y);
    }
}

// Largest rectangle value, or 0 when there are none; for fixture101 it is 2.
inline uint32_t maxGroupOf(const Fixture& f)
{
    uint32_t m = 0;
    for (const tolva::model::CompiledRect& r : f.rects)
        m = std::max<uint32_t>(m, r.value);
    return m;
}

inline std::vector<uint8_t> bytesOf(const tolva::model::SharedBitStream& s)
{
    auto b = s.GetBytes();
    return {b.begin(), b.end()};
}

// The 32-bit magic is the four characters of "QVCM", and the version is one 8-bit value; the label
// 253 and 254 images store 100 and 101.
inline void head(tolva::model::SharedBitStream& s, int version)
{
    s.WriteBits("QVCM", 32);
    s.WriteInt(uint32_t(version), 8);
}

// Version 100 writes 16-bit width, height and entity count, a 32-bit script size, one byte per
// tile, six 16-bit fields per entity and then the script. It has no rectangles and no offset.
inline std::vector<uint8_t> layout100(const Fixture& f)
{
    tolva::model::SharedBitStream s;
    head(s, 100);
    s.WriteInt(uint32_t(f.w), 16);
    s.WriteInt(uint32_t(f.h), 16);
    s.WriteInt(uint32_t(f.entities.size()), 16);
    s.WriteInt(uint32_t(f.script.size()), 32);
    for (uint8_t t : f.tiles)
        s.WriteInt(t, 8);
    for (const auto& e : f.entities)
        for (uint32_t v : {e.type, e.x, e.y, e.flagId, e.flags, e.event})
            s.WriteInt(v, 16);
    writeScript(s, f);
    return bytesOf(s);
}

// Like version 100 but with 32-bit sizes and entity fields, event before flags. withRects adds a
// script offset, rectangle count and largest group to the header, and the rectangles before the
// script. Stored 100 without rectangles gives the label 253 image.
inline std::vector<uint8_t> layoutWide(const Fixture& f, int stored, bool withRects)
{
    tolva::model::SharedBitStream s;
    head(s, stored);
    s.WriteInt(uint32_t(f.w), 32);
    s.WriteInt(uint32_t(f.h), 32);
    s.WriteInt(uint32_t(f.entities.size()), 16);
    s.WriteInt(uint32_t(f.script.size()), 32);
    // The placeholder's position is taken before it is written, so it can be overwritten later.
    uint64_t offsetAt = s.GetCursor();
    if (withRects) {
        s.WriteInt(0, 32);
        s.WriteInt(uint32_t(f.rects.size()), 32);
        s.WriteInt(maxGroupOf(f), 32);
    }
    for (uint8_t t : f.tiles)
        s.WriteInt(t, 8);
    for (const auto& e : f.entities)
        for (uint32_t v : {e.type, e.x, e.y, e.flagId, e.event, e.flags})
            s.WriteInt(v, 32);
    if (withRects)
        writeRects(s, f, maxGroupOf(f));
    uint64_t scriptAt = s.GetCursor();
    writeScript(s, f);
    // Overwrites the zero placeholder with the script position, then returns the cursor to the
    // end, after the script.
    if (withRects) {
        uint64_t end = s.GetCursor();
        s.SetCursor(offsetAt);
        s.WriteInt(uint32_t(scriptAt), 32);
        s.SetCursor(end);
    }
    return bytesOf(s);
}

// The header of today; tiles 8 bits each, properties only when asked for.
inline std::vector<uint8_t> layoutRanged(const Fixture& f, int stored, bool properties,
                                  const std::vector<std::vector<std::pair<std::string, std::string>>>& props = {})
{
    // Field order: ranged width and height (1..999), ranged entity count (0..512), script size,
    // offset placeholder and ranged rectangle count (1..64, so at least one rectangle is needed).
    // Then come the largest group and three fixed 32-bit words. props[i] lists entity i's
    // name/value pairs.
    tolva::model::SharedBitStream s;
    head(s, stored);
    s.WriteRangedInt(f.w, 1, 999);
    s.WriteRangedInt(f.h, 1, 999);
    s.WriteRangedInt(int32_t(f.entities.size()), 0, 512);
    s.WriteInt(uint32_t(f.script.size()), 32);
    uint64_t offsetAt = s.GetCursor();
    s.WriteInt(0, 32);
    s.WriteRangedInt(int32_t(f.rects.size()), 1, 64);
    s.WriteInt(maxGroupOf(f), 32);
    s.WriteInt(0, 32);
    s.WriteInt(255, 32);
    s.WriteInt(0x1234, 32);
    for (uint8_t t : f.tiles)
        s.WriteInt(t, 8);
    for (size_t i = 0; i < f.entities.size(); ++i) {
        const auto& e = f.entities[i];
        // Type stays 16 bits. Position is ranged by the map size, and flag and event by 0..9999,
        // so each value must lie in its range.
        s.WriteInt(e.type, 16);
        s.WriteRangedInt(int32_t(e.x), 0, f.w);
        s.WriteRangedInt(int32_t(e.y), 0, f.h);
        s.WriteRangedInt(int32_t(e.flagId), 0, 9999);
        s.WriteRangedInt(int32_t(e.event), 0, 9999);
        s.WriteInt(e.flags, 32);
        if (properties) {
            const auto empty = std::vector<std::pair<std::string, std::string>>{};
            // Entities beyond props are written with a count of 0.
            const auto& list = i < props.size() ? props[i] : empty;
            s.WriteInt(uint32_t(list.size()), 32);
            for (const auto& [n, v] : list) {
                s.WriteString(n, 256);
                s.WriteString(v, 256);
            }
        }
    }
    // Unlike layoutWide, this layout always writes rectangles.
    writeRects(s, f, maxGroupOf(f));
    uint64_t scriptAt = s.GetCursor();
    writeScript(s, f);
    uint64_t end = s.GetCursor();
    s.SetCursor(offsetAt);
    s.WriteInt(uint32_t(scriptAt), 32);
    s.SetCursor(end);
    return bytesOf(s);
}

// Tile i is 7i + 1 cut to 8 bits: i = 0 gives 1, i = 1 gives 8, and i = 37 gives 260 - 256 = 4.
inline Fixture fixture(int w, int h, const std::string& script)
{
    Fixture f{w, h, {}, {}, {}, script};
    for (int i = 0; i < w * h; ++i)
        f.tiles.push_back(uint8_t(i * 7 + 1));
    return f;
}

// Compares sizes, every tile, the entity fields, the rectangles and the plain script. The tile
// loop stops at the first mismatch, and entity properties are not compared.
inline void expectFixture(const tolva::model::CompiledMapResource& m, const Fixture& f, const char* what)
{
    EXPECT_EQ(m.width(), f.w) << what;
    EXPECT_EQ(m.height(), f.h) << what;
    ASSERT_EQ(m.tiles().size(), f.tiles.size()) << what;
    for (size_t i = 0; i < f.tiles.size(); ++i)
        ASSERT_EQ(m.tiles()[i], f.tiles[i]) << what << " tile " << i;
    ASSERT_EQ(m.entities.size(), f.entities.size()) << what;
    for (size_t i = 0; i < f.entities.size(); ++i) {
        const auto& e = f.entities[i];
        const tolva::model::CompiledEntity& got = m.entities[i];
        EXPECT_EQ(got.type, e.type) << what;
        EXPECT_EQ(got.x, e.x) << what;
        EXPECT_EQ(got.y, e.y) << what;
        EXPECT_EQ(got.flagId, e.flagId) << what;
        EXPECT_EQ(got.event, e.event) << what;
        EXPECT_EQ(got.flags, e.flags) << what;
    }
    EXPECT_EQ(m.rects, f.rects) << what;
    EXPECT_EQ(m.plainScript, f.script) << what;
}

// Version 100: 16-bit header and entities, flags before the event.
inline Fixture fixture100()
{
    Fixture v100 = fixture(6, 3, "#0090\r\n<END");
    // FlagId 300 and flags 0x8001 fit the 16-bit fields, and the second entity puts event at 9999.
    v100.entities = {{5, 1, 2, 300, 42, 0x8001}, {7, 5, 0, 0, 9999, 0}};
    return v100;
}

// Version 100 files whose header holds 32-bit sizes (read as label 253).
inline Fixture fixture253()
{
    Fixture v253 = fixture(5, 4, "<MSG old <END");
    // Flags 0xDEADBEEF need the 32-bit entity fields of the wide layout.
    v253.entities = {{60000, 4, 3, 12, 34, 0xDEADBEEF}};
    return v253;
}

// Version 101: 32-bit sizes with rectangles and the script at its offset. The probe
// looks at bits inside the tiles, which are small here.
inline Fixture fixture101()
{
    Fixture v101 = fixture(20, 10, "#0001\r\n<FAI0001<END");
    // Sets tiles 6 through 10 to zero, whatever the formula gave.
    for (size_t i = 6; i <= 10; ++i)
        v101.tiles[i] = 0;
    // Flags 0x10000 need more than 16 bits, and x 19, y 9 sit on the last column and row.
    v101.entities = {{1, 19, 9, 2, 3, 0x10000}};
    // Group 0 covers rows 0..4 and group 2 covers rows 5..9, each 20 tiles wide.
    v101.rects = {{0, 0, 0, 20, 5}, {2, 0, 5, 20, 5}};
    return v101;
}

// Version 101 files laid out like today's without entity properties (label 254):
// a map one tile high without entities, whose probe lands in the header (the
// rectangles make the script offset a multiple of 4, as the probe needs).
inline Fixture fixture254()
{
    Fixture v254 = fixture(10, 1, "abcdefgh");
    // Group 0 covers columns 0..8 and group 1 covers column 9, ten tiles in all.
    v254.rects = {{0, 0, 0, 9, 1}, {1, 9, 0, 1, 1}};
    return v254;
}

struct SeedFile {
    const char* name;
    std::vector<uint8_t> bytes;
};
// layoutRanged without properties gives the label 254 image.
inline std::vector<SeedFile> olderLayoutFiles()
{
    return {{"100", layout100(fixture100())},
            {"253", layoutWide(fixture253(), 100, false)},
            {"101", layoutWide(fixture101(), 101, true)},
            {"254", layoutRanged(fixture254(), 101, false)}};
}

} // namespace compiledfixture
