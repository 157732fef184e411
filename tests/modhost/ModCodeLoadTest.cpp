// Loading the stand-in game and the sample mods into the host: the console transcript, the
// registrations, the redirections, unloading for real, and every failure the host survives.
// Every game variant shares the soname Merrowin.exe, so each test (its own process under
// CTest) loads one variant only.
#include "modhost/ModCodeHost.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/GameRoots.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include "game/StandIns.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

using namespace tolva::modhost;
using namespace tolva::game;
using namespace tolva::model;

namespace mabi = tolva::abi;
using tolva::console::Capture;
using tolva::loader::isLoaded;
using tolva::ui::Answer;

namespace {

// Caption that every failure box carries; expectFailure and several tests compare prompts against
// it.
const QString kErrorCaption = "Error - TolvaEditor 2";

// The transcript with the root folder as <root> and the addresses of the player state's
// functions, which differ from run to run, as <address>.
std::string normalise(std::string text, const std::string& root)
{
    // Each pass replaces the first remaining occurrence of the root until none is left.
    for (size_t at; (at = text.find(root)) != std::string::npos;)
        text.replace(at, root.size(), "<root>");
    // Matches "Func", the padding spaces and "=" before an upper-case hex address of 8 to 16
    // digits; the captured prefix is kept, so "pActFunc          = 0x..." keeps its alignment and
    // becomes "pActFunc          = <address>".
    static const std::regex address("(Func +=) 0x[0-9A-F]{8,16}");
    return std::regex_replace(text, address, "$1 <address>");
}

// Every variant root holds its game program under the same file name, so variants differ only by
// folder.
std::string gameOf(const std::string& variant) { return gameroots::root(variant) + "/Merrowin.exe"; }
// A mod's own library is named after its folder: folder TestMod in variant gameroot gives the
// TestMod folder's TestMod.so.
std::string libraryOf(const std::string& folder, const std::string& variant = "gameroot")
{
    return gameroots::modFolder(folder, variant) + "/" + folder + ".so";
}

// Loads with the editor's own consent (the Load Mod Code command) and records the console.
struct Load {
    // Whatever LoadModCode returned.
    bool result = false;
    // Everything written to the console while the load ran.
    std::string console;
};
// The capture starts before the call, so lines printed by the host, the game and the mod during
// loading all land in console. The true second argument is the opposite of the false that
// OwnConfigurationIsReadFromTheModWhenTheEditorsIsNotUsed passes to have the mod's own
// configuration read.
Load load(ModCodeHost& host, const std::string& modPath, ModCodeConsent consent = ModCodeConsent::Given)
{
    Capture capture;
    Load l;
    l.result = host.LoadModCode(modPath, true, consent);
    l.console = capture.text();
    return l;
}

// Callers that may miss a symbol check the returned pointer before calling it.
template <typename F> F* symbolOf(const tolva::loader::Library& lib, const char* name)
{
    return lib.function<F>(name);
}

// Line printed when the game's TE_Free runs; its presence or absence in a transcript shows whether
// the host let the game take its leave.
const char* const kFreeMarker = "[RULAPI | INFO    | Merrowin] TE_Free()\n";

} // namespace

