// The copy-from dialog.
#include "tables/NPCTableCopyFromDlg.h"

#include "tests/support/ScriptedUi.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tolva::tables;

using tolva::ui::Answer;

// Each text gets a fresh dialog. accept() closes it for 0 and 499, the two ends of the range. It
// keeps it open with one "Invalid NPC ID." error for 500, for -1 and for a number too large for 32
// bits.
TEST(NPCTableCopyFromDlg, AcceptsIdsBelow500)
{
    // clang-format off
    const struct { const char* text; bool valid; } cases[] = {
        {"0", true}, {"499", true}, {"500", false}, {"-1", false}, {"99999999999", false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NPCTableCopyFromDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy From - NPC Table Editor"));
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("id1163"))->setText(QString::fromLatin1(c.text));
        ScriptedUi ui;
        // The answer is queued before accept(), which is where the message appears; a valid id
        // queues nothing.
        if (!c.valid)
            ui.answerMessage(Answer::Ok, QStringLiteral("Invalid NPC ID."));
        dialog.accept();
        EXPECT_EQ(dialog.isVisible(), !c.valid);
        if (!c.valid) {
            EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("ERROR"));
        }
    }
}
