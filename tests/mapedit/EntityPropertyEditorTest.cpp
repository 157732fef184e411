// The entity property editor: rows added, merged by name, moved, removed, made new and
// loaded from an NPC type's defaults; the row layout, the pixel scrolling and the change
// flag, as real widgets offscreen.
#include "mapedit/DlgEntPropertyEditor.h"
#include "model/EditorMod.h"
#include "tests/support/WindowInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
std::vector<std::string> names(const DlgEntPropertyEditor& e)
{
    std::vector<std::string> out;
    for (int i = 0; i < e.rowCount(); ++i)
        out.emplace_back(e.row(i).name);
    return out;
}

QPushButton* button(QWidget* w, int id) { return w->findChild<QPushButton*>(QStringLiteral("id%1").arg(id)); }

class EntityPropertyEditorTest : public ::testing::Test {
protected:
    void SetUp() override { saved = g_OpenMod.config.npcs; }
    void TearDown() override { g_OpenMod.config.npcs = saved; }
    std::vector<QVMOD_NPC_STRUCT> saved;
};

TEST_F(EntityPropertyEditorTest, FilledRowsOpenUnchangedUnlessANameRepeats)
{
    DlgEntPropertyEditor e;
    e.AddProperty("speed", "3");
    e.AddProperty("colour", "red");
    e.show();
    ASSERT_EQ(e.rowCount(), 2);
    EXPECT_EQ(e.rowWindow(1)->m_Value->text(), "red");
    button(&e, 1)->click();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_FALSE(e.changed());
    EXPECT_EQ(names(e), (std::vector<std::string>{"speed", "colour"}));

    DlgEntPropertyEditor twice;
    twice.AddProperty("speed", "3");
    twice.AddProperty("SPEED", "4");
    EXPECT_TRUE(twice.changed());
    ASSERT_EQ(twice.rowCount(), 1);
    EXPECT_STREQ(twice.row(0).name, "speed");
    EXPECT_STREQ(twice.row(0).value, "4");
}

TEST_F(EntityPropertyEditorTest, NewPropertyTakesTheFirstFreeNumber)
{
    DlgEntPropertyEditor e;
    e.AddProperty("NEW_PROPERTY_0", "");
    e.AddProperty("new_property_1", "");
    e.AddProperty("NEW_PROPERTY_3", "");
    e.show();
    button(&e, 3)->click();
    EXPECT_TRUE(e.changed());
    EXPECT_EQ(names(e), (std::vector<std::string>{"NEW_PROPERTY_0", "new_property_1", "NEW_PROPERTY_3",
                                                  "NEW_PROPERTY_2"}));
    EXPECT_NE(e.rowWindow(3), nullptr);
    EXPECT_TRUE(e.rowWindow(3)->isVisible());
}

