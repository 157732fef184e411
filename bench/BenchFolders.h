#pragma once
// The folders the map benchmarks work in: a fresh temporary folder, and a mod folder below
// it with the sub-folders the map files and sheets live in; and the record of a bench map.
#include "model/StageRecord.h"
#include "platform/fs.h"

#include <cstdlib>
#include <string>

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
inline StageRecord benchStageRecord(const std::string& file)
{
    StageRecord r;
    r.setFile(file);
    r.setCaption(file);
    r.setTileset("Bench");
    r.setBackground("Bench");
    r.setSpritesheet1("Bench");
    r.setSpritesheet2("Bench");
    return r;
}
