/*
 * Reads the base game's tables as fixed-size rows and registers what they name in a mod. stage.tbl
 * is 229-byte rows, mrmap.bin a 4-byte little-endian row count followed by 116-byte rows, and
 * music.tbl 16-byte names. Each table gets a row count, a single-row reader and a parse-all built
 * from those two, so a large table can be walked without holding every parsed row. The Register
 * functions report each step through the optional log. MusicNameIndex is an open-addressing hash
 * table of music list positions; it stays correct only while the mod's music list grows through
 * appends it is told about.
 */
#include "model/BaseGameTables.h"

#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>

namespace tolva::model {

namespace {

// Returns the text up to the first zero byte inside the field, or all size bytes when the field
// has none. strnlen stops at size, so an unterminated field is never read past; the caller must
// keep offset + size within bytes.
std::string fieldText(std::span<const uint8_t> bytes, size_t offset, size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(begin, strnlen(begin, size));
}

// Little-endian: bytes 0x0A 0x01 0x00 0x00 give 0x10A = 266.
uint32_t readU32(std::span<const uint8_t> bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

} // namespace

// An empty file is reported the same way as one that cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(path, tolva::fs::FileKind::Table);
    if (!bytes || bytes->empty())
        return std::nullopt;
    return bytes;
}

std::optional<TableFileWindow> TableFileWindow::open(const std::string& path, bool* tooLarge)
{
    // Cleared first, so that every other failure leaves the caller seeing false.
    if (tooLarge)
        *tooLarge = false;
    tolva::fs::File file = tolva::fs::openRegular(path, "rb");
    struct stat st;
    if (!file || ::fstat(fileno(file.get()), &st) != 0 || st.st_size <= 0)
        return std::nullopt;
    // The size is checked against the Table limit before any byte is read.
    if (static_cast<uint64_t>(st.st_size) > tolva::fs::sizeLimit(tolva::fs::FileKind::Table).maxBytes) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    return TableFileWindow(std::move(file), static_cast<uint64_t>(st.st_size));
}

std::span<const uint8_t> TableFileWindow::at(uint64_t offset, size_t n)
{
    // The window is refilled only when [offset, offset+n) does not lie wholly inside it.
    if (offset < m_windowAt || offset + n > m_windowAt + m_window.size()) {
        m_windowAt = offset;
        // The window holds n bytes, or up to 64 KiB when more remain. Example: size 100000 and
        // at(70000, 229) give min(65536, 30000) = 30000 bytes. Bytes are zeroed first, so anything
        // a short fread leaves unfilled reads as zero.
        m_window.assign(static_cast<size_t>(std::max<uint64_t>(n, std::min<uint64_t>(kWindow, m_size - offset))), 0);
        if (::fseeko(m_file.get(), static_cast<off_t>(offset), SEEK_SET) == 0)
            std::fread(m_window.data(), 1, m_window.size(), m_file.get());
    }
    // The offset is made relative to the window's start; the refill above guarantees the n bytes
    // lie inside the window.
    return std::span<const uint8_t>(m_window).subspan(static_cast<size_t>(offset - m_windowAt), n);
}

size_t StageTableRowCount(std::span<const uint8_t> bytes)
{
    // Whole rows only: a 500-byte file gives 2 rows, and its last 42 bytes are ignored.
    return bytes.size() / kStageTblRowSize;
}

StageTableRow StageTableRowAt(std::span<const uint8_t> bytes, size_t i)
{
    // The byte offset i * 229 becomes the row's recorded offset.
    const size_t at = i * kStageTblRowSize;
    return StageTableRowFrom(bytes.subspan(at, kStageTblRowSize), static_cast<uint32_t>(at));
}

// Fields are 32 bytes each: tileset at 0, file at 32, a 4-byte scroll value at 64, background at
// 68, sheets at 100 and 132, boss byte at 164, caption at 197 (197 + 32 = 229). Bytes 165 to 196
// are not read.
StageTableRow StageTableRowFrom(std::span<const uint8_t> row, uint32_t offset)
{
    StageTableRow r;
    r.offset = offset;
    r.tileset = fieldText(row, 0, 32);
    r.file = fieldText(row, 32, 32);
    r.scrollType = row[64];   // the low byte of a little-endian 32-bit value
    r.background = fieldText(row, 68, 32);
    r.spritesheet1 = fieldText(row, 100, 32);
    r.spritesheet2 = fieldText(row, 132, 32);
    r.boss = row[164];
    r.caption = fieldText(row, 197, 32);
    return r;
}

std::vector<StageTableRow> ParseStageTable(std::span<const uint8_t> bytes)
{
    std::vector<StageTableRow> rows(StageTableRowCount(bytes));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = StageTableRowAt(bytes, i);
    return rows;
}

size_t MrmapRowCount(std::span<const uint8_t> bytes, uint32_t* declaredRows)
{
    if (declaredRows)
        *declaredRows = 0;
    if (bytes.size() < 4)
        return 0;
    const uint32_t declared = readU32(bytes, 0);
    if (declaredRows)
        *declaredRows = declared;
    // Never more rows than the data holds whole. Example: declared 10 with 4 + 3*116 + 50 bytes
    // gives min(10, 398/116 = 3) = 3. The size check above keeps the subtraction from wrapping.
    return std::min<size_t>(declared, (bytes.size() - kMrmapHeaderSize) / kMrmapRowSize);
}

StageTableRow MrmapRowAt(std::span<const uint8_t> bytes, size_t i)
{
    // Row i starts after the 4-byte count.
    const size_t at = kMrmapHeaderSize + i * kMrmapRowSize;
    return MrmapRowFrom(bytes.subspan(at, kMrmapRowSize), static_cast<uint32_t>(at));
}

// Names are 16 bytes each. Scroll type is one byte at 32, with no padding before the background at
// 33. The caption is 34 bytes at 82 (82 + 34 = 116).
StageTableRow MrmapRowFrom(std::span<const uint8_t> row, uint32_t offset)
{
    StageTableRow r;
    r.offset = offset;
    r.tileset = fieldText(row, 0, 16);
    r.file = fieldText(row, 16, 16);
    r.scrollType = row[32];
    r.background = fieldText(row, 33, 16);
    r.spritesheet1 = fieldText(row, 49, 16);
    r.spritesheet2 = fieldText(row, 65, 16);
    r.boss = row[81];
    r.caption = fieldText(row, 82, 34);
    return r;
}

std::vector<StageTableRow> ParseMrmapBin(std::span<const uint8_t> bytes, uint32_t* declaredRows)
{
    std::vector<StageTableRow> rows(MrmapRowCount(bytes, declaredRows));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = MrmapRowAt(bytes, i);
    return rows;
}

size_t MusicTableRowCount(std::span<const uint8_t> bytes)
{
    return bytes.size() / kMusicTblRowSize;
}

std::string MusicTableNameAt(std::span<const uint8_t> bytes, size_t i)
{
    return fieldText(bytes, i * kMusicTblRowSize, kMusicTblRowSize);
}

std::vector<std::string> ParseMusicTable(std::span<const uint8_t> bytes)
{
    std::vector<std::string> names(MusicTableRowCount(bytes));
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = MusicTableNameAt(bytes, i);
    return names;
}

std::string StageBackgroundName(const StageTableRow& row)
{
    // Drops the first two characters whatever they are: "bk0" gives "0", while "bk" stays "bk".
    return row.background.size() >= 3 ? row.background.substr(2) : row.background;
}

namespace {
std::string format(const char* pattern, const std::string& a, const std::string& b = {})
{
    // Lines longer than 511 characters are cut by snprintf. Patterns with a single %s ignore b.
    char line[512];
    std::snprintf(line, sizeof line, pattern, a.c_str(), b.c_str());
    return line;
}

void say(const ImportLog& log, const std::string& line)
{
    // An empty log function reports nothing.
    if (log)
        log(line);
}

// One resource of a row: registered when the mod does not know it yet.
void registerResource(ModConfigResource& mod, const std::string& name, const char* kind,
                      int (ModConfigResource::*find)(std::string_view) const,
                      int (ModConfigResource::*add)(std::string_view), const ImportLog& log)
{
    // The find and add members are chosen per resource kind; -1 from find means the mod does not
    // know the name.
    if ((mod.*find)(name) == -1) {
        say(log, format("  > Registering %s \"%s\"...\r\n", kind, name));
        if ((mod.*add)(name) == -1)
            say(log, "    > Failed!\r\n");
    } else {
        say(log, format("  > Skipping %s \"%s\" (already registered)\r\n", kind, name));
    }
}
} // namespace

int RegisterStageRow(ModConfigResource& mod, const StageTableRow& row, const ImportLog& log)
{
    const std::string background = StageBackgroundName(row);
    // The background is registered only when it had a prefix to strip. The map still gets the name
    // as StageBackgroundName returns it.
    if (row.background.size() >= 3)
        registerResource(mod, background, "background", &ModConfigResource::FindBackground,
                         &ModConfigResource::AddBackground, log);
    registerResource(mod, row.tileset, "tileset", &ModConfigResource::FindTileset, &ModConfigResource::AddTileset,
                     log);
    // If both sheets share a name, the second is logged as already registered once the first was
    // added.
    for (const std::string* sheet : {&row.spritesheet1, &row.spritesheet2})
        registerResource(mod, *sheet, "spritesheet", &ModConfigResource::FindSpritesheet,
                         &ModConfigResource::AddSpritesheet, log);
    say(log, format("  > Registering stage \"%s\" (%s)\r\n", row.caption, row.file));
    // Resources are registered before the map, so they are known by the time AddMap names them.
    const int position = mod.AddMap(row.file, row.caption, row.tileset, row.spritesheet1, row.spritesheet2,
                                    background, row.scrollType, row.boss, -1);
    if (position == -1) {
        say(log, "    > Failed to register this stage.\r\n");
        say(log, "      This could be caused by missing assets.\r\n\r\n");
    }
    return position;
}

namespace {
// A music name as FindMusic compares it: cut to the field's 15 characters, A-Z as a-z.
uint64_t musicNameHash(std::string_view name)
{
    // FNV-1a over the cut, lower-cased bytes; the three lines after the loop mix the result
    // further.
    name = name.substr(0, std::min(name.size(), sizeof(QVMOD_MUSIC_STRUCT::name) - 1));
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash = (hash ^ u) * 1099511628211ull;
    }
    // Mixed, so that the high bits the index takes depend on every character.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}
} // namespace

MusicNameIndex::MusicNameIndex(const ModConfigResource& mod, size_t expectedAdditions)
    : m_mod(mod), m_slots(std::max<size_t>(16, (mod.music.size() + expectedAdditions) * 5 / 4 + 1), -1)
{
    // Names are indexed in list order, so among equal names the earliest is the one kept.
    for (size_t i = 0; i < mod.music.size(); ++i)
        appendedAt(static_cast<int32_t>(i));
}

// Example: a hash of 2^63 (half the range) in 126 slots gives slot 63.
size_t MusicNameIndex::slotOf(std::string_view name) const
{
    // The hash's high bits scaled to the table's size, which need be no power of two.
    return static_cast<size_t>((static_cast<unsigned __int128>(musicNameHash(name)) * m_slots.size()) >> 64);
}

int MusicNameIndex::find(std::string_view name) const
{
    const std::string_view cut = name.substr(0, std::min(name.size(), sizeof(QVMOD_MUSIC_STRUCT::name) - 1));
    // Linear probing that wraps to slot 0. The loop ends at the first free slot, which the 4-in-5
    // load limit keeps present.
    for (size_t at = slotOf(name);; at = at + 1 == m_slots.size() ? 0 : at + 1) {
        const int32_t position = m_slots[at];
        if (position < 0)
            return -1;
        // Matches case-insensitively against the stored field text, cut like the query to the
        // field's characters.
        if (static_cast<size_t>(position) < m_mod.music.size() &&
            tolva::text::equalsNoCase(tolva::text::fieldText(m_mod.music[static_cast<size_t>(position)].name), cut))
            return position;
    }
}

void MusicNameIndex::appended()
{
    // Must be called after each append, because it indexes only the list's last entry.
    if (!m_mod.music.empty())
        appendedAt(static_cast<int32_t>(m_mod.music.size() - 1));
}

void MusicNameIndex::place(int32_t position)
{
    // Takes the first free slot from the hash's slot onward. The duplicate check happens in
    // appendedAt, not here.
    size_t at = slotOf(tolva::text::fieldText(m_mod.music[static_cast<size_t>(position)].name));
    while (m_slots[at] >= 0)
        at = at + 1 == m_slots.size() ? 0 : at + 1;
    m_slots[at] = position;
}

void MusicNameIndex::appendedAt(int32_t position)
{
    // The first of names that compare equal is the one found, as in the list.
    if (find(tolva::text::fieldText(m_mod.music[static_cast<size_t>(position)].name)) != -1)
        return;
    // At most four in five slots taken, so that a search meets a free slot soon.
    if (5 * (m_used + 1) > 4 * m_slots.size()) {
        // Grows by half and re-places every entry. Example: with 126 slots the 101st name trips
        // 5*101 = 505 > 504, and the table becomes 189 slots.
        std::vector<int32_t> old(m_slots.size() * 3 / 2, -1);
        // After the swap, old holds the entries and m_slots is all free.
        old.swap(m_slots);
        for (int32_t p : old)
            if (p >= 0)
                place(p);
    }
    place(position);
    ++m_used;
}

int RegisterMusicName(ModConfigResource& mod, const std::string& name, uint8_t type, const ImportLog& log,
                      MusicNameIndex* index)
{
    // A known name returns its existing position and adds nothing.
    int position = index ? index->find(name) : mod.FindMusic(name);
    if (position != -1) {
        say(log, format("  > Skipping music file \"%s\" (already registered)\r\n", name));
        return position;
    }
    say(log, format("  > Registering music file \"%s\"...\r\n", name));
    // With an index the name must land last in the list, because appended() indexes only the final
    // entry. That is why AppendMusic is used there instead of AddMusic.
    position = index ? mod.AppendMusic(name, type) : mod.AddMusic(name, type);
    if (position == -1)
        say(log, "    > Failed!\r\n");
    else if (index)
        index->appended();
    return position;
}

void ApplyNpcTableRows(std::vector<QVMOD_NPC_STRUCT>& records, const NpcNameTable& table)
{
    // Rows beyond kNpcTblRows are ignored even when the table states more.
    const uint32_t rows = std::min<uint32_t>(table.tblCount, tolva::model::kNpcTblRows);
    for (uint32_t i = 0; i < rows; ++i) {
        const NpcTblRecord& row = table.rows[i];
        // Records are appended in order, so a new one lands exactly at i. Example: 5 records and 8
        // rows create "Unnamed 5", "Unnamed 6" and "Unnamed 7".
        if (i >= records.size()) {
            QVMOD_NPC_STRUCT fresh{};
            std::snprintf(fresh.name, sizeof fresh.name, "Unnamed %u", i);
            records.push_back(std::move(fresh));
        }
        QVMOD_NPC_STRUCT& r = records[i];
        // Built-in types keep their own masks, and only types without a built-in record take the
        // row's.
        if (const QVMOD_NPC_STRUCT* builtIn = GetDefaultNpc(static_cast<int>(i))) {
            r.dirtyNodes = builtIn->dirtyNodes;
            r.transmitNodes = builtIn->transmitNodes;
        } else {
            r.dirtyNodes = row.dirtyNodes;
            r.transmitNodes = row.transmitNodes;
        }
        // Bits 12 and 14 of a row live in the record's two booleans, as a loaded mod keeps
        // them (the save folds them back into the flags).
        r.flags = row.flags & ~uint32_t(NPC_FLAG_USE_NEW_COLLISION | NPC_FLAG_CAN_BREAK_TILE3F);
        r.useNewCollision = (row.flags & NPC_FLAG_USE_NEW_COLLISION) != 0;
        r.canBreakTile3F = (row.flags & NPC_FLAG_CAN_BREAK_TILE3F) != 0;
        r.life = row.life;
        r.surface = row.surface;
        r.hurtSound = row.hurtSound;
        r.deathSound = row.deathSound;
        r.deathGraphic = row.size;
        r.experience = row.experience;
        r.attack = row.damage;
        // The file stores each box front, top, back, bottom.
        r.hitBoxLeft = row.hitBox.front;
        r.hitBoxTop = row.hitBox.top;
        r.hitBoxRight = row.hitBox.back;
        r.hitBoxBottom = row.hitBox.bottom;
        r.displayBoxLeft = row.viewBox.front;
        r.displayBoxTop = row.viewBox.top;
        r.displayBoxRight = row.viewBox.back;
        r.displayBoxBottom = row.viewBox.bottom;
    }
}

} // namespace tolva::model
