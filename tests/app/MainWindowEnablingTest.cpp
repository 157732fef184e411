// Which controls and menu items are usable in each state of the main window.
#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QGroupBox>
#include <set>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
// Each list here must be enabled exactly when a mod is open, and after a failed load every one
// must also hold zero rows.
const int kLists[] = {1012, 1013, 1014, 1023, 1028, 1038, 1044};
// Group boxes follow the same rule as the lists: enabled only while a mod is open, whatever code
// is loaded.
const int kGroups[] = {1033, 1034, 1035, 1036, 1037, 1043, 1049};
// Buttons are judged by expectedEnabled; registerEveryCommand adds a no-op handler only to those
// that lack one.
const int kButtons[] = {1018, 1016, 1022, 1017, 1019, 1021, 1015, 1020, 1024, 1026, 1025, 1027, 1029, 1031, 1030,
                        1032, 1003, 1039, 1040, 1041, 1042, 1045, 1046, 1047, 1050, 1048, 1011, 1004, 1005};
const int kMainMenu[] = {57600, 32772, 57603, 32774, 32904, 32895, 32847, 32873,
                         32926, 32900, 32931, 32932, 32888, 32924, 32777, 32776};
// Context items are compared through window->Action like the main menu, but registerEveryCommand
// overwrites their handlers unconditionally.
const int kContext[] = {32814, 32792, 32805, 32793, 32800, 32794, 32798, 32799, 32801, 32802, 32803,
                        32804, 32795, 32796, 32797, 32807, 32891, 32892, 32893, 32902, 32898, 32896};

// Usable without a mod: New, Load, Options, Exit, About, Edit Text Script Commands.
const std::set<int> kWithoutMod = {57600, 32772, 32777, 32847, 32776, 32926};
// Never usable: the three copy buttons and the six context items without a handler.
const std::set<int> kNever = {1021, 1026, 1031, 32799, 32801, 32803, 32804, 32796, 32797};

// Every expectState call in these tests passes two values, so up stays allowed and down disallowed
// throughout.
struct State {
    bool modOpen;
    bool codeLoaded;
    bool upAllowed = true;
    bool downAllowed = false;
};

// The window's rules, with every command's handler present.
bool expectedEnabled(int id, const State& s)
{
    // kNever is checked first, so those ids come out false even with a mod open and code loaded.
    if (kNever.count(id))
        return false;
    // This id depends on codeLoaded alone: {false, true} gives true, though nothing else outside
    // kWithoutMod is usable.
    if (id == 32931)
        return s.codeLoaded;
    // This id needs an open mod without loaded code: {true, false} gives true, {true, true} gives
    // false.
    if (id == 32932)
        return s.modOpen && !s.codeLoaded;
    // Both ids need an open mod as well as their flag. With the defaults, {true, false} enables
    // 1047 but not 1050.
    if (id == 1047)
        return s.modOpen && s.upAllowed;
    if (id == 1050)
        return s.modOpen && s.downAllowed;
    // Any other id is usable whenever a mod is open. Without one, only kWithoutMod ids are:
    // {false, false} gives true for 57600 and false for 1003.
    return s.modOpen || kWithoutMod.count(id) != 0;
}

class EnablingTest : public MainWindowTest {
protected:
    // Gives every command a handler, as the finished window has.
    void registerEveryCommand()
    {
        // Ids that already have a handler keep the window's own, so their existing behaviour stays
        // in place.
        for (int id : kButtons)
            if (!window->HasCommandHandler(id))
                window->SetCommandHandler(id, [] {});
        for (int id : kMainMenu)
            if (!window->HasCommandHandler(id))
                window->SetCommandHandler(id, [] {});
        for (int id : kContext)
            window->SetCommandHandler(id, [] {});
        // Edit Map Script also needs the script editor's opener.
        window->SetScriptOpener([](const std::string&, int) {});
    }

