#pragma once

namespace tolva::model {

// printf into one shared 2048-byte buffer; every call reuses it, so a result is used or
// copied before the next call. Longer results are cut to 2047 characters.
const char* FormatStatic(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tolva::model
