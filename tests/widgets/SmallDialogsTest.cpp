// The shared one-line text box, the resize box and the input box, as real widgets.
#include "widgets/InputBoxDlg.h"
#include "widgets/ResizeDlg.h"
#include "widgets/TextEntryDlg.h"
#include "platform/console.h"
#include "tests/support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tolva::widgets;

namespace {
// Finds a control by its object name "id" followed by the number, so id 1163 is "id1163"; a
// missing control fails the test but the function still returns null, so callers that dereference
// the result must ASSERT first.
template <class T = QWidget>
T* child(QWidget& dialog, int id)
{
    T* w = dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
    EXPECT_NE(w, nullptr) << "control id" << id;
    return w;
}

// Types over a field's whole text key by key, as a user does.
void typeOver(QLineEdit* edit, const char* text)
{
    // Selecting everything and pressing Backspace empties the field, then each character goes
    // through as its own key press, so the field's input rules see every key; "12px" ends up as
    // "12" in the resize tests.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}
} // namespace

// Each case uses a new dialog with m_Text preset to "Lab_"; m_Text takes the edit's text only when
// the dialog is accepted.
TEST(TextEntryDlg, OkTakesTheEditAndEveryOtherCloseKeepsThePresetText)
{
    struct Case {
        const char* label;
        std::function<void(TextEntryDlg&, QLineEdit&)> act;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"OK without typing", [](TextEntryDlg& d, QLineEdit&) { child<QPushButton>(d, 1)->click(); }, QDialog::Accepted,
         "Lab_"},
        {"Enter after clearing the edit",
         [](TextEntryDlg&, QLineEdit& e) {
             // An empty edit is still accepted, and m_Text becomes empty.
             e.clear();
             QTest::keyClick(&e, Qt::Key_Return);
         },
         QDialog::Accepted, ""},
        {"typed text and OK",
         [](TextEntryDlg& d, QLineEdit& e) {
             e.clear();
             QTest::keyClicks(&e, "Cave2");
             child<QPushButton>(d, 1)->click();
         },
         QDialog::Accepted, "Cave2"},
        {"Escape after typing",
         [](TextEntryDlg&, QLineEdit& e) {
             // Escape rejects, and the typed "xyz" is dropped from m_Text.
             QTest::keyClicks(&e, "xyz");
             QTest::keyClick(&e, Qt::Key_Escape);
         },
         QDialog::Rejected, "Lab_"},
        {"close box", [](TextEntryDlg& d, QLineEdit&) { d.close(); }, QDialog::Rejected, "Lab_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TextEntryDlg dialog;
        dialog.m_Text = "Lab_";
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "New Name");
        // 1163 is the one-line edit; the input box below uses the same id.
        QLineEdit* edit = child<QLineEdit>(dialog, 1163);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "Lab_");
        c.act(dialog, *edit);
        // Every action closes the dialog, whether it accepts or rejects.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.m_Text, c.text);
    }
}

TEST(ResizeDlg, ShowsTheCallersRowsAndCheckBoxes)
{
    ResizeDlg dialog;
    dialog.m_Caption = "Shift Map";
    dialog.m_Label1 = "X";
    dialog.m_Value1 = -3;
    dialog.m_Check1Text = "Wrap";
    dialog.m_Check1 = true;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Shift Map");
    // Ids used here: 1130 and 1129 are the row labels, 1127 and 1128 the number edits, 1161 and
    // 1162 the check boxes.
    EXPECT_EQ(child<QLabel>(dialog, 1130)->text(), "X");
    EXPECT_EQ(child<QLineEdit>(dialog, 1127)->text(), "-3");
    // The second value at -9999 hides the second row; an empty text hides its box.
    EXPECT_FALSE(child(dialog, 1128)->isVisible());
    EXPECT_FALSE(child(dialog, 1129)->isVisible());
    EXPECT_TRUE(child(dialog, 1161)->isVisible());
    EXPECT_TRUE(child<QCheckBox>(dialog, 1161)->isChecked());
    EXPECT_EQ(child<QCheckBox>(dialog, 1161)->text(), "Wrap");
    EXPECT_FALSE(child(dialog, 1162)->isVisible());

    // With no caption, labels or check texts set, the dialog shows the title "Resize", the label
    // "Height" and two rows, with check box 1161 hidden because its text is empty.
    ResizeDlg two;
    two.m_Value1 = 20;
    two.m_Value2 = 15;
    two.show();
    EXPECT_EQ(two.windowTitle(), "Resize");
    EXPECT_EQ(child<QLabel>(two, 1129)->text(), "Height");
    EXPECT_TRUE(child(two, 1128)->isVisible());
    EXPECT_EQ(child<QLineEdit>(two, 1128)->text(), "15");
    EXPECT_FALSE(child(two, 1161)->isVisible());
}

