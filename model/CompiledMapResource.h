#pragma once
// A compiled map (".qvcm"): one map packed into a single file for the game, with its tile
// grid, entities and their properties, the rectangles that cover its zone layer and its
// event script (scrambled), under a checksum.
#include "model/SuperFastHash.h"
#include "platform/fs.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {

class SharedBitStream;

// SuperFastHash of the name in lower case (A-Z only; at most 255 characters).
uint32_t HashPropertyName(std::string_view name);

// The compiled map's own script scrambling (not the ".tsc" encoding): every byte but the
// middle one is shifted by a key that starts at the middle byte and grows along the way.
void ScrambleCompiledScript(uint8_t* bytes, size_t n);
void UnscrambleCompiledScript(uint8_t* bytes, size_t n);

struct CompiledEntityProperty {
    uint32_t hash = 0;    // HashPropertyName(name)
    std::string name;     // at most 255 characters each
    std::string value;
    bool operator==(const CompiledEntityProperty&) const = default;
};

struct CompiledEntity {
    uint16_t type = 0;    // NPC type number
    uint16_t x = 0, y = 0;
    uint16_t flagId = 0;
    uint16_t event = 0;
    uint32_t flags = 0;
    std::vector<CompiledEntityProperty> properties;
    bool operator==(const CompiledEntity&) const = default;
};

// A rectangle of cells of one zone value, in tiles.
struct CompiledRect {
    uint16_t value = 0, x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CompiledRect&) const = default;
};

class CompiledMapResource {
public:
    static constexpr int kVersion = 103;
    static constexpr int kMaxSize = 999;          // tiles across and down in the file
    static constexpr int kMaxAddedEntities = 342; // through AddEntity
    static constexpr int kMaxFileEntities = 512;
    static constexpr int kMaxFileRects = 64;
    static constexpr size_t kMaxText = 255;       // property names and values
    // Entity properties in all. An empty property takes 18 bits of the file and some 72
    // bytes held, so the file's limit alone would let a compiled map take gigabytes; 512
    // for each of the 512 entities is far more than any map carries.
    static constexpr size_t kMaxProperties = size_t(1) << 18;

    // Constructed all zero; the members free themselves.
    CompiledMapResource() = default;

    void Free();
    bool Create(int width, int height);
    bool Resize(int width, int height);
    void SetTile(uint16_t value, int x, int y);
    int GetTile(int x, int y) const;

    bool AddEntity(uint16_t type, uint16_t x, uint16_t y, uint16_t flagId, uint32_t flags, uint16_t event);
    bool RemoveEntity(int position);
    void ClearEntities();
    // A null value removes the property; a null name or a position outside does nothing.
    void SetEntityProperty(int entity, const char* name, const char* value);
    bool GetEntityPropertyValue(int entity, int property, char* out, size_t outSize) const;
    int FindEntityProperty(int entity, std::string_view name) const;
    int FindEntityPropertyByHash(int entity, uint32_t hash) const;

    void AddNetGroupRect(uint16_t value, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
    void ClearNetGroupRects();
    // Every cell holds the position of the last rectangle covering it, else 0; empty when
    // the size or the rectangle count is 0.
    std::vector<uint16_t> BuildRectIndexGrid() const;

    // Appends to the plain script; a length of -1 takes the bytes up to the first zero.
    void AppendScript(const char* bytes, int64_t length);
    void FreeScript();

    // Reads a ".qvcm"; a missing file is compiled from the map files beside it. On failure
    // the object keeps what it held.
    bool Load(const std::string& path, bool checkOnly = false);
    // Reads a compiled map held in memory; path only names it in messages.
    bool LoadFromBytes(std::span<const uint8_t> bytes, bool checkOnly, const std::string& path);
    // Writes the current layout; changes the object (scrambled copy, a one-byte script when
    // there is none, the whole-map rectangle when there are none, the checksum).
    bool Save(const std::string& path);
    // The bytes Save writes, without writing them; empty when the map cannot be stored.
    std::vector<uint8_t> SaveToBytes();
    // Builds the object from the separate map files of "modPath/Stage/name.*".
    bool CompileMap(const std::string& modPath, const std::string& name);
    // Writes basePath".tsc", ".qve", ".qvm", ".qvn" and ".qvpr"; true only when all were written.
    bool ExportToFiles(const std::string& basePath) const;
    // The separate files one at a time, in the forms the map reader takes without loss.
    bool ExportTsc(const std::string& path) const;
    bool ExportQve(const std::string& path) const;
    bool ExportQvm(const std::string& path) const;
    bool ExportQvn(const std::string& path) const;
    bool ExportQvpr(const std::string& path) const;
    // The four map files (".qvm", ".qvpr", ".qvn", ".qve" after basePath) written as one set:
    // a failure or a kill leaves the old four or the new four, never a mix.
    bool ExportMapFiles(const std::string& basePath) const;
    uint32_t ComputeCrc() const;

    // The grid always holds width * height cells, cell (x, y) at x + y * width.
    uint16_t width() const { return m_width; }
    uint16_t height() const { return m_height; }
    const std::vector<uint16_t>& tiles() const { return m_tiles; }
    // The cells to change in place; the grid keeps its size.
    std::span<uint16_t> tileCells() { return m_tiles; }
    // A new size with its grid; false, and nothing changes, when the grid does not hold
    // width * height cells.
    bool setGrid(uint16_t width, uint16_t height, std::vector<uint16_t> tiles);

    uint16_t entityCount() const { return static_cast<uint16_t>(entities.size()); }
    uint16_t rectCount() const { return static_cast<uint16_t>(rects.size()); }
    uint32_t scriptSize() const { return static_cast<uint32_t>(plainScript.size()); }

    uint32_t crc = 0;
    std::vector<CompiledEntity> entities;
    std::string scrambledScript;          // as stored in the file
    std::string plainScript;              // the readable text; scriptSize bytes
    std::vector<CompiledRect> rects;

private:
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    std::vector<uint16_t> m_tiles;

    // What ExportQve, ExportQvm, ExportQvn and ExportQvpr write.
    std::vector<uint8_t> qveBytes() const;
    std::vector<uint8_t> qvmBytes() const;
    std::vector<uint8_t> qvnBytes() const;
    std::vector<uint8_t> qvprBytes() const;
    bool storable(const char* method) const;
    // The file's bytes; for a large map the grid's hash is still under way in tileHash and
    // the checksum at bit crcField is left zero (putCrc puts it in).
    std::vector<uint8_t> fileBytes(std::future<uint32_t>& tileHash, uint64_t& crcField);
    // Sets crc from the grid's hash and writes it into the bytes; the bytes it changed.
    tolva::fs::LateBytes putCrc(std::vector<uint8_t>& bytes, uint64_t crcField, uint32_t tileHash);
    bool loadFromStream(SharedBitStream& stream, bool checkOnly, const std::string& path);
};

} // namespace tolva::model
