/*
 * Encodes and decodes the four map files, as byte vectors or, for .qvpr, through a
 * SharedBitStream. The encoders write the current form of each file. Each decoder resets its
 * output first, checks every count against the bytes left before resizing, and returns a status
 * enum instead of printing. The zone and property setters copy text into their fixed, zero-filled
 * char fields.
 */
#include "model/MapFileFormats.h"

#include "platform/ByteOrder.h"
#include "model/SharedBitStream.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

using namespace tolva;

namespace tolva::model {

void MapZone::setName(std::string_view text) { text::copyToZeroedField(name, sizeof name, text); }
void EntityProperty::setName(std::string_view text) { text::copyToZeroedField(name, sizeof name, text); }
void EntityProperty::setValue(std::string_view text) { text::copyToZeroedField(value, sizeof value, text); }

namespace mapfile {

using tolva::bytes::getLe16;
using tolva::bytes::getLe32;
using tolva::bytes::putLe16;
using tolva::bytes::putLe32;

namespace {
uint64_t qvmCellBytes(int version) { return version < kQvmVersion ? 1 : 2; }
} // namespace

// ---- .qvm

std::vector<uint8_t> encodeQvm(uint16_t width, uint16_t height, std::span<const uint16_t> tiles)
{
    // The header is 8 bytes: three magic letters, the version, then width and height at offsets 4
    // and 6.
    std::vector<uint8_t> out = {'Q', 'V', 'M', kQvmVersion};
    out.reserve(8 + 2 * tiles.size());
    putLe16(out, width);
    putLe16(out, height);
    for (uint16_t tile : tiles)
        putLe16(out, tile);
    return out;
}

uint64_t qvmFileSize(const Tiles& header)
{
    // For example, a 100 × 50 map of version 17 needs 8 + 5000 × 2 = 10008 bytes.
    return 8 + uint64_t(header.width) * uint64_t(header.height) * qvmCellBytes(header.version);
}

QvmStatus decodeQvm(std::span<const uint8_t> b, Tiles& out, const std::function<bool(const Tiles&)>& acceptHeader)
{
    // Cells are cleared first so that a failed decode leaves no cells from an earlier call.
    out.cells.clear();
    if (b.size() < 8)
        return QvmStatus::ShortHeader;
    out.version = int8_t(b[3]);   // "QVM" itself is not examined
    out.width = getLe16(&b[4]);
    out.height = getLe16(&b[6]);
    // The hook runs before the cell count is used, so a caller can refuse a huge header before
    // anything is allocated.
    if (acceptHeader && !acceptHeader(out))
        return QvmStatus::Refused;
    // The product is 64-bit, so 65535 × 65535 cannot overflow.
    const uint64_t cells = uint64_t(out.width) * uint64_t(out.height);
    const uint64_t cellBytes = qvmCellBytes(out.version);
    // b.size() is at least 8 here, so the subtraction cannot wrap.
    if (b.size() - 8 < cells * cellBytes)
        return QvmStatus::ShortCells;
    out.cells.resize(cells);
    const uint8_t* p = b.data() + 8;
    // One-byte tiles from older versions are widened to 16 bits.
    if (cellBytes == 1)
        std::copy(p, p + cells, out.cells.begin());
    else
        for (uint64_t i = 0; i < cells; ++i)
            out.cells[i] = getLe16(p + 2 * i);
    return QvmStatus::Ok;
}

// ---- .qve

std::vector<uint8_t> encodeQve(std::span<const MapEntity> entities)
{
    std::vector<uint8_t> out = {'Q', 'V', 'E', '2', 0};
    // The file takes 9 header bytes plus 14 per entity: five 16-bit fields and 32-bit flags.
    out.reserve(9 + 14 * entities.size());
    putLe32(out, uint32_t(entities.size()));
    for (const MapEntity& e : entities) {
        putLe16(out, e.x);
        putLe16(out, e.y);
        putLe16(out, e.flagId);
        putLe16(out, e.event);
        putLe16(out, e.type);
        putLe32(out, e.flags);
    }
    return out;
}

QveStatus decodeQve(std::span<const uint8_t> b, Entities& out, QveOptions options)
{
    out = Entities();
    size_t pos = 0;
    // "QVE" NUL is tried first; it cannot match a "QVE2" file, whose fourth byte is '2', not 0.
    if (b.size() >= 4 && std::memcmp(b.data(), "QVE\0", 4) == 0) {
        out.version = 1;
        pos = 4;
    } else if (b.size() >= 5 && std::memcmp(b.data(), "QVE2\0", 5) == 0) {
        out.version = 2;
        pos = 5;
    } else {
        return QveStatus::BadMagic;
    }
    // Version 1 keeps its flags in 16 bits, so its records are 12 bytes, against 14 for version 2.
    const size_t record = out.version == 1 ? 12 : 14;
    if (b.size() - pos < 4)
        return QveStatus::NoCount;
    out.announced = getLe32(&b[pos]);
    pos += 4;
    // room counts whole records only, so 30 bytes after the count of a version 2 file hold 2.
    out.room = (b.size() - pos) / record;
    // With countIn16Bits, a stored 0x00010003 reads as 3.
    const uint32_t count = options.countIn16Bits ? out.announced & 0xFFFF : out.announced;
    // This is checked before the resize, so a huge announced count allocates nothing.
    if (count > out.room)
        return QveStatus::ShortRecords;
    out.list.resize(count);
    for (MapEntity& e : out.list) {
        const uint8_t* p = &b[pos];
        e.x = getLe16(p);
        e.y = getLe16(p + 2);
        e.flagId = getLe16(p + 4);
        e.event = getLe16(p + 6);
        e.type = getLe16(p + 8);
        // The 16-bit flags of version 1 are widened to 32 bits.
        e.flags = out.version == 1 ? getLe16(p + 10) : getLe32(p + 10);
        pos += record;
    }
    return QveStatus::Ok;
}

// ---- .qvpr

void encodeQvpr(SharedBitStream& s, std::span<const PropertyRow> rows)
{
    // The write order must match decodeQvpr: magic, version 1, count, then entity, name and value
    // for each row.
    s.WriteInt(kQvprMagic, 32);
    s.WriteInt(1, 16);
    s.WriteInt(uint32_t(rows.size()), 32);
    for (const PropertyRow& row : rows) {
        s.WriteInt(row.entity, 32);
        s.WriteString(std::string(row.name), kTextMax);
        s.WriteString(std::string(row.value), kTextMax);
    }
}

QvprStatus decodeQvpr(SharedBitStream& s, uint32_t& announced, const std::function<void(const EntityProperty&)>& row)
{
    announced = 0;
    // Nothing more is read after a wrong magic, and announced stays 0.
    if (s.ReadInt(32) != kQvprMagic)
        return QvprStatus::BadMagic;
    s.ReadInt(16);   // the version is not looked at
    announced = s.ReadInt(32);
    // Each property takes at least its entity and two empty strings' lengths.
    const uint64_t minimumBits = 32 + 2 * RangeBitWidth(0, kTextMax);
    // Dividing the bits left by this minimum bounds the count without a multiplication, so a huge
    // count cannot overflow.
    if (s.overrun() || announced > s.bitsRemaining() / minimumBits)
        return QvprStatus::Truncated;
    for (uint32_t i = 0; i < announced; ++i) {
        EntityProperty property;   // a fresh zero-filled record each time
        property.entity = static_cast<int32_t>(s.ReadInt(32));
        s.ReadString(property.name, sizeof property.name, kTextMax);
        s.ReadString(property.value, sizeof property.value, kTextMax);
        // Checked after every record, so a property cut short by the end of the stream never
        // reaches row.
        if (s.overrun())
            return QvprStatus::Truncated;
        // row may be empty, and then the file is only checked.
        if (row)
            row(property);
    }
    return QvprStatus::Ok;
}

// ---- .qvn

std::vector<uint8_t> encodeQvn(std::span<const ZoneRow> zones, std::span<const uint16_t> cells)
{
    // The header is "QVN", the version, then the zone count.
    std::vector<uint8_t> out = {'Q', 'V', 'N', kQvnVersion};
    putLe32(out, uint32_t(zones.size()));
    for (const ZoneRow& zone : zones) {
        // Names over 255 bytes are cut to 255 so their length fits in one byte; the id is stored
        // as its 32-bit pattern.
        const size_t length = std::min<size_t>(zone.name.size(), kTextMax);
        putLe32(out, uint32_t(zone.id));
        out.push_back(uint8_t(length));
        out.insert(out.end(), zone.name.begin(), zone.name.begin() + ptrdiff_t(length));
    }
    // The cells follow the zone list directly, two bytes each.
    for (uint16_t v : cells)
        putLe16(out, v);
    return out;
}

QvnStatus decodeQvn(std::span<const uint8_t> b, uint64_t cellCount, Zones& out, QvnOptions options)
{
    out = Zones();
    size_t pos = 0;
    // With bareMagicIsCells, a file of exactly the three bytes "QVN" skips the header branch and
    // is read as headerless cells; without it, that file fails with ShortHeader.
    const size_t magicNeeds = options.bareMagicIsCells ? 4 : 3;
    if (b.size() >= magicNeeds && std::memcmp(b.data(), "QVN", 3) == 0) {
        if (b.size() < 8)
            return QvnStatus::ShortHeader;
        out.version = int8_t(b[3]);
        const uint32_t count = getLe32(&b[4]);
        pos = 8;
        // Each zone takes at least five bytes.
        if ((options.limitZoneCount && count > 65536) || count > (b.size() - pos) / 5)
            return QvnStatus::TooManyZones;
        // The allocation follows the count check, which allows at most one zone per five remaining
        // bytes, so 100 bytes after the header allow 20 zones.
        std::vector<MapZone> zones(options.keepZones ? count : 0);
        for (uint32_t i = 0; i < count; ++i) {
            // Each zone checks its own bytes, because names make records longer than five.
            if (b.size() - pos < 5)
                return QvnStatus::ShortZoneList;
            const int32_t id = static_cast<int32_t>(getLe32(&b[pos]));
            const size_t length = b[pos + 4];
            pos += 5;
            if (b.size() - pos < length)
                return QvnStatus::ShortZoneName;
            if (options.keepZones) {
                zones[i].id = id;
                std::memcpy(zones[i].name, &b[pos], length);   // at most 255 bytes into 256
                // length is at most 255, so the terminator lands inside the 256-byte name.
                zones[i].name[length] = 0;
            }
            pos += length;
        }
        // With keepZones false, the list stays empty although every record was checked.
        out.list = std::move(zones);
    } else {
        // out.version stays 0, below kQvnVersion, so headerless cells are one byte each from byte
        // 0.
        out.headerless = true;
    }
    // Negative versions read from bytes 128..255 also use one-byte cells.
    const uint64_t cellBytes = out.version < kQvnVersion ? 1 : 2;
    // cellCount comes from the caller; a 10 × 10 map of version 2 needs 200 bytes after the zone
    // list.
    if (b.size() - pos < cellCount * cellBytes) {
        // A short cell block also drops the zone list, so only a whole decode yields zones.
        out.list.clear();
        return QvnStatus::ShortCells;
    }
    out.cells.resize(cellCount);
    const uint8_t* p = b.data() + pos;
    for (uint64_t i = 0; i < cellCount; ++i)
        out.cells[i] = cellBytes == 1 ? p[i] : getLe16(p + 2 * i);
    return QvnStatus::Ok;
}

} // namespace mapfile

} // namespace tolva::model
