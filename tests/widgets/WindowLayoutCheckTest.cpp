#include "tests/support/WindowLayout.h"
#include "widgets/NumberField.h"
#include "widgets/WidestText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tolva::widgets;

using tolva::testing::LayoutFaults;

namespace {
// Whether one of the faults names the control and says what.
bool reported(const QStringList& faults, const QString& control, const QString& what)
{
    for (const QString& f : faults)
        if (f.startsWith(control + QLatin1Char(' ')) && f.contains(what))
            return true;
    return false;
}
} // namespace

// The layout check sees the faults a person sees: squashed, cut, overlapping and stray
// controls; a group box around its controls is no fault.
TEST(WindowLayoutCheck, FindsSquashedCutOverlappingAndStrayControls)
{
    QWidget window;
    window.resize(300, 200);
    auto* group = new QGroupBox(QStringLiteral("Group"), &window);
    group->setGeometry(5, 5, 150, 80);
    auto* framed = new QPushButton(QStringLiteral("Framed"), &window);
    framed->setObjectName("framed");
    framed->setGeometry(15, 25, 100, 26);
    auto* cut = new QLabel(QStringLiteral("A label far too long for its place"), &window);
    cut->setObjectName("cut");
    cut->setGeometry(160, 5, 40, 20);
    auto* flat = new QPushButton(QStringLiteral("Show Tileset"), &window);
    flat->setObjectName("flat");
    flat->setGeometry(160, 40, 120, 1);
    auto* a = new QCheckBox(QStringLiteral("Draw"), &window);
    a->setObjectName("a");
    a->setGeometry(10, 120, 80, 20);
    auto* b = new QCheckBox(QStringLiteral("Fill"), &window);
    b->setObjectName("b");
    b->setGeometry(50, 125, 80, 20);
    auto* stray = new QPushButton(QStringLiteral("Stray"), &window);
    stray->setObjectName("stray");
    stray->setGeometry(260, 170, 80, 26);
    window.show();

    const QStringList faults = LayoutFaults(window);
    EXPECT_TRUE(reported(faults, "cut", "text cut")) << faults.join('\n').toStdString();
    EXPECT_TRUE(reported(faults, "flat", "smaller than its minimum"));
    EXPECT_TRUE(reported(faults, "flat", "text cut"));
    EXPECT_TRUE(reported(faults, "a", "overlaps b"));
    EXPECT_TRUE(reported(faults, "stray", "outside its parent"));
    EXPECT_FALSE(reported(faults, "framed", ""));
    EXPECT_FALSE(reported(faults, "(no name)", "overlaps framed"));

    // A control that is deliberately left out is not looked at.
    const QStringList fewer = LayoutFaults(window, [](const QWidget& w) { return w.objectName() == "stray"; });
    EXPECT_FALSE(reported(fewer, "stray", ""));
    EXPECT_EQ(fewer.size(), faults.size() - 1);
}

// Texts that change are measured at their widest: a drop-down by its longest item (not the
// one it shows now), a label of changing values by the widest value it declares. A control
// given room for its widest text passes.
TEST(WindowLayoutCheck, MeasuresChangingTextsAtTheirWidest)
{
    QWidget window;
    window.resize(400, 200);
    auto* shortShown = new QComboBox(&window);
    shortShown->setObjectName("shortShown");
    shortShown->addItems({QStringLiteral("1 - A"), QStringLiteral("12 - Base Heart Capsule of the far hills")});
    shortShown->setCurrentIndex(0);
    shortShown->setGeometry(5, 5, 120, 26);
    auto* value = new QLabel(QStringLiteral("Green: 2"), &window);
    value->setObjectName("value");
    value->setProperty(kWidestTextProperty, QStringLiteral("Green: 255 of a much wider value"));
    value->setGeometry(5, 40, 120, 20);
    auto* roomy = new QComboBox(&window);
    roomy->setObjectName("roomy");
    roomy->addItems({QStringLiteral("1 - A"), QStringLiteral("12 - Base Heart Capsule")});
    roomy->setGeometry(5, 70, WidthForWidest(roomy, {roomy->itemText(0), roomy->itemText(1)}), 26);
    auto* roomyLabel = new QLabel(QStringLiteral("Red: 0"), &window);
    roomyLabel->setObjectName("roomyLabel");
    KeepRoomForWidest(roomyLabel, {QStringLiteral("Red: 0"), QStringLiteral("Red: 255")});
    roomyLabel->setGeometry(5, 100, roomyLabel->minimumWidth(), 20);
    window.show();

    const QStringList faults = LayoutFaults(window);
    EXPECT_TRUE(reported(faults, "shortShown", "text cut")) << faults.join('\n').toStdString();
    EXPECT_TRUE(reported(faults, "value", "text cut"));
    EXPECT_FALSE(reported(faults, "roomy", ""));
    EXPECT_FALSE(reported(faults, "roomyLabel", ""));
    EXPECT_EQ(roomyLabel->property(kWidestTextProperty).toString(), QStringLiteral("Red: 255"));
}

// A number field too narrow for the widest number of its range scrolls its text, showing
// 2000000000 as "00000000": the check reports it, measured with the widest number; a field
// given room for it is no fault.
TEST(WindowLayoutCheck, FindsNumberFieldsTooNarrowForTheirWidestNumber)
{
    QWidget window;
    window.resize(400, 100);
    auto* narrow = new QLineEdit(&window);
    narrow->setObjectName("narrow");
    SetNumberRange<int32_t>(narrow);
    narrow->setText(QStringLiteral("1"));
    narrow->setFixedWidth(60);
    narrow->move(5, 5);
    auto* roomy = new QLineEdit(&window);
    roomy->setObjectName("roomy");
    SetNumberRange<int32_t>(roomy);
    roomy->move(5, 40);
    roomy->resize(roomy->minimumWidth(), roomy->sizeHint().height());
    auto* plain = new QLineEdit(&window);   // no range: a text field, not measured here
    plain->setObjectName("plain");
    plain->setGeometry(200, 5, 20, 24);
    window.show();
    const QStringList faults = LayoutFaults(window);
    EXPECT_TRUE(reported(faults, QStringLiteral("narrow"), QStringLiteral("text cut"))) << faults.join('\n').toStdString();
    EXPECT_FALSE(reported(faults, QStringLiteral("roomy"), QStringLiteral("text cut"))) << faults.join('\n').toStdString();
    EXPECT_FALSE(reported(faults, QStringLiteral("plain"), QStringLiteral("text cut")));
}
