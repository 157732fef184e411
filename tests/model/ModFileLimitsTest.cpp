// The mod file's limits: lists longer than the main window can show one line each, and
// records that would take more memory than a file of their size may, are refused with the
// reason; a save never writes a file the editor would refuse; texts still end at their
// first zero byte.
#include "model/ModFile.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/model/ModTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace tolva::model;

namespace {

using tolva::model::ModFileStatus;
using tolva::model::ParseModFile;

// A version-22 full-form file of empty texts: one NPC type with the given number of
// default properties, each of two empty texts (18 bits) that a record of 512 bytes holds.
std::vector<uint8_t> npcWithProperties(uint32_t properties)
{
    SharedBitStream s;
    s.WriteBits("QVMOD", 40);
    s.WriteInt(tolva::model::kModFileVersion, 8);
    s.WriteRangedInt(0, 0, 2);
    s.WriteRangedInt(0, 0, 256);
    s.WriteRangedInt(0, 0, 256);
    for (int i = 0; i < 4; ++i)
        s.WriteRangedInt(0, 0, 9);
    s.WriteInt(30, 16);
    for (int i = 0; i < 3; ++i)
        s.WriteInt(0, 32);   // names
    s.WriteInt(0, 16);       // maps
    for (int i = 0; i < 4; ++i)
        s.WriteInt(0, 32);   // areas, music, bullets, weapons
    s.WriteInt(1, 32);       // NPC types
    for (int i = 0; i < 5; ++i)
        s.WriteRangedInt(0, 0, 9999);
    for (int i = 0; i < 8; ++i)
        s.WriteBool(false);
    s.WriteInt(0, 16);
    for (int i = 0; i < 4; ++i)
        s.WriteInt(0, 32);
    s.WriteInt(0, 16);
    s.WriteInt(0, 16);
    s.WriteRangedInt(0, 0, 9999);
    s.WriteInt(3, 16);
    s.WriteInt(3, 16);
    s.WriteRangedInt(0, 0, 7);
    s.WriteInt(0, 32);
    s.WriteRangedInt(0, 0, 9999);
    s.WriteInt(0, 16);
    s.WriteInt(0, 16);
    // The NPC type: its texts, testing sheet, property count, fixed block and act count.
    for (int m : {64, 64, 8, 8, 256, 256, 256, 256})
        s.WriteRangedInt(0, 0, m);
    s.WriteInt(0, 32);
    s.WriteInt(properties, 32);
    std::vector<uint8_t> bytes(s.GetBytes().begin(), s.GetBytes().end());
    // Zero bits from here: the fixed block, no acts, and empty properties.
    bytes.resize(bytes.size() + (464 + 32 + uint64_t(properties) * 18) / 8 + 2, 0);
    return bytes;
}

TEST(ModFileLimits, ListsLongerThanTheMainWindowShowsAreRefusedWithTheirReason)
{
    struct Case {
        const char* list;
        std::function<void(ModConfigResource&, size_t)> grow;
    };
    const Case cases[] = {
        {"background names", [](ModConfigResource& m, size_t n) { m.backgrounds.resize(n); }},
        {"tileset names", [](ModConfigResource& m, size_t n) { m.tilesets.resize(n); }},
        {"sprite sheet names", [](ModConfigResource& m, size_t n) { m.spritesheets.resize(n); }},
        {"areas", [](ModConfigResource& m, size_t n) { m.areas.resize(n); }},
        {"music entries", [](ModConfigResource& m, size_t n) { m.music.resize(n); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        for (size_t count : {size_t(0xFFFF), size_t(0x10000)}) {
            ModConfigResource mod;
            mod.path = dir.path();
            c.grow(mod, count);
            SharedBitStream s;
            tolva::model::WriteModFile(mod, false, s);
            ModConfigResource read;
            std::string problem;
            const ModFileStatus status = ParseModFile(s.GetBytes(), dir.path(), read, &problem);
            if (count == 0xFFFF) {
                EXPECT_EQ(status, ModFileStatus::Ok) << problem;
            } else {
                EXPECT_EQ(status, ModFileStatus::OverLimit);
                EXPECT_EQ(problem, std::string("more than 65,535 ") + c.list);
            }
        }
    }
}

TEST(ModFileLimits, RecordsTakingMoreMemoryThanTheFileMayAreRefused)
{
    TempDir dir;
    // 200,000 properties take 98 MiB, within what any file may take; 300,000 take 146 MiB,
    // more than a file of 660 KB may.
    for (uint32_t count : {200000u, 300000u}) {
        SCOPED_TRACE(count);
        ModConfigResource read;
        std::string problem;
        const ModFileStatus status = ParseModFile(npcWithProperties(count), dir.path(), read, &problem);
        if (count == 200000u) {
            ASSERT_EQ(status, ModFileStatus::Ok) << problem;
            EXPECT_EQ(read.npcs.at(0).defaultProperties.size(), count);
        } else {
            EXPECT_EQ(status, ModFileStatus::OverLimit);
            EXPECT_EQ(problem, "its lists would take more memory than the editor gives a mod file");
        }
    }
}

TEST(ModFileLimits, LoadSaysWhichFileHoldsMoreThanTheEditorOpensAndKeepsTheMod)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    mod.areas.resize(0x10000);
    SharedBitStream s;
    tolva::model::WriteModFile(mod, false, s);
    const std::string file = dir.file(tolva::model::kModFullFileName);
    ASSERT_TRUE(tolva::fs::replaceFileAtomically(file, s.GetBytes()));
    ModConfigResource open = modtest::smallMod("kept");
    const ModConfigResource before = open;
    tolva::console::Capture cap;
    EXPECT_FALSE(open.Load(dir.path(), false, false, true));
    EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::Load() - The mod file \"" + file +
                             "\" holds more than the editor opens: more than 65,535 areas"))
        << cap.text();
    EXPECT_EQ(open, before);
}

