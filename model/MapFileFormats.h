#pragma once
// The four files a map is stored in: .qvm (tiles), .qve (entities), .qvpr (entity
// properties) and .qvn (zones). Their records, and one encoder and one decoder per file,
// shared by the map model and the compiled map, which both read and write them.
//
// All are little-endian and byte-packed except .qvpr, a bit stream. The encoders write the
// forms that lose nothing: .qvm version 17 (16-bit tiles), .qve "QVE2" (32-bit flags) and
// .qvn version 2 (16-bit cells). The decoders never print: they say what was wrong
// and the callers word it; every count and size is checked against the bytes
// that remain before anything is allocated or copied.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tolva::model {

class SharedBitStream;

// One entity of a map; also the record of the .qve file.
struct MapEntity {
    uint16_t x = 0, y = 0;   // tile position
    uint16_t flagId = 0;     // game flag number
    uint16_t event = 0;      // event number 0..9999
    uint16_t type = 0;       // NPC type number (position in the mod's NPC list)
    uint32_t flags = 0;      // entity flag bits
    bool operator==(const MapEntity&) const = default;
};

struct MapZone {
    char name[256] = {};     // at most 255 characters
    int32_t id = 0;
    void setName(std::string_view text);
    bool operator==(const MapZone&) const = default;
};

// A name and value attached to one entity (by its position in the entity array).
struct EntityProperty {
    char name[256] = {};     // at most 255 characters
    char value[256] = {};
    int32_t entity = 0;
    void setName(std::string_view text);
    void setValue(std::string_view text);
    bool operator==(const EntityProperty&) const = default;
};

namespace mapfile {

constexpr int kQvmVersion = 17;   // this version and later: 16-bit tiles; before: one byte
constexpr int kQvnVersion = 2;    // this version and later: 16-bit zone cells; before: one byte
constexpr uint32_t kQvprMagic = 'Q' | 'V' << 8 | 'P' << 16 | uint32_t('R') << 24;
constexpr int kTextMax = 255;     // zone names, property names and values

// ---- .qvm: "QVM", a signed version byte, width and height (16 bits), the tiles row-major.

struct Tiles {
    int version = kQvmVersion;   // the signed version byte; 128..255 read as negative
    uint16_t width = 0, height = 0;
    std::vector<uint16_t> cells; // width * height, filled only by a whole decode
};

std::vector<uint8_t> encodeQvm(uint16_t width, uint16_t height, std::span<const uint16_t> tiles);

enum class QvmStatus { Ok, ShortHeader, Refused, ShortCells };
// acceptHeader sees the version and size before any cell is looked at; false stops the
// decode with Refused (the caller's own size limits live there).
QvmStatus decodeQvm(std::span<const uint8_t> bytes, Tiles& out,
                    const std::function<bool(const Tiles&)>& acceptHeader);
// Bytes a file of that header needs in all.
uint64_t qvmFileSize(const Tiles& header);

// ---- .qve: "QVE2" and a NUL (or the older "QVE" and a NUL), the entity count (32 bits),
// then per entity x, y, flagId, event, type (16 bits each) and the flags (32 bits; 16 in the
// older form).

std::vector<uint8_t> encodeQve(std::span<const MapEntity> entities);

struct QveOptions {
    bool countIn16Bits = false;   // only the low 16 bits of the count are taken
};
struct Entities {
    int version = 0;         // 1 or 2 once the magic was recognised
    uint32_t announced = 0;  // the count as stored (all 32 bits)
    size_t room = 0;         // the records the bytes after the count hold
    std::vector<MapEntity> list;
};
enum class QveStatus { Ok, BadMagic, NoCount, ShortRecords };
QveStatus decodeQve(std::span<const uint8_t> bytes, Entities& out, QveOptions options = {});

// ---- .qvpr: a bit stream without length header: "QVPR" as 32 bits, the version (16 bits,
// written 1, not examined), the count (32 bits), then per property the entity (32 bits), its
// name and value (strings, maximum 255).

struct PropertyRow {
    uint32_t entity = 0;
    std::string_view name, value;
};
void encodeQvpr(SharedBitStream& out, std::span<const PropertyRow> rows);

enum class QvprStatus { Ok, BadMagic, Truncated };
// Reads from the stream's cursor; hands each whole property to row, in file order. On
// Truncated the rows already handed over are the caller's to drop. announced is the count
// as stored (whatever was read when the file ends inside it).
QvprStatus decodeQvpr(SharedBitStream& in, uint32_t& announced,
                      const std::function<void(const EntityProperty&)>& row);

// ---- .qvn: "QVN", a signed version byte, the zone count (32 bits), per zone its id (32
// bits), name length (one byte) and name; then width * height cells row-major. A file that
// does not start with "QVN" is headerless: one-byte cells from its first byte.

struct ZoneRow {
    int32_t id = 0;
    std::string_view name;   // at most 255 bytes are written
};
std::vector<uint8_t> encodeQvn(std::span<const ZoneRow> zones, std::span<const uint16_t> cells);

struct QvnOptions {
    bool keepZones = true;           // false: the zone list is checked and skipped
    bool limitZoneCount = true;      // more zones than 16-bit cells can name (65536) is malformed
    bool bareMagicIsCells = false;   // a file of just "QVN" is read as headerless cells
};
struct Zones {
    bool headerless = false;
    int version = 0;                 // the signed version byte; 0 when headerless
    std::vector<MapZone> list;
    std::vector<uint16_t> cells;     // filled only by a whole decode
};
enum class QvnStatus { Ok, ShortHeader, TooManyZones, ShortZoneList, ShortZoneName, ShortCells };
QvnStatus decodeQvn(std::span<const uint8_t> bytes, uint64_t cellCount, Zones& out, QvnOptions options = {});

} // namespace mapfile

} // namespace tolva::model
