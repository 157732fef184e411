// Entity editing in the map editor, as real widgets offscreen: picking with the overlap
// pop-up, the drag, add, delete, copy and paste, the entity panel's fields and dialogs, the
// type list and its sort modes, following an event to another map, and what reaches the
// map's files.
#include "mapedit/DlgEntPropertyEditor.h"
#include "mapedit/EntityFlagDetailDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "script/ScriptEditorDlg.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
MapEntity entity(int x, int y, int type, int event = 0, int flagId = 0, uint32_t flags = 0)
{
    MapEntity e;
    e.x = uint16_t(x);
    e.y = uint16_t(y);
    e.type = uint16_t(type);
    e.event = uint16_t(event);
    e.flagId = uint16_t(flagId);
    e.flags = flags;
    return e;
}

EntityProperty property(int entityIndex, const char* name, const char* value)
{
    EntityProperty p;
    p.setName(name);
    p.setValue(value);
    p.entity = entityIndex;
    return p;
}

void focusOut(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

class EntityEditingTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // NPC types: 0 "Nothing" (Basic), 1 "Zed" (Enemy), 2 "Bat" (Enemy), 3 "Apple" (Basic).
        const struct { const char* name; const char* category; } types[] = {
            {"Nothing", "Basic"}, {"Zed", "Enemy"}, {"Bat", "Enemy"}, {"Apple", "Basic"}};
        for (const auto& t : types) {
            QVMOD_NPC_STRUCT npc;
            std::strcpy(npc.name, t.name);
            std::strcpy(npc.category, t.category);
            g_OpenMod.config.npcs.push_back(npc);
        }
    }
    void TearDown() override
    {
        editor.reset();
        tabs.reset();
    }

    TolvaMapEditDlg* open(const std::vector<MapEntity>& entities, int width = 10, int height = 8)
    {
        const int index = fixture.addMap("m", "Map", width, height, {}, entities);
        editor = std::make_unique<TolvaMapEditDlg>();
        editor->resize(600, 400);
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        console::Capture quiet;
        EXPECT_TRUE(editor->LoadMap(r, index));
        EXPECT_TRUE(windowinput::showWindowOf(editor.get()));
        return editor.get();
    }
    // A tab on map "m", whose event 5 leads to the map at index 0; `after` adds maps behind it.
    // The catalogue and the start folder are the mod's, so the transfer can be read.
    TolvaMapEditDlg* openTabWithTransfer(const std::vector<MapEntity>& entities,
                                         const std::function<void()>& after = {})
    {
        const int index = fixture.addMap("m", "Map", 10, 8, {}, entities);
        if (after)
            after();
        g_StartDirectory = fixture.modPath;
        EXPECT_TRUE(writeBytes(fixture.modPath + "/TE_TSC_Info.txt", scripttest::kCatalogueText));
        EXPECT_TRUE(writeBytes(fixture.stage("m.tsc"), EncodeTsc("#0005\r\n<TRA0000:0100:0001:0002\r\n")));
        tabs = std::make_unique<MapTabManager>();
        console::Capture quiet;
        return tabs->OpenMap(index) ? tabs->currentEditor() : nullptr;
    }
    QPoint pointOf(TolvaMapEditDlg* e, int tx, int ty) const
    {
        return QPoint(int((tx * 16 + 3 - e->viewport().scrollX()) * e->viewport().zoom()),
                      int((ty * 16 + 3 - e->viewport().scrollY()) * e->viewport().zoom()));
    }
    // The mouse moved over the window to the tile, with whatever button is held. A tile
    // beyond the window is a point the view hears of only while it holds the mouse: the
    // view's handler is called with it.
    void hover(TolvaMapEditDlg* e, int tx, int ty)
    {
        const QPoint p = pointOf(e, tx, ty);
        if (e->window()->rect().contains(windowinput::inWindow(e->view(), p))) {
            // Qt drops a move to where the mouse already is (a new window may open under it).
            windowinput::move(e->view(), p + QPoint(1, 1));
            windowinput::move(e->view(), p);
        }
        else
            e->OnMouseMove(Qt::NoButton, p);
    }
    // A left click on the tile, the mouse moved there first.
    void click(TolvaMapEditDlg* e, int tx, int ty)
    {
        hover(e, tx, ty);
        windowinput::click(e->view(), pointOf(e, tx, ty));
    }
    // A left-button drag through the tiles, released on the last.
    void drag(TolvaMapEditDlg* e, const std::vector<QPoint>& tiles)
    {
        hover(e, tiles.front().x(), tiles.front().y());
        windowinput::press(e->view(), pointOf(e, tiles.front().x(), tiles.front().y()));
        for (size_t i = 1; i < tiles.size(); ++i)
            windowinput::move(e->view(), pointOf(e, tiles[i].x(), tiles[i].y()));
        windowinput::release(e->view(), pointOf(e, tiles.back().x(), tiles.back().y()));
    }
    TolvaMapInfoDlg* panel() const { return editor->entityPanel(); }
    QString title() const { return editor->findChild<QGroupBox*>("id1120")->title(); }
    std::vector<std::string> typeEntries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < panel()->typeList()->count(); ++i)
            out.push_back(panel()->typeList()->itemText(i).toStdString());
        return out;
    }
    // The map as its files hold it after a save.
    std::unique_ptr<TolvaMap> saved()
    {
        EXPECT_TRUE(editor->SaveMap());
        auto map = std::make_unique<TolvaMap>();
        console::Capture quiet;
        EXPECT_EQ(map->load(editor->document().map().info), MAP_LOAD_OK);
        return map;
    }

    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    std::unique_ptr<TolvaMapEditDlg> editor;
    std::unique_ptr<MapTabManager> tabs;
};

