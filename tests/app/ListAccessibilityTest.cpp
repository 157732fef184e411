// A mod of 65,535 maps while an assistive tool reads the editor: after a change the tool
// reads each list as the lines on its screen, not as every line it holds.
#include "tests/app/MainWindowFixture.h"

#include "app/ReorderMapsDlg.h"
#include "model/ModConfigResource.h"

#include <QAccessible>
#include <QTest>
#include <cstdio>
#include <cstring>

using namespace tolva::app;
using namespace tolva::model;

namespace {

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

TEST_F(ManyMapsTest, AfterAListChangeTheToolReadsTheShownLinesOnly)
{
    QListWidget* maps = window->m_MapList;
    const int shown = shownLines(maps);
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 1000);
    // The list command's last step (Add Map, Delete Map, Reorder Maplist ...): every list
    // of the mod filled again.
    {
        window->RefreshLists();
        QCoreApplication::processEvents();
        expectReadAsShownLines(maps);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(maps)->text(QAccessible::Name), QStringLiteral("Maps"));
    }
    // Reorder Maplist's list of every map, opened.
    {
        ReorderMapsDlg dialog(window.get());
        QListWidget* list = dialog.findChild<QListWidget*>(QStringLiteral("id1012"));
        ASSERT_TRUE(list);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_EQ(list->count(), int(ModConfigResource::kMaxMaps));
        expectReadAsShownLines(list);
        dialog.reject();
    }
}
