// The host's NPC preview without any loaded game: collision with the tile attributes, the
// screen rectangle, placing NPCs, the tick's life cycle and redraw records, a faulting act,
// the grid's sizes and drawing a sprite.
#include "model/EditorMod.h"
#include "model/TolvaMap.h"
#include "modhost/ModCodeHost.h"
#include "modhost/NpcPreview.h"
#include "platform/console.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace tolva::modhost;
using namespace tolva::model;

namespace nabi = tolva::abi;
namespace gfx = tolva::gfx;
using tolva::modhost::CollideNpcWithMap;
using tolva::modhost::NpcScreenRect;

namespace {

// A tile is 8192 units, which is 16 pixels at the 512 units per pixel that E converts with. The
// expected values below put tile t's edges at t * 16 ± 8 pixels: for example, row 6's top is at
// E(88).
constexpr int32_t kTile = 8192;
constexpr int32_t E(int32_t pixels) { return pixels * 512; }

// An 12 x 12 grid, all 0 but the given cells.
struct Grid {
    // A 12 x 12 grid gives the 144 cells below. They are stored row by row, so a cell's index is y
    // * w + x.
    int32_t w = 12, h = 12;
    std::vector<uint16_t> cells = std::vector<uint16_t>(144, 0);
    // Returns the grid itself so calls can be chained, as in the floor-and-wall test.
    Grid& set(int x, int y, uint16_t a)
    {
        cells[size_t(y * w + x)] = a;
        return *this;
    }
};

// An NPC with a hit box of 8 pixels to every side.
NpChar npcAt(int32_t x, int32_t y, int32_t ym = 0)
{
    // Value-initialised so every field the collision does not touch starts at 0. Each hit side of
    // 4096 units is 8 pixels.
    NpChar n{};
    n.x = x;
    n.y = y;
    n.ym = ym;
    n.hit = {4096, 4096, 4096, 4096};
    return n;
}

} // namespace

