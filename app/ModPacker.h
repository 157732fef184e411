#pragma once
// The mod packing utility: turns the open mod into a folder for players (release mod file,
// compiled maps, pictures, music, sounds, fixed data files), reporting every step in a log
// window. Its choices are kept in ModPacker.cfg in the open mod's folder.
#include "model/PackerSettings.h"

#include <string>

namespace tolva::widgets {
class ErrorWindow;
}
class QWidget;

namespace tolva::app {

// The packer's settings file in the mod's folder.
inline constexpr const char* kPackerSettingsFile = "ModPacker.cfg";

// The settings from the mod folder's ModPacker.cfg, or the defaults ("%s/OUT/" of the mod
// path, both unticked). A file that is there but cannot be taken (too large, a link, ...)
// gives the defaults, and refusal, when asked for, says which file and why.
model::PackerSettings LoadPackerSettings(const std::string& modPath, std::string* refusal = nullptr);
// False, writing nothing, for an output path over 259 characters (it is never cut).
bool SavePackerSettings(const std::string& modPath, const model::PackerSettings& settings);

// Where the output path came from: the user picked or typed it, or the mod's own settings
// file named it.
enum class PackerOutput { ChosenByUser, FromModSettings };

// Packs the open mod into the settings' output folder, writing each step to the log (a log
// without a window takes nothing). Asks, over askOver, before creating a missing output
// folder and before writing into one that already holds files; a folder the mod's settings
// name outside the mod's folder is written only after a question naming it. Returns the
// number of failed steps; skipped, when given, gets the number of files left out with a
// WARNING line (a symbolic link, a pipe or a device where a file should be).
int PackOpenMod(widgets::ErrorWindow& log, const model::PackerSettings& settings, QWidget* askOver = nullptr,
                PackerOutput output = PackerOutput::ChosenByUser, int* skipped = nullptr);
// The absolute folder an output path names (a relative one below the mod's folder, whatever
// folder is current), without a trailing '/'; empty for an empty path.
std::string PackerOutputFolder(const std::string& modPath, const std::string& outputPath);
// Where a folder really leads (links and ".." on the way resolved as far as it exists).
std::string PackerFolderShown(const std::string& folder);
// The folder lies inside the mod's folder (or is it), where both really lead.
bool PackerOutputInsideMod(const std::string& modPath, const std::string& folder);
// The log's last line after failed steps: "[  ERROR  ] Packing failed: N steps failed".
std::string PackingFailedLine(int failedSteps);
// The log's status after a run without failed steps: "Finished packing your mod!", followed,
// when files were left out, by where to read which and why.
std::string PackingFinishedLine(int skippedFiles);

} // namespace tolva::app
