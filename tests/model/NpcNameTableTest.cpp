/*
 * Tests how the NPC name table loads, saves and builds its entries against a mod in a temporary
 * folder. tblFile writes a table file column by column in each of four layouts, and sampleRow
 * gives every row distinct values. expectedRow clears the fields a layout cannot hold, so whole
 * loaded rows can be compared. The fixture points the open-mod source at its own mod before each
 * test and clears it afterwards, so every table built in a test reads that mod's NPC list and
 * folder.
 */
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "model/OpenModSource.h"
#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tolva::model;

namespace {

// Distinct values per row and column, so a misaligned column shows.
NpcTblRecord sampleRow(uint32_t r)
{
    NpcTblRecord row;
    // The r % 7 term lands in the upper half, so a headerless file's 2-byte flags lose it: r = 8
    // gives 0x10000 + 0x1111 + 8 = 0x00011119, and a headerless load keeps only 0x1119.
    row.flags = 0x00010000u * (r % 7) + 0x1111u + r;
    row.dirtyNodes = 0x0102030405060708ull + r;
    row.transmitNodes = 0x1112131415161718ull * (r + 1);
    row.life = static_cast<uint16_t>(1000 + r);
    row.surface = static_cast<uint8_t>(r * 3);
    row.hurtSound = static_cast<uint8_t>(r + 40);
    row.deathSound = static_cast<uint8_t>(r + 90);
    row.size = static_cast<uint8_t>(r % 4);
    row.experience = static_cast<int32_t>(r * 10) - 5;
    row.damage = -static_cast<int32_t>(r);
    row.hitBox = {uint8_t(r), uint8_t(r + 1), uint8_t(r + 2), uint8_t(r + 3)};
    row.viewBox = {uint8_t(r + 4), uint8_t(r + 5), uint8_t(r + 6), uint8_t(r + 7)};
    return row;
}

enum class Version { Headerless, Pnt2, Pnt3, Pnt4 };

// An NPC table file written column by column, independent of the editor's writer.
std::string tblFile(Version v, uint32_t rows, uint32_t declared)
{
    std::string out;
    // Appends the low n bytes of value, least significant first: put(0x0102, 2) appends 0x02 and
    // then 0x01.
    auto put = [&](uint64_t value, int n) {
        for (int i = 0; i < n; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    // The header is the four-letter tag, a zero byte and a 4-byte row count, which makes 9 bytes.
    // The declared count is separate from rows so a test can declare more rows than it writes.
    if (v != Version::Headerless) {
        out += v == Version::Pnt2 ? "PNT2" : v == Version::Pnt3 ? "PNT3" : "PNT4";
        out += '\0';
        put(declared, 4);
    }
    for (uint32_t r = 0; r < rows; ++r)
        put(sampleRow(r).flags, v == Version::Headerless ? 2 : 4);
    // The dirtyNodes column exists from PNT3 on, and the transmitNodes column only in PNT4.
    if (v == Version::Pnt3 || v == Version::Pnt4)
        for (uint32_t r = 0; r < rows; ++r)
            put(sampleRow(r).dirtyNodes, 8);
    if (v == Version::Pnt4)
        for (uint32_t r = 0; r < rows; ++r)
            put(sampleRow(r).transmitNodes, 8);
    for (uint32_t r = 0; r < rows; ++r)
        put(sampleRow(r).life, 2);
    for (uint32_t r = 0; r < rows; ++r)
        put(sampleRow(r).surface, 1);
    // In the file the death sound column comes before the hurt sound column, the reverse of the
    // order in which sampleRow fills the fields.
    for (uint32_t r = 0; r < rows; ++r)
        put(sampleRow(r).deathSound, 1);
    for (uint32_t r = 0; r < rows; ++r)
        put(sampleRow(r).hurtSound, 1);
    for (uint32_t r = 0; r < rows; ++r)
        put(sampleRow(r).size, 1);
    for (uint32_t r = 0; r < rows; ++r)
        put(static_cast<uint32_t>(sampleRow(r).experience), 4);
    for (uint32_t r = 0; r < rows; ++r)
        put(static_cast<uint32_t>(sampleRow(r).damage), 4);
    for (uint32_t r = 0; r < rows; ++r) {
        NpcTblBox b = sampleRow(r).hitBox;
        // Each box is stored as four bytes in the order front, top, back, bottom.
        out += {char(b.front), char(b.top), char(b.back), char(b.bottom)};
    }
    for (uint32_t r = 0; r < rows; ++r) {
        NpcTblBox b = sampleRow(r).viewBox;
        out += {char(b.front), char(b.top), char(b.back), char(b.bottom)};
    }
    return out;
}

NpcTblRecord expectedRow(Version v, uint32_t r)
{
    NpcTblRecord row = sampleRow(r);
    // A headerless load can only produce the low 16 bits of flags, and node columns a layout lacks
    // must load as zero.
    if (v == Version::Headerless)
        row.flags &= 0xFFFF;
    if (v == Version::Headerless || v == Version::Pnt2)
        row.dirtyNodes = 0;
    if (v != Version::Pnt4)
        row.transmitNodes = 0;
    return row;
}

void addNpc(ModConfigResource& mod, const char* name, const char* category, const char* option4 = "")
{
    QVMOD_NPC_STRUCT npc;
    // At most size - 1 bytes are copied, so a long name is cut short.
    std::strncpy(npc.name, name, sizeof npc.name - 1);
    std::strncpy(npc.category, category, sizeof npc.category - 1);
    std::strcpy(npc.option1, "Opt 1");
    std::strcpy(npc.option2, "Opt 2");
    std::strcpy(npc.option3, "Opt 3");
    std::strncpy(npc.option4, option4, sizeof npc.option4 - 1);
    std::strcpy(npc.shortName1, "Short");
    std::strcpy(npc.shortName2, "Name");
    mod.npcs.push_back(npc);
}

class NpcNameTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mod.path = m_dir.path();
        // Every table built during the test reads m_mod. TearDown resets the source with an empty
        // function, which the other test file shows hands reading back to the editor's open mod.
        tolva::model::setOpenModSource([this] { return &m_mod; });
    }
    void TearDown() override { tolva::model::setOpenModSource({}); }
    // A leading byte 1 marks the name as an absolute path. Without it, a name is resolved inside
    // the mod folder.
    std::string absolute(const std::string& file) { return std::string("\x01") + m_dir.file(file); }
    TempDir m_dir;
    ModConfigResource m_mod;
};

} // namespace

