/*
 * Builds the base mod in memory and writes its map and music tables as fixed-width binary rows.
 * mapNames gathers the names of each used map slot, then stageTable, mrmapTable and musicTable lay
 * those names out at fixed byte offsets. WriteSampleTables writes all rows into the data folder.
 * It then writes a classic mod folder with the first three maps and four music rows, and copies
 * into it the data-folder files those maps name.
 */
#include "tools/SampleTables.h"

#include "model/BaseGameTables.h"
#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "res/BaseMod.h"

#include <cstring>

using namespace tolva::res;
using namespace tolva::model;

namespace tolva::tools {

namespace {
using namespace tolva;

void putField(std::string& row, size_t at, size_t size, std::string_view text)
{
    // Copies at most size - 1 bytes into a zero-filled row, so every field keeps a terminating
    // zero. A 40-character name in a 32-byte field keeps only its first 31 characters.
    std::memcpy(&row[at], text.data(), std::min(text.size(), size - 1));
}

std::string nameOr0(const char* name) { return name ? name : "0"; }

struct MapNames {
    std::string tileset, file, background, sheet1, sheet2, caption;
    uint8_t scroll, boss;
};

std::vector<MapNames> mapNames(const ModConfigResource& mod, size_t count)
{
    std::vector<MapNames> out;
    for (const QVMOD_MAP_STRUCT& m : mod.maps) {
        // Free slots are skipped and don't count toward count.
        if (out.size() == count)
            break;
        if (m.isFreeSlot())
            continue;
        // The background gets a "bk" prefix, so the name is also the picture's file stem, later
        // used as bk<name>.png.
        out.push_back({nameOr0(mod.tilesetName(m.tileset)), m.file, "bk" + nameOr0(mod.backgroundName(m.background)),
                       nameOr0(mod.spritesheetName(m.spritesheet1)), nameOr0(mod.spritesheetName(m.spritesheet2)),
                       m.caption, m.scrollType, m.bossFightId});
    }
    return out;
}

std::string stageTable(const std::vector<MapNames>& maps)
{
    std::string out;
    for (const MapNames& m : maps) {
        // Bytes not written below stay zero.
        std::string row(kStageTblRowSize, '\0');
        putField(row, 0, 32, m.tileset);
        putField(row, 32, 32, m.file);
        row[64] = static_cast<char>(m.scroll);
        putField(row, 68, 32, m.background);
        putField(row, 100, 32, m.sheet1);
        putField(row, 132, 32, m.sheet2);
        row[164] = static_cast<char>(m.boss);
        putField(row, 197, 32, m.caption);
        out += row;
    }
    return out;
}

std::string mrmapTable(const std::vector<MapNames>& maps)
{
    const uint32_t n = static_cast<uint32_t>(maps.size());
    // The row count comes first as 4 bytes, lowest byte first, whatever the host order. Three maps
    // give the bytes 03 00 00 00.
    std::string out = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
    for (const MapNames& m : maps) {
        std::string row(kMrmapRowSize, '\0');
        putField(row, 0, 16, m.tileset);
        putField(row, 16, 16, m.file);
        row[32] = static_cast<char>(m.scroll);
        putField(row, 33, 16, m.background);
        putField(row, 49, 16, m.sheet1);
        putField(row, 65, 16, m.sheet2);
        row[81] = static_cast<char>(m.boss);
        putField(row, 82, 34, m.caption);
        out += row;
    }
    return out;
}

std::string musicTable(const ModConfigResource& mod, size_t count)
{
    std::string out;
    for (size_t i = 0; i < mod.music.size() && i < count; ++i) {
        std::string row(kMusicTblRowSize, '\0');
        putField(row, 0, kMusicTblRowSize, mod.music[i].name);
        out += row;
    }
    return out;
}

bool write(const std::string& path, const std::string& bytes)
{
    // Parent folders are created first. On any failure the path is logged and false is returned.
    if (fs::makeDirectories(fs::parentFolder(path)) && fs::replaceFileAtomically(path, bytes))
        return true;
    console::printf("ERROR: WriteSampleFolder() - Cannot write \"%s\"\r\n", path.c_str());
    return false;
}

bool copyFromData(const std::string& data, const std::string& classic, const std::string& relative)
{
    return fs::makeDirectories(fs::parentFolder(classic + "/" + relative)) &&
           fs::copyFile(data + "/" + relative, classic + "/" + relative, false);
}
} // namespace

bool WriteSampleTables(const std::string& root)
{
    const ModConfigResource base = MakeBaseMod(true);
    const std::string data = fs::join(root, "data");
    const std::vector<MapNames> all = mapNames(base, base.maps.size());
    // && stops at the first failed write, so a failed stage.tbl skips the other two tables.
    bool ok = write(data + "/stage.tbl", stageTable(all)) && write(data + "/mrmap.bin", mrmapTable(all)) &&
              write(data + "/music.tbl", musicTable(base, base.music.size()));

    // The classic mod: three maps of the base game, with the pictures they name.
    const std::string classic = fs::join(root, kSampleClassicModName);
    const std::vector<MapNames> three = mapNames(base, 3);
    // write comes before && ok, so the classic files are still written after an earlier failure.
    ok = write(classic + "/stage.tbl", stageTable(three)) && ok;
    ok = write(classic + "/music.tbl", musicTable(base, 4)) && ok;
    for (const MapNames& m : three) {
        // The results of these copies are ignored. Only npc.tbl's copy affects the result.
        copyFromData(data, classic, m.background + ".png");
        copyFromData(data, classic, "Npc/Npc" + m.sheet1 + ".png");
        copyFromData(data, classic, "Npc/Npc" + m.sheet2 + ".png");
        copyFromData(data, classic, "Stage/Prt" + m.tileset + ".png");
        copyFromData(data, classic, "Stage/" + m.tileset + ".qva");
        for (const char* ext : {".qvm", ".qve", ".qvn", ".tsc"})
            copyFromData(data, classic, "Stage/" + m.file + ext);
    }
    ok = copyFromData(data, classic, "npc.tbl") && ok;
    return ok;
}

} // namespace tolva::tools
