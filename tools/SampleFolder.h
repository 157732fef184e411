#pragma once
// Lays out a sample game folder: everything the editor reads from a game installation,
// made by our own code.
#include <string>

namespace tolva::tools {

// The sample mod's folder; its code library is <name>/<name>.so.
inline constexpr const char* kSampleModName = "SampleMod";

struct SampleFolderOptions {
    // The full base game (110 maps, every asset) with a sample mod made from it and the
    // settings that open it; false makes a small base game only, for test fixtures.
    bool full = true;
};

// Writes the sample game folder at root (created when missing). Deterministic: the same
// options give the same bytes. False when a file could not be written.
bool WriteSampleFolder(const std::string& root, const SampleFolderOptions& options = {});

} // namespace tolva::tools
