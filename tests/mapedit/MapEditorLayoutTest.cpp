// The map editor as a user sees it, shown offscreen in its tab window at the default size:
// in each edit mode its panel has the whole panel place, every shown control is usable by
// its geometry, and laying it out gives Qt nothing to warn about. The mode buttons follow
// their checked state however it comes.
#include "mapedit/MapTabManager.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "mapedit/TolvaMapZoneInfo.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/console.h"
#include "tests/support/ControlGeometry.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Qt's warnings while it lives.
class QtWarnings {
public:
    QtWarnings() { s_seen.clear(), m_old = qInstallMessageHandler(&QtWarnings::handler); }
    ~QtWarnings() { qInstallMessageHandler(m_old); }
    const std::vector<std::string>& seen() const { return s_seen; }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // The offscreen platform says so when asked to raise a window: not ours.
        if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QStringLiteral("This plugin does not support")))
            s_seen.push_back(text.toStdString());
    }
    static inline std::vector<std::string> s_seen;
    QtMessageHandler m_old = nullptr;
};

MapEntity entity(int x, int y, int type)
{
    MapEntity e;
    e.x = uint16_t(x);
    e.y = uint16_t(y);
    e.type = uint16_t(type);
    return e;
}

class MapEditorLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // NPC names of the length the base game gives them.
        const char* names[] = {"Nothing", "Base Lamppost", "Base Lantern Bearer", "Base Kettle"};
        for (const char* n : names) {
            QVMOD_NPC_STRUCT npc;
            std::strcpy(npc.name, n);
            std::strcpy(npc.category, "Basic");
            g_OpenMod.config.npcs.push_back(npc);
        }
        fixture.addMap("m", "A map", 30, 20, {}, {entity(2, 2, 2)});
    }
    void TearDown() override { tabs.reset(); }

    TolvaMapEditDlg* openInTabs()
    {
        tabs = std::make_unique<MapTabManager>();
        {
            console::Capture quiet;
            if (!tabs->OpenMap(0))
                return nullptr;
        }
        if (!windowinput::showWindowOf(tabs.get()))
            return nullptr;
        return tabs->currentEditor();
    }
    template <class T = QWidget>
    static T* control(QWidget* in, int id)
    {
        return in->findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    void clickMode(TolvaMapEditDlg* e, int id)
    {
        QRadioButton* b = control<QRadioButton>(e, id);
        windowinput::click(b, QPoint(8, b->height() / 2));
    }
    static void expectUsable(QWidget* root, const char* what)
    {
        SCOPED_TRACE(what);
        const std::vector<std::string> faults = controlgeometry::faults(root);
        std::string all;
        for (const std::string& f : faults)
            all += f + "\n";
        EXPECT_TRUE(faults.empty()) << all << "\nlaid out:\n" << controlgeometry::describe(root);
    }

    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<MapTabManager> tabs;
};
} // namespace

TEST_F(MapEditorLayoutTest, EachModeShowsItsPanelWholeWithoutAQtWarning)
{
    QtWarnings warnings;
    TolvaMapEditDlg* e = openInTabs();
    ASSERT_TRUE(e);
    QWidget* place = control(e, IDC_PANEL_PLACE);
    ASSERT_TRUE(place);
    const struct {
        int mode;
        QWidget* panel;
    } modes[] = {{IDC_MODE_MAP, e->toolPanel()}, {IDC_MODE_ZONES, e->zonePanel()}, {IDC_MODE_ENTITIES, e->entityPanel()}};
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        clickMode(e, m.mode);
        QTest::qWait(0);
        ASSERT_TRUE(e->isChecked(m.mode));
        // The mode's panel alone, over the whole place.
        for (QWidget* p : {static_cast<QWidget*>(e->toolPanel()), static_cast<QWidget*>(e->zonePanel()),
                           static_cast<QWidget*>(e->entityPanel())})
            EXPECT_EQ(p->isVisible(), p == m.panel) << p->objectName().toStdString();
        EXPECT_EQ(m.panel->geometry(), place->rect());
        expectUsable(tabs.get(), "the tab window");
    }
    // The entity's type, chosen by a click on it, shows whole in the type box.
    const QPoint cell(int((2 * 16 + 8) * e->viewport().zoom()), int((2 * 16 + 8) * e->viewport().zoom()));
    windowinput::move(e->view(), cell + QPoint(1, 1));
    windowinput::click(e->view(), cell);
    ASSERT_EQ(e->document().selectedEntity(), 0);
    EXPECT_EQ(e->entityPanel()->typeList()->currentText(), QStringLiteral("2 - Base Lantern Bearer"));
    expectUsable(tabs.get(), "an entity shown");
    EXPECT_TRUE(warnings.seen().empty()) << warnings.seen().front();
}