TEST(ModCodeLoad, SampleModLoadsRegistersAndUnloadsWithTheTranscript)
{
    ScriptedUi ui;
    ModCodeHost host;
    const std::string root = gameroots::root();
    // Given consent, so no question is asked before the libraries run.
    Load l = load(host, root + "/TestMod");
    ASSERT_TRUE(l.result) << l.console;
    EXPECT_TRUE(host.codeLoaded());
    // The registration step's output lands between "[" and "DONE]", so the mod's own messages sit
    // inside that status bracket; the weapon that could not be registered is reported but does not
    // fail the load.
    EXPECT_EQ(normalise(l.console, root),
              "Searching for Mod DLL '<root>/TestMod/TestMod.so'...\n"
              "[WAIT] Loading Merrowin.exe from '<root>/Merrowin.exe'...\r[DONE]\n"
              "[WAIT] Hooking functions...\r[DONE]\n"
              "[WAIT] Initializing Kestrune Multiplayer...\r[DONE]\n"
              "[WAIT] Loading Mod DLL from '<root>/TestMod/TestMod.so'...\r[DONE]\n"
              "[WAIT] Registering default NPCs...\r[DONE]\n"
              "[WAIT] Registering mod code...\r["
              "Failed to register weapon named 'Spark Rifle' (Not found in ModConfig)!\n"
              "Rul_RegisterPlayerState()\n"
              "  > pStateName        = \"SampleState\"\n"
              "  > iFlags            = 0x00000002 (2)\n"
              "  > iTransmitFlags    = 0x00000003 (3)\n"
              "  > pActFunc          = <address>\n"
              "  > pAnimFunc         = <address>\n"
              "  > pDrawFunc         = <address>\n"
              "  > pPlayerStateIndex = 0\n"
              "  > iIndexOverride    = -1\n"
              "  > iOutputType       = PSAOT_CUSTOM\n"
              "Rul_RegisterNetScoreType('Rescues', 'R', 'Creatures rescued', 0x00000001, 0x00000002, 0x00000003)\n"
              "[RULAPI | INFO    | TestMod] OnInit: caret 0 registered\n"
              "[RULAPI | WARNING | TestMod] sample warning 1\n"
              "[RULAPI | ERROR   | TestMod] sample error 2\n"
              "[TestMod] ready\n"
              "DONE]\n"
              "Successfully loaded this mod's code into memory!\n");
    EXPECT_EQ(host.folderName(), "TestMod");
    EXPECT_EQ(host.modPath(), root + "/TestMod");

    // The game's defaults (through its own call of the redirected registration) and the mod's.
    ASSERT_EQ(host.npcActs().count(), tolva::game::standin::kModFaulty + 1);
    for (int type : {tolva::game::standin::kGameWalker, tolva::game::standin::kGameFaller, tolva::game::standin::kGameSpawner, tolva::game::standin::kModWalker,
                     tolva::game::standin::kModFaller, tolva::game::standin::kModShortLived, tolva::game::standin::kModFollower, tolva::game::standin::kModFaulty})
        EXPECT_NE(host.npcActs().Get(type), 0u) << type;
    EXPECT_EQ(host.npcActs().Get(0), 0u);
    EXPECT_EQ(host.npcActs().Get(8), 0u);
    EXPECT_EQ(host.carets().count(), 1);
    EXPECT_EQ(host.bullets().count(), 2);
    EXPECT_EQ(host.weapons().count(), 2);
    ASSERT_EQ(host.commands().size(), 1u);
    EXPECT_STREQ(host.commands()[0].code, "<XYZ");

    {
        // The game's exports now reach the editor, called from outside and from inside the game.
        tolva::loader::Library game;
        // Opening the already loaded game by path reaches the instance the host loaded, so its
        // exports see the host's state.
        ASSERT_TRUE(game.open(gameOf("gameroot")));
        auto* getTicks = symbolOf<mabi::GetTicks_fn>(game, "GetTicks");
        EXPECT_EQ(getTicks(), 0u);
        // A tick advanced in the host shows through the game's own GetTicks: 0 before, 1 after.
        host.AdvanceTick();
        EXPECT_EQ(getTicks(), 1u);
        Capture capture;
        auto* nextSurface =
            symbolOf<int(void*, int32_t, uint8_t, uint8_t)>(game, "_ZN12CacheSurface20GetNextFreeSurfaceIDEihh");
        auto* count = symbolOf<int(void*)>(game, "_ZN12CacheSurface5CountEv");
        auto* countCached = symbolOf<int(void*)>(game, "_Z19CountCachedSurfacesR12CacheSurface");
        auto* loadFont = symbolOf<int(void*, const char*, int32_t)>(game, "_ZN11FontManager8LoadFontEPKci");
        ASSERT_TRUE(nextSurface && count && countCached && loadFont);
        // A zeroed buffer serves as the object pointer; its first word staying 0 shows that no
        // native body wrote to it.
        int32_t object[4] = {};
        EXPECT_EQ(nextSurface(object, 1, 2, 3), 856);
        EXPECT_EQ(loadFont(object, "Mono", 8), 0);
        EXPECT_EQ(count(object), 0);
        EXPECT_EQ(countCached(object), 0) << "the member it calls is redirected";
        EXPECT_EQ(object[0], 0) << "the native bodies did not run";
        EXPECT_EQ(*static_cast<int32_t*>(game.symbol("_ZN12CacheSurface6sCountE")), 0) << "data stays as it was";
        // Only the two redirected calls that print write anything; the two count functions stay
        // silent.
        EXPECT_EQ(capture.text(), "Rul_GetNextFreeSurfaceID(1, 2, 3)\nTried to load font Mono!\n");
    }

    // The capture begins before Unload so TE_Free's line is caught, and it must be the only line.
    Capture unload;
    host.Unload();
    EXPECT_EQ(unload.text(), kFreeMarker);
    EXPECT_FALSE(host.codeLoaded());
    // Unload empties every registration table, the commands, the tick count and the mod path.
    EXPECT_EQ(host.npcActs().count(), 0);
    EXPECT_EQ(host.carets().count(), 0);
    EXPECT_EQ(host.commands().size(), 0u);
    EXPECT_EQ(host.tickCount(), 0u);
    EXPECT_EQ(host.modPath(), "");
    EXPECT_EQ(host.folderName(), "TestMod") << "an unload keeps the folder name";
    // Both the mod library and the game program must be gone from the process, so a later load
    // starts from a fresh copy of each.
    EXPECT_FALSE(isLoaded(libraryOf("TestMod")));
    EXPECT_FALSE(isLoaded(gameOf("gameroot")));
}

