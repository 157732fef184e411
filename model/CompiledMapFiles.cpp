// A compiled map built from a map's separate files (.qvm, .qve, .qvpr, .qvn, .tsc) and
// written back out as them.
#include "model/CompiledMapResource.h"

#include "model/EditorSettings.h"
#include "model/SharedBitStream.h"
#include "model/TolvaMap.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <cstring>
#include <optional>

namespace {
uint32_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return le16(b, at) | (le16(b, at + 2) << 16);
}

void put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string stageFile(const std::string& modPath, const std::string& name, const char* extension)
{
    return modPath + "/Stage/" + name + extension;
}

bool damaged(const char* kind, const std::string& path)
{
    tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Damaged %s file @ \"%s\"!\r\n", kind,
                           path.c_str());
    return false;
}
} // namespace

bool CompiledMapResource::CompileMap(const std::string& modPath, const std::string& name)
{
    if (!tolva::fs::isSafeName(name)) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - \"%s\" is not a valid map file name\r\n",
                               name.c_str());
        return false;
    }
    CompiledMapResource map;

    // Tiles.
    std::string path = stageFile(modPath, name, ".qvm");
    std::optional<std::vector<uint8_t>> qvm = tolva::fs::readFile(path);
    if (!qvm) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open qvm file @ \"%s\"!\r\n",
                               path.c_str());
        return false;
    }
    if (qvm->size() < 8)
        return damaged("qvm", path);
    // The version byte is signed: 128..255 mean one byte per tile too.
    int version = static_cast<int8_t>((*qvm)[3]);
    int w = static_cast<int>(le16(*qvm, 4)), h = static_cast<int>(le16(*qvm, 6));
    if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - The map \"%s\" is %d x %d tiles; a "
                               "compiled map holds 1 to %d each way\r\n",
                               path.c_str(), w, h, kMaxSize);
        return false;
    }
    size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    size_t tileBytes = version < 17 ? 1 : 2;
    if (qvm->size() - 8 < cells * tileBytes)
        return damaged("qvm", path);
    map.Create(w, h);
    for (size_t i = 0; i < cells; ++i)
        map.tiles[i] = static_cast<uint16_t>(tileBytes == 1 ? (*qvm)[8 + i] : le16(*qvm, 8 + 2 * i));

    // Entities.
    path = stageFile(modPath, name, ".qve");
    std::optional<std::vector<uint8_t>> qve = tolva::fs::readFile(path);
    if (!qve) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open qve file @ \"%s\"!\r\n",
                               path.c_str());
        return false;
    }
    size_t at;
    int qveVersion;
    if (qve->size() >= 4 && std::memcmp(qve->data(), "QVE\0", 4) == 0) {
        at = 4;
        qveVersion = 1;
    } else if (qve->size() >= 5 && std::memcmp(qve->data(), "QVE2\0", 5) == 0) {
        at = 5;
        qveVersion = 2;
    } else {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open qve file @ \"%s\"! "
                               "(INVALID VERSION)\r\n",
                               path.c_str());
        return false;
    }
    if (qve->size() - at < 4)
        return damaged("qve", path);
    size_t count = le32(*qve, at) & 0xFFFF;   // the count is kept in 16 bits
    at += 4;
    size_t record = qveVersion == 1 ? 12 : 14;
    if ((qve->size() - at) / record < count)
        return damaged("qve", path);
    map.entities.resize(count);
    for (CompiledEntity& e : map.entities) {
        e.x = static_cast<uint16_t>(le16(*qve, at));
        e.y = static_cast<uint16_t>(le16(*qve, at + 2));
        e.flagId = static_cast<uint16_t>(le16(*qve, at + 4));
        e.event = static_cast<uint16_t>(le16(*qve, at + 6));
        e.type = static_cast<uint16_t>(le16(*qve, at + 8));
        e.flags = qveVersion == 1 ? le16(*qve, at + 10) : le32(*qve, at + 10);
        at += record;
    }

    // Properties (optional).
    path = stageFile(modPath, name, ".qvpr");
    if (std::optional<std::vector<uint8_t>> qvpr = tolva::fs::readFile(path)) {
        SharedBitStream s;
        s.LoadFromMemory(qvpr->data(), qvpr->size());
        uint32_t magic = s.ReadInt(32);
        s.ReadInt(16);   // the version is not looked at
        if (magic != ('Q' | ('V' << 8) | ('P' << 16) | (static_cast<uint32_t>('R') << 24))) {
            tolva::console::printf("WARNING: CompiledMapResource::CompileMap() - Unable to open qvpr file @ \"%s\"! "
                                   "(INVALID VERSION\r\n)",
                                   path.c_str());
        } else {
            uint32_t n = s.ReadInt(32);
            // Each record holds at least its entity position and two length bytes.
            if (s.overrun() || static_cast<uint64_t>(n) * 48 > s.bitsRemaining())
                return damaged("qvpr", path);
            char text[256];
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t entity = s.ReadInt(32);
                CompiledEntityProperty p;
                s.ReadString(text, sizeof text, 255);
                p.name = text;
                s.ReadString(text, sizeof text, 255);
                p.value = text;
                if (s.overrun())
                    return damaged("qvpr", path);
                if (entity >= map.entities.size())
                    continue;
                p.hash = HashPropertyName(p.name);
                map.entities[entity].properties.push_back(std::move(p));
            }
        }
    }

    // Zones (optional): covered with rectangles of one zone value each.
    path = stageFile(modPath, name, ".qvn");
    if (std::optional<std::vector<uint8_t>> qvn = tolva::fs::readFile(path)) {
        TolvaMap cover;
        cover.width = w;
        cover.height = h;
        cover.zoneLayer.assign(cells, 0);
        size_t pos = 0;
        size_t cellBytes = 1;
        if (qvn->size() >= 4 && std::memcmp(qvn->data(), "QVN", 3) == 0) {
            int qvnVersion = static_cast<int8_t>((*qvn)[3]);
            if (qvn->size() < 8)
                return damaged("qvn", path);
            uint32_t names = le32(*qvn, 4);
            pos = 8;
            for (uint32_t i = 0; i < names; ++i) {
                if (qvn->size() - pos < 5)
                    return damaged("qvn", path);
                pos += 5 + (*qvn)[pos + 4];
                if (pos > qvn->size())
                    return damaged("qvn", path);
            }
            cellBytes = qvnVersion < 2 ? 1 : 2;
        }
        if ((qvn->size() - pos) / cellBytes < cells)
            return damaged("qvn", path);
        for (size_t i = 0; i < cells; ++i)
            cover.zoneLayer[i] = static_cast<uint16_t>(cellBytes == 1 ? (*qvn)[pos + i] : le16(*qvn, pos + 2 * i));
        std::vector<NetGroupRect> found;
        int maximum = 0;
        cover.buildNetGroups(found, maximum);
        for (const NetGroupRect& r : found)
            map.AddNetGroupRect(static_cast<uint16_t>(r.value), static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y),
                                static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height));
    }

    // Script (required).
    path = stageFile(modPath, name, ".tsc");
    std::optional<std::vector<uint8_t>> tsc = tolva::fs::readFile(path);
    if (!tsc) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open tsc file @ \"%s\"!\r\n",
                               path.c_str());
        return false;
    }
    map.scrambledScript.assign(tsc->begin(), tsc->end());
    map.plainScript = map.scrambledScript;
    DecodeTscInPlace(map.plainScript);

    if (map.rects.empty())
        map.AddNetGroupRect(0, 0, 0, map.width, map.height);
    *this = std::move(map);
    return true;
}

