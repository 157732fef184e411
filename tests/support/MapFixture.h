#pragma once
// A mod folder with everything a map load needs: a Stage folder with a tileset picture
// and its attributes, a background and two sprite sheets. Registers its mod as the open
// one for the model while alive. Shared by every test folder that loads or edits maps.
#include "platform/ByteOrder.h"
#include "model/MapCompiler.h"
#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "model/SharedBitStream.h"
#include "model/TolvaMap.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/TempDir.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

inline void PrintTo(const tolva::model::MapZone& z, std::ostream* os) { *os << "{" << z.id << ", \"" << z.name << "\"}"; }
inline void PrintTo(const tolva::model::EntityProperty& p, std::ostream* os)
{
    *os << "{" << p.entity << ", \"" << p.name << "\" = \"" << p.value << "\"}";
}
inline void PrintTo(const tolva::model::MapEntity& e, std::ostream* os)
{
    *os << "{" << e.x << "," << e.y << " flag " << e.flagId << " event " << e.event << " type " << e.type << " flags "
        << e.flags << "}";
}

// The colour of tile i in the fixture tilesets.
inline tolva::gfx::Color tileColour(int index) { return tolva::gfx::rgb(10 + index * 20, 200 - index * 10, 77); }

class MapFixture {
public:
    MapFixture()
    {
        mod.path = dir.path() + "/Mod";
        tolva::fs::makeDirectories(mod.path + "/Stage");
        tolva::fs::makeDirectories(mod.path + "/Npc");
        writeTileset("Cave", 4, 2, {});
        writePicture(mod.path + "/bkBlue.png", 24, 20, tolva::gfx::rgb(0, 0, 200));
        writePicture(mod.path + "/Npc/NpcOne.png", 32, 32, tolva::gfx::rgb(1, 2, 3));
        writePicture(mod.path + "/Npc/NpcTwo.png", 32, 32, tolva::gfx::rgb(4, 5, 6));
        tolva::model::setOpenModSource([this] { return &mod; });
    }
    ~MapFixture()
    {
        tolva::model::setOpenModSource({});
        tolva::model::setMapCompiler(nullptr);
    }

    // A tileset of columns x rows tiles, tile i filled with tileColour(i), with attributes.
    void writeTileset(const std::string& name, int columns, int rows, const std::vector<uint8_t>& attributes)
    {
        tolva::gfx::Bitmap picture(columns * 16, rows * 16, 32);
        for (int i = 0; i < columns * rows; ++i)
            tolva::gfx::fillRect(picture, {(i % columns) * 16, (i / columns) * 16, 16, 16}, tileColour(i));
        picture.savePng(stage(std::string("Prt") + name + ".png"));
        std::string qva(size_t(rows) * 16, '\0');
        for (size_t i = 0; i < attributes.size() && int(i) < columns * rows; ++i)
            qva[(i / size_t(columns)) * 16 + i % size_t(columns)] = char(attributes[i]);
        writeBytes(stage(name + ".qva"), qva);
    }
    static void writePicture(const std::string& path, int w, int h, tolva::gfx::Color colour)
    {
        tolva::gfx::Bitmap picture(w, h, 32);
        tolva::gfx::fillRect(picture, picture.rect(), colour);
        picture.savePng(path);
    }

    tolva::model::StageRecord record(const std::string& file) const
    {
        tolva::model::StageRecord r;
        r.setFile(file);
        r.setTileset("Cave");
        r.setBackground("Blue");
        r.setSpritesheet1("One");
        r.setSpritesheet2("Two");
        r.setCaption("A map");
        return r;
    }
    std::string stage(const std::string& file) const { return mod.path + "/Stage/" + file; }
    std::string read(const std::string& file) const { return readBytes(stage(file)); }
    void write(const std::string& file, const std::string& bytes) const { writeBytes(stage(file), bytes); }

    TempDir dir;
    tolva::model::ModConfigResource mod;
};

// Little-endian byte helpers for hand-made files.
inline std::string u16(uint32_t v)
{
    std::string out;
    tolva::bytes::putLe16(out, v);
    return out;
}
inline std::string u32(uint32_t v)
{
    std::string out;
    tolva::bytes::putLe32(out, v);
    return out;
}

// A ".qvpr" file of (entity, name, value) rows; magicEnd is the magic's last letter.
inline std::string qvprFileBytes(const std::vector<std::tuple<uint32_t, std::string, std::string>>& rows,
                                 char magicEnd = 'R')
{
    tolva::model::SharedBitStream s;
    s.WriteInt('Q' | 'V' << 8 | 'P' << 16 | uint32_t(uint8_t(magicEnd)) << 24, 32);
    s.WriteInt(1, 16);
    s.WriteInt(uint32_t(rows.size()), 32);
    for (const auto& [entity, name, value] : rows) {
        s.WriteInt(entity, 32);
        s.WriteString(name, 255);
        s.WriteString(value, 255);
    }
    auto b = s.GetBytes();
    return std::string(b.begin(), b.end());
}
