#include "widgets/ShownLine.h"

#include <QListWidget>

namespace shownline {

int of(const QListWidget& list)
{
    const QList<QListWidgetItem*> items = list.selectedItems();
    const int row = items.isEmpty() ? -1 : list.row(items.first());
    return row < list.count() ? row : -1;
}

void follow(QListWidget* list, QObject* context, std::function<void(int)> changed)
{
    QObject::connect(list, &QListWidget::itemSelectionChanged, context,
                     [list, changed = std::move(changed)] { changed(of(*list)); });
}

} // namespace shownline
