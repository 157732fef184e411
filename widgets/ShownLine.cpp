/*
 * Reads the selected row of a list widget or a model view, and connects a selection-change signal
 * to a callback that gets that row. -1 stands for no selection, or a row at or past the row count.
 */
#include "widgets/ShownLine.h"

#include <QItemSelectionModel>
#include <QListWidget>

namespace tolva::widgets {

namespace shownline {

int of(const QListWidget& list)
{
    const QList<QListWidgetItem*> items = list.selectedItems();
    // With several lines selected, the first entry of selectedItems decides.
    const int row = items.isEmpty() ? -1 : list.row(items.first());
    return row < list.count() ? row : -1;
}

void follow(QListWidget* list, QObject* context, std::function<void(int)> changed)
{
    QObject::connect(list, &QListWidget::itemSelectionChanged, context,
                     [list, changed = std::move(changed)] { changed(of(*list)); });
}

int of(const QAbstractItemView& list)
{
    const QItemSelectionModel* selection = list.selectionModel();
    if (!selection || !list.model())
        return -1;
    const QModelIndexList rows = selection->selectedIndexes();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // Rows are counted under the view's root index, not the model's top level.
    return row < list.model()->rowCount(list.rootIndex()) ? row : -1;
}

void follow(QAbstractItemView* list, QObject* context, std::function<void(int)> changed)
{
    // The signal comes from the selection model the view has at this call, so a later setModel,
    // which replaces it, leaves this connection on the old one.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                     [list, changed = std::move(changed)] {
                         // The selection model's signal ignores the view's blocked state, so it is
                         // checked here by hand.
                         if (!list->signalsBlocked())
                             changed(of(*list));
                     });
}

} // namespace shownline

} // namespace tolva::widgets
