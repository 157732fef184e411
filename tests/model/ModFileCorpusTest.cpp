// Hostile mod files through the reader: every one fails the way a damaged file fails and
// leaves the mod that was loaded before untouched. The committed corpus lives in
// tests/model/corpus/modfile/; its files are written by the disabled test at the end
// (run it with --gtest_also_run_disabled_tests --gtest_filter=*WriteCorpus* to renew them).
#include "model/ModFile.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "tests/model/ModTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

using namespace tolva::model;

namespace {

std::string corpusFolder()
{
    if (const char* source = std::getenv("TOLVA_SOURCE_DIR"))
        return std::string(source) + "/tests/model/corpus/modfile";
    // Run by hand without the test environment: beside this source file.
    return (std::filesystem::path(__FILE__).parent_path() / "corpus/modfile").string();
}

std::vector<uint8_t> fullFormOf(ModConfigResource mod)
{
    SharedBitStream s;
    tolva::model::WriteModFile(mod, false, s);
    auto b = s.GetBytes();
    return {b.begin(), b.end()};
}

std::string asString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A header of the version's layout with the given counts, followed by padding zero bits.
struct Counts {
    uint32_t names = 0, maps = 0, areas = 0, music = 0, bullets = 0, weapons = 0, npcs = 0;
    uint32_t paddingWords = 40;
};
std::vector<uint8_t> headerWithCounts(int version, Counts c)
{
    SharedBitStream s;
    s.WriteBits("QVMOD", 40);
    s.WriteInt(static_cast<uint32_t>(version), 8);
    int v = std::min(version, 22);
    if (v >= 2)
        s.WriteRangedInt(0, 0, 2);
    s.WriteString("t", 256);
    s.WriteString("a", 256);
    for (int i = 0; i < 4; ++i)
        s.WriteRangedInt(1, 0, 9);
    if (v >= 21)
        s.WriteInt(30, 16);
    for (int i = 0; i < 3; ++i)
        s.WriteInt(c.names, 32);
    s.WriteInt(c.maps, 16);
    if (v >= 2)
        s.WriteInt(c.areas, 32);
    if (v >= 3)
        s.WriteInt(c.music, 32);
    if (v >= 4) {
        s.WriteInt(c.bullets, 32);
        s.WriteInt(c.weapons, 32);
    }
    if (v >= 5)
        s.WriteInt(c.npcs, 32);
    for (uint32_t i = 0; i < c.paddingWords; ++i)
        s.WriteInt(0, 32);
    auto b = s.GetBytes();
    return {b.begin(), b.end()};
}

// The small mod without acts and default properties ends with its NPC type's act count:
// that count set to its maximum.
std::vector<uint8_t> hugeActCount()
{
    ModConfigResource mod = modtest::smallMod("corpus");
    mod.npcs[0].acts.clear();
    mod.npcs[0].defaultProperties.clear();
    SharedBitStream s;
    tolva::model::WriteModFile(mod, false, s);
    s.SetCursor(s.GetCursor() - 32);
    s.WriteInt(0xFFFFFFFFu, 32);
    auto b = s.GetBytes();
    return {b.begin(), b.end()};
}

struct CorpusFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<CorpusFile> buildCorpus()
{
    std::vector<CorpusFile> out;
    auto small = fullFormOf(modtest::smallMod("corpus"));
    // Truncated inside the header, inside the names, inside the maps and at the last byte.
    for (size_t cut : {size_t(5), size_t(6), size_t(20), size_t(60), size_t(90), small.size() / 2, small.size() - 1})
        out.push_back({"truncated_" + std::to_string(cut) + ".qvmod", {small.begin(), small.begin() + static_cast<long>(cut)}});
    uint32_t huge = 0xFFFFFFFFu;
    out.push_back({"counts_huge.qvmod", headerWithCounts(22, {huge, 0xFFFF, huge, huge, huge, huge, huge})});
    out.push_back({"counts_names_beyond_data.qvmod", headerWithCounts(22, {.names = 70000})});
    out.push_back({"counts_maps_beyond_data.qvmod", headerWithCounts(22, {.maps = 0xFFFF})});
    out.push_back({"counts_npcs_beyond_data.qvmod", headerWithCounts(22, {.npcs = 1000})});
    out.push_back({"counts_bullets_over_16_bits.qvmod",
                   headerWithCounts(22, {.bullets = 70000, .paddingWords = 3000})});
    out.push_back({"counts_version_255.qvmod", headerWithCounts(255, {.weapons = 0x7FFFFFFF})});
    out.push_back({"counts_version_0.qvmod", headerWithCounts(0, {.names = 0x10000000})});
    // A string length field that claims more characters than remain.
    {
        SharedBitStream s;
        s.WriteBits("QVMOD", 40);
        s.WriteInt(22, 8);
        s.WriteRangedInt(0, 0, 2);
        s.WriteRangedInt(256, 0, 256);
        s.WriteBits("abc", 24);
        auto b = s.GetBytes();
        out.push_back({"string_longer_than_data.qvmod", {b.begin(), b.end()}});
    }
    // The small mod with every byte past the header set high: counts and lengths at their maximum.
    {
        auto bytes = small;
        for (size_t i = 40; i < bytes.size(); ++i)
            bytes[i] = 0xFF;
        out.push_back({"all_high_bits.qvmod", bytes});
    }
    out.push_back({"act_count_huge.qvmod", hugeActCount()});
    out.push_back({"wrong_magic.qvmod", {'Q', 'V', 'M', 'A', 'D', 22, 0, 0}});
    out.push_back({"empty.qvmod", {}});
    return out;
}

} // namespace

TEST(ModFileCorpus, HostileFilesFailAndKeepTheLoadedMod)
{
    namespace fs = std::filesystem;
    std::string folder = corpusFolder();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    TempDir dir;
    ModConfigResource good = modtest::smallMod(dir.path());
    ASSERT_TRUE(good.Save(false));
    ModConfigResource mod;
    ASSERT_TRUE(mod.Load(dir.path(), false, false, false));
    const ModConfigResource loaded = mod;

    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".qvmod")
            continue;
        ++files;
        std::string bytes = readBytes(entry.path().string());
        ASSERT_TRUE(writeBytes(dir.file("dbg-mod.qvmod"), bytes));
        tolva::console::Capture cap;
        EXPECT_FALSE(mod.Load(dir.path(), false, false, true)) << entry.path().filename();
        EXPECT_TRUE(cap.contains("ERROR: ModConfigResource::Load() - ")) << entry.path().filename();
        EXPECT_EQ(mod, loaded) << entry.path().filename();
    }
    EXPECT_GE(files, 15);
}

TEST(ModFileCorpus, EveryPrefixOfASmallModFails)
{
    auto small = fullFormOf(modtest::smallMod("p"));
    ModConfigResource whole;
    ASSERT_EQ(tolva::model::ParseModFile(small, "p", whole), tolva::model::ModFileStatus::Ok);
    for (size_t n = 0; n < small.size(); ++n) {
        ModConfigResource partial;
        EXPECT_NE(tolva::model::ParseModFile({small.data(), n}, "p", partial), tolva::model::ModFileStatus::Ok) << n;
    }
}

TEST(ModFileCorpus, DISABLED_WriteCorpus)
{
    std::filesystem::create_directories(corpusFolder());
    for (const auto& file : buildCorpus())
        ASSERT_TRUE(writeBytes(corpusFolder() + "/" + file.name, asString(file.bytes)));
}
