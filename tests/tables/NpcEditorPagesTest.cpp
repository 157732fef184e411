// The NPC editor's pages on their own: what each stores and loads, the bits without a box,
// and scrolling by wheel, scroll bar and dragging.
#include "tables/NpcEditorPages.h"

#include "mapedit/DlgEntPropertyEditor.h"

#include "tests/support/ScriptedUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tolva::tables;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Finds a child by the object name \"id\" followed by the number; null when there is none.
template <class T> T* control(QWidget& w, int id) { return w.findChild<T*>(QStringLiteral("id%1").arg(id)); }

// Each page is 320 wide; OnInitDialog builds the controls, then updateBar sets the scroll range
// from the content height minus this height.
template <class Page> std::unique_ptr<Page> makePage(int height = 120)
{
    auto page = std::make_unique<Page>();
    page->resize(320, height);
    page->OnInitDialog();
    page->updateBar();   // as the size message after the content is known
    return page;
}

// Sends one vertical wheel message with the given angle delta, where 120 is one notch, straight to
// the page.
void wheel(QWidget& w, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
}
} // namespace

TEST(NpcEditorPages, NodePagesHaveOneBoxPerVariableAndKeepBitsWithoutABox)
{
    const struct {
        bool transmit;
        int firstId;
        size_t rows;
        int height;
    } cases[] = {{false, 1248, 28, 493}, {true, 1400, 36, 621}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transmit ? "transmit" : "dirty");
        std::unique_ptr<NpcEditorTabBase> page;
        if (c.transmit)
            page = makePage<Tab_TransmitNodes>();
        else
            page = makePage<Tab_DirtyFlags>();
        EXPECT_EQ(page->contentHeight(), c.height);
        ASSERT_NE(control<QCheckBox>(*page, c.firstId + int(c.rows) - 1), nullptr);
        EXPECT_EQ(control<QCheckBox>(*page, c.firstId + int(c.rows)), nullptr);
        EXPECT_EQ(control<QCheckBox>(*page, c.firstId + 2)->text(),
                  QString::fromLatin1(c.transmit ? g_TransmitNodeVariables[2].name : g_DirtyNodeVariables[2].name));

        QVMOD_NPC_STRUCT r;
        // Bit 63 and bit rows, 28 or 36, have no box and must survive a store; with high | 0x5
        // loaded, unchecking bit 0 and checking bit 1 stores high | 0x6.
        const uint64_t high = 1ull << 63 | 1ull << c.rows;
        (c.transmit ? r.transmitNodes : r.dirtyNodes) = high | 0x5;
        r.acts.resize(2);
        (c.transmit ? r.acts[1].transmitNodes : r.acts[1].dirtyNodes) = high | 0x2;
        // Act -1 means the record's own masks rather than an act's.
        page->LoadFromRecord(r, -1);
        EXPECT_TRUE(control<QCheckBox>(*page, c.firstId)->isChecked());
        EXPECT_FALSE(control<QCheckBox>(*page, c.firstId + 1)->isChecked());
        control<QCheckBox>(*page, c.firstId + 1)->setChecked(true);
        control<QCheckBox>(*page, c.firstId)->setChecked(false);
        page->StoreToRecord(r, -1);
        EXPECT_EQ(c.transmit ? r.transmitNodes : r.dirtyNodes, high | 0x6);
        // An act's masks are its own.
        page->LoadFromRecord(r, 1);
        EXPECT_TRUE(control<QCheckBox>(*page, c.firstId + 1)->isChecked());
        EXPECT_FALSE(control<QCheckBox>(*page, c.firstId + 2)->isChecked());
        control<QCheckBox>(*page, c.firstId + 2)->setChecked(true);
        page->StoreToRecord(r, 1);
        EXPECT_EQ(c.transmit ? r.acts[1].transmitNodes : r.acts[1].dirtyNodes, high | 0x6);
        // acts[0] stays 0 and the record's mask keeps high | 0x6.
        EXPECT_EQ(c.transmit ? r.acts[0].transmitNodes : r.acts[0].dirtyNodes, 0u);
        EXPECT_EQ(c.transmit ? r.transmitNodes : r.dirtyNodes, high | 0x6);
        // An act that does not exist is never written.
        page->StoreToRecord(r, 5);
        EXPECT_EQ(r.acts.size(), 2u);
    }
}

