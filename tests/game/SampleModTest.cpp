// The sample mod libraries loaded against the stand-in game, without the editor's host.
#include "tests/game/HostedLibs.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace gametest;
using namespace tolva::game;
namespace mabi = tolva::abi;

namespace {

// Filled by recordRegisterNpc once Rul_RegisterNpc has been redirected to it. It is cleared before
// each OnInit, so it holds only that call's registrations.
std::vector<int> gRegisteredTypes;
// The comma expression appends the type and then yields true, so every registration looks
// successful to the mod.
bool recordRegisterNpc(int32_t type, NpcActFunc) { return gRegisteredTypes.push_back(type), true; }

// The game with a mod loaded the way the host does it: game, TE_Init, mod, defaults.
struct LoadedMod {
    // Each step runs only if the one before it succeeded. An early return leaves interface null,
    // and ok() is false if the game or mod failed to open.
    explicit LoadedMod(const std::string& folder, const std::string& variant = "gameroot")
        : game(gameExe(variant))
    {
        // TE_Init runs before the mod is opened, matching the host's order. If it fails, no mod is
        // loaded at all.
        if (!game.ok() || !initGame(game))
            return;
        mod.emplace(modLib(folder, variant));
        if (!mod->ok())
            return;
        // Defaults are registered only after the mod is open. Then the current mod interface is
        // read from the game, which stays null for a mod that provides none, as the NoInterface
        // case expects.
        game.function<mabi::TE_RegisterDefaults_fn>("TE_RegisterDefaults")();
        interface = game.function<mabi::TE_GetCurrentModInterface_fn>("TE_GetCurrentModInterface")();
    }
    // Tests also call unload themselves, so the destructor then runs it again on libraries that
    // are already closed.
    ~LoadedMod() { unload(); }

    bool ok() const { return game.ok() && mod && mod->ok(); }
    // Looks up a counter export of the mod by name, such as SampleMod_InitCount, and calls it.
    int32_t count(const char* name) const { return mod->function<SampleMod_Count_fn>(name)(); }
    int32_t native(int kind) const { return game.function<Game_NativeCount_fn>("Game_NativeCount")(kind); }
    NpcActFunc act(int type) const { return game.function<Game_NativeNpcAct_fn>("Game_NativeNpcAct")(type); }

    // In the editor's order: TE_Free, then the mod, then the game.
    void unload()
    {
        // The TE_Free call is skipped when the game does not export it. It runs while the mod is
        // still loaded, because a TE_Free that calls into the mod faults once the mod is gone.
        if (game.ok() && game.symbol("TE_Free"))
            game.function<mabi::TE_Free_fn>("TE_Free")();
        if (mod)
            mod->close();
        game.close();
    }

    Library game;
    std::optional<Library> mod;
    BaseModInterface* interface = nullptr;
};

} // namespace

TEST(SampleMod, LoadsAgainstTheGameRegistersAndUnloadsFully)
{
    // Two rounds load and unload the same libraries. In the second round the init counter must
    // read 1 again, which holds only if the unload removed the mapping.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first load" : "reload");
        {
            LoadedMod m("TestMod");
            ASSERT_TRUE(m.ok()) << m.game.error() << (m.mod ? m.mod->error() : "");
            ASSERT_NE(m.interface, nullptr);
            EXPECT_EQ(m.interface->OnInit(), 0);
            // A reload starts from a fresh mapping: nothing of the first load survived.
            EXPECT_EQ(m.count("SampleMod_InitCount"), 1);
            EXPECT_TRUE(m.interface->IsMultiplayer()) << "the mod's own override";
            EXPECT_TRUE(m.interface->IsSingleplayer()) << "the game's default";
            EXPECT_EQ(m.native(standin::kNativeNpc), 3 + 5);
            EXPECT_EQ(m.native(standin::kNativeWeapon), 2);
            EXPECT_EQ(m.native(standin::kNativeBullet), 1);
            EXPECT_EQ(m.native(standin::kNativeCaret), 1);
            EXPECT_EQ(m.native(standin::kNativeCommand), 1);
            EXPECT_EQ(m.native(standin::kNativePlayerState), 1);
            EXPECT_EQ(m.native(standin::kNativeScoreType), 1);
            for (int type : {standin::kGameWalker, standin::kModWalker, standin::kModFollower, standin::kModFaulty})
                EXPECT_NE(m.act(type), nullptr) << type;
            m.unload();
        }
        // After the scope the libraries must be gone from the process, not just closed by this
        // handle.
        EXPECT_FALSE(isLoaded(modLib("TestMod")));
        EXPECT_FALSE(isLoaded(gameExe()));
    }
}

