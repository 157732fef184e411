#pragma once
// ModPacker.cfg, the packing utility's choices kept in the mod's folder: four version
// bytes, the output path's length (16 bits, little-endian) and its bytes, then one byte
// for each option (non-zero: ticked).
#include "platform/fs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tolva::model {

struct PackerSettings {
    std::string outputPath;
    bool includeDebug = false;
    bool includeUncompiled = false;
};

inline constexpr size_t kPackerMaxPath = 259;           // a longer path is never cut
inline constexpr size_t kPackerSettingsMaxBytes = tolva::fs::sizeLimit(tolva::fs::FileKind::PackerSettings).maxBytes;  // a larger file is not read

// The settings a file holds, or the defaults when it is too short, or its path length is
// past the limit or past the file.
PackerSettings DecodePackerSettings(std::span<const uint8_t> bytes, const PackerSettings& defaults);
// The file's bytes; nothing for an output path over kPackerMaxPath characters.
std::optional<std::string> EncodePackerSettings(const PackerSettings& settings);

} // namespace tolva::model