TEST_F(EntityEditingTest, AClickSelectsTheEntityAndAClickBesideClearsThePanel)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 2, 12, 7, 0x2A), entity(4, 3, 1)});
    EXPECT_FALSE(panel()->eventField()->isEnabled());
    EXPECT_EQ(title(), "Entity - ");

    click(e, 1, 1);
    EXPECT_EQ(e->document().selectedEntity(), 0);
    EXPECT_EQ(title(), "Entity - 0");
    EXPECT_EQ(panel()->eventField()->text(), "12");
    EXPECT_EQ(panel()->flagIdField()->text(), "7");
    EXPECT_EQ(panel()->flagsField()->text(), "002A");
    EXPECT_EQ(panel()->typeList()->currentText(), "2 - Bat");
    // The new selection is framed red on the view.
    const QPoint corner = pointOf(e, 1, 1) - QPoint(int(3 * e->viewport().zoom()), int(3 * e->viewport().zoom()));
    EXPECT_EQ(e->view()->picture().pixel(corner.x(), corner.y()), gfx::rgb(255, 0, 0));

    click(e, 4, 3);
    EXPECT_EQ(e->document().selectedEntity(), 1);
    EXPECT_EQ(e->view()->picture().pixel(corner.x(), corner.y()), gfx::rgb(0, 255, 0));
    EXPECT_EQ(title(), "Entity - 1");

    click(e, 7, 7);
    EXPECT_EQ(e->document().selectedEntity(), -1);
    EXPECT_EQ(title(), "Entity - ");
    for (QWidget* w : std::initializer_list<QWidget*>{panel()->typeList(), panel()->eventField(), panel()->flagIdField(),
                                                      panel()->flagsField(), panel()->findChild<QPushButton*>("id1101"),
                                                      panel()->findChild<QPushButton*>("id1102")})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(panel()->eventField()->text().isEmpty());
}

TEST_F(EntityEditingTest, StackedEntitiesAreChosenFromThePopup)
{
    TolvaMapEditDlg* e = open({entity(2, 2, 1), entity(5, 5, 0), entity(2, 2, 2), entity(2, 2, 77)});
    ScriptedUi ui;
    ui.answerMenu("Entity 2 - 2 Bat");
    click(e, 2, 2);
    EXPECT_EQ(e->document().selectedEntity(), 2);
    EXPECT_EQ(title(), "Entity - 2");
    QStringList items;
    for (QAction* a : e->overlapMenu()->actions())
        items << a->text();
    // A type the table does not hold shows no name.
    EXPECT_EQ(items, QStringList({"Entity 0 - 1 Zed", "Entity 2 - 2 Bat", "Entity 3 - 77 "}));
    // Choosing nothing keeps the selection.
    ui.answerMenu("");
    click(e, 2, 2);
    EXPECT_EQ(e->document().selectedEntity(), 2);
}

TEST_F(EntityEditingTest, EntitiesPastTheThousandthCanBeChosenFromThePopup)
{
    std::vector<MapEntity> many(1201, entity(0, 0, 1));
    many[1200] = entity(3, 3, 2);
    many[1100] = entity(3, 3, 1);
    TolvaMapEditDlg* e = open(many);
    ScriptedUi ui;
    ui.answerMenu("Entity 1200 - 2 Bat");
    click(e, 3, 3);
    EXPECT_EQ(e->document().selectedEntity(), 1200);
}

TEST_F(EntityEditingTest, DraggingTheSelectedEntityMovesItAndSelectsNothingNew)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1), entity(3, 1, 2)});
    click(e, 1, 1);
    // A press on the selected entity grabs it; each move puts it on the tile.
    hover(e, 1, 1);
    windowinput::press(e->view(), pointOf(e, 1, 1));
    for (int x : {2, 3, 4})
        windowinput::move(e->view(), pointOf(e, x, 1));
    EXPECT_EQ(e->document().map().entities[0], entity(4, 1, 1));
    EXPECT_TRUE(e->document().modified());
    EXPECT_TRUE(e->tools().entityDrag().grabbed());
    // The release after a move picks nothing, though entity 1 lay on the way.
    windowinput::release(e->view(), pointOf(e, 4, 1));
    EXPECT_EQ(e->document().selectedEntity(), 0);
    EXPECT_FALSE(e->tools().entityDrag().grabbed());
    EXPECT_FALSE(e->tools().entityDrag().moved());
    EXPECT_EQ(saved()->entities[0], entity(4, 1, 1));
}

TEST_F(EntityEditingTest, AReleaseOffTheMapEndsTheDragAndTheNextClickPicks)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1), entity(1, 6, 2), entity(5, 3, 3)});
    click(e, 1, 6);
    ASSERT_EQ(e->document().selectedEntity(), 1);
    // Dragged down past the map's bottom edge (row 8 and beyond lie outside the map, still
    // on the view) and released there.
    hover(e, 1, 6);
    windowinput::press(e->view(), pointOf(e, 1, 6));
    for (int y : {7, 8, 9})
        windowinput::move(e->view(), pointOf(e, 1, y));
    ASSERT_TRUE(e->view()->rect().contains(pointOf(e, 1, 9)));
    windowinput::release(e->view(), pointOf(e, 1, 9));
    EXPECT_EQ(e->document().map().entities[1], entity(1, 7, 2));
    EXPECT_FALSE(e->tools().entityDrag().moved());

    // One click on another entity picks it, and the Delete key removes that one.
    click(e, 5, 3);
    EXPECT_EQ(e->document().selectedEntity(), 2);
    EXPECT_EQ(title(), "Entity - 2");
    QTest::keyClick(e->view(), Qt::Key_Delete);
    EXPECT_EQ(e->document().map().entities, (std::vector<MapEntity>{entity(1, 1, 1), entity(1, 7, 2)}));
}

