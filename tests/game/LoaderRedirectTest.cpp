// The platform loader on the stand-in game: the exported functions it lists, redirections
// written in one go, the size check that keeps a jump inside its function, and the page
// protection given back after writing.
#include "tests/game/HostedLibs.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

using namespace gametest;
using namespace tolva::game;
namespace mabi = tolva::abi;
using tolva::loader::ExportedFunction;
using tolva::loader::RedirectResult;

namespace {

// Replacement bodies: a call that returns 77, or false, shows that the redirected call reached
// them.
uint32_t fakeTicks() { return 77; }
bool fakeRegisterNpc(int32_t, NpcActFunc) { return false; }

// The protection flags ("r-xp") of the mapping holding an address, from /proc/self/maps.
std::string protectionAt(const void* address)
{
    // Each maps line reads "start-end perms ..." with hex bounds. The flags of the first range
    // holding the address are returned, for example "r-xp".
    std::ifstream maps("/proc/self/maps");
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        std::string range, flags;
        in >> range >> flags;
        // The text before '-' is the inclusive start and the text after it is the exclusive end of
        // the range.
        const uintptr_t from = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uintptr_t to = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (a >= from && a < to)
            return flags;
    }
    // No mapping holds the address, so the caller's flag comparison fails.
    return "";
}

std::map<std::string, ExportedFunction> byName(const Library& lib)
{
    // Keyed by name. If a name is listed twice, the later entry replaces the earlier one.
    std::map<std::string, ExportedFunction> out;
    for (const ExportedFunction& f : lib.exportedFunctions())
        out[f.name] = f;
    return out;
}

} // namespace

TEST(LoaderRedirect, ExportedFunctionsAreTheLibrarysOwnFunctionsWithTheirSizes)
{
    Library game(gameExe());
    ASSERT_TRUE(game.ok()) << game.error();
    const auto functions = byName(game);
    for (const char* name : mabi::kHookedExportNames) {
        SCOPED_TRACE(name);
        ASSERT_EQ(functions.count(name), 1u);
        // The listed address and size must agree with what the symbol lookups report for the same
        // name.
        EXPECT_EQ(functions.at(name).address, game.symbol(name));
        EXPECT_EQ(functions.at(name).size, game.symbolSize(name));
    }
    // The interoperability entry point and a C++ method are listed as well, not only the hooked
    // names.
    EXPECT_EQ(functions.count("TE_Init"), 1u);
    EXPECT_EQ(functions.count("_ZN11FontManager8LoadFontEPKci"), 1u);
    // Data and functions of other objects are not the game's functions.
    EXPECT_EQ(functions.count("_ZN12CacheSurface6sCountE"), 0u);
    EXPECT_EQ(functions.count("malloc"), 0u);
    EXPECT_EQ(functions.count("printf"), 0u);
}

TEST(LoaderRedirect, AllRedirectionsLandAndThePagesGetTheirProtectionBack)
{
    Library game(gameExe());
    ASSERT_TRUE(game.ok()) << game.error();
    const auto functions = byName(game);
    auto* getTicks = game.function<mabi::GetTicks_fn>("GetTicks");
    // The native result before redirecting makes the later 77 proof that the jump landed.
    EXPECT_EQ(getTicks(), standin::kNativeTicks);
    const std::string before = protectionAt(reinterpret_cast<void*>(getTicks));
    // Code starts read-execute. redirectAll must make the page writable and then restore this
    // exact flag string, which the last check compares.
    EXPECT_EQ(before.substr(0, 3), "r-x");

    // Both entries are written in one call. applied counts how many were written.
    const tolva::loader::RedirectAllResult done = tolva::loader::redirectAll(
        {{&functions.at("GetTicks"), reinterpret_cast<const void*>(&fakeTicks)},
         {&functions.at("Rul_RegisterNpc"), reinterpret_cast<const void*>(&fakeRegisterNpc)}});
    EXPECT_EQ(done.applied, 2u);
    EXPECT_EQ(done.result, RedirectResult::Ok);
    EXPECT_EQ(getTicks(), 77u);
    EXPECT_FALSE(game.function<mabi::Rul_RegisterNpc_fn>("Rul_RegisterNpc")(1, nullptr));
    EXPECT_EQ(protectionAt(reinterpret_cast<void*>(getTicks)), before);
}

TEST(LoaderRedirect, ShortFunctionStopsTheRunAndKeepsItsBytes)
{
    Library game(gameExe("gameroot-short-exports"));
    ASSERT_TRUE(game.ok()) << game.error();
    const auto functions = byName(game);
    // One long enough (the interoperability exports keep their full bodies), then a short one.
    const ExportedFunction& teInit = functions.at("TE_Init");
    const ExportedFunction& getTicks = functions.at("GetTicks");
    // These checks set up the run: TE_Init has room for a jump, but GetTicks is shorter than
    // kRedirectBytes, so a jump there would run into the following bytes.
    ASSERT_GE(teInit.size, tolva::loader::kRedirectBytes);
    ASSERT_LT(getTicks.size, tolva::loader::kRedirectBytes);
    unsigned char original[tolva::loader::kRedirectBytes];
    // The saved bytes extend past GetTicks' body into whatever follows it. The later memcmp proves
    // that none of them changed.
    std::memcpy(original, getTicks.address, sizeof original);

    const tolva::loader::RedirectAllResult done = tolva::loader::redirectAll(
        {{&teInit, reinterpret_cast<const void*>(&fakeTicks)}, {&getTicks, reinterpret_cast<const void*>(&fakeTicks)},
         {&functions.at("Rul_RegisterNpc"), reinterpret_cast<const void*>(&fakeRegisterNpc)}});
    // The run stops at the first short entry. TE_Init was written (applied is 1), GetTicks was
    // refused with TooShort, and Rul_RegisterNpc after it was not written.
    EXPECT_EQ(done.applied, 1u);
    EXPECT_EQ(done.result, RedirectResult::TooShort);
    EXPECT_EQ(std::memcmp(original, getTicks.address, sizeof original), 0) << "the next function is untouched";
    EXPECT_EQ(game.function<mabi::GetTicks_fn>("GetTicks")(), standin::kNativeTicks);
    // A single redirect applies the same size check as the batch.
    EXPECT_EQ(tolva::loader::redirect(getTicks.address, reinterpret_cast<const void*>(&fakeTicks)),
              RedirectResult::TooShort);
    // Not the start of a function: the middle of one, or data.
    EXPECT_EQ(tolva::loader::redirect(static_cast<char*>(teInit.address) + 1, reinterpret_cast<const void*>(&fakeTicks)),
              RedirectResult::NotAFunctionStart);
    EXPECT_EQ(tolva::loader::redirect(game.symbol("_ZN12CacheSurface6sCountE"), reinterpret_cast<const void*>(&fakeTicks)),
              RedirectResult::NotAFunctionStart);
}
