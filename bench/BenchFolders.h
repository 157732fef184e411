#pragma once
// The folders the map benchmarks work in: a fresh temporary folder, and a mod folder below
// it with the sub-folders the map files and sheets live in; and the record of a bench map.
#include "model/StageRecord.h"
#include "platform/fs.h"
#include "platform/gfx.h"

#include <cstdlib>
#include <string>
#include <vector>

// A new folder /tmp/tolva-bench-<tag>-XXXXXX; its path.
inline std::string makeBenchRoot(const std::string& tag)
{
    std::string pattern = "/tmp/tolva-bench-" + tag + "-XXXXXX";
    return ::mkdtemp(pattern.data());
}

// The mod folder's Stage and Npc sub-folders.
inline void makeBenchModFolders(const std::string& modPath)
{
    tolva::fs::makeDirectories(modPath + "/Stage");
    tolva::fs::makeDirectories(modPath + "/Npc");
}

// A map record whose tileset, background and both sheets are the bench mod's "Bench".
inline tolva::model::StageRecord benchStageRecord(const std::string& file)
{
    tolva::model::StageRecord r;
    r.setFile(file);
    r.setCaption(file);
    r.setTileset("Bench");
    r.setBackground("Bench");
    r.setSpritesheet1("Bench");
    r.setSpritesheet2("Bench");
    return r;
}

// An 8-bit tileset picture of 16 x 16 tiles of 16 dots, the usual kind, saved as a PNG.
inline void saveBenchTileset8(const std::string& png)
{
    tolva::gfx::Bitmap tiles(256, 256, 8);
    std::vector<tolva::gfx::Color> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = tolva::gfx::rgb(i, 255 - i, (i * 7) & 0xFF);
    tiles.setColorTable(colours);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            tiles.setPixelIndex(x, y, (x * 3 + y) & 0xFF);
    tiles.savePng(png);
}