TEST(NpcEditorPages, FlagsPageKeepsBitsWithoutABoxAndShowsTheFoldedBits)
{
    auto page = makePage<Tab_NpcFlags>();
    EXPECT_EQ(control<QCheckBox>(*page, 1200)->text(), QStringLiteral("Render Above Map"));
    EXPECT_EQ(control<QCheckBox>(*page, 1198)->text(), QStringLiteral("Build Special Update"));
    const struct {
        const char* what;
        uint32_t flags;
        bool useNew, canBreak;
        bool newBox, breakBox;
    } cases[] = {
        {"booleans set, bits clear", 0, true, true, true, true},
        {"bits set, booleans clear", NPC_FLAG_USE_NEW_COLLISION | NPC_FLAG_CAN_BREAK_TILE3F, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVMOD_NPC_STRUCT r;
        // Bits 0x100000 to 0x400000 and 0xFE000000 have no box and must survive the store;
        // NPC_FLAG_SOLID is set so box 1102 can show it.
        r.flags = c.flags | 0x100000u | 0x200000u | 0x400000u | 0xFE000000u | NPC_FLAG_SOLID;
        r.useNewCollision = c.useNew;
        r.canBreakTile3F = c.canBreak;
        page->LoadFromRecord(r, -1);
        // Boxes 1116 and 1114 follow the booleans useNewCollision and canBreakTile3F, not the
        // bits: in the second case the bits are set but both boxes stay clear.
        EXPECT_EQ(control<QCheckBox>(*page, 1116)->isChecked(), c.newBox);
        EXPECT_EQ(control<QCheckBox>(*page, 1114)->isChecked(), c.breakBox);
        EXPECT_TRUE(control<QCheckBox>(*page, 1102)->isChecked());
        control<QCheckBox>(*page, 1102)->setChecked(false);
        control<QCheckBox>(*page, 1199)->setChecked(true);
        page->StoreToRecord(r, -1);
        // On store the two bits are rewritten from the boxes and the booleans are set to match
        // them; unchecking 1102 drops NPC_FLAG_SOLID, and checking 1199 adds
        // NPC_FLAG_DONT_DELETE_WHEN_CLIENT.
        const uint32_t folded = (c.newBox ? NPC_FLAG_USE_NEW_COLLISION : 0u) | (c.breakBox ? NPC_FLAG_CAN_BREAK_TILE3F : 0u);
        EXPECT_EQ(r.flags, 0x100000u | 0x200000u | 0x400000u | 0xFE000000u | NPC_FLAG_DONT_DELETE_WHEN_CLIENT | folded);
        EXPECT_EQ(r.useNewCollision, c.newBox);
        EXPECT_EQ(r.canBreakTile3F, c.breakBox);
    }
}

TEST(NpcEditorPages, InfoPageCutsTextsToTheirFieldsAndKeepsProperties)
{
    auto page = makePage<Tab_NpcInfo>();
    QVMOD_NPC_STRUCT r;
    NpcDefaultProperty p{};
    std::strcpy(p.name, "hp");
    std::strcpy(p.value, "9");
    r.defaultProperties = {p};
    std::strcpy(r.option4, "four");
    page->LoadFromRecord(r, -1);
    EXPECT_EQ(control<QLineEdit>(*page, 1141)->text(), QStringLiteral("four"));
    // Each field takes at most length characters: category 63, option4 255, shortName1 7; typing
    // five more over a full selection stops at the limit.
    const struct { int id; int length; } fields[] = {{1360, 63}, {1136, 255}, {1137, 255}, {1140, 255}, {1141, 255},
                                                     {1138, 7}, {1139, 7}};
    for (const auto& f : fields) {
        QLineEdit* edit = control<QLineEdit>(*page, f.id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString(f.length + 5, QLatin1Char('w')));
        EXPECT_EQ(edit->text().size(), f.length) << f.id;
    }
    QVMOD_NPC_STRUCT out;
    // The info page ignores the act index, so 3 stores the same as -1.
    page->StoreToRecord(out, 3);   // the act does not matter
    EXPECT_EQ(std::strlen(out.category), 63u);
    EXPECT_EQ(std::strlen(out.option4), 255u);
    EXPECT_EQ(std::strlen(out.shortName1), 7u);
    // Properties loaded from r pass through the page unchanged into out.
    EXPECT_EQ(out.defaultProperties, r.defaultProperties);
}

TEST(NpcEditorPages, DefaultPropertiesReplaceThePagesCopyOnlyWhenAccepted)
{
    auto page = makePage<Tab_NpcInfo>();
    QVMOD_NPC_STRUCT r;
    NpcDefaultProperty a{}, b{}, twin{};
    std::strcpy(a.name, "speed");
    std::strcpy(a.value, "1");
    std::strcpy(b.name, "hp");
    std::strcpy(b.value, "9");
    // The same name in other letters: the dialog keeps one row, the later value.
    std::strcpy(twin.name, "SPEED");
    std::strcpy(twin.value, "2");
    r.defaultProperties = {a, b, twin};
    page->LoadFromRecord(r, -1);
    int accepted = 0;
    // Counts propertiesAccepted signals, so the test can check that Cancel emits none and OK emits
    // one.
    QObject::connect(page.get(), &Tab_NpcInfo::propertiesAccepted, [&] { ++accepted; });
    auto* button = page->findChild<QPushButton*>(QStringLiteral("id1203"));
    ASSERT_NE(button, nullptr);
    std::vector<std::pair<std::string, std::string>> shown;
    // Copies the dialog's rows into shown and returns the dialog, so the caller can add a row
    // before accepting.
    auto readRows = [&](QDialog& d) {
        auto& dialog = dynamic_cast<DlgEntPropertyEditor&>(d);
        shown.clear();
        for (int i = 0; i < dialog.rowCount(); ++i)
            shown.emplace_back(dialog.row(i).name, dialog.row(i).value);
        return &dialog;
    };
    {
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            readRows(d);
            return int(QDialog::Rejected);
        });
        button->click();
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"speed", "2"}, {"hp", "9"}};
    // The twin name collapses to one row: the earlier name, speed, with the later value, 2.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(page->properties(), r.defaultProperties);   // Cancel changes nothing
    EXPECT_EQ(accepted, 0);
    {
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            // Accepting after adding range=40 leaves three properties in the order speed, hp,
            // range, and fires the signal once.
            readRows(d)->AddProperty("range", "40");
            return int(QDialog::Accepted);
        });
        button->click();
    }
    ASSERT_EQ(page->properties().size(), 3u);
    EXPECT_STREQ(page->properties()[0].name, "speed");
    EXPECT_STREQ(page->properties()[0].value, "2");
    EXPECT_STREQ(page->properties()[2].name, "range");
    EXPECT_STREQ(page->properties()[2].value, "40");
    EXPECT_EQ(accepted, 1);
    QVMOD_NPC_STRUCT out;
    page->StoreToRecord(out, -1);
    EXPECT_EQ(out.defaultProperties, page->properties());
}

