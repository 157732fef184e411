/*
 * Walks the shown controls below a widget, either checking their geometry into a list of fault
 * lines or printing them as an indented tree. shownChildren picks each level's children. check
 * compares every child with its parent, its own minimum size, its later siblings and its text,
 * then goes one level down. list prints the same tree. Both stop going down at compound widgets,
 * so the parts Qt builds inside them are never reported. name and rect give every message its
 * wording.
 */
#include "tests/support/ControlGeometry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QWidget>
#include <sstream>

namespace controlgeometry {
namespace {

// Gives the class name, then the object name when one is set, then any visible text in quotes, for
// example "QPushButton ok 'Save'". The text comes from the first kind that matches, so a combo box
// shows its current item.
std::string name(const QWidget* w)
{
    std::string text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text().toStdString();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().toStdString();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title().toStdString();
    else if (auto* c = qobject_cast<const QComboBox*>(w))
        text = c->currentText().toStdString();
    std::string out = w->metaObject()->className();
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (!w->objectName().isEmpty())
        out += " " + w->objectName().toStdString();
#pragma GCC diagnostic pop
    if (!text.empty())
        out += " '" + text + "'";
    return out;
}

// Formats as "x,y wxh": a rectangle 16 wide and 20 high at (2, 40) gives "2,40 16x20".
std::string rect(const QRect& r)
{
    std::ostringstream s;
    s << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return s.str();
}

// Widgets whose children are Qt's own parts.
bool compound(const QWidget* w)
{
    // A line edit counts as compound too, so the parts Qt gives it are not checked as if they were
    // controls.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QLineEdit*>(w);
}

// Only direct children are taken, in Qt's child order. Windows are left out because their geometry
// is not placed inside this parent, and so are children named with Qt's "qt_" prefix.
std::vector<const QWidget*> shownChildren(const QWidget* parent)
{
    std::vector<const QWidget*> out;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        out.push_back(w);
    }
    return out;
}

// Adds at most one fault per widget, by its kind. A plain label's one-line text must fit its
// contents rect. A check box or radio button must be at least its size hint, which includes its
// indicator. A push button's text plus the style's button margin must fit its width. A group box
// title plus 8 pixels must fit. Any other kind is not checked.
void textFits(const QWidget* w, std::vector<std::string>& out)
{
    const QFontMetrics fm = w->fontMetrics();
    auto fault = [&](const std::string& what) { out.push_back(name(w) + ": " + what + " at " + rect(w->geometry())); };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // Word-wrapped and rich-text labels are skipped, because the width of their text on one
        // line does not say whether it fits.
        if (!l->wordWrap() && !l->text().isEmpty() && l->textFormat() != Qt::RichText) {
            const QRect c = l->contentsRect();
            if (fm.horizontalAdvance(l->text()) > c.width() || fm.height() > c.height())
                fault("text cut");
        }
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        const QSize hint = w->sizeHint();
        if (w->width() < hint.width() || w->height() < hint.height())
            fault("text cut (needs " + std::to_string(hint.width()) + "x" + std::to_string(hint.height()) + ")");
    } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
        const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
        if (fm.horizontalAdvance(b->text()) + margin > w->width() || fm.height() > w->height())
            fault("text cut");
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (fm.horizontalAdvance(g->title()) + 8 > w->width())
            fault("title cut");
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        // The option is filled as the combo box would fill it. subControlRect then gives the edit
        // field inside the frame and arrow, not the whole box.
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.currentText = c->currentText();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        if (fm.horizontalAdvance(c->currentText()) > field.width() || fm.height() > field.height())
            fault("text cut (field " + rect(field) + ")");
    }
}

// Reports faults depth first, in child order. Each sibling pair is compared only once (j starts
// after i), so an overlap is listed under the earlier child alone.
void check(const QWidget* parent, std::vector<std::string>& out)
{
    const std::vector<const QWidget*> kids = shownChildren(parent);
    for (size_t i = 0; i < kids.size(); ++i) {
        const QWidget* w = kids[i];
        const QRect g = w->geometry();
        // Uses the parent's own rect (origin 0,0), since a child's geometry is relative to its
        // parent.
        if (!parent->rect().contains(g))
            out.push_back(name(w) + ": outside its parent " + name(parent) + " (" + rect(g) + " in " +
                          rect(parent->rect()) + ")");
        // The limit is the larger of minimumSizeHint and minimumSize in each dimension. A
        // dimension of zero or less is not checked, so widgets with no hint never fail here.
        const QSize hint = w->minimumSizeHint().expandedTo(w->minimumSize());
        if ((hint.width() > 0 && g.width() < hint.width()) || (hint.height() > 0 && g.height() < hint.height()))
            out.push_back(name(w) + ": " + rect(g) + " is below its minimum size " + std::to_string(hint.width()) +
                          "x" + std::to_string(hint.height()));
        for (size_t j = i + 1; j < kids.size(); ++j)
            if (g.intersects(kids[j]->geometry()))
                out.push_back(name(w) + " (" + rect(g) + ") overlaps " + name(kids[j]) + " (" +
                              rect(kids[j]->geometry()) + ")");
        // The text check runs for every shown child, including compound ones, even though
        // recursion stops at them.
        textFits(w, out);
        if (!compound(w))
            check(w, out);
    }
}

void list(const QWidget* parent, int depth, std::ostringstream& s)
{
    for (const QWidget* w : shownChildren(parent)) {
        // Indents two spaces per level: a grandchild of root gets four.
        s << std::string(size_t(depth) * 2, ' ') << name(w) << " " << rect(w->geometry()) << "\n";
        if (!compound(w))
            list(w, depth + 1, s);
    }
}
} // namespace

// Returns an empty list when nothing below root is at fault.
std::vector<std::string> faults(const QWidget* root)
{
    std::vector<std::string> out;
    check(root, out);
    return out;
}

std::string describe(const QWidget* root)
{
    std::ostringstream s;
    list(root, 0, s);
    return s.str();
}
} // namespace controlgeometry
