// The previews outside the map editor on screens of 1, 1.5 and 2 screen dots per logical dot
// (the program runs once per factor): the text box, the map transfer's map, the weapon and
// bullet previews and the weapon's icon compose in the screen's own dots, their pictures'
// dots whole blocks drawn nearest-neighbour, their frames and edges one screen dot wide and
// their text drawn at the screen's resolution; a click on the map transfer's map picks the
// tile under the pointer; and mod code's NPC sprites keep the tiles' size and lines.
#include "mapedit/HostNpcPreview.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/MapView.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/TolvaBitMap.h"
#include "modhost/ModCodeHost.h"
#include "platform/console.h"
#include "script/MapTransferDialog.h"
#include "script/MessageBoxPreview.h"
#include "tables/DlgBulletEditor.h"
#include "tables/DlgWeaponEditor.h"
#include "tests/scaled/ScaleRun.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/GameRoots.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/HostedNpcFixture.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptedUi.h"
#include "widgets/SkinnedControls.h"

#include "game/StandIns.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace tolva;
using scalerun::askedFactor;
using scalerun::dotOf;
using namespace tolva::game;
using namespace tolva::modhost;
using namespace tolva::script;
using namespace tolva::tables;
using namespace tolva::ui;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// The screen dot a logical edge falls on.
int at(int logical, double f) { return int(std::floor(logical * f + 1e-9)); }

// What a widget shows, in screen dots.
QImage shotOf(QWidget* w)
{
    const QPixmap grabbed = w->grab();
    EXPECT_DOUBLE_EQ(grabbed.devicePixelRatio(), askedFactor());
    return grabbed.toImage();
}

bool shown(QWidget* w)
{
    w->show();
    return QTest::qWaitForWindowExposed(w->window()) && w->devicePixelRatioF() == askedFactor();
}

QColor qcolour(gfx::Color c) { return QColor(gfx::redOf(c), gfx::greenOf(c), gfx::blueOf(c)); }

constexpr gfx::Color kCheckerA = gfx::rgb(0, 0, 255), kCheckerB = gfx::rgb(255, 255, 0);
gfx::Color checker(int x, int y) { return (x + y) % 2 ? kCheckerB : kCheckerA; }

// A frame or edge line crossing screen dot `at`: that dot has the line's colour, the dots on
// either side across the line do not.
struct Line {
    QPoint at;
    gfx::Color colour;
    bool vertical;
};

// One view as a test sees it: the widget, where its picture's dots come from (the colour
// screen dot (x, y) must have, or none where it is not checked) and its lines.
struct Shown {
    QWidget* view = nullptr;
    QRect checked;   // screen dots
    std::function<std::optional<gfx::Color>(int x, int y)> expect;
    std::vector<Line> lines;
};

// The views, each made shown by its case; they live as long as the case's objects.
struct ViewCase {
    const char* name;
    std::function<Shown(double f)> open;
};

class PreviewScaleTest : public ::testing::Test {
protected:
    void TearDown() override { closeAll(); }
    void closeAll()
    {
        transfer.reset();
        bullets.reset();
        weapons.reset();
        box.reset();
        maps.reset();
        gameplay.reset();
    }
    // The open mod of the map fixture or of the gameplay one, each put back when it goes.
    MapEditFixture& useMaps()
    {
        closeAll();
        maps = std::make_unique<MapEditFixture>();
        return *maps;
    }
    GameplayModFixture& useGameplay()
    {
        closeAll();
        gameplay = std::make_unique<GameplayModFixture>();
        return *gameplay;
    }
    ScriptedUi ui;
    FakeMainWindow mainWindow;
    std::unique_ptr<TscCommandInfo> catalogue = scripttest::makeCatalogue();
    std::unique_ptr<MapEditFixture> maps;
    std::unique_ptr<GameplayModFixture> gameplay;
    std::unique_ptr<MapTransferDialog> transfer;
    std::unique_ptr<DlgBulletEditor> bullets;
    std::unique_ptr<DlgWeaponEditor> weapons;
    std::unique_ptr<CMessageBoxPreview> box;
    std::string script;
};

