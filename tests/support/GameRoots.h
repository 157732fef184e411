#pragma once
// The built stand-in game roots (one per game variant, each with Merrowin.exe, data/data.so
// and the sample mod libraries) and game folders laid out from them in a test's own folder.
#include <string>

namespace gameroots {

// <build>/game/roots/<variant>: gameroot, gameroot-no-te-free, ...
std::string root(const std::string& variant = "gameroot");
// A mod folder of a built root (TestMod, InitFails, data, ...).
std::string modFolder(const std::string& folder, const std::string& variant = "gameroot");

// Copies a variant's Merrowin.exe and data/data.so to <folder>, and, when libraryOf is not
// empty, the built library of that mod folder to <folder>/<modName>/<modName>.so; the mod
// folder is made either way. False when a copy failed.
bool layOut(const std::string& folder, const std::string& modName, const std::string& libraryOf = "TestMod",
            const std::string& variant = "gameroot");

} // namespace gameroots
