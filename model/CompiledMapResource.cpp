// The compiled map object, its checksum and its file: the current layout written, every
// older layout read. The separate map files it is built from and exported to are in
// CompiledMapFiles.cpp.
#include "model/CompiledMapResource.h"

#include "platform/ByteOrder.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <future>
#include <new>
#include <optional>

// ---------------------------------------------------------------------------------------
// Hash and scrambling

namespace tolva::model {

uint32_t HashPropertyName(std::string_view name)
{
    char lower[CompiledMapResource::kMaxText];
    size_t n = std::min(name.size(), sizeof lower);
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return SuperFastHash(lower, n);
}

namespace {
void shiftScript(uint8_t* bytes, size_t n, bool scramble)
{
    if (!bytes || n == 0)
        return;
    size_t middle = n / 2;
    uint8_t key = bytes[middle];
    for (size_t i = 0; i < n; ++i) {
        // The middle byte carries the key: it stays as it is and does not move the key on.
        if (i == middle)
            continue;
        bytes[i] = static_cast<uint8_t>(scramble ? bytes[i] + key : bytes[i] - key);
        key = static_cast<uint8_t>(key + (i % 2));
    }
}
} // namespace

void ScrambleCompiledScript(uint8_t* bytes, size_t n)
{
    shiftScript(bytes, n, true);
}

void UnscrambleCompiledScript(uint8_t* bytes, size_t n)
{
    shiftScript(bytes, n, false);
}

// ---------------------------------------------------------------------------------------
// The object

void CompiledMapResource::Free()
{
    m_width = m_height = 0;
    crc = 0;
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    entities.clear();
    entities.shrink_to_fit();
    scrambledScript.clear();
    scrambledScript.shrink_to_fit();
    plainScript.clear();
    plainScript.shrink_to_fit();
    rects.clear();
    rects.shrink_to_fit();
}

bool CompiledMapResource::Create(int w, int h)
{
    Free();
    m_width = static_cast<uint16_t>(std::clamp(w, 1, 0xFFFF));
    m_height = static_cast<uint16_t>(std::clamp(h, 1, 0xFFFF));
    m_tiles.assign(static_cast<size_t>(m_width) * m_height, 0);
    return true;
}

bool CompiledMapResource::Resize(int w, int h)
{
    if (m_tiles.empty())
        return Create(w, h);
    uint16_t newWidth = static_cast<uint16_t>(std::clamp(w, 1, 0xFFFF));
    uint16_t newHeight = static_cast<uint16_t>(std::clamp(h, 1, 0xFFFF));
    std::vector<uint16_t> grid(static_cast<size_t>(newWidth) * newHeight, 0);
    int keepW = std::min(newWidth, m_width), keepH = std::min(newHeight, m_height);
    for (int y = 0; y < keepH; ++y)
        std::copy_n(m_tiles.begin() + static_cast<ptrdiff_t>(y) * m_width, keepW,
                    grid.begin() + static_cast<ptrdiff_t>(y) * newWidth);
    m_tiles = std::move(grid);
    m_width = newWidth;
    m_height = newHeight;
    return true;
}

bool CompiledMapResource::setGrid(uint16_t width, uint16_t height, std::vector<uint16_t> tiles)
{
    if (tiles.size() != static_cast<size_t>(width) * height)
        return false;
    m_width = width;
    m_height = height;
    m_tiles = std::move(tiles);
    return true;
}

void CompiledMapResource::SetTile(uint16_t value, int x, int y)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_tiles.empty())
        return;
    m_tiles[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width] = value;
}

int CompiledMapResource::GetTile(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_tiles.empty())
        return -1;
    return m_tiles[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width];
}

bool CompiledMapResource::AddEntity(uint16_t type, uint16_t x, uint16_t y, uint16_t flagId, uint32_t flags,
                                    uint16_t event)
{
    if (entities.size() >= kMaxAddedEntities)
        return false;
    CompiledEntity e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.flagId = flagId;
    e.flags = flags;
    e.event = event;
    entities.push_back(std::move(e));
    return true;
}

bool CompiledMapResource::RemoveEntity(int position)
{
    if (entities.empty() || position < 0 || static_cast<size_t>(position) >= entities.size())
        return false;
    entities.erase(entities.begin() + position);
    if (entities.empty())
        ClearEntities();
    return true;
}

void CompiledMapResource::ClearEntities()
{
    entities.clear();
    entities.shrink_to_fit();
}

namespace {
std::string cutText(const char* text)
{
    std::string s(text);
    if (s.size() > CompiledMapResource::kMaxText)
        s.resize(CompiledMapResource::kMaxText);
    return s;
}
} // namespace

void CompiledMapResource::SetEntityProperty(int entity, const char* name, const char* value)
{
    if (!name || entity < 0 || static_cast<size_t>(entity) >= entities.size())
        return;
    auto& list = entities[static_cast<size_t>(entity)].properties;
    uint32_t hash = HashPropertyName(name);
    int found = FindEntityPropertyByHash(entity, hash);
    if (found >= 0) {
        if (value)
            list[static_cast<size_t>(found)].value = cutText(value);
        else
            list.erase(list.begin() + found);
        return;
    }
    if (value)
        list.push_back({hash, cutText(name), cutText(value)});
}

