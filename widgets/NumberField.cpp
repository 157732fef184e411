#include "widgets/NumberField.h"

#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/WidestText.h"
#include "widgets/WidgetHelpers.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace tolva::widgets {

namespace {
// More significant digits than the arithmetic below keeps: such a number lies past every range.
constexpr int kMaxDigits = 18;

struct Parsed {
    bool negative = false;
    bool hasDigits = false;
    bool tooLong = false;
    int64_t magnitude = 0;
};

// An optional '-' and ASCII digits, nothing else; false for any other text.
bool parse(const QString& text, Parsed& out)
{
    int i = 0;
    if (i < text.size() && text[i] == u'-') {
        out.negative = true;
        ++i;
    }
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        out.hasDigits = true;
        if (out.magnitude == 0 && c == u'0')
            continue;
        if (QStringView(text).mid(i).size() > kMaxDigits)
            out.tooLong = true;
        if (!out.tooLong)
            out.magnitude = out.magnitude * 10 + (c - u'0');
    }
    return true;
}
} // namespace

NumberFieldValidator::NumberFieldValidator(NumberRange range, PastRange past, QObject* parent)
    : QValidator(parent), m_range(range), m_past(past)
{
    if (qobject_cast<QLineEdit*>(parent))
        parent->installEventFilter(this);
}

bool NumberFieldValidator::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && watched == parent() &&
        static_cast<QLineEdit*>(watched)->validator() == this)
        KeepRoomForWidestNumber(static_cast<QLineEdit*>(watched));
    return QValidator::eventFilter(watched, event);
}

QValidator::State NumberFieldValidator::validate(QString& input, int& pos) const
{
    if (input.isEmpty())
        return Intermediate;
    Parsed p;
    if (!parse(input, p) || (p.negative && m_range.min >= 0))
        return Invalid;
    // A range all below 0 takes no number without its sign.
    if (!p.negative && p.hasDigits && m_range.max < 0)
        return Invalid;
    if (!p.hasDigits)
        return Intermediate;   // a lone '-'

    // Leading zeros go as they are typed: "07" is shown as the 7 it stores.
    const int sign = p.negative ? 1 : 0;
    int zeros = 0;
    while (sign + zeros + 1 < input.size() && input[sign + zeros] == u'0')
        ++zeros;
    if (zeros > 0) {
        input.remove(sign, zeros);
        if (pos > sign)
            pos = std::max(sign, pos - zeros);
    }

    const bool above = !p.negative && (p.tooLong || p.magnitude > m_range.max);
    const bool below = p.negative && (p.tooLong || -p.magnitude < m_range.min);
    if (above || below) {
        if (m_past == PastRange::Refuse)
            return Invalid;
        input = QString::number(above ? m_range.max : m_range.min);
        pos = int(input.size());
        return Acceptable;
    }
    const int64_t value = p.negative ? -p.magnitude : p.magnitude;
    // A 0 that the range lacks is a whole number past it: digits typed after it replace it.
    if (value == 0 && !p.negative && (m_range.min > 0 || m_range.max < 0))
        return Invalid;
    if (value < m_range.min || value > m_range.max || (p.negative && value == 0))
        return Intermediate;   // more digits may still reach the range; "-0" is not yet a number
    return Acceptable;
}

void NumberFieldValidator::fixup(QString& input) const
{
    // Only where an empty field stands for a number of the range (0); elsewhere what was
    // typed stays, for a dialog's OK to refuse.
    if (m_range.min > 0 || m_range.max < 0)
        return;
    input = QString::number(valueOf(input));
}

int64_t NumberFieldValidator::valueOf(const QString& text) const
{
    // Text the program put there is read by its leading number: blanks, a sign, digits.
    return std::clamp<int64_t>(tolva::text::leadingNumber(tolva::text::toBytes(text)), m_range.min, m_range.max);
}

void SetNumberRange(QLineEdit* box, NumberRange range, PastRange past)
{
    if (!box)
        return;
    const QValidator* old = box->validator();
    const auto* numbers = qobject_cast<const NumberFieldValidator*>(old);
    if (numbers && numbers->range().min == range.min && numbers->range().max == range.max && numbers->past() == past)
        return;
    box->setValidator(new NumberFieldValidator(range, past, box));
    if (numbers && old->parent() == box)
        delete old;
    KeepRoomForWidestNumber(box);
}

NumberRange NumberFieldRange(const QLineEdit* box)
{
    if (const auto* numbers = box ? qobject_cast<const NumberFieldValidator*>(box->validator()) : nullptr)
        return numbers->range();
    return RangeOf<int32_t>();
}

QString WidestNumberOf(const QLineEdit* box, NumberRange range)
{
    return WidestOf(box, {QString::number(range.min), QString::number(range.max)});
}

void KeepRoomForWidestNumber(QLineEdit* box)
{
    if (!box)
        return;
    // A field whose range follows another field's value says what it can ever show.
    const QVariant declared = box->property(kWidestTextProperty);
    const QString widest = declared.isValid() ? declared.toString() : WidestNumberOf(box, NumberFieldRange(box));
    // As the field sizes itself: the text, its margins and the cursor, then the frame.
    constexpr int kTextMargin = 2;   // the line edit's own margin on each side of its text
    const QMargins text = box->textMargins();
    const QMargins contents = box->contentsMargins();
    const int inner = box->fontMetrics().horizontalAdvance(widest) + 2 * kTextMargin + 1 + text.left() +
                      text.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    const int needed =
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box->fontMetrics().height()), box)
            .width();
    if (box->maximumWidth() < needed)
        box->setMaximumWidth(needed);
    box->setMinimumWidth(needed);
}

bool NumberFieldsComplete(QWidget* dialog, std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* box : fields) {
        if (!box || !box->isEnabled() || !qobject_cast<const NumberFieldValidator*>(box->validator()) ||
            box->hasAcceptableInput())
            continue;
        const NumberRange range = NumberFieldRange(box);
        box->setFocus();
        box->selectAll();
        tolva::ui::messageBox(dialog,
                              QStringLiteral("%1 takes a number from %2 to %3.")
                                  .arg(box->accessibleName())
                                  .arg(range.min)
                                  .arg(range.max),
                              dialog ? dialog->windowTitle() : QString(), tolva::ui::Buttons::Ok,
                              tolva::ui::Icon::Error);
        return false;
    }
    return true;
}

void SetSpanRanges(QLineEdit* position, QLineEdit* size, int32_t nearEdge, int32_t farEdge)
{
    constexpr NumberRange edge = RangeOf<int32_t>();
    const int64_t span = SpanSize(nearEdge, farEdge);
    // Whatever the edges, a size lies within 2^32 of 0 in either direction.
    const QString widest = QString::number(-((int64_t(1) << 32) - 1));
    for (QLineEdit* box : {position, size})
        if (box)
            box->setProperty(kWidestTextProperty, widest);
    SetNumberRange(position, {std::max(edge.min, edge.min - span), std::min(edge.max, edge.max - span)});
    SetNumberRange(size, {edge.min - nearEdge, edge.max - nearEdge});
}

int32_t SpanFarEdge(int64_t position, int64_t size)
{
    constexpr NumberRange edge = RangeOf<int32_t>();
    return static_cast<int32_t>(std::clamp(position + size, edge.min, edge.max));
}

int64_t NumberFieldValue(const QLineEdit* box)
{
    if (!box)
        return 0;
    if (const auto* numbers = qobject_cast<const NumberFieldValidator*>(box->validator()))
        return numbers->valueOf(box->text());
    return ReadSignedNumber(box->text());
}

} // namespace tolva::widgets