// Check boxes are read only on an accepted close: ticking box 1 alone gives Rejected and m_Check1
// stays false.
TEST(ResizeDlg, OkCountsOnlyWhenANumberChanged)
{
    struct Case {
        const char* label;
        int32_t value2;
        const char* edit1;
        const char* edit2;
        bool tick1, untick2;
        bool pressOk;   // else Cancel
        int result;
        int32_t out1, out2;
        bool check1, check2;
    };
    const Case cases[] = {
        {"one row, first number unchanged", ResizeDlg::kNoValue, "10", nullptr, false, false, true, QDialog::Rejected,
         10, ResizeDlg::kNoValue, false, true},
        {"only a box ticked", 5, "10", "5", true, false, true, QDialog::Rejected, 10, 5, false, true},
        {"first number changed, boxes read", 5, "12", "5", true, false, true, QDialog::Accepted, 12, 5, true, true},
        {"second number changed, box 2 cleared", 5, "10", " -7 ", false, true, true, QDialog::Accepted, 10, -7, false,
         false},
        {"letters are refused at the key", 5, "12px", "5", false, false, true, QDialog::Accepted, 12, 5, false, true},
        {"cancel keeps every member", 5, "99", "98", true, false, false, QDialog::Rejected, 10, 5, false, true},
    };
    // Each case starts from 10 in the first field, the case's second value, box 1 unticked and box
    // 2 ticked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResizeDlg dialog;
        dialog.m_Value1 = 10;
        dialog.m_Value2 = c.value2;
        dialog.m_Check1Text = "One";
        dialog.m_Check2Text = "Two";
        dialog.m_Check1 = false;
        dialog.m_Check2 = true;
        dialog.show();
        typeOver(child<QLineEdit>(dialog, 1127), c.edit1);
        if (c.edit2)
            typeOver(child<QLineEdit>(dialog, 1128), c.edit2);
        if (c.tick1)
            child<QCheckBox>(dialog, 1161)->setChecked(true);
        if (c.untick2)
            child<QCheckBox>(dialog, 1162)->setChecked(false);
        // Id 1 is OK and id 2 is Cancel.
        child<QPushButton>(dialog, c.pressOk ? 1 : 2)->click();
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.m_Value1, c.out1);
        EXPECT_EQ(dialog.m_Value2, c.out2);
        EXPECT_EQ(dialog.m_Check1, c.check1);
        EXPECT_EQ(dialog.m_Check2, c.check2);
    }
}

