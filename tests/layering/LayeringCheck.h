#pragma once
// Checks the source tree against the folder table: which folder may include from and link
// against which. Every finding is one line naming the file, the line and the rule broken.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace layering {

// The folder a path below the source root belongs to ("widgets", "modhost/abi", ...),
// or empty for a path outside every source folder (tests/, bench/, the root).
std::string folderOf(const std::string& relativePath);

// Whether code in folder `from` may include a header of folder `to`.
bool mayUse(const std::string& from, const std::string& to);

// Every `#include` of every source folder that goes against the table, and every include
// of a widget header (one of widgetHeaders, or anything from QtWidgets) in model/ or audio/.
std::vector<std::string> includeViolations(const std::filesystem::path& root, const std::set<std::string>& widgetHeaders);

// Every library a folder's CMakeLists.txt links (DEPS of tolva_library, target_link_libraries)
// that the folder may not use, and the widget library linked from model/ or audio/.
std::vector<std::string> linkViolations(const std::filesystem::path& root);

// The header names of Qt's widget module (the files of its include folder).
std::set<std::string> widgetHeaderNames(const std::filesystem::path& qtWidgetsDir);

} // namespace layering
