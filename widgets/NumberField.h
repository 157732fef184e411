#pragma once
// Number fields: a line edit that takes only the numbers its record can hold, so that what
// the field shows is what is stored, after selecting again, saving and loading.
#include <QValidator>
#include <cstdint>
#include <initializer_list>
#include <limits>

class QLineEdit;
class QWidget;

namespace tolva::widgets {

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
// lone sign, reads as 0 and shows it once it loses the focus. In a range that lies all on
// one side of 0, 0 is refused like any number past the range, and a number still short of
// it stays as typed (a dialog's OK refuses it) and reads as the end nearest to 0.
class NumberFieldValidator final : public QValidator {
    Q_OBJECT
public:
    NumberFieldValidator(NumberRange range, PastRange past, QObject* parent);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    NumberRange range() const { return m_range; }
    PastRange past() const { return m_past; }
    // The number a text stands for within the range: its leading number (blanks, a sign,
    // digits), 0 when it has none, clamped into the range. Ranges lie within 40 bits.
    int64_t valueOf(const QString& text) const;

protected:
    // The field keeps room for its widest number when its font or style changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumberRange m_range;
    PastRange m_past;
};

// Gives a field its range (a field that has it already keeps its validator). Text set by
// the program is shown as it is.
void SetNumberRange(QLineEdit* box, NumberRange range, PastRange past = PastRange::Refuse);
template <class T>
void SetNumberRange(QLineEdit* box, PastRange past = PastRange::Refuse)
{
    SetNumberRange(box, RangeOf<T>(), past);
}

// The number a field shows, within its range; a field without one reads as a signed 32-bit
// number (text that is no number gives 0).
int64_t NumberFieldValue(const QLineEdit* box);

// The range a field was given, or that of a signed 32-bit number.
NumberRange NumberFieldRange(const QLineEdit* box);

// The text of the widest number a range holds (its longest end, in the field's font).
QString WidestNumberOf(const QLineEdit* box, NumberRange range);
// Makes a field at least wide enough to show the widest number of its range whole.
void KeepRoomForWidestNumber(QLineEdit* box);

// A dialog's OK finds every field holding a number of its range, or refuses: a field left
// empty, with a lone sign or with a number short of its range gets the focus, and a message
// names it and its range. True when every field holds one.
bool NumberFieldsComplete(QWidget* dialog, std::initializer_list<QLineEdit*> fields);

// A rectangle stored by its edges (signed 32-bit fields) and edited as a position and a
// size: each of the two fields takes only what keeps the far edge, position + size, within
// the stored field, so that nothing wraps. Called whenever either edge changes.
void SetSpanRanges(QLineEdit* position, QLineEdit* size, int32_t nearEdge, int32_t farEdge);
// The size a position and far edge stand for (in 64 bits: a file may hold any two edges).
inline int64_t SpanSize(int32_t nearEdge, int32_t farEdge) { return int64_t(farEdge) - int64_t(nearEdge); }
// The far edge of a position and a size. The fields' ranges keep it within 32 bits; a value
// from elsewhere is held to the nearest end, never wrapped.
int32_t SpanFarEdge(int64_t position, int64_t size);

} // namespace tolva::widgets