// A field without a number of its range, or numbers the caller refuses together, keep the
// box open with what was typed, and a message says why.
TEST(ResizeDlg, OkRefusesWhatTheFieldsCannotTakeAndKeepsItOnShow)
{
    struct Case {
        const char* label;
        const char* edit1;
        const char* edit2;
        const char* why;
        const char* shown1;
    };
    // shown1 is what field 1 holds after the refused OK; "0" is outside 1..300 and is refused as
    // it is typed, so field 1 stays empty and the empty-field message follows.
    const Case cases[] = {
        {"an empty field", "", "5", "Width takes a number from 1 to 300.", ""},
        {"a lone sign", "7", "-", "Height takes a number from -5 to 5.", "7"},
        {"a 0 the range lacks is refused at the key", "0", "5", "Width takes a number from 1 to 300.", ""},
        {"refused together", "200", "5", "Too large: 200 x 5", "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResizeDlg dialog;
        dialog.m_Value1 = 10;
        dialog.m_Value2 = 2;
        dialog.m_Range1 = {1, 300};
        dialog.m_Range2 = {-5, 5};
        dialog.m_Refusal = [](int32_t w, int32_t h) {
            return w * h > 500 ? QStringLiteral("Too large: %1 x %2").arg(w).arg(h) : QString();
        };
        dialog.show();
        typeOver(child<QLineEdit>(dialog, 1127), c.edit1);
        typeOver(child<QLineEdit>(dialog, 1128), c.edit2);
        {
            // ScriptedUi answers the one expected message with Ok, and its scope ends before the
            // checks below run.
            ScriptedUi ui;
            ui.answerMessage(tolva::ui::Answer::Ok, QString::fromLatin1(c.why));
            QTest::mouseClick(child<QPushButton>(dialog, 1), Qt::LeftButton);
        }
        // After a refusal the dialog stays open, the fields keep what was typed, and the members
        // keep 10 and 2.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(child<QLineEdit>(dialog, 1127)->text(), c.shown1);
        EXPECT_EQ(child<QLineEdit>(dialog, 1128)->text(), c.edit2);
        EXPECT_EQ(dialog.m_Value1, 10);
        EXPECT_EQ(dialog.m_Value2, 2);
    }
}

TEST(ResizeDlg, EnterIsOkAndEscapeIsCancel)
{
    ResizeDlg dialog;
    dialog.m_Value1 = 4;
    dialog.show();
    QLineEdit* edit = child<QLineEdit>(dialog, 1127);
    edit->setText("8");
    // Return in the edit acts as OK and writes 8 back.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_Value1, 8);

    ResizeDlg other;
    other.m_Value1 = 4;
    other.show();
    child<QLineEdit>(other, 1127)->setText("8");
    // Escape acts as Cancel, so the 8 in the field is dropped and m_Value1 stays 4.
    QTest::keyClick(child(other, 1127), Qt::Key_Escape);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_EQ(other.m_Value1, 4);
}

namespace {
// Answers one input box: the action runs on the shown box, which it must end.
void answerInputBox(ScriptedUi& ui, std::function<void(QDialog&, QLineEdit&, QPushButton& ok, QPushButton& cancel)> act)
{
    // The scripted handler shows the box, finds the edit (1163), OK (1235) and Cancel (1236), runs
    // the action only when all three exist, and hands the box's result back to the prompt layer.
    ui.answerDialog([act](QDialog& box) {
        box.show();
        QLineEdit* edit = child<QLineEdit>(box, 1163);
        QPushButton* ok = child<QPushButton>(box, 1235);
        QPushButton* cancel = child<QPushButton>(box, 1236);
        if (edit && ok && cancel)
            act(box, *edit, *ok, *cancel);
        EXPECT_FALSE(box.isVisible()) << "the box did not end";
        return box.result();
    });
}
} // namespace

TEST(InputBox, EnforcesItsInputRulesWhileTheUserTypes)
{
    ScriptedUi ui;
    InputBoxOptions options;
    // With a minimum length of 1, OK stays disabled while the edit is empty.
    options.minLength = 1;
    answerInputBox(ui, [](QDialog& box, QLineEdit& edit, QPushButton& ok, QPushButton&) {
        EXPECT_EQ(box.windowTitle(), "Input Box");
        EXPECT_EQ(child<QLabel>(box, 1238)->text(), "Please insert the desired value.");
        EXPECT_FALSE(ok.isEnabled());
        QTest::keyClick(&edit, Qt::Key_A);
        EXPECT_TRUE(ok.isEnabled());
        QTest::keyClick(&edit, Qt::Key_Backspace);
        EXPECT_FALSE(ok.isEnabled());
        QTest::keyClicks(&edit, "Zone 2");
        QTest::keyClick(&edit, Qt::Key_Return);
    });
    InputBoxResult result;
    EXPECT_TRUE(InputBoxDlg::OpenInputBox(&result, &options, nullptr));
    EXPECT_EQ(result.code, InputBoxResult::Ok);
    EXPECT_EQ(result.text, "Zone 2");
    // Other windows stay usable while it is open.
    ASSERT_FALSE(ui.prompts().empty());
    EXPECT_TRUE(ui.prompts().back().modeless);

    options.Reset();
    options.digitsOnly = true;
    options.maxLength = 5;
    options.message = "Zone number:";
    answerInputBox(ui, [](QDialog& box, QLineEdit& edit, QPushButton& ok, QPushButton&) {
        EXPECT_EQ(child<QLabel>(box, 1238)->text(), "Zone number:");
        edit.clear();
        // With digitsOnly set, non-digits are dropped even from an insert, so "12a3" becomes
        // "123"; with maxLength 5, inserting "4567" keeps only "45".
        edit.insert("12a3");   // a paste
        EXPECT_EQ(edit.text(), "123");
        edit.insert("4567");
        EXPECT_EQ(edit.text(), "12345");
        ok.click();
    });
    // The default "9" is discarded because the action clears the edit first.
    EXPECT_TRUE(InputBoxDlg::OpenInputBox(&result, &options, "9"));
    EXPECT_EQ(result.text, "12345");

    options.Reset();
    options.maxLength = 4;
    answerInputBox(ui, [](QDialog&, QLineEdit& edit, QPushButton& ok, QPushButton&) {
        EXPECT_EQ(edit.text(), "abcd");   // a longer default is cut when the box opens
        ok.click();
    });
    // The default "abcdefgh" is cut to the 4 characters maxLength allows.
    EXPECT_TRUE(InputBoxDlg::OpenInputBox(&result, &options, "abcdefgh"));
    EXPECT_EQ(result.text, "abcd");
}

TEST(InputBox, CancelCloseAndEscapeGiveTheirOwnResults)
{
    struct Case {
        const char* label;
        const char* cancelText;
        bool noCancel;
        bool withResult;
        std::function<void(QDialog&, QLineEdit&, QPushButton&, QPushButton&)> act;
        bool returned;
        int32_t code;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"Cancel with a cancel text", "old", false, true,
         [](QDialog&, QLineEdit&, QPushButton&, QPushButton& cancel) { cancel.click(); }, false, InputBoxResult::Cancel,
         "old"},
        {"Cancel without one", nullptr, false, true,
         [](QDialog&, QLineEdit&, QPushButton&, QPushButton& cancel) { cancel.click(); }, false, InputBoxResult::Cancel,
         std::nullopt},
        {"close box", "old", false, true, [](QDialog& box, QLineEdit&, QPushButton&, QPushButton&) { box.close(); },
         false, InputBoxResult::Cancel, "old"},
        {"Escape with Cancel disabled", "old", true, true,
         [](QDialog&, QLineEdit& edit, QPushButton&, QPushButton& cancel) {
             EXPECT_FALSE(cancel.isEnabled());
             QTest::keyClick(&edit, Qt::Key_Escape);
         },
         false, InputBoxResult::None, std::nullopt},
        {"OK without a result record", nullptr, false, false,
         [](QDialog&, QLineEdit&, QPushButton& ok, QPushButton&) { ok.click(); }, false, InputBoxResult::None,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedUi ui;
        answerInputBox(ui, c.act);
        InputBoxOptions options;
        options.cancelText = c.cancelText;
        options.noCancel = c.noCancel;
        InputBoxResult result;
        // Both members are overwritten when the box opens, so the stale 99 and "stale" must never
        // show through.
        result.code = 99;   // a stale result is cleared when the box opens
        result.text = "stale";
        // OpenInputBox returns false for every case here, even OK with no result record; text is
        // empty (nullopt) unless a cancel text is given.
        EXPECT_EQ(InputBoxDlg::OpenInputBox(c.withResult ? &result : nullptr, &options, "typed"), c.returned);
        if (c.withResult) {
            EXPECT_EQ(result.code, c.code);
            EXPECT_EQ(result.text, c.text);
        }
    }
}

TEST(InputBox, BadLengthsAreRefusedWithTheirConsoleLineAndNoBox)
{
    struct Case {
        int32_t minLength, maxLength;
        const char* line;
    };
    // Minimum at or above maximum, maximum at most 0, and a negative minimum each print their own
    // line; {-5, 0} prints the maximum line, not the minimum one.
    const Case cases[] = {
        {5, 5, "ERROR: InputBoxDlg::OpenInputBox() - Minimum length is greater than (or equal to) maximum length!\r\n"},
        {9, 3, "ERROR: InputBoxDlg::OpenInputBox() - Minimum length is greater than (or equal to) maximum length!\r\n"},
        {-5, 0, "ERROR: InputBoxDlg::OpenInputBox() - Maximum length is less than or equal to 0!\r\n"},
        {-1, 10, "ERROR: InputBoxDlg::OpenInputBox() - Minimum length is less than 0!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // This ScriptedUi has no answers, so any box that opens makes the test fail.
        ScriptedUi none;   // a box shown would fail the test
        InputBoxOptions options;
        options.minLength = c.minLength;
        options.maxLength = c.maxLength;
        InputBoxResult result;
        result.code = 3;
        // Captures the console output so the exact error line can be compared.
        tolva::console::Capture cap;
        EXPECT_FALSE(InputBoxDlg::OpenInputBox(&result, &options, "x"));
        EXPECT_EQ(cap.text(), c.line);
        EXPECT_EQ(result.code, 3);   // nothing was asked, nothing was touched
    }
}

TEST(InputBox, LeavesTheOtherWindowsUsableWhileOpen)
{
    // The real prompt layer: while the box waits, no window is modal and another window
    // takes input.
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    bool checked = false;
    // The zero-delay timer runs once OpenInputBox starts waiting and the event loop runs; it finds
    // the visible top-level box by its name "id177".
    QTimer::singleShot(0, [&] {
        QDialog* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "id177" && w->isVisible())
                box = qobject_cast<QDialog*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(other.isEnabled());
        QTest::keyClicks(otherEdit, "free");
        EXPECT_EQ(otherEdit->text(), "free");
        child<QLineEdit>(*box, 1163)->setText("done");
        child<QPushButton>(*box, 1235)->click();
        checked = true;
    });
    InputBoxResult result;
    // Null options and a null default text are both accepted; the result comes from the timer's
    // "done".
    EXPECT_TRUE(InputBoxDlg::OpenInputBox(&result, nullptr, nullptr));
    EXPECT_TRUE(checked);
    EXPECT_EQ(result.text, "done");
}