TEST(NpcEditorPages, WheelScrollsOneLinePerMessageWithinTheRange)
{
    auto page = makePage<Tab_TransmitNodes>(121);
    // range 500: line 25.
    const int range = 621 - 121;
    EXPECT_EQ(page->scrollBar()->maximum(), range);
    const struct { int delta; int expected; } steps[] = {
        {120, 0}, {-120, 25}, {-360, 50}, {120, 25}, {-1, 50},
    };
    for (const auto& s : steps) {
        wheel(*page, s.delta);
        EXPECT_EQ(page->scrollPosition(), s.expected) << s.delta;
        EXPECT_EQ(page->scrollBar()->value(), s.expected);
        EXPECT_EQ(page->content()->y(), -s.expected);
    }
    // Forty lines of 25 would pass 1000, but the position stops at the range, 500.
    for (int i = 0; i < 40; ++i)
        wheel(*page, -120);
    EXPECT_EQ(page->scrollPosition(), range);
}

TEST(NpcEditorPages, PagingOnTheScrollBarMovesATenthOfTheRange)
{
    auto page = makePage<Tab_TransmitNodes>(121);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QScrollBar* bar = page->scrollBar();
    // range 500: a page is 50, whatever the client height the thumb stands for.
    auto clickIn = [&](QStyle::SubControl part) {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, bar->mapTo(page.get(), r.center()));
    };
    const struct { QStyle::SubControl part; int expected; } steps[] = {
        {QStyle::SC_ScrollBarAddPage, 50}, {QStyle::SC_ScrollBarAddPage, 100}, {QStyle::SC_ScrollBarSubPage, 50},
        {QStyle::SC_ScrollBarSubPage, 0},
    };
    for (const auto& s : steps) {
        clickIn(s.part);
        EXPECT_EQ(page->scrollPosition(), s.expected);
        EXPECT_EQ(bar->value(), s.expected);
        EXPECT_EQ(page->content()->y(), -s.expected);
    }
    // Near the end a page stops at the range.
    bar->setValue(480);
    clickIn(QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(page->scrollPosition(), 500);
}

TEST(NpcEditorPages, ScrollBarAndDraggingMoveTheContent)
{
    auto page = makePage<Tab_DirtyFlags>(100);
    page->show();
    // Setting the bar moves the content up by the same amount.
    page->scrollBar()->setValue(120);
    EXPECT_EQ(page->scrollPosition(), 120);
    EXPECT_EQ(page->content()->y(), -120);
    // Dragging the background up by 30 dots scrolls down by 30; past the top stops at 0.
    QTest::mousePress(page->content(), Qt::LeftButton, {}, QPoint(250, 20));
    QTest::mouseMove(page->content(), QPoint(250, -10));
    EXPECT_EQ(page->scrollPosition(), 150);
    QTest::mouseMove(page->content(), QPoint(250, 400));
    EXPECT_EQ(page->scrollPosition(), 0);
    QTest::mouseRelease(page->content(), Qt::LeftButton, {}, QPoint(250, 400));
    // After the release, moving the mouse no longer scrolls.
    QTest::mouseMove(page->content(), QPoint(250, 100));
    EXPECT_EQ(page->scrollPosition(), 0);
    // A press on a check box toggles it and starts no drag.
    QCheckBox* box = control<QCheckBox>(*page, 1248);
    // The click toggles the box; the later move to -60 does not scroll, so the press on the box
    // started no drag.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(box->isChecked());
    QTest::mouseMove(page->content(), QPoint(250, -60));
    EXPECT_EQ(page->scrollPosition(), 0);
}

TEST(NpcEditorPages, APageThatFitsDoesNotScroll)
{
    // A height of 800 exceeds the 493 of content, so the bar is disabled and the wheel leaves the
    // position at 0.
    auto page = makePage<Tab_DirtyFlags>(800);
    EXPECT_FALSE(page->scrollBar()->isEnabled());
    wheel(*page, -120);
    EXPECT_EQ(page->scrollPosition(), 0);
}
