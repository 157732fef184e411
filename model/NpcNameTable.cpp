/*
 * Builds the NPC name table from a mod's NPC types, and reads and writes the NPC table file that
 * holds stats for each type. The name entries come from the open mod, or from a given one, through
 * fill, and each constructor makes the new table the one g_CurrentNpcNameTable points at. The
 * table file stores its rows column by column, every row's value of one field before the next
 * field. The reader accepts three headed forms and a headerless one; the writer always writes the
 * PNT4 form with a 9-byte header. A load first refreshes the names, then replaces rows and
 * tblCount only when the whole file parsed.
 */
#include "model/NpcNameTable.h"

#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace tolva::model {

// Each constructor sets this and any destructor clears it, so it can be null while another table
// still exists.
NpcNameTable* g_CurrentNpcNameTable = nullptr;

namespace {

const ModConfigResource* openMod()
{
    return tolva::model::openModConfig();
}

using tolva::text::fieldText;

// The layout of one version of the file: which columns it has and how wide its flags are.
struct TblLayout {
    // Only the files starting with a magic have a header: five magic bytes, then a four-byte
    // little-endian row count.
    bool header;
    // 2 in the headerless form, 4 in every headed one.
    int flagBytes;
    // Present only in the PNT3 and PNT4 forms.
    bool dirtyNodes;
    // Present only in the PNT4 form.
    bool transmitNodes;
    uint64_t rowBytes() const
    {
        // The fixed columns take 22 bytes: life 2, four one-byte fields, experience 4, damage 4
        // and two four-byte boxes. A PNT4 row is 4+8+8+22 = 42 bytes, PNT3 34, PNT2 26 and a
        // headerless row 2+22 = 24.
        return static_cast<uint64_t>(flagBytes) + (dirtyNodes ? 8 : 0) + (transmitNodes ? 8 : 0) + 2 + 4 + 4 + 4 + 8;
    }
};

// Five magic bytes plus the four-byte row count.
constexpr size_t kHeaderBytes = 9;

// Joins n bytes little-endian, so {0x34, 0x12} with n = 2 gives 0x1234; n is never above 8 here.
uint64_t readLittle(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Reads the columns of a file into rows. Rows past the table's room are skipped column by
// column so that the later columns still line up.
bool readTblFile(const std::vector<uint8_t>& bytes, const std::string& shownName,
                 std::array<NpcTblRecord, tolva::model::kNpcTblRows>& rows, uint32_t& heldRows)
{
    // Any other start, a file shorter than five bytes included, is read as the headerless form.
    TblLayout layout{false, 2, false, false};
    uint64_t rowCount = 0;
    size_t pos = 0;
    auto magic = [&](const char* m) { return bytes.size() >= 5 && std::memcmp(bytes.data(), m, 5) == 0; };
    if (magic("PNT4"))
        layout = {true, 4, true, true};
    else if (magic("PNT3"))
        layout = {true, 4, true, false};
    else if (magic("PNT2"))
        layout = {true, 4, false, false};

    if (layout.header) {
        if (bytes.size() < kHeaderBytes) {
            tolva::console::printf("ERROR: NpcNameTable::LoadNpcTable() - \"%s\" ends inside its header\r\n",
                                   shownName.c_str());
            return false;
        }
        rowCount = readLittle(bytes.data() + 5, 4);
        pos = kHeaderBytes;
        // rowCount is below 2^32 and rowBytes at most 42, so this product cannot overflow.
        uint64_t need = rowCount * layout.rowBytes();
        // A short file is refused here, before any column is read past its end.
        if (need > bytes.size() - pos) {
            tolva::console::printf(
                "ERROR: NpcNameTable::LoadNpcTable() - \"%s\" holds %llu of the %llu bytes its %llu rows need\r\n",
                shownName.c_str(), static_cast<unsigned long long>(bytes.size() - pos),
                static_cast<unsigned long long>(need), static_cast<unsigned long long>(rowCount));
            return false;
        }
        if (need < bytes.size() - pos)
            tolva::console::printf("WARNING: NpcNameTable::LoadNpcTable() - \"%s\" has %llu bytes after its rows\r\n",
                                   shownName.c_str(), static_cast<unsigned long long>(bytes.size() - pos - need));
    } else {
        // Without a header the row count is whatever fits: a 50-byte headerless file holds 2 rows
        // of 24 bytes and leaves 2 bytes over.
        rowCount = bytes.size() / layout.rowBytes();
        if (bytes.size() % layout.rowBytes() != 0)
            tolva::console::printf("WARNING: NpcNameTable::LoadNpcTable() - \"%s\" has %llu bytes after its last row\r\n",
                                   shownName.c_str(),
                                   static_cast<unsigned long long>(bytes.size() % layout.rowBytes()));
    }
    // held limits the rows stored, while rowCount still sets each column's length so that later
    // columns start at the right offset.
    const uint64_t held = std::min<uint64_t>(rowCount, tolva::model::kNpcTblRows);
    if (rowCount > held)
        tolva::console::printf("WARNING: NpcNameTable::LoadNpcTable() - \"%s\" has %llu rows; only the first %d are read\r\n",
                               shownName.c_str(), static_cast<unsigned long long>(rowCount), tolva::model::kNpcTblRows);

    // Rows past held stay default-constructed.
    rows.fill(NpcTblRecord{});
    auto column = [&](int width, auto store) {
        for (uint64_t r = 0; r < held; ++r)
            store(rows[r], readLittle(bytes.data() + pos + r * width, width));
        // Moves past the whole column, including the rows that were not kept.
        pos += static_cast<size_t>(rowCount * width);
    };
    auto boxColumn = [&](auto member) {
        for (uint64_t r = 0; r < held; ++r) {
            const uint8_t* p = bytes.data() + pos + r * 4;
            // A box is four single bytes in the order front, top, back, bottom.
            rows[r].*member = NpcTblBox{p[0], p[1], p[2], p[3]};
        }
        pos += static_cast<size_t>(rowCount * 4);
    };
    column(layout.flagBytes, [](NpcTblRecord& row, uint64_t v) { row.flags = static_cast<uint32_t>(v); });
    if (layout.dirtyNodes)
        column(8, [](NpcTblRecord& row, uint64_t v) { row.dirtyNodes = v; });
    if (layout.transmitNodes)
        column(8, [](NpcTblRecord& row, uint64_t v) { row.transmitNodes = v; });
    column(2, [](NpcTblRecord& row, uint64_t v) { row.life = static_cast<uint16_t>(v); });
    column(1, [](NpcTblRecord& row, uint64_t v) { row.surface = static_cast<uint8_t>(v); });
    // The file keeps the death sound before the hurt sound.
    column(1, [](NpcTblRecord& row, uint64_t v) { row.deathSound = static_cast<uint8_t>(v); });
    column(1, [](NpcTblRecord& row, uint64_t v) { row.hurtSound = static_cast<uint8_t>(v); });
    column(1, [](NpcTblRecord& row, uint64_t v) { row.size = static_cast<uint8_t>(v); });
    // Read as 32 unsigned bits and then reinterpreted, so 0xFFFFFFFF becomes -1; damage below is
    // read the same way.
    column(4, [](NpcTblRecord& row, uint64_t v) { row.experience = static_cast<int32_t>(static_cast<uint32_t>(v)); });
    column(4, [](NpcTblRecord& row, uint64_t v) { row.damage = static_cast<int32_t>(static_cast<uint32_t>(v)); });
    boxColumn(&NpcTblRecord::hitBox);
    boxColumn(&NpcTblRecord::viewBox);
    heldRows = static_cast<uint32_t>(held);
    return true;
}

void appendLittle(std::vector<uint8_t>& out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

// With no mod open, fill leaves the table empty.
NpcNameTable::NpcNameTable() : entries(tolva::model::kNpcNameTableEntries)
{
    fill(openMod(), false);
    g_CurrentNpcNameTable = this;
}

NpcNameTable::NpcNameTable(const ModConfigResource& mod) : entries(tolva::model::kNpcNameTableEntries)
{
    fill(&mod, false);
    g_CurrentNpcNameTable = this;
}

NpcNameTable::~NpcNameTable()
{
    // Whichever table is current: a window that keeps its own table finds none current
    // after a short-lived table went away.
    g_CurrentNpcNameTable = nullptr;
}

// Rewrites entries 0 to n-1. Entries past n keep their old text, but count leaves them out. With
// refreshing set, option4 keeps its earlier value and an empty category reads "Uncategorized"; the
// first fill takes both straight from the mod.
void NpcNameTable::fill(const ModConfigResource* mod, bool refreshing)
{
    count = 0;
    if (!mod)
        return;
    const size_t types = mod->npcs.size();
    if (types > static_cast<size_t>(tolva::model::kNpcNameTableEntries))
        tolva::console::printf("WARNING: NpcNameTable - the mod has %zu NPC types; only the first %d are named\r\n",
                               types, tolva::model::kNpcNameTableEntries);
    // For example, 400 types fill 400 entries; a mod with more types than the table has entries is
    // cut to the table's size after the warning.
    const int n = static_cast<int>(std::min<size_t>(types, tolva::model::kNpcNameTableEntries));
    for (int i = 0; i < n; ++i) {
        const QVMOD_NPC_STRUCT& npc = mod->npcs[i];
        NpcNameEntry& e = entries[i];
        e.index = i;
        e.option1 = fieldText(npc.option1);
        e.option2 = fieldText(npc.option2);
        e.option3 = fieldText(npc.option3);
        if (!refreshing)
            e.option4 = fieldText(npc.option4);
        e.shortName1 = fieldText(npc.shortName1);
        e.shortName2 = fieldText(npc.shortName2);
        e.category = fieldText(npc.category);
        if (refreshing && e.category.empty())
            e.category = "Uncategorized";
        e.name = fieldText(npc.name);
        e.extra.clear();
        e.used = 1;
    }
    count = n;
}

bool NpcNameTable::Refresh()
{
    // Always returns true; with no mod open the table just ends up empty.
    fill(openMod(), true);
    return true;
}

bool NpcNameTable::Refresh(const ModConfigResource& mod)
{
    fill(&mod, true);
    return true;
}

bool NpcNameTable::LoadNpcTable(const std::string& name)
{
    // Used when no mod is open: its empty path refuses names relative to the mod folder, while a
    // name starting with \x01 still loads.
    static const ModConfigResource noMod;
    const ModConfigResource* mod = openMod();
    return LoadNpcTable(name, mod ? *mod : noMod);
}

bool NpcNameTable::LoadNpcTable(const std::string& name, const ModConfigResource& mod)
{
    // The names are refreshed even when the table file then fails to load.
    Refresh(mod);
    std::string path;
    // A leading \x01 marks a path that is used as it stands instead of being joined to the mod
    // folder.
    if (!name.empty() && name[0] == '\x01') {
        // tblPath keeps the name without the marker and is set even when the read below fails.
        tblPath = name.substr(1);
        path = tblPath;
    } else {
        tblPath = name;
        if (mod.path.empty())
            return false;   // no mod folder to read from
        path = mod.path + "/" + name;
    }
    // Only a regular file opens: the empty name, which names the mod folder, fails here.
    auto bytes = tolva::fs::readFile(path, tolva::fs::FileKind::Table);
    if (!bytes)
        return false;
    // Parsed into a local array so that a failed read leaves rows and tblCount as they were.
    std::array<NpcTblRecord, tolva::model::kNpcTblRows> read{};
    uint32_t held = 0;
    if (!readTblFile(*bytes, tblPath, read, held))
        return false;
    rows = read;
    tblCount = held;
    return true;
}

std::vector<uint8_t> WriteNpcTblFile(const NpcTblRecord* rows, uint32_t rowCount)
{
    std::vector<uint8_t> out;
    // 42 bytes per PNT4 row, so 2 rows make 9 + 84 = 93 bytes.
    out.reserve(kHeaderBytes + static_cast<size_t>(rowCount) * 42);
    // The same five bytes that readTblFile compares to recognise the PNT4 form.
    out.insert(out.end(), {'P', 'N', 'T', '4', 0});
    appendLittle(out, rowCount, 4);
    auto column = [&](int width, auto value) {
        for (uint32_t r = 0; r < rowCount; ++r)
            appendLittle(out, value(rows[r]), width);
    };
    // The columns follow the order readTblFile reads them in, the death sound before the hurt
    // sound included.
    column(4, [](const NpcTblRecord& r) { return uint64_t(r.flags); });
    column(8, [](const NpcTblRecord& r) { return r.dirtyNodes; });
    column(8, [](const NpcTblRecord& r) { return r.transmitNodes; });
    column(2, [](const NpcTblRecord& r) { return uint64_t(r.life); });
    column(1, [](const NpcTblRecord& r) { return uint64_t(r.surface); });
    column(1, [](const NpcTblRecord& r) { return uint64_t(r.deathSound); });
    column(1, [](const NpcTblRecord& r) { return uint64_t(r.hurtSound); });
    column(1, [](const NpcTblRecord& r) { return uint64_t(r.size); });
    column(4, [](const NpcTblRecord& r) { return uint64_t(static_cast<uint32_t>(r.experience)); });
    column(4, [](const NpcTblRecord& r) { return uint64_t(static_cast<uint32_t>(r.damage)); });
    // The boxes come last: all hit boxes, then all view boxes.
    for (auto box : {&NpcTblRecord::hitBox, &NpcTblRecord::viewBox})
        for (uint32_t r = 0; r < rowCount; ++r) {
            const NpcTblBox& b = rows[r].*box;
            out.insert(out.end(), {b.front, b.top, b.back, b.bottom});
        }
    return out;
}

bool NpcNameTable::SaveNpcTable(const std::string& name) const
{
    const ModConfigResource* mod = openMod();
    return mod && SaveNpcTable(name, *mod);
}

bool NpcNameTable::SaveNpcTable(const std::string& name, const ModConfigResource& mod) const
{
    // A mod folder is needed, and a name that fs::isSafeName refuses is not written.
    if (!tolva::fs::isSafeName(name) || mod.path.empty())
        return false;
    // Writes all kNpcTblRows rows, not only tblCount, and always in the PNT4 form.
    return tolva::fs::replaceFileAtomically(mod.path + "/" + name, tolva::model::WriteNpcTblFile(rows.data(), tolva::model::kNpcTblRows));
}

} // namespace tolva::model
