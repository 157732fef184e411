/*
 * Measures candidate texts in a control's own font and reserves room for the widest. Labels get a
 * minimum width, and drop-downs report the full width the style needs; both record the chosen text
 * in kWidestTextProperty. GrowToItsContents then re-measures a window after its lists change.
 */
#include "widgets/WidestText.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tolva::widgets {

QString WidestOf(const QWidget* control, const QStringList& texts)
{
    const QFontMetrics metrics = control->fontMetrics();
    QString widest;
    // Starting at -1 lets the first text win even when it is empty. The strict > keeps the first
    // of equal widths, and an empty list gives an empty string.
    int width = -1;
    for (const QString& t : texts) {
        const int w = metrics.horizontalAdvance(t);
        if (w > width) {
            width = w;
            widest = t;
        }
    }
    return widest;
}

void KeepRoomForWidest(QLabel* label, const QStringList& texts)
{
    if (!label)
        return;
    const QString widest = WidestOf(label, texts);
    label->setProperty(kWidestTextProperty, widest);
    const QMargins m = label->contentsMargins();
    const int frame = 2 * label->frameWidth();
    // Counts both contents margins, the frame on both sides, the label's margin on both sides and
    // its indent once. A negative margin or indent counts as 0.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + m.left() + m.right() + frame +
                           2 * std::max(0, label->margin()) + std::max(0, label->indent()));
}

int WidthForWidest(QComboBox* combo, const QStringList& texts)
{
    if (!combo)
        return 0;
    const QString widest = WidestOf(combo, texts);
    combo->setProperty(kWidestTextProperty, widest);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.iconSize = combo->iconSize();
    const QFontMetrics metrics = combo->fontMetrics();
    const QSize contents(metrics.boundingRect(widest).width(), metrics.height());
    // The style adds its frame, arrow and padding around the size of the widest text.
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

void GrowToItsContents(QWidget* window)
{
    if (!window)
        return;
    // A nested layout keeps the sizes it measured before the lists were filled until told.
    for (QLayout* layout : window->findChildren<QLayout*>())
        layout->invalidate();
    if (window->layout())
        window->layout()->activate();
    // expandedTo only grows, so a window already larger than its hint keeps its size in each
    // direction.
    window->resize(window->size().expandedTo(window->sizeHint()));
}

} // namespace tolva::widgets
