#pragma once
// The base game's map and music tables (stage.tbl, mrmap.bin, music.tbl) in the data
// folder, and a small classic single-player mod folder beside it, so that the table
// importers and creating a mod from a classic folder have something real to read.
#include <string>

namespace tolva::tools {

inline constexpr const char* kSampleClassicModName = "ClassicMod";

// Writes them below root, whose data folder already holds the base mod and its pictures.
bool WriteSampleTables(const std::string& root);

} // namespace tolva::tools