TEST(ModCodeLoad, ReloadingRunsTheModAfreshEveryTime)
{
    ModCodeHost host;
    const std::string modPath = gameroots::modFolder("TestMod");
    // A hundred cycles: a reference leaked by any cycle would keep a library loaded and fail the
    // isLoaded checks, and a reused copy would report more than one OnInit.
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        Load l = load(host, modPath);
        ASSERT_TRUE(l.result) << l.console;
        if (cycle == 0 || cycle == 99) {
            // A fresh library each time: its own start, its own single OnInit.
            tolva::loader::Library mod;
            ASSERT_TRUE(mod.open(libraryOf("TestMod")));
            EXPECT_EQ(symbolOf<SampleMod_Count_fn>(mod, "SampleMod_InitCount")(), 1);
        }
        EXPECT_EQ(host.npcActs().count(), tolva::game::standin::kModFaulty + 1);
        // Swallows TE_Free's line so the hundred unloads stay off the test's output.
        Capture quiet;
        host.Unload();
        ASSERT_FALSE(isLoaded(libraryOf("TestMod")));
        ASSERT_FALSE(isLoaded(gameOf("gameroot")));
    }
}

TEST(ModCodeLoad, PathsWithBackslashesAndTrailingSeparatorLoadTheSame)
{
    ModCodeHost host;
    // Turns the path into one ending in "\TestMod\": the slash before the folder becomes a
    // backslash and a trailing one is added. The host must hand back the forward-slash form
    // without a trailing separator.
    std::string path = gameroots::modFolder("TestMod");
    path += '\\';
    path[path.rfind('/')] = '\\';
    Load l = load(host, path);
    EXPECT_TRUE(l.result) << l.console;
    EXPECT_EQ(host.modPath(), gameroots::modFolder("TestMod"));
    EXPECT_EQ(host.folderName(), "TestMod");
}

// The one question asked before a mod being opened runs the game program and a library.
QString consentQuestion(const std::string& game, const std::string& library)
{
    return QString::fromStdString("This mod contains code libraries (" + game + ", " + library +
                                  ") that run as part of the editor. Load them?");
}

TEST(ModCodeLoad, ConsentIsAskedWhenAModIsOpenedAndNoLoadsNothing)
{
    const std::string modPath = gameroots::modFolder("TestMod");
    const QString question = consentQuestion(gameOf("gameroot"), libraryOf("TestMod"));
    ModCodeHost host;
    {
        ScriptedUi ui;
        // The answer is scripted against the exact question text, so a change in wording shows up
        // as a failed prompt check.
        ui.answerMessage(Answer::No, question);
        Load l = load(host, modPath, ModCodeConsent::AskFirst);
        EXPECT_FALSE(l.result);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].text, question);
        EXPECT_EQ(ui.prompts()[0].caption, "Mod Configuration Warning - TolvaEditor 2");
        // Declining stops before the game program is loaded, so its load line never reaches the
        // console.
        EXPECT_EQ(l.console.find("[WAIT] Loading Merrowin.exe"), std::string::npos) << "nothing of the game ran";
        EXPECT_FALSE(isLoaded(gameOf("gameroot")));
        EXPECT_FALSE(isLoaded(libraryOf("TestMod")));
        EXPECT_FALSE(host.codeLoaded());
    }
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, question);
        // Yes on the same host then loads normally; the earlier refusal left nothing behind that
        // gets in the way.
        EXPECT_TRUE(load(host, modPath, ModCodeConsent::AskFirst).result);
        EXPECT_TRUE(host.codeLoaded());
        EXPECT_EQ(ui.prompts().size(), 1u) << "asked once";
    }
    {
        // The command is consent: no question.
        ScriptedUi ui;
        // No answer is scripted, and with Given consent the load succeeds without a question.
        EXPECT_TRUE(load(host, modPath, ModCodeConsent::Given).result);
    }
}

TEST(ModCodeLoad, GameProgramAndBaseLibraryAreAskedAboutToo)
{
    // A folder holding a game program and mods: without a library of the mod's own, the
    // game and the base library would run; a folder named data in any case is asked about
    // as well. Each file is named by its plain path, never through the mod's folder.
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    // Lays out a game root with mod folders NoCode and DATA, neither with a library of its own;
    // the base library at data/data.so, used below, is part of the layout too.
    ASSERT_TRUE(gameroots::layOut(game, "NoCode", ""));
    ASSERT_TRUE(gameroots::layOut(game, "DATA", ""));
    const std::string library = game + "/data/data.so";
    // All three folders fall back to the same base library, so the question is the same for each.
    for (const std::string folder : {"NoCode", "data", "DATA"}) {
        SCOPED_TRACE(folder);
        const std::string modPath = game + "/" + folder;
        const QString question = consentQuestion(game + "/Merrowin.exe", library);
        ModCodeHost host;
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::No, question);
            Load l = load(host, modPath, ModCodeConsent::AskFirst);
            EXPECT_FALSE(l.result);
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].text, question);
            // Declining means no step ran at all, not even the game program's load.
            EXPECT_EQ(l.console.find("[WAIT]"), std::string::npos) << l.console;
            EXPECT_FALSE(isLoaded(game + "/Merrowin.exe"));
            EXPECT_FALSE(isLoaded(library));
        }
        {
            ScriptedUi ui;
            ui.answerMessage(Answer::Yes, question);
            Load l = load(host, modPath, ModCodeConsent::AskFirst);
            EXPECT_TRUE(l.result) << l.console;
            // The load line names the base library by its plain path, not through the mod folder.
            EXPECT_NE(l.console.find("[WAIT] Loading Mod DLL from '" + library + "'"), std::string::npos);
            // Silences TE_Free's line during the unload that frees the game for the next folder.
            Capture quiet;
            host.Unload();
        }
    }
}

