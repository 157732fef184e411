// Merrowin.exe loaded as a library: its exports, its redirectable entries, its native
// bodies and its variants.
#include "tests/game/HostedLibs.h"

#include <cxxabi.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace gametest;
using namespace tolva::game;
namespace mabi = tolva::abi;

namespace {

// __cxa_demangle allocates its result with malloc, so unique_ptr frees it with std::free. Any
// failure gives an empty string.
std::string demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? text.get() : std::string();
}

// Test replacements, of exactly the types the host's own must have.
std::vector<int> gRegisteredTypes;
// Keeps each registered act in the order of its registration, so index 0 is the first type
// registered.
std::vector<NpcActFunc> gRegisteredActs;
// The value fakeGetTicks returns, set by the test before each call.
uint32_t gFakeTicks;

bool fakeRegisterNpc(int32_t type, NpcActFunc act)
{
    gRegisteredTypes.push_back(type);
    gRegisteredActs.push_back(act);
    return true;
}
uint32_t fakeGetTicks() { return gFakeTicks; }
// These assertions tie each fake's type to its ABI function type, so the casts handed to redirect
// cannot hide a mismatched signature.
static_assert(std::is_same_v<decltype(fakeRegisterNpc), mabi::Rul_RegisterNpc_fn>);
static_assert(std::is_same_v<decltype(fakeGetTicks), mabi::GetTicks_fn>);

// Pairs of mangled member exports and their demangled forms. Each must demangle as written and be
// a function large enough for a redirect.
constexpr const char* kMemberExports[][2] = {
    {"_ZN11FontManager8LoadFontEPKci", "FontManager::LoadFont(char const*, int)"},
    {"_ZN12CacheSurface20GetNextFreeSurfaceIDEihh",
     "CacheSurface::GetNextFreeSurfaceID(int, unsigned char, unsigned char)"},
    {"_ZN12CacheSurface5ResetEv", "CacheSurface::Reset()"},
    {"_ZN12CacheSurface5CountEv", "CacheSurface::Count()"},
    {"_ZN12CacheSurfaceC1Ev", "CacheSurface::CacheSurface()"},
    {"_Z19CountCachedSurfacesR12CacheSurface", "CountCachedSurfaces(CacheSurface&)"},
};

} // namespace

TEST(GameLibrary, LoadsWithEveryExportRedirectableAndUnloadsFully)
{
    {
        Library game(gameExe());
        ASSERT_TRUE(game.ok()) << game.error();
        // Every TE export must resolve. Every hooked export must be a function at least
        // kRedirectBytes long, so the jump fits.
        for (const char* name : mabi::kTeExportNames)
            EXPECT_NE(game.symbol(name), nullptr) << name;
        for (const char* name : mabi::kHookedExportNames) {
            EXPECT_EQ(game.symbolType(name), STT_FUNC) << name;
            EXPECT_GE(game.symbolSize(name), size_t(mabi::kRedirectBytes)) << name;
        }
        for (const auto& member : kMemberExports) {
            EXPECT_EQ(demangle(member[0]), member[1]);
            EXPECT_EQ(game.symbolType(member[0]), STT_FUNC) << member[1];
            EXPECT_GE(game.symbolSize(member[0]), size_t(mabi::kRedirectBytes)) << member[1];
        }
        // Data, which a redirection must leave alone.
        EXPECT_EQ(game.symbolType("_ZN12CacheSurface6sCountE"), STT_OBJECT);
        EXPECT_EQ(game.symbolType("_ZN16BaseModInterface14gsModInterfaceE"), STT_OBJECT);
        // The C library's functions are not the game's.
        EXPECT_EQ(game.symbol("malloc"), nullptr);
        EXPECT_TRUE(isLoaded(gameExe()));
    }
    // Closing the Library at the end of its scope must unload the game completely.
    EXPECT_FALSE(isLoaded(gameExe()));
}

TEST(GameLibrary, ShortExportsVariantHasExportsTooShortForTheJump)
{
    // This variant's exports are shorter than kRedirectBytes. close() unloads it before the scope
    // ends.
    Library game(gameExe("gameroot-short-exports"));
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_LT(game.symbolSize("IsNpcOnScreen"), size_t(mabi::kRedirectBytes));
    EXPECT_LT(game.symbolSize("GetTicks"), size_t(mabi::kRedirectBytes));
    game.close();
    EXPECT_FALSE(isLoaded(gameExe("gameroot-short-exports")));
}

