// Damaged compiled map files through the reader: files cut short at every byte, fields
// out of range and random damage. Each either loads into a consistent map or fails with a
// console line, never reads outside its buffer, and leaves the map loaded before intact.
// The corpus is generated here from hand-assembled files of every layout.
#include "model/CompiledMapResource.h"
#include "platform/console.h"
#include "tests/model/CompiledMapFixtures.h"

#include <gtest/gtest.h>
#include <random>

using namespace compiledfixture;
using namespace tolva::model;

namespace {
// A 9×4 map in the current layout with distinct tile values (100, 113, 126, …), two entities with
// one property each, two zone rectangles covering rows 0–1 and 2–3, and a script. Saved, it serves
// as the "103" seed.
CompiledMapResource currentMap()
{
    CompiledMapResource m;
    m.Create(9, 4);
    for (size_t i = 0; i < m.tiles().size(); ++i)
        m.tileCells()[i] = uint16_t(100 + i * 13);
    m.AddEntity(3, 2, 1, 40, 0xABCDEF01, 77);
    m.AddEntity(4, 8, 3, 0, 0, 0);
    m.SetEntityProperty(0, "Speed", "4");
    m.SetEntityProperty(1, "Name", "Gate keeper");
    m.AddNetGroupRect(1, 0, 0, 9, 2);
    m.AddNetGroupRect(2, 0, 2, 9, 2);
    m.AppendScript("#0100\r\n<END\r\n", -1);
    return m;
}

std::vector<SeedFile> seeds()
{
    // The older-layout files come first, so index 0 is version 100 and index 2 is version 101, as
    // FieldsOutOfRangeAreRefused below expects.
    std::vector<SeedFile> all = olderLayoutFiles();
    all.push_back({"103", currentMap().SaveToBytes()});
    return all;
}

// What any map that loads must satisfy.
void expectConsistent(const CompiledMapResource& m, const std::string& what)
{
    ASSERT_GE(m.width(), 1) << what;
    ASSERT_LE(m.width(), 999) << what;
    ASSERT_GE(m.height(), 1) << what;
    ASSERT_LE(m.height(), 999) << what;
    ASSERT_EQ(m.tiles().size(), size_t(m.width()) * m.height()) << what;
    for (const CompiledRect& r : m.rects) {
        ASSERT_LT(r.x, m.width()) << what;
        ASSERT_LT(r.y, m.height()) << what;
        ASSERT_GE(r.w, 1) << what;
        ASSERT_LE(r.x + r.w, m.width()) << what;
        ASSERT_LE(r.y + r.h, m.height()) << what;
    }
    for (const CompiledEntity& e : m.entities)
        for (const CompiledEntityProperty& p : e.properties) {
            ASSERT_LE(p.name.size(), 255u) << what;
            ASSERT_LE(p.value.size(), 255u) << what;
        }
    ASSERT_EQ(m.plainScript.size(), m.scrambledScript.size()) << what;
}

// Writes the low n bits of value starting at bit position at, counting from the least significant
// bit of byte 0. For example, at = 70 and n = 32 cover bits 6–7 of byte 8 through bits 0–5 of byte
// 12. The caller must keep at + n within the buffer.
void setBits(std::vector<uint8_t>& bytes, uint64_t at, int n, uint64_t value)
{
    for (int i = 0; i < n; ++i) {
        uint64_t bit = at + uint64_t(i);
        uint8_t mask = uint8_t(1 << (bit & 7));
        if ((value >> i) & 1)
            bytes[bit >> 3] |= mask;
        else
            bytes[bit >> 3] &= uint8_t(~mask);
    }
}

// A map the failed loads must leave alone.
CompiledMapResource sentinel()
{
    // Small and distinct from every seed, so any change a failed load makes is visible.
    CompiledMapResource m;
    m.setGrid(2, 2, {1, 2, 3, 4});
    m.AddEntity(9, 1, 1, 1, 1, 1);
    m.AppendScript("kept", -1);
    return m;
}

void expectSentinel(const CompiledMapResource& m, const std::string& what)
{
    EXPECT_EQ(m.tiles(), (std::vector<uint16_t>{1, 2, 3, 4})) << what;
    ASSERT_EQ(m.entities.size(), 1u) << what;
    EXPECT_EQ(m.plainScript, "kept") << what;
}
} // namespace

TEST(CompiledMapCorpus, EveryShortenedFileFailsAndKeepsTheLoadedMap)
{
    for (const SeedFile& seed : seeds()) {
        {
            CompiledMapResource whole;
            tolva::console::Capture quiet;
            // Each whole seed must load first, so that every failure below comes from the cut and
            // not from a bad seed.
            ASSERT_TRUE(whole.LoadFromBytes(seed.bytes, false, seed.name)) << seed.name;
        }
        for (size_t n = 0; n < seed.bytes.size(); ++n) {
            // Every length from 0 up to one byte short of the whole, including an empty file.
            std::vector<uint8_t> cut(seed.bytes.begin(), seed.bytes.begin() + ptrdiff_t(n));
            CompiledMapResource m = sentinel();
            tolva::console::Capture cap;
            std::string what = std::string(seed.name) + " cut to " + std::to_string(n);
            EXPECT_FALSE(m.LoadFromBytes(cut, false, "cut.qvcm")) << what;
            EXPECT_TRUE(cap.contains("ERROR: CompiledMapResource::Load() - ")) << what;
            expectSentinel(m, what);
        }
    }
}

