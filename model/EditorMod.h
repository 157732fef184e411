#pragma once
// The mod the editor has open: its configuration and the game pictures the previews need.
#include "model/ModConfigResource.h"
#include "model/TolvaBitMap.h"
#include "platform/fs.h"

#include <array>
#include <string>

namespace tolva::model {

struct StageRecord;

enum SurfaceId {
    SURFACE_ID_TITLE = 0,
    SURFACE_ID_NEMRA = 1,
    SURFACE_ID_MAP_TILESET = 2,
    SURFACE_ID_FADE = 6,
    SURFACE_ID_ITEM_IMAGE = 8,
    SURFACE_ID_ARMS = 11,
    SURFACE_ID_ARMS_IMAGE = 12,
    SURFACE_ID_STAGE_ITEM = 14,
    SURFACE_ID_MY_CHAR = 16,
    SURFACE_ID_BULLET = 17,
    SURFACE_ID_CARET = 19,
    SURFACE_ID_NPC_SYM = 20,
    SURFACE_ID_NPC_TILESET_1 = 21,
    SURFACE_ID_NPC_TILESET_2 = 22,
    SURFACE_ID_NPC_REGU = 23,
    SURFACE_ID_TEXT_BOX = 26,
    SURFACE_ID_FACE = 27,
    SURFACE_ID_CREDITS_IMAGE = 36,
    SURFACE_ID_GUI = 39,
    SURFACE_ID_FACE_COLOR_MASK = 41,
    SURFACE_ID_CHAT_TOPICS = 42,
    SURFACE_ID_CONTROLS = 44,
    SURFACE_ID_DEMO_EDITOR = 46,
    SURFACE_ID_HELP_IMAGES = 47,
    SURFACE_ID_COUNT = 48
};

struct SurfaceFile {
    SurfaceId id;
    const char* name;   // as printed
    const char* file;   // relative to the folder, without ".png"
};
// The 21 pictures a load reads, in the order it reads them.
extern const std::array<SurfaceFile, 21> g_SurfaceFiles;

class EditorMod {
public:
    EditorMod() = default;
    ~EditorMod() = default;
    EditorMod(const EditorMod&) = delete;
    EditorMod& operator=(const EditorMod&) = delete;

    // What all of a mod's own pictures may decode to, its game pictures and the pictures of
    // its open maps: twice a 4096 x 4096 picture at 32 bits (a mod's pictures take a few
    // MiB). The game's own pictures, which stand in for those a mod lacks, are not counted.
    static constexpr int64_t kPictureBudget = 128ll << 20;

    // Opens a mod folder; false only when the mod file cannot be read (then nothing else
    // changes). While a mod is open, no symbolic link below its folder is followed. A
    // picture that would take more than is left of kPictureBudget is refused undecoded,
    // with a message box naming it and why.
    bool Load(const std::string& modPath);
    bool Save(bool release) { return config.Save(release); }
    void Clear()
    {
        config.Clear();
        m_folderGuard = {};
    }

    // A new map with its files, script and entry.
    bool CreateMap(const StageRecord& record, int width, int height);
    bool CreateDefaultMap(const std::string& fileName, int width, int height);
    // A new entry copied from the entry at position (no files are copied).
    bool CopyMap(int position, const std::string& newFileName);
    // Removes the entry at that position; no files are deleted.
    bool DeleteMap(int position);

    // The picture of a surface number; null for numbers of 48 or more.
    TolvaBitMap* Surface(int id);

    ModConfigResource config;
    // What the mod's own pictures (these and its maps') decode to comes out of it; it
    // outlives every picture that holds a share of it.
    PictureBudget pictureBudget{kPictureBudget};
    std::array<TolvaBitMap, SURFACE_ID_COUNT> surfaces;

private:
    tolva::fs::GuardedFolder m_folderGuard;
};

extern EditorMod g_OpenMod;

// The text of a new map's script: four events that show the map name, start music 1 and
// fade in from each direction.
extern const char* const g_DefaultMapScript;

} // namespace tolva::model