TEST(ModCodeLoad, GameProgramAloneIsAskedAboutAsOneLibrary)
{
    // No library of the mod's own and no base library: only the game program would run.
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "Bare", ""));
    // With the base library removed, only the game program is left to run.
    ASSERT_TRUE(tolva::fs::removeFile(game + "/data/data.so"));
    ScriptedUi ui;
    ui.answerMessage(Answer::No);
    ModCodeHost host;
    EXPECT_FALSE(load(host, game + "/Bare", ModCodeConsent::AskFirst).result);
    ASSERT_EQ(ui.prompts().size(), 1u);
    // One file takes the singular wording, "a code library ... runs ... Load it?".
    EXPECT_EQ(ui.prompts()[0].text, QString::fromStdString("This mod contains a code library (" + game +
                                                           "/Merrowin.exe) that runs as part of the editor. Load it?"));
    EXPECT_FALSE(isLoaded(game + "/Merrowin.exe"));
}

TEST(ModCodeLoad, OpeningAModWithoutAGameProgramAsksNothingLoadsNothingAndSaysWhy)
{
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "Alone", "TestMod"));
    // Without the game program there is nothing to ask about, so the host reports the failure
    // directly.
    ASSERT_TRUE(tolva::fs::removeFile(game + "/Merrowin.exe"));
    // No question; one box with the system's reason, as a failed load of the game shows it.
    const QString reason = QString::fromStdString(game + "/Merrowin.exe: No such file or directory");
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, reason);
    ModCodeHost host;
    Load l = load(host, game + "/Alone", ModCodeConsent::AskFirst);
    EXPECT_FALSE(l.result);
    EXPECT_FALSE(host.codeLoaded());
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].text, reason);
    EXPECT_EQ(ui.prompts()[0].caption, kErrorCaption);
    // The console says which path it looked at for the game program.
    EXPECT_NE(l.console.find("No game program at '" + game + "/Merrowin.exe'"), std::string::npos) << l.console;
    EXPECT_EQ(l.console.find("[WAIT]"), std::string::npos) << l.console;
    // The mod's own library is never loaded once the game program is missing.
    EXPECT_FALSE(isLoaded(game + "/Alone/Alone.so"));
}

TEST(ModCodeLoad, StrayBaseLibraryInTheModFolderIsOfferedForDeletion)
{
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "Stray", ""));
    ASSERT_TRUE(gameroots::layOut(game, "DATA", ""));
    // A copy of the base library placed in the mod folder under the base name is what triggers the
    // question.
    const std::string stray = game + "/Stray/data.so";
    std::filesystem::copy_file(game + "/data/data.so", stray);
    const QString question = "Detected 'data.so' in your mod's folder!\n\nIf you are compiling via the Vexa Ondrel, "
                             "you should compile to 'Stray.so' instead.\n\nDo you want to delete 'data.so' from your "
                             "mod folder?";
    ModCodeHost host;
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::No, question);
        EXPECT_TRUE(load(host, game + "/Stray").result) << "the base library is used either way";
        EXPECT_EQ(ui.prompts().at(0).caption, "Mod Configuration Warning - TolvaEditor 2");
        // No keeps the stray copy in place.
        EXPECT_TRUE(tolva::fs::exists(stray));
    }
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, question);
        EXPECT_TRUE(load(host, game + "/Stray").result);
        // Yes deletes the stray copy, and the load still succeeds through the base library.
        EXPECT_FALSE(tolva::fs::exists(stray));
    }
    {
        // A folder named data, in any case, is the base mod's own: no stray library to ask about.
        ScriptedUi ui;
        Load l = load(host, game + "/DATA");
        EXPECT_TRUE(l.result);
        // The base mod's folder loads the base library from data, whatever the letter case of the
        // folder's name.
        EXPECT_NE(l.console.find("'" + game + "/data/data.so'"), std::string::npos) << l.console;
    }
}

