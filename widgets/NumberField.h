#pragma once
// Number fields: a line edit that takes only the numbers its record can hold, so that what
// the field shows is what is stored, after selecting again, saving and loading.
#include <QValidator>
#include <cstdint>
#include <limits>

class QLineEdit;

// The numbers a stored field can hold.
struct NumberRange {
    int64_t min = 0;
    int64_t max = 0;
};

// The range of a stored field of type T (its width and sign).
template <class T>
constexpr NumberRange RangeOf()
{
    return {static_cast<int64_t>(std::numeric_limits<T>::min()), static_cast<int64_t>(std::numeric_limits<T>::max())};
}

// Event numbers the user types.
inline constexpr NumberRange kEventNumberRange{0, 9999};

// What a field does with a typed number past its range.
enum class PastRange {
    Refuse,   // the keystroke is refused and the field keeps what it showed
    Clamp,    // the number becomes the nearest end of the range at once
};

// Takes an optional '-' (when the range has negative numbers) and digits; leading zeros are
// dropped as they are typed, so the text is the number's own. A field left empty, or with a
// number below a positive minimum, reads as the number nearest to 0 in range and shows it
// once it loses the focus.
class NumberFieldValidator final : public QValidator {
    Q_OBJECT
public:
    NumberFieldValidator(NumberRange range, PastRange past, QObject* parent);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    NumberRange range() const { return m_range; }
    // The number a text stands for within the range: its leading number (blanks, a sign,
    // digits), 0 when it has none, clamped into the range. Ranges lie within 32 bits.
    int64_t valueOf(const QString& text) const;

private:
    NumberRange m_range;
    PastRange m_past;
};

// Gives a field its range. Text set by the program is shown as it is.
void SetNumberRange(QLineEdit* box, NumberRange range, PastRange past = PastRange::Refuse);
template <class T>
void SetNumberRange(QLineEdit* box, PastRange past = PastRange::Refuse)
{
    SetNumberRange(box, RangeOf<T>(), past);
}

// The number a field shows, within its range; a field without one reads as a signed 32-bit
// number (text that is no number gives 0).
int64_t NumberFieldValue(const QLineEdit* box);