TEST(NpcCollision, TilesPushTheNpcOutAndSetItsFlags)
{
    // tx, ty is the one tile given an attribute and bits are the NPC's own bits. The want fields
    // are the position, vertical speed and flag expected after a single pass.
    struct Case {
        const char* name;
        int tx, ty;
        uint16_t attribute;
        uint32_t bits;
        int32_t x, y, ym;
        int32_t wantX, wantY, wantYm, wantFlag;
    };
    const Case cases[] = {
        // A solid tile below, its top 8 pixels reached: back onto it, falling stopped.
        {"floor", 5, 6, 0x03, 0, 40960, 43000, 300, 40960, E(88) - 4096, 0, 0x08},
        {"floor of 0x41", 5, 6, 0x41, 0, 40960, 43000, 300, 40960, E(88) - 4096, 0, 0x08},
        {"left wall", 4, 5, 0x05, 0, 40096, 40960, 0, E(72) + 4096, 40960, 0, 0x01},
        {"right wall", 6, 5, 0x43, 0, 42000, 40960, 0, E(88) - 4096, 40960, 0, 0x04},
        {"ceiling", 5, 4, 0x03, 0, 40960, 40000, -300, 40960, E(72) + 4096, 0, 0x02},
        {"water", 5, 5, 0x02, 0, 40960, 40960, 5, 40960, 40960, 5, 0x100},
        {"water 0x62", 5, 5, 0x62, 0, 40960, 40960, 5, 40960, 40960, 5, 0x100},
        {"block and water", 5, 5, 0x04, 0, 40960, 40960, 5, 40960, 40960, 5, 0x100},
        // 0x44 stops an NPC unless its bits have 0x02.
        {"0x44 stops", 5, 6, 0x44, 0, 40960, 43000, 300, 40960, E(88) - 4096, 0, 0x08},
        {"0x44 lets through", 5, 6, 0x44, 0x02, 40960, 43000, 300, 40960, 43000, 300, 0},
        // Currents and watery currents set their flags wherever the NPC stands in the window.
        {"current 0x80", 7, 7, 0x80, 0, 40960, 40960, 0, 40960, 40960, 0, 0x1000},
        {"current 0x83", 4, 4, 0x83, 0, 40960, 40960, 0, 40960, 40960, 0, 0x8000},
        {"water current 0xA1", 8, 4, 0xA1, 0, 40960, 40960, 0, 40960, 40960, 0, 0x2100},
        {"other attributes", 5, 6, 0x01, 0, 40960, 43000, 300, 40960, 43000, 300, 0},
        // Ceiling slopes over the NPC at x = 43008 (d = 1024), tile (5, 4).
        {"slope 1", 5, 4, 0x50, 0, 43008, 36000, -100, 43008, 33792 + 4096, 0, 0x02},
        {"slope 2", 5, 4, 0x51, 0, 43008, 36000, -100, 43008, 36000, -100, 0},
        {"slope 3", 5, 4, 0x52, 0, 43008, 36000, -100, 43008, 36000, -100, 0},
        {"slope 4", 5, 4, 0x53, 0, 43008, 36000, -100, 43008, 35840 + 4096, 0, 0x02},
        // Floor slopes under it, tile (5, 6): the "always" flag, hit or not.
        {"slope 5", 5, 6, 0x54, 0, 43008, 45000, 100, 43008, 48128 - 4096, 0, 0x10028},
        {"slope 6", 5, 6, 0x55, 0, 43008, 45000, 100, 43008, 45000, 100, 0x20000},
        {"slope 7", 5, 6, 0x56, 0, 43008, 45000, 100, 43008, 45000, 100, 0x40000},
        {"slope 8", 5, 6, 0x57, 0, 43008, 45000, 100, 43008, 46080 - 4096, 0, 0x80018},
        {"slope 5 then water", 5, 6, 0x74, 0, 43008, 45000, 100, 43008, 48128 - 4096, 0, 0x10128},
        // Slope 6 also holds at the tile's left edge; slope 5 there does not.
        {"slope 6 at its left edge", 5, 6, 0x55, 0, E(72), 45500, 0, E(72), 49152 - 4096, 0, 0x20028},
        {"slope 5 at its left edge", 5, 6, 0x54, 0, E(72), 45500, 0, E(72), 45500, 0, 0x10000},
        // Off the slope's columns its "always" flag is still set.
        {"slope 7 beside the NPC", 7, 6, 0x56, 0, 43008, 45000, 100, 43008, 45000, 100, 0x40000},
    };
    // Each case builds a fresh grid and NPC, so no state leaks from one case to the next. Example
    // of the floor case: the bottom edge at 43000 + 4096 = 47096 passes row 6's top at E(88) =
    // 45056. The NPC is therefore set back to 45056 - 4096 = 40960 with ym 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        g.set(c.tx, c.ty, c.attribute);
        NpChar n = npcAt(c.x, c.y, c.ym);
        n.bits = c.bits;
        // 0x7777 has bits that no case expects. Any bit the pass failed to clear would therefore
        // show in the comparison.
        n.flag = 0x7777;   // rebuilt by every pass
        CollideNpcWithMap(n, g.cells, g.w, g.h);
        EXPECT_EQ(n.x, c.wantX);
        EXPECT_EQ(n.y, c.wantY);
        EXPECT_EQ(n.ym, c.wantYm);
        EXPECT_EQ(n.flag, c.wantFlag);
    }
}

TEST(NpcCollision, EachTestSeesThePositionTheOneBeforeLeft)
{
    // A floor and a wall: the floor puts the NPC up first (row 6 is visited after row 5's
    // wall, which the NPC already touches), so both flags come.
    Grid g;
    g.set(4, 5, 0x03).set(4, 6, 0x03).set(5, 6, 0x03);
    // The left edge at 40096 - 4096 = 36000 lies inside the wall, whose right edge is E(72) =
    // 36864. It is pushed to 36864 + 4096 = 40960. The expected flag 0x09 is the wall's 0x01 and
    // the floor's 0x08 together.
    NpChar n = npcAt(40096, 43000, 300);
    CollideNpcWithMap(n, g.cells, g.w, g.h);
    EXPECT_EQ(n.x, E(72) + 4096);
    EXPECT_EQ(n.y, E(88) - 4096);
    EXPECT_EQ(n.flag, 0x09);
}