TEST(CompiledMapCorpus, FieldsOutOfRangeAreRefused)
{
    const std::vector<uint8_t> current = currentMap().SaveToBytes();
    // Copies of fixture files: changing them leaves the seeds and the other cases unaffected.
    const std::vector<uint8_t> wide = olderLayoutFiles()[2].bytes;   // version 101, 32-bit fields
    const std::vector<uint8_t> v100 = olderLayoutFiles()[0].bytes;
    struct Case {
        const char* what;
        const std::vector<uint8_t>* base;
        uint64_t bit;
        int n;
        uint64_t value;
        const char* reason;
    } cases[] = {
        // Today's header: width 40, height 50, entities 60, script size 70, offset 102,
        // rectangles 134, maxGroup 140, minTile 172, maxTile 204, checksum 236.
        {"script larger than the file", &current, 70, 32, 0xFFFFFFF0, "script outside the file"},
        {"script offset past the end", &current, 102, 32, 0x7FFFFFFF, "script outside the file"},
        {"minTile above maxTile", &current, 172, 32, 600, "tile range out of range"},
        {"maxTile above 16 bits", &current, 204, 32, 0x10000, "tile range out of range"},
        {"zone values above 16 bits", &current, 140, 32, 0x10000, "zone rectangles out of range"},
        {"more entities than bytes", &current, 60, 10, 512, "cut short"},
        // Version 101: width 40, height 72, entities 104, script size 120, offset 152,
        // rectangles 184, maxGroup 216.
        {"width of 1000", &wide, 40, 32, 1000, "map size out of range"},
        {"height of 1000", &wide, 72, 32, 1000, "map size out of range"},
        {"rectangle count of 4 billion", &wide, 184, 32, 0xFFFFFFFF, "zone rectangles out of range"},
        {"rectangle count beyond the bytes", &wide, 184, 32, 60000, "cut short"},
        // Version 100: width 40, height 56, entities 72, script size 88.
        {"65535 entities in a small file", &v100, 72, 16, 0xFFFF, "cut short"},
        {"width of 0", &v100, 40, 16, 0, "map size out of range"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = *c.base;
        // Each case changes one field of a fresh copy, so its failure can be tied to the given
        // reason.
        setBits(bytes, c.bit, c.n, c.value);
        CompiledMapResource m = sentinel();
        tolva::console::Capture cap;
        EXPECT_FALSE(m.LoadFromBytes(bytes, false, "bad.qvcm")) << c.what << "\n" << cap.text();
        EXPECT_TRUE(cap.contains(c.reason)) << c.what << "\n" << cap.text();
        expectSentinel(m, c.what);
    }
}

TEST(CompiledMapCorpus, RectangleStartingAtTheMapsEdgeIsRefused)
{
    CompiledMapResource m;
    m.Create(4, 4);
    m.AddNetGroupRect(0, 0, 0, 4, 4);
    std::vector<uint8_t> bytes = m.SaveToBytes();
    // The only rectangle follows the empty tile grid (tiles take no bits): value 0 bits,
    // x in 0..4 (3 bits) at bit 268.
    setBits(bytes, 268, 3, 4);
    CompiledMapResource back = sentinel();
    tolva::console::Capture cap;
    EXPECT_FALSE(back.LoadFromBytes(bytes, false, "edge.qvcm"));
    EXPECT_TRUE(cap.contains("a zone rectangle lies outside the map"));
    expectSentinel(back, "edge");
}

TEST(CompiledMapCorpus, RandomDamageNeverBreaksTheReader)
{
    // A fixed seed makes every round reproducible, so a failing round can be traced by its seed
    // name and number.
    std::mt19937 random(20240611);
    tolva::console::Capture quiet;
    int loaded = 0, refused = 0;
    for (const SeedFile& seed : seeds()) {
        for (int round = 0; round < 1500; ++round) {
            std::vector<uint8_t> bytes = seed.bytes;
            // Between 1 and 6 damaged bytes per round, each flipped in one bit, replaced at random
            // or set to 0xFF.
            int damage = 1 + int(random() % 6);
            for (int d = 0; d < damage; ++d) {
                // The modulo keeps the position within [5, size), so the first five bytes stay as
                // they are.
                size_t at = 5 + random() % (bytes.size() - 5);   // keep magic and version
                switch (random() % 3) {
                case 0: bytes[at] ^= uint8_t(1 << (random() % 8)); break;
                case 1: bytes[at] = uint8_t(random()); break;
                default: bytes[at] = 0xFF; break;
                }
            }
            if (random() % 4 == 0)
                bytes.resize(bytes.size() - random() % bytes.size());
            CompiledMapResource m = sentinel();
            if (m.LoadFromBytes(bytes, false, "random.qvcm")) {
                ++loaded;
                expectConsistent(m, std::string(seed.name) + " round " + std::to_string(round));
            } else {
                ++refused;
                expectSentinel(m, std::string(seed.name) + " round " + std::to_string(round));
            }
        }
    }
    // Both outcomes occur, so the damage reaches the fields that matter.
    EXPECT_GT(loaded, 0);
    // If every damaged file loaded, or every one failed, one of the two checks above would never
    // have been run.
    EXPECT_GT(refused, 0);
}
