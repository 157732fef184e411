#include "model/PackerSettings.h"

namespace tolva::model {

PackerSettings DecodePackerSettings(std::span<const uint8_t> b, const PackerSettings& defaults)
{
    if (b.size() < 6)
        return defaults;
    const size_t length = size_t(b[4]) | size_t(b[5]) << 8;
    // A stored length past the limit, or past the file, is not taken as a path.
    if (length > kPackerMaxPath || 6 + length + 2 > b.size())
        return defaults;
    PackerSettings s;
    s.outputPath.assign(reinterpret_cast<const char*>(b.data()) + 6, length);
    s.includeDebug = b[6 + length] != 0;
    s.includeUncompiled = b[7 + length] != 0;
    return s;
}

std::optional<std::string> EncodePackerSettings(const PackerSettings& s)
{
    // A cut path would name another folder.
    if (s.outputPath.size() > kPackerMaxPath)
        return std::nullopt;
    const std::string& path = s.outputPath;
    std::string bytes = {1, 0, 0, 0, static_cast<char>(path.size() & 0xFF), static_cast<char>(path.size() >> 8)};
    bytes += path;
    bytes += static_cast<char>(s.includeDebug ? 1 : 0);
    bytes += static_cast<char>(s.includeUncompiled ? 1 : 0);
    return bytes;
}

} // namespace tolva::model
