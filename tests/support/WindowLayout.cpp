#include "tests/support/WindowLayout.h"
#include "widgets/NumberField.h"
#include "widgets/WidestText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextDocument>
#include <cstdlib>

using namespace tolva::widgets;

namespace tolva::testing {
namespace {

QString describe(const QWidget& w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(&w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(&w))
        text = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(&w))
        text = group->title();
    else if (auto* combo = qobject_cast<const QComboBox*>(&w))
        text = combo->currentText();
    QString name = w.objectName().isEmpty() ? QStringLiteral("(no name)") : w.objectName();
    QString out = name + QLatin1Char(' ') + QString::fromLatin1(w.metaObject()->className());
    if (!text.isEmpty())
        out += QStringLiteral(" '") + text.left(40) + QLatin1Char('\'');
    return out;
}

// Qt's own parts of a control (scroll bars of a list, a spin box's line edit, a tab bar's
// scroll buttons...) are laid out by Qt; only the controls a window puts in place count.
bool isQtInternal(const QWidget& w)
{
    if (w.objectName().startsWith(QLatin1String("qt_")))
        return true;
    for (const QWidget* p = w.parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (p->inherits("QAbstractSpinBox") || p->inherits("QComboBox") || p->inherits("QTabBar") ||
            p->inherits("QAbstractSlider") || p->inherits("QMenuBar") || p->inherits("QToolBar") ||
            p->inherits("QAbstractItemView") || p->inherits("QLineEdit"))
            return true;
    return false;
}

// Content inside a scroll area's viewport may be larger than the viewport: that is what
// scrolling is for.
bool isScrolledContent(const QWidget& w)
{
    const QWidget* parent = w.parentWidget();
    return parent && parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
           static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

QString plainText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    out.remove(QLatin1Char('&'));
    out.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return out;
}

// The widest line of a text in a font.
int textWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The text a control is measured with: the widest value it declares it can show (a label of
// changing values says so in its "widestText" property), else the text it shows now.
QString measuredText(const QWidget& w, const QString& shown)
{
    const QVariant widest = w.property(kWidestTextProperty);
    return widest.isValid() ? widest.toString() : shown;
}

// A drop-down must show its longest item (or the widest value it declares) whole: that
// text's width plus the frame and the arrow, as the style sizes a drop-down for its contents.
int comboNeededWidth(const QComboBox& combo)
{
    const QFontMetrics metrics = combo.fontMetrics();
    int text = 0;
    const QVariant widest = combo.property(kWidestTextProperty);
    if (widest.isValid()) {
        text = metrics.boundingRect(widest.toString()).width();
    } else {
        if (combo.count() == 0)
            return -1;
        // The ink of the text, as the drop-down sizes itself for its contents.
        for (int i = 0; i < combo.count(); ++i)
            text = std::max(text, metrics.boundingRect(combo.itemText(i)).width());
    }
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.iconSize = combo.iconSize();
    const QSize contents(text, metrics.height());
    return combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &combo).width();
}

// A number field must show the widest number of its range (or the widest it declares)
// whole, without scrolling: the width that takes, from the room the field's style leaves
// its text (the frame, the text margins, the field's own 2 dots each side, the cursor).
int numberFieldNeededWidth(const QLineEdit& edit)
{
    const auto* numbers = qobject_cast<const NumberFieldValidator*>(edit.validator());
    if (!numbers)
        return -1;
    const QString widest = measuredText(edit, WidestNumberOf(&edit, numbers->range()));
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
    return edit.fontMetrics().horizontalAdvance(widest) + 1 + (edit.width() - room);
}

// The width the text of a label, button, drop-down or number field needs, or -1 when it
// has no plain text to check.
int neededWidth(const QWidget& w)
{
    const QFontMetrics metrics = w.fontMetrics();
    if (auto* combo = qobject_cast<const QComboBox*>(&w))
        return comboNeededWidth(*combo);
    if (auto* edit = qobject_cast<const QLineEdit*>(&w))
        return numberFieldNeededWidth(*edit);
    if (auto* label = qobject_cast<const QLabel*>(&w)) {
        const QString text = measuredText(w, label->text());
        if (label->wordWrap() || text.isEmpty() || Qt::mightBeRichText(text))
            return -1;
        const int margins = w.width() - label->contentsRect().width() + 2 * std::max(0, label->margin()) +
                            std::max(0, label->indent());
        return textWidth(metrics, label->textFormat() == Qt::PlainText ? text : plainText(text)) + margins;
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        const QString shown = measuredText(w, button->text());
        if (shown.isEmpty())
            return -1;
        const int text = textWidth(metrics, plainText(shown));
        QStyle* style = w.style();
        if (qobject_cast<const QCheckBox*>(&w))
            return text + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &w) +
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &w);
        if (qobject_cast<const QRadioButton*>(&w))
            return text + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &w) +
                   style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &w);
        if (qobject_cast<const QPushButton*>(&w)) {
            int icon = 0;
            if (!button->icon().isNull())
                icon = button->iconSize().width() + 4;
            return text + icon + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
        }
        return text;
    }
    return -1;
}

