// The map editor's live NPC preview with the stand-in game and the sample mod loaded for
// real: a walking NPC seen frame by frame on the map tab's view, a faulting NPC that
// unloads the code, and the timer's rules.
#include "mapedit/HostNpcPreview.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "modhost/ModCodeHost.h"
#include "platform/console.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/GameRoots.h"
#include "tests/support/HostedNpcFixture.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"

#include "game/StandIns.h"

#include <QTest>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::modhost;
using namespace tolva::game;
using namespace tolva::model;

namespace {

constexpr int kSolid = 18;   // stored number of the fixture tileset's tile 6, attribute 0x41
constexpr gfx::Color kSheet = HostedNpcFixture::kSheet;   // the fixture's sprite sheets

// Where the sprite's dots lie on the view: how many, and their bounding box.
struct SpriteDots {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};
SpriteDots spriteDots(const gfx::Bitmap& view)
{
    SpriteDots d;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (view.pixel(x, y) == kSheet) {
                ++d.count;
                d.left = std::min(d.left, x);
                d.top = std::min(d.top, y);
                d.right = std::max(d.right, x + 1);
                d.bottom = std::max(d.bottom, y + 1);
            }
    return d;
}

class NpcPreviewDriving : public HostedNpcFixture {
protected:
    // A 20 x 10 map: solid ground on row 8, walls in columns 7 and 13 from row 5 down.
    int addWalkMap(const std::vector<MapEntity>& entities)
    {
        return fixture.addMap("walk", "Walk", 20, 10,
                              [](int x, int y) { return y == 8 || ((x == 7 || x == 13) && y >= 5) ? kSolid : 0; },
                              entities);
    }
    TolvaMapEditDlg* openWithSprites(int map)
    {
        tabs = std::make_unique<MapTabManager>();
        console::Capture quiet;
        if (!tabs->OpenMap(map))
            return nullptr;
        TolvaMapEditDlg* e = tabs->currentEditor();
        e->setChecked(IDC_SHOW_SPRITES, true);
        e->OnCommand(IDC_SHOW_SPRITES);
        return e;
    }

};

MapEntity entity(int x, int y, int type, uint32_t flags = 0)
{
    MapEntity e;
    e.x = uint16_t(x);
    e.y = uint16_t(y);
    e.type = uint16_t(type);
    e.flags = flags;
    return e;
}

} // namespace

TEST_F(NpcPreviewDriving, TheWalkerWalksToTheWallAndTurnsFrameByFrame)
{
    TolvaMapEditDlg* e = openWithSprites(addWalkMap({entity(10, 7, standin::kModWalker)}));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->previewTick().previewTimerActive());
    EXPECT_EQ(e->viewport().zoom(), 2.0);
    // The host was told the map: the ground's attribute under the walker's feet.
    ASSERT_EQ(host->tileWidth(), 20);
    EXPECT_EQ(host->tileAttributes()[8 * 20 + 10], 0x41);
    EXPECT_EQ(host->tileAttributes()[7 * 20 + 10], 0);

    // One dot a tick to the left at zoom 2, standing on the ground (top 224), until the
    // wall of column 7 (its right side at dot 256) sends it back.
    std::vector<int> want;
    for (int t = 1; t <= 33; ++t)
        want.push_back(320 - 2 * t);
    for (int left : {258, 260, 262, 264})
        want.push_back(left);
    const uint32_t ticks = host->tickCount();
    for (size_t frame = 0; frame < want.size(); ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
        e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
        const SpriteDots d = spriteDots(e->view()->picture());
        // Exactly one 32 x 32 sprite: nothing of the frames before is left behind.
        EXPECT_EQ(d.count, 32 * 32);
        EXPECT_EQ(d.left, want[frame]);
        EXPECT_EQ(d.top, 224);
        EXPECT_EQ(d.right - d.left, 32);
    }
    EXPECT_EQ(host->tickCount(), ticks + want.size());
    EXPECT_TRUE(host->codeLoaded());
    // The preview does not touch the map.
    EXPECT_EQ(e->document().map().entities[0].x, 10);
    EXPECT_FALSE(e->document().modified());

    // A full compose draws the NPC where the ticks left it.
    e->Redraw(false);
    EXPECT_EQ(spriteDots(e->view()->picture()).left, 264);
}

