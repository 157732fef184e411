// A mod of 65,535 maps while an assistive tool reads the editor: a change of a list tells
// the tool no more than the lines on the screen, and the tool reads the list as those lines.
#include "tests/app/MainWindowFixture.h"

#include "app/ReorderMapsDlg.h"
#include "model/ModConfigResource.h"

#include <QAccessible>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace {

// Every accessibility event the widgets send, counted as a bus would receive them, while
// accessibility is switched on as an assistive tool switches it on.
struct EventCounter {
    static inline int events = 0;
    QAccessible::UpdateHandler previous = nullptr;
    EventCounter()
    {
        events = 0;
        previous = QAccessible::installUpdateHandler([](QAccessibleEvent*) { ++events; });
        QAccessible::setActive(true);
    }
    ~EventCounter()
    {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(previous);
    }
};

// The lines on the list's screen.
int shownLines(const QListWidget* list)
{
    const QModelIndex top = list->indexAt(QPoint(1, 0));
    const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 1));
    return top.isValid() ? (bottom.isValid() ? bottom.row() : list->count() - 1) - top.row() + 1 : 0;
}

// What the tool reads of the list: its children's names, each of a shown line.
void expectReadAsShownLines(QListWidget* list)
{
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(read);
    const int shown = shownLines(list);
    ASSERT_GT(shown, 0);
    EXPECT_EQ(read->childCount(), shown);
    const int top = list->indexAt(QPoint(1, 0)).row();
    for (int i = 0; i < std::min(read->childCount(), shown); ++i) {
        QAccessibleInterface* line = read->child(i);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(QAccessible::Name), list->item(top + i)->text());
        EXPECT_EQ(line->role(), QAccessible::ListItem);
    }
}

class ManyMapsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        setStartupMod(makeMod());
        open();
        auto& maps = g_OpenMod.config.maps;
        maps.resize(ModConfigResource::kMaxMaps);
        for (size_t i = 0; i < maps.size(); ++i) {
            std::snprintf(maps[i].file, sizeof maps[i].file, "Map%zu", i);
            std::snprintf(maps[i].caption, sizeof maps[i].caption, "Caption %zu", i);
        }
        window->RefreshLists();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

} // namespace

TEST_F(ManyMapsTest, AListChangeTellsTheToolOfTheShownLinesOnly)
{
    QListWidget* maps = window->m_MapList;
    const int shown = shownLines(maps);
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 1000);
    // The list command's last step (Add Map, Delete Map, Reorder Maplist ...): every list
    // of the mod filled again.
    {
        EventCounter counter;
        window->RefreshLists();
        QCoreApplication::processEvents();
        EXPECT_LE(EventCounter::events, 7 * 4 + shown) << "accessibility events for a refresh";
        expectReadAsShownLines(maps);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(maps)->text(QAccessible::Name), QStringLiteral("Maps"));
    }
    // Reorder Maplist's list of every map, opened.
    {
        ReorderMapsDlg dialog(window.get());
        QListWidget* list = dialog.findChild<QListWidget*>(QStringLiteral("id1012"));
        ASSERT_TRUE(list);
        EventCounter counter;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_EQ(list->count(), int(ModConfigResource::kMaxMaps));
        EXPECT_LE(EventCounter::events, 50 + shownLines(list)) << "accessibility events for the dialog's list";
        expectReadAsShownLines(list);
        dialog.reject();
    }
}