TEST_F(EntityEditingTest, APressOnAnotherEntityDoesNotMoveIt)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1), entity(3, 1, 2)});
    click(e, 1, 1);
    hover(e, 3, 1);
    windowinput::press(e->view(), pointOf(e, 3, 1));
    windowinput::move(e->view(), pointOf(e, 4, 1));
    EXPECT_EQ(e->document().map().entities[0], entity(1, 1, 1));
    EXPECT_EQ(e->document().map().entities[1], entity(3, 1, 2));
    EXPECT_FALSE(e->document().modified());
    windowinput::move(e->view(), pointOf(e, 3, 1));
    windowinput::release(e->view(), pointOf(e, 3, 1));
    EXPECT_EQ(e->document().selectedEntity(), 1);
}

TEST_F(EntityEditingTest, AddPutsAZeroedEntityUnderThePointerOnlyOnTheMap)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1)});
    hover(e, 11, 2);   // beyond the map's right edge
    e->OnCommand(mapedit::ID_ADD_ENTITY);
    EXPECT_EQ(e->document().map().entities.size(), 1u);
    EXPECT_EQ(e->document().selectedEntity(), -1);

    hover(e, 6, 5);
    e->OnCommand(mapedit::ID_ADD_ENTITY);
    ASSERT_EQ(e->document().map().entities.size(), 2u);
    EXPECT_EQ(e->document().map().entities[1], entity(6, 5, 0));
    EXPECT_EQ(e->document().selectedEntity(), 1);
    EXPECT_EQ(title(), "Entity - 1");
    EXPECT_TRUE(e->document().modified());
    EXPECT_EQ(saved()->entities, e->document().map().entities);
}

TEST_F(EntityEditingTest, DeleteTakesTheEntitysPropertiesAndRenumbersTheRest)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1), entity(2, 2, 2), entity(3, 3, 3)});
    e->document().map().properties = {property(1, "mine", "a"), property(2, "later", "b"), property(0, "first", "c")};
    click(e, 2, 2);
    // The Delete key acts in Edit Map mode too.
    e->OnCommand(mapedit::IDC_MODE_MAP);
    e->OnCommand(mapedit::ID_DELETE_ENTITY);
    EXPECT_EQ(e->document().selectedEntity(), -1);
    EXPECT_EQ(e->document().map().entities, (std::vector<MapEntity>{entity(1, 1, 1), entity(3, 3, 3)}));
    EXPECT_EQ(e->document().map().properties,
              (std::vector<EntityProperty>{property(1, "later", "b"), property(0, "first", "c")}));
    const auto map = saved();
    EXPECT_EQ(map->entities, e->document().map().entities);
    EXPECT_EQ(map->properties, e->document().map().properties);
    // With nothing selected, Delete does nothing.
    e->OnCommand(mapedit::ID_DELETE_ENTITY);
    EXPECT_EQ(e->document().map().entities.size(), 2u);
}

TEST_F(EntityEditingTest, CopyAndPasteCarryThePropertiesAndStayOnTheMap)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 2, 30, 4, 0x100), entity(5, 5, 1)});
    e->document().map().properties = {property(0, "hp", "9"), property(1, "other", "x"), property(0, "mode", "on")};
    // Copy with nothing selected leaves the clipboard empty: the paste adds a zeroed entity.
    e->OnCommand(mapedit::ID_COPY_ENTITY);
    hover(e, 7, 2);
    e->OnCommand(mapedit::ID_PASTE_ENTITY);
    ASSERT_EQ(e->document().map().entities.size(), 3u);
    EXPECT_EQ(e->document().map().entities[2], entity(7, 2, 0));

    click(e, 1, 1);
    e->OnCommand(mapedit::ID_COPY_ENTITY);
    const struct { int hoverX, hoverY, landX, landY; } cases[] = {{3, 4, 3, 4}, {25, 3, 9, 3}, {-10, -10, 0, 0}, {4, 40, 4, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hoverX << "," << c.hoverY);
        hover(e, c.hoverX, c.hoverY);
        // Also where the pointer cannot go (before it reached the view).
        ASSERT_EQ(e->tools().hover(), QPoint(c.hoverX, c.hoverY));
        const size_t before = e->document().map().entities.size();
        e->OnCommand(mapedit::ID_PASTE_ENTITY);
        ASSERT_EQ(e->document().map().entities.size(), before + 1);
        const int index = int(before);
        EXPECT_EQ(e->document().map().entities[size_t(index)], entity(c.landX, c.landY, 2, 30, 4, 0x100));
        EXPECT_EQ(e->document().selectedEntity(), index);
        std::vector<EntityProperty> rows;
        for (const EntityProperty& p : e->document().map().properties)
            if (p.entity == index)
                rows.push_back(p);
        EXPECT_EQ(rows, (std::vector<EntityProperty>{property(index, "hp", "9"), property(index, "mode", "on")}));
    }
    const auto map = saved();
    EXPECT_EQ(map->entities, e->document().map().entities);
    EXPECT_EQ(map->properties, e->document().map().properties);
}

