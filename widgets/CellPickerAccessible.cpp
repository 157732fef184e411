/*
 * Exposes self-drawn pickers to assistive tools through a process-wide table from picker widget to
 * its PickerCells callbacks. ReadPickerCells fills the table and installs, once, a factory that
 * gives each registered widget a PickerAccessible. That interface lists the widget's own child
 * controls first, then one CellAccessible per cell on the screen. Cell interfaces stand for screen
 * slots, not cells: each call asks the callbacks afresh which cell fills the slot now. A picker's
 * entry leaves the table when the widget is destroyed, and from then on its cell interfaces report
 * themselves invalid.
 */
#include "widgets/CellPickerAccessible.h"

#include "widgets/ShownSlotAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace tolva::widgets {
namespace {

// Keyed by the picker object; ReadPickerCells adds entries and the destroyed signal removes them.
QHash<const QObject*, PickerCells>& pickers()
{
    static QHash<const QObject*, PickerCells> all;
    return all;
}

// Null for a widget that was never registered or has already been destroyed.
const PickerCells* cellsOf(const QWidget* picker)
{
    auto it = pickers().constFind(picker);
    return it == pickers().constEnd() ? nullptr : &*it;
}

// The n-th cell on the picker's screen, whichever cell that is now.
class CellAccessible final : public ShownSlotAccessible<QWidget> {
public:
    using ShownSlotAccessible::ShownSlotAccessible;

    // Invalid once the owner is gone or unregistered, or once fewer cells are shown than this slot
    // needs: slot 5 with shown() at 3 is invalid.
    bool isValid() const override
    {
        const PickerCells* cells = m_owner ? cellsOf(m_owner) : nullptr;
        return cells && m_slot < cells->shown();
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return cells()->name(cell());
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The callback gives the cell's place in the picker's own coordinates; only the top-left
        // corner is mapped, because accessible rectangles are in screen coordinates.
        const QRect r = cells()->rect(cell());
        return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = cells()->selected(cell());
        return s;
    }

private:
    const PickerCells* cells() const { return cellsOf(m_owner); }
    // Asked anew on each call, so after the picker scrolls, the same slot names another cell.
    int cell() const { return cells()->cell(m_slot); }
};

class PickerAccessible final : public QAccessibleWidget {
public:
    // A top-level picker reports itself as a window, an embedded one as a list.
    explicit PickerAccessible(QWidget* picker)
        : QAccessibleWidget(picker, picker->isWindow() ? QAccessible::Window : QAccessible::List)
    {
    }
    // Cell interfaces made in child() sit in Qt's registry; they are deleted here so that none
    // outlives the picker's interface.
    ~PickerAccessible() override
    {
        for (QAccessible::Id id : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + shown(); }
    // Child indices run over the controls first, then the slots: with 2 controls and 3 shown
    // cells, indices 0 and 1 are controls, 2 to 4 are slots 0 to 2, and 5 gives null.
    QAccessibleInterface* child(int index) const override
    {
        const int controls = QAccessibleWidget::childCount();
        if (index < controls)
            return QAccessibleWidget::child(index);
        const int slot = index - controls;
        if (slot < 0 || slot >= shown())
            return nullptr;
        // Interfaces are made lazily for every slot up to the one asked for, so an interface's
        // place in m_cells is always its slot; they are kept when shown() later shrinks.
        while (m_cells.size() <= static_cast<size_t>(slot))
            m_cells.push_back(QAccessible::registerAccessibleInterface(
                new CellAccessible(widget(), static_cast<int>(m_cells.size()))));
        return QAccessible::accessibleInterface(m_cells[static_cast<size_t>(slot)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int controls = QAccessibleWidget::childCount();
        // Only slots still shown count; a kept interface beyond shown() falls through to the base
        // lookup.
        for (size_t i = 0; i < m_cells.size() && static_cast<int>(i) < shown(); ++i)
            if (QAccessible::accessibleInterface(m_cells[i]) == child)
                return controls + static_cast<int>(i);
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const PickerCells* cells = cellsOf(widget());
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        // The first shown cell whose rectangle holds the point wins; the point is first mapped
        // into the picker's coordinates.
        for (int n = 0; cells && n < shown(); ++n)
            if (cells->rect(cells->cell(n)).contains(at))
                return child(QAccessibleWidget::childCount() + n);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    int shown() const
    {
        const PickerCells* cells = cellsOf(widget());
        return cells ? cells->shown() : 0;
    }
    // Mutable because the const child() fills it.
    mutable std::vector<QAccessible::Id> m_cells;
};

// Returns null for any object not registered, so Qt handles every other object in its usual way.
QAccessibleInterface* pickerFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && cellsOf(static_cast<QWidget*>(object)))
        return new PickerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// Qt asks the factory only when it first builds a widget's interface, so a picker registered later
// keeps the plain widget interface.
void ReadPickerCells(QWidget* picker, PickerCells cells)
{
    // The static's initialisation installs the factory once per process.
    static const bool installed = [] {
        QAccessible::installFactory(pickerFactory);
        return true;
    }();
    (void)installed;
    // A second call for the same picker replaces its earlier callbacks.
    pickers().insert(picker, std::move(cells));
    QObject::connect(picker, &QObject::destroyed, [picker] { pickers().remove(picker); });
}

} // namespace tolva::widgets