TEST_F(EntityPropertyEditorTest, RowButtonsMoveAndDeleteByName)
{
    DlgEntPropertyEditor e;
    for (const char* n : {"a", "b", "c"})
        e.AddProperty(n, "");
    e.show();
    const struct { const char* step; int row; int button; std::vector<std::string> after; } steps[] = {
        {"down on a", 0, 1122, {"b", "a", "c"}},
        {"up on c", 2, 1123, {"b", "c", "a"}},
        {"delete c", 1, 1124, {"b", "a"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        button(e.rowWindow(s.row), s.button)->click();
        EXPECT_EQ(names(e), s.after);
    }
    EXPECT_TRUE(e.changed());
    // The first row cannot go up, the last cannot go down.
    EXPECT_FALSE(e.rowWindow(0)->m_Up->isEnabled());
    EXPECT_TRUE(e.rowWindow(0)->m_Down->isEnabled());
    EXPECT_TRUE(e.rowWindow(1)->m_Up->isEnabled());
    EXPECT_FALSE(e.rowWindow(1)->m_Down->isEnabled());
    e.RemoveProperty("b");
    EXPECT_FALSE(e.rowWindow(0)->m_Up->isEnabled());
    EXPECT_FALSE(e.rowWindow(0)->m_Down->isEnabled());
}

TEST_F(EntityPropertyEditorTest, NamesDifferingOnlyInCaseActOnTheFirst)
{
    DlgEntPropertyEditor e;
    e.AddProperty("x", "1");
    e.AddProperty("other", "2");
    e.show();
    // Renaming the second row to "X" makes two rows of one name.
    e.rowWindow(1)->m_Name->setText("X");
    button(e.rowWindow(1), 1124)->click();
    EXPECT_EQ(names(e), (std::vector<std::string>{"X"}));
    EXPECT_STREQ(e.row(0).value, "2");
}

TEST_F(EntityPropertyEditorTest, DefaultValuesLoadTheTypesProperties)
{
    g_OpenMod.config.npcs.assign(2, QVMOD_NPC_STRUCT{});
    auto add = [](int type, const char* n, const char* v) {
        NpcDefaultProperty p;
        std::strcpy(p.name, n);
        std::strcpy(p.value, v);
        g_OpenMod.config.npcs[size_t(type)].defaultProperties.push_back(p);
    };
    add(1, "hp", "10");
    add(1, "mode", "a");
    add(1, "HP", "20");
    const struct { int type; std::vector<std::string> rows; const char* firstValue; } cases[] = {
        {-1, {"old"}, "v"}, {2, {"old"}, "v"}, {0, {}, nullptr}, {1, {"hp", "mode"}, "20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        DlgEntPropertyEditor e;
        e.AddProperty("old", "v");
        e.SetNpcType(c.type);
        e.show();
        button(&e, 4)->click();
        EXPECT_EQ(names(e), c.rows);
        if (c.firstValue) {
            EXPECT_STREQ(e.row(0).value, c.firstValue);
        }
    }
}

TEST_F(EntityPropertyEditorTest, TextsAreBoundedToWhatTheFilesStore)
{
    const std::string long300(300, 'n'), long255(255, 'v');
    DlgEntPropertyEditor e;
    e.AddProperty(long300, long255);
    EXPECT_EQ(std::strlen(e.row(0).name), 255u);
    EXPECT_EQ(std::strlen(e.row(0).value), 255u);
    e.show();
    // Opening keeps the text read from a file whole and unchanged.
    EXPECT_EQ(std::strlen(e.row(0).value), 255u);
    EXPECT_FALSE(e.changed());
    QLineEdit* value = e.rowWindow(0)->m_Value;
    value->clear();
    QTest::keyClicks(value, QString(260, 'k'));
    EXPECT_EQ(std::string(e.row(0).value), std::string(254, 'k'));
    EXPECT_TRUE(e.changed());

    char small[4];
    const struct { const char* source; const char* copied; } cases[] = {{"ab", "ab"}, {"abc", "ab"}, {"abcd", "ab"}};
    for (const auto& c : cases) {
        CopyTruncated(small, c.source, 3);
        EXPECT_STREQ(small, c.copied);
    }
}

// What a row's field cannot keep of what is typed is left out and named by the box's note:
// never a '?' in the row, never a tail cut without a word.
TEST_F(EntityPropertyEditorTest, WhatARowFieldCannotKeepIsLeftOutAndSaid)
{
    const QString japanese = QString::fromUtf8("\u65e5\u672c");
    const QString n252(252, u'N');
    const struct Case {
        const char* what;
        QString typed;
        std::string stored;   // the row's bytes
        const char* said;     // after the field's name, or nothing
    } cases[] = {
        {"Japanese", QStringLiteral("Gun") + japanese, "Gun", ": left out \"\u65e5\u672c\": not Windows-1252."},
        {"a plain text", QStringLiteral("Gun"), "Gun", nullptr},
        {"Windows-1252 beyond ASCII", QString::fromUtf8("Caf\u00e9 \u20ac"), "Caf\xe9 \x80", nullptr},
        {"past 254 characters", n252 + QStringLiteral("Gun!"), std::string(252, 'N') + "Gu",
         ": left out \"n!\": past 254 characters."},
        {"the next key after Japanese", QStringLiteral("Gun") + japanese + QStringLiteral("s"), "Guns", nullptr},
    };
    DlgEntPropertyEditor e;
    e.AddProperty("speed", "3");
    ASSERT_TRUE(windowinput::showWindowOf(&e));
    QLabel* note = e.findChild<QLabel*>(QStringLiteral("property-note"));
    ASSERT_TRUE(note);
    for (const bool name : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name ? "name, " : "value, ") + c.what);
            QLineEdit* field = name ? e.rowWindow(0)->m_Name : e.rowWindow(0)->m_Value;
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Delete);
            windowinput::typeText(field, c.typed);
            EXPECT_EQ(std::string(name ? e.rowName(0) : e.rowValue(0)), c.stored);
            const QString said = c.said ? QString::fromLatin1(name ? "Name" : "Value") + QString::fromUtf8(c.said) : QString();
            EXPECT_EQ(note->text(), said);
            EXPECT_EQ(note->isVisible(), c.said != nullptr);
        }
    }
}

// A row window is handed from row to row as the list scrolls: a text read from a file,
// longer than a typed one may be, shows whole, unchanged and unreported in each window.
TEST_F(EntityPropertyEditorTest, AReusedRowWindowShowsAStoredTextWhole)
{
    DlgEntPropertyEditor e;
    for (int i = 0; i < 40; ++i) {
        std::string name = "p";   // appended, not "p" + ...: GCC 12 takes that insert for an overlap
        name += std::to_string(i);
        e.AddProperty(name, std::string(255, char('a' + i % 26)));
    }
    e.resize(500, 300);
    ASSERT_TRUE(windowinput::showWindowOf(&e));
    QLabel* note = e.findChild<QLabel*>(QStringLiteral("property-note"));
    QScrollBar* bar = e.scrollBar();
    const int windows = e.rowWindowCount();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const int top = bar->value() / 32;
        for (int i = top; i < top + 4; ++i) {
            ASSERT_NE(e.rowWindow(i), nullptr);
            EXPECT_EQ(e.rowWindow(i)->m_Value->text().toStdString(), std::string(255, char('a' + i % 26)));
            EXPECT_EQ(e.rowValue(i).size(), 255u);
        }
        EXPECT_TRUE(note->text().isEmpty());
        EXPECT_EQ(e.rowWindowCount(), windows);   // the same windows, now other rows'
        bar->setSliderPosition(bar->value() + 5 * 32);
        bar->triggerAction(QAbstractSlider::SliderMove);
    }
    EXPECT_FALSE(e.changed());
}