TEST_F(EntityEditingTest, PanelFieldsAreWrittenWhenTheyLoseTheFocus)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1, 5, 6, 0x10)});
    click(e, 1, 1);
    // Leaving a field unchanged changes nothing.
    focusOut(panel()->eventField());
    EXPECT_FALSE(e->document().modified());

    const struct { const char* field; const char* typed; MapEntity after; } steps[] = {
        {"id1098", "77", entity(1, 1, 1, 77, 6, 0x10)},
        {"id1098", "12000", entity(1, 1, 1, 9999, 6, 0x10)},   // event numbers stay in 0..9999
        {"id1098", "-4", entity(1, 1, 1, 0, 6, 0x10)},
        {"id1099", "300", entity(1, 1, 1, 0, 300, 0x10)},
        {"id1099", "x", entity(1, 1, 1, 0, 0, 0x10)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " " + s.typed);
        auto* field = panel()->findChild<QLineEdit*>(s.field);
        field->setText(s.typed);
        focusOut(field);
        EXPECT_EQ(e->document().map().entities[0], s.after);
    }
    EXPECT_TRUE(e->document().modified());

    // Flags typed on their own are kept when another cell is clicked.
    panel()->flagsField()->setText("1234");
    click(e, 6, 6);
    EXPECT_EQ(e->document().map().entities[0].flags, 0x1234u);
    click(e, 1, 1);
    panel()->flagsField()->setText("0ABCD");
    focusOut(panel()->flagIdField());
    EXPECT_EQ(e->document().map().entities[0].flags, 0xABCDu);
    // A flags text without a number keeps the flags.
    panel()->flagsField()->setText("zz");
    focusOut(panel()->flagIdField());
    EXPECT_EQ(e->document().map().entities[0].flags, 0xABCDu);
    EXPECT_EQ(saved()->entities[0], entity(1, 1, 1, 0, 0, 0xABCD));
}

// Typed key by key, the event and flag numbers take only what the entity keeps; the field
// shows the same number when the entity is clicked again and after the map is saved.
// Flags typed key by key and nothing else: whatever the user does next (a click on another
// cell, on another entity, the Tab key to the next field), the entity keeps them, the step
// can be undone, and the map is marked modified.
TEST_F(EntityEditingTest, FlagsTypedAloneAreKeptWhateverComesNext)
{
    const struct { const char* next; std::function<void(EntityEditingTest&, TolvaMapEditDlg*)> act; } cases[] = {
        {"a click on an empty cell", [](EntityEditingTest& t, TolvaMapEditDlg* e) { t.click(e, 7, 7); }},
        {"a click on another entity", [](EntityEditingTest& t, TolvaMapEditDlg* e) { t.click(e, 4, 3); }},
        {"the Tab key", [](EntityEditingTest& t, TolvaMapEditDlg*) {
             QTest::keyClick(t.panel()->flagsField(), Qt::Key_Tab);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        TolvaMapEditDlg* e = open({entity(1, 1, 1, 5, 6, 0x10), entity(4, 3, 2)});
        click(e, 1, 1);
        QLineEdit* flags = panel()->flagsField();
        flags->setFocus();
        flags->selectAll();
        QTest::keyClicks(flags, "8001");
        c.act(*this, e);
        EXPECT_EQ(e->document().map().entities[0].flags, 0x8001u);
        EXPECT_EQ(e->document().map().entities[1].flags, 0u);
        EXPECT_TRUE(e->document().modified());
        EXPECT_EQ(e->Action(mapedit::ID_EDIT_UNDO)->text(), "Undo Change Entity Flags (Ctrl+Z)");
        e->OnCommand(mapedit::ID_EDIT_UNDO);
        EXPECT_EQ(e->document().map().entities[0].flags, 0x10u);
        editor.reset();
    }
}

TEST_F(EntityEditingTest, TypedPanelNumbersKeepWhatTheyShow)
{
    // One after another on the same entity: each row gives the entity's numbers after it.
    const struct {
        const char* kind;
        const char* field;
        const char* typed;
        const char* shown;
        int event, flagId;
    } cases[] = {
        {"event number past 9999", "id1098", "12000", "9999", 9999, 6},
        {"event number, negative", "id1098", "-4", "4", 4, 6},
        {"flag number, unsigned 16-bit, past its end", "id1099", "70000", "7000", 4, 7000},
        {"flag number, letters", "id1099", "12x", "12", 4, 12},
    };
    TolvaMapEditDlg* e = open({entity(1, 1, 1, 5, 6, 0x10), entity(5, 5, 1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        click(e, 1, 1);
        auto* field = panel()->findChild<QLineEdit*>(c.field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text().toStdString(), c.shown);
        focusOut(field);
        EXPECT_EQ(e->document().map().entities[0], entity(1, 1, 1, c.event, c.flagId, 0x10));
        click(e, 5, 5);
        click(e, 1, 1);
        EXPECT_EQ(field->text().toStdString(), c.shown) << "clicked again";
    }
    EXPECT_EQ(saved()->entities[0], entity(1, 1, 1, 4, 12, 0x10));
}

TEST_F(EntityEditingTest, TheTypeListSortsAndRefusesCategoryHeaders)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 2), entity(2, 2, 600)});
    // Entering Edit Entities on load fills the list in the sort mode (Category).
    EXPECT_EQ(typeEntries(), (std::vector<std::string>{
                                 "****** Basic ******************************", "0 - Nothing", "3 - Apple",
                                 "****** Enemy ******************************", "1 - Zed", "2 - Bat"}));
    const struct { int command; std::vector<std::string> entries; } modes[] = {
        {mapedit::ID_SORT_NAME, {"3 - Apple", "2 - Bat", "0 - Nothing", "1 - Zed"}},
        {mapedit::ID_SORT_ID, {"0 - Nothing", "1 - Zed", "2 - Bat", "3 - Apple"}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.command);
        e->OnCommand(m.command);
        EXPECT_EQ(typeEntries(), m.entries);
        EXPECT_TRUE(e->Action(m.command)->isChecked());
    }
    e->OnCommand(mapedit::ID_SORT_CATEGORY);
    click(e, 1, 1);
    QComboBox* list = panel()->typeList();
    EXPECT_EQ(list->currentText(), "2 - Bat");
    // A header is not a type; losing the focus shows the entity's type again.
    emit list->activated(3);
    EXPECT_EQ(e->document().map().entities[0].type, 2);
    focusOut(list);
    EXPECT_EQ(list->currentText(), "2 - Bat");
    EXPECT_FALSE(e->document().modified());
    // A real type is taken at once.
    list->setCurrentIndex(2);
    emit list->activated(2);
    EXPECT_EQ(e->document().map().entities[0].type, 3);
    EXPECT_TRUE(e->document().modified());
    // A type outside the table shows no entry; the other fields still show the entity.
    click(e, 2, 2);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(panel()->eventField()->text(), "0");
    focusOut(list);
    EXPECT_EQ(e->document().map().entities[1].type, 600);
}

