// The NPC code dialog.
#include "tables/NpcExeEditorDlg.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace tolva::tables;

TEST(NpcExeEditorDlg, OkAndCancelEndIt)
{
    NpcExeEditorDlg dialog;
    // A freshly built dialog is titled for entity 0.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("NPX EXE Data Editor - Entity 0"));
    dialog.show();
    // Clicking control 1122 must leave the dialog shown; only the later click on control 2 hides
    // it.
    dialog.findChild<QPushButton*>(QStringLiteral("id1122"))->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton*>(QStringLiteral("id2"))->click();
    EXPECT_FALSE(dialog.isVisible());
}
