// The map side of the NPC preview against a recording stand-in for the host: what a tab
// selection tells the host, the tick's gates, the box it draws again and where, and
// hostile answers from the host.
#include "mapedit/MapTabManager.h"
#include "mapedit/NpcPreview.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "modhost/NpcPreview.h"
#include "platform/console.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <memory>
#include <vector>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {

const gfx::Color kNpcColour = gfx::rgb(1, 2, 250);

struct PlacedNpc {
    int index, type, x, y, xm, ym, direction, flagId, event;
    bool operator==(const PlacedNpc&) const = default;
};

// Keeps NPCs as the host would (16 x 16 sprites with 8-pixel view boxes), draws them as
// flat squares and records every call.
class RecordingPreview final : public NpcPreview {
public:
    RecordingPreview() : npcs(700) {}

    bool codeLoaded() const override { return loaded; }
    void setView(int ox, int oy, int sx, int sy, int m) override { view = {ox, oy, sx, sy, m}; }
    void drawNpc(int index, TolvaMapEditDlg&, gfx::Bitmap&, gfx::Bitmap& target) override
    {
        drawn.push_back(index);
        targetSizes.push_back({target.width(), target.height()});
        if (index >= 0 && size_t(index) < npcs.size() && !noSprite.count(index))
            gfx::fillRect(target, tolva::modhost::NpcScreenRect(npcs[size_t(index)], npcs[size_t(index)].x,
                                                         npcs[size_t(index)].y, view),
                          kNpcColour);
    }
    void resetTileAttributes(int w, int h) override
    {
        log.push_back("reset");
        grid.assign(size_t(w) * size_t(h), 0xFFFF);
    }
    std::span<uint16_t> tileAttributes() override { return grid; }
    void killAllNpcs() override { log.push_back("kill"); }
    void setNpc(int index, int type, int x, int y, int xm, int ym, int direction, int flagId, int event) override
    {
        log.push_back("setNpc");
        placed.push_back({index, type, x, y, xm, ym, direction, flagId, event});
        NpChar& n = npcs[size_t(index)];
        n = NpChar{};
        n.x = x;
        n.y = y;
        n.view = {4096, 4096, 4096, 4096};
        n.rect_right = n.rect_bottom = 16;
    }
    void tickNpc(int index) override
    {
        ticked.push_back(index);
        if (onTick)
            onTick(index);
        if (stepPerTick != 0 && size_t(index) < npcs.size()) {
            npcs[size_t(index)].x += stepPerTick;
            ++redraws;
        }
    }
    int redrawCount() const override { return redraws; }
    void setRedrawCount(int c) override { redraws = c; }
    void getNpcScreenRects(int index, int x, int y, gfx::Rect& a, gfx::Rect& r) override
    {
        if (hugeRects) {
            a = r = {-1000000000, -1000000000, 2000000000, 2000000000};
            return;
        }
        const NpChar& n = npcs[size_t(index)];
        a = tolva::modhost::NpcScreenRect(n, x, y, view);
        r = tolva::modhost::NpcScreenRect(n, n.x, n.y, view);
    }
    void advanceTick() override { ++ticks; }
    void setFocusPosition(int x, int y) override { focus = {x, y}; }
    void setMagnification(int m) override
    {
        magnifications.push_back(m);
        timerRunningAtMagnification = editorOfTab && editorOfTab() && editorOfTab()->previewTick().previewTimerActive();
    }

    bool loaded = true;
    std::vector<NpChar> npcs;
    tolva::modhost::NpcView view;
    std::vector<std::string> log;
    std::vector<uint16_t> grid;
    std::vector<PlacedNpc> placed;
    std::vector<int> ticked, drawn, magnifications;
    std::vector<std::pair<int, int>> targetSizes;
    int redraws = 0, ticks = 0, stepPerTick = 0;
    bool hugeRects = false;
    std::set<int> noSprite;   // NPCs the code draws nothing for
    std::pair<int, int> focus{-1, -1};
    std::function<void(int)> onTick;
    std::function<TolvaMapEditDlg*()> editorOfTab;
    bool timerRunningAtMagnification = false;
};

MapEntity entity(int x, int y, int type, uint32_t flags = 0, int flagId = 0, int event = 0)
{
    MapEntity e;
    e.x = uint16_t(x);
    e.y = uint16_t(y);
    e.type = uint16_t(type);
    e.flags = flags;
    e.flagId = uint16_t(flagId);
    e.event = uint16_t(event);
    return e;
}

class NpcPreviewTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setNpcPreview(&fake);
        tabs = std::make_unique<MapTabManager>();
        fake.editorOfTab = [this] { return tabs->currentEditor(); };
    }
    void TearDown() override
    {
        tabs.reset();
        setNpcPreview(nullptr);
    }
    TolvaMapEditDlg* open(int map)
    {
        console::Capture quiet;
        if (!tabs->OpenMap(map))
            return nullptr;
        TolvaMapEditDlg* e = tabs->currentEditor();
        e->setChecked(IDC_SHOW_SPRITES, true);
        return e;
    }
    void tick(TolvaMapEditDlg* e) { e->previewTick().OnTimer(MapPreviewTick::kPreviewTimerId); }

    ScriptedUi ui;
    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    RecordingPreview fake;
    std::unique_ptr<MapTabManager> tabs;
};

int countColour(const gfx::Bitmap& b, gfx::Color c)
{
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            n += b.pixel(x, y) == c;
    return n;
}

} // namespace

TEST_F(NpcPreviewTimer, SelectingATabTellsTheHostTheMapThenStartsTheTimerAndSendsTheZoom)
{
    // Stored tiles 1 and 18 are tileset tiles 1 and 6 (attributes 1 and 0x41).
    const int map = fixture.addMap("a", "Alpha", 4, 3, [](int x, int y) { return x == 1 && y == 2 ? 18 : (x == 3 ? 1 : 0); },
                                   {entity(1, 2, 4, 0x1000 | 0x20, 7, 1234), entity(3, 0, 5, 0x10, 0, 9)});
    TolvaMapEditDlg* e = open(map);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::vector<std::string>(fake.log.begin(), fake.log.begin() + 4)),
              (std::vector<std::string>{"reset", "kill", "setNpc", "setNpc"}));
    EXPECT_EQ(fake.grid, (std::vector<uint16_t>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0x41, 0, 1}));
    ASSERT_GE(fake.placed.size(), 2u);
    EXPECT_EQ(fake.placed[0], (PlacedNpc{0, 4, 8192, 16384, 0, 0, 0x1000, 7, 1234}));
    EXPECT_EQ(fake.placed[1], (PlacedNpc{1, 5, 3 * 8192, 0, 0, 0, 0, 0, 9}));
    EXPECT_TRUE(e->previewTick().previewTimerActive());
    ASSERT_EQ(fake.magnifications, std::vector<int>{2});
    EXPECT_TRUE(fake.timerRunningAtMagnification);

    // A later zoom change does not send it again; the next selection sends the whole number,
    // at least 1.
    g_Options.syncToolsAcrossTabs = false;
    e->OnCommand(ID_ZOOM_3);
    EXPECT_EQ(fake.magnifications.size(), 1u);
    const int other = fixture.addMap("b", "Beta", 5, 5);
    TolvaMapEditDlg* second = open(other);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(e->previewTick().previewTimerActive());   // the tab it left stops
    EXPECT_TRUE(second->previewTick().previewTimerActive());
    second->OnCommand(ID_ZOOM_HALF);
    tabs->SelectTab(1);
    tabs->SelectTab(0);
    // Opening the second map selects the current tab once more (3) before the new one (2).
    EXPECT_EQ(fake.magnifications, (std::vector<int>{2, 3, 2, 1, 3}));
}

TEST_F(NpcPreviewTimer, WithoutCodeTheHostHearsNothingAndNoTimerRuns)
{
    fake.loaded = false;
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 4, 3, {}, {entity(1, 1, 4)}));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(fake.log.empty());
    EXPECT_TRUE(fake.magnifications.empty());
    EXPECT_FALSE(e->previewTick().previewTimerActive());
    e->previewTick().SyncNpcOfEntity(0);   // a drag without code
    EXPECT_TRUE(fake.placed.empty());
}

TEST_F(NpcPreviewTimer, TheMouseIsTheFocusInMapPixels)
{
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 40, 30));
    ASSERT_NE(e, nullptr);
    e->OnCommand(ID_ZOOM_2);
    e->OnHScroll(ScrollCode::ThumbPosition, 20);
    e->OnVScroll(ScrollCode::ThumbPosition, 6);
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    // The real mouse, moved over the tab window to view dot (101, 51).
    windowinput::move(e->view(), QPoint(101, 51));
    EXPECT_EQ(fake.focus, (std::pair<int, int>{20 + 50, 6 + 25}));
    // Every move counts, with a button held too.
    windowinput::press(e->view(), QPoint(101, 51));
    windowinput::move(e->view(), QPoint(141, 71));
    EXPECT_EQ(fake.focus, (std::pair<int, int>{20 + 70, 6 + 35}));
    windowinput::release(e->view(), QPoint(141, 71));
}

