#pragma once
// The pictures and files the bullet and weapon editors show in the sample game: the weapon
// sheet and icon sheet with a picture for every default weapon, the bullet sheet with every
// default bullet, the item sheet, and a test character (Players/Tester) with its pictures.
#include <string>

namespace tolva::tools {

// Writes them below <root>/data; false when a file could not be written.
bool WriteSampleGameplayFiles(const std::string& root);

} // namespace tolva::tools
