#pragma once
// What a screen reader reads for the n-th thing a widget shows (a line, a cell), whichever
// thing that is after a scroll: a child without an object of its own, under the widget's
// accessible object. Subclasses say whether the slot is still shown, its text, place and
// state; a widget gives children only for what is on its screen, so a reader walks as many
// as the screen holds, not as many as the widget holds.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>

namespace tolva::widgets {

template <class Owner>
class ShownSlotAccessible : public QAccessibleInterface {
public:
    ShownSlotAccessible(Owner* owner, int slot) : m_owner(owner), m_slot(slot) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

protected:
    QPointer<Owner> m_owner;
    int m_slot;
};

} // namespace tolva::widgets