TEST_F(NpcNameTableTest, LoadReadsEveryFileVersion)
{
    struct Case {
        const char* name;
        Version version;
        uint32_t rows;
        size_t bytes;
    };
    // Row sizes follow from the columns: headerless 2+2+1+1+1+1+4+4+4+4 = 24 bytes, PNT2 26 with
    // 4-byte flags, PNT3 34, PNT4 42. So 12 PNT4 rows take 9 + 504 bytes.
    const Case cases[] = {
        {"headerless, 240 bytes", Version::Headerless, 10, 240},
        {"PNT2", Version::Pnt2, 7, 9 + 7 * 26},
        {"PNT3", Version::Pnt3, 5, 9 + 5 * 34},
        {"PNT4", Version::Pnt4, 12, 9 + 12 * 42},
        {"PNT4 without rows", Version::Pnt4, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = tblFile(c.version, c.rows, c.rows);
        ASSERT_EQ(bytes.size(), c.bytes);
        ASSERT_TRUE(writeBytes(m_dir.file("npc.tbl"), bytes));
        auto table = std::make_unique<NpcNameTable>();
        // Marks the first row past the file's data. With zero rows this is row 0, so the check
        // also covers an empty table.
        table->rows[c.rows].life = 77;   // rows past the file's are cleared
        ASSERT_TRUE(table->LoadNpcTable(absolute("npc.tbl")));
        EXPECT_EQ(table->tblCount, c.rows);
        for (uint32_t r = 0; r < c.rows; ++r)
            EXPECT_EQ(table->rows[r], expectedRow(c.version, r)) << "row " << r;
        EXPECT_EQ(table->rows[c.rows], NpcTblRecord{});
    }
}

TEST_F(NpcNameTableTest, NamesAreAbsoluteAfterByteOneElseInTheModFolder)
{
    ASSERT_TRUE(writeBytes(m_dir.file("npc.tbl"), tblFile(Version::Pnt4, 3, 3)));
    NpcNameTable table;
    ASSERT_TRUE(table.LoadNpcTable("npc.tbl"));
    EXPECT_EQ(table.tblPath, "npc.tbl");
    EXPECT_EQ(table.tblCount, 3u);
    ASSERT_TRUE(table.LoadNpcTable(absolute("npc.tbl")));
    EXPECT_EQ(table.tblPath, m_dir.file("npc.tbl"));

    EXPECT_FALSE(table.LoadNpcTable("missing.tbl"));
    // The empty name, which the map editor passes, names the mod folder itself.
    EXPECT_FALSE(table.LoadNpcTable(""));
    EXPECT_EQ(table.tblCount, 3u);
}

TEST_F(NpcNameTableTest, BadFilesFailAndKeepTheRows)
{
    std::string good = tblFile(Version::Pnt4, 4, 4);
    std::string pnt3 = tblFile(Version::Pnt3, 20, 20);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"PNT3 cut in half", pnt3.substr(0, pnt3.size() / 2)},
        {"PNT4 cut by one byte", good.substr(0, good.size() - 1)},
        {"count beyond the data", tblFile(Version::Pnt2, 2, 0xFFFFFFFFu)},
        {"header cut short", std::string("PNT4\0\x02", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NpcNameTable table;
        // The good file is reloaded in each case, so a failed load can be seen keeping its 4 rows.
        ASSERT_TRUE(writeBytes(m_dir.file("good.tbl"), good));
        ASSERT_TRUE(table.LoadNpcTable("good.tbl"));
        ASSERT_TRUE(writeBytes(m_dir.file("bad.tbl"), c.bytes));
        tolva::console::Capture cap;
        EXPECT_FALSE(table.LoadNpcTable("bad.tbl"));
        EXPECT_TRUE(cap.contains("ERROR: NpcNameTable::LoadNpcTable() - \"bad.tbl\"")) << cap.text();
        EXPECT_EQ(table.tblCount, 4u);
        EXPECT_EQ(table.rows[3], expectedRow(Version::Pnt4, 3));
    }
}

TEST_F(NpcNameTableTest, RowsBeyondTheTableAreSkippedColumnByColumn)
{
    // 600 rows exceed the 500-row table. Row 499 still matches only if each column's extra 100
    // entries are skipped before the next column is read.
    ASSERT_TRUE(writeBytes(m_dir.file("big.tbl"), tblFile(Version::Pnt4, 600, 600)));
    auto table = std::make_unique<NpcNameTable>();
    tolva::console::Capture cap;
    ASSERT_TRUE(table->LoadNpcTable("big.tbl"));
    EXPECT_TRUE(cap.contains("WARNING: NpcNameTable::LoadNpcTable() - \"big.tbl\" has 600 rows")) << cap.text();
    EXPECT_EQ(table->tblCount, 500u);
    EXPECT_EQ(table->rows[0], expectedRow(Version::Pnt4, 0));
    EXPECT_EQ(table->rows[499], expectedRow(Version::Pnt4, 499));

    // A headerless file's odd tail is reported and left out.
    ASSERT_TRUE(writeBytes(m_dir.file("odd.tbl"), tblFile(Version::Headerless, 2, 2) + "xyz"));
    cap.clear();
    ASSERT_TRUE(table->LoadNpcTable("odd.tbl"));
    EXPECT_EQ(table->tblCount, 2u);
    EXPECT_TRUE(cap.contains("WARNING")) << cap.text();
}

TEST_F(NpcNameTableTest, SaveWritesAllRowsAsPnt4)
{
    auto table = std::make_unique<NpcNameTable>();
    for (uint32_t r = 0; r < kNpcTblRows; ++r)
        table->rows[r] = sampleRow(r);
    ASSERT_TRUE(table->SaveNpcTable("npc.tbl"));
    std::string bytes = readBytes(m_dir.file("npc.tbl"));
    // 9 header bytes plus 500 rows of 42 bytes make 21009.
    EXPECT_EQ(bytes.size(), 21009u);
    EXPECT_EQ(bytes, tblFile(Version::Pnt4, 500, 500));
    // A name climbing out of the mod folder and the empty name, which names the folder itself, are
    // both refused.
    EXPECT_FALSE(table->SaveNpcTable("../npc.tbl"));
    EXPECT_FALSE(table->SaveNpcTable(""));
}

TEST_F(NpcNameTableTest, EntriesCopyTheModsTypes)
{
    addNpc(m_mod, "Guard", "", "Fourth");
    addNpc(m_mod, "Bat", "Enemies");
    auto table = std::make_unique<NpcNameTable>();
    ASSERT_EQ(table->count, 2);
    const NpcNameEntry& guard = table->entries[0];
    EXPECT_EQ(guard.used, 1);
    EXPECT_EQ(guard.index, 0);
    EXPECT_EQ(guard.name, "Guard");
    // Refresh, further down, replaces this empty category with "Uncategorized".
    EXPECT_EQ(guard.category, "");   // as it is when constructed
    EXPECT_EQ(guard.option1, "Opt 1");
    EXPECT_EQ(guard.option4, "Fourth");
    EXPECT_EQ(guard.shortName1, "Short");
    EXPECT_EQ(guard.shortName2, "Name");
    EXPECT_EQ(guard.extra, "");
    EXPECT_EQ(table->entries[1].category, "Enemies");
    // Entries past count are left unused.
    EXPECT_EQ(table->entries[2].used, 0);

    // Refresh names empty categories and leaves option4 as the constructor found it.
    std::strcpy(m_mod.npcs[0].option4, "Changed");
    std::strcpy(m_mod.npcs[0].option1, "New 1");
    // Dropping the second NPC lowers count to 1 on Refresh.
    m_mod.npcs.pop_back();
    EXPECT_TRUE(table->Refresh());
    EXPECT_EQ(table->count, 1);
    EXPECT_EQ(table->entries[0].category, "Uncategorized");
    EXPECT_EQ(table->entries[0].option1, "New 1");
    EXPECT_EQ(table->entries[0].option4, "Fourth");
    // The entry past the new count keeps its old content.
    EXPECT_EQ(table->entries[1].name, "Bat");
    EXPECT_EQ(table->entries[1].used, 1);

    // Loading a table file rebuilds the entries first, even when the file is missing.
    std::strcpy(m_mod.npcs[0].name, "Captain");
    EXPECT_FALSE(table->LoadNpcTable("missing.tbl"));
    EXPECT_EQ(table->entries[0].name, "Captain");
}

TEST_F(NpcNameTableTest, TooManyNpcTypesStopAtTheTablesRoom)
{
    // The extra NPCs are default-constructed. The last one that fits is named so the test can
    // check which entry ends the table.
    m_mod.npcs.resize(kNpcNameTableEntries + 5);
    std::strcpy(m_mod.npcs[kNpcNameTableEntries - 1].name, "Last");
    tolva::console::Capture cap;
    auto table = std::make_unique<NpcNameTable>();
    EXPECT_EQ(table->count, kNpcNameTableEntries);
    EXPECT_EQ(table->entries.back().name, "Last");
    EXPECT_TRUE(cap.contains("WARNING")) << cap.text();
}

TEST_F(NpcNameTableTest, DestroyingAnyTableClearsTheCurrentOne)
{
    auto a = std::make_unique<NpcNameTable>();
    // Each new table becomes the current one, whether built from the open mod or from a given mod.
    EXPECT_EQ(g_CurrentNpcNameTable, a.get());
    auto b = std::make_unique<NpcNameTable>(m_mod);
    EXPECT_EQ(g_CurrentNpcNameTable, b.get());
    b.reset();
    EXPECT_EQ(g_CurrentNpcNameTable, nullptr);
    auto c = std::make_unique<NpcNameTable>();
    a.reset();   // an older table going away clears the pointer too
    EXPECT_EQ(g_CurrentNpcNameTable, nullptr);
}

TEST(NpcNameTableNoMod, WithoutAModTheTableIsEmpty)
{
    // A source returning null means no mod is open. Without a fixture, this test resets the source
    // itself at the end.
    tolva::model::setOpenModSource([]() -> const ModConfigResource* { return nullptr; });
    NpcNameTable table;
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(table.LoadNpcTable("npc.tbl"));
    EXPECT_FALSE(table.SaveNpcTable("npc.tbl"));
    tolva::model::setOpenModSource({});
}
