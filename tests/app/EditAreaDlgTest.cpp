#include "app/EditAreaDlg.h"
#include "model/EditorMod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <gtest/gtest.h>

using namespace tolva::app;

namespace {
QVMOD_MAP_STRUCT map(const char* file, const char* caption)
{
    QVMOD_MAP_STRUCT m{};
    std::strncpy(m.file, file, sizeof m.file - 1);
    std::strncpy(m.caption, caption, sizeof m.caption - 1);
    return m;
}

struct AreaDialogTest : ::testing::Test {
    void SetUp() override
    {
        g_OpenMod.Clear();
        g_OpenMod.config.maps = {map("Lobby", "The Lobby"), map("\\empty", ""), map("Cave", "Deep Cave"), map("", "")};
    }
    void TearDown() override { g_OpenMod.Clear(); }
};
} // namespace

TEST_F(AreaDialogTest, ListsEveryMapSlotAndShowsTheRecord)
{
    CEditAreaDlg dlg;
    std::strcpy(dlg.m_Area.name, "Forest");
    dlg.m_Area.lobbyMap = 2;
    dlg.m_Area.singlePlayerOnly = true;
    dlg.m_Area.keepInRelease = false;
    dlg.m_Area.allowDownloading = true;
    dlg.OnInitDialog();
    auto* list = dlg.findChild<QComboBox*>("id1203");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), "[000] The Lobby (Lobby)");
    EXPECT_EQ(list->itemText(1), QString::fromUtf8("[001] \u00B7\u00B7\u00B7No Map\u00B7\u00B7\u00B7"));
    EXPECT_EQ(list->itemText(2), "[002] Deep Cave (Cave)");
    EXPECT_EQ(list->itemText(3), QString::fromUtf8("[003] \u00B7\u00B7\u00B7No Map\u00B7\u00B7\u00B7"));
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("id1275")->text(), "Forest");
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("id1276")->isChecked());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("id1278")->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("id1279")->isChecked());
}

TEST_F(AreaDialogTest, OkStoresTheControlsCutToTheField)
{
    struct Case {
        int lobbyIn;
        int pick;       // -2: leave as shown
        int lobbyOut;
    } cases[] = {{0, 1, 1}, {9, -2, -1}, {2, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lobbyIn);
        CEditAreaDlg dlg;
        dlg.m_Area.lobbyMap = c.lobbyIn;
        dlg.OnInitDialog();
        auto* list = dlg.findChild<QComboBox*>("id1203");
        if (c.pick != -2)
            list->setCurrentIndex(c.pick);
        dlg.findChild<QLineEdit*>("id1275")->setText(QString(40, 'x'));
        dlg.findChild<QCheckBox*>("id1278")->setChecked(true);
        dlg.findChild<QPushButton*>("id1")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(std::string(dlg.m_Area.name), std::string(31, 'x'));
        EXPECT_EQ(dlg.m_Area.lobbyMap, c.lobbyOut);
        EXPECT_TRUE(dlg.m_Area.keepInRelease);
    }
}

TEST_F(AreaDialogTest, CancelLeavesTheRecordAlone)
{
    CEditAreaDlg dlg;
    std::strcpy(dlg.m_Area.name, "Keep");
    dlg.m_Area.lobbyMap = 0;
    dlg.OnInitDialog();
    dlg.findChild<QLineEdit*>("id1275")->setText("Changed");
    dlg.findChild<QComboBox*>("id1203")->setCurrentIndex(2);
    dlg.findChild<QPushButton*>("id2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_STREQ(dlg.m_Area.name, "Keep");
    EXPECT_EQ(dlg.m_Area.lobbyMap, 0);
}