// ---------------------------------------------------------------------------------------
// Export

namespace {
bool writeFile(const std::string& path, const std::string& bytes, bool clearReadOnly)
{
    if (tolva::fs::replaceFileAtomically(path, bytes, clearReadOnly))
        return true;
    tolva::console::printf("ERROR: CompiledMapResource::ExportToFiles() - Failed to write \"%s\"\r\n", path.c_str());
    return false;
}
} // namespace

bool CompiledMapResource::ExportTsc(const std::string& path) const
{
    return writeFile(path, EncodeTsc(plainScript), false);
}

bool CompiledMapResource::ExportQve(const std::string& path) const
{
    // The entity file of today, which keeps all 32 flag bits.
    std::string out("QVE2", 5);
    put32(out, static_cast<uint32_t>(entities.size()));
    for (const CompiledEntity& e : entities) {
        put16(out, e.x);
        put16(out, e.y);
        put16(out, e.flagId);
        put16(out, e.event);
        put16(out, e.type);
        put32(out, e.flags);
    }
    return writeFile(path, out, g_Options.clearReadOnly);
}

bool CompiledMapResource::ExportQvm(const std::string& path) const
{
    // Version 17: 16 bits per tile, so tile numbers above 255 survive.
    std::string out("QVM\x11", 4);
    put16(out, width);
    put16(out, height);
    out.reserve(out.size() + tiles.size() * 2);
    for (uint16_t t : tiles)
        put16(out, t);
    return writeFile(path, out, g_Options.clearReadOnly);
}

bool CompiledMapResource::ExportQvn(const std::string& path) const
{
    std::string out("QVN\x02", 4);
    put32(out, static_cast<uint32_t>(rects.size()));
    char name[32];
    for (size_t i = 0; i < rects.size(); ++i) {
        put32(out, rects[i].value);
        int n = std::snprintf(name, sizeof name, "Zone # %zu", i);
        out.push_back(static_cast<char>(n));
        out.append(name, static_cast<size_t>(n));
    }
    std::vector<uint16_t> cells(tiles.size(), 0);
    for (const CompiledRect& r : rects) {
        if (r.value == 0)
            continue;
        int x1 = std::min<int>(r.x + r.w, width), y1 = std::min<int>(r.y + r.h, height);
        for (int y = r.y; y < y1; ++y)
            for (int x = r.x; x < x1; ++x)
                cells[static_cast<size_t>(x) + static_cast<size_t>(y) * width] = r.value;
    }
    for (uint16_t c : cells)
        put16(out, c);
    return writeFile(path, out, false);
}

bool CompiledMapResource::ExportQvpr(const std::string& path) const
{
    SharedBitStream s;
    s.WriteInt('Q' | ('V' << 8) | ('P' << 16) | (static_cast<uint32_t>('R') << 24), 32);
    s.WriteInt(1, 16);
    uint32_t total = 0;
    for (const CompiledEntity& e : entities)
        total += static_cast<uint32_t>(e.properties.size());
    s.WriteInt(total, 32);
    for (size_t i = 0; i < entities.size(); ++i)
        for (const CompiledEntityProperty& p : entities[i].properties) {
            s.WriteInt(static_cast<uint32_t>(i), 32);
            s.WriteString(p.name, 255);
            s.WriteString(p.value, 255);
        }
    auto bytes = s.GetBytes();
    return writeFile(path, std::string(bytes.begin(), bytes.end()), false);
}

bool CompiledMapResource::ExportToFiles(const std::string& basePath) const
{
    bool ok = ExportTsc(basePath + ".tsc");
    ok = ExportQve(basePath + ".qve") && ok;
    ok = ExportQvm(basePath + ".qvm") && ok;
    ok = ExportQvn(basePath + ".qvn") && ok;
    ok = ExportQvpr(basePath + ".qvpr") && ok;
    return ok;
}
