// The editor's replacements of the game's services and the registrations they keep, called
// as hosted code calls them, on a host with nothing loaded.
#include "modhost/ModCodeHost.h"
#include "modhost/Replacements.h"
#include "platform/console.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace tolva::modhost;
using namespace tolva::model;

namespace mabi = tolva::abi;
using tolva::console::Capture;

namespace {

// Looks up the replacement kept for an export name and casts it to that export's function type. An
// unknown name fails the current test with the name attached, but the null pointer is still
// returned.
template <typename F> F* replacement(const char* name)
{
    const void* p = tolva::modhost::ReplacementFor(name);
    EXPECT_NE(p, nullptr) << name;
    // ReplacementFor hands back a const data pointer, so the const is dropped before the pointer
    // is reinterpreted as a function pointer.
    return reinterpret_cast<F*>(const_cast<void*>(p));
}

// These are empty functions with distinct addresses. The registration tables store those
// addresses, so the tests compare against the addresses rather than calling anything.
void actA(NpChar*) {}
void actB(NpChar*) {}
void caret(void*) {}
void weapon(void*, int) {}

// The name is copied with snprintf, which cuts it to the size of the name field and always ends it
// with a terminator.
QVMOD_WEAPON_STRUCT namedWeapon(const char* name)
{
    QVMOD_WEAPON_STRUCT w;
    std::snprintf(w.name, sizeof w.name, "%s", name);
    return w;
}

} // namespace

// Every name in the fixed export list must resolve to a replacement. Names outside that list,
// whether an exported one like TE_Init or a library one like malloc, resolve to null.
TEST(Replacements, EveryExportOfTheFixedListHasOne)
{
    for (const char* name : mabi::kHookedExportNames)
        EXPECT_NE(tolva::modhost::ReplacementFor(name), nullptr) << name;
    EXPECT_EQ(tolva::modhost::ReplacementFor("TE_Init"), nullptr);
    EXPECT_EQ(tolva::modhost::ReplacementFor("malloc"), nullptr);
}