TEST_F(PreviewScaleTest, PictureDotsAreWholeScreenDotsAndLinesOneDot)
{
    const double f = askedFactor();
    const ViewCase cases[] = {
        {"map transfer", [&](double f) {
             // A 12 x 10 map, smaller than the 320 x 240 frame: its magenta edge shows. Cell
             // (x, y) holds tile (x + y) mod 8; the player stands on the last cell.
             useMaps().addMap("m1", "A map", 12, 10, [](int x, int y) {
                 return TolvaTileset::StoredFromIndex((x + y) % 8, MapEditFixture::kTilesetColumns);
             });
             transfer = std::make_unique<MapTransferDialog>();
             transfer->m_X = 11;
             transfer->m_Y = 9;
             transfer->OnInitDialog();
             EXPECT_TRUE(shown(transfer.get()));
             // The map's four layers at one dot per map dot, keyed one over the other.
             auto logical = std::make_shared<gfx::Bitmap>(192, 160, 32);
             gfx::fillRect(*logical, logical->rect(), gfx::kKeyBlack);
             for (int n = 0; n < 4; ++n) {
                 gfx::Bitmap layer(192, 160, 32);
                 gfx::fillRect(layer, layer.rect(), gfx::kKeyBlack);
                 TolvaMap& m = const_cast<TolvaMap&>(*transfer->map());
                 n == 0 ? m.drawBackground(layer) : n == 1 ? m.drawBackTiles(layer)
                                                : n == 2   ? m.drawFrontTiles(layer)
                                                           : m.drawTileTypes(layer);
                 gfx::copyKeyed(*logical, 0, 0, layer, layer.rect(), gfx::kKeyBlack);
             }
             Shown s;
             s.view = transfer->previewFrame();
             s.checked = QRect(0, 0, at(192, f), at(160, f));
             s.expect = [f, logical](int x, int y) -> std::optional<gfx::Color> {
                 const int mx = int(std::floor(x / f)), my = int(std::floor(y / f));
                 if (mx / 16 == 11 && my / 16 == 9)
                     return std::nullopt;   // the player's cell, inverted
                 return logical->pixel(mx, my);
             };
             const gfx::Color magenta = gfx::rgb(255, 0, 255);
             s.lines = {{{at(192, f), 20}, magenta, true}, {{20, at(160, f)}, magenta, false}};
             return s;
         }},
        {"bullet preview", [&](double f) {
             // A 16 x 16 checked sprite fills the 160-dot pane, 10 logical dots a sprite dot;
             // the bounding box (4 each way) is green, the collision box (2, 3) red.
             EXPECT_TRUE(GameplayModFixture::writePicture(useGameplay().modFolder() + "/Bullet.png", 16, 16,
                                                          [](int x, int y) { return qcolour(checker(x, y)); }));
             QVMOD_BULLET_STRUCT b = GameplayModFixture::bullet("Spark", 0, 0, 16, 16);
             b.boundingWidth = b.boundingHeight = 4;
             b.collisionWidth = 2;
             b.collisionHeight = 3;
             g_OpenMod.config.bullets = {b};
             bullets = std::make_unique<DlgBulletEditor>();
             EXPECT_TRUE(shown(bullets.get()));
             Shown s;
             s.view = bullets->findChild<QWidget*>(QStringLiteral("id1329"));
             s.checked = QRect(0, 0, at(160, f), at(160, f));
             s.expect = [f](int x, int y) -> std::optional<gfx::Color> {
                 // The frames are checked as lines.
                 const int lx = int(std::floor(x / f)), ly = int(std::floor(y / f));
                 for (int e : {40, 119, 60, 99, 50, 109})
                     if (std::abs(lx - e) <= 1 || std::abs(ly - e) <= 1)
                         return std::nullopt;
                 return checker(int(x / (10 * f)), int(y / (10 * f)));
             };
             const gfx::Color green = gfx::rgb(0, 255, 0), red = gfx::rgb(255, 0, 0);
             // The centre lies 8 sprite dots in from the right and bottom: 80 logical dots.
             const int c = at(80, f), half = at(40, f), redW = at(20, f);
             // clang-format off
             s.lines = {{{c - half, c}, green, true}, {{c, c - half}, green, false},
                        {{c + redW - 1, c}, red, true}, {{c, c + half - 1}, green, false}};
             // clang-format on
             return s;
         }},
        {"weapon preview", [&](double f) {
             // A 48 x 48 checked weapon in the 160-dot pane: 10 / 3 logical dots a sprite dot,
             // so the screen's own blocks are not the logical ones enlarged.
             EXPECT_TRUE(GameplayModFixture::writePicture(useGameplay().modFolder() + "/Arms.png", 48, 96,
                                                          [](int x, int y) { return qcolour(checker(x, y)); }));
             EXPECT_TRUE(GameplayModFixture::writePicture(gameplay->modFolder() + "/ArmsImage.png", 16, 16,
                                                          [](int x, int y) { return qcolour(checker(x, y)); }));
             g_OpenMod.config.bullets = {GameplayModFixture::bullet("Spark", 0, 0, 16, 16)};
             QVMOD_WEAPON_STRUCT w = GameplayModFixture::weapon("Blaster", 0);
             w.armsLeft = w.armsTop = 0;
             w.armsRight = w.armsBottom = 48;
             w.holdOffsetX = w.holdOffsetY = 0;
             g_OpenMod.config.weapons = {w};
             weapons = std::make_unique<DlgWeaponEditor>();
             EXPECT_TRUE(shown(weapons.get()));
             Shown s;
             s.view = weapons->findChild<QWidget*>(QStringLiteral("id1300"));
             const int side = at(160, f);
             s.checked = QRect(0, 0, side, side);
             s.expect = [side](int x, int y) -> std::optional<gfx::Color> {
                 return checker(int(int64_t(x) * 48 / side), int(int64_t(y) * 48 / side));
             };
             return s;
         }},
        {"weapon icon", [&](double f) {
             // The icon pane: the weapon's 16 x 16 cell at two logical dots a dot.
             Shown s;
             s.view = weapons->findChild<QWidget*>(QStringLiteral("id1284"));
             s.checked = QRect(0, 0, at(32, f), at(32, f));
             s.expect = [f](int x, int y) -> std::optional<gfx::Color> {
                 return checker(int(x / (2 * f)), int(y / (2 * f)));
             };
             return s;
         }},
        {"text box", [&](double f) {
             // The empty box: the grey ground with the frame over it, each frame dot a block.
             closeAll();
             box = std::make_unique<CMessageBoxPreview>();
             box->setPlaySound([](int) {});
             script = "#0001\n<END";
             box->setScript(&script);
             box->JumpToEvent(1);
             EXPECT_TRUE(shown(box.get()));
             auto logical = std::make_shared<gfx::Bitmap>(CMessageBoxPreview::kWidth, CMessageBoxPreview::kHeight, 32);
             gfx::fillRect(*logical, logical->rect(), gfx::rgb(240, 240, 240));
             TolvaBitMap frame;
             if (std::optional<std::vector<uint8_t>> png = CreateResourceStream("10", "PNG"))
                 frame.LoadFromStream(*png);
             EXPECT_FALSE(frame.IsNull());
             frame.Draw(0, 0, frame.GetWidth(), frame.GetHeight(), *logical, 0, 0, true);
             Shown s;
             s.view = box.get();
             // Left of the Fast text box, which draws itself.
             s.checked = QRect(0, 0, at(CMessageBoxPreview::kWidth - 24, f), at(CMessageBoxPreview::kHeight, f));
             s.expect = [f, logical](int x, int y) -> std::optional<gfx::Color> {
                 return logical->pixel(int(x / f), int(y / f));
             };
             return s;
         }},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown s = c.open(f);
        ASSERT_NE(s.view, nullptr);
        const QImage shot = shotOf(s.view);
        ASSERT_EQ(shot.size(), QSize(int(std::ceil(s.view->width() * f)), int(std::ceil(s.view->height() * f))));
        int wrong = 0;
        for (int y = s.checked.top(); y <= s.checked.bottom(); ++y)
            for (int x = s.checked.left(); x <= s.checked.right(); ++x) {
                const std::optional<gfx::Color> want = s.expect(x, y);
                if (want && dotOf(shot, x, y) != *want && ++wrong <= 5)
                    ADD_FAILURE() << "screen dot " << x << "," << y << " is " << std::hex << dotOf(shot, x, y)
                                  << ", not " << *want;
            }
        EXPECT_EQ(wrong, 0);
        for (const Line& l : s.lines) {
            SCOPED_TRACE(testing::Message() << "line at " << l.at.x() << "," << l.at.y());
            const QPoint across = l.vertical ? QPoint(1, 0) : QPoint(0, 1);
            EXPECT_EQ(dotOf(shot, l.at.x(), l.at.y()), l.colour);
            for (QPoint p : {l.at - across, l.at + across})
                EXPECT_NE(dotOf(shot, p.x(), p.y()), l.colour) << p.x() << "," << p.y();
        }
    }
}

