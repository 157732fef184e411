#pragma once
// A mod whose code is the stand-in game's sample mod, loaded into a mod code host that draws
// the map editor's NPCs: twelve NPC types with an 8-pixel box each way, drawn from the map's
// first sheet, a sheet of one colour (kSheet) wide enough for every frame the sample NPCs pick.
#include "mapedit/HostNpcPreview.h"
#include "mapedit/MapTabManager.h"
#include "modhost/ModCodeHost.h"
#include "platform/gfx.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>
#include <memory>

class HostedNpcFixture : public ::testing::Test {
public:
    static constexpr tolva::gfx::Color kSheet = tolva::gfx::rgb(250, 120, 10);

protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedUi ui;
    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<tolva::modhost::ModCodeHost> host;
    std::unique_ptr<tolva::mapedit::HostNpcPreview> preview;
    std::unique_ptr<tolva::mapedit::MapTabManager> tabs;
};