TEST(GameLibrary, RedirectionReachesCallsFromInsideTheGame)
{
    gRegisteredTypes.clear();
    gRegisteredActs.clear();
    {
        Library game(gameExe());
        ASSERT_TRUE(game.ok()) << game.error();
        ASSERT_TRUE(initGame(game));
        auto* getTicks = game.function<mabi::GetTicks_fn>("GetTicks");
        // Before redirection, GetTicks runs its native body.
        EXPECT_EQ(getTicks(), standin::kNativeTicks);
        ASSERT_TRUE(redirect(game.symbol("Rul_RegisterNpc"), reinterpret_cast<void*>(&fakeRegisterNpc)));
        ASSERT_TRUE(redirect(game.symbol("GetTicks"), reinterpret_cast<void*>(&fakeGetTicks)));

        // TE_RegisterDefaults calls Rul_RegisterNpc inside the game, so the fake records three
        // types. The native count stays 0 because the redirected body never ran.
        game.function<mabi::TE_RegisterDefaults_fn>("TE_RegisterDefaults")();
        EXPECT_EQ(gRegisteredTypes,
                  (std::vector<int>{standin::kGameWalker, standin::kGameFaller, standin::kGameSpawner}));
        auto* nativeCount = game.function<Game_NativeCount_fn>("Game_NativeCount");
        EXPECT_EQ(nativeCount(standin::kNativeNpc), 0) << "the native body must not run";

        // The walker picks its frame from the game's clock, through the redirected GetTicks.
        ASSERT_EQ(gRegisteredActs.size(), 3u);
        NpChar npc{};
        npc.status = mabi::kNpcAlive;
        for (uint32_t ticks : {0u, 8u}) {
            gFakeTicks = ticks;
            EXPECT_EQ(getTicks(), ticks);
            gRegisteredActs[0](&npc);
            // With ticks 0 the walker's frame gives rect_left 0, and with ticks 8 it gives 16.
            EXPECT_EQ(npc.rect_left, ticks == 8 ? 16 : 0);
        }
        game.function<mabi::TE_Free_fn>("TE_Free")();
    }
    EXPECT_FALSE(isLoaded(gameExe()));
}

TEST(GameLibrary, NativeBodiesRegisterDefaultsAndSpawnFromTheHostsHeap)
{
    Library game(gameExe());
    ASSERT_TRUE(game.ok()) << game.error();
    auto* nativeAct = game.function<Game_NativeNpcAct_fn>("Game_NativeNpcAct");
    auto* nativeCount = game.function<Game_NativeCount_fn>("Game_NativeCount");
    auto* setNpChar = game.function<mabi::SetNpChar_fn>("SetNpChar");
    // A non-null marker shows that SetNpChar writes nullptr when no pool exists yet.
    NpChar* spawned = reinterpret_cast<NpChar*>(1);
    setNpChar(2, 0, 0, 0, 0, 0, 0, 0, &spawned, false);
    EXPECT_EQ(spawned, nullptr) << "no pool before TE_Init";

    ASSERT_TRUE(initGame(game));
    game.function<mabi::TE_RegisterDefaults_fn>("TE_RegisterDefaults")();
    EXPECT_EQ(nativeCount(standin::kNativeNpc), 3);
    NpcActFunc spawner = nativeAct(standin::kGameSpawner);
    ASSERT_NE(spawner, nullptr);
    EXPECT_NE(nativeAct(standin::kGameWalker), nullptr);
    EXPECT_EQ(nativeAct(standin::kModWalker), nullptr);

    // The spawner drops a faller once every interval, through SetNpChar.
    NpChar npc{};
    npc.status = mabi::kNpcAlive;
    npc.x = 5 * mabi::kUnitsPerTile;
    npc.y = 3 * mabi::kUnitsPerTile;
    // kSpawnInterval - 1 calls spawn nothing, and the next call spawns exactly one.
    for (int i = 1; i < standin::kSpawnInterval; ++i)
        spawner(&npc);
    EXPECT_EQ(nativeCount(standin::kNativeSpawn), 0);
    spawner(&npc);
    EXPECT_EQ(nativeCount(standin::kNativeSpawn), 1);

    setNpChar(standin::kGameFaller, 100, 200, 3, 4, 2, 0, 0, &spawned, false);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->type, standin::kGameFaller);
    EXPECT_EQ(spawned->x, 100);
    EXPECT_EQ(spawned->ym, 4);
    EXPECT_EQ(spawned->status, mabi::kNpcAlive);

    // A magnification of 0 is refused, and 2 is accepted.
    EXPECT_FALSE(game.function<mabi::TE_SetMagnification_fn>("TE_SetMagnification")(0));
    EXPECT_TRUE(game.function<mabi::TE_SetMagnification_fn>("TE_SetMagnification")(2));
    // TE_Free hands the pool back to the host's heap (the leak checker would see it otherwise).
    game.function<mabi::TE_Free_fn>("TE_Free")();
    EXPECT_EQ(nativeCount(standin::kNativeNpc), 0);
}

