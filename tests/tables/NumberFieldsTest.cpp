// The number fields of the NPC, bullet and weapon editors typed into as a user would: each
// shows only what its record can hold, and shows the same after the line is selected again
// with the keyboard, after SAVE, and after the mod file is saved and loaded again.
#include "tests/tables/NpcEditorTestSupport.h"

#include "model/ModConfigResource.h"
#include "tables/DlgBulletEditor.h"
#include "tables/DlgWeaponEditor.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/WindowInput.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva::tables;
using namespace tolva::model;

namespace {
// One row per kind of stored field (width and sign) and kind of typing.
struct FieldCase {
    const char* kind;
    int id;
    const char* typed;
    const char* shown;
};

template <class T = QWidget>
T* control(QWidget& w, int id)
{
    T* c = w.findChild<T*>(QStringLiteral("id%1").arg(id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
}

std::string shownText(QWidget& w, int id)
{
    auto* edit = control<QLineEdit>(w, id);
    return edit ? edit->text().toStdString() : std::string();
}

// Types over an edit's whole text, key by key.
void typeOver(QWidget& w, int id, const char* text)
{
    QLineEdit* edit = control<QLineEdit>(w, id);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// Moves to the next line of a list and back with the arrow keys.
void selectAgain(QWidget& w, int listId)
{
    auto* list = control<QListWidget>(w, listId);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
}

void clickButton(QWidget& w, int id) { QTest::mouseClick(control<QPushButton>(w, id), Qt::LeftButton); }

} // namespace

TEST_F(NpcEditorTest, NumberFieldsKeepWhatTheyShow)
{
    const FieldCase cases[] = {
        {"Health, unsigned 16-bit, past its end", 1135, "70000", "7000"},
        {"Health, unsigned 16-bit, negative", 1135, "-5", "5"},
        {"Attack Power, signed 32-bit, past its end", 1136, "99999999999", "999999999"},
        {"Experience, signed 32-bit, negative", 1137, "-5", "-5"},
        {"Experience, letters", 1137, "12x", "12"},
        {"hit box, unsigned byte, past its end", 1146, "300", "30"},
        {"hit box, unsigned byte, negative", 1145, "-1", "1"},
        {"display box, unsigned byte", 1152, "256", "25"},
        {"sprite position, signed 32-bit, past its end", 1350, "99999999999", "999999999"},
        {"sprite position, signed 32-bit, negative", 1351, "-16", "-16"},
        {"sprite edge, signed 32-bit, past its low end", 1352, "-2147483649", "-214748364"},
    };
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    const std::vector<QVMOD_NPC_STRUCT> start = g_OpenMod.config.npcs;
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        g_OpenMod.config.npcs = start;
        {
            NPCTableEditorDlg editor;   // opens on [001]
            typeOver(editor, c.id, c.typed);
            EXPECT_EQ(shownText(editor, c.id), c.shown);
            selectAgain(editor, 1354);
            ASSERT_EQ(editor.displayedIndex(), 1);
            EXPECT_EQ(shownText(editor, c.id), c.shown) << "selected again";
            clickButton(editor, 1059);
        }
        saveAndLoadAgain();
        NPCTableEditorDlg editor;
        EXPECT_EQ(shownText(editor, c.id), c.shown) << "saved and loaded again";
    }
}

// The act number is signed 32-bit as well; it is shown again when its act is selected again.
TEST_F(NpcEditorTest, ActNumberKeepsWhatItShows)
{
    QVMOD_NPC_ACT_STRUCT act{};
    SET_TEXT(act, name, "Walk");
    act.number = 3;
    g_OpenMod.config.npcs[1].acts = {act, act};
    g_OpenMod.config.npcs[1].acts[1].number = 4;
    const FieldCase cases[] = {
        {"past its end", 1164, "99999999999", "999999999"},
        {"negative", 1164, "-12", "-12"},
        {"letters", 1164, "7x", "7"},
    };
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    const std::vector<QVMOD_NPC_STRUCT> start = g_OpenMod.config.npcs;
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        g_OpenMod.config.npcs = start;
        {
            NPCTableEditorDlg editor;
            auto* acts = control<QListWidget>(editor, 1387);
            QTest::keyClick(acts, Qt::Key_Down);   // the first act
            ASSERT_EQ(editor.currentAct(), 1);
            typeOver(editor, c.id, c.typed);
            EXPECT_EQ(shownText(editor, c.id), c.shown);
            QTest::keyClick(acts, Qt::Key_Down);
            QTest::keyClick(acts, Qt::Key_Up);
            EXPECT_EQ(shownText(editor, c.id), c.shown) << "selected again";
            clickButton(editor, 1059);
        }
        saveAndLoadAgain();
        NPCTableEditorDlg editor;
        QTest::keyClick(control<QListWidget>(editor, 1387), Qt::Key_Down);
        EXPECT_EQ(shownText(editor, c.id), c.shown) << "saved and loaded again";
    }
}

namespace {
class BulletAndWeaponNumbersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& cfg = g_OpenMod.config;
        for (const char* name : {"Spark", "Flame", "Orb"})
            cfg.bullets.push_back(GameplayModFixture::bullet(name, 0, 0, 16, 16));
        for (const char* name : {"Blaster", "Lobber"})
            cfg.weapons.push_back(GameplayModFixture::weapon(name, 1));
        ASSERT_TRUE(cfg.Save(false));
        m_start = cfg;
    }
    void restart() { g_OpenMod.config = m_start; }

