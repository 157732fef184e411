// The main window with its map, list and script commands on a mod of its own that holds
// the map fixture's pictures, for the tests of the map windows as a user reaches them.
#pragma once

#include "app/MapEditCommands.h"
#include "mapedit/MapTabManager.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"
#include "tools/SampleFolder.h"
#include "model/TileTypeTable.h"

#include <QPushButton>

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
        const int base = int(tolva::model::g_OpenMod.config.maps.size());
        pictures.addMap("first", "First", 12, 10, [](int, int) { return 1; });
        pictures.addMap("second", "Second", 8, 8, [](int, int) { return 2; });
        pictures.addMap("third", "Third", 6, 6, [](int, int) { return 3; });
        tolva::model::g_OpenMod.config.maps.erase(tolva::model::g_OpenMod.config.maps.begin(), tolva::model::g_OpenMod.config.maps.begin() + base);
        ASSERT_TRUE(tolva::model::g_OpenMod.Save(false));
        window->RefreshLists();
        window->m_Modified = false;
    }

    // A click on a button of the main window, as the user gives it.
    void clickButton(int id)
    {
        QPushButton* button = control<QPushButton>(id);
        ASSERT_TRUE(button);
        tolva::console::Capture quiet;
        windowinput::click(button, button->rect().center());
    }
    // The full sample game folder's mod, loaded from the main window, with its first three
    // maps opened by clicking their lines and Edit Map; the game folder.
    std::string openSampleModWithThreeMapsOpen()
    {
        const std::string game = dir.file("sample");
        {
            tolva::console::Capture quiet;
            EXPECT_TRUE(tolva::tools::WriteSampleFolder(game, tolva::tools::SampleFolderOptions{}));
        }
        tolva::fs::setCurrentFolder(game);
        tolva::model::LoadTileTypes(game + "/TE_Tiles.ini");
        open();
        tabs = InstallMapEditCommands(*window);
        {
            tolva::console::Capture quiet;
            ScriptedUi ui;
            ui.answerMessage(tolva::ui::Answer::No, QStringLiteral("startup mod"));
            EXPECT_TRUE(window->LoadMod(game + "/" + tolva::tools::kSampleModName));
        }
        EXPECT_TRUE(windowinput::showWindowOf(window.get()));
        int maps = 0;
        for (size_t i = 0; i < tolva::model::g_OpenMod.config.maps.size() && maps < 3; ++i) {
            if (tolva::model::g_OpenMod.config.maps[i].isFreeSlot())
                continue;
            windowinput::clickLine(window->m_MapList, int(i));
            clickButton(tolva::app::mainwnd::IDC_EDIT_MAP);
            ++maps;
        }
        EXPECT_EQ(tabs->count(), 3);
        window->activateWindow();
        return game;
    }

    MapEditFixture pictures;   // restores the open mod and settings after the window is gone
    tolva::mapedit::MapTabManager* tabs = nullptr;
    std::string modA;
};