TEST(SampleMod, EachModVariantBehavesAsBuilt)
{
    struct Case {
        const char* folder;
        bool hasInterface;
        int initResult;
        std::vector<int> types;  // registered in this order by OnInit
    };
    const Case cases[] = {
        {"TestMod", true, 0, {4, 5, 6, 7, 9}},
        {"data", true, 0, {4, 5, 6, 7}},
        {"InitFails", true, 3, {4, 5, 6, 7}},
        {"NoInterface", false, 0, {}},
        {"TypeTenFirst", true, 0, {10, 4, 5, 6, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        {
            LoadedMod m(c.folder);
            ASSERT_TRUE(m.ok());
            // Presence of an interface must match the case. Without one, OnInit is not called and
            // no registrations are expected.
            ASSERT_EQ(m.interface != nullptr, c.hasInterface);
            if (m.interface) {
                gRegisteredTypes.clear();
                // The loaded game's Rul_RegisterNpc is redirected before OnInit, so each
                // registration by the mod is recorded in call order. InitFails still registers
                // four types and then returns 3.
                ASSERT_TRUE(redirect(m.game.symbol("Rul_RegisterNpc"), reinterpret_cast<void*>(&recordRegisterNpc)));
                EXPECT_EQ(m.interface->OnInit(), c.initResult);
                EXPECT_EQ(gRegisteredTypes, c.types);
            }
            m.unload();
        }
        EXPECT_FALSE(isLoaded(modLib(c.folder)));
        EXPECT_FALSE(isLoaded(gameExe()));
    }
}

TEST(SampleMod, ActsMoveDieAndFollow)
{
    LoadedMod m("TestMod");
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(m.interface->OnInit(), 0);

    NpChar walker{};
    // With floor and right wall set, the act sets direct to 0 and moves x by -kWalkSpeed. With the
    // left wall set next, direct becomes non-zero and x goes back by kWalkSpeed to 0.
    walker.direct = 0x1000;
    walker.flag = mabi::kHitFloor | mabi::kHitRightWall;
    m.act(standin::kModWalker)(&walker);
    EXPECT_EQ(walker.direct, 0);
    EXPECT_EQ(walker.x, -standin::kWalkSpeed);
    walker.flag = mabi::kHitFloor | mabi::kHitLeftWall;
    m.act(standin::kModWalker)(&walker);
    EXPECT_NE(walker.direct, 0);
    EXPECT_EQ(walker.x, 0);

    NpChar faller{};
    // With no floor, each tick adds kGravity to ym before adding ym to y. Two ticks give ym = 2g
    // and y = g + 2g = 3g. With the floor flag set, ym drops to 0.
    m.act(standin::kModFaller)(&faller);
    m.act(standin::kModFaller)(&faller);
    EXPECT_EQ(faller.ym, 2 * standin::kGravity);
    EXPECT_EQ(faller.y, 3 * standin::kGravity);
    faller.flag = mabi::kHitFloor;
    m.act(standin::kModFaller)(&faller);
    EXPECT_EQ(faller.ym, 0);

    NpChar shortLived{};
    shortLived.status = mabi::kNpcAlive | mabi::kNpcShown;
    shortLived.type = standin::kModShortLived;
    // Status is checked before each act. The NPC is alive before ticks 1 to 3 and dead only after
    // the third act.
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_TRUE(shortLived.status & mabi::kNpcAlive) << tick;
        m.act(standin::kModShortLived)(&shortLived);
    }
    EXPECT_FALSE(shortLived.status & mabi::kNpcAlive);
    // Death only installs releaseCallback. The mod counts a release when the callback is actually
    // called.
    ASSERT_NE(shortLived.releaseCallback, nullptr);
    EXPECT_EQ(m.count("SampleMod_ReleaseCount"), 0);
    shortLived.releaseCallback(&shortLived);
    EXPECT_EQ(m.count("SampleMod_ReleaseCount"), 1);

    FocusRecord focus{};
    // The focus sits at (10, -3) pixels in units and the follower at the origin. With no focus
    // pointer the follower stays. With one, it moves kFollowStep along each axis towards the
    // focus. The squared distances use int64_t so the products of unit values do not overflow.
    focus.x = 10 * mabi::kUnitsPerPixel;
    focus.y = -3 * mabi::kUnitsPerPixel;
    NpChar follower{};
    m.act(standin::kModFollower)(&follower);  // no focus: stays
    EXPECT_EQ(follower.x, 0);
    follower.focus = &focus;
    int64_t before = int64_t(focus.x) * focus.x + int64_t(focus.y) * focus.y;
    m.act(standin::kModFollower)(&follower);
    int64_t dx = focus.x - follower.x, dy = focus.y - follower.y;
    EXPECT_LT(dx * dx + dy * dy, before);
    EXPECT_EQ(follower.x, standin::kFollowStep);
    EXPECT_EQ(follower.y, -standin::kFollowStep);
}

TEST(SampleMod, FreeThatTouchesTheModWorksWhileTheModIsLoaded)
{
    {
        // In this game variant TE_Free calls into the mod, so calling it while the mod is loaded
        // bumps the mod's shutdown counter. The libraries are then closed by hand, because unload
        // would call TE_Free a second time.
        LoadedMod m("TestMod", "gameroot-te-free-touches-mod");
        ASSERT_TRUE(m.ok());
        ASSERT_EQ(m.interface->OnInit(), 0);
        EXPECT_EQ(m.count("SampleMod_ShutdownCount"), 0);
        m.game.function<mabi::TE_Free_fn>("TE_Free")();
        EXPECT_EQ(m.count("SampleMod_ShutdownCount"), 1);
        m.mod->close();
        m.game.close();
    }
    EXPECT_FALSE(isLoaded(gameExe("gameroot-te-free-touches-mod")));
}

TEST(SampleModDeathTest, HostedFaultsHappenOnlyInsideTheFaultingCall)
{
    // The threadsafe style runs each death-test child by re-executing the test binary. In each
    // child, any setup failure, or a faulting call that returns, exits with kSetupFailedExit. Only
    // a real fault in that call yields kFaultExit and "hosted fault" on stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The faulting act: loading, OnInit and registering it work; calling it faults.
    EXPECT_EXIT(
        {
            exitOnFault();
            LoadedMod m("TestMod");
            if (!m.ok() || !m.interface || m.interface->OnInit() != 0 || !m.act(standin::kModFaulty))
                std::_Exit(kSetupFailedExit);
            NpChar npc{};
            m.act(standin::kModFaulty)(&npc);
            std::_Exit(kSetupFailedExit);
        },
        ::testing::ExitedWithCode(kFaultExit), "hosted fault");
    // A faulting OnInit: the library loads and hands out its interface.
    EXPECT_EXIT(
        {
            exitOnFault();
            LoadedMod m("InitFaults");
            if (!m.ok() || !m.interface)
                std::_Exit(kSetupFailedExit);
            m.interface->OnInit();
            std::_Exit(kSetupFailedExit);
        },
        ::testing::ExitedWithCode(kFaultExit), "hosted fault");
    // A TE_Free that calls the mod faults when the mod was released before it.
    EXPECT_EXIT(
        {
            exitOnFault();
            LoadedMod m("TestMod", "gameroot-te-free-touches-mod");
            if (!m.ok() || !m.interface)
                std::_Exit(kSetupFailedExit);
            m.mod->close();
            if (isLoaded(modLib("TestMod", "gameroot-te-free-touches-mod")))
                std::_Exit(kSetupFailedExit);
            m.game.function<mabi::TE_Free_fn>("TE_Free")();
            std::_Exit(kSetupFailedExit);
        },
        ::testing::ExitedWithCode(kFaultExit), "hosted fault");
}
