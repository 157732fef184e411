#pragma once
// The resources compiled into the program (see res/): built-in pictures, icons and data.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {

// An embedded data resource copied into a buffer of its length plus two zero bytes;
// null and length 0 when it is missing.
std::unique_ptr<uint8_t[]> LoadRcData(std::string_view id, size_t& length);
// An embedded resource of a name and type (for pictures: "PNG"), as bytes.
std::optional<std::vector<uint8_t>> CreateResourceStream(std::string_view name, std::string_view type);

// The Qt resource path under which a resource of that name and type is compiled in.
std::string ResourcePath(std::string_view name, std::string_view type);

} // namespace tolva::model