TEST_F(EntityEditingTest, FlagDetailsOkWritesTheFlags)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1, 0, 0, 0x10800)});
    click(e, 1, 1);
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        auto& dlg = dynamic_cast<EntityFlagDetailDlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.valueEdit()->text(), "10800");
        dlg.box(1116)->click();   // clears 1113; the bit without a box stays
        dlg.accept();
        return int(QDialog::Accepted);
    });
    panel()->findChild<QPushButton*>("id1101")->click();
    EXPECT_EQ(panel()->flagsField()->text(), "14000");
    EXPECT_EQ(e->document().map().entities[0].flags, 0x14000u);
    EXPECT_TRUE(e->document().modified());

    ui.answerDialog([](QDialog& d) {
        dynamic_cast<EntityFlagDetailDlg&>(d).box(1102)->click();
        return int(QDialog::Rejected);
    });
    panel()->findChild<QPushButton*>("id1101")->click();
    EXPECT_EQ(e->document().map().entities[0].flags, 0x14000u);

    // A flags text without a number opens the box at 0.
    panel()->flagsField()->setText("none");
    ui.answerDialog([](QDialog& d) {
        auto& dlg = dynamic_cast<EntityFlagDetailDlg&>(d);
        EXPECT_EQ(dlg.m_Value, 0u);
        return int(QDialog::Rejected);
    });
    panel()->findChild<QPushButton*>("id1101")->click();
    EXPECT_EQ(e->document().map().entities[0].flags, 0x14000u);
}

TEST_F(EntityEditingTest, PropertiesOkRewritesTheEntitysRowsAtTheEnd)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1), entity(2, 2, 2)});
    e->document().map().properties = {property(0, "a", "1"), property(1, "other", "x"), property(0, "b", "2")};
    click(e, 1, 1);
    ScriptedUi ui;
    // OK without a change: the rows move to the end and the map stays unmodified.
    ui.answerDialog([](QDialog& d) {
        auto& dlg = dynamic_cast<DlgEntPropertyEditor&>(d);
        EXPECT_EQ(dlg.npcType(), 1);
        return int(QDialog::Accepted);
    });
    panel()->findChild<QPushButton*>("id1102")->click();
    EXPECT_EQ(e->document().map().properties,
              (std::vector<EntityProperty>{property(1, "other", "x"), property(0, "a", "1"), property(0, "b", "2")}));
    EXPECT_FALSE(e->document().modified());

    ui.answerDialog([](QDialog& d) {
        auto& dlg = dynamic_cast<DlgEntPropertyEditor&>(d);
        dlg.show();
        dlg.MovePropertyDown("a");
        dlg.OnNewProperty();
        return int(QDialog::Accepted);
    });
    panel()->findChild<QPushButton*>("id1102")->click();
    EXPECT_EQ(e->document().map().properties, (std::vector<EntityProperty>{property(1, "other", "x"), property(0, "b", "2"),
                                                                property(0, "a", "1"), property(0, "NEW_PROPERTY_0", "")}));
    EXPECT_TRUE(e->document().modified());

    // Cancel leaves the rows.
    const auto before = e->document().map().properties;
    ui.answerDialog([](QDialog& d) {
        dynamic_cast<DlgEntPropertyEditor&>(d).RemoveProperty("a");
        return int(QDialog::Rejected);
    });
    panel()->findChild<QPushButton*>("id1102")->click();
    EXPECT_EQ(e->document().map().properties, before);
    EXPECT_EQ(saved()->properties, before);
}

TEST_F(EntityEditingTest, LongPropertyTextsFromAFileAreKeptUntilSaved)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1)});
    const std::string long255(255, 'v');
    e->document().map().properties = {property(0, "name", long255.c_str())};
    click(e, 1, 1);
    ScriptedUi ui;
    ui.answerDialog([](QDialog& d) {
        d.show();
        return int(QDialog::Accepted);
    });
    panel()->findChild<QPushButton*>("id1102")->click();
    EXPECT_EQ(std::string(e->document().map().properties[0].value), long255);
    e->SetModified(true);
    console::Capture out;
    const auto map = saved();
    EXPECT_NE(out.text().find("WARNING"), std::string::npos);
    EXPECT_EQ(std::string(map->properties[0].value), std::string(254, 'v'));
}

TEST_F(EntityEditingTest, DoubleClickFollowsTheEventToItsMap)
{
    fixture.addMap("b", "Beta", 6, 6);
    const std::string saveStart = g_StartDirectory;
    TolvaMapEditDlg* e = openTabWithTransfer({entity(1, 1, 1, 5), entity(3, 3, 1, 0)});
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    ScriptedUi ui;
    click(e, 1, 1);
    ui.answerMessage(Answer::No, "This entity's event loads stage \"Beta [b]\".\nDo you want to open this stage in "
                                 "the editor?");
    windowinput::doubleClick(e->view(), pointOf(e, 1, 1));
    EXPECT_TRUE(mainWindow.openedMaps.empty());
    ui.answerMessage(Answer::Yes);
    windowinput::doubleClick(e->view(), pointOf(e, 1, 1));
    EXPECT_EQ(mainWindow.openedMaps, std::vector<int>{0});
    ASSERT_FALSE(ui.prompts().empty());
    EXPECT_EQ(ui.prompts().back().caption, "Open Map?");
    // Beside the entity, or on an entity without an event: no question.
    hover(e, 2, 1);
    windowinput::doubleClick(e->view(), pointOf(e, 2, 1));
    click(e, 3, 3);
    windowinput::doubleClick(e->view(), pointOf(e, 3, 3));
    EXPECT_EQ(ui.prompts().size(), 2u);
    g_StartDirectory = saveStart;
}