TEST_F(EntityPropertyEditorTest, RowsLayOutAndScrollByPixels)
{
    DlgEntPropertyEditor e;
    for (int i = 0; i < 12; ++i)
        e.AddProperty(std::string(1, 'p').append(std::to_string(i)), "");
    e.resize(500, 300);
    e.show();
    const QSize opened = e.size();
    EXPECT_EQ(e.minimumSize(), opened);
    const int w = e.rowArea()->width() - 4;
    DlgItemProperty* r = e.rowWindow(2);
    EXPECT_EQ(r->geometry(), QRect(0, 64, w, 32));
    EXPECT_EQ(r->m_Name->geometry(), QRect(3, 3, 119, 24));
    EXPECT_EQ(r->m_Delete->geometry(), QRect(w - 29, 3, 24, 24));
    EXPECT_EQ(r->m_Down->geometry(), QRect(w - 55, 3, 24, 24));
    EXPECT_EQ(r->m_Up->geometry(), QRect(w - 81, 3, 24, 24));
    EXPECT_EQ(r->m_Value->geometry(), QRect(124, 3, w - 81 - 4 - 124, 24));

    QScrollBar* bar = e.scrollBar();
    const int end = 13 * 32 - e.rowArea()->height();
    EXPECT_EQ(bar->maximum(), std::max(0, end));
    ASSERT_GT(end, 2);
    const struct { QAbstractSlider::SliderAction action; int position; } steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 1}, {QAbstractSlider::SliderSingleStepAdd, 2},
        {QAbstractSlider::SliderPageStepAdd, 2},   {QAbstractSlider::SliderSingleStepSub, 1},
        {QAbstractSlider::SliderToMaximum, end},   {QAbstractSlider::SliderSingleStepAdd, end},
        {QAbstractSlider::SliderToMinimum, 0},     {QAbstractSlider::SliderSingleStepSub, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.position);
        bar->triggerAction(s.action);
        EXPECT_EQ(bar->value(), s.position);
        // The row at the frame's top sits where the position puts it.
        const int top = s.position / 32;
        ASSERT_NE(e.rowWindow(top), nullptr);
        EXPECT_EQ(e.rowWindow(top)->y(), top * 32 - s.position);
    }
}

// A list of 200,000 rows (an entity of a property file at its limit holds millions): the box
// has windows for the rows within its frame only, and a row scrolled to takes one that
// shows and edits it. Names are found by an index, not row by row.
TEST_F(EntityPropertyEditorTest, ManyRowsHaveWindowsOnlyWithinTheFrame)
{
    constexpr int kRows = 200000;
    DlgEntPropertyEditor e;
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < kRows; ++i)
        e.AddProperty("p" + std::to_string(i), std::to_string(i));
#pragma GCC diagnostic pop
    e.AddProperty("P7", "seven");   // case ignored: the row of p7 takes the value
    EXPECT_TRUE(e.changed());
    ASSERT_EQ(e.rowCount(), kRows);
    e.resize(500, 300);
    e.show();
    const int frameRows = e.rowArea()->height() / 32 + 2;
    EXPECT_LE(e.rowWindowCount(), frameRows);
    ASSERT_NE(e.rowWindow(7), nullptr);
    EXPECT_EQ(e.rowWindow(7)->m_Value->text(), "seven");
    EXPECT_EQ(e.rowWindow(kRows - 1), nullptr);
    EXPECT_EQ(e.findChildren<DlgItemProperty*>().size(), size_t(e.rowWindowCount()));

    // To the end with the bar's own key, then the last row edited through its window.
    QScrollBar* bar = e.scrollBar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->maximum(), (kRows + 1) * 32 - e.rowArea()->height());
    DlgItemProperty* last = e.rowWindow(kRows - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_Name->text(), QString("p%1").arg(kRows - 1));
    EXPECT_EQ(e.rowWindow(7), nullptr);
    EXPECT_LE(e.rowWindowCount(), frameRows);
    last->m_Value->selectAll();
    QTest::keyClicks(last->m_Value, "end");
    EXPECT_EQ(e.rowValue(kRows - 1), "end");
    button(last, 1123)->click();   // up: the row and its window go one place up
    EXPECT_EQ(e.rowName(kRows - 2), "p199999");
    EXPECT_EQ(e.rowWindow(kRows - 2), last);
    button(last, 1124)->click();
    EXPECT_EQ(e.rowCount(), kRows - 1);
    EXPECT_EQ(e.rowName(kRows - 2), "p199998");
    int index = -1;
    EXPECT_TRUE(e.FindProperty("P199998", &index));
    EXPECT_EQ(index, kRows - 2);
    EXPECT_FALSE(e.FindProperty("p199999"));
}
} // namespace