TEST(Replacements, NpcRegistrationsPadReplaceAndRefuseIndicesOutsideTheTable)
{
    ModCodeHost host;
    auto* registerNpc = replacement<mabi::Rul_RegisterNpc_fn>("Rul_RegisterNpc");
    // The replacements take no host argument, yet what they register shows up in this host's
    // tables.
    EXPECT_TRUE(registerNpc(10, actA));
    // Registering type 10 into an empty table grows it to 11 entries and fills entries 0 to 9 with
    // zero. The ASSERT stops the test before Get(10) could read outside a shorter table.
    ASSERT_EQ(host.npcActs().count(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(host.npcActs().Get(i), 0u) << i;
    EXPECT_EQ(host.npcActs().Get(10), reinterpret_cast<uintptr_t>(&actA));

    // A later registration of the same type replaces the earlier one (a mod overriding a
    // default NPC).
    EXPECT_TRUE(registerNpc(10, actB));
    EXPECT_EQ(host.npcActs().Get(10), reinterpret_cast<uintptr_t>(&actB));
    // Replacing an existing entry leaves the count unchanged.
    EXPECT_EQ(host.npcActs().count(), 11);

    // Indices below 0 or above 65535 are refused by all three kinds of registration. Each table
    // keeps its earlier size, which the checks after the loop confirm.
    for (int32_t bad : {-1, INT32_MIN, 65536, INT32_MAX}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(registerNpc(bad, actA));
        EXPECT_FALSE(replacement<mabi::Rul_RegisterBullet_fn>("Rul_RegisterBullet")(bad, nullptr));
        EXPECT_FALSE(replacement<mabi::Rul_RegisterWeapon_fn>("Rul_RegisterWeapon")(bad, weapon));
    }
    EXPECT_EQ(host.npcActs().count(), 11);
    EXPECT_EQ(host.bullets().count(), 0);
    EXPECT_EQ(host.weapons().count(), 0);
    // 65535 is accepted, so the valid range is 0 through 65535 inclusive.
    EXPECT_TRUE(registerNpc(65535, actA)) << "the last entity type";

    // A null bullet function is still accepted. Index 2 pads entries 0 and 1, which gives a count
    // of 3.
    EXPECT_TRUE(replacement<mabi::Rul_RegisterBullet_fn>("Rul_RegisterBullet")(2, nullptr));
    EXPECT_EQ(host.bullets().count(), 3);
    EXPECT_TRUE(replacement<mabi::Rul_RegisterWeapon_fn>("Rul_RegisterWeapon")(0, weapon));
    EXPECT_EQ(host.weapons().Get(0), reinterpret_cast<uintptr_t>(&weapon));
}

// Carets are not placed by index. Each registration appends and returns the new entry's position,
// starting at 0.
TEST(Replacements, CaretsAreAppendedInOrder)
{
    ModCodeHost host;
    auto* registerCaret = replacement<mabi::Rul_RegisterCaret_fn>("Rul_RegisterCaret");
    EXPECT_EQ(registerCaret(caret), 0);
    // A null caret is stored as a zero entry and still takes a position.
    EXPECT_EQ(registerCaret(nullptr), 1);
    EXPECT_EQ(registerCaret(caret), 2);
    EXPECT_EQ(host.carets().count(), 3);
    EXPECT_EQ(host.carets().Get(1), 0u);
    // Unload empties the caret table, so the next registration starts again at position 0.
    host.Unload();
    EXPECT_EQ(host.carets().count(), 0);
    EXPECT_EQ(registerCaret(caret), 0) << "an unload empties the table";
}

TEST(Replacements, WeaponsByNameFollowTheActiveConfigurationIgnoringCase)
{
    ModCodeHost host;
    // The second and third names differ only in case. This lets the test show which of two equal
    // matches wins.
    host.ownConfig().weapons = {namedWeapon("Pulse"), namedWeapon("Spark Rifle"), namedWeapon("spark rifle")};
    auto* byName = replacement<mabi::Rul_RegisterWeaponByName_fn>("Rul_RegisterWeaponByName");
    // The capture starts before the successful call, so the empty check that follows covers the
    // success path too.
    Capture console;
    // The match ignores case and takes the first hit in configuration order. Here that is index 1
    // rather than 2, so the weapon table grows to 2 entries.
    EXPECT_TRUE(byName("SPARK RIFLE", weapon));
    EXPECT_EQ(host.weapons().count(), 2) << "the first match, at index 1";
    EXPECT_EQ(host.weapons().Get(1), reinterpret_cast<uintptr_t>(&weapon));
    EXPECT_EQ(console.text(), "");

    // A prefix of a name does not match. Each miss prints one line to the console and returns
    // false; a null name prints as (null).
    EXPECT_FALSE(byName("Spark", weapon));
    EXPECT_FALSE(byName(nullptr, weapon));
    EXPECT_EQ(console.text(), "Failed to register weapon named 'Spark' (Not found in ModConfig)!\n"
                              "Failed to register weapon named '(null)' (Not found in ModConfig)!\n");
    EXPECT_EQ(host.weapons().count(), 2) << "a miss changes nothing";
}

TEST(Replacements, ScriptCommandsCutTheirFieldsAndMapArgumentLetters)
{
    ModCodeHost host;
    auto* registerCommand = replacement<mabi::Rul_RegisterTextScriptCommand_fn>("Rul_RegisterTextScriptCommand");
    // The code "XYZW" becomes "<XYZ", a '<' followed by at most three characters. Each pattern
    // character gives one argument type: 'a' gives 1, 'N' gives 12, '-' gives 0 and '#' gives 18.
    // The call returns 1 on success.
    EXPECT_EQ(registerCommand("XYZW", "Short", "Desc", "aN-#", 7), 1);
    ASSERT_EQ(host.commands().size(), 1u);
    const TscCommandEntry& c = host.commands()[0];
    EXPECT_STREQ(c.code, "<XYZ");
    EXPECT_EQ(c.argCount, 4);
    EXPECT_EQ((std::vector<int>{c.argTypes[0], c.argTypes[1], c.argTypes[2], c.argTypes[3]}),
              (std::vector<int>{1, 12, 0, 18}));
    // The slot after the last argument stays 0.
    EXPECT_EQ(c.argTypes[4], 0);
    EXPECT_STREQ(c.shortName, "Short");
    EXPECT_STREQ(c.description, "Desc");
    EXPECT_EQ(c.value, 7);

    // Overlong fields are cut to theirs; a pattern of 40 letters gives 32 arguments, and a
    // letter outside the type alphabet gives type 0.
    const std::string longShort(40, 's');
    const std::string longDescription(300, 'd');
    // The pattern is 31 'a', then 'z', then eight 'E'. Only the first 32 characters count, so
    // argument 30 is an 'a' (type 1), argument 31 is the 'z' (type 0), and every 'E' is dropped.
    const std::string pattern = std::string(31, 'a') + "zEEEEEEEE";
    EXPECT_EQ(registerCommand("AB", longShort.c_str(), longDescription.c_str(), pattern.c_str(), -1), 1);
    const TscCommandEntry& d = host.commands()[1];
    EXPECT_STREQ(d.code, "<AB");
    // shortName keeps 31 of the 40 characters and description keeps 255 of the 300.
    EXPECT_EQ(std::string(d.shortName), std::string(31, 's'));
    EXPECT_EQ(std::string(d.description), std::string(255, 'd'));
    EXPECT_EQ(d.argCount, 32);
    EXPECT_EQ(d.argTypes[30], 1);
    EXPECT_EQ(d.argTypes[31], 0) << "'z' is no type letter";

    // Without a name there is nothing to register; null texts are empty.
    EXPECT_EQ(registerCommand(nullptr, "S", "D", "a", 0), 0);
    EXPECT_EQ(registerCommand("N", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(host.commands().size(), 3u);
    EXPECT_EQ(host.commands()[2].argCount, 0);
}

// Capacity grows in steps of 32. The first entry gives capacity 32, the 32nd still fits, and the
// 33rd raises it to 64. The entry at index 32 holding value 32 shows that the earlier contents
// survive the growth.
TEST(Replacements, CommandTableGrowsThirtyTwoAtATime)
{
    ModCodeHost host;
    auto* registerCommand = replacement<mabi::Rul_RegisterTextScriptCommand_fn>("Rul_RegisterTextScriptCommand");
    std::vector<std::pair<size_t, size_t>> seen;
    for (int i = 0; i < 33; ++i) {
        registerCommand("CMD", "", "", "", i);
        if (i == 0 || i == 31 || i == 32)
            seen.emplace_back(host.commands().size(), host.commandCapacity());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{1, 32}, {32, 32}, {33, 64}}));
    EXPECT_EQ(host.commands()[32].value, 32);
}

TEST(Replacements, ServicesPrintTheirCallsAndAnswerNeutrally)
{
    ModCodeHost host;
    Capture console;
    using Case = std::pair<std::function<void()>, std::string>;
    // Only the SetNpChar case captures this variable by reference, so that the record it receives
    // can be checked after the loop.
    NpChar* out = nullptr;
    const std::vector<Case> cases = {
        {[] { replacement<mabi::Rul_Log_fn>("Rul_Log")("plain %d|%s\n", 5, "x"); }, "plain 5|x\n"},
        {[] { replacement<mabi::Rul_LogInfo_fn>("Rul_LogInfo")("Tag", "value %d", 3); },
         "[RULAPI | INFO    | Tag] value 3\n"},
        {[] { replacement<mabi::__Rul__LogWarn_fn>("__Rul__LogWarn")("f.cpp", 9, "W", "careful %s", "now"); },
         "[RULAPI | WARNING | W] careful now\n"},
        {[] { replacement<mabi::__Rul__LogError_fn>("__Rul__LogError")("f.cpp", 9, "E", "bad %x", 255); },
         "[RULAPI | ERROR   | E] bad ff\n"},
        {[] { replacement<mabi::Rul_Log_EnableStackLines_fn>("Rul_Log_EnableStackLines")(true); }, ""},
        {[] { replacement<mabi::Rul_LogColor_fn>("Rul_LogColor")(0xFF); }, ""},
        {[] { EXPECT_TRUE(replacement<mabi::IsNpcOnScreen_fn>("IsNpcOnScreen")(nullptr)); }, "IsNpcOnScreen()\n"},
        {[] { replacement<mabi::SetBullet_fn>("SetBullet")(3, 10, -20, 1, 4, 5, 6); },
         "SetBullet(3, (10, -20), UP, 4, 5, 6)\n"},
        {[] { replacement<mabi::SetCaret_fn>("SetCaret")(7, 8, 2, 0); }, "SetCaret((7, 8), 2, LEFT, out)\n"},
        {[] { replacement<mabi::Rul_Explode_fn>("Rul_Explode")(42, "x > 0", "a.cpp", nullptr, true); },
         "Rul_Explode(42, \"x > 0\", \"a.cpp\", \"(null)\", 1)\n"},
        {[] { replacement<mabi::Rul_Video_SetResolution_fn>("Rul_Video_SetResolution")(1, 2); },
         "Rul_Video_SetResolution()\n"},
        {[] { EXPECT_EQ(replacement<mabi::Rul_LoadSynthra_fn>("Rul_LoadSynthra")("a.qvt"), 0); },
         "Rul_LoadSynthra(\"a.qvt\")\n"},
        {[] { EXPECT_EQ(replacement<mabi::Rul_LoadCustomSound_fn>("Rul_LoadCustomSound")("b.wav"), 0); },
         "Rul_LoadCustomSound(\"b.wav\")\n"},
        {[] { replacement<mabi::SetConsoleTextColor_fn>("SetConsoleTextColor")(1); }, "SetConsoleTextColor()\n"},
        {[] { replacement<mabi::UpdateConsoleTextInputCursor_fn>("UpdateConsoleTextInputCursor")(); },
         "UpdateConsoleTextInputCursor()\n"},
        {[] { EXPECT_TRUE(replacement<mabi::ProcessConsoleTextInput_fn>("ProcessConsoleTextInput")("hi")); },
         "ProcessConsoleTextInput()\n"},
        {[] {
             // Registering a net score type returns 1. Its numeric arguments print as eight-digit
             // hex, so 1 prints as 0x00000001.
             EXPECT_EQ(replacement<mabi::Rul_RegisterNetScoreType_fn>("Rul_RegisterNetScoreType")(
                           "Kills", "K", "Enemies", 1, 0xABCDEF, 0xFFFFFFFF),
                       1);
         },
         "Rul_RegisterNetScoreType('Kills', 'K', 'Enemies', 0x00000001, 0x00ABCDEF, 0xFFFFFFFF)\n"},
        {[&] {
             // Direction 2 prints as RIGHT, the ninth argument prints as the word out, and the
             // boolean prints as true.
             replacement<mabi::SetNpChar_fn>("SetNpChar")(12, 100, 200, -3, 4, 2, 0xBEEF, 5, &out, true);
         },
         "SetNpChar(12, (100, 200), <-3, 4>, RIGHT, 0x0000BEEF, 5, out, true)\n"},
        {[] {
             // A null output pointer is accepted, yet the call still prints out. Direction 7
             // prints as DOWN.
             replacement<mabi::SetNpChar_Backwards_fn>("SetNpChar_Backwards")(1, 2, 3, 4, 5, 7, 0, -1, nullptr,
                                                                           false);
         },
         "SetNpChar_Backwards(1, (2, 3), <4, 5>, DOWN, 0x00000000, -1, out, false)\n"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        // The console is cleared before each case, so every expectation sees only the output of
        // its own call.
        console.clear();
        cases[i].first();
        EXPECT_EQ(console.text(), cases[i].second);
    }

    // The spawn hands out one zeroed record with the values given.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->type, 12);
    EXPECT_EQ(out->x, 100);
    EXPECT_EQ(out->y, 200);
    EXPECT_EQ(out->xm, -3);
    EXPECT_EQ(out->ym, 4);
    // Direction 2 was passed, yet direct stays 0 and status stays 0. Only the type, position and
    // speed reach the zeroed record.
    EXPECT_EQ(out->direct, 0);
    EXPECT_EQ(out->status, 0);

    console.clear();
    auto* logNoNewline = replacement<mabi::Rul_LogInfoNoNL_fn>("Rul_LogInfoNoNL");
    const int written = logNoNewline("T", "%d%d", 1, 2);
    EXPECT_EQ(console.text(), "[RULAPI | INFO    | T] 12");
    // Writing "12" returns 2. The tag prefix is printed but not counted, and no newline follows.
    EXPECT_EQ(written, 2) << "what the mod's own formatted print returns, without the tag";
    // The longer tag leaves the count at the length of the formatted message alone.
    EXPECT_EQ(logNoNewline("LongerTag", "%s", "abc"), 3);
}

TEST(Replacements, ResolutionClockAndSoundReachTheHost)
{
    ModCodeHost host;
    std::vector<std::pair<int, int>> played;
    // The sink has to be set before the sound calls, because it is what records them.
    host.SetSoundSink([&](int32_t sound, int32_t mode) { played.emplace_back(sound, mode); });
    Capture console;

    int32_t width = 0, height = 0;
    replacement<mabi::Rul_Video_GetResolution_fn>("Rul_Video_GetResolution")(&width, &height);
    // The resolution replacement writes 428 by 600 through the pointers it is given.
    EXPECT_EQ(std::pair(width, height), std::pair(428, 600));
    // Null pointers are tolerated, and each call still prints its name.
    replacement<mabi::Rul_Video_GetResolution_fn>("Rul_Video_GetResolution")(nullptr, nullptr);
    EXPECT_EQ(console.text(), "Rul_Video_GetResolution()\nRul_Video_GetResolution()\n");

    auto* getTicks = replacement<mabi::GetTicks_fn>("GetTicks");
    // Ticks start at 0 and rise by one with each AdvanceTick.
    EXPECT_EQ(getTicks(), 0u);
    host.AdvanceTick();
    host.AdvanceTick();
    EXPECT_EQ(getTicks(), 2u);

    // Only the sound number and the mode reach the sink. The four position arguments are dropped,
    // so this call records (5, 1).
    replacement<mabi::PlaySoundObject2D_fn>("PlaySoundObject2D")(100, 200, 300, 400, 5, 1);
    replacement<mabi::PlaySoundObject_fn>("PlaySoundObject")(9, -1);
    EXPECT_EQ(played, (std::vector<std::pair<int, int>>{{5, 1}, {9, -1}}));
}

TEST(Replacements, PlayerStatePrintout)
{
    ModCodeHost host;
    Capture console;
    auto* registerState = replacement<mabi::Rul_RegisterPlayerState_fn>("Rul_RegisterPlayerState");
    struct Case {
        int32_t outputType;
        const char* line;
    };
    const Case cases[] = {
        {0, "  > iOutputType       = PSAOT_PLAYER_FRAME\n"},
        {1, "  > iOutputType       = PSAOT_PLAYER_ANIMATION\n"},
        {2, "  > iOutputType       = PSAOT_CUSTOM\n"},
        {7, "  > iOutputType       = 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputType);
        console.clear();
        // The call returns 1 for every output type.
        EXPECT_EQ(registerState("Dash", 0x1FFFFFFFEull, 0x80000000u, reinterpret_cast<PlayerStateActFunc>(0x1234),
                                nullptr, reinterpret_cast<PlayerStateDrawFunc>(0xABCDEF012ull), 3, -1,
                                c.outputType),
                  1);
        // The 64-bit flags are printed as their low 32 bits, so 0x1FFFFFFFE shows as 0xFFFFFFFE
        // (-2). Pointers are padded to eight hex digits but widen when a value needs more. Output
        // types 0 to 2 print by name and any other value prints as its number.
        EXPECT_EQ(console.text(), std::string("Rul_RegisterPlayerState()\n"
                                              "  > pStateName        = \"Dash\"\n"
                                              "  > iFlags            = 0xFFFFFFFE (-2)\n"
                                              "  > iTransmitFlags    = 0x80000000 (-2147483648)\n"
                                              "  > pActFunc          = 0x00001234\n"
                                              "  > pAnimFunc         = 0x00000000\n"
                                              "  > pDrawFunc         = 0xABCDEF012\n"
                                              "  > pPlayerStateIndex = 3\n"
                                              "  > iIndexOverride    = -1\n") +
                                      c.line);
    }
}

TEST(Replacements, GameMembersAreMatchedByTheirCppNames)
{
    struct Case {
        const char* mangled;
        const char* kind;   // font, surface, zero or none
    };
    // Both LoadFont overloads map to one font replacement, and GetNextFreeSurfaceID has its own.
    // Reset and Count share one replacement that returns zero. Constructors, destructors,
    // assignment, free functions, other classes' members, plain export names and malformed names
    // get none.
    const Case cases[] = {
        {"_ZN11FontManager8LoadFontEPKci", "font"},
        {"_ZN11FontManager8LoadFontEPKcib", "font"},
        {"_ZN12CacheSurface20GetNextFreeSurfaceIDEihh", "surface"},
        {"_ZN12CacheSurface5ResetEv", "zero"},
        {"_ZN12CacheSurface5CountEv", "zero"},
        {"_ZN12CacheSurfaceC1Ev", "none"},
        {"_ZN12CacheSurfaceD2Ev", "none"},
        {"_ZN12CacheSurfaceaSERKS_", "none"},
        {"_Z19CountCachedSurfacesR12CacheSurface", "none"},
        {"_ZN11FontManager10UnloadFontEi", "none"},
        {"_ZN16BaseModInterface6OnInitEv", "none"},
        {"GetTicks", "none"},
        {"_Znot a name", "none"},
    };
    // Any non-null pointer other than the font and surface replacements counts as "zero". The call
    // near the end confirms that this shared one returns 0.
    auto kindOf = [](const void* p) -> std::string {
        if (!p)
            return "none";
        if (p == tolva::modhost::MemberReplacementFor("_ZN11FontManager8LoadFontEPKci"))
            return "font";
        if (p == tolva::modhost::MemberReplacementFor("_ZN12CacheSurface20GetNextFreeSurfaceIDEihh"))
            return "surface";
        return "zero";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mangled);
        EXPECT_EQ(kindOf(tolva::modhost::MemberReplacementFor(c.mangled)), c.kind);
    }

    Capture console;
    auto* font = reinterpret_cast<mabi::FontManager_LoadFont_fn*>(
        const_cast<void*>(tolva::modhost::MemberReplacementFor("_ZN11FontManager8LoadFontEPKci")));
    auto* surface = reinterpret_cast<mabi::CacheSurface_GetNextFreeSurfaceID_fn*>(
        const_cast<void*>(tolva::modhost::MemberReplacementFor("_ZN12CacheSurface20GetNextFreeSurfaceIDEihh")));
    auto* member = reinterpret_cast<mabi::CacheSurface_Member_fn*>(
        const_cast<void*>(tolva::modhost::MemberReplacementFor("_ZN12CacheSurface5ResetEv")));
    // The font replacement prints the font name and returns 0. The surface replacement prints its
    // three arguments and returns 856 for these inputs. The shared member replacement returns 0
    // without printing.
    EXPECT_EQ(font(nullptr, "Courier", 12), 0);
    EXPECT_EQ(surface(nullptr, -4, 200, 1), 856);
    EXPECT_EQ(member(nullptr), 0);
    EXPECT_EQ(console.text(), "Tried to load font Courier!\nRul_GetNextFreeSurfaceID(-4, 200, 1)\n");
}
