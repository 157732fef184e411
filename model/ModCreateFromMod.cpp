// Creating a mod configuration from a classic single-player mod folder.
#include "model/BaseGameTables.h"
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>

namespace tolva::model {

namespace {
using namespace tolva;

std::optional<std::vector<uint8_t>> readTable(const std::string& folder, const char* name)
{
    return ReadWholeFile(fs::resolveCaseInsensitive(folder + "/" + name));
}
} // namespace

bool ModConfigResource::CreateFromMod(const std::string& folder)
{
    // Built apart and swapped in at the end, so a failure leaves this object as it was.
    ModConfigResource mod;
    if (!mod.Load("data", false, true, false)) {
        console::printf("Unable to load baseline mod (data folder).\r\n");
        return false;
    }
    mod.tilesets.clear();
    mod.spritesheets.clear();
    mod.backgrounds.clear();
    mod.maps.clear();
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    text::copyToZeroedField(mod.author, sizeof mod.author, "Unknown");
    text::copyToZeroedField(mod.title, sizeof mod.title, fs::fileName(path));
    mod.version = ModVersion{1, 0, 0, 0};
    mod.isRelease = 1;
    mod.saveSlotCount = 30;
    mod.allowCarryingPlayers = mod.allowSpecialMove = mod.allowFishing = true;
    mod.startMap = 1;
    mod.startX = mod.startY = 0;
    mod.startEvent = 200;
    mod.startHp = 3;
    mod.startMaxHp = 3;
    mod.path = path;

    if (auto music = readTable(path, "music.tbl")) {
        // Each name is registered unless the list has it (in any letter case, cut to its
        // field as the list's own search cuts it), looked up through an index: the list's
        // search for each of a long table's names would take the square of its rows.
        const std::vector<std::string> names = ParseMusicTable(*music);
        MusicNameIndex known(mod, names.size());
        for (const std::string& name : names) {
            if (known.find(name) >= 0)
                continue;
            if (mod.AppendMusic(name, MUSIC_TYPE_BRELODY) < 0)
                break;
            known.appended();
        }
    } else {
        console::printf("INFO: ModConfigResource::CreateFromMod() - Did not find 'music.tbl'...\r\n");
    }

    std::vector<StageTableRow> rows;
    if (auto mrmap = readTable(path, "mrmap.bin"))
        rows = ParseMrmapBin(*mrmap);
    else if (auto stage = readTable(path, "stage.tbl"))
        rows = ParseStageTable(*stage);
    else {
        console::printf("ERROR: ModConfigResource::CreateFromMod() - Unable to create qvmod (No compatible stage "
                        "resources found)\r\n");
        return false;
    }
    {
        // The rows' pictures are looked for in one listing of each folder of the mod, not
        // on the disk for each row; the rows' lines go out in pieces, not a write each.
        PictureLookupScope pictures;
        console::Batch lines;
        for (const StageTableRow& row : rows)
            if (RegisterStageRow(mod, row, {}) != -1)
                console::printf("Added map \"%s\" (%s)!\r\n", row.caption.c_str(), row.file.c_str());
    }

    NpcNameTable table(mod);
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (table.LoadNpcTable(std::string("\x01") + fs::resolveCaseInsensitive(path + "/npc.tbl"), mod)) {
#pragma GCC diagnostic pop
        ApplyNpcTableRows(mod.npcs, table);
        if (mod.npcs.size() > table.tblCount)
            mod.npcs.resize(table.tblCount);
    } else {
        console::printf("INFO: ModConfigResource::CreateFromMod() - Did not find 'npc.tbl'...\r\n");
    }
    *this = std::move(mod);
    return true;
}

} // namespace tolva::model
