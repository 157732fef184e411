#pragma once
// Text and table files of the sample game folder, written by our own code.
#include <cstdint>
#include <string>
#include <vector>

namespace tolva::tools {

namespace sample {

// The tile-type catalogue: a header line, then one line per attribute 0..255.
std::string tileTypeCatalogue();

// An NPC table file in the "PNT4" form with the given number of rows.
std::vector<uint8_t> npcTable(int rows);

// The base game's own scripts (plain text; encode before writing).
std::string headScript();
std::string armsItemScript();
std::string stageSelectScript();
std::string creditScript();
// The script of a base-game map.
std::string mapScript(int mapIndex, const std::string& caption);

// The value names of TE_TSC_argNames.txt: a few names per argument type, and music
// lines with their third column.
std::string tscArgNamesText();

// A short sequenced song: a melody on one track and a beat on one drum track.
std::vector<uint8_t> brelodySong(int seed);

} // namespace sample

} // namespace tolva::tools
