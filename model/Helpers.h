#pragma once
// Small helpers several windows share.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// printf into one shared 2048-byte buffer; every call reuses it, so a result is used or
// copied before the next call. Longer results are cut to 2047 characters.
const char* FormatStatic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Event numbers in edit boxes: "# %04d" while shown, the plain number while typed.
// The widget forms live with the shared controls; these work on the text.
inline constexpr int kMaxEventNumber = 9999;
// After a leading "# " the number that follows, else the number the text spells; bounded
// to 0..9999. Prints "Got Value".
int ParseEventNumberText(std::string_view text);
// The text read as a plain number, clamped to 0..9999, shown "# %04d".
std::string FormatEventNumberText(std::string_view text);
// The plain number ParseEventNumberText reads from the text.
std::string UnformatEventNumberText(std::string_view text);

// An embedded data resource copied into a buffer of its length plus two zero bytes;
// null and length 0 when it is missing.
std::unique_ptr<uint8_t[]> LoadRcData(std::string_view id, size_t& length);
// An embedded resource of a name and type (for pictures: "PNG"), as bytes.
std::optional<std::vector<uint8_t>> CreateResourceStream(std::string_view name, std::string_view type);
// The Qt resource path under which a resource of that name and type is compiled in.
std::string ResourcePath(std::string_view name, std::string_view type);