TEST_F(EntityEditingTest, DoubleClickReadsTheScriptAsItsOpenEditorHoldsIt)
{
    fixture.addMap("b", "Beta", 6, 6);
    const std::string saveStart = g_StartDirectory;
    TolvaMapEditDlg* e = openTabWithTransfer({entity(1, 1, 1, 5)}, [this] { fixture.addMap("c", "Gamma", 6, 6); });
    ASSERT_NE(e, nullptr);
    const int index = e->document().mapIndex();
    // The map's script editor is open with an edit that is not saved: the event now leads
    // to map 2.
    ASSERT_TRUE(e->scriptEditor().OpenScript(fixture.stage("m.tsc"), index));
    e->scriptEditor().editor()->setPlainText(QStringLiteral("#0005\n<TRA0002:0100:0001:0002\n"));
    ASSERT_TRUE(e->scriptEditor().HasUnsavedText());
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    ScriptedUi ui;
    click(e, 1, 1);
    ui.answerMessage(Answer::No, "This entity's event loads stage \"Gamma [c]\".");
    windowinput::doubleClick(e->view(), pointOf(e, 1, 1));
    EXPECT_EQ(ui.prompts().back().caption, "Open Map?");
    g_StartDirectory = saveStart;
}
} // namespace

namespace {
TEST_F(EntityEditingTest, EveryEntityChangeIsUndoneAndRedone)
{
    const MapEntity start = entity(2, 2, 1, 5, 6, 0x10);
    struct Case {
        const char* name;
        std::function<void(EntityEditingTest&, TolvaMapEditDlg*)> change;
        std::vector<MapEntity> after;
    };
    const Case cases[] = {
        {"Move Entity",
         [](EntityEditingTest& t, TolvaMapEditDlg* e) { t.drag(e, {{2, 2}, {3, 3}, {4, 3}, {5, 3}}); },
         {entity(5, 3, 1, 5, 6, 0x10), entity(7, 7, 2)}},
        {"Change Entity Type",
         [](EntityEditingTest& t, TolvaMapEditDlg*) {
             t.panel()->typeList()->setCurrentIndex(5);
             emit t.panel()->typeList()->activated(5);
         },
         {entity(2, 2, 2, 5, 6, 0x10), entity(7, 7, 2)}},
        {"Change Entity Event",
         [](EntityEditingTest& t, TolvaMapEditDlg*) {
             t.panel()->eventField()->setText("40");
             focusOut(t.panel()->eventField());
         },
         {entity(2, 2, 1, 40, 6, 0x10), entity(7, 7, 2)}},
        {"Change Entity Flag ID",
         [](EntityEditingTest& t, TolvaMapEditDlg*) {
             t.panel()->flagIdField()->setText("99");
             focusOut(t.panel()->flagIdField());
         },
         {entity(2, 2, 1, 5, 99, 0x10), entity(7, 7, 2)}},
        {"Change Entity Flags",
         [](EntityEditingTest& t, TolvaMapEditDlg*) {
             t.panel()->flagsField()->setText("8001");
             focusOut(t.panel()->eventField());
         },
         {entity(2, 2, 1, 5, 6, 0x8001), entity(7, 7, 2)}},
        {"Delete Entity", [](EntityEditingTest&, TolvaMapEditDlg* e) { e->OnCommand(mapedit::ID_DELETE_ENTITY); },
         {entity(7, 7, 2)}},
        {"Add Entity",
         [](EntityEditingTest& t, TolvaMapEditDlg* e) {
             t.hover(e, 4, 4);
             e->OnCommand(mapedit::ID_ADD_ENTITY);
         },
         {start, entity(7, 7, 2), entity(4, 4, 0)}},
        {"Paste Entity",
         [](EntityEditingTest& t, TolvaMapEditDlg* e) {
             e->OnCommand(mapedit::ID_COPY_ENTITY);
             t.hover(e, 6, 1);
             e->OnCommand(mapedit::ID_PASTE_ENTITY);
         },
         {start, entity(7, 7, 2), entity(6, 1, 1, 5, 6, 0x10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TolvaMapEditDlg* e = open({start, entity(7, 7, 2)});
        e->document().map().properties = {property(0, "p", "1"), property(1, "q", "2")};
        click(e, 2, 2);
        c.change(*this, e);
        EXPECT_EQ(e->document().map().entities, c.after);
        EXPECT_EQ(e->Action(mapedit::ID_EDIT_UNDO)->text(), QStringLiteral("Undo %1 (Ctrl+Z)").arg(c.name));
        const auto properties = e->document().map().properties;
        e->OnCommand(mapedit::ID_EDIT_UNDO);
        EXPECT_EQ(e->document().map().entities, (std::vector<MapEntity>{start, entity(7, 7, 2)}));
        // A deleted entity comes back with its rows; the later entity's rows follow it.
        EXPECT_EQ(e->document().map().properties.size(), 2u);
        for (const EntityProperty& p : e->document().map().properties)
            EXPECT_EQ(p.entity, p.name[0] == 'p' ? 0 : 1);
        EXPECT_EQ(e->Action(mapedit::ID_EDIT_UNDO)->text(), "Undo (Ctrl+Z)");
        EXPECT_FALSE(e->Action(mapedit::ID_EDIT_UNDO)->isEnabled());
        EXPECT_EQ(e->Action(mapedit::ID_EDIT_REDO)->text(), QStringLiteral("Redo %1 (Ctrl+Y)").arg(c.name));
        e->OnCommand(mapedit::ID_EDIT_REDO);
        EXPECT_EQ(e->document().map().entities, c.after);
        if (std::string(c.name) != "Paste Entity") {
            EXPECT_EQ(e->document().map().properties.size(), properties.size());
        }
        // The panel follows the selection.
        if (e->document().selectedEntity() >= 0) {
            EXPECT_EQ(panel()->eventField()->text(),
                      QString::number(e->document().map().entities[size_t(e->document().selectedEntity())].event));
        } else {
            EXPECT_FALSE(panel()->eventField()->isEnabled());
        }
    }
}

TEST_F(EntityEditingTest, ADragIsOneStepAndUndoWaitsForTheRelease)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1)});
    click(e, 1, 1);
    windowinput::press(e->view(), pointOf(e, 1, 1));
    for (int x : {2, 3, 4})
        windowinput::move(e->view(), pointOf(e, x, 1));
    EXPECT_EQ(e->document().undoRing().undoCur(), 1);
    e->OnCommand(mapedit::ID_EDIT_UNDO);   // still grabbed
    EXPECT_EQ(e->document().map().entities[0].x, 4);
    windowinput::release(e->view(), pointOf(e, 4, 1));
    e->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(e->document().map().entities[0], entity(1, 1, 1));
    // Fields left unchanged push nothing.
    focusOut(panel()->eventField());
    focusOut(panel()->flagIdField());
    EXPECT_FALSE(e->document().canUndo());
}