TEST(GameLibrary, DefaultNpcsWalkTurnAndFall)
{
    Library game(gameExe());
    ASSERT_TRUE(game.ok()) << game.error();
    ASSERT_TRUE(initGame(game));
    game.function<mabi::TE_RegisterDefaults_fn>("TE_RegisterDefaults")();
    auto* nativeAct = game.function<Game_NativeNpcAct_fn>("Game_NativeNpcAct");
    NpcActFunc walker = nativeAct(standin::kGameWalker);
    NpcActFunc faller = nativeAct(standin::kGameFaller);

    // With direct 0 the walker faces left and moves -kWalkSpeed per call. A left wall turns it and
    // moves it back to 0, and a right wall turns it back again.
    NpChar w{};
    w.flag = mabi::kHitFloor;
    walker(&w);
    EXPECT_EQ(w.x, -standin::kWalkSpeed) << "facing left walks left";
    w.flag = mabi::kHitFloor | mabi::kHitLeftWall;
    walker(&w);
    EXPECT_NE(w.direct, 0) << "a wall on the left turns it right";
    EXPECT_EQ(w.x, 0);
    w.flag = mabi::kHitFloor | mabi::kHitRightWall;
    walker(&w);
    EXPECT_EQ(w.direct, 0) << "a wall on the right turns it left";
    EXPECT_EQ(w.x, -standin::kWalkSpeed);
    EXPECT_EQ(w.y, 0) << "standing on the floor";

    NpChar f{};
    // A hundred calls are enough to reach kMaxFallSpeed. The floor flag then stops the fall: ym
    // becomes 0, y stays the same and rect_left becomes 48.
    for (int i = 0; i < 100; ++i)
        faller(&f);
    EXPECT_EQ(f.ym, standin::kMaxFallSpeed);
    int32_t y = f.y;
    EXPECT_GT(y, 0);
    f.flag = mabi::kHitFloor;
    faller(&f);
    EXPECT_EQ(f.ym, 0);
    EXPECT_EQ(f.y, y) << "landed";
    EXPECT_EQ(f.rect_left, 48);
    game.function<mabi::TE_Free_fn>("TE_Free")();
}

TEST(GameLibrary, ModInterfaceFollowsItsObjects)
{
    Library game(gameExe());
    ASSERT_TRUE(game.ok()) << game.error();
    using Ctor = void(void* self);
    using CopyCtor = void(void* self, const void* other);
    using Assign = void*(void* self, const void* other);
    auto* construct = game.function<Ctor>("_ZN16BaseModInterfaceC1Ev");
    auto* copy = game.function<CopyCtor>("_ZN16BaseModInterfaceC1ERKS_");
    auto* destroy = game.function<Ctor>("_ZN16BaseModInterfaceD1Ev");
    auto* assign = game.function<Assign>("_ZN16BaseModInterfaceaSERKS_");
    auto** current = static_cast<BaseModInterface**>(game.symbol("_ZN16BaseModInterface14gsModInterfaceE"));
    auto* handOut = game.function<mabi::TE_GetCurrentModInterface_fn>("TE_GetCurrentModInterface");
    ASSERT_TRUE(construct && copy && destroy && assign && current && handOut);

    // Raw aligned storage that only the game's exported constructors, assignment and destructor
    // act on.
    alignas(BaseModInterface) unsigned char first[sizeof(BaseModInterface)];
    alignas(BaseModInterface) unsigned char second[sizeof(BaseModInterface)];
    EXPECT_EQ(handOut(), nullptr);
    construct(first);
    auto* mod = reinterpret_cast<BaseModInterface*>(first);
    EXPECT_EQ(*current, mod);
    EXPECT_EQ(handOut(), mod);
    EXPECT_EQ(mod->OnInit(), 0);
    EXPECT_FALSE(mod->IsMultiplayer());
    EXPECT_TRUE(mod->IsSingleplayer());
    EXPECT_TRUE(mod->HasIntroSequence());
    EXPECT_EQ(mod->GetIntroSequenceLength(), 500);
    EXPECT_TRUE(mod->IsRevivingPlayersAllowed());
    EXPECT_FALSE(mod->DisableEveryoneDiedEvent());
    bool skip = true;
    unsigned char menu = 9;
    EXPECT_EQ(mod->OnEnterTitleScreen(skip, menu), 0);
    EXPECT_TRUE(skip);
    EXPECT_EQ(menu, 9);

    // The copy leaves the current interface unchanged. Destroying the copy still clears it, and
    // only then is the first object destroyed.
    copy(second, first);
    EXPECT_EQ(*current, mod) << "a copy does not become the current interface";
    EXPECT_EQ(assign(second, first), second);
    destroy(second);
    EXPECT_EQ(*current, nullptr) << "destroying any object clears the current interface";
    destroy(first);
}

