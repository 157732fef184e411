#pragma once
// Event numbers in edit boxes: "# %04d" while shown, the plain number while typed.
// The widget forms live with the shared controls; these work on the text.
#include <string>
#include <string_view>

namespace tolva::model {

inline constexpr int kMaxEventNumber = 9999;
// After a leading "# " the number that follows, else the number the text spells; bounded
// to 0..9999. Prints "Got Value".
int ParseEventNumberText(std::string_view text);
// The text read as a plain number, clamped to 0..9999, shown "# %04d".
std::string FormatEventNumberText(std::string_view text);
// The plain number ParseEventNumberText reads from the text.
std::string UnformatEventNumberText(std::string_view text);

} // namespace tolva::model