TEST_F(NpcPreviewTimer, TheTicksGates)
{
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 10, 8, {}, {entity(2, 2, 4), entity(3, 3, 4)}));
    ASSERT_NE(e, nullptr);
    // Nothing changed: every NPC ticked, nothing drawn, the clock on.
    tick(e);
    EXPECT_EQ(fake.ticked, (std::vector<int>{0, 1}));
    EXPECT_TRUE(fake.drawn.empty());
    EXPECT_EQ(fake.ticks, 1);
    // A tick inside a tick (a nested event loop in hosted code) is dropped.
    fake.ticked.clear();
    fake.onTick = [&](int) { tick(e); };
    tick(e);
    EXPECT_EQ(fake.ticked, (std::vector<int>{0, 1}));
    EXPECT_EQ(fake.ticks, 2);
    fake.onTick = {};
    // Other timers do nothing.
    e->previewTick().OnTimer(2);
    EXPECT_EQ(fake.ticks, 2);
    // Once the code is gone the tick stops the timer.
    fake.loaded = false;
    tick(e);
    EXPECT_FALSE(e->previewTick().previewTimerActive());
    EXPECT_EQ(fake.ticks, 2);
}

TEST_F(NpcPreviewTimer, ATickDrawsTheNpcWhereAFullComposeDrawsItAtEveryZoom)
{
    for (int id : {ID_ZOOM_1, ID_ZOOM_2, ID_ZOOM_3, ID_ZOOM_4}) {
        SCOPED_TRACE(id);
        std::string name = "z";   // appended: GCC 12 warns falsely about "z" + ...
        name += std::to_string(id);
        TolvaMapEditDlg* e = open(fixture.addMap(name, "Z", 30, 20, {}, {entity(6, 5, 4)}));
        ASSERT_NE(e, nullptr);
        e->OnCommand(id);
        e->viewport().setScroll(17, 9);
        fake.stepPerTick = 512 * 3;
        tick(e);
        fake.stepPerTick = 0;
        const gfx::Bitmap ticked = e->view()->picture();
        e->Redraw(false);
        const gfx::Bitmap composed = e->view()->picture();
        const int zoom = int(e->viewport().zoom());
        EXPECT_EQ(countColour(ticked, kNpcColour), 16 * zoom * 16 * zoom);
        for (int y = 0; y < composed.height(); ++y)
            for (int x = 0; x < composed.width(); ++x)
                if (composed.pixel(x, y) == kNpcColour) {
                    ASSERT_EQ(ticked.pixel(x, y), kNpcColour) << x << ", " << y;
                }
        tabs->CloseAllTabs();
    }
}

TEST_F(NpcPreviewTimer, TheTickRepaintsOnlyATileAlignedBoxAroundChangedVisibleNpcs)
{
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 60, 40, {}, {entity(5, 4, 4), entity(55, 35, 4)}));
    ASSERT_NE(e, nullptr);
    // Mark the picture: what the tick leaves alone keeps the mark.
    gfx::Bitmap& picture = e->view()->picture();
    gfx::fillRect(picture, picture.rect(), gfx::rgb(9, 9, 9));
    fake.stepPerTick = 512;
    tick(e);
    // NPC 0 moved one pixel: its sprite (162..194 across at zoom 2, 128..160 down) snapped
    // out to the 32-dot grid is drawn again: 160..224 x 128..160 (NPC 1 is off view).
    struct Dot {
        int x, y;
        bool marked;
    };
    for (const Dot& d : {Dot{159, 140, true}, Dot{160, 140, false}, Dot{223, 140, false}, Dot{224, 140, true},
                         Dot{170, 127, true}, Dot{170, 128, false}, Dot{170, 159, false}, Dot{170, 160, true}})
        EXPECT_EQ(picture.pixel(d.x, d.y) == gfx::rgb(9, 9, 9), d.marked) << d.x << ", " << d.y;
    EXPECT_EQ(fake.drawn, std::vector<int>{0});   // the NPC out of view is not drawn
    EXPECT_EQ(fake.targetSizes[0], (std::pair<int, int>{64, 32}));

    // Only NPCs outside the view changed: nothing drawn.
    fake.drawn.clear();
    fake.npcs[0].x = 1 << 28;
    tick(e);
    EXPECT_TRUE(fake.drawn.empty());
}