TEST(ModCodeLoad, OwnLibraryIsFoundWhateverItsLetterCase)
{
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "Mixed", ""));
    // The mod's library is matched by folder name and extension regardless of letter case:
    // mixed.SO counts as Mixed's own library.
    std::filesystem::copy_file(libraryOf("TestMod"), game + "/Mixed/mixed.SO");
    ModCodeHost host;
    Load l = load(host, game + "/Mixed");
    EXPECT_TRUE(l.result) << l.console;
    EXPECT_NE(l.console.find("[WAIT] Loading Mod DLL from '" + game + "/Mixed/mixed.SO'"), std::string::npos);
    // The OnInit line carries TestMod's tag, so the copied library ran and not the base one.
    EXPECT_NE(l.console.find("[RULAPI | INFO    | TestMod] OnInit"), std::string::npos)
        << "the mod's own library, not the base one";
}

TEST(ModCodeLoad, FolderNameMustExist)
{
    // Bare root, a name without a slash, a folder directly below the root and an empty path: each
    // must fail with the folder-name box.
    for (const char* path : {"/", "NoSlash", "/TopLevel", ""}) {
        SCOPED_TRACE(path);
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Failed to get folder name from modpath. Why?");
        ModCodeHost host;
        EXPECT_FALSE(load(host, path).result);
        // at(0) throws rather than reading past the end if no box was shown.
        EXPECT_EQ(ui.prompts().at(0).caption, kErrorCaption);
    }
}

// ---- Failures, one game or library variant per test ----------------------------------------

struct FailureCase {
    std::string console;      // must appear in the transcript
    std::string box;          // the message box text, empty for none
    // Whether kFreeMarker must appear; presence and absence are both checked.
    bool freeCalled;
};

// The console is matched by substring, so a case may give only the start of a line. Each failure
// must leave no success line, no loaded code, an empty NPC table and neither library loaded.
void expectFailure(const std::string& modPath, const FailureCase& expected, const std::string& gamePath,
                   const std::string& libraryPath)
{
    ScriptedUi ui;
    // An answer is scripted only when a box is expected; an empty box means the failure shows on
    // the console alone.
    if (!expected.box.empty())
        ui.answerMessage(Answer::Ok, QString::fromStdString(expected.box));
    ModCodeHost host;
    Load l = load(host, modPath);
    EXPECT_FALSE(l.result);
    EXPECT_FALSE(host.codeLoaded());
    EXPECT_NE(l.console.find(expected.console), std::string::npos) << l.console;
    // Compares the marker's presence against freeCalled, so an unexpected TE_Free call fails as
    // surely as a missing one.
    EXPECT_EQ(l.console.find(kFreeMarker) != std::string::npos, expected.freeCalled) << l.console;
    EXPECT_EQ(l.console.find("Successfully loaded"), std::string::npos);
    if (!expected.box.empty()) {
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].text.toStdString(), expected.box);
        EXPECT_EQ(ui.prompts()[0].caption, kErrorCaption);
    }
    EXPECT_EQ(host.npcActs().count(), 0);
    EXPECT_FALSE(isLoaded(gamePath));
    EXPECT_FALSE(isLoaded(libraryPath));
    // The editor goes on: the working sample loads afterwards, in the same process, only
    // when the failing game was not the default one (one soname per process).
}

TEST(ModCodeLoadFailure, GameWithoutTeFree)
{
    // A game without TE_Free is refused while loading the game program, before any hooking, and no
    // TE_Free can run.
    expectFailure(gameroots::modFolder("TestMod", "gameroot-no-te-free"),
                  {"[WAIT] Loading Merrowin.exe from '" + gameOf("gameroot-no-te-free") + "'...\r[FAIL]\n",
                   "This version of Kestrune Multiplayer does not support TolvaEditor2 hooking.\n\n(Failed to find "
                   "'TE_Free')",
                   false},
                  gameOf("gameroot-no-te-free"), libraryOf("TestMod", "gameroot-no-te-free"));
}

TEST(ModCodeLoadFailure, GameWithoutRegisterCaretFailsOnTheConsoleAlone)
{
    // A missing registration function stops hooking with a console line and no box.
    expectFailure(gameroots::modFolder("TestMod", "gameroot-no-register-caret"),
                  {"[WAIT] Hooking functions...\r[FAIL] Failed to find function 'Rul_RegisterCaret'!\n", "", false},
                  gameOf("gameroot-no-register-caret"), libraryOf("TestMod", "gameroot-no-register-caret"));
}

TEST(ModCodeLoadFailure, ExportsTooShortForTheJump)
{
    // Only the start of the failure line is matched.
    expectFailure(gameroots::modFolder("TestMod", "gameroot-short-exports"),
                  {"[WAIT] Hooking functions...\r[FAIL] Function '", "", false}, gameOf("gameroot-short-exports"),
                  libraryOf("TestMod", "gameroot-short-exports"));
}

