#include "widgets/WidgetHelpers.h"

#include "model/EventNumberText.h"
#include "platform/text.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>

QString idName(int id) { return QStringLiteral("id%1").arg(id); }

QWidget* CreateToolTip(int controlId, QWidget* dialog, const QString& text)
{
    if (!dialog || text.isEmpty())
        return nullptr;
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
        if (box && event->type() == QEvent::FocusIn)
            UnformatEventNumber(box);
        else if (box && event->type() == QEvent::FocusOut)
            FormatEventNumber(box);
        return false;
    }
};
} // namespace

void MakeEventNumberBox(QLineEdit* box)
{
    if (!box)
        return;
    box->installEventFilter(new EventNumberFilter(box));
    FormatEventNumber(box);
}

int32_t ReadSignedNumber(const QString& text)
{
    std::optional<int64_t> n = tolva::text::parseInt(tolva::text::toBytes(text));
    if (!n)
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(*n, INT32_MIN, INT32_MAX));
}

void NameNestedGroupBoxes(QWidget* window)
{
    if (!window)
        return;
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        bool nested = false;
        for (const QWidget* up = box->parentWidget(); up && up != window && !nested; up = up->parentWidget())
            nested = qobject_cast<const QGroupBox*>(up) != nullptr;
        const QString title = QString(box->title()).remove(QLatin1Char('&'));
        if (nested && !title.isEmpty() && box->accessibleName().isEmpty())
            box->setAccessibleName(title);
    }
}
