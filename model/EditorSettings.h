#pragma once
// The editor's user settings, kept in TolvaEditor.ini in the start folder.
#include <cstdint>
#include <string>

namespace tolva::model {

class SharedBitStream;

struct EditorOptions {
    int32_t defaultZoom = 2;
    bool separateTilesetWindow = true;
    bool wheelZooms = false;
    int32_t defaultTilesetZoom = 2;
    uint8_t tileTypeOpacity = 128;
    bool clearReadOnly = false;
    int32_t colorDepth = 32;
    bool compileReleaseOnSave = true;
    bool editRectsAsXYWH = true;
    bool playSoundOnCaret = false;
    std::string startupModPath;   // at most 259 bytes are stored
    bool focusMapWindowOnLoad = true;
    bool maximizeMapWindow = true;
    bool syncToolsAcrossTabs = true;
};

extern EditorOptions g_Options;
// The current folder when the program started; the settings and catalogue files live there.
extern std::string g_StartDirectory;
// The folder (with its trailing '/') of the file last picked in New or Load (the game
// program or a mod file); empty after a failed mod load. Save and Test and Open Game Here
// start the game from it.
extern std::string g_GameFolder;
// The bare name of that file.
extern std::string g_GameExePath;

inline constexpr int kEditorSettingsVersion = 2;
inline constexpr int kStartupModPathField = 260;

// The settings file: TolvaEditor.ini in the start folder.
std::string EditorSettingsPath();

// Reads the settings file into g_Options. A missing file is replaced by one with the
// current (default) settings. A file too short for its fields leaves g_Options as it was
// and the file untouched; a file larger than any settings file is refused unread, with a
// message box saying so, and leaves g_Options as it was. Returns whether the file was read.
bool LoadEditorSettings();
// Writes g_Options atomically; false when the file could not be written.
bool SaveEditorSettings();

// The packed image itself, for tests and the two calls above.
void WriteEditorSettings(SharedBitStream& stream, const EditorOptions& options);
bool ReadEditorSettings(SharedBitStream& stream, EditorOptions& options);

} // namespace tolva::model
