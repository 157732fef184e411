#pragma once
// Shared set-up of the NPC table editor tests: an open mod in a temporary folder with a few
// NPC types, a stand-in main window, and helpers that drive the editor's controls.
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/ModConfigResource.h"
#include "tables/NPCTableEditorDlg.h"
#include "tables/NpcEditorPages.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

inline void setText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}
#define SET_TEXT(r, f, t) setText((r).f, sizeof (r).f, t)

// A type whose fields all differ from those of its neighbours.
inline tolva::model::QVMOD_NPC_STRUCT sampleNpc(int i)
{
    tolva::model::QVMOD_NPC_STRUCT r;
    std::snprintf(r.name, sizeof r.name, "Type %d", i);
    r.dirtyNodes = 0x3ull << (i % 40);
    r.transmitNodes = 0x5ull << (i % 40);
    r.flags = 0x21u + uint32_t(i);
    r.life = uint16_t(10 + i);
    r.surface = 21;
    r.hurtSound = uint8_t(16 + i);
    r.deathSound = uint8_t(17 + i);
    r.deathGraphic = uint8_t(i % 4);
    r.experience = 3 * i;
    r.attack = 2 + i;
    r.hitBoxLeft = 6; r.hitBoxRight = 6; r.hitBoxTop = 5; r.hitBoxBottom = 7;
    r.displayBoxLeft = 8; r.displayBoxRight = 8; r.displayBoxTop = 8; r.displayBoxBottom = 8;
    r.spriteLeft = 0; r.spriteTop = 0; r.spriteRight = 16; r.spriteBottom = 16;
    r.testingSheet = 0;
    std::snprintf(r.category, sizeof r.category, "Cat %d", i);
    std::snprintf(r.shortName1, sizeof r.shortName1, "s%d", i);
    return r;
}

// Writes the open mod's file and opens it again from the disk.
inline void saveAndLoadAgain()
{
    const std::string folder = tolva::model::g_OpenMod.config.path;
    ASSERT_TRUE(tolva::model::g_OpenMod.config.Save(false));
    tolva::model::ModConfigResource back;
    ASSERT_TRUE(back.Load(folder, false, false, false));
    tolva::model::g_OpenMod.config = back;
}

class NpcEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
            tolva::model::g_OpenMod.config.npcs.push_back(sampleNpc(i));
        tolva::model::ModNameSlot one{}, two{}, cave{};
        std::strcpy(one.name, "One");
        std::strcpy(two.name, "Two");
        std::strcpy(cave.name, "Cave");
        tolva::model::g_OpenMod.config.spritesheets = {one, two};
        tolva::model::g_OpenMod.config.tilesets = {cave};
    }

    template <class T> static T* control(QWidget& w, int id)
    {
        T* c = w.findChild<T*>(QStringLiteral("id%1").arg(id));
        EXPECT_NE(c, nullptr) << "control " << id;
        return c;
    }
    // Replaces an edit's text as a user would, so that the editor hears of it.
    static void type(QWidget& w, int id, const QString& text)
    {
        QLineEdit* edit = control<QLineEdit>(w, id);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    static void click(QWidget& w, int id) { control<QPushButton>(w, id)->click(); }
    static void selectNpc(tolva::tables::NPCTableEditorDlg& e, int row) { control<QListWidget>(e, 1354)->setCurrentRow(row); }

    MapEditFixture mod;
    FakeMainWindow mainWindow;
};
