// Number fields typed into key by key: each takes only what its stored field can hold.
#include "widgets/NumberField.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolva::widgets;

namespace {
struct TypedCase {
    const char* kind;
    NumberRange range;
    PastRange past;
    const char* typed;
    const char* shown;
    int64_t value;
};

constexpr NumberRange kByte = RangeOf<uint8_t>();
constexpr NumberRange kWord = RangeOf<uint16_t>();
constexpr NumberRange kSigned = RangeOf<int32_t>();
constexpr NumberRange kFacing{0, 7};

const TypedCase kTyped[] = {
    {"unsigned byte past 255", kByte, PastRange::Refuse, "300", "30", 30},
    {"unsigned byte, negative", kByte, PastRange::Refuse, "-1", "1", 1},
    {"unsigned byte at its end", kByte, PastRange::Refuse, "255", "255", 255},
    {"unsigned 16-bit past its end", kWord, PastRange::Refuse, "70000", "7000", 7000},
    {"unsigned 16-bit, negative", kWord, PastRange::Refuse, "-5", "5", 5},
    {"unsigned 16-bit at its end", kWord, PastRange::Refuse, "65535", "65535", 65535},
    {"signed 32-bit past its end", kSigned, PastRange::Refuse, "99999999999", "999999999", 999999999},
    {"signed 32-bit, negative", kSigned, PastRange::Refuse, "-5", "-5", -5},
    {"signed 32-bit at its low end", kSigned, PastRange::Refuse, "-2147483648", "-2147483648", INT32_MIN},
    {"signed 32-bit past its low end", kSigned, PastRange::Refuse, "-2147483649", "-214748364", -214748364},
    {"signed 32-bit, letters", kSigned, PastRange::Refuse, "12x", "12", 12},
    {"signed 32-bit, blanks and a plus", kSigned, PastRange::Refuse, " +4 2", "42", 42},
    {"leading zeros", kWord, PastRange::Refuse, "007", "7", 7},
    {"a range of its own", kFacing, PastRange::Refuse, "9", "", 0},
    {"a range of its own, two digits", kFacing, PastRange::Refuse, "75", "7", 7},
    {"event number past 9999", kEventNumberRange, PastRange::Clamp, "12345", "9999", 9999},
    {"event number, negative", kEventNumberRange, PastRange::Clamp, "-3", "3", 3},
};
} // namespace

TEST(NumberField, TakesOnlyWhatItsStoredFieldHolds)
{
    for (const TypedCase& c : kTyped) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        QLineEdit box;
        SetNumberRange(&box, c.range, c.past);
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.text().toStdString(), c.shown);
        EXPECT_EQ(NumberFieldValue(&box), c.value);
    }
}

// A field left empty, or with a lone sign, reads as 0 and shows it once the user leaves it.
TEST(NumberField, AnUnfinishedNumberShowsWhatItReadsAs)
{
    for (const char* typed : {"", "-", "-0"}) {
        SCOPED_TRACE(typed);
        QLineEdit box;
        SetNumberRange<int32_t>(&box);
        box.setText("17");
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClicks(&box, QString::fromLatin1(typed));
        EXPECT_EQ(NumberFieldValue(&box), 0);
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_EQ(box.text(), "0");
    }
}

// Text the program shows is kept as it is; typing into it goes by the range.
TEST(NumberField, ShownTextIsKeptAndReadWithinTheRange)
{
    QLineEdit box;
    SetNumberRange<uint8_t>(&box);
    box.setText("N/A");
    EXPECT_EQ(box.text(), "N/A");
    EXPECT_EQ(NumberFieldValue(&box), 0);
    box.setText("200");
    box.end(false);
    QTest::keyClicks(&box, "0");
    EXPECT_EQ(box.text(), "200");
    EXPECT_EQ(NumberFieldValue(&box), 200);
    // A field without a range reads its text as a signed 32-bit number.
    QLineEdit plain;
    plain.setText("99999999999");
    EXPECT_EQ(NumberFieldValue(&plain), INT32_MAX);
}
