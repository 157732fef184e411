/*
 * Converts event-number edit text between the shown "# 0042" form and the plain number, clamping
 * every value to 0..kMaxEventNumber and logging each conversion to the console.
 */
#include "model/EventNumberText.h"

#include "platform/console.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>

namespace tolva::model {

int ParseEventNumberText(std::string_view text)
{
    // Only the first 63 characters are looked at.
    text = text.substr(0, 63);
    std::string_view digits = text;
    if (digits.size() >= 2 && digits[0] == '#' && digits[1] == ' ')
        digits.remove_prefix(2);
    // The clamp keeps the result in 0..9999, so 12345 becomes 9999 and a negative value becomes 0.
    int value = std::clamp(text::leadingInt(digits), 0, kMaxEventNumber);
    console::printf("Got Value \"%d\"\r\n", value);
    return value;
}

std::string FormatEventNumberText(std::string_view text)
{
    text = text.substr(0, 63);
    int raw = text::leadingInt(text);
    int value = std::clamp(raw, 0, kMaxEventNumber);
    std::string shown(text);
    console::printf("\"%s\" = \"%d\"\r\n", shown.c_str(), value);
    char out[16];
    // %04d pads to four digits, so 7 becomes "# 0007"; the 16-byte buffer holds the longest
    // result, "# 9999".
    std::snprintf(out, sizeof out, "# %04d", value);
    console::printf("  > Got \"%s\"\r\n", out);
    return out;
}

std::string UnformatEventNumberText(std::string_view text)
{
    return std::to_string(ParseEventNumberText(text));
}

} // namespace tolva::model