TEST(ModFileLimits, ASaveOfAListLongerThanAFileMayHoldIsRefusedAndSaysWhich)
{
    TempDir dir;
    ModConfigResource mod = modtest::smallMod(dir.path());
    ASSERT_TRUE(mod.Save(false));
    const std::string file = dir.file(tolva::model::kModFullFileName);
    const std::string good = readBytes(file);
    mod.music.resize(0x10000);
    tolva::console::Capture cap;
    EXPECT_FALSE(mod.Save(false));
    EXPECT_EQ(readBytes(file), good) << "the saved file changed";
    EXPECT_EQ(tolva::model::ModSaveFailureReason(mod, false), "The mod has more music entries than its file can hold.");
    // Nor do the lists grow past their limits one entry at a time.
    mod.music.resize(ModConfigResource::kMaxMusic);
    EXPECT_EQ(mod.AddMusic("OneMore", 1), -1);
    mod.areas.resize(ModConfigResource::kMaxAreas);
    EXPECT_EQ(mod.AddArea("One more"), -1);
}

TEST(ModFileLimits, ATextEndsAtTheFirstOfItsZeroBytes)
{
    TempDir dir;
    // The title after a zero, and after two zeros with text between them and after them.
    for (const char* zeros : {"ab.cdef", "ab.c.ef", "ab..def", "abcdef."}) {
        SCOPED_TRACE(zeros);
        ModConfigResource mod = modtest::smallMod(dir.path());
        mod.SetTitle(zeros);
        SharedBitStream s;
        tolva::model::WriteModFile(mod, false, s);
        // The title's characters follow the magic, the version, the form and its length.
        for (size_t i = 0; zeros[i]; ++i)
            if (zeros[i] == '.') {
                s.SetCursor(40 + 8 + 2 + 9 + 8 * i);
                s.WriteInt(0, 8);
            }
        ModConfigResource read;
        ASSERT_EQ(ParseModFile(s.GetBytes(), dir.path(), read), ModFileStatus::Ok);
        const std::string kept(zeros, std::strcspn(zeros, "."));
        EXPECT_EQ(std::string(read.title), kept);
        const char none[sizeof read.title] = {};
        EXPECT_EQ(std::memcmp(read.title + kept.size(), none, sizeof read.title - kept.size()), 0)
            << "bytes kept after the text's end";
    }
}

} // namespace