// The size below which a control no longer works. Qt's minimum size hint, except where that
// hint asks for more than the control needs to be usable:
// - buttons and check boxes: the style's minimum is a nicety (push buttons at least 80 wide,
//   check boxes 20 high); what matters is that the text fits (checked separately), a line of
//   the font and, for a check box, its indicator;
// - scroll areas (lists, text boxes): the hint is a generic 70 x 70 whatever they hold; one
//   line of text and room for a few characters keep them usable, and their bars scroll;
// - containers with a layout (below).
QSize minimumSizeOf(const QWidget& w)
{
    const QFontMetrics metrics = w.fontMetrics();
    QStyle* style = w.style();
    if (qobject_cast<const QCheckBox*>(&w))
        return {0, std::max(metrics.height(), style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &w))};
    if (qobject_cast<const QRadioButton*>(&w))
        return {0, std::max(metrics.height(), style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, &w))};
    if (qobject_cast<const QAbstractButton*>(&w))
        return {0, metrics.height() + 2};
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(&w)) {
        const int frame = 2 * area->frameWidth();
        return {3 * metrics.averageCharWidth() + frame, metrics.height() + frame};
    }
    // A container laid out by a layout: its hint adds up its controls' hints (check boxes at
    // 20 high and more), so it asks for more than they need. A container that is really too
    // small squeezes its controls, and those are checked themselves.
    if (w.layout())
        return {};
    return w.minimumSizeHint();
}

bool visibleIn(const QWidget& w, const QWidget& window) { return w.isVisibleTo(&window) && !w.isWindow(); }

} // namespace