// The glyphs' dots of lines of text drawn in a font of that height from (0, 0) onto black,
// one line a font height below the other, inside a box of that size.
gfx::Bitmap glyphs(const std::string& face, int pixelHeight, const std::vector<std::string>& lines,
                   gfx::Color colour, QSize box)
{
    gfx::Font font;
    font.face = face;
    font.pixelHeight = pixelHeight;
    gfx::Bitmap out(box.width(), box.height(), 32);
    for (size_t i = 0; i < lines.size(); ++i)
        gfx::drawText(out, out.rect(), 0, int(i) * pixelHeight, lines[i], font, colour);
    return out;
}

// The shot shows the glyphs at (x, y) dot for dot: the text in the screen's own dots, not
// a logical text enlarged.
void expectGlyphsAt(const QImage& shot, int x, int y, const gfx::Bitmap& want, gfx::Color colour)
{
    int textDots = 0, wrong = 0;
    for (int gy = 0; gy < want.height() && y + gy < shot.height(); ++gy)
        for (int gx = 0; gx < want.width() && x + gx < shot.width(); ++gx) {
            const bool isText = want.pixel(gx, gy) == colour;
            textDots += isText;
            if (isText != (dotOf(shot, x + gx, y + gy) == colour) && ++wrong <= 5)
                ADD_FAILURE() << "glyph dot " << gx << "," << gy;
        }
    EXPECT_GT(textDots, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(PreviewScaleTest, TextIsDrawnAtTheScreensResolution)
{
    const double f = askedFactor();
    {
        SCOPED_TRACE("text box");
        box = std::make_unique<CMessageBoxPreview>();
        box->setPlaySound([](int) {});
        ASSERT_TRUE(shown(box.get()));
        script = "#0001\n<MSGA<NOD";
        box->setScript(&script, [this]() -> const std::string& { return script; });
        box->setFastForward(0);
        box->JumpToEvent(1);
        box->fastTextBox()->m_Checked = true;
        for (int i = 0; i < 40 && box->mode() != CMessageBoxPreview::MODE_KEY; ++i)
            box->Step();
        ASSERT_EQ(box->mode(), CMessageBoxPreview::MODE_KEY);
        box->setMode(CMessageBoxPreview::MODE_RUNNING);   // no cursor over it
        // The typed A at the text area's corner (28, 20), in a font of 20 logical dots.
        const gfx::Color text = gfx::rgb(255, 255, 254);
        expectGlyphsAt(shotOf(box.get()), at(28, f), at(20, f), glyphs("Courier New", at(20, f), {"A"}, text, QSize(at(24, f), at(32, f))), text);
    }
    {
        SCOPED_TRACE("map transfer");
        QVMOD_NPC_STRUCT npc;
        std::snprintf(npc.shortName1, sizeof npc.shortName1, "Gen1");
        std::snprintf(npc.shortName2, sizeof npc.shortName2, "Ab");
        MapEditFixture& mod = useMaps();
        g_OpenMod.config.npcs = {npc};
        mod.addMap("m1", "A map", 12, 10, {}, {MapEntity{4, 3, 0, 0, 0, 0}});
        transfer = std::make_unique<MapTransferDialog>();
        transfer->OnInitDialog();
        ASSERT_TRUE(shown(transfer.get()));
        // The entity's names in its box at (64, 48), in a font of 8 logical dots.
        const gfx::Color grey = gfx::rgb(204, 204, 204);
        const QImage shot = shotOf(transfer->previewFrame());
        expectGlyphsAt(shot, at(64, f), at(48, f), glyphs("Arial Narrow", at(8, f), {"Gen1", "Ab"}, grey, QSize(at(16, f), at(16, f))), grey);
        // The box is one screen dot wide.
        const gfx::Color green = gfx::rgb(0, 255, 0);
        EXPECT_EQ(dotOf(shot, at(64, f), at(56, f)), green);
        EXPECT_NE(dotOf(shot, at(64, f) + 1, at(56, f) + 1), green);
        EXPECT_EQ(dotOf(shot, at(80, f) - 1, at(56, f)), green);
        EXPECT_NE(dotOf(shot, at(80, f) - 2, at(56, f)), green);
    }
}

// A press at a logical point that need not be whole, as a window system on a screen of more
// dots than logical dots reports its own dots.
void pressAt(QWidget* w, QPointF p)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
}

TEST_F(PreviewScaleTest, AClickOnTheMapTransfersMapPicksTheTileUnderThePointer)
{
    const double f = askedFactor();
    useMaps().addMap("m1", "A map", 12, 10);
    transfer = std::make_unique<MapTransferDialog>();
    transfer->OnInitDialog();
    ASSERT_TRUE(shown(transfer.get()));
    // The first and last screen dots of tiles: the pointer's logical place is that dot's.
    const struct {
        int screenX, screenY, tileX, tileY;
    } presses[] = {
        {at(32, f), at(48, f), 2, 3},
        {at(48, f) - 1, at(64, f) - 1, 2, 3},
        {at(80, f) - 1, at(16, f), 4, 1},
        {at(16, f), at(112, f) - 1, 1, 6},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(testing::Message() << "screen dot " << p.screenX << "," << p.screenY);
        pressAt(transfer->previewFrame(), QPointF(p.screenX / f, p.screenY / f));
        EXPECT_EQ(transfer->m_X, p.tileX);
        EXPECT_EQ(transfer->m_Y, p.tileY);
    }
}

// Mod code's NPCs, drawn by the stand-in game's sample mod: a walker's 16 x 16 sprite on a map
// at zoom 1 covers the screen dots of the 16 map dots under it, as the tiles do.
class HostedNpcScaleTest : public HostedNpcFixture {};

TEST_F(HostedNpcScaleTest, SpritesKeepTheTilesSizeAndLines)
{
    const double f = askedFactor();
    constexpr int kSolid = 18;   // the fixture tileset's tile 6, attribute 0x41
    MapEntity walker{10, 7, 0, 0, 0, 0};
    walker.type = uint16_t(standin::kModWalker);
    const int map = fixture.addMap("walk", "Walk", 20, 10,
                                   [](int x, int y) { return y == 8 || ((x == 7 || x == 13) && y >= 5) ? kSolid : 0; },
                                   {walker});
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        g_Options.defaultZoom = zoom;
        tabs = std::make_unique<MapTabManager>();
        {
            console::Capture quiet;
            ASSERT_TRUE(tabs->OpenMap(map));
        }
        TolvaMapEditDlg* e = tabs->currentEditor();
        ASSERT_NE(e, nullptr);
        ASSERT_DOUBLE_EQ(e->view()->devicePixelRatioF(), f);
        e->setChecked(mapedit::IDC_SHOW_SPRITES, true);
        e->OnCommand(mapedit::IDC_SHOW_SPRITES);
        const double z = zoom * f;
        const int side = int(std::lround(16 * z));
        // The walker goes left a map dot a tick from map dot 160, standing with its top at 112;
        // after the ticks a full compose draws it where they left it.
        for (int step = 1; step <= 7; ++step) {
            const int tick = std::min(step, 6);
            SCOPED_TRACE(testing::Message() << (step <= 6 ? "tick " : "full compose after tick ") << tick);
            if (step <= 6)
                e->previewTick().OnTimer(mapedit::MapPreviewTick::kPreviewTimerId);
            else
                e->Redraw(false);
            const gfx::Bitmap& view = e->view()->picture();
            int count = 0, left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x)
                    if (view.pixel(x, y) == kSheet) {
                        ++count;
                        left = std::min(left, x);
                        top = std::min(top, y);
                        right = std::max(right, x + 1);
                        bottom = std::max(bottom, y + 1);
                    }
            // Its first screen dot is where the tiles' map dot begins; nothing of it is left
            // behind where it stood.
            EXPECT_EQ(count, side * side);
            EXPECT_EQ(right - left, side);
            EXPECT_EQ(bottom - top, side);
            EXPECT_EQ(left, int(std::ceil((160 - tick) * z - 1e-9)));
            EXPECT_EQ(top, int(std::ceil(112 * z - 1e-9)));
        }
        tabs.reset();
    }
}
}   // namespace