    void expectState(const State& s, const char* label)
    {
        // Each failure is tagged with the label, which tells apart the five states checked in one
        // test.
        SCOPED_TRACE(label);
        for (int id : kLists) {
            // ASSERT_NE leaves expectState on a missing control, so the isEnabled call below never
            // runs on null.
            ASSERT_NE(control(id), nullptr) << id;
            EXPECT_EQ(control(id)->isEnabled(), s.modOpen) << "list " << id;
        }
        for (int id : kGroups) {
            ASSERT_NE(control<QGroupBox>(id), nullptr) << id;
            EXPECT_EQ(control(id)->isEnabled(), s.modOpen) << "group " << id;
        }
        for (int id : kButtons) {
            ASSERT_NE(control<QPushButton>(id), nullptr) << id;
            EXPECT_EQ(control(id)->isEnabled(), expectedEnabled(id, s)) << "button " << id;
        }
        for (int id : kMainMenu) {
            ASSERT_NE(window->Action(id), nullptr) << id;
            EXPECT_EQ(window->Action(id)->isEnabled(), expectedEnabled(id, s)) << "menu item " << id;
        }
        for (int id : kContext) {
            ASSERT_NE(window->Action(id), nullptr) << id;
            EXPECT_EQ(window->Action(id)->isEnabled(), expectedEnabled(id, s)) << "context item " << id;
        }
    }
};
} // namespace

TEST_F(EnablingTest, EveryStateOfTheTableWithAndWithoutAnOpenMod)
{
    // One mod is made and reused by the later blocks; only the fourth block points elsewhere.
    const std::string mod = makeMod();
    {
        open();
        registerEveryCommand();
        expectState({false, false}, "no start-up mod");
        // Destroying the window lets the next open() build a fresh one; fixture fields such as
        // services survive the reset.
        window.reset();
    }
    {
        setStartupMod(mod);
        open();
        registerEveryCommand();
        expectState({true, false}, "start-up mod loaded");
        // Loading the start-up mod stops sound exactly once.
        EXPECT_EQ(services.soundStopsForLoad, 1);
        window.reset();
    }
    {
        // codeLoaded is set before open() so the new window reads it; it is reset at the block's
        // end so the next block starts without code.
        services.codeLoaded = true;
        open();
        registerEveryCommand();
        expectState({true, true}, "start-up mod loaded with its code");
        window.reset();
        services.codeLoaded = false;
    }
    {
        // The start-up mod points at a file that does not exist, and the scripted answer of Ok
        // dismisses the resulting message.
        setStartupMod(dir.file("NoSuchMod"));
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Failed to find mod path");
        open();
        registerEveryCommand();
        expectState({false, false}, "start-up mod fails");
        window.reset();
    }
    {
        // A failed load keeps code loaded earlier: only Unload Mod Code stays usable.
        services.codeLoaded = true;
        // The start-up mod still names NoSuchMod from the previous block, so this load fails too.
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Failed to find mod path");
        open();
        registerEveryCommand();
        expectState({false, true}, "start-up mod fails with earlier code loaded");
        window.reset();
        services.codeLoaded = false;
    }
}

TEST_F(EnablingTest, AGoodLoadThenAFailedOneDisablesAndEmptiesEverything)
{
    setStartupMod(makeMod());
    open();
    // The good load must have filled the map list, or the emptiness checked below would prove
    // nothing.
    ASSERT_GT(window->m_MapList->count(), 0);
    {
        ScriptedUi ui;
        ui.answerOpenFile(dir.file("Missing/dbg-mod.qvmod"));
        ui.answerMessage(Answer::Ok, "Failed to find mod path");
        tolva::console::Capture quiet;
        // The load runs inside this scope so the scripted answers and the console capture are in
        // force only while it executes.
        window->Action(ID_FILE_LOAD)->trigger();
    }
    registerEveryCommand();
    expectState({false, false}, "after the failed load");
    // A failed load also clears the game folder, not only the lists.
    EXPECT_TRUE(g_GameFolder.empty());
    for (int id : kLists)
        EXPECT_EQ(control<QListWidget>(id)->count(), 0) << id;
}

