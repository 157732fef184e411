#pragma once
// A flat copy of the names and texts of the open mod's NPC types, for the windows that
// show NPC types by name, and the rows of the game's NPC table file (npc.tbl), which the
// NPC table editor imports. Each window builds its own table; the one built last is the
// current one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolva::model {

class ModConfigResource;

struct NpcNameEntry {
    int32_t used = 0;    // 1 once filled from an NPC type
    int32_t index = 0;   // the NPC type's position in the mod's list
    std::string shortName1, shortName2;
    std::string category;
    std::string option1, option2, option3, option4;
    std::string name;
    std::string extra;   // always empty
};

struct NpcTblBox {
    uint8_t front = 0, top = 0, back = 0, bottom = 0;
    bool operator==(const NpcTblBox&) const = default;
};

// One row of an NPC table file.
struct NpcTblRecord {
    uint64_t dirtyNodes = 0;
    uint64_t transmitNodes = 0;
    uint32_t flags = 0;
    uint16_t life = 0;
    uint8_t surface = 0;       // a SurfaceId
    uint8_t hurtSound = 0;
    uint8_t deathSound = 0;
    uint8_t size = 0;          // death graphic
    int32_t experience = 0;
    int32_t damage = 0;
    NpcTblBox hitBox;
    NpcTblBox viewBox;
    bool operator==(const NpcTblRecord&) const = default;
};

inline constexpr int kNpcNameTableEntries = 1500;
inline constexpr int kNpcTblRows = 500;

class NpcNameTable {
public:
    // One entry per NPC type of the open mod (category as it is); becomes the current
    // table.
    NpcNameTable();
    // The same for a given mod.
    explicit NpcNameTable(const ModConfigResource& mod);
    // Clears the current-table pointer, whichever table is current.
    ~NpcNameTable();
    NpcNameTable(const NpcNameTable&) = delete;
    NpcNameTable& operator=(const NpcNameTable&) = delete;

    // Rebuilds the entries from the open mod: an empty category becomes "Uncategorized",
    // option4 keeps what the constructor put there, entries past the new count keep their
    // old content. Returns true.
    bool Refresh();
    bool Refresh(const ModConfigResource& mod);
    // Refresh, then reads an NPC table file into the rows: the name is a file of the open
    // mod's folder, or, after a first byte of value 1, an absolute path. False when the
    // file cannot be opened or is shorter than its rows; the rows then keep their content.
    bool LoadNpcTable(const std::string& name);
    bool LoadNpcTable(const std::string& name, const ModConfigResource& mod);
    // Writes all 500 rows as a PNT4 file into the open mod's folder; false when it could
    // not be written.
    bool SaveNpcTable(const std::string& name) const;
    bool SaveNpcTable(const std::string& name, const ModConfigResource& mod) const;

    uint32_t tblCount = 0;        // rows of the last NPC table file read (at most 500)
    std::string tblPath;          // the name or path it was read from
    std::array<NpcTblRecord, tolva::model::kNpcTblRows> rows{};
    int32_t count = 0;            // filled entries
    std::vector<NpcNameEntry> entries;   // kNpcNameTableEntries entries

private:
    void fill(const ModConfigResource* mod, bool refreshing);
};

// The table constructed last; null after any table is destroyed.
extern NpcNameTable* g_CurrentNpcNameTable;

// The bytes of an NPC table file of the given rows: a PNT4 file, column by column.
std::vector<uint8_t> WriteNpcTblFile(const NpcTblRecord* rows, uint32_t rowCount);

} // namespace tolva::model