TEST_F(NpcPreviewDriving, AFallerLandsOnTheGround)
{
    TolvaMapEditDlg* e = openWithSprites(addWalkMap({entity(16, 2, standin::kModFaller)}));
    ASSERT_NE(e, nullptr);
    // It falls faster and faster; an act may take it up to one fall step (3 pixels) into the
    // ground, and the next collision puts it back on top.
    int lastTop = -1, deepest = -1;
    std::vector<int> tops;
    for (int t = 0; t < 120; ++t) {
        e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
        const SpriteDots d = spriteDots(e->view()->picture());
        ASSERT_EQ(d.count, 32 * 32) << "tick " << t;
        EXPECT_GE(d.top, std::min(lastTop, 224)) << "tick " << t;   // never upwards in the air
        lastTop = d.top;
        deepest = std::max(deepest, d.top);
        tops.push_back(d.top);
    }
    EXPECT_EQ(tops.front(), 64);   // from row 2
    EXPECT_LE(deepest, 224 + 6);
    // On row 7, feet on the ground of row 8: its top at (7 * 16 + 8 - 8) * 2, and still.
    for (size_t t = tops.size() - 10; t < tops.size(); ++t)
        EXPECT_EQ(tops[t], 224) << "tick " << t;
    EXPECT_NE(host->npcSlots()[0].flag & 0x08, 0);
}

TEST_F(NpcPreviewDriving, AFaultingNpcUnloadsTheCodeAndTheEditorGoesOn)
{
    TolvaMapEditDlg* e =
        openWithSprites(addWalkMap({entity(10, 7, standin::kModWalker), entity(4, 7, standin::kModFaulty)}));
    ASSERT_NE(e, nullptr);
    console::Capture capture;
    e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
    EXPECT_NE(capture.text().find("Merrowin.exe | EXCEPTION | 0xC0000005 (-1073741819)\n"
                                  "Failed to NPC_Tick for NPC 1 (9 - 'Faulty')!\n"),
              std::string::npos)
        << capture.text();
    EXPECT_FALSE(host->codeLoaded());
    EXPECT_TRUE(e->previewTick().previewTimerActive());
    // The next tick notices and stops the timer; the map is as it was.
    e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
    EXPECT_FALSE(e->previewTick().previewTimerActive());
    ASSERT_EQ(e->document().map().entities.size(), 2u);
    EXPECT_EQ(e->document().map().entities[1].x, 4);
    EXPECT_FALSE(e->document().modified());
    // The view draws entity sprites itself again.
    e->Redraw(false);
    EXPECT_GT(spriteDots(e->view()->picture()).count, 0);
}

TEST_F(NpcPreviewDriving, UntickedSpritesFreezeThePreviewAndTickingResumesIt)
{
    TolvaMapEditDlg* e = openWithSprites(addWalkMap({entity(10, 7, standin::kModWalker)}));
    ASSERT_NE(e, nullptr);
    e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
    const int32_t x = host->npcSlots()[0].x;
    const uint32_t ticks = host->tickCount();
    e->setChecked(IDC_SHOW_SPRITES, false);
    for (int i = 0; i < 5; ++i)
        e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
    EXPECT_EQ(host->npcSlots()[0].x, x);
    EXPECT_EQ(host->tickCount(), ticks);
    EXPECT_TRUE(e->previewTick().previewTimerActive());
    e->setChecked(IDC_SHOW_SPRITES, true);
    e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId);
    EXPECT_EQ(host->npcSlots()[0].x, x - 512);
}

TEST_F(NpcPreviewDriving, DraggingAnEntityMovesItsNpcAndTheRealTimerTicks)
{
    TolvaMapEditDlg* e = openWithSprites(addWalkMap({entity(10, 7, standin::kModWalker)}));
    ASSERT_NE(e, nullptr);
    e->document().map().entities[0].x = 15;
    e->document().map().entities[0].flags = 0x1000;
    e->previewTick().SyncNpcOfEntity(0);
    EXPECT_EQ(host->npcSlots()[0].x, 15 * 8192);
    EXPECT_EQ(host->npcSlots()[0].direct, 0x1000);
    // The 16-ms timer, for real: the NPC moves without anyone calling the tick.
    const uint32_t ticks = host->tickCount();
    QTest::qWait(200);
    EXPECT_GT(host->tickCount(), ticks);
    EXPECT_GT(host->npcSlots()[0].x, 15 * 8192);
}
