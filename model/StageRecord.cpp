/*
 * Converts one map entry of the mod to and from StageRecord's editable form. FromModMap turns the
 * entry's resource positions into names by asking the mod, copies the text and flag fields, and
 * finds the entry's own place in mod.maps. ToModMap copies those fields back and turns each name
 * into a position, adding names the mod lacks, so calling it can grow the mod's name lists.
 */
#include "model/StageRecord.h"

#include "model/ModConfigResource.h"
#include "platform/text.h"

#include <cstring>

namespace tolva::model {

using tolva::text::copyToZeroedField;
using tolva::text::fieldText;

// Each setter passes the field's full size, so how much text is kept depends only on the array
// lengths declared in the header.
void StageRecord::setTileset(std::string_view text) { copyToZeroedField(tileset, sizeof tileset, text); }
void StageRecord::setFile(std::string_view text) { copyToZeroedField(file, sizeof file, text); }
void StageRecord::setBackground(std::string_view text) { copyToZeroedField(background, sizeof background, text); }
void StageRecord::setSpritesheet1(std::string_view text) { copyToZeroedField(spritesheet1, sizeof spritesheet1, text); }
void StageRecord::setSpritesheet2(std::string_view text) { copyToZeroedField(spritesheet2, sizeof spritesheet2, text); }
void StageRecord::setCaption(std::string_view text) { copyToZeroedField(caption, sizeof caption, text); }

void StageRecord::FromModMap(const QVMOD_MAP_STRUCT& entry, const ModConfigResource& mod)
{
    // A lookup that gives null becomes an empty name rather than a view built from a null pointer.
    auto name = [](const char* n) { return std::string_view(n ? n : ""); };
    setTileset(name(mod.tilesetName(entry.tileset)));
    setBackground(name(mod.backgroundName(entry.background)));
    setSpritesheet1(name(mod.spritesheetName(entry.spritesheet1)));
    setSpritesheet2(name(mod.spritesheetName(entry.spritesheet2)));
    setFile(fieldText(entry.file, sizeof entry.file));
    setCaption(fieldText(entry.caption, sizeof entry.caption));
    scrollType = entry.scrollType;
    bossFightId = entry.bossFightId;
    area = entry.area;
    centerCameraX = entry.centerCameraX;
    centerCameraY = entry.centerCameraY;
    sharePickups = entry.sharePickups;

    // By address: two entries may carry the same file name.
    mapIndex = -1;
    const QVMOD_MAP_STRUCT* first = mod.maps.data();
    // The empty check comes first, so no arithmetic is done on data() of an empty list. Example:
    // with three maps, an entry at first + 2 gets mapIndex 2, while a copy of that entry held
    // elsewhere keeps -1.
    if (!mod.maps.empty() && &entry >= first && &entry < first + mod.maps.size())
        mapIndex = static_cast<int32_t>(&entry - first);
}

void StageRecord::ToModMap(QVMOD_MAP_STRUCT& entry, ModConfigResource& mod) const
{
    copyToZeroedField(entry.file, sizeof entry.file, fieldText(file, sizeof file));
    copyToZeroedField(entry.caption, sizeof entry.caption, fieldText(caption, sizeof caption));
    entry.scrollType = scrollType;
    entry.bossFightId = bossFightId;
    entry.area = area;
    entry.centerCameraX = centerCameraX;
    entry.centerCameraY = centerCameraY;
    entry.sharePickups = sharePickups;

    // The entry may live inside mod.maps; the adds below never touch that list, but the
    // indices are gathered first all the same so that the entry is written in one place.
    auto index = [](int found, auto add) { return found >= 0 ? found : add(); };
    std::string_view bk = fieldText(background, sizeof background);
    std::string_view s1 = fieldText(spritesheet1, sizeof spritesheet1);
    std::string_view s2 = fieldText(spritesheet2, sizeof spritesheet2);
    std::string_view ts = fieldText(tileset, sizeof tileset);
    // index calls add only when the find gave a negative result, so a name already listed is
    // reused. sheet2 is looked up after sheet1's add, so two equal sheet names end up at one
    // position.
    int bkIndex = index(mod.FindBackground(bk), [&] { return mod.AddBackground(bk); });
    int sheet1Index = index(mod.FindSpritesheet(s1), [&] { return mod.AddSpritesheet(s1); });
    int sheet2Index = index(mod.FindSpritesheet(s2), [&] { return mod.AddSpritesheet(s2); });
    int tilesetIndex = index(mod.FindTileset(ts), [&] { return mod.AddTileset(ts); });
    entry.background = bkIndex;
    entry.spritesheet1 = sheet1Index;
    entry.spritesheet2 = sheet2Index;
    entry.tileset = tilesetIndex;
}

} // namespace tolva::model
