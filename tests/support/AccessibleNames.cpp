/*
 * Walks a window's accessibility tree from its root and records one path line for each shown node
 * whose role calls for a name but whose name is blank. needsName picks the roles, describe formats
 * one node, and walk recurses, building the path as it goes. Hidden nodes and their whole subtrees
 * are skipped, as are scroll-area viewports.
 */
#include "tests/support/AccessibleNames.h"

#include <QAccessible>
#include <QWidget>

namespace tolva::testsupport {
namespace {

bool needsName(const QAccessibleInterface* read)
{
    switch (read->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::ComboBox:
    case QAccessible::ScrollBar:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::ProgressBar:
        return true;
    case QAccessible::Client:
    case QAccessible::Canvas:
    case QAccessible::Graphic:
        // A view the program draws itself: nothing inside it to read instead.
        return read->childCount() == 0;
    default:
        return false;
    }
}

QString describe(const QAccessibleInterface* read)
{
    // The role is printed as its integer enum value.
    QString what = QStringLiteral("role %1").arg(int(read->role()));
    if (QObject* o = read->object())
        what += QStringLiteral(" %1 '%2'").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
    return what;
}

void walk(QAccessibleInterface* read, const QString& path, QStringList& faults, int depth)
{
    // Recursion stops below depth 64, so nodes deeper than that are not checked.
    if (!read || !read->isValid() || depth > 64)
        return;
    const QAccessible::State state = read->state();
    if (state.invisible)
        return;
    // A widget that is not visible is skipped along with everything under it, even if its state
    // lacks the invisible flag.
    if (QObject* o = read->object(); o && o->isWidgetType() && !static_cast<QWidget*>(o)->isVisible())
        return;
    // A scroll area's viewport is the area itself to a reader, read by the area's name.
    if (QObject* o = read->object(); o && o->objectName() == QLatin1String("qt_scrollarea_viewport"))
        return;
    // Paths join each ancestor's description with "/"; the root's path starts with "/" because the
    // incoming path is empty.
    const QString here = path + QStringLiteral("/") + describe(read);
    // trimmed() means a name made only of blanks counts as missing.
    if (needsName(read) && read->text(QAccessible::Name).trimmed().isEmpty())
        faults << here;
    for (int i = 0; i < read->childCount(); ++i)
        walk(read->child(i), here, faults, depth + 1);
}

} // namespace

QStringList UnnamedControls(QWidget* window)
{
    QStringList faults;
    walk(QAccessible::queryAccessibleInterface(window), QString(), faults, 0);
    return faults;
}

} // namespace tolva::testsupport
