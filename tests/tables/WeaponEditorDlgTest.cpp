// The weapon viewer.
#include "tables/WeaponEditorDlg.h"

#include "model/EditorMod.h"
#include "tests/support/MapEditFixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tolva::tables;
using namespace tolva::model;

// The test writes a sheet that the viewer reads when it is constructed, then walks the weapon ids,
// checking the caption and the level label at chosen ids.
TEST(WeaponEditorDlg, StepsThroughIdsZeroTo64AndMarksThoseAbove38)
{
    MapEditFixture mod;
    // The sheet is 160 x 16: one row of ten 16-pixel cells.
    tolva::gfx::Bitmap sheet(160, 16, 32);
    // Only the second cell, x 16 to 31, is blue, so a blue icon means that cell was picked.
    tolva::gfx::fillRect(sheet, {16, 0, 16, 16}, tolva::gfx::rgb(0, 0, 255));
    ASSERT_TRUE(sheet.savePng(mod.modPath + "/ArmsItem.png"));
    WeaponEditorDlg viewer;
    auto* prev = viewer.findChild<QPushButton*>(QStringLiteral("id1123"));
    auto* next = viewer.findChild<QPushButton*>(QStringLiteral("id1122"));
    auto* level = viewer.findChild<QLabel*>(QStringLiteral("id1191"));
    auto* icon = viewer.findChild<QLabel*>(QStringLiteral("id1190"));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Weapon Editor - Weapon ID 1 (3)"));
    EXPECT_EQ(level->text(), QStringLiteral("1"));
    // The first cell is blue, stretched to 48 x 48.
    ASSERT_FALSE(icon->pixmap().isNull());
    // Masking with 0xFFFFFF drops alpha, so only the colour is compared.
    EXPECT_EQ(icon->pixmap().toImage().pixel(40, 40) & 0xFFFFFF, 0x0000FFu);
    prev->click();
    // Weapon 1 steps back to 0, the lowest id.
    EXPECT_EQ(viewer.weaponId(), 0);
    const struct { int id; const char* caption; const char* level; } steps[] = {
        {5, "Weapon Editor - Weapon ID 2 (8)", "3"},
        {38, "Weapon Editor - Weapon ID 13 (41)", "3"},
        {39, "Weapon Editor - Weapon ID 14 (42) *OOB*", "1"},
        {64, "Weapon Editor - Weapon ID 22 (67) *OOB*", "2"},
    };
    for (const auto& s : steps) {
        // Ids are reached by single steps, so each caption is checked after real navigation.
        while (viewer.weaponId() < s.id)
            next->click();
        EXPECT_EQ(viewer.windowTitle(), QString::fromLatin1(s.caption));
        EXPECT_EQ(level->text(), QString::fromLatin1(s.level));
    }
    next->click();
    // At 64, next leaves the id unchanged, so 64 is the upper bound.
    EXPECT_EQ(viewer.weaponId(), 64);
    // Past the sheet's width: no icon.
    EXPECT_TRUE(icon->pixmap().isNull());
}

TEST(WeaponEditorDlg, WithoutAPictureShowsNoIcon)
{
    MapEditFixture mod;
    WeaponEditorDlg viewer;
    EXPECT_TRUE(viewer.picture().IsNull());
    EXPECT_TRUE(viewer.findChild<QLabel*>(QStringLiteral("id1190"))->pixmap().isNull());
}
