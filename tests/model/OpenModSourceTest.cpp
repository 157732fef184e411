// The map files, the NPC name table and the script command catalogue find the open mod
// the same way: the editor's open mod unless a source of its own is set.
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "model/OpenModSource.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "tests/support/MapFixture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>

using namespace tolva::model;

namespace {

constexpr int kBuiltInCommands = 154;

// A map fixture whose mod also holds one NPC and one mod command; the editor's open mod
// and the start folder are put back afterwards.
class OpenModSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedConfig = g_OpenMod.config;
        m_savedStart = g_StartDirectory;
        g_StartDirectory = m_start.path();   // no catalogue file: the built-in one
        QVMOD_NPC_STRUCT npc;
        std::strcpy(npc.name, "Crab");
        m_fixture.mod.npcs.push_back(npc);
        ASSERT_TRUE(writeBytes(m_fixture.mod.path + "/TE_Commands.txt", "<MD1\t0\t0\t1\t#---\tOne\tMod one\r\n"));
        ASSERT_TRUE(map().createEmpty(m_fixture.record("A"), 3, 2));
    }
    void TearDown() override
    {
        tolva::model::setOpenModSource({});
        g_OpenMod.config = m_savedConfig;
        g_StartDirectory = m_savedStart;
    }
    TolvaMap& map() { return m_map; }

    TempDir m_start;
    MapFixture m_fixture;
    TolvaMap m_map;
    ModConfigResource m_savedConfig;
    std::string m_savedStart;
};

} // namespace

TEST_F(OpenModSourceTest, WithoutASourceEveryReaderFollowsTheEditorsOpenMod)
{
    tolva::model::setOpenModSource({});
    g_OpenMod.config = m_fixture.mod;

    EXPECT_EQ(tolva::model::openModConfig(), &g_OpenMod.config);
    TolvaMap loaded;
    EXPECT_EQ(loaded.load(m_fixture.record("A")), MAP_LOAD_OK);
    NpcNameTable names;
    EXPECT_EQ(names.count, 1);
    TscCommandInfo commands;
    EXPECT_EQ(commands.count, kBuiltInCommands + 1);
    EXPECT_GE(commands.FindCommand("<MD1"), 0);
}

TEST_F(OpenModSourceTest, ASourceWithoutAModClosesTheModForEveryReader)
{
    g_OpenMod.config = m_fixture.mod;   // ignored: the source decides
    struct Case {
        const char* name;
        std::function<const ModConfigResource*()> source;
    };
    static const ModConfigResource unnamed;   // a configuration without a folder
    const Case cases[] = {
        {"source returns null", [] { return nullptr; }},
        {"source returns a mod without a path", [] { return &unnamed; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tolva::model::setOpenModSource(c.source);
        EXPECT_EQ(tolva::model::openModFolder(), "");
        tolva::console::Capture cap;
        TolvaMap loaded;
        EXPECT_EQ(loaded.load(m_fixture.record("A")), MAP_LOAD_NO_QVM);
        EXPECT_TRUE(cap.contains("No mod is open"));
        NpcNameTable names;
        EXPECT_EQ(names.count, 0);
        EXPECT_FALSE(names.SaveNpcTable("npc.tbl"));
        TscCommandInfo commands;
        EXPECT_EQ(commands.count, kBuiltInCommands);   // the mod pass is skipped
    }
}

TEST_F(OpenModSourceTest, AnEmptySourceReturnsToTheEditorsOpenMod)
{
    g_OpenMod.config = m_fixture.mod;
    tolva::model::setOpenModSource([] { return nullptr; });
    tolva::model::setOpenModSource({});
    EXPECT_EQ(tolva::model::openModFolder(), m_fixture.mod.path);
    TscCommandInfo commands;
    EXPECT_EQ(commands.count, kBuiltInCommands + 1);
}
