/*
 * Tests CEditAreaDlg against a mod whose map list the fixture fills with four slots: two with a
 * file and caption, one whose file is "\\empty" and one left blank. Each test fills the dialog's
 * m_Area record, calls OnInitDialog, then finds the controls by object name ("id" plus a number)
 * to read them or to set them. It then clicks OK ("id1") or Cancel ("id2") and checks the dialog's
 * result and what the record holds afterwards.
 */
#include "app/EditAreaDlg.h"
#include "model/EditorMod.h"
#include "tests/support/WindowInput.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using namespace tolva::app;
using namespace tolva::model;

namespace {
// The value-initialised struct is all zeros and strncpy copies at most size - 1 bytes, so the last
// byte stays zero and every copied text ends within its array, even when the source is too long.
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
        // Slots 1 and 3 both show as "No Map" in the first test, so a file of "\\empty" and an
        // empty file are listed alike.
        g_OpenMod.config.maps = {map("Lobby", "The Lobby"), map("\\empty", ""), map("Cave", "Deep Cave"), map("", "")};
    }
    // The mod is a global, so clearing it here keeps these map slots out of later tests.
    void TearDown() override { g_OpenMod.Clear(); }
};
} // namespace

// Each item reads "[index] caption (file)" with a three-digit index, and the current item is the
// record's lobbyMap, here 2.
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
    // Checkboxes 1276, 1278 and 1279 show singlePlayerOnly, keepInRelease and allowDownloading, in
    // that order.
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
        // Forty 'x' typed come back as 31, the most the name field keeps.
        EXPECT_EQ(std::string(dlg.m_Area.name), std::string(31, 'x'));
        EXPECT_EQ(dlg.m_Area.lobbyMap, c.lobbyOut);
        EXPECT_TRUE(dlg.m_Area.keepInRelease);
    }
}

// The controls are edited but nothing from them reaches m_Area when the dialog is cancelled.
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

// The area's name goes into a field of 31 Windows-1252 characters: what it cannot hold is
// left out as it is typed and said under the field (and in its accessible description),
// never turned into '?' or cut off by OK without a word.
TEST_F(AreaDialogTest, TheNameSaysWhatTheModFileCannotKeep)
{
    const QString japanese = QString::fromUtf8("\u65e5\u672c");
    const QString n29(29, u'N');
    const struct Case {
        const char* name;
        QString typed;
        const char* stored;
        QString says;
    } cases[] = {
        {"Japanese", QStringLiteral("Forest ") + japanese, "Forest ",
         QStringLiteral("Left out \"") + japanese + QStringLiteral("\": not Windows-1252.")},
        {"a plain name", QStringLiteral("Forest"), "Forest", QString()},
        {"Windows-1252 beyond ASCII", QString::fromUtf8("For\u00eat \u20ac"), "For\xeat \x80", QString()},
        {"past 31 characters", n29 + QStringLiteral("Cave"), "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNCa",
         QStringLiteral("Left out \"ve\": past 31 characters.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditAreaDlg dlg;
        std::strcpy(dlg.m_Area.name, "Old");
        // The window is shown so the name field can take focus and keystrokes and the note's
        // visibility means something.
        ASSERT_TRUE(windowinput::showWindowOf(&dlg));
        auto* name = dlg.findChild<QLineEdit*>("id1275");
        auto* note = dlg.findChild<QLabel*>("id1275-note");
        ASSERT_TRUE(name && note);
        name->setFocus();
        // Select-all and Delete empty the field through keystrokes, so the per-keystroke checks
        // run from the start.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        windowinput::typeText(name, c.typed);
        EXPECT_EQ(note->text().toStdString(), c.says.toStdString());
        EXPECT_EQ(note->isVisible(), !c.says.isEmpty());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Description).toStdString(),
                  c.says.toStdString());
        // The note's current height is at least what its text needs at its width, so a wrapped
        // message is not cut off.
        EXPECT_LE(note->heightForWidth(note->width()), note->height());
        dlg.findChild<QPushButton*>("id1")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // In the 33-character case, 29 'N' plus "Cave", the first 31 characters are kept and "ve"
        // is named in the note; in the Japanese case only "Forest " with its trailing space is
        // stored.
        EXPECT_EQ(std::string(dlg.m_Area.name), c.stored);
    }
}