TEST_F(MapEditorLayoutTest, TheStandaloneEditorAtItsDefaultSizeIsUsableInEveryMode)
{
    QtWarnings warnings;
    TolvaMapEditDlg editor;
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
    {
        console::Capture quiet;
        ASSERT_TRUE(editor.LoadMap(r, 0));
    }
    ASSERT_TRUE(windowinput::showWindowOf(&editor));
    for (int mode : {IDC_MODE_MAP, IDC_MODE_ZONES, IDC_MODE_ENTITIES}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        clickMode(&editor, mode);
        expectUsable(&editor, "the editor");
    }
    EXPECT_TRUE(warnings.seen().empty()) << warnings.seen().front();
}

// Checking a mode button by any means switches the mode: a click, the keyboard, the
// button's accessible press action, or setChecked from code.
TEST_F(MapEditorLayoutTest, ModeButtonsAndBoxesActOnTheirCheckedState)
{
    TolvaMapEditDlg* e = openInTabs();
    ASSERT_TRUE(e);
    QRadioButton* map = control<QRadioButton>(e, IDC_MODE_MAP);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(map);
    ASSERT_TRUE(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(map->isChecked());
    EXPECT_TRUE(e->toolPanel()->isVisible());
    EXPECT_FALSE(e->entityPanel()->isVisible());
    EXPECT_EQ(control<QGroupBox>(e, IDC_INFO_GROUP)->title(), QStringLiteral("Info"));

    control<QRadioButton>(e, IDC_MODE_ZONES)->setChecked(true);
    EXPECT_TRUE(e->zonePanel()->isVisible());
    EXPECT_FALSE(e->toolPanel()->isVisible());
    EXPECT_EQ(control<QGroupBox>(e, IDC_INFO_GROUP)->title(), QStringLiteral("Zones"));
    EXPECT_TRUE(e->viewState().editZones);

    // The zone panel's Fill, checked from code, is its mode.
    control<QRadioButton>(e, IDC_ZONE_FILL)->setChecked(true);
    EXPECT_TRUE(e->zonePanel()->IsFillMode());
    control<QRadioButton>(e, IDC_ZONE_BRUSH)->setChecked(true);
    EXPECT_FALSE(e->zonePanel()->IsFillMode());

    // "Tile Types" checked from code reaches the picker as a click does.
    control<QCheckBox>(e, IDC_SHOW_TILE_TYPES)->setChecked(true);
    EXPECT_TRUE(e->tilesetPicker()->showTileTypes());
    // A view box checked by its accessible action redraws the view with it.
    QCheckBox* grid = control<QCheckBox>(e, IDC_SHOW_GRID);
    e->view()->picture().setPixel(0, 0, gfx::rgb(1, 2, 3));
    QAccessible::queryAccessibleInterface(grid)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(grid->isChecked());
    EXPECT_NE(e->view()->picture().pixel(0, 0), gfx::rgb(1, 2, 3));
}

// The four tool buttons are one group at the top of their panel, one under the other, in a
// tall window as in a small one; the panel's spare height stays below them.
TEST_F(MapEditorLayoutTest, TheToolButtonsStandTogetherAtTheTopOfTheirPanel)
{
    TolvaMapEditDlg* e = openInTabs();
    ASSERT_TRUE(e);
    clickMode(e, IDC_MODE_MAP);
    for (int height : {700, 1000}) {
        SCOPED_TRACE(testing::Message() << "window height " << height);
        tabs->resize(tabs->width(), height);
        QTest::qWait(0);
        ASSERT_GT(e->toolPanel()->height(), 300);
        int below = 0;
        for (int id : {IDC_TOOL_DRAW, IDC_TOOL_FILL, IDC_TOOL_RECTANGLE, IDC_TOOL_REPLACE}) {
            SCOPED_TRACE(id);
            QRadioButton* b = control<QRadioButton>(e->toolPanel(), id);
            ASSERT_TRUE(b && b->isVisible());
            // Each right under the one before (the first at the panel's top), a few pixels apart.
            EXPECT_GE(b->y(), below);
            EXPECT_LE(b->y(), below + 8);
            below = b->geometry().bottom() + 1;
        }
        // "Show Tileset" follows the group, not the panel's bottom.
        EXPECT_LE(control(e->toolPanel(), IDC_SHOW_TILESET)->y(), below + 80);
    }
}

// A type name longer than the column's least width widens the column; the view starts where
// the column ends and takes the rest, its bars below and right of it, the viewport and the
// bars know its size, the picker's place lies over its top left, in every mode.
TEST_F(MapEditorLayoutTest, TheViewTakesWhatTheWidenedColumnLeaves)
{
    QVMOD_NPC_STRUCT longer;
    std::strcpy(longer.name, "Base Lantern Bearer Of The Deepest Cave");
    std::strcpy(longer.category, "Basic");
    g_OpenMod.config.npcs.push_back(longer);
    TolvaMapEditDlg editor;
    const QSize window(745, 478);
    editor.resize(window);
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
    {
        console::Capture quiet;
        ASSERT_TRUE(editor.LoadMap(r, 0));
    }
    auto check = [&] {
        QWidget* view = editor.view();
        QWidget* column = control(&editor, IDC_INFO_GROUP)->parentWidget();
        const QRect v = view->geometry();
        EXPECT_GT(column->width(), TolvaMapEditDlg::kViewLeft);
        EXPECT_EQ(v.left(), column->geometry().right() + 1);
        EXPECT_EQ(v, QRect(column->width(), 4, window.width() - column->width() - 18, window.height() - 4 - 18));
        EXPECT_EQ(control(&editor, IDC_HSCROLL)->geometry(), QRect(v.left(), v.bottom() + 1, v.width(), 18));
        EXPECT_EQ(control(&editor, IDC_VSCROLL)->geometry(), QRect(v.right() + 1, v.top(), 18, v.height()));
        EXPECT_EQ(editor.viewport().viewSize(), v.size());
        for (auto [id, axis] : {std::pair{IDC_HSCROLL, MapViewport::Axis::X}, {IDC_VSCROLL, MapViewport::Axis::Y}}) {
            auto* bar = control<QScrollBar>(&editor, id);
            EXPECT_EQ(bar->maximum(), editor.viewport().range(axis).maximum) << id;
            EXPECT_EQ(bar->pageStep(), editor.viewport().range(axis).pageStep) << id;
        }
        EXPECT_EQ(control(&editor, IDC_PICKER_PLACE)->geometry().topLeft(), v.topLeft() + QPoint(8, 36));
    };
    {
        SCOPED_TRACE("loaded, hidden");
        check();
    }
    ASSERT_TRUE(windowinput::showWindowOf(&editor));
    for (int mode : {IDC_MODE_MAP, IDC_MODE_ZONES, IDC_MODE_ENTITIES}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        clickMode(&editor, mode);
        QTest::qWait(0);
        check();
    }
}
