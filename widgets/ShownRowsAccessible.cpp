/*
 * A factory installed once gives list widgets marked by a property a custom accessible list, whose
 * children are slots numbered by their place on screen. Slots are made on demand and stay
 * registered until the list's interface is destroyed. Each slot reads line shownRows().first +
 * slot whenever it is asked, so after a scroll the same objects read other lines. A
 * currentRowChanged connection reports focus by slot rather than by row.
 */
#include "widgets/ShownRowsAccessible.h"

#include "widgets/ShownSlotAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QListWidget>
#include <QPointer>
#include <vector>

namespace tolva::widgets {
namespace {

const char* const kShownRowsProperty = "tolvaShownRowsOnly";

// The lines of the list on its screen: the first one and how many.
struct ShownRows {
    int first = 0;
    int count = 0;
};

ShownRows shownRows(const QListWidget* list)
{
    const QWidget* port = list->viewport();
    const int rows = list->count();
    // An empty list or a hidden or zero-height viewport shows no lines.
    if (rows == 0 || !port->isVisible() || port->height() <= 0)
        return {};
    // The first and last shown lines are found by hit-testing the viewport's top and bottom pixel
    // rows.
    const QModelIndex top = list->indexAt(QPoint(1, 0));
    if (!top.isValid())
        return {};
    const QModelIndex bottom = list->indexAt(QPoint(1, port->height() - 1));
    const int last = bottom.isValid() ? bottom.row() : rows - 1;
    return {top.row(), last - top.row() + 1};
}

// The n-th line on the list's screen, whichever line that is after a scroll.
class ShownRowAccessible final : public ShownSlotAccessible<QListWidget> {
public:
    using ShownSlotAccessible::ShownSlotAccessible;

    // A slot is valid only while the list exists and at least slot + 1 lines are on screen.
    bool isValid() const override { return m_owner && m_slot < shownRows(m_owner).count; }
    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem* line = item();
        if (!line || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return line->text();
    }
    QRect rect() const override
    {
        const QListWidgetItem* line = item();
        if (!line)
            return {};
        // The rectangle is clipped to the viewport, so a half-shown line reports only its visible
        // part, in global coordinates.
        const QRect r = m_owner->visualItemRect(line).intersected(m_owner->viewport()->rect());
        return QRect(m_owner->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QListWidgetItem* line = item();
        if (!line) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = line->isSelected();
        // A line counts as focused only while the list has focus and the line is the current item.
        s.focused = m_owner->hasFocus() && m_owner->currentItem() == line;
        s.disabled = !m_owner->isEnabled();
        return s;
    }

private:
    QListWidgetItem* item() const
    {
        if (!isValid())
            return nullptr;
        // The line is worked out again on each call, so the answer follows the scroll position.
        return m_owner->item(shownRows(m_owner).first + m_slot);
    }
};

class ShownRowsListAccessible final : public QAccessibleWidget {
public:
    explicit ShownRowsListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ShownRowsListAccessible() override
    {
        // Every slot ever registered is released here, and only here.
        for (QAccessible::Id id : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return shownRows(list()).count; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Slots are added up to the requested index and never removed when fewer lines show;
        // m_rows is mutable because child is const.
        while (m_rows.size() <= static_cast<size_t>(index))
            m_rows.push_back(QAccessible::registerAccessibleInterface(
                new ShownRowAccessible(list(), static_cast<int>(m_rows.size()))));
        return QAccessible::accessibleInterface(m_rows[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int shown = childCount();
        // Slots beyond the current shown count are not reported as children.
        for (size_t i = 0; i < m_rows.size() && static_cast<int>(i) < shown; ++i)
            if (QAccessible::accessibleInterface(m_rows[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        // A point outside the viewport, or over no line, has no child.
        if (!list()->viewport()->rect().contains(at) || !index.isValid())
            return nullptr;
        // A row becomes a slot by subtracting the first shown row.
        return child(index.row() - shownRows(list()).first);
    }
    QAccessibleInterface* focusChild() const override
    {
        const int current = list()->currentRow();
        const ShownRows shown = shownRows(list());
        // Without focus, or with the current line scrolled out of view, no child has focus.
        if (!list()->hasFocus() || current < shown.first || current >= shown.first + shown.count)
            return nullptr;
        return child(current - shown.first);
    }

private:
    QListWidget* list() const { return static_cast<QListWidget*>(widget()); }
    mutable std::vector<QAccessible::Id> m_rows;
};

QAccessibleInterface* shownRowsFactory(const QString&, QObject* object)
{
    auto* list = qobject_cast<QListWidget*>(object);
    // Any other object gets null, which leaves it to Qt's own accessible objects.
    if (list && list->property(kShownRowsProperty).toBool())
        return new ShownRowsListAccessible(list);
    return nullptr;
}

} // namespace

void ReadShownRowsOnly(QListWidget* list)
{
    // The static local installs the factory only on the first call in the process.
    static const bool installed = [] {
        QAccessible::installFactory(shownRowsFactory);
        return true;
    }();
    (void)installed;
    // The factory checks this property only when the list's accessible object is created, so the
    // property must be set before that.
    list->setProperty(kShownRowsProperty, true);
    // The view tells of its current line by the line's place in the list; a tool reading
    // the shown lines is told which of them it is.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [list](int row) {
        // Nothing is sent while no assistive tool is active or the list lacks focus, or when the
        // new current line is off screen.
        if (!QAccessible::isActive() || !list->hasFocus())
            return;
        const ShownRows shown = shownRows(list);
        if (row < shown.first || row >= shown.first + shown.count)
            return;
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(row - shown.first);
        QAccessible::updateAccessibility(&focus);
    });
}

} // namespace tolva::widgets