bool CompiledMapResource::GetEntityPropertyValue(int entity, int property, char* out, size_t outSize) const
{
    if (entity < 0 || static_cast<size_t>(entity) >= entities.size())
        return false;
    const auto& list = entities[static_cast<size_t>(entity)].properties;
    if (property < 0 || static_cast<size_t>(property) >= list.size())
        return false;
    if (out)
        tolva::text::copyToField(out, outSize, list[static_cast<size_t>(property)].value);
    return true;
}

int CompiledMapResource::FindEntityProperty(int entity, std::string_view name) const
{
    if (name.empty() || entity < 0 || static_cast<size_t>(entity) >= entities.size())
        return -1;
    return FindEntityPropertyByHash(entity, HashPropertyName(name));
}

int CompiledMapResource::FindEntityPropertyByHash(int entity, uint32_t hash) const
{
    if (entity < 0 || static_cast<size_t>(entity) >= entities.size())
        return -1;
    const auto& list = entities[static_cast<size_t>(entity)].properties;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].hash == hash)
            return static_cast<int>(i);
    return -1;
}

void CompiledMapResource::AddNetGroupRect(uint16_t value, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    rects.push_back({value, x, y, w, h});
}

void CompiledMapResource::ClearNetGroupRects()
{
    rects.clear();
    rects.shrink_to_fit();
}

std::vector<uint16_t> CompiledMapResource::BuildRectIndexGrid() const
{
    if (m_width == 0 || m_height == 0 || rects.empty())
        return {};
    std::vector<uint16_t> grid(static_cast<size_t>(m_width) * m_height, 0);
    for (size_t i = 0; i < rects.size(); ++i) {
        const CompiledRect& r = rects[i];
        int x1 = std::min<int>(r.x + r.w, m_width), y1 = std::min<int>(r.y + r.h, m_height);
        for (int y = r.y; y < y1; ++y)
            for (int x = r.x; x < x1; ++x)
                grid[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width] = static_cast<uint16_t>(i);
    }
    return grid;
}

void CompiledMapResource::AppendScript(const char* bytes, int64_t length)
{
    if (!bytes)
        return;
    size_t n = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    plainScript.append(bytes, n);
    scrambledScript.resize(plainScript.size(), '\0');
}