TEST(NpcCollision, TilesAroundTheMapReadAsNothingThenAsSolid)
{
    // An empty 12 x 12 grid. The cases show up to six tiles outside each edge reading 0 and the
    // seventh reading 0x41, for example -6 and 17 against -7 and 18.
    const Grid g;
    struct Case {
        int64_t tx, ty;
        uint16_t want;
    };
    const Case cases[] = {{-1, 0, 0}, {-6, 3, 0}, {-7, 3, 0x41}, {3, -7, 0x41}, {17, 0, 0}, {18, 0, 0x41},
                          {0, 17, 0}, {0, 18, 0x41}, {INT64_MIN / 4, 0, 0x41}, {11, 11, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << ", " << c.ty);
        // INT64_MIN / 4 must still read as solid, so the lookup cannot overflow on huge tile
        // indices.
        EXPECT_EQ(tolva::modhost::TileAttributeAt(g.cells, g.w, g.h, c.tx, c.ty), c.want);
    }
    // An NPC that walks seven tiles off the map's left edge meets solid ground.
    NpChar n = npcAt(-7 * kTile, 5 * kTile + 300, 100);
    CollideNpcWithMap(n, g.cells, g.w, g.h);
    EXPECT_NE(n.flag & 0x0F, 0);
    NpChar near = npcAt(-3 * kTile, 5 * kTile, 100);
    CollideNpcWithMap(near, g.cells, g.w, g.h);
    EXPECT_EQ(near.flag, 0);
}

TEST(NpcCollision, HostileBoxesAndPositionsEndAtOnce)
{
    // Only finishing matters here: no result is checked. Each combination of extreme positions is
    // run with maximal and with minimal hit boxes.
    const Grid g;
    const int32_t extremes[] = {INT32_MIN, INT32_MAX, 0};
    for (int32_t x : extremes)
        for (int32_t y : extremes) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            NpChar n = npcAt(x, y);
            n.hit = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
            CollideNpcWithMap(n, g.cells, g.w, g.h);   // a window of at most 66 x 66 tiles
            NpChar m = npcAt(x, y);
            m.hit = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
            CollideNpcWithMap(m, g.cells, g.w, g.h);
        }
}

TEST(NpcScreenRect, ShakeDirectionOriginAndScroll)
{
    // The view gives front 4, top 6, back 12 and bottom 10 pixels. The sprite rectangle is 16 x
    // 24, so the expected width and height are those sizes times the magnification.
    NpChar n{};
    n.x = 100 * 512;
    n.y = 50 * 512;
    n.view = {4 * 512, 6 * 512, 12 * 512, 10 * 512};
    n.rect_left = 16;
    n.rect_top = 32;
    n.rect_right = 32;
    n.rect_bottom = 56;
    struct Case {
        const char* name;
        uint8_t shock;
        int32_t direct, magnification, scrollX, scrollY;
        int wantLeft, wantTop;
    };
    // Expected left is (x - view side - scroll) in pixels times the magnification, plus 16.
    // Example of still: (100 - 4) * 2 + 16 = 208. A shock moves the sprite one pixel, scaled to 2:
    // left for 4 and 1, right for 3 and 2. Facing right (direct 2) measures from the back, 12.
    const Case cases[] = {
        {"still", 0, 0, 2, 0, 0, (100 - 4) * 2 + 16, (50 - 6) * 2 + 16},
        {"shock 4", 4, 0, 2, 0, 0, (100 - 4) * 2 - 2 + 16, (50 - 6) * 2 + 16},
        {"shock 3", 3, 0, 2, 0, 0, (100 - 4) * 2 + 2 + 16, (50 - 6) * 2 + 16},
        {"shock 2", 2, 0, 2, 0, 0, (100 - 4) * 2 + 2 + 16, (50 - 6) * 2 + 16},
        {"shock 1", 1, 0, 2, 0, 0, (100 - 4) * 2 - 2 + 16, (50 - 6) * 2 + 16},
        {"facing right", 0, 2, 2, 0, 0, (100 - 12) * 2 + 16, (50 - 6) * 2 + 16},
        {"scrolled", 0, 0, 3, 40 * 512, 10 * 512, (100 - 4 - 40) * 3 + 16, (50 - 6 - 10) * 3 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        n.shock = c.shock;
        n.direct = c.direct;
        // The first two values of the last argument are added after scaling, as the trailing + 16
        // in every expected value shows. Scroll comes third and fourth and magnification last.
        const gfx::Rect r = NpcScreenRect(n, n.x, n.y, {16, 16, c.scrollX, c.scrollY, c.magnification});
        EXPECT_EQ(r.x, c.wantLeft);
        EXPECT_EQ(r.y, c.wantTop);
        EXPECT_EQ(r.w, 16 * c.magnification);
        EXPECT_EQ(r.h, 24 * c.magnification);
    }
}

TEST(NpcScreenRect, DivisionsRoundTowardZeroAndHugeValuesAreHeld)
{
    NpChar n{};
    n.view.front = 1000;
    // x - front = -1000 at magnification 1: -1000 / 512 is -1 (a floor would give -2).
    EXPECT_EQ(NpcScreenRect(n, 0, 0, {0, 0, 0, 0, 1}).x, -1);
    n.rect_right = INT32_MAX;
    n.rect_left = INT32_MIN;
    // Every input is pushed to its limit. The result must stay bounded: x is held at 1 << 30 and
    // the width is never negative.
    const gfx::Rect huge = NpcScreenRect(n, INT32_MAX, INT32_MAX, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 1000});
    EXPECT_EQ(huge.x, 1 << 30);
    EXPECT_GE(huge.w, 0);
}