QStringList LayoutFaults(const QWidget& window, const LayoutExclusion& excluded)
{
    QStringList faults;
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!visibleIn(*w, window) || isQtInternal(*w) || (excluded && excluded(*w)))
            continue;
        const QWidget* parent = w->parentWidget();
        const QString who = describe(*w);
        if (parent && !isScrolledContent(*w) && !parent->rect().contains(w->geometry()))
            faults << who + QStringLiteral(": outside its parent (%1,%2 %3x%4 in %5x%6)")
                                .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                                .arg(parent->width()).arg(parent->height());
        const QSize minimum = minimumSizeOf(*w);
        if (minimum.isValid() && (w->width() < minimum.width() || w->height() < minimum.height()))
            faults << who + QStringLiteral(": %1x%2, smaller than its minimum %3x%4")
                                .arg(w->width()).arg(w->height()).arg(minimum.width()).arg(minimum.height());
        const int needed = neededWidth(*w);
        if (needed > w->width())
            faults << who + QStringLiteral(": text cut (%1 wide, needs %2)").arg(w->width()).arg(needed);
        if (needed >= 0 && w->height() < w->fontMetrics().height())
            faults << who + QStringLiteral(": text cut (%1 high, the font needs %2)")
                                .arg(w->height()).arg(w->fontMetrics().height());
    }
    // Siblings that overlap. A group box is drawn around the controls that lie inside it
    // and so overlaps them on purpose; the controls must still keep clear of each other.
    for (QWidget* w : all) {
        if (!visibleIn(*w, window) || isQtInternal(*w) || (excluded && excluded(*w)) || isScrolledContent(*w))
            continue;
        const QWidget* parent = w->parentWidget();
        if (!parent)
            continue;
        for (QObject* o : parent->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other <= w || !visibleIn(*other, window) || isQtInternal(*other) ||
                (excluded && excluded(*other)))
                continue;
            const QRect overlap = w->geometry() & other->geometry();
            if (overlap.isEmpty())
                continue;
            auto frames = [](const QWidget& frame, const QWidget& inside) {
                return (qobject_cast<const QGroupBox*>(&frame) || QString::fromLatin1(frame.metaObject()->className()) == "QFrame") &&
                       frame.geometry().contains(inside.geometry());
            };
            if (frames(*w, *other) || frames(*other, *w))
                continue;
            // A dialog's size grip sits over its bottom-right corner on purpose.
            if (qobject_cast<const QSizeGrip*>(w) || qobject_cast<const QSizeGrip*>(other))
                continue;
            faults << describe(*w) + QStringLiteral(" overlaps ") + describe(*other) +
                          QStringLiteral(" (%1x%2 at %3,%4)").arg(overlap.width()).arg(overlap.height())
                              .arg(overlap.x()).arg(overlap.y());
        }
    }
    return faults;
}

QString WindowShotFolder()
{
    const char* build = std::getenv("TOLVA_BUILD_DIR");
    return QString::fromLocal8Bit(build ? build : ".") + QStringLiteral("/window-shots");
}

QStringList NestedGroupBoxNameFaults(const QWidget& window)
{
    QStringList faults;
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        bool nested = false;
        for (const QWidget* up = box->parentWidget(); up && up != &window && !nested; up = up->parentWidget())
            nested = qobject_cast<const QGroupBox*>(up) != nullptr;
        const QString title = QString(box->title()).remove(QLatin1Char('&'));
        if (!nested || title.isEmpty())
            continue;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
        const QString name = read ? read->text(QAccessible::Name) : QString();
        if (name != title)
            faults << QStringLiteral("%1 read as '%2'").arg(describe(*box), name);
    }
    return faults;
}

QStringList SmallScreenFaults(const QWidget& window)
{
    const int maxW = kSmallScreenWidth - kFrameWidth, maxH = kSmallScreenHeight - kFrameAndPanelHeight;
    QStringList faults;
    auto check = [&](const char* what, QSize size) {
        if (size.width() > maxW || size.height() > maxH)
            faults << QStringLiteral("%1 %2x%3 is larger than %4x%5")
                          .arg(QLatin1String(what))
                          .arg(size.width())
                          .arg(size.height())
                          .arg(maxW)
                          .arg(maxH);
    };
    check("its size", window.size());
    QSize least = window.minimumSize();
    if (window.layout() && window.layout()->sizeConstraint() != QLayout::SetNoConstraint)
        least = least.expandedTo(window.minimumSizeHint());
    check("its least size", least);
    return faults;
}

QStringList CheckWindowLayout(QWidget& window, const QString& name, const LayoutExclusion& excluded)
{
    if (!window.isVisible())
        window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {name + QStringLiteral(": the window was never shown")};
    QApplication::processEvents();
    QApplication::processEvents();
    QDir().mkpath(WindowShotFolder());
    window.grab().save(WindowShotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return LayoutFaults(window, excluded) + NestedGroupBoxNameFaults(window);
}

} // namespace tolva::testing