void CompiledMapResource::FreeScript()
{
    plainScript.clear();
    plainScript.shrink_to_fit();
    scrambledScript.clear();
    scrambledScript.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------
// Checksum

namespace {
using tolva::bytes::putLe16;
using tolva::bytes::putLe32;

uint32_t hashTiles(const std::vector<uint16_t>& tiles)
{
    // The grid as 16-bit little-endian cells: on a little-endian machine that is the
    // array itself, so a large map is not copied.
    if (tiles.empty())
        return 0;
    if constexpr (std::endian::native == std::endian::little)
        return SuperFastHash(tiles.data(), tiles.size() * 2);
    std::vector<uint8_t> bytes;
    bytes.reserve(tiles.size() * 2);
    for (uint16_t t : tiles)
        putLe16(bytes, t);
    return SuperFastHash(bytes.data(), bytes.size());
}

// The checksum of the map with its grid's hash given.
uint32_t crcWithTileHash(const CompiledMapResource& map, uint32_t tileHash)
{
    const auto& entities = map.entities;
    const auto& rects = map.rects;
    const auto& plainScript = map.plainScript;
    std::vector<uint8_t> records;
    records.reserve(entities.size() * 24);
    for (const CompiledEntity& e : entities) {
        putLe16(records, e.type);
        putLe16(records, e.x);
        putLe16(records, e.y);
        putLe16(records, e.flagId);
        putLe16(records, e.event);
        putLe16(records, 0);
        putLe32(records, e.flags);
        // The word that stood for the property array is a run-time value nobody can
        // reproduce; 0 keeps the checksum a function of the file's content.
        putLe32(records, 0);
        putLe32(records, static_cast<uint32_t>(e.properties.size()));
    }
    std::vector<uint8_t> rectBytes;
    rectBytes.reserve(rects.size() * 10);
    for (const CompiledRect& r : rects) {
        putLe16(rectBytes, r.value);
        putLe16(rectBytes, r.x);
        putLe16(rectBytes, r.y);
        putLe16(rectBytes, r.w);
        putLe16(rectBytes, r.h);
    }
    std::vector<uint8_t> image;
    image.reserve(40);
    putLe32(image, 0);
    putLe32(image, map.width());
    putLe32(image, map.height());
    putLe32(image, SuperFastHash(records.data(), records.size()));
    putLe32(image, tileHash);
    putLe32(image, SuperFastHash(plainScript.data(), plainScript.size()));
    putLe32(image, SuperFastHash(rectBytes.data(), rectBytes.size()));
    putLe32(image, static_cast<uint32_t>(entities.size()));
    putLe32(image, static_cast<uint32_t>(rects.size()));
    putLe32(image, static_cast<uint32_t>(plainScript.size()));
    return SuperFastHash(image.data(), image.size());
}
} // namespace

uint32_t CompiledMapResource::ComputeCrc() const { return crcWithTileHash(*this, hashTiles(m_tiles)); }

// ---------------------------------------------------------------------------------------
// Writing

namespace {
constexpr uint32_t kMagic = 'Q' | ('V' << 8) | ('C' << 16) | (static_cast<uint32_t>('M') << 24);
// Grids of at least this many cells are hashed on a thread of their own while saving.
constexpr size_t kHashAsideCells = 256 * 1024;

// Packs the tiles, each minus minTile in the given width (1..16), least significant bit
// first, into the zeroed bytes of a buffer at a bit position. The tiles are packed from bit
// 0 of a small buffer, a block at a time, and each block is put in place by the stream's
// one unaligned bit copy.
void packTiles(uint8_t* out, uint64_t bit, const std::vector<uint16_t>& tiles, uint32_t minTile, int bits)
{
    // A block's bits are whole bytes at any width: its tile count is a multiple of eight.
    constexpr size_t kBlockTiles = 4096;
    uint8_t block[kBlockTiles * 16 / 8 + 8];
    const uint16_t* __restrict t = tiles.data();
    for (size_t first = 0; first < tiles.size(); first += kBlockTiles) {
        const size_t n = std::min(kBlockTiles, tiles.size() - first);
        if (bits == 8) {
            for (size_t k = 0; k < n; ++k)
                block[k] = static_cast<uint8_t>(t[first + k] - minTile);
        } else {
            uint64_t acc = 0;
            int accBits = 0;
            uint8_t* o = block;
            for (size_t k = 0; k < n; ++k) {
                acc |= static_cast<uint64_t>(static_cast<uint32_t>(t[first + k]) - minTile) << accBits;
                accBits += bits;
                if (accBits >= 32) {
                    const uint32_t word = static_cast<uint32_t>(acc);
                    std::memcpy(o, &word, 4);   // the file is little-endian; so is every target we build for
                    o += 4;
                    acc >>= 32;
                    accBits -= 32;
                }
            }
            for (; accBits > 0; accBits -= 8, acc >>= 8)
                *o++ = static_cast<uint8_t>(acc);
        }
        SharedBitStream::PutBitsAtBit(out, bit + static_cast<uint64_t>(first) * static_cast<uint64_t>(bits), block,
                                      static_cast<uint64_t>(n) * static_cast<uint64_t>(bits));
    }
}

// Writes a 32-bit field at a bit position of a byte buffer.
void put32(uint8_t* out, uint64_t bit, uint32_t value)
{
    uint8_t field[4];
    std::memcpy(field, &value, 4);   // little-endian, as above
    SharedBitStream::PutBitsAtBit(out, bit, field, 32);
}
} // namespace

bool CompiledMapResource::storable(const char* method) const
{
    if (m_width < 1 || m_height < 1 || m_width > kMaxSize || m_height > kMaxSize) {
        tolva::console::printf("ERROR: CompiledMapResource::%s() - A map of %d x %d tiles cannot be stored; "
                               "the size must be 1 to %d each way\r\n",
                               method, m_width, m_height, kMaxSize);
        return false;
    }
    if (m_tiles.size() != static_cast<size_t>(m_width) * m_height) {
        tolva::console::printf("ERROR: CompiledMapResource::%s() - The tile grid does not match the map size\r\n",
                               method);
        return false;
    }
    size_t properties = 0;
    for (const CompiledEntity& e : entities)
        properties += e.properties.size();
    if (properties > kMaxProperties) {
        tolva::console::printf("ERROR: CompiledMapResource::%s() - The entities carry %zu properties; a compiled map "
                               "holds at most %zu\r\n",
                               method, properties, kMaxProperties);
        return false;
    }
    return true;
}

std::vector<uint8_t> CompiledMapResource::SaveToBytes()
{
    std::future<uint32_t> tileHash;
    uint64_t crcField = 0;
    std::vector<uint8_t> out = fileBytes(tileHash, crcField);
    if (tileHash.valid())
        putCrc(out, crcField, tileHash.get());
    return out;
}

tolva::fs::LateBytes CompiledMapResource::putCrc(std::vector<uint8_t>& bytes, uint64_t crcField, uint32_t tileHash)
{
    crc = crcWithTileHash(*this, tileHash);
    put32(bytes.data(), crcField, crc);
    const size_t first = static_cast<size_t>(crcField >> 3);
    const size_t end = std::min(bytes.size(), first + 5);
    return {first, std::vector<uint8_t>(bytes.begin() + ptrdiff_t(first), bytes.begin() + ptrdiff_t(end))};
}

std::vector<uint8_t> CompiledMapResource::fileBytes(std::future<uint32_t>& tileHash, uint64_t& crcField)
{
    if (!storable("Save"))
        return {};
    // The grid's hash is a long serial pass over the grid: for a large map it runs beside
    // the rest of the work (nothing below changes the tiles) and its checksum goes in last.
    if (m_tiles.size() >= kHashAsideCells)
        tileHash = std::async(std::launch::async, [this] { return hashTiles(m_tiles); });

    // 1. The scrambled copy; a map without script gets a single zero byte.
    if (plainScript.empty())
        plainScript.assign(1, '\0');
    scrambledScript = plainScript;
    ScrambleCompiledScript(reinterpret_cast<uint8_t*>(scrambledScript.data()), scrambledScript.size());

    // 2. The tile range.
    // Kept in 16 bits, so that the pass runs eight cells at a time on every target.
    uint16_t lowest = 0xFFFF, highest = 0;
    for (uint16_t t : m_tiles) {
        lowest = std::min(lowest, t);
        highest = std::max(highest, t);
    }
    const uint32_t minTile = lowest, maxTile = highest;

    // 3. Rectangles: the whole map when there are none. A rectangle reaching outside the
    // grid cannot be stored in the ranges the reader expects: it is cut to the grid.
    if (rects.empty())
        rects.push_back({0, 0, 0, m_width, m_height});
    size_t dropped = 0;
    std::vector<CompiledRect> kept;
    kept.reserve(rects.size());
    for (CompiledRect r : rects) {
        if (r.x >= m_width || r.y >= m_height || r.w == 0 || r.h == 0) {
            ++dropped;
            continue;
        }
        r.w = static_cast<uint16_t>(std::min<int>(r.w, m_width - r.x));
        r.h = static_cast<uint16_t>(std::min<int>(r.h, m_height - r.y));
        kept.push_back(r);
    }
    if (dropped)
        tolva::console::printf("WARNING: CompiledMapResource::Save() - Dropped %zu zone rectangle%s outside the map\r\n",
                               dropped, dropped == 1 ? "" : "s");
    rects = std::move(kept);
    if (rects.empty())
        rects.push_back({0, 0, 0, m_width, m_height});
    if (rects.size() > kMaxFileRects)
        tolva::console::printf("WARNING: CompiledMapResource::Save() - The map has %zu zone rectangles; the game "
                               "reads only the first %d, the zones of the other %zu are lost in the game\r\n",
                               rects.size(), kMaxFileRects, rects.size() - kMaxFileRects);
    uint32_t maxGroup = 0;
    for (const CompiledRect& r : rects)
        maxGroup = std::max<uint32_t>(maxGroup, r.value);

    if (entities.size() > kMaxFileEntities) {
        tolva::console::printf("WARNING: CompiledMapResource::Save() - The file holds at most %d entities; "
                               "dropped the last %zu\r\n",
                               kMaxFileEntities, entities.size() - kMaxFileEntities);
        entities.resize(kMaxFileEntities);
    }

    // 4. The checksum (of a large map: once the grid's hash is in).
    if (!tileHash.valid())
        crc = ComputeCrc();

    // 5. The fields. The header and the fields after the tiles go through bit streams of
    // their own; the file's bytes are put together once, the tiles packed a block at a time
    // and put at whatever bit the header ends on, so the large grid is never in a stream.
    SharedBitStream head;
    head.WriteInt(kMagic, 32);
    head.WriteInt(kVersion, 8);
    head.WriteRangedInt(m_width, 1, kMaxSize);
    head.WriteRangedInt(m_height, 1, kMaxSize);
    head.WriteRangedInt(static_cast<int32_t>(entities.size()), 0, kMaxFileEntities);
    head.WriteInt(scriptSize(), 32);
    const uint64_t offsetField = head.GetCursor();
    head.WriteInt(0, 32);
    head.WriteRangedInt(static_cast<int32_t>(rects.size()), 1, kMaxFileRects);
    head.WriteInt(maxGroup, 32);
    head.WriteInt(minTile, 32);
    head.WriteInt(maxTile, 32);
    crcField = head.GetCursor();
    head.WriteInt(tileHash.valid() ? 0 : crc, 32);
    const uint64_t headBits = head.GetCursor();

    SharedBitStream tail;
    for (const CompiledEntity& e : entities) {
        tail.WriteInt(e.type, 16);
        tail.WriteRangedInt(e.x, 0, m_width);
        tail.WriteRangedInt(e.y, 0, m_height);
        tail.WriteRangedInt(e.flagId, 0, 9999);
        tail.WriteRangedInt(e.event, 0, 9999);
        tail.WriteInt(e.flags, 32);
        tail.WriteInt(static_cast<uint32_t>(e.properties.size()), 32);
        for (const CompiledEntityProperty& p : e.properties) {
            tail.WriteString(p.name, 256);
            tail.WriteString(p.value, 256);
        }
    }
    for (const CompiledRect& r : rects) {
        tail.WriteRangedInt(r.value, 0, static_cast<int32_t>(maxGroup));
        tail.WriteRangedInt(r.x, 0, m_width);
        tail.WriteRangedInt(r.y, 0, m_height);
        tail.WriteRangedInt(r.w, 1, m_width - r.x);
        tail.WriteRangedInt(r.h, 1, m_height - r.y);
    }
    const uint64_t scriptStart = tail.GetCursor();
    tail.WriteBits(scrambledScript.data(), static_cast<uint64_t>(scrambledScript.size()) * 8);
    const uint64_t tailBits = tail.GetCursor();

    const int tileBits = RangeBitWidth(static_cast<int32_t>(minTile), static_cast<int32_t>(maxTile));
    const uint64_t gridBits = static_cast<uint64_t>(m_tiles.size()) * static_cast<uint64_t>(tileBits);
    const uint64_t totalBits = headBits + gridBits + tailBits;
    std::vector<uint8_t> out(static_cast<size_t>((totalBits + 7) / 8), 0);
    SharedBitStream::PutBitsAtBit(out.data(), 0, head.GetData(), headBits);
    if (tileBits > 0)
        packTiles(out.data(), headBits, m_tiles, minTile, tileBits);
    SharedBitStream::PutBitsAtBit(out.data(), headBits + gridBits, tail.GetData(), tailBits);
    put32(out.data(), offsetField, static_cast<uint32_t>(headBits + gridBits + scriptStart));
    return out;
}

bool CompiledMapResource::Save(const std::string& path)
{
    std::future<uint32_t> tileHash;
    uint64_t crcField = 0;
    std::vector<uint8_t> bytes = fileBytes(tileHash, crcField);
    if (bytes.empty())
        return false;   // the reason is printed already
    // A large map's file is written while its grid is hashed; the checksum follows.
    const bool ok = tileHash.valid()
                        ? tolva::fs::replaceFileAtomically(path, bytes, false,
                                                           [&]() -> std::optional<tolva::fs::LateBytes> {
                                                               return putCrc(bytes, crcField, tileHash.get());
                                                           })
                        : tolva::fs::replaceFileAtomically(path, bytes);
    if (!ok) {
        // What stands in the way, where it is known: a pipe in the file's place is no folder.
        const int error = errno;
        const tolva::fs::FileProblem problem = tolva::fs::writeProblem(path);
        const std::string said = tolva::fs::writeProblemText(path);
        const std::string why = problem != tolva::fs::FileProblem::None ||
                                        said != tolva::fs::problemText(tolva::fs::FileProblem::Unwritable)
                                    ? "it " + said
                                    : std::string(std::strerror(error));
        tolva::console::printf("ERROR: CompiledMapResource::Save() - Failed to write file \"%s\" (%s)\r\n",
                               path.c_str(), why.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {
// Layout labels: the stored version, or for stored 100 and 101 the layout the probes find.
enum Layout { L100, L253, L101, L254, LCurrent };

// Bits of a byte span read least significant first; zero past the end.
uint64_t rawBits(std::span<const uint8_t> bytes, uint64_t bit, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t b = bit + static_cast<uint64_t>(i);
        uint64_t byte = b >> 3;
        if (byte < bytes.size() && ((bytes[byte] >> (b & 7)) & 1))
            v |= 1ull << i;
    }
    return v;
}

struct Header {
    uint32_t width = 0, height = 0;
    uint32_t entityCount = 0;
    uint32_t scriptSize = 0;
    uint32_t scriptOffset = 0;
    uint32_t rectCount = 0;
    uint32_t maxGroup = 0;
    uint32_t minTile = 0, maxTile = 255;
    uint32_t crc = 0;
    bool hasOffset = false;     // the script sits at scriptOffset, after the rectangles
    bool hasRects = false;
    bool rangedTiles = false;   // tiles in minTile..maxTile, else 8 bits each
    bool wideEntities = false;  // every entity field 32 bits
    bool flagsBeforeEvent = false;
    bool rangedEntities = false;
    bool properties = false;
};

class LoadError {
public:
    explicit LoadError(std::string why) : reason(std::move(why)) {}
    std::string reason;
};

// Unpacks count values of bits each (1..16) from the bit position of a byte span, adding
// base; the caller has checked that they lie inside the span.
void unpackTiles(std::span<const uint8_t> bytes, uint64_t bit, int bits, uint32_t base, uint16_t* out, size_t count)
{
    const uint8_t* p = bytes.data();
    size_t size = bytes.size();
    uint32_t mask = (1u << bits) - 1;
    size_t i = 0;
    if (bits == 8) {
        // The common case of a tileset of up to 256 tiles, in a loop the compiler widens:
        // each tile is the byte pair at its position shifted by the same amount.
        size_t first = static_cast<size_t>(bit >> 3);
        size_t fast = size > first + 1 ? std::min(count, size - first - 1) : 0;
        uint16_t* __restrict dst = out;
        uint16_t add = static_cast<uint16_t>(base);
        // Realign eight tiles at a time with one 64-bit shift, then widen them.
        uint8_t aligned[4096];
        for (size_t done = 0; done < fast;) {
            size_t n = std::min<size_t>(sizeof aligned, fast - done);
            SharedBitStream::CopyBytesAtBit(aligned, p, size, bit + static_cast<uint64_t>(done) * 8, n);
            for (size_t k = 0; k < n; ++k)
                dst[done + k] = static_cast<uint16_t>(aligned[k] + add);
            done += n;
        }
        i = fast;
    } else {
        for (; i < count; ++i) {
            uint64_t at = bit + static_cast<uint64_t>(i) * static_cast<uint64_t>(bits);
            size_t byte = static_cast<size_t>(at >> 3);
            if (byte + 8 > size)
                break;
            uint64_t word;
            std::memcpy(&word, p + byte, 8);
            out[i] = static_cast<uint16_t>(((word >> (at & 7)) & mask) + base);
        }
    }
    for (; i < count; ++i) {
        uint64_t at = bit + static_cast<uint64_t>(i) * static_cast<uint64_t>(bits);
        out[i] = static_cast<uint16_t>(static_cast<uint32_t>(rawBits(bytes, at, bits)) + base);
    }
}
// The whole grid, decoded in slices that stay in the cache and appended to a list that
// was only reserved: the large grid is written once, never cleared first.
void readTiles(std::vector<uint16_t>& tiles, std::span<const uint8_t> bytes, uint64_t bit, int bits, uint32_t base,
               size_t count)
{
    tiles.clear();
    tiles.reserve(count);
    if (bits == 8) {
        // Byte-wide tiles go straight from the (realigned) bytes into the list, which widens
        // them as it appends; no slice is decoded first and then copied.
        const size_t first = static_cast<size_t>(bit >> 3);
        const bool shifted = (bit & 7) != 0;
        const size_t fast = bytes.size() > first + 1 ? std::min(count, bytes.size() - first - 1) : 0;
        const uint8_t* src = bytes.data() + first;
        const uint16_t add = static_cast<uint16_t>(base);
        uint8_t aligned[4096];
        size_t done = 0;
        while (done < fast) {
            size_t n = std::min<size_t>(sizeof aligned, fast - done);
            const uint8_t* from = src + done;
            if (shifted) {
                SharedBitStream::CopyBytesAtBit(aligned, bytes.data(), bytes.size(),
                                                bit + static_cast<uint64_t>(done) * 8, n);
                from = aligned;
            }
            size_t old = tiles.size();
            tiles.insert(tiles.end(), from, from + n);
            if (add != 0)
                for (size_t k = old; k < old + n; ++k)
                    tiles[k] = static_cast<uint16_t>(tiles[k] + add);
            done += n;
        }
        bit += static_cast<uint64_t>(done) * 8;
        count -= done;
    }
    constexpr size_t kSlice = 4096;
    uint16_t slice[kSlice];
    for (size_t done = 0; done < count; done += kSlice) {
        size_t n = std::min(kSlice, count - done);
        unpackTiles(bytes, bit + static_cast<uint64_t>(done) * static_cast<uint64_t>(bits), bits, base, slice, n);
        tiles.insert(tiles.end(), slice, slice + n);
    }
}
} // namespace

bool CompiledMapResource::Load(const std::string& path, bool checkOnly)
{
    if (tolva::fs::File f = tolva::fs::openRegular(path, "rb")) {
        if (const auto size = tolva::fs::fileSize(tolva::fs::resolveCaseInsensitive(path));
            size && *size > tolva::fs::sizeLimit(tolva::fs::FileKind::CompiledMap).maxBytes) {
            tolva::console::printf(
                "ERROR: CompiledMapResource::Load() - %s\r\n",
                tolva::fs::tooLargeMessage(path, tolva::fs::FileKind::CompiledMap, *size).c_str());
            return false;
        }
        // Read straight into the stream: a large map is neither read nor copied twice.
        SharedBitStream s;
        if (!s.LoadFromStream(f.get(), false)) {
            tolva::console::printf("ERROR: CompiledMapResource::Load() - Failed to open file \"%s\"\r\n", path.c_str());
            return false;
        }
        return loadFromStream(s, checkOnly, path);
    }
    // No compiled map: build one from the map files beside it (M/Stage/x.qvcm gives the
    // mod folder M and the map x).
    std::string name = tolva::fs::fileName(path);
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    std::string stage = tolva::fs::parentFolder(path);
    std::string modPath = tolva::fs::parentFolder(stage);
    CompiledMapResource compiled;
    if (!name.empty() && compiled.CompileMap(modPath, name)) {
        if (!checkOnly)
            *this = std::move(compiled);
        return true;
    }
    tolva::console::printf("ERROR: CompiledMapResource::Load() - Failed to open file \"%s\"\r\n", path.c_str());
    return false;
}

bool CompiledMapResource::LoadFromBytes(std::span<const uint8_t> bytes, bool checkOnly, const std::string& path)
{
    SharedBitStream s;
    s.LoadFromMemory(bytes.data(), bytes.size());
    return loadFromStream(s, checkOnly, path);
}

namespace {
constexpr auto kMaxSize = CompiledMapResource::kMaxSize;
constexpr auto kMaxFileEntities = CompiledMapResource::kMaxFileEntities;
constexpr auto kMaxFileRects = CompiledMapResource::kMaxFileRects;
constexpr auto kVersion = CompiledMapResource::kVersion;
constexpr auto kMaxText = CompiledMapResource::kMaxText;

// The layout label of a stored 100 or 101, found by probing the fields where each older
// layout keeps its sizes; any other stored version is its own label.
int probeLayout(std::span<const uint8_t> bytes, int stored)
{
    int label = stored;
    if (stored == 100 || stored == 101) {
        uint32_t A = static_cast<uint32_t>(rawBits(bytes, 40, 32));
        uint32_t B = static_cast<uint32_t>(rawBits(bytes, 72, 32));
        uint32_t P = static_cast<uint32_t>(rawBits(bytes, 40, 16));
        uint32_t Q = static_cast<uint32_t>(rawBits(bytes, 56, 16));
        uint32_t R = static_cast<uint32_t>(rawBits(bytes, 72, 16));
        uint32_t S = static_cast<uint32_t>(rawBits(bytes, 88, 16));
        uint8_t b1 = bytes.size() > 6 ? bytes[6] : 0;
        uint8_t b3 = bytes.size() > 8 ? bytes[8] : 0;
        if (P >= 1 && P <= 999 && Q >= 1 && Q <= 999 && b1 == 0 && b3 == 0) {
            label = 100;
        } else if (A <= 999 && B <= 999 && P == A && Q == 0 && R == B && S == 0) {
            uint64_t probe = static_cast<uint64_t>(A) * B + 66;
            uint32_t Y = static_cast<uint32_t>(rawBits(bytes, probe + 32, 32));
            if (Y <= A)
                label = stored == 100 ? 253 : 101;
            else
                label = stored == 101 ? 254 : 253;
        }
    }
    return label;
}

// The header fields of a layout, checked against the file and the map limits.
Header readHeader(SharedBitStream& s, Layout layout, int label, uint64_t totalBits)
{
    Header h;
    switch (layout) {
    case L100:
        h.width = s.ReadInt(16);
        h.height = s.ReadInt(16);
        h.entityCount = s.ReadInt(16);
        h.scriptSize = s.ReadInt(32);
        h.flagsBeforeEvent = true;
        break;
    case L253:
    case L101:
        h.width = s.ReadInt(32);
        h.height = s.ReadInt(32);
        h.entityCount = s.ReadInt(16);
        h.scriptSize = s.ReadInt(32);
        h.wideEntities = true;
        if (layout == L101) {
            h.scriptOffset = s.ReadInt(32);
            h.rectCount = s.ReadInt(32);
            h.maxGroup = s.ReadInt(32);
            h.hasOffset = h.hasRects = true;
        }
        break;
    case L254:
    case LCurrent:
        h.width = static_cast<uint32_t>(s.ReadRangedInt(1, kMaxSize));
        h.height = static_cast<uint32_t>(s.ReadRangedInt(1, kMaxSize));
        h.entityCount = static_cast<uint32_t>(s.ReadRangedInt(0, kMaxFileEntities));
        h.scriptSize = s.ReadInt(32);
        h.scriptOffset = s.ReadInt(32);
        h.rectCount = static_cast<uint32_t>(s.ReadRangedInt(1, kMaxFileRects));
        h.maxGroup = s.ReadInt(32);
        h.minTile = s.ReadInt(32);
        h.maxTile = s.ReadInt(32);
        h.crc = s.ReadInt(32);
        h.hasOffset = h.hasRects = true;
        h.rangedEntities = true;
        h.properties = layout == LCurrent && label >= 102;
        // Every older layout stores one byte per tile, whatever its header says.
        h.rangedTiles = layout == LCurrent && label >= kVersion;
        break;
    }
    if (s.overrun())
        throw LoadError("the header is cut short");
    if (h.width < 1 || h.width > kMaxSize || h.height < 1 || h.height > kMaxSize)
        throw LoadError("map size out of range");
    if (h.entityCount > 0xFFFF)
        throw LoadError("entity count out of range");
    if (h.hasRects && (h.rectCount > 0xFFFF || h.maxGroup > 0xFFFF))
        throw LoadError("zone rectangles out of range");
    if (h.hasOffset && (h.scriptOffset > totalBits || h.scriptSize > (totalBits - h.scriptOffset) / 8))
        throw LoadError("script outside the file");
    if (h.rangedTiles && (h.minTile > h.maxTile || h.maxTile > 0xFFFF))
        throw LoadError("tile range out of range");
    if (!h.rangedTiles) {
        h.minTile = 0;
        h.maxTile = 255;
    }
    return h;
}

void readTileGrid(SharedBitStream& s, std::span<const uint8_t> bytes, const Header& h, CompiledMapResource& map)
{
    size_t cells = static_cast<size_t>(h.width) * h.height;
    int tileBits = h.rangedTiles ? RangeBitWidth(static_cast<int32_t>(h.minTile), static_cast<int32_t>(h.maxTile)) : 8;
    uint64_t tileSpan = static_cast<uint64_t>(cells) * static_cast<uint64_t>(tileBits);
    if (tileSpan > s.bitsRemaining())
        throw LoadError("the tiles are cut short");
    std::vector<uint16_t> tiles;
    if (tileBits == 0)
        tiles.assign(cells, static_cast<uint16_t>(h.minTile));
    else
        readTiles(tiles, bytes, s.GetCursor(), tileBits, h.minTile, cells);
    s.SetCursor(s.GetCursor() + tileSpan);
    map.setGrid(static_cast<uint16_t>(h.width), static_cast<uint16_t>(h.height), std::move(tiles));
}

void readEntities(SharedBitStream& s, const Header& h, CompiledMapResource& map)
{
    size_t properties = 0;
    uint64_t entityBits;
    if (h.wideEntities)
        entityBits = 6 * 32;
    else if (!h.rangedEntities)
        entityBits = 6 * 16;
    else
        entityBits = 16 + RangeBitWidth(0, static_cast<int32_t>(h.width)) + RangeBitWidth(0, static_cast<int32_t>(h.height)) +
                     14 + 14 + 32 + (h.properties ? 32 : 0);
    if (static_cast<uint64_t>(h.entityCount) * entityBits > s.bitsRemaining())
        throw LoadError("the entities are cut short");
    map.entities.resize(h.entityCount);
    for (CompiledEntity& e : map.entities) {
        if (h.wideEntities) {
            e.type = static_cast<uint16_t>(s.ReadInt(32));
            e.x = static_cast<uint16_t>(s.ReadInt(32));
            e.y = static_cast<uint16_t>(s.ReadInt(32));
            e.flagId = static_cast<uint16_t>(s.ReadInt(32));
            e.event = static_cast<uint16_t>(s.ReadInt(32));
            e.flags = s.ReadInt(32);
        } else if (!h.rangedEntities) {
            e.type = static_cast<uint16_t>(s.ReadInt(16));
            e.x = static_cast<uint16_t>(s.ReadInt(16));
            e.y = static_cast<uint16_t>(s.ReadInt(16));
            e.flagId = static_cast<uint16_t>(s.ReadInt(16));
            e.flags = s.ReadInt(16);
            e.event = static_cast<uint16_t>(s.ReadInt(16));
        } else {
            e.type = static_cast<uint16_t>(s.ReadInt(16));
            e.x = static_cast<uint16_t>(s.ReadRangedInt(0, static_cast<int32_t>(h.width)));
            e.y = static_cast<uint16_t>(s.ReadRangedInt(0, static_cast<int32_t>(h.height)));
            e.flagId = static_cast<uint16_t>(s.ReadRangedInt(0, 9999));
            e.event = static_cast<uint16_t>(s.ReadRangedInt(0, 9999));
            e.flags = s.ReadInt(32);
            if (h.properties) {
                uint32_t count = s.ReadInt(32);
                // Each property takes at least its two 9-bit lengths.
                if (static_cast<uint64_t>(count) * 18 > s.bitsRemaining())
                    throw LoadError("the entity properties are cut short");
                properties += count;
                if (properties > CompiledMapResource::kMaxProperties)
                    throw LoadError("its entities carry more than " +
                                    std::to_string(CompiledMapResource::kMaxProperties) +
                                    " properties, the most a compiled map holds");
                e.properties.resize(count);
                char text[kMaxText + 1];
                for (CompiledEntityProperty& p : e.properties) {
                    s.ReadString(text, sizeof text, 256);
                    p.name = text;
                    s.ReadString(text, sizeof text, 256);
                    p.value = text;
                    p.hash = HashPropertyName(p.name);
                }
            }
        }
        if (s.overrun())
            throw LoadError("the entities are cut short");
    }
}

void readRects(SharedBitStream& s, const Header& h, CompiledMapResource& map)
{
    if (h.hasRects) {
        uint64_t rectBits = static_cast<uint64_t>(RangeBitWidth(0, static_cast<int32_t>(h.width))) +
                            static_cast<uint64_t>(RangeBitWidth(0, static_cast<int32_t>(h.height)));
        if (static_cast<uint64_t>(h.rectCount) * rectBits > s.bitsRemaining())
            throw LoadError("the zone rectangles are cut short");
        map.rects.reserve(h.rectCount);
        for (uint32_t i = 0; i < h.rectCount; ++i) {
            CompiledRect r;
            r.value = static_cast<uint16_t>(s.ReadRangedInt(0, static_cast<int32_t>(h.maxGroup)));
            int32_t x = s.ReadRangedInt(0, static_cast<int32_t>(h.width));
            int32_t y = s.ReadRangedInt(0, static_cast<int32_t>(h.height));
            // A rectangle must start inside the map, or its size has no range to be read in.
            if (x >= static_cast<int32_t>(h.width) || y >= static_cast<int32_t>(h.height))
                throw LoadError("a zone rectangle lies outside the map");
            r.x = static_cast<uint16_t>(x);
            r.y = static_cast<uint16_t>(y);
            r.w = static_cast<uint16_t>(s.ReadRangedInt(1, static_cast<int32_t>(h.width) - x));
            r.h = static_cast<uint16_t>(s.ReadRangedInt(1, static_cast<int32_t>(h.height) - y));
            map.rects.push_back(r);
        }
        if (s.overrun())
            throw LoadError("the zone rectangles are cut short");
    }
}

void readScript(SharedBitStream& s, const Header& h, CompiledMapResource& map)
{
    if (h.hasOffset)
        s.SetCursor(h.scriptOffset);
    if (h.scriptSize != 0) {
        if (static_cast<uint64_t>(h.scriptSize) * 8 > s.bitsRemaining())
            throw LoadError("the script is cut short");
        map.scrambledScript.resize(h.scriptSize);
        s.ReadBytes(map.scrambledScript.data(), h.scriptSize);
        map.plainScript = map.scrambledScript;
        UnscrambleCompiledScript(reinterpret_cast<uint8_t*>(map.plainScript.data()), map.plainScript.size());
    }
}
} // namespace

bool CompiledMapResource::loadFromStream(SharedBitStream& s, bool checkOnly, const std::string& path)
{
    const std::span<const uint8_t> bytes = s.GetBytes();
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "QVCM", 4) != 0) {
        tolva::console::write("ERROR: CompiledMapResource::Load() - Invalid magic!\r\n");
        return false;
    }
    try {
        if (bytes.size() < 5)
            throw LoadError("no version");
        int stored = bytes[4];
        if (stored < kVersion)
            tolva::console::printf("ERROR: CompiledMapResource::Load() - Map version mismatch (expected: %d, got: %d), "
                                   "attempting to read anyways\r\n",
                                   kVersion, stored);
        // Labels 253 and 254 only name layouts found by probing old files; a file that
        // stores one is not a file this editor or the game ever wrote.
        if (stored == 253 || stored == 254) {
            tolva::console::printf("ERROR: CompiledMapResource::Load() - Unknown map version %d in \"%s\"\r\n",
                                   stored, path.c_str());
            return false;
        }
        if (checkOnly)
            return true;

        const int label = probeLayout(bytes, stored);
        if (label != stored)
            tolva::console::printf("ERROR: CompiledMapResource::Load() - Attempting to read as version %d now...\r\n",
                                   label);

        Layout layout = label == 100 ? L100 : label == 253 ? L253 : label == 101 ? L101 : label == 254 ? L254 : LCurrent;
        s.SetCursor(40);
        const uint64_t totalBits = static_cast<uint64_t>(bytes.size()) * 8;

        const Header h = readHeader(s, layout, label, totalBits);
        CompiledMapResource map;
        map.crc = h.crc;

        readTileGrid(s, bytes, h, map);
        readEntities(s, h, map);
        readRects(s, h, map);
        readScript(s, h, map);
        if (s.overrun())
            throw LoadError("the file is cut short");
        *this = std::move(map);
        return true;
    } catch (const LoadError& e) {
        tolva::console::printf("ERROR: CompiledMapResource::Load() - Damaged file \"%s\": %s\r\n", path.c_str(),
                               e.reason.c_str());
        return false;
    } catch (const std::bad_alloc&) {
        // What a file within its limit holds can still be more than the machine has.
        tolva::console::printf("ERROR: CompiledMapResource::Load() - \"%s\" does not fit in memory\r\n", path.c_str());
        return false;
    }
}

} // namespace tolva::model