namespace {

// Counters read by the slot tests and reset in SetUp.
int32_t g_actCalls = 0;
int32_t g_releases = 0;
// Volatile, so the store in actFault is kept and really goes through the null pointer.
int* volatile g_nowhere = nullptr;

void actStill(NpChar*) { ++g_actCalls; }
void actWalk(NpChar* n)
{
    ++g_actCalls;
    n->x += 512;
}
void release(NpChar*) { ++g_releases; }
// Dies on its second tick, with a release callback.
void actDieOnSecond(NpChar* n)
{
    // The callback is set on every tick. count1 counts ticks, so the alive bit is cleared on
    // exactly the second one.
    n->releaseCallback = release;
    if (++n->count1 == 2)
        n->status &= uint8_t(~nabi::kNpcAlive);
}
// Hosted code is built without the sanitizers: so is this stand-in.
__attribute__((no_sanitize("address", "undefined"), noinline)) void actFault(NpChar* n) { *g_nowhere = n->type; }

// Gives the host twelve type records, so types 0 to 11 have one. Type 9's name appears in the
// fault messages.
class NpcSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_actCalls = g_releases = 0;
        auto& npcs = host.ownConfig().npcs;
        npcs.resize(12);
        std::strcpy(npcs[9].name, "Faulty");
    }
    // Ticks one NPC and gives how many redraws it recorded.
    int tick(int index)
    {
        // The count is zeroed first, so the value returned holds only this tick's records.
        host.setRedrawCount(0);
        host.TickNpc(index);
        return host.redrawCount();
    }
    ModCodeHost host;
};

} // namespace

