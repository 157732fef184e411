#include "widgets/ShownLine.h"

#include <QListWidget>
#include <memory>

namespace shownline {

int of(const QListWidget& list)
{
    const int row = list.currentRow();
    if (row < 0 || row >= list.count())
        return -1;
    return list.item(row)->isSelected() ? row : -1;
}

void follow(QListWidget* list, QObject* context, std::function<void(int)> changed)
{
    // The line last reported on a selection change, while the current-line change that
    // belongs to the same move may still follow.
    auto reported = std::make_shared<int>(-2);
    auto settled = [list] {
        // A selected line that is not the current one: the other half has not moved yet.
        return of(*list) >= 0 || list->selectedItems().isEmpty();
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, context, [list, reported, settled, changed] {
        *reported = -2;
        if (!settled())
            return;
        *reported = of(*list);
        changed(*reported);
    });
    QObject::connect(list, &QListWidget::currentRowChanged, context, [list, reported, settled, changed] {
        const int before = *reported;
        *reported = -2;
        if (!settled())
            return;
        // The keyboard and code move the selection with the current line already moved:
        // the line was reported with the selection.
        if (const int line = of(*list); line != before)
            changed(line);
    });
}

} // namespace shownline
