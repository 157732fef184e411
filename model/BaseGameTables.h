#pragma once
// The base game's map and music tables (stage.tbl, mrmap.bin, music.tbl), read as rows of
// names, and the rows of an NPC table file applied to a list of NPC types. The main
// window's importers and creating a mod from a classic mod folder both use them.
#include "platform/fs.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {

class ModConfigResource;
class NpcNameTable;
struct QVMOD_NPC_STRUCT;

// One map row of stage.tbl or mrmap.bin. Names are the field's text up to its first zero
// byte (the whole field when it has none); the background keeps its "bk" prefix.
struct StageTableRow {
    uint32_t offset = 0;   // the row's byte offset in its file
    std::string tileset, file, background, spritesheet1, spritesheet2, caption;
    uint8_t scrollType = 0;
    uint8_t boss = 0;
};

inline constexpr size_t kStageTblRowSize = 229;
inline constexpr size_t kMrmapRowSize = 116;
inline constexpr size_t kMusicTblRowSize = 16;

// The whole file; nullopt when it cannot be read or is empty.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// A table file read a piece at a time as its rows are imported: a table at its size limit
// is then not held whole beside what its rows add to the mod.
class TableFileWindow {
public:
    static constexpr uint64_t kWindow = 64 * 1024;
    // Nothing for a file that cannot be read, is empty, or is larger than a table may be
    // (then tooLarge, when given, is set, and nothing of it has been read).
    static std::optional<TableFileWindow> open(const std::string& path, bool* tooLarge = nullptr);

    uint64_t size() const { return m_size; }
    // The n bytes at offset (within the size); zeros for any the file no longer holds.
    std::span<const uint8_t> at(uint64_t offset, size_t n);

private:
    TableFileWindow(tolva::fs::File file, uint64_t size) : m_file(std::move(file)), m_size(size) {}
    tolva::fs::File m_file;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_window;
    uint64_t m_windowAt = 0;
};

// stage.tbl: size / 229 rows, a remainder ignored.
std::vector<StageTableRow> ParseStageTable(std::span<const uint8_t> bytes);
// The same rows one at a time, for a table too large to hold parsed whole beside its bytes.
size_t StageTableRowCount(std::span<const uint8_t> bytes);
StageTableRow StageTableRowAt(std::span<const uint8_t> bytes, size_t i);   // i < the count
// A row from its own bytes (kStageTblRowSize of them), found at offset in its file.
StageTableRow StageTableRowFrom(std::span<const uint8_t> row, uint32_t offset);
// mrmap.bin: a row count, then the rows. A count beyond the data yields the rows that are
// whole; declaredRows, when given, receives the count the file states.
std::vector<StageTableRow> ParseMrmapBin(std::span<const uint8_t> bytes, uint32_t* declaredRows = nullptr);
size_t MrmapRowCount(std::span<const uint8_t> bytes, uint32_t* declaredRows = nullptr);
StageTableRow MrmapRowAt(std::span<const uint8_t> bytes, size_t i);
StageTableRow MrmapRowFrom(std::span<const uint8_t> row, uint32_t offset);   // kMrmapRowSize bytes
inline constexpr size_t kMrmapHeaderSize = 4;
// music.tbl: size / 16 names, a remainder ignored.
std::vector<std::string> ParseMusicTable(std::span<const uint8_t> bytes);
size_t MusicTableRowCount(std::span<const uint8_t> bytes);
std::string MusicTableNameAt(std::span<const uint8_t> bytes, size_t i);

// The map row's background without its two-letter "bk" prefix, when it has at least three
// characters; otherwise unchanged.
std::string StageBackgroundName(const StageTableRow& row);

// Where the registration steps report, one line at a time ("\r\n" line ends); may be empty.
using ImportLog = std::function<void(const std::string& line)>;

// Registers a map row in a mod as the importers do: its background (without "bk"),
// tileset and both sprite sheets when unknown, then the map, appended. Each step is
// reported through log. The map's position, or -1 when it could not be added.
int RegisterStageRow(ModConfigResource& mod, const StageTableRow& row, const ImportLog& log);
// The mod's music names looked up by a table instead of FindMusic's walk through the list,
// for registering many names at once: a table of hundreds of thousands of new names would
// otherwise take a walk through all the names before it for each. It answers as FindMusic
// does while the list changes only through the registrations it is given to.
class MusicNameIndex {
public:
    // Room for the names the mod has and the additions expected, so that the index need not
    // grow while they come (it grows when more come).
    explicit MusicNameIndex(const ModConfigResource& mod, size_t expectedAdditions = 0);
    int find(std::string_view name) const;
    // Takes in the name the list has gained at its end.
    void appended();

private:
    size_t slotOf(std::string_view name) const;
    void place(int32_t position);
    void appendedAt(int32_t position);
    const ModConfigResource& m_mod;
    std::vector<int32_t> m_slots;   // positions in the list, -1 where free
    size_t m_used = 0;
};

// Registers a music name (type 0 for the importers) when unknown; its position or -1. With
// an index, the name is looked up there (and the index follows the addition).
int RegisterMusicName(ModConfigResource& mod, const std::string& name, uint8_t type, const ImportLog& log,
                      MusicNameIndex* index = nullptr);

// Applies the rows an NPC table file gave to a list of NPC types: row i updates record i
// (appending a record "Unnamed %d" where there is none) with the row's numbers and boxes,
// and its flags (bits 12 and 14 as the record's two booleans, as a loaded mod holds them);
// its masks come from built-in record i up to the last built-in type, else from the row.
// The records' names, texts, sprite rectangle, acts and properties stay.
void ApplyNpcTableRows(std::vector<QVMOD_NPC_STRUCT>& records, const NpcNameTable& table);

} // namespace tolva::model