TEST_F(NpcSlots, SetNpcFillsTheSlotFromTheTypesRecord)
{
    // Every record field gets a distinct value so that a swapped copy would show.
    QVMOD_NPC_STRUCT& r = host.ownConfig().npcs[5];
    r.flags = 0x1234;
    r.experience = 7;
    r.surface = 21;
    r.hurtSound = 3;
    r.deathSound = 4;
    r.deathGraphic = 2;
    r.life = 99;
    r.attack = 11;
    r.hitBoxLeft = 1, r.hitBoxRight = 2, r.hitBoxTop = 3, r.hitBoxBottom = 4;
    r.displayBoxLeft = 5, r.displayBoxRight = 6, r.displayBoxTop = 7, r.displayBoxBottom = 8;
    r.dirtyNodes = 0xAA;
    r.transmitNodes = 0xBB;
    // Filling the slot with 0x5A first proves SetNpc writes every checked field rather than
    // relying on a zeroed slot.
    std::memset(&host.npcSlots()[3], 0x5A, sizeof(NpChar));   // whatever was there goes
    // The arguments are slot, type, x, y, xm, ym, direct, code_flag and code_event.
    host.SetNpc(3, 5, 100, 200, 1, 2, 0x1000, 44, 55);
    const NpChar& n = host.npcSlots()[3];
    EXPECT_EQ(n.status, nabi::kNpcAlive);
    EXPECT_EQ(n.type, 5);
    EXPECT_EQ(n.x, 100);
    EXPECT_EQ(n.y, 200);
    EXPECT_EQ(n.xm, 1);
    EXPECT_EQ(n.ym, 2);
    EXPECT_EQ(n.direct, 0x1000);
    EXPECT_EQ(n.code_flag, 44);
    EXPECT_EQ(n.code_event, 55);
    EXPECT_EQ(n.bits, 0x1234u);
    EXPECT_EQ(n.exp, 7);
    EXPECT_EQ(n.surf, 21);
    EXPECT_EQ(n.hit_voice, 3);
    EXPECT_EQ(n.destroy_voice, 4);
    EXPECT_EQ(n.size, 2);
    EXPECT_EQ(n.life, 99);
    EXPECT_EQ(n.damage, 11);
    // Front, back, top, bottom in the record; front, top, back, bottom in the slot.
    EXPECT_EQ(n.hit.front, 1 << 9);
    EXPECT_EQ(n.hit.top, 3 << 9);
    EXPECT_EQ(n.hit.back, 2 << 9);
    EXPECT_EQ(n.hit.bottom, 4 << 9);
    EXPECT_EQ(n.view.front, 5 << 9);
    EXPECT_EQ(n.view.top, 7 << 9);
    EXPECT_EQ(n.view.back, 6 << 9);
    EXPECT_EQ(n.view.bottom, 8 << 9);
    EXPECT_EQ(n.dirtyNodeMask, 0xAAu);
    EXPECT_EQ(n.transmitNodeMask, 0xBBu);
    EXPECT_EQ(n.pNpc, host.npcSlots().data());
    EXPECT_EQ(n.focus, &host.focus());
    // Both hosted fields are expected to start at -1, not 0.
    EXPECT_EQ(n.hosted232, -1);
    EXPECT_EQ(n.hosted272, -1);
    EXPECT_EQ(n.rect_right, 0);   // only acts set the sprite
    EXPECT_EQ(n.act_no, 0);
    EXPECT_EQ(n.shock, 0);

    // A type without a record keeps its fields 0.
    host.SetNpc(4, 500, 1, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(host.npcSlots()[4].type, 500);
    EXPECT_EQ(host.npcSlots()[4].hit.front, 0);
}

TEST_F(NpcSlots, IndicesOutsideTheSlotsAreIgnored)
{
    // Slots run from 0 to 639, so 640 and above are out, as are negatives. None of these calls may
    // write or tick anything, so the redraw count stays 0.
    for (int bad : {-1, 640, 641, INT32_MAX}) {
        SCOPED_TRACE(bad);
        host.SetNpc(bad, 1, 0, 0, 0, 0, 0, 0, 0);
        host.TickNpc(bad);
        gfx::Rect a{1, 1, 1, 1}, r{1, 1, 1, 1};
        host.GetNpcScreenRects(bad, 0, 0, a, r);
        // Far from any view, and empty.
        EXPECT_TRUE(a.isEmpty());
        // The rectangle is still written for a bad index. It is placed beyond 1 << 28, far from
        // any view.
        EXPECT_GT(r.x, 1 << 28);
    }
    EXPECT_EQ(host.redrawCount(), 0);
}

TEST_F(NpcSlots, ANpcWithoutActIsShownOnceThenQuiet)
{
    // No act is registered for type 1 here. Only the first tick records a redraw, because the
    // shown bit changes.
    host.SetNpc(0, 1, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    EXPECT_EQ(tick(0), 1);
    EXPECT_EQ(host.npcSlots()[0].status & nabi::kNpcShown, nabi::kNpcShown);
    // The record keeps the slot index and the position from before the tick.
    EXPECT_EQ(host.redrawList()[0].index, 0);
    EXPECT_EQ(host.redrawList()[0].oldX, kTile * 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tick(0), 0);
}

TEST_F(NpcSlots, AMovingNpcIsRecordedWithItsOldPositionAndTypeZeroNever)
{
    // Type 0 gets an act too. This shows that its NPC is ticked and moved but never recorded.
    ASSERT_TRUE(host.RegisterNpc(1, actWalk));
    ASSERT_TRUE(host.RegisterNpc(0, actWalk));
    host.SetNpc(2, 1, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    host.SetNpc(3, 0, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    tick(2);
    EXPECT_EQ(tick(2), 1);
    // The old x belongs to the start of the second tick, after the first tick's 512-unit step. The
    // act then moves it to + 1024.
    EXPECT_EQ(host.redrawList()[0].oldX, kTile * 3 + 512);
    EXPECT_EQ(host.npcSlots()[2].x, kTile * 3 + 1024);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tick(3), 0);
    EXPECT_EQ(host.npcSlots()[3].x, kTile * 3 + 3 * 512);   // it moves all the same
    // Two ticks of slot 2 and three of slot 3 make 5 calls.
    EXPECT_EQ(g_actCalls, 5);
}

TEST_F(NpcSlots, ADyingNpcIsRecordedTwiceThenReleasedOnce)
{
    ASSERT_TRUE(host.RegisterNpc(6, actDieOnSecond));
    host.SetNpc(0, 6, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    EXPECT_EQ(tick(0), 1);   // shown
    // The act on this tick clears the alive bit, which counts as a change to record.
    EXPECT_EQ(tick(0), 1);   // dies: the alive bit changed
    EXPECT_EQ(tick(0), 1);   // no longer shown
    EXPECT_EQ(g_releases, 0);
    // The release callback runs only once the NPC is dead and no longer shown, and then only once.
    EXPECT_EQ(tick(0), 0);   // released
    EXPECT_EQ(g_releases, 1);
    EXPECT_EQ(tick(0), 0);
    EXPECT_EQ(g_releases, 1);
}

TEST_F(NpcSlots, TheRedrawListHoldsAtMost640AndKillAllStopsEveryNpc)
{
    ASSERT_TRUE(host.RegisterNpc(1, actWalk));
    // All 640 slots are filled. Index 640 in the loops below is ignored.
    for (int i = 0; i < 640; ++i)
        host.SetNpc(i, 1, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    host.setRedrawCount(0);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 641; ++i)
            host.TickNpc(i);
    // The first pass alone records each NPC once as shown, and the second would add another 640
    // moves. The count is held at the list's 640 entries.
    EXPECT_EQ(host.redrawCount(), 640);
    host.KillAllNpcs();
    for (const NpChar& n : host.npcSlots())
        EXPECT_EQ(n.status & nabi::kNpcAlive, 0);
    g_actCalls = 0;
    // Killed NPCs are not acted on, so the counter stays 0.
    host.TickNpc(5);
    EXPECT_EQ(g_actCalls, 0);
}

TEST_F(NpcSlots, AFaultInAnActPrintsTheLinesAndUnloads)
{
    ASSERT_TRUE(host.RegisterNpc(9, actFault));
    ASSERT_TRUE(host.RegisterNpc(1, actStill));
    // Slot 0 holds a working NPC. It shows that unloading empties every slot, not only the one
    // that faulted.
    host.SetNpc(0, 1, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    host.SetNpc(7, 9, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    tolva::console::Capture capture;
    host.TickNpc(7);
    // The exception code is printed in hex and as a signed decimal. The second line names the
    // slot, the type and the type record's name.
    EXPECT_EQ(capture.text(), "Merrowin.exe | EXCEPTION | 0xC0000005 (-1073741819)\n"
                              "Failed to NPC_Tick for NPC 7 (9 - 'Faulty')!\n");
    EXPECT_FALSE(host.codeLoaded());
    // After the fault no acts are registered and the code counts as unloaded, so the loop below
    // calls nothing.
    EXPECT_EQ(host.npcActs().count(), 0);
    EXPECT_EQ(host.npcSlots()[0].status, 0);   // every slot emptied
    // Later ticks are harmless.
    for (int i = 0; i < 10; ++i)
        host.TickNpc(i);
    EXPECT_EQ(g_actCalls, 0);
}

TEST_F(NpcSlots, ATickOfAllNpcsInOneGoEndsAtTheFaultAsSingleTicksWould)
{
    ASSERT_TRUE(host.RegisterNpc(9, actFault));
    ASSERT_TRUE(host.RegisterNpc(1, actWalk));
    for (int i = 0; i < 6; ++i)
        host.SetNpc(i, i == 3 ? 9 : 1, kTile * 3, kTile * 3, 0, 0, 0, 0, 0);
    host.setRedrawCount(0);
    // TickNpcs(2) ticks slots 0 and 1: two acts, and two redraw records for being shown.
    host.TickNpcs(2);
    EXPECT_EQ(g_actCalls, 2);
    EXPECT_EQ(host.redrawCount(), 2);
    tolva::console::Capture capture;
    host.TickNpcs(6);
    // The earlier two calls plus slots 0, 1 and 2 make 5. The pass ends at slot 3, so slots 4 and
    // 5 never act.
    EXPECT_EQ(g_actCalls, 5);   // 0, 1 and 2 ticked; the pass ends at 3
    EXPECT_EQ(capture.text(), "Merrowin.exe | EXCEPTION | 0xC0000005 (-1073741819)\n"
                              "Failed to NPC_Tick for NPC 3 (9 - 'Faulty')!\n");
    EXPECT_EQ(host.npcActs().count(), 0);
    EXPECT_EQ(host.npcSlots()[4].status, 0);
    // A count beyond the 640 slots is held at 640.
    host.TickNpcs(1000);   // beyond the slots: ticks the 640 there are
}

TEST_F(NpcSlots, AFaultInAReleaseCallbackUnloadsToo)
{
    // Type 11 has a record with an empty name, hence '' in the message.
    host.SetNpc(2, 11, kTile, kTile, 0, 0, 0, 0, 0);
    NpChar& n = host.npcSlots()[2];
    // The slot is set up by hand as dead and initialised, so this tick goes straight to the
    // release callback.
    n.status = 0;   // dead, initialised, with a callback that faults
    n.initialised = 1;
    n.releaseCallback = actFault;
    tolva::console::Capture capture;
    host.TickNpc(2);
    EXPECT_NE(capture.text().find("Failed to NPC_Tick for NPC 2 (11 - '')!\n"), std::string::npos);
    // The faulting callback is cleared along with the rest of the unloaded state.
    EXPECT_EQ(host.npcSlots()[2].releaseCallback, nullptr);
}

TEST_F(NpcSlots, TickAllCallsActsAndReleasesWithoutRecords)
{
    ASSERT_TRUE(host.RegisterNpc(6, actDieOnSecond));
    ASSERT_TRUE(host.RegisterNpc(1, actStill));
    host.SetNpc(0, 6, 0, 0, 0, 0, 0, 0, 0);
    host.SetNpc(1, 1, 0, 0, 0, 0, 0, 0, 0);
    // Slot 0 is marked initialised by hand, as in the release-fault test.
    host.npcSlots()[0].initialised = 1;
    host.setRedrawCount(0);
    host.TickAllNpcs();
    host.TickAllNpcs();   // the first NPC dies
    host.TickAllNpcs();   // and is released
    host.TickAllNpcs();
    EXPECT_EQ(g_releases, 1);
    // actDieOnSecond counts nothing, so all 4 calls are slot 1's actStill, one per pass. Slot 0
    // dies on the second pass and is released on the third, once. No pass records a redraw.
    EXPECT_EQ(g_actCalls, 4);
    EXPECT_EQ(host.redrawCount(), 0);
}

TEST_F(NpcSlots, TheGridGrowsAtItsCapacityAndRefusesSizesItCannotHold)
{
    // 6084 is 78 * 78, the starting capacity.
    EXPECT_EQ(host.tileCapacity(), 6084u);
    // A size equal to the capacity reuses the buffer. The capacity stays, and the grid is made
    // anew.
    host.ResetTileAttributes(78, 78);   // exactly the capacity: made anew
    EXPECT_EQ(host.tileCapacity(), 6084u);
    host.SetTileAttribute(77, 77, 5);
    host.ResetTileAttributes(300, 300);
    EXPECT_EQ(host.tileCapacity(), 90000u);
    EXPECT_EQ(host.tileAttributes().size(), 90000u);
    // (299, 299) is the last cell, index 300 * 300 - 1. Column 300 is outside the grid and is
    // ignored.
    host.SetTileAttribute(299, 299, 7);
    host.SetTileAttribute(300, 0, 9);   // outside: nothing
    EXPECT_EQ(host.tileAttributes()[90000 - 1], 7);
    // Shrinking zeroes the whole 90000-cell buffer, not just the first 100 cells, which the span
    // loop checks.
    host.ResetTileAttributes(10, 10);   // smaller: zeroed, the capacity stays
    EXPECT_EQ(host.tileCapacity(), 90000u);
    EXPECT_EQ(host.tileAttributes().size(), 100u);
    for (uint16_t v : std::span<uint16_t>(host.tileAttributes().data(), 90000))
        ASSERT_EQ(v, 0);
    // 65535 squared, negative sides and INT32_MAX x 2 are all refused. Each one leaves an empty 0
    // x 0 grid and prints a line starting with "WARNING: ".
    for (auto [w, h] : {std::pair{65535, 65535}, {-1, 5}, {5, -1}, {INT32_MAX, 2}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        tolva::console::Capture capture;
        host.ResetTileAttributes(w, h);
        EXPECT_EQ(host.tileWidth(), 0);
        EXPECT_EQ(host.tileHeight(), 0);
        EXPECT_TRUE(host.tileAttributes().empty());
        EXPECT_EQ(capture.text().rfind("WARNING: ", 0), 0u);
    }
    // An NPC on no grid meets the solid ring six tiles out, and nothing else.
    host.SetNpc(0, 1, 3 * kTile, 3 * kTile, 0, 0, 0, 0, 0);
    host.TickNpc(0);
    EXPECT_EQ(host.npcSlots()[0].flag, 0);
}

TEST_F(NpcSlots, FocusPositionIsInHostUnits)
{
    // Pixels are turned into units by times 512: 10 becomes 5120 and -3 becomes -1536. The limits
    // show the product is held at the int32 range rather than wrapping.
    host.SetFocusPosition(10, -3);
    EXPECT_EQ(host.focus().x, 5120);
    EXPECT_EQ(host.focus().y, -1536);
    host.SetFocusPosition(INT32_MAX, INT32_MIN);
    EXPECT_EQ(host.focus().x, INT32_MAX);
    EXPECT_EQ(host.focus().y, INT32_MIN);
}

namespace {
gfx::Bitmap sheet(gfx::Color colour)
{
    // A 32 x 32, 32-bit sheet of one colour. Any pixel drawn from it identifies the surface it
    // came from.
    gfx::Bitmap b(32, 32, 32);
    gfx::fillRect(b, b.rect(), colour);
    return b;
}
// The sheet goes through PNG encoding and loading. An ASSERT inside a void helper only ends this
// helper, not the test.
void loadPicture(TolvaBitMap& picture, const gfx::Bitmap& b) { ASSERT_TRUE(picture.LoadFromStream(*b.encodePng())); }
} // namespace

TEST_F(NpcSlots, DrawNpcLaysTheSpriteFromItsSurfaceOverTheTarget)
{
    TolvaMap map;
    loadPicture(map.tileset.picture, sheet(gfx::rgb(10, 20, 30)));
    loadPicture(map.spritesheet1, sheet(gfx::rgb(40, 50, 60)));
    loadPicture(map.spritesheet2, sheet(gfx::rgb(70, 80, 90)));
    // This sets a global surface, which is cleared at the end so later tests do not see it.
    loadPicture(g_OpenMod.surfaces[30], sheet(gfx::rgb(100, 110, 120)));
    gfx::Bitmap scratch(1024, 1024, 32);
    struct Case {
        int surface;
        bool drawn;
        gfx::Color colour;
    };
    // Surface 2 draws from the tileset picture, 21 and 22 from the two sprite sheets, and 30 from
    // the global surface. 31 and 200 draw nothing.
    const Case cases[] = {{2, true, gfx::rgb(10, 20, 30)},   {21, true, gfx::rgb(40, 50, 60)},
                          {22, true, gfx::rgb(70, 80, 90)},  {30, true, gfx::rgb(100, 110, 120)},
                          {31, false, 0},                   {200, false, 0}};
    host.originX = 0;
    host.originY = 0;
    // Type 3's record has no display box, so view is 0. Left is 10 pixels * 2 = 20 and top is 6 *
    // 2 = 12. The 8 x 8 sprite rectangle becomes 16 x 16 and ends at (36, 28).
    host.magnification = 2;
    const gfx::Color grey = gfx::rgb(90, 90, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        host.ownConfig().npcs[3].surface = uint8_t(c.surface);
        // SetNpc runs each time, so the slot is alive again after the previous case's dead check.
        host.SetNpc(0, 3, 10 * 512, 6 * 512, 0, 0, 0, 0, 0);
        NpChar& n = host.npcSlots()[0];
        n.rect_right = 8;
        n.rect_bottom = 8;
        gfx::Bitmap target(64, 64, 32);
        gfx::fillRect(target, target.rect(), grey);
        host.DrawNpc(0, map, scratch, target);
        // The sprite covers (20, 12) to (36, 28), twice its size.
        EXPECT_EQ(target.pixel(19, 12), grey);
        EXPECT_EQ(target.pixel(20, 12), c.drawn ? c.colour : grey);
        EXPECT_EQ(target.pixel(35, 27), c.drawn ? c.colour : grey);
        EXPECT_EQ(target.pixel(36, 27), grey);
        // A dead NPC draws nothing.
        n.status = 0;
        gfx::fillRect(target, target.rect(), grey);
        host.DrawNpc(0, map, scratch, target);
        EXPECT_EQ(target.pixel(20, 12), grey);
    }
    // Replaces the global surface with an empty bitmap so the picture does not outlive this test.
    g_OpenMod.surfaces[30] = TolvaBitMap();
}