TEST_F(EntityEditingTest, UndoOfAnAddedSelectedLastEntityClearsTheSelection)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 1)});
    hover(e, 3, 3);
    e->OnCommand(mapedit::ID_ADD_ENTITY);
    EXPECT_EQ(e->document().selectedEntity(), 1);
    e->OnCommand(mapedit::ID_EDIT_UNDO);
    EXPECT_EQ(e->document().selectedEntity(), -1);
    EXPECT_EQ(title(), "Entity - ");
    // An add beside the map pushes nothing.
    hover(e, 11, 3);
    e->OnCommand(mapedit::ID_ADD_ENTITY);
    EXPECT_EQ(e->Action(mapedit::ID_EDIT_UNDO)->text(), "Undo (Ctrl+Z)");
}
} // namespace

namespace {
TEST_F(EntityEditingTest, ACopyCrossesTabsWithoutItsProperties)
{
    const int first = fixture.addMap("m", "Map", 10, 8, {}, {entity(1, 1, 2, 8)});
    const int second = fixture.addMap("n", "Other", 10, 8);
    tabs = std::make_unique<MapTabManager>();
    {
        console::Capture quiet;
        ASSERT_TRUE(tabs->OpenMap(first));
        ASSERT_TRUE(tabs->OpenMap(second));
    }
    ASSERT_TRUE(windowinput::showWindowOf(tabs.get()));
    TolvaMapEditDlg* a = tabs->editor(0);
    TolvaMapEditDlg* b = tabs->editor(1);
    a->document().map().properties = {property(0, "hp", "1"), property(0, "mode", "2")};
    tabs->SelectTab(0);
    click(a, 1, 1);
    a->OnCommand(mapedit::ID_COPY_ENTITY);
    tabs->SelectTab(1);
    hover(b, 4, 4);
    b->OnCommand(mapedit::ID_PASTE_ENTITY);
    EXPECT_EQ(b->document().map().entities, std::vector<MapEntity>{entity(4, 4, 2, 8)});
    EXPECT_TRUE(b->document().map().properties.empty());
    tabs->SelectTab(0);
    hover(a, 5, 5);
    a->OnCommand(mapedit::ID_PASTE_ENTITY);
    EXPECT_EQ(a->document().map().properties.size(), 4u);
    EXPECT_EQ(a->document().map().properties[3], property(1, "mode", "2"));
}

TEST_F(EntityEditingTest, TheSortModeFollowsTheTabWithItsTypeListSorted)
{
    const int first = fixture.addMap("m", "Map", 10, 8, {}, {entity(1, 1, 2)});
    const int second = fixture.addMap("n", "Other", 10, 8, {}, {entity(2, 2, 1)});
    g_Options.syncToolsAcrossTabs = true;
    tabs = std::make_unique<MapTabManager>();
    {
        console::Capture quiet;
        ASSERT_TRUE(tabs->OpenMap(first));
        ASSERT_TRUE(tabs->OpenMap(second));
    }
    TolvaMapEditDlg* a = tabs->editor(0);
    TolvaMapEditDlg* b = tabs->editor(1);
    auto entries = [](TolvaMapEditDlg* e) {
        std::vector<std::string> out;
        for (int i = 0; i < e->entityPanel()->typeList()->count(); ++i)
            out.push_back(e->entityPanel()->typeList()->itemText(i).toStdString());
        return out;
    };
    tabs->SelectTab(0);
    a->OnCommand(mapedit::ID_SORT_NAME);
    a->OnCommand(mapedit::ID_ZOOM_4);
    tabs->SelectTab(1);
    EXPECT_EQ(b->sortMode(), 1);
    EXPECT_TRUE(b->Action(mapedit::ID_SORT_NAME)->isChecked());
    EXPECT_EQ(entries(b), (std::vector<std::string>{"3 - Apple", "2 - Bat", "0 - Nothing", "1 - Zed"}));
    // The list still shows the tab's own selection.
    windowinput::showWindowOf(tabs.get());
    click(b, 2, 2);
    EXPECT_EQ(b->entityPanel()->typeList()->currentText(), "1 - Zed");
    // The zoom that came along has its scroll bars: 160 dots of map, 402 / 4 dots of view.
    auto* bar = b->findChild<QScrollBar*>(QStringLiteral("id%1").arg(mapedit::IDC_HSCROLL));
    EXPECT_EQ(b->viewport().zoom(), 4);
    EXPECT_EQ(bar->pageStep(), b->view()->width() / 4);
    EXPECT_EQ(bar->maximum(), 161 - b->view()->width() / 4 + 1);
    // Back to the first tab by ID number.
    b->OnCommand(mapedit::ID_SORT_ID);
    tabs->SelectTab(0);
    EXPECT_EQ(entries(a), (std::vector<std::string>{"0 - Nothing", "1 - Zed", "2 - Bat", "3 - Apple"}));
}

TEST_F(EntityEditingTest, AMapFullOfEntitiesKeepsThemAll)
{
    // 512 entities, the most a compiled map file holds, plus one added in the editor.
    std::vector<MapEntity> many;
    for (int i = 0; i < 512; ++i)
        many.push_back(entity(i % 10, (i / 10) % 8, i % 4, i));
    TolvaMapEditDlg* e = open(many);
    hover(e, 9, 7);
    e->OnCommand(mapedit::ID_ADD_ENTITY);
    EXPECT_EQ(e->document().selectedEntity(), 512);
    const auto map = saved();
    ASSERT_EQ(map->entities.size(), 513u);
    EXPECT_EQ(map->entities[511], many[511]);
    EXPECT_EQ(map->entities[512], entity(9, 7, 0));
}
// A map holding the most entities a map holds: Insert and Ctrl+V are refused in a box that
// says why, and the map is neither changed nor marked modified.
TEST_F(EntityEditingTest, InsertOnAFullMapSaysSoAndMarksNothing)
{
    std::vector<MapEntity> full(size_t(TolvaMap::kMaxEntities), entity(0, 0, 1));
    full[5] = entity(2, 2, 3);
    TolvaMapEditDlg* e = open(full);
    click(e, 2, 2);
    ASSERT_EQ(e->document().selectedEntity(), 5);
    QTest::keyClick(e->view(), Qt::Key_C, Qt::ControlModifier);
    ScriptedUi ui;
    const QString refusal = "This map holds 65535 entities, the most a map can hold. No entity was added.";
    for (const auto& key : {std::pair{Qt::Key_Insert, Qt::KeyboardModifiers{}},
                            std::pair{Qt::Key_V, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
        SCOPED_TRACE(key.first);
        ui.answerMessage(Answer::Ok, refusal);
        hover(e, 6, 6);
        QTest::keyClick(e->view(), key.first, key.second);
        EXPECT_EQ(e->document().map().entities.size(), size_t(TolvaMap::kMaxEntities));
        EXPECT_FALSE(e->document().modified());
        EXPECT_EQ(e->Action(mapedit::ID_EDIT_UNDO)->text(), "Undo (Ctrl+Z)");
    }
    ASSERT_EQ(ui.prompts().size(), 2u);
    EXPECT_EQ(ui.prompts().back().text, refusal);
}

// Many entities on one cell: the overlap menu lists what the screen holds, as it always
// names them, and its last line, greyed, counts the rest; the listed ones can be chosen.
TEST_F(EntityEditingTest, ACrowdedCellsMenuListsAScreenfulAndCountsTheRest)
{
    constexpr int kCrowd = 3000;
    std::vector<MapEntity> crowd(kCrowd, entity(3, 3, 2));
    crowd[0] = entity(3, 3, 1);
    TolvaMapEditDlg* e = open(crowd);
    ScriptedUi ui;
    ui.answerMenu("Entity 1 - 2 Bat");
    click(e, 3, 3);
    EXPECT_EQ(e->document().selectedEntity(), 1);
    const QList<QAction*> items = e->overlapMenu()->actions();
    ASSERT_GT(items.size(), 2);
    const int listed = int(items.size()) - 1;
    EXPECT_EQ(items[0]->text(), "Entity 0 - 1 Zed");
    EXPECT_EQ(items[listed - 1]->text(), QString("Entity %1 - 2 Bat").arg(listed - 1));
    EXPECT_EQ(items.back()->text(), QString("\u2026 and %1 more").arg(kCrowd - listed));
    EXPECT_FALSE(items.back()->isEnabled());
    // What one screen holds, and no more.
    const int itemHeight = e->overlapMenu()->actionGeometry(items[0]).height();
    EXPECT_LE(int(items.size()) * itemHeight, e->view()->screen()->availableGeometry().height());
    EXPECT_GE(int(items.size() + 3) * itemHeight, e->view()->screen()->availableGeometry().height());
}

// After a delete is undone the entity is back but not selected: the panel shows no entity,
// in its title and in every field, the type list included.
TEST_F(EntityEditingTest, AfterAnUndoneDeleteThePanelShowsNoType)
{
    TolvaMapEditDlg* e = open({entity(1, 1, 2), entity(4, 3, 1)});
    click(e, 1, 1);
    EXPECT_EQ(panel()->typeList()->currentText(), "2 - Bat");
    QTest::keyClick(e->view(), Qt::Key_Delete);
    EXPECT_EQ(panel()->typeList()->currentIndex(), -1);
    QTest::keyClick(e->view(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(e->document().map().entities.size(), 2u);
    EXPECT_EQ(e->document().selectedEntity(), -1);
    EXPECT_EQ(title(), "Entity - ");
    EXPECT_EQ(panel()->typeList()->currentIndex(), -1);
    EXPECT_TRUE(panel()->typeList()->currentText().isEmpty());
    EXPECT_FALSE(panel()->typeList()->isEnabled());
    // Picked again, it shows its type.
    click(e, 1, 1);
    EXPECT_EQ(panel()->typeList()->currentText(), "2 - Bat");
}
} // namespace
