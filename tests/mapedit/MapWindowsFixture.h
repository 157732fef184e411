// The main window with its map, list and script commands on a mod of its own that holds
// the map fixture's pictures, for the tests of the map windows as a user reaches them.
#pragma once

#include "app/MapEditCommands.h"
#include "mapedit/MapTabManager.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/MapEditFixture.h"

#include <functional>
#include <string>

class MapWindowsTest : public MainWindowTest {
protected:
    // The mod "MyMod", loaded, with the fixture's tileset, background and sprite sheets;
    // `beforeLoad` may add files to the mod before it is loaded.
    void openWithPictures(const std::function<void()>& beforeLoad = {})
    {
        modA = makeMod();
        if (beforeLoad)
            beforeLoad();
        open();
        tabs = InstallMapEditCommands(*window);
        {
            tolva::console::Capture quiet;
            ScriptedUi ui;
            ui.answerMessage(tolva::ui::Answer::No, QStringLiteral("startup mod"));
            ASSERT_TRUE(window->LoadMod(modA));
        }
        tolva::fs::makeDirectories(modA + "/Stage");
        tolva::fs::makeDirectories(modA + "/Npc");
        for (const char* f : {"/Stage/PrtCave.png", "/Stage/Cave.qva", "/bkBlue.png", "/Npc/NpcOne.png", "/Npc/NpcTwo.png"})
            ASSERT_TRUE(tolva::fs::copyFile(pictures.modPath + f, modA + f, false)) << f;
        pictures.modPath = modA;
    }
    // That mod holding only the maps "first", "second" and "third" (positions 0, 1 and 2),
    // saved, the main window not modified.
    void openWithThreeMaps(const std::function<void()>& beforeLoad = {})
    {
        openWithPictures(beforeLoad);
        if (::testing::Test::HasFatalFailure())
            return;
        const int base = int(g_OpenMod.config.maps.size());
        pictures.addMap("first", "First", 12, 10, [](int, int) { return 1; });
        pictures.addMap("second", "Second", 8, 8, [](int, int) { return 2; });
        pictures.addMap("third", "Third", 6, 6, [](int, int) { return 3; });
        g_OpenMod.config.maps.erase(g_OpenMod.config.maps.begin(), g_OpenMod.config.maps.begin() + base);
        ASSERT_TRUE(g_OpenMod.Save(false));
        window->RefreshLists();
        window->m_Modified = false;
    }

    MapEditFixture pictures;   // restores the open mod and settings after the window is gone
    MapTabManager* tabs = nullptr;
    std::string modA;
};