    GameplayModFixture mod;
    ModConfigResource m_start;
};
} // namespace

TEST_F(BulletAndWeaponNumbersTest, BulletFieldsKeepWhatTheyShow)
{
    const FieldCase cases[] = {
        {"Damage, 16 bits in the file, past its end", 1337, "70000", "7000"},
        {"# of Hits, 16 bits in the file, negative", 1338, "-5", "5"},
        {"Range, letters", 1339, "12x", "12"},
        {"bounding size, signed 32-bit, past its end", 1340, "99999999999", "999999999"},
        {"collision size, signed 32-bit, negative", 1343, "-3", "-3"},
        {"sprite position, signed 32-bit, past its low end", 1324, "-2147483649", "-214748364"},
        {"sprite size, signed 32-bit", 1327, "2147483647", "2147483647"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        restart();
        {
            DlgBulletEditor dlg;   // opens on [000]
            typeOver(dlg, c.id, c.typed);
            EXPECT_EQ(shownText(dlg, c.id), c.shown);
            selectAgain(dlg, 1318);
            EXPECT_EQ(shownText(dlg, c.id), c.shown) << "selected again";
            clickButton(dlg, 1317);
        }
        saveAndLoadAgain();
        DlgBulletEditor dlg;
        EXPECT_EQ(shownText(dlg, c.id), c.shown) << "saved and loaded again";
    }
}

TEST_F(BulletAndWeaponNumbersTest, WeaponFieldsKeepWhatTheyShow)
{
    const FieldCase cases[] = {
        {"Level-Up EXP, signed 32-bit, past its end", 1286, "99999999999", "999999999"},
        {"view, signed 32-bit, negative", 1317, "-5", "-5"},
        {"hold offset, letters", 1311, "12x", "12"},
        {"picture size, signed 32-bit, past its low end", 1298, "-2147483649", "-214748364"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        restart();
        {
            DlgWeaponEditor dlg;   // opens on [000], level 1
            typeOver(dlg, c.id, c.typed);
            EXPECT_EQ(shownText(dlg, c.id), c.shown);
            clickButton(dlg, 1123);   // level 2, then level 1 again
            clickButton(dlg, 1122);
            EXPECT_EQ(shownText(dlg, c.id), c.shown) << "level selected again";
            selectAgain(dlg, 1279);
            EXPECT_EQ(shownText(dlg, c.id), c.shown) << "weapon selected again";
            clickButton(dlg, 1283);
        }
        saveAndLoadAgain();
        DlgWeaponEditor dlg;
        EXPECT_EQ(shownText(dlg, c.id), c.shown) << "saved and loaded again";
    }
}

// ---- Rectangles edited as a position and a size ----

namespace {
struct Edges {
    int32_t left, top, right, bottom;
};

// One editor whose rectangle is edited as a position and a size: how it opens, its list,
// its four fields (x, y, w, h), its SAVE button and where the open mod keeps the edges of
// the record on a line.
struct RectangleEditor {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;
    int list;
    int fields[4];
    int save;
    std::function<Edges(int line)> stored;
};

// What the user typed into x, w, y, h, in that order, and what each field then shows: a
// size whose far edge 32 bits cannot hold is refused at the key that would carry it past.
struct TypedRectangle {
    const char* typed[4];
    const char* shown[4];
};
constexpr TypedRectangle kFarEdges[] = {
    {{"2000000000", "2000000000", "-2000000000", "-2000000000"},
     {"2000000000", "20000000", "-2000000000", "-20000000"}},
    {{"-2147483648", "-1", "2147483631", "17"}, {"-2147483648", "1", "2147483631", "1"}},
    {{"100", "2147483547", "-100", "-2147483548"}, {"100", "2147483547", "-100", "-2147483548"}},
};

void typeRectangle(QDialog& editor, const RectangleEditor& e, const TypedRectangle& t)
{
    const int order[4] = {0, 2, 1, 3};   // x, w, y, h as the user went
    for (int i = 0; i < 4; ++i)
        typeOver(editor, e.fields[order[i]], t.typed[i]);
}

void expectShown(QDialog& editor, const RectangleEditor& e, const TypedRectangle& t, const char* when)
{
    const int order[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shownText(editor, e.fields[order[i]]), t.shown[i]) << when << ", field " << e.fields[order[i]];
}
} // namespace

// NPC [003], the bullet and weapon lines: the user clicks the line, types a position and a
// size whose far edge the stored field cannot hold, clicks SAVE, saves the mod and opens it
// again; the fields show what they showed, and the file holds edges that are exactly the
// position plus the shown size.
TEST_F(NpcEditorTest, RectanglesNeverWrapTheirFarEdge)
{
    const bool savedMode = g_Options.editRectsAsXYWH;
    g_Options.editRectsAsXYWH = true;
    auto& cfg = g_OpenMod.config;
    for (const char* name : {"Spark", "Flame", "Orb", "Blast"})
        cfg.bullets.push_back(GameplayModFixture::bullet(name, 0, 0, 16, 16));
    for (const char* name : {"Blaster", "Lobber", "Wand", "Staff"})
        cfg.weapons.push_back(GameplayModFixture::weapon(name, 1));
    ASSERT_TRUE(cfg.Save(false));
    const ModConfigResource start = cfg;

    const RectangleEditor editors[] = {
        {"NPC editor", [] { return std::make_unique<NPCTableEditorDlg>(); }, 1354, {1350, 1351, 1352, 1353}, 1059,
         [](int line) {
             const QVMOD_NPC_STRUCT& r = g_OpenMod.config.npcs[size_t(line)];
             return Edges{r.spriteLeft, r.spriteTop, r.spriteRight, r.spriteBottom};
         }},
        {"bullet editor", [] { return std::make_unique<DlgBulletEditor>(); }, 1318, {1324, 1325, 1326, 1327}, 1317,
         [](int line) {
             const QVMOD_BULLET_STRUCT& b = g_OpenMod.config.bullets[size_t(line)];
             return Edges{b.spriteLeft, b.spriteTop, b.spriteRight, b.spriteBottom};
         }},
        {"weapon editor", [] { return std::make_unique<DlgWeaponEditor>(); }, 1279, {1291, 1295, 1298, 1299}, 1283,
         [](int line) {
             const QVMOD_WEAPON_STRUCT& w = g_OpenMod.config.weapons[size_t(line)];
             return Edges{w.armsLeft, w.armsTop, w.armsRight, w.armsBottom};
         }},
    };
    constexpr int kLine = 3;
    for (const RectangleEditor& e : editors) {
        for (const TypedRectangle& t : kFarEdges) {
            SCOPED_TRACE(std::string(e.name) + ": " + t.typed[0] + ", " + t.typed[1] + ", " + t.typed[2] + ", " +
                         t.typed[3]);
            g_OpenMod.config = start;
            {
                std::unique_ptr<QDialog> editor = e.open();
                ASSERT_TRUE(windowinput::showWindowOf(editor.get()));
                windowinput::clickLine(control<QListWidget>(*editor, e.list), kLine);
                typeRectangle(*editor, e, t);
                expectShown(*editor, e, t, "typed");
                clickButton(*editor, e.save);
            }
            saveAndLoadAgain();
            const Edges edges = e.stored(kLine);
            auto number = [](const char* text) { return std::strtoll(text, nullptr, 10); };
            EXPECT_EQ(edges.left, number(t.shown[0]));
            EXPECT_EQ(edges.top, number(t.shown[2]));
            EXPECT_EQ(int64_t(edges.right), number(t.shown[0]) + number(t.shown[1])) << "no wrap";
            EXPECT_EQ(int64_t(edges.bottom), number(t.shown[2]) + number(t.shown[3])) << "no wrap";
            std::unique_ptr<QDialog> editor = e.open();
            ASSERT_TRUE(windowinput::showWindowOf(editor.get()));
            windowinput::clickLine(control<QListWidget>(*editor, e.list), kLine);
            expectShown(*editor, e, t, "saved and loaded again");
        }
    }
    g_OpenMod.config = start;
    g_Options.editRectsAsXYWH = savedMode;
}
