/*
 * Sets up each main-window test in a fresh temporary start folder. SetUp saves the global options,
 * start folder and current folder, resets the options and game paths, and installs
 * RecordingServices; TearDown destroys the window, clears the open mod and restores everything
 * that was saved. A test usually builds a mod with makeMod, names it with setStartupMod and only
 * then calls open, because the window reads the settings while it is being built. The tests reach
 * widgets by numeric id with control, and read a list's lines and its selected row with lines and
 * selected.
 */
#pragma once
// A main window in a temporary start folder, with recording services and a small game
// folder from which test mods are made.
#include "app/EditorApp.h"
#include "app/TolvaEditorDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tools/SampleFolder.h"

#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Counts each call, so tests can check how many times the window stopped sound for a load, shut
// sound down or unloaded mod code; codeLoaded is the answer ModCodeLoaded returns.
struct RecordingServices : tolva::app::MainWindowServices {
    int soundStopsForLoad = 0;
    int soundShutdowns = 0;
    int codeUnloads = 0;
    bool codeLoaded = false;
    std::function<void()> onUnload;

    void StopSoundForLoad() override { ++soundStopsForLoad; }
    void ShutdownSoundSystem() override { ++soundShutdowns; }
    bool ModCodeLoaded() const override { return codeLoaded; }
    void UnloadModCode() override
    {
        ++codeUnloads;
        // The hook runs after the count is raised, which lets a test look at global state at the
        // moment of unloading.
        if (onUnload)
            onUnload();
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedOptions = tolva::model::g_Options;
        m_savedStart = tolva::model::g_StartDirectory;
        m_savedCwd = tolva::fs::currentFolder();
        tolva::model::g_Options = tolva::model::EditorOptions();
        tolva::model::g_StartDirectory = dir.path();
        tolva::model::g_GameFolder.clear();
        tolva::model::g_GameExePath.clear();
        tolva::app::SetMainWindowServices(&services);
    }
    void TearDown() override
    {
        // The window goes first, while the test's services and start folder are still installed,
        // so whatever it does while closing runs against them.
        window.reset();
        tolva::model::g_OpenMod.Clear();
        tolva::app::SetMainWindowServices(nullptr);
        tolva::model::g_Options = m_savedOptions;
        tolva::model::g_StartDirectory = m_savedStart;
        tolva::model::g_GameFolder.clear();
        tolva::model::g_GameExePath.clear();
        tolva::fs::setCurrentFolder(m_savedCwd);
    }

    std::string gameFolder() const { return dir.file("game"); }

    // A mod folder below the game folder, made from the small sample data and saved.
    std::string makeMod(const std::string& name = "MyMod")
    {
        tolva::console::Capture quiet;
        // The sample data is written only when the game folder has no data folder yet, so several
        // mods made in one test share one copy.
        if (!tolva::fs::isDirectory(gameFolder() + "/data")) {
            tolva::tools::SampleFolderOptions small;
            small.full = false;
            EXPECT_TRUE(tolva::tools::WriteSampleFolder(gameFolder(), small));
        }
        std::string path = gameFolder() + "/" + name;
        tolva::model::ModConfigResource mod;
        EXPECT_TRUE(mod.CreateNewMod(path, false, "Title", "Author", 1, false));
        EXPECT_TRUE(mod.Save(false));
        return path;
    }

    // Writes the settings file of the start folder naming the start-up mod.
    void setStartupMod(const std::string& path)
    {
        tolva::model::g_Options.startupModPath = path;
        // ASSERT_TRUE in a void helper returns only from this helper; the calling test carries on
        // after a failure.
        ASSERT_TRUE(tolva::model::SaveEditorSettings());
    }

    tolva::app::CTolvaEditorDlg& open()
    {
        tolva::console::Capture quiet;
        window = std::make_unique<tolva::app::CTolvaEditorDlg>();
        return *window;
    }

    template <class T = QWidget>
    T* control(int id) const
    {
        // Children are looked up by an object name made of "id" and the number, so control(1401)
        // looks for a child named "id1401"; it returns null when no child of type T has that name.
        return window->findChild<T*>(QStringLiteral("id%1").arg(id));
    }

    static QStringList lines(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static int selected(const QListWidget* list)
    {
        auto items = list->selectedItems();
        // Returns -1 for no selection; otherwise the row of the first selected item.
        return items.isEmpty() ? -1 : list->row(items.first());
    }

    TempDir dir;
    RecordingServices services;
    std::unique_ptr<tolva::app::CTolvaEditorDlg> window;

private:
    tolva::model::EditorOptions m_savedOptions;
    std::string m_savedStart, m_savedCwd;
};
