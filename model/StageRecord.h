#pragma once
// The editable form of one map entry of the mod: the entry's resource names instead of
// their positions in the mod's name lists, and the entry's own position in the map list.
#include <cstdint>
#include <string_view>

namespace tolva::model {

struct QVMOD_MAP_STRUCT;
class ModConfigResource;

struct StageRecord {
    char tileset[32] = {};
    char file[32] = {};          // map file name, without folder or extension
    uint8_t scrollType = 0;      // background scroll type 0..7
    char background[32] = {};
    char spritesheet1[32] = {};
    char spritesheet2[32] = {};
    uint8_t bossFightId = 0;     // 0..9
    char caption[35] = {};
    int32_t area = 0;            // position in the mod's area list
    int32_t mapIndex = -1;       // position of the entry in the mod's map list, -1 when not in it
    bool centerCameraX = false;
    bool centerCameraY = false;
    bool sharePickups = false;

    StageRecord() = default;
    StageRecord(const StageRecord&) = default;
    StageRecord& operator=(const StageRecord&) = default;
    bool operator==(const StageRecord&) const = default;

    // Fills the record from an entry of the mod. A name position outside its list (an
    // entry whose add failed holds -1) gives an empty name. mapIndex is the position of
    // this very entry in the mod's map list (found by address, not by name), else -1.
    void FromModMap(const QVMOD_MAP_STRUCT& entry, const ModConfigResource& mod);
    // Writes the record into an entry of the mod: the file name cut to 31 characters and
    // the caption to 33; every resource name is looked up in the mod's list and added when
    // missing (an add that fails stores -1).
    void ToModMap(QVMOD_MAP_STRUCT& entry, ModConfigResource& mod) const;

    // Setters that cut the text to the field.
    void setTileset(std::string_view text);
    void setFile(std::string_view text);
    void setBackground(std::string_view text);
    void setSpritesheet1(std::string_view text);
    void setSpritesheet2(std::string_view text);
    void setCaption(std::string_view text);
};

} // namespace tolva::model