TEST(GameLibrary, VariantsLackOrBreakWhatTheyAreBuiltFor)
{
    struct Case {
        const char* variant;
        const char* missing;  // an export the variant lacks, or null
        bool initSucceeds;
    };
    // Each variant lacks at most one export, or differs only in how TE_Init or TE_Free behaves.
    const Case cases[] = {
        {"gameroot", nullptr, true},
        {"gameroot-no-te-free", "TE_Free", true},
        {"gameroot-no-register-caret", "Rul_RegisterCaret", true},
        {"gameroot-te-init-false", nullptr, false},
        {"gameroot-te-free-touches-mod", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        {
            Library game(gameExe(c.variant));
            ASSERT_TRUE(game.ok()) << game.error();
            for (const char* name : mabi::kTeExportNames)
                EXPECT_EQ(game.symbol(name) != nullptr, !c.missing || std::string(c.missing) != name) << name;
            for (const char* name : mabi::kHookedExportNames)
                EXPECT_EQ(game.symbol(name) != nullptr, !c.missing || std::string(c.missing) != name) << name;
            EXPECT_EQ(initGame(game), c.initSucceeds);
            // TE_Free runs only after a successful init, and only where the variant has it.
            if (c.initSucceeds && game.symbol("TE_Free"))
                game.function<mabi::TE_Free_fn>("TE_Free")();
        }
        EXPECT_FALSE(isLoaded(gameExe(c.variant)));
    }
}

TEST(GameLibraryDeathTest, FaultingVariantsFaultOnlyInsideTheirCall)
{
    // The threadsafe style starts the test binary again for each death test instead of only
    // forking, so the child begins with a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Loading, looking up and everything before the faulting call work...
    {
        Library game(gameExe("gameroot-te-init-fault"));
        ASSERT_TRUE(game.ok()) << game.error();
        EXPECT_NE(game.symbol("TE_Init"), nullptr);
    }
    EXPECT_FALSE(isLoaded(gameExe("gameroot-te-init-fault")));
    // ...and the call itself faults.
    EXPECT_EXIT(
        {
            exitOnFault();
            Library game(gameExe("gameroot-te-init-fault"));
            initGame(game);
            std::_Exit(kSetupFailedExit);
        },
        ::testing::ExitedWithCode(kFaultExit), "hosted fault");
    // exitOnFault makes a fault end the child with kFaultExit and the matched text. Reaching
    // _Exit(kSetupFailedExit) means init failed or TE_Free did not fault, which gives a different
    // exit code.
    EXPECT_EXIT(
        {
            exitOnFault();
            Library game(gameExe("gameroot-te-free-fault"));
            if (!initGame(game))
                std::_Exit(kSetupFailedExit);
            game.function<mabi::TE_RegisterDefaults_fn>("TE_RegisterDefaults")();
            game.function<mabi::TE_Free_fn>("TE_Free")();
            std::_Exit(kSetupFailedExit);
        },
        ::testing::ExitedWithCode(kFaultExit), "hosted fault");
}
