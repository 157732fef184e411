#pragma once
// Puts the stand-in game and its mod code libraries into a game folder.
#include <string>

namespace tolva::tools {

// Copies the built Merrowin.exe to <gameFolder>/Merrowin.exe, the base library to
// <gameFolder>/data/data.so and the sample mod library to
// <gameFolder>/<modFolderName>/<modFolderName>.so, creating the folders. The mod folder
// name must be a single safe path component. False, with a console line, when a file is
// missing or could not be written; files already written stay.
bool InstallGameFiles(const std::string& gameFolder, const std::string& modFolderName);

} // namespace tolva::tools