TEST(ModCodeLoadFailure, TeInitReportsFailure)
{
    // The game's start reporting failure gives a box and, per the last flag, no TE_Free call.
    expectFailure(gameroots::modFolder("TestMod", "gameroot-te-init-false"),
                  {"[WAIT] Initializing Kestrune Multiplayer...\r[FAIL]\n",
                   "Merrowin.exe failed to initialize the TolvaEditor interoperability subsystem.", false},
                  gameOf("gameroot-te-init-false"), libraryOf("TestMod", "gameroot-te-init-false"));
}

TEST(ModCodeLoadFailure, TeInitFaults)
{
    // A fault in the game's start is caught and printed inside the status bracket, and the host
    // still calls TE_Free afterwards.
    expectFailure(gameroots::modFolder("TestMod", "gameroot-te-init-fault"),
                  {"[WAIT] Initializing Kestrune Multiplayer...\r[Merrowin.exe | EXCEPTION | 0xC0000005 "
                   "(-1073741819)\n",
                   "", true},
                  gameOf("gameroot-te-init-fault"), libraryOf("TestMod", "gameroot-te-init-fault"));
}

TEST(ModCodeLoadFailure, TeFreeFaultsAndTheUnloadCompletes)
{
    ModCodeHost host;
    const std::string variant = "gameroot-te-free-fault";
    // The load succeeds; this variant fails only during TE_Free.
    ASSERT_TRUE(load(host, gameroots::modFolder("TestMod", variant)).result);
    Capture capture;
    host.Unload();
    // The fault line follows the marker, yet the unload carries on to the end.
    EXPECT_EQ(capture.text(), std::string(kFreeMarker) + "Merrowin.exe | EXCEPTION | 0xC0000005 (-1073741819)\n");
    EXPECT_FALSE(host.codeLoaded());
    EXPECT_FALSE(isLoaded(libraryOf("TestMod", variant)));
    EXPECT_FALSE(isLoaded(gameOf(variant)));
    // The editor goes on and loads again.
    Capture quiet;
    // The same process loads this variant again after the fault.
    EXPECT_TRUE(host.LoadModCode(gameroots::modFolder("TestMod", variant), true, ModCodeConsent::Given));
}

TEST(ModCodeLoadFailure, TeFreeReachingTheModFindsItStillLoaded)
{
    ModCodeHost host;
    const std::string variant = "gameroot-te-free-touches-mod";
    ASSERT_TRUE(load(host, gameroots::modFolder("TestMod", variant)).result);
    Capture capture;
    host.Unload();
    // OnShutdown is printed after TE_Free's marker, so while TE_Free runs the mod's library is
    // still loaded; both libraries are gone afterwards.
    EXPECT_EQ(capture.text(), std::string(kFreeMarker) + "[RULAPI | INFO    | TestMod] OnShutdown\n");
    EXPECT_FALSE(isLoaded(libraryOf("TestMod", variant)));
    EXPECT_FALSE(isLoaded(gameOf(variant)));
}

TEST(ModCodeLoadFailure, OnInitReturnsAFailureCode)
{
    // The box carries OnInit's return code, and the game is still freed after the mod's start
    // failed.
    expectFailure(gameroots::modFolder("InitFails"), {"[WAIT] Registering mod code...\r[", "OnInit() failed with code 3!", true},
                  gameOf("gameroot"), libraryOf("InitFails"));
}

TEST(ModCodeLoadFailure, OnInitFaults)
{
    // A fault in OnInit is caught like one in the game, and the game is still freed.
    expectFailure(gameroots::modFolder("InitFaults"),
                  {"[WAIT] Registering mod code...\r[Merrowin.exe | EXCEPTION | 0xC0000005 (-1073741819)\n", "", true},
                  gameOf("gameroot"), libraryOf("InitFaults"));
}

TEST(ModCodeLoadFailure, OnInitAbortsAndTheEditorGoesOn)
{
    // abort() (a failed assertion, std::terminate) in hosted code is caught like a fault.
    expectFailure(gameroots::modFolder("InitAborts"),
                  {"[WAIT] Registering mod code...\r[Merrowin.exe | EXCEPTION | 0xC0000409 (-1073740791)\n", "", true},
                  gameOf("gameroot"), libraryOf("InitAborts"));
    // The same process loads the working sample afterwards.
    ModCodeHost host;
    EXPECT_TRUE(load(host, gameroots::modFolder("TestMod")).result);
}

TEST(ModCodeLoadFailure, ModWithoutInterface)
{
    // A mod library lacking the interface gets the box, and the game that already started is
    // freed.
    expectFailure(gameroots::modFolder("NoInterface"), {"[WAIT] Registering mod code...\r[", "Failed to load mod interface from mod dll.", true},
                  gameOf("gameroot"), libraryOf("NoInterface"));
}

