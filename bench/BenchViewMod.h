/*
 * Builds, on first use, a throwaway mod in a fresh temporary folder and points the global open mod
 * at it. The mod holds an 8-bit tileset, a tile-type file, a background and an NPC sheet. Maps are
 * created inside it only when a benchmark asks for them. benchMod() keeps the single instance in a
 * function-local static, so the files are written once per process and the folder is removed when
 * the program exits.
 */
#pragma once
// The mod the map view benchmarks open: an 8-bit tileset of 256 tiles (back and front),
// a background and an NPC sheet, and maps of random tiles made on demand.
#include "bench/BenchFolders.h"
#include "model/EditorMod.h"
#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace benchview {

struct BenchMod {
    std::string root;

    BenchMod()
    {
        root = makeBenchRoot("view");
        tolva::model::g_OpenMod.Clear();
        tolva::model::g_OpenMod.config.path = root + "/Mod";
        const std::string mod = tolva::model::g_OpenMod.config.path;
        makeBenchModFolders(mod);
        saveBenchTileset8(mod + "/Stage/PrtBench.png");
        // One type byte per tile for all 256 tiles of the tileset: even tiles get type 1 and odd
        // tiles get type 2.
        std::string qva(256, '\0');
        for (int i = 0; i < 256; ++i)
            qva[size_t(i)] = char(1 + i % 2);   // back, front
        tolva::fs::replaceFileAtomically(mod + "/Stage/Bench.qva", qva);
        tolva::gfx::Bitmap bk(320, 240, 32);
        tolva::gfx::fillRect(bk, bk.rect(), tolva::gfx::rgb(20, 40, 90));
        bk.savePng(mod + "/bkBench.png");
        tolva::gfx::Bitmap sheet(64, 64, 32);
        sheet.savePng(mod + "/Npc/NpcBench.png");
        // Types 1 and 2 are both shown, but only type 2 is marked front, so type-1 tiles draw as
        // back tiles.
        tolva::model::g_TileTypeTable[tolva::model::kTileTypeShownRow][1] = tolva::model::g_TileTypeTable[tolva::model::kTileTypeShownRow][2] = true;
        tolva::model::g_TileTypeTable[tolva::model::kTileTypeFrontRow][2] = true;
    }
    // The static instance is destroyed at program exit, and this shell call then deletes the whole
    // temporary folder.
    ~BenchMod() { std::system(("rm -rf '" + root + "'").c_str()); }

    tolva::model::StageRecord record(const std::string& file) const { return benchStageRecord(file); }
    // A map of random tiles in the mod's list; its position.
    int make(const std::string& file, int w, int h)
    {
        // A map already in the list is reused by file name, so a later call with other w and h
        // returns the first map unchanged.
        for (size_t i = 0; i < tolva::model::g_OpenMod.config.maps.size(); ++i)
            if (tolva::model::g_OpenMod.config.maps[i].file == file)
                return int(i);
        tolva::console::Capture quiet;
        if (!tolva::model::g_OpenMod.CreateMap(record(file), w, h))
            return -1;
        tolva::model::TolvaMap map;
        if (map.load(record(file)) != tolva::model::MAP_LOAD_OK)
            return -1;
        // The fixed seed gives every run the same tiles, and the mask keeps each index within the
        // tileset's 256 tiles.
        std::mt19937 rng(7);
        for (auto& t : map.tileLayer)
            t = uint16_t(rng() & 0xFF);
        if (!map.save(false))
            return -1;
        // The list's last position is returned, where CreateMap's new map is taken to be.
        return int(tolva::model::g_OpenMod.config.maps.size()) - 1;
    }
};

inline BenchMod& benchMod()
{
    static BenchMod mod;
    return mod;
}

} // namespace benchview
