#include "widgets/NumberField.h"

#include "platform/text.h"
#include "widgets/WidgetHelpers.h"

#include <QLineEdit>
#include <algorithm>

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
}

QValidator::State NumberFieldValidator::validate(QString& input, int& pos) const
{
    if (input.isEmpty())
        return Intermediate;
    Parsed p;
    if (!parse(input, p) || (p.negative && m_range.min >= 0))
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
    if (value < m_range.min || (p.negative && value == 0))
        return Intermediate;   // more digits may still reach the range; "-0" is not yet a number
    return Acceptable;
}

void NumberFieldValidator::fixup(QString& input) const { input = QString::number(valueOf(input)); }

int64_t NumberFieldValidator::valueOf(const QString& text) const
{
    // Text the program put there is read by its leading number: blanks, a sign, digits.
    // It saturates at 32 bits, where every range lies.
    return std::clamp<int64_t>(tolva::text::leadingInt(tolva::text::toBytes(text)), m_range.min, m_range.max);
}

void SetNumberRange(QLineEdit* box, NumberRange range, PastRange past)
{
    if (!box)
        return;
    const QValidator* old = box->validator();
    box->setValidator(new NumberFieldValidator(range, past, box));
    if (qobject_cast<const NumberFieldValidator*>(old) && old->parent() == box)
        delete old;
}

int64_t NumberFieldValue(const QLineEdit* box)
{
    if (!box)
        return 0;
    if (const auto* numbers = qobject_cast<const NumberFieldValidator*>(box->validator()))
        return numbers->valueOf(box->text());
    return ReadSignedNumber(box->text());
}