TEST(ModCodeLoadFailure, ModLibraryThatIsNoElfObject)
{
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "PeMod", ""));
    // The start of a Windows program.
    std::string pe = "MZ";
    // Padded to 512 bytes so the loader reads a whole header and rejects its content rather than
    // its length.
    pe.resize(512, '\0');
    ASSERT_TRUE(tolva::fs::replaceFileAtomically(game + "/PeMod/PeMod.so", pe));
    const std::string library = game + "/PeMod/PeMod.so";
    ScriptedUi ui;
    // The box must name the library's full path and the loader's reason.
    ui.answerMessage(Answer::Ok, "invalid ELF header");
    ModCodeHost host;
    Load l = load(host, game + "/PeMod");
    EXPECT_FALSE(l.result);
    EXPECT_NE(l.console.find("[WAIT] Loading Mod DLL from '" + library + "'...\r[FAIL]\n"), std::string::npos);
    EXPECT_NE(l.console.find(kFreeMarker), std::string::npos) << "the game started and takes its leave";
    EXPECT_NE(ui.prompts().at(0).text.toStdString().find(library), std::string::npos) << "the full path";
    EXPECT_FALSE(isLoaded(game + "/Merrowin.exe"));
}

TEST(ModCodeLoadFailure, GameProgramOfAnotherArchitectureOrMissing)
{
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "Mod"));
    // A 32-bit ELF header.
    std::string elf32 = "\x7F" "ELF";
    elf32 += '\x01';   // ELFCLASS32
    elf32 += '\x01';   // little-endian
    elf32 += '\x01';   // version
    elf32.resize(64, '\0');
    ASSERT_TRUE(tolva::fs::replaceFileAtomically(game + "/Merrowin.exe", elf32));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
    };
    // The cases run in order: the 32-bit file is tried first as written, then the missing case
    // deletes it.
    const Case cases[] = {
        {"32-bit", [] {}, "wrong ELF class: ELFCLASS32"},
        {"missing", [&] { std::filesystem::remove(game + "/Merrowin.exe"); }, "cannot open shared object file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Applies this case's change to the game folder before the load.
        c.prepare();
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, c.reason);
        ModCodeHost host;
        Load l = load(host, game + "/Mod");
        EXPECT_FALSE(l.result);
        EXPECT_NE(l.console.find("[WAIT] Loading Merrowin.exe from '" + game + "/Merrowin.exe'...\r[FAIL]\n"),
                  std::string::npos)
            << l.console;
        // The box names the game program's full path.
        EXPECT_NE(ui.prompts().at(0).text.toStdString().find(game + "/Merrowin.exe"), std::string::npos);
        // The mod library is never reached when the game program fails to load.
        EXPECT_FALSE(isLoaded(game + "/Mod/Mod.so"));
    }
}

TEST(ModCodeLoadFailure, FaultInAHostedCallIsReportedAndTheEditorGoesOn)
{
    ModCodeHost host;
    const std::string modPath = gameroots::modFolder("TestMod");
    ASSERT_TRUE(load(host, modPath).result);
    // The act functions registered for two types are fetched from the table and called directly.
    auto* faulty = reinterpret_cast<NpcActFunc>(host.npcActs().Get(tolva::game::standin::kModFaulty));
    auto* walker = reinterpret_cast<NpcActFunc>(host.npcActs().Get(tolva::game::standin::kModWalker));
    ASSERT_TRUE(faulty && walker);
    // The first NPC slot is the one the functions get; its type is set to the faulting type.
    NpChar& slot = host.npcSlots()[0];
    slot.type = tolva::game::standin::kModFaulty;
    {
        Capture console;
        // CallHosted turns the fault into false and prints its line instead of ending the process.
        EXPECT_FALSE(host.CallHosted([&] { faulty(&slot); }));
        EXPECT_EQ(console.text(), "Merrowin.exe | EXCEPTION | 0xC0000005 (-1073741819)\n");
        // The next hosted call runs normally and moves the slot at walking speed to the left.
        EXPECT_TRUE(host.CallHosted([&] { walker(&slot); })) << "the next call runs";
        EXPECT_EQ(slot.xm, -tolva::game::standin::kWalkSpeed);
        // The unload happens inside this capture, so TE_Free's line goes into it and not onto the
        // test output.
        host.Unload();
    }
    EXPECT_FALSE(isLoaded(libraryOf("TestMod")));
    EXPECT_FALSE(isLoaded(gameOf("gameroot")));
    EXPECT_EQ(host.npcSlots()[0].xm, 0) << "an unload empties the slots";
    // The host loads again after the fault and the unload.
    EXPECT_TRUE(load(host, modPath).result);
}

