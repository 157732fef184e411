#include "tests/support/WindowLayout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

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
