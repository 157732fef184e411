#include "tests/support/QtMessageCheck.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// A layout Qt refuses is reported as a failure of the test that caused it.
TEST(QtMessageCheck, ARefusedLayoutFailsTheTest)
{
    const tolva::testing::QuietQtMessages quiet;   // provoked on purpose: kept out of the log
    EXPECT_NONFATAL_FAILURE(
        {
            QWidget widget;
            new QVBoxLayout(&widget);
            new QVBoxLayout(&widget);
        },
        "QLayout: Attempting to add QLayout");
    EXPECT_NONFATAL_FAILURE(qWarning("QObject::connect: No such signal"), "No such signal");
}

TEST(QtMessageCheck, OnlyTheNamedPlatformMessagesAreLetThrough)
{
    EXPECT_TRUE(tolva::testing::IsAllowedQtWarning("This plugin does not support propagateSizeHints()"));
    EXPECT_FALSE(tolva::testing::IsAllowedQtWarning("QWidget::setLayout: Attempting to set QLayout"));
    EXPECT_FALSE(tolva::testing::IsAllowedQtWarning("QObject::connect: No such signal"));
}