TEST(ModCodeLoad, OwnConfigurationIsReadFromTheModWhenTheEditorsIsNotUsed)
{
    TempDir dir;
    const std::string game = dir.path() + "/Game";
    ASSERT_TRUE(gameroots::layOut(game, "OwnMod"));
    ModCodeHost host;
    {
        // No mod file yet.
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Failed to load ModConfigResource for this mod!");
        Capture quiet;
        // Without a mod file of its own the load fails before the game program is loaded.
        EXPECT_FALSE(host.LoadModCode(game + "/OwnMod", false, ModCodeConsent::Given));
        EXPECT_FALSE(isLoaded(game + "/Merrowin.exe"));
        EXPECT_FALSE(host.ReloadModConfig()) << "nothing loaded";
    }
    {
        Capture quiet;
        ModConfigResource mod;
        ASSERT_TRUE(mod.CreateNewMod(game + "/OwnMod", false, "Title", "Author", 1, false));
        ASSERT_GE(mod.weapons.size(), 3u);
        // Renames the third weapon in different letter case; the later load then registers "Spark
        // Rifle" without failure, so the name match ignores case.
        std::snprintf(mod.weapons[2].name, sizeof mod.weapons[2].name, "%s", "spark RIFLE");
        ASSERT_TRUE(mod.Save(false));
    }
    Load l;
    {
        Capture capture;
        l.result = host.LoadModCode(game + "/OwnMod", false, ModCodeConsent::Given);
        l.console = capture.text();
    }
    ASSERT_TRUE(l.result) << l.console;
    // The load used the mod's own configuration, not the editor's.
    EXPECT_FALSE(host.useEditorConfig());
    EXPECT_EQ(std::string(host.ActiveConfig().weapons[2].name), "spark RIFLE");
    EXPECT_EQ(l.console.find("Failed to register weapon"), std::string::npos) << "found in the mod's own weapons";
    // The renamed weapon is registered under index 2.
    EXPECT_NE(host.weapons().Get(2), 0u);
    Capture quiet;
    // With code loaded, reloading the configuration succeeds.
    EXPECT_TRUE(host.ReloadModConfig());
}

TEST(ModCodeLoadFailure, GamePathWithoutAnAbsoluteForm)
{
    // A relative mod path while the current folder no longer exists.
    const std::string saved = tolva::fs::currentFolder();
    std::string gone;
    {
        TempDir dir;
        gone = dir.path() + "/gone";
        ASSERT_TRUE(tolva::fs::makeDirectories(gone));
        // Enters a folder and deletes it, so a relative mod path has no absolute form.
        ASSERT_TRUE(tolva::fs::setCurrentFolder(gone));
        std::filesystem::remove(gone);
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Failed to load Merrowin.exe + FormatMessage Failed");
        ModCodeHost host;
        Load l = load(host, "Games/SomeMod");
        EXPECT_FALSE(l.result);
        // The console shows "<error>" where the game program's path would stand.
        EXPECT_NE(l.console.find("[WAIT] Loading Merrowin.exe from '<error>'...\r[FAIL]\n"), std::string::npos)
            << l.console;
        // Restores the saved current folder before the temporary folder is removed.
        tolva::fs::setCurrentFolder(saved);
    }
}

TEST(ModCodeLoad, ALibraryBelowAGuardedFolderIsNeverOpenedThroughALink)
{
    TempDir dir;
    ASSERT_TRUE(tolva::fs::makeDirectories(dir.file("mod")));
    // The link points at the real TestMod library, which opens when loaded directly.
    std::filesystem::create_symlink(libraryOf("TestMod"), dir.file("mod/mod.so"));
    const tolva::fs::GuardedFolder guard(dir.file("mod"));
    tolva::loader::Library library;
    // While the guard exists, opening a library below its folder refuses a symbolic link.
    EXPECT_FALSE(library.open(dir.file("mod/mod.so")));
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    EXPECT_EQ(library.error(), "\"" + dir.file("mod/mod.so") + "\" is a symbolic link");
#pragma GCC diagnostic pop
    // Nothing was loaded through the link.
    EXPECT_FALSE(isLoaded(libraryOf("TestMod")));
}

TEST(ModCodeLoad, TheConsentQuestionNamesAFolderOfAccentsAndJapaneseAsTheSystemDoes)
{
    // Folder names on this system are UTF-8: the question shows them as the system names
    // them (not read as Windows-1252 bytes), and Yes loads the libraries from there.
    TempDir dir;
    // Accented and Japanese characters in the folder path, written as UTF-8.
    const std::string game = dir.path() + "/Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e/Game";
    ASSERT_TRUE(gameroots::layOut(game, "TestMod"));
    // Decoding as UTF-8 gives the names as the system shows them, so the question must match byte
    // for byte after decoding.
    const QString question = QString::fromUtf8("This mod contains code libraries (" + game + "/Merrowin.exe, " + game +
                                               "/TestMod/TestMod.so) that run as part of the editor. Load them?");
    ScriptedUi ui;
    ui.answerMessage(Answer::Yes, question);
    ModCodeHost host;
    Load l = load(host, game + "/TestMod", ModCodeConsent::AskFirst);
    ASSERT_EQ(ui.prompts().size(), 1u);
    // The question shows exactly this path, and Yes loads both libraries from it.
    EXPECT_EQ(ui.prompts()[0].text, question);
    EXPECT_TRUE(l.result) << l.console;
    EXPECT_TRUE(host.codeLoaded());
    Capture quiet;
    host.Unload();
}