TEST_F(EnablingTest, MusicSelectionMovesUpAndDown)
{
    setStartupMod(makeMod());
    open();
    registerEveryCommand();
    // Clearing first leaves exactly three songs, so rows 0 to 2 are known.
    g_OpenMod.config.music.clear();
    for (const char* name : {"One", "Two", "Three"})
        g_OpenMod.config.AddMusic(name, 1);
    window->RefreshLists();
    QListWidget* music = window->m_MusicList;
    QWidget* up = control(IDC_MUSIC_UP);
    QWidget* down = control(IDC_MUSIC_DOWN);

    struct Case {
        int row;
        bool up, down;
    };
    // Row 0 is first, so up is off; row 2 is last, so down is off; with no selection both stay on.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}, Case{-1, true, true}}) {
        if (c.row < 0)
            music->clearSelection();
        else
            music->setCurrentRow(c.row);
        // No refresh call sits between the selection change and this check, so the buttons must
        // update from the selection itself.
        EXPECT_EQ(up->isEnabled(), c.up) << "row " << c.row;
        EXPECT_EQ(down->isEnabled(), c.down) << "row " << c.row;
    }
}

// registerEveryCommand is never called here, so only the handlers the window installs itself
// decide what is usable.
TEST_F(EnablingTest, CommandsOfThisBuildAreTheOnlyOnesUsable)
{
    // A command without its handler is greyed, never a silent no-op.
    const std::set<int> withoutModMenu = {57600, 32772, 32847, 32776, 32777, 32926};
    const std::set<int> withModMenu = {57600, 32772, 32847, 32776, 32777, 57603, 32774,
                                       32895, 32888, 32924, 32900, 32904, 32873, 32926};
    // The list commands; Down waits for a selection above the last line.
    const std::set<int> withModButtons = {1003, 1004, 1005, 1011, 1015, 1016, 1017, 1018, 1019, 1020, 1022,
                                          1024, 1025, 1027, 1029, 1030, 1032, 1039, 1040, 1041, 1042,
                                          1045, 1046, 1047, 1048};
    const std::set<int> withModContext = {32792, 32793, 32794, 32795, 32798, 32800, 32802, 32805,
                                          32807, 32814, 32891, 32892, 32893, 32896, 32898, 32902};

    open();
    for (int id : kMainMenu)
        EXPECT_EQ(window->Action(id)->isEnabled(), withoutModMenu.count(id) != 0) << id;
    // Without a mod, every button is disabled, including those listed in withModButtons.
    for (int id : kButtons)
        EXPECT_FALSE(control(id)->isEnabled()) << id;
    window.reset();

    setStartupMod(makeMod());
    open();
    for (int id : kMainMenu)
        EXPECT_EQ(window->Action(id)->isEnabled(), withModMenu.count(id) != 0) << id;
    for (int id : kButtons)
        EXPECT_EQ(control(id)->isEnabled(), withModButtons.count(id) != 0) << id;
    for (int id : kContext)
        EXPECT_EQ(window->Action(id)->isEnabled(), withModContext.count(id) != 0) << id;
    // With a mod open, every list is enabled regardless of handlers.
    for (int id : kLists)
        EXPECT_TRUE(control(id)->isEnabled()) << id;

    // A greyed command does not run, even when its signal arrives.
    int runs = 0;
    // The handler is installed before the mod is cleared; UpdateEnabling then greys the command,
    // so the direct OnCommand must not reach it and runs stays 0.
    window->SetCommandHandler(ID_DATA_COMPILE_MAPS, [&] { ++runs; });
    g_OpenMod.Clear();
    window->UpdateEnabling();
    window->OnCommand(ID_DATA_COMPILE_MAPS);
    EXPECT_EQ(runs, 0);
}

TEST_F(EnablingTest, EveryControlAndItemCarriesItsTemplateId)
{
    open();
    for (int id : kLists)
        EXPECT_NE(control<QListWidget>(id), nullptr) << id;
    for (int id : kButtons)
        EXPECT_NE(control<QPushButton>(id), nullptr) << id;
    // Each action's object name is "id" followed by its number, which findChild matches.
    for (int id : kMainMenu)
        EXPECT_NE(window->findChild<QAction*>(QStringLiteral("id%1").arg(id)), nullptr) << id;
    for (int id : kContext)
        EXPECT_NE(window->findChild<QAction*>(QStringLiteral("id%1").arg(id)), nullptr) << id;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TolvaEditor 2.0 - The Kestrune Multiplayer Editor"));
    EXPECT_EQ(window->Action(ID_FILE_SAVE_AND_TEST)->text(), QStringLiteral("Save and &Test"));
    EXPECT_EQ(window->Action(ID_FILE_EXIT)->text(), QStringLiteral("Exit"));
    // No push button may be auto-default or default.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
}
