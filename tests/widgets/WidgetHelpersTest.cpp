/*
 * Tests two widget helpers: a line edit for event numbers, which shows "# " and four digits unless
 * it has focus, and tooltips attached to a dialog control found by its "id" number.
 */
#include "widgets/WidgetHelpers.h"
#include "platform/console.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tolva::widgets;

TEST(EventNumberBox, ShowsThePlainNumberOnlyWhileFocused)
{
    // Captures console output so the test prints nothing.
    tolva::console::Capture quiet;
    QLineEdit box;
    box.setText("42");
    MakeEventNumberBox(&box);
    EXPECT_EQ(box.text(), "# 0042");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&box, &in);
    EXPECT_EQ(box.text(), "42");
    box.setText("123456");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&box, &out);
    // 123456 is cut to 9999 when focus leaves, and ParseEventNumber reads that value back.
    EXPECT_EQ(box.text(), "# 9999");
    EXPECT_EQ(ParseEventNumber(&box), 9999);
}

TEST(ToolTips, AttachToControlsByTheirId)
{
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("id1042");
    EXPECT_EQ(CreateToolTip(1042, &dialog, "Map file name"), edit);
    EXPECT_EQ(edit->toolTip(), "Map file name");
    // An unknown id or a null dialog gives null, and attaching to a null control gives false.
    EXPECT_EQ(CreateToolTip(9999, &dialog, "x"), nullptr);
    EXPECT_EQ(CreateToolTip(1042, nullptr, "x"), nullptr);
    EXPECT_FALSE(AttachToolTip(nullptr, "x"));
}
