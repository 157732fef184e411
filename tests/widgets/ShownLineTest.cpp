// The shown line of a list box: the highlighted one, reported as it moves, whatever moves it,
// never the line just left.
#include "widgets/DragReorderListBox.h"
#include "widgets/ShownLine.h"
#include "tests/support/WindowInput.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tolva::widgets;

namespace {

struct Report {
    int line;          // what the handler was given
    int selected;      // its selected line then, -1 for none
};

class ShownLineTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        top.resize(300, 300);
        // Both kinds of list the windows use: the plain one and the one that reorders.
        list = GetParam() ? new CDragReorderListBox(&top) : new QListWidget(&top);
        list->setGeometry(20, 20, 200, 200);
        for (int i = 0; i < 6; ++i)
            list->addItem(QStringLiteral("line %1").arg(i));
        list->setCurrentRow(0);
        shownline::follow(list, &top, [this](int line) {
            const auto selected = list->selectedItems();
            reports.push_back({line, selected.isEmpty() ? -1 : list->row(selected.first())});
        });
        ASSERT_TRUE(windowinput::showWindowOf(&top));
        list->setFocus();
    }

    QWidget top;
    QListWidget* list = nullptr;
    std::vector<Report> reports;
};

TEST_P(ShownLineTest, EveryMoveReportsTheLinesHighlightedInTurn)
{
    using windowinput::LineStep;
    struct Case {
        const char* how;
        std::function<void(QListWidget*)> act;
        std::vector<int> lines;   // reported in turn; the last one is shown afterwards
    };
    const Case cases[] = {
        {"click below", [](QListWidget* l) { windowinput::clickLine(l, 4); }, {4}},
        {"click above", [](QListWidget* l) { windowinput::clickLine(l, 1); }, {1}},
        {"drag down from the line shown", [](QListWidget* l) { windowinput::reachLine(l, {LineStep::Drag, 3, 1}); }, {2, 3}},
        {"drag up from another line", [](QListWidget* l) { windowinput::reachLine(l, {LineStep::Drag, 0, 5}); }, {5, 4, 3, 2, 1, 0}},
        {"right click", [](QListWidget* l) { windowinput::clickLine(l, 2, Qt::RightButton); }, {2}},
        {"arrow down", [](QListWidget* l) { QTest::keyClick(l, Qt::Key_Down); }, {3}},
        {"End", [](QListWidget* l) { QTest::keyClick(l, Qt::Key_End); }, {5}},
        {"Ctrl and a click on the selected line",
         [](QListWidget* l) { windowinput::clickLine(l, 5, Qt::LeftButton, Qt::ControlModifier); }, {-1}},
        {"click after nothing was selected", [](QListWidget* l) { windowinput::clickLine(l, 2); }, {2}},
        {"code", [](QListWidget* l) { l->setCurrentRow(4); }, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        reports.clear();
        c.act(list);
        EXPECT_EQ(shownline::of(*list), c.lines.back());
        std::vector<int> lines;
        for (const Report& r : reports) {
            lines.push_back(r.line);
            // What the handler was told is what it sees highlighted.
            EXPECT_EQ(r.selected, r.line);
        }
        EXPECT_EQ(lines, c.lines);
    }
    // A click on the line shown already, and a blocked list, report nothing.
    reports.clear();
    windowinput::clickLine(list, 4);
    list->blockSignals(true);
    list->setCurrentRow(1);
    list->blockSignals(false);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(shownline::of(*list), 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, ShownLineTest, ::testing::Bool());

} // namespace