// What a tick paints again keeps the boxes and names the compose draws there, those of
// entities the code draws no sprite for included: after the tick the view is what a full
// compose shows, dot for dot.
TEST_F(NpcPreviewTimer, ATickKeepsTheBoxesAndNamesItPaintsOver)
{
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 30, 20, {},
                                             {entity(5, 4, 4), entity(6, 4, 4), entity(5, 5, 1), entity(20, 15, 2)}));
    ASSERT_NE(e, nullptr);
    e->OnCommand(ID_ZOOM_2);
    // A selected entity keeps its frame too: entity 1 picked with the mouse.
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    const QPoint p(int((6 * 16 + 3 - e->viewport().scrollX()) * e->viewport().zoom()),
                   int((4 * 16 + 3 - e->viewport().scrollY()) * e->viewport().zoom()));
    windowinput::move(e->view(), p + QPoint(1, 1));
    windowinput::move(e->view(), p);
    windowinput::click(e->view(), p);
    e->Redraw(false);   // a compose, without the hover frame (which no compose draws)
    ASSERT_EQ(e->document().selectedEntity(), 1);
    fake.noSprite = {1, 2};
    fake.stepPerTick = 512;
    tick(e);
    fake.stepPerTick = 0;
    ASSERT_FALSE(fake.drawn.empty());
    const gfx::Bitmap ticked = e->view()->picture();
    e->Redraw(false);
    const gfx::Bitmap& composed = e->view()->picture();
    int boxDots = 0, differ = 0;
    for (int y = 0; y < composed.height(); ++y)
        for (int x = 0; x < composed.width(); ++x) {
            boxDots += composed.pixel(x, y) == kEntityBoxColour;
            differ += ticked.pixel(x, y) != composed.pixel(x, y);
        }
    EXPECT_GE(boxDots, 4 * 30);   // the box of entity 2 at least
    EXPECT_EQ(differ, 0);
}

TEST_F(NpcPreviewTimer, HostileAnswersStayInsideTheViewAndTheSlots)
{
    std::vector<MapEntity> many;
    for (int i = 0; i < 700; ++i)
        many.push_back(entity(i % 30, i / 30, 4));
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 30, 30, {}, many));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(fake.placed.size(), 640u);   // the host has 640 npcs
    fake.stepPerTick = 512;
    tick(e);
    ASSERT_EQ(fake.ticked.size(), 640u);
    EXPECT_EQ(fake.ticked.back(), 639);
    EXPECT_LE(fake.drawn.size(), 640u);
    for (int i : fake.drawn)
        EXPECT_LT(i, 640);
    // A rectangle of a billion dots: the box is the view, no larger.
    fake.hugeRects = true;
    fake.targetSizes.clear();
    tick(e);
    ASSERT_FALSE(fake.targetSizes.empty());
    EXPECT_LE(fake.targetSizes[0].first, e->view()->width());
    EXPECT_LE(fake.targetSizes[0].second, e->view()->height());
    // Below zoom 1 the sprites have no size: the tick draws nothing.
    fake.hugeRects = false;
    e->OnCommand(ID_ZOOM_HALF);
    fake.drawn.clear();
    tick(e);
    EXPECT_TRUE(fake.drawn.empty());
    EXPECT_EQ(e->document().map().entities.size(), 700u);
}

TEST_F(NpcPreviewTimer, AZoomChangeDuringATickIsDrawnAtTheNewZoom)
{
    TolvaMapEditDlg* e = open(fixture.addMap("a", "Alpha", 30, 20, {}, {entity(4, 3, 4)}));
    ASSERT_NE(e, nullptr);
    e->OnCommand(ID_ZOOM_2);
    fake.stepPerTick = 512;
    bool changed = false;
    fake.onTick = [&](int) {
        if (!changed) {
            changed = true;
            e->OnCommand(ID_ZOOM_4);   // a full compose inside the tick
        }
    };
    tick(e);
    EXPECT_EQ(e->viewport().zoom(), 4.0);
    // One sprite, at zoom 4, where a compose at zoom 4 puts it.
    const gfx::Bitmap ticked = e->view()->picture();
    EXPECT_EQ(countColour(ticked, kNpcColour), 64 * 64);
    e->Redraw(false);
    EXPECT_EQ(countColour(e->view()->picture(), kNpcColour), 64 * 64);
    for (int y = 0; y < ticked.height(); ++y)
        for (int x = 0; x < ticked.width(); ++x)
            if (e->view()->picture().pixel(x, y) == kNpcColour) {
                ASSERT_EQ(ticked.pixel(x, y), kNpcColour) << x << ", " << y;
            }
}
