#pragma once
// The texts of the NPC table editor's drop lists: the position in each list is the value
// stored in the NPC type.
#include <array>
#include <string>

namespace tolva::tables {

extern const std::array<const char*, 27> kSurfaceLabels;
extern const std::array<const char*, 4> kDeathGraphicLabels;
// "NN - description" for the sound numbers 0..255 (at least two digits).
std::array<std::string, 256> SoundLabels();

} // namespace tolva::tables
