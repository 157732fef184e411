/*
 * Small helpers for dialog controls: tooltips on controls found by their "id<number>" object
 * names, and event-number edits that switch between plain and formatted text with the focus. Also
 * here: refusing text the game's Windows-1252 files cannot hold, reading clamped signed numbers,
 * accessible names for nested group boxes, and a scroll-area body whose window is sized to fit a
 * 1280 x 720 screen. Text passes to and from the model as bytes through the platform text
 * conversions.
 */
#include "widgets/WidgetHelpers.h"

#include "model/EventNumberText.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

using namespace tolva::model;

namespace tolva::widgets {

QString idName(int id) { return QStringLiteral("id%1").arg(id); }

bool RefuseUnkeptCharacters(QWidget* parent, QLineEdit* field, const QString& what)
{
    const QString lost = tolva::text::notWindows1252(field->text());
    if (lost.isEmpty())
        return false;
    // Turned into '?' on saving, these would change the name or text without a word.
    const qsizetype first = lost[0].isHighSurrogate() && lost.size() > 1 ? 2 : 1;
    // If the character is not found back in the field, at is -1. The selection is then skipped,
    // but the box is still shown and true returned.
    const qsizetype at = field->text().indexOf(QStringView(lost).left(first));
    tolva::ui::messageBox(parent,
                          QStringLiteral("%1 cannot hold the characters \"%2\": the game's files keep only "
                                         "Windows-1252 characters. Change or remove them.")
                              .arg(what, lost),
                          tolva::ui::caption(), tolva::ui::Buttons::Ok, tolva::ui::Icon::Warning);
    field->setFocus();
    if (at >= 0)
        field->setSelection(static_cast<int>(at), static_cast<int>(first));
    return true;
}

QWidget* CreateToolTip(int controlId, QWidget* dialog, const QString& text)
{
    if (!dialog || text.isEmpty())
        return nullptr;
    // The search is recursive through all of the dialog's descendants, by the object name idName
    // gives.
    QWidget* control = dialog->findChild<QWidget*>(idName(controlId));
    if (!control)
        return nullptr;
    control->setToolTip(text);
    return control;
}

bool AttachToolTip(QWidget* control, const QString& text)
{
    if (!control || text.isEmpty())
        return false;
    control->setToolTip(text);
    return true;
}

int ParseEventNumber(QLineEdit* box)
{
    // A null box reads as 0.
    return box ? tolva::model::ParseEventNumberText(tolva::text::toBytes(box->text())) : 0;
}

void FormatEventNumber(QLineEdit* box)
{
    if (box)
        box->setText(tolva::text::fromBytes(tolva::model::FormatEventNumberText(tolva::text::toBytes(box->text()))));
}

void UnformatEventNumber(QLineEdit* box)
{
    if (box)
        box->setText(tolva::text::fromBytes(tolva::model::UnformatEventNumberText(tolva::text::toBytes(box->text()))));
}

namespace {
class EventNumberFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // Focus in shows the plain number for editing, and focus out formats it again.
        if (box && event->type() == QEvent::FocusIn)
            UnformatEventNumber(box);
        else if (box && event->type() == QEvent::FocusOut)
            FormatEventNumber(box);
        // Returning false lets the line edit still handle the focus event itself.
        return false;
    }
};
} // namespace

void MakeEventNumberBox(QLineEdit* box)
{
    if (!box)
        return;
    // The filter is parented to the box, so it is deleted with it. Formatting at once shows the
    // formatted form before any focus change.
    box->installEventFilter(new EventNumberFilter(box));
    FormatEventNumber(box);
}

int32_t ReadSignedNumber(const QString& text)
{
    std::optional<int64_t> n = tolva::text::parseInt(tolva::text::toBytes(text));
    if (!n)
        return 0;
    // Values are clamped rather than wrapped: 3000000000 becomes 2147483647, and -3000000000
    // becomes -2147483648.
    return static_cast<int32_t>(std::clamp<int64_t>(*n, INT32_MIN, INT32_MAX));
}

void NameNestedGroupBoxes(QWidget* window)
{
    if (!window)
        return;
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        bool nested = false;
        // The walk stops at the window itself. A box whose ancestors up to the window are all
        // plain widgets is not nested.
        for (const QWidget* up = box->parentWidget(); up && up != window && !nested; up = up->parentWidget())
            nested = qobject_cast<const QGroupBox*>(up) != nullptr;
        // The ampersands are removed from a copy, so the visible title keeps its mnemonic.
        const QString title = QString(box->title()).remove(QLatin1Char('&'));
        if (nested && !title.isEmpty() && box->accessibleName().isEmpty())
            box->setAccessibleName(title);
    }
}

QWidget* MakeScrolledBody(QWidget* window)
{
    // The layout is installed on window directly, so the window must not already have a layout.
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("scrolledBody"));
    area->setFrameShape(QFrame::NoFrame);
    // A resizable area stretches the body to its width, and scrolling begins only where the body's
    // hint exceeds the area.
    area->setWidgetResizable(true);
    auto* body = new QWidget;
    area->setWidget(body);
    outer->addWidget(area, 1);
    return body;
}

void FitScrolledBody(QWidget* window)
{
    // The area is found by the object name MakeScrolledBody gave it, among direct children only.
    auto* area = window->findChild<QScrollArea*>(QStringLiteral("scrolledBody"), Qt::FindDirectChildrenOnly);
    QLayout* outer = window->layout();
    if (!area || !area->widget() || !outer)
        return;
    // The window's own layout with the scroll area as large as the whole body.
    QSize want = area->widget()->sizeHint();
    for (int i = 0; i < outer->count(); ++i)
        if (QLayoutItem* item = outer->itemAt(i); item && item->widget() != area && !item->isEmpty()) {
            const QSize h = item->sizeHint();
            want.rheight() += h.height() + std::max(0, outer->spacing());
            want.rwidth() = std::max(want.width(), h.width());
        }
    const QMargins m = outer->contentsMargins();
    want += QSize(m.left() + m.right(), m.top() + m.bottom());
    // At most the smallest screen the editor's windows are made for, less room for a panel
    // and the title bar and frame the window system adds; with room for a scroll bar where
    // the body does not fit.
    constexpr int kFrameWidth = 16, kPanelTitleAndFrameHeight = 80;
    // This gives 1264 x 640.
    const QSize room = QSize(1280, 720) - QSize(kFrameWidth, kPanelTitleAndFrameHeight);
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize size = want.boundedTo(room);
    // A body taller than the room gets a vertical bar, so the width grows by the bar, capped at
    // the room; a body still too wide gets room for a horizontal bar the same way. For example,
    // want 800 x 900 with a 16-pixel bar gives 816 x 640.
    if (size.height() < want.height())
        size.setWidth(std::min(room.width(), want.width() + bar));
    if (size.width() < want.width())
        size.setHeight(std::min(room.height(), size.height() + bar));
    window->resize(size);
}

} // namespace tolva::widgets
