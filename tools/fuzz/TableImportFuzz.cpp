// libFuzzer target: the rows of the base game's tables (stage.tbl, mrmap.bin, music.tbl)
// registered in a mod one by one, as the main window's table importers register them: the
// file read through the importers' window of 64 KiB (rows across its edges included), the
// pictures looked for in one listing of each folder (PictureLookupScope), the music names
// through the importers' index. Every row read through the window is the row the whole-file
// parser gives. The first byte picks the table; the rest is the file. The mod's folder holds the pictures of
// some of the names a row gives (those starting with an even byte) and of "0". Every map
// row the mod takes is appended with its names cut to their fields and each of its names at
// the position of that name in the mod (or of "0", when the name has no picture); no list
// holds a name twice; every line of the log ends its line. Importing the same table again
// adds the same maps and no name, and finds every piece of music where it was.
#include "model/BaseGameTables.h"
#include "model/ModConfigResource.h"

#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace tolva::tools;
using namespace tolva::model;

// A whole stage.tbl is 25,190 bytes; room for tables that cross the importers' window
// several times.
TOLVA_FUZZ_MAX_LEN(256u << 10)

namespace {
[[noreturn]] void fail(const char* what, size_t row)
{
    std::fprintf(stderr, "%s (row %zu)\n", what, row);
    std::abort();
}

struct Folder {
    std::string path;
    // Pictures made so far; the folder starts anew past a bound, so that the look-ups of a
    // name in another letter case stay short.
    size_t made = 0;
};

Folder& modFolder()
{
    static Folder folder;
    if (folder.path.empty() || folder.made > 1000) {
        folder.path = fuzz::scratchFolder("mod");
        folder.made = 0;
        std::filesystem::create_directories(folder.path + "/Stage");
        std::filesystem::create_directories(folder.path + "/Npc");
        for (const char* p : {"/bk0.png", "/Stage/Prt0.png", "/Npc/Npc0.png"})
            fuzz::writeFile(folder.path + p, nullptr, 0);
    }
    return folder;
}

// The picture of a name, when the name is one whose picture the folder holds.
void givePicture(Folder& folder, const char* form, const std::string& name)
{
    const std::string stored = name.substr(0, 15);
    if (stored.empty() || (uint8_t(stored[0]) & 1) || !tolva::fs::isSafeName(stored))
        return;
    char path[1024];
    std::snprintf(path, sizeof path, form, folder.path.c_str(), stored.c_str());
    if (!std::filesystem::exists(path)) {
        fuzz::writeFile(path, nullptr, 0);
        ++folder.made;
    }
}

bool sameText(const char* field, size_t fieldSize, const std::string& name)
{
    return tolva::text::equalsNoCase(tolva::text::fieldText(field, fieldSize), name.substr(0, fieldSize - 1));
}

void expectNoTwice(const std::vector<ModNameSlot>& list, const char* what, size_t row)
{
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (tolva::text::equalsNoCase(tolva::text::fieldText(list[i].name), tolva::text::fieldText(list[j].name)))
                fail(what, row);
}

// The position the map took for one of its names: that of the name, or of "0".
void expectPosition(int position, int ofName, int ofZero, const char* what, size_t row)
{
    if (ofName >= 0 ? position != ofName : position != ofZero)
        fail(what, row);
}

size_t nameCount(const ModConfigResource& mod)
{
    return mod.backgrounds.size() + mod.tilesets.size() + mod.spritesheets.size();
}

int registerRow(ModConfigResource& mod, const StageTableRow& row, size_t at)
{
    const ImportLog log = [at](const std::string& line) {
        if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
            fail("a log line that does not end its line", at);
    };
    const size_t before = mod.maps.size();
    const int position = RegisterStageRow(mod, row, log);
    if (position < 0) {
        if (mod.maps.size() != before)
            fail("a row that was not taken changed the maps", at);
        return position;
    }
    if (size_t(position) != before || mod.maps.size() != before + 1)
        fail("a map that is not appended", at);
    const QVMOD_MAP_STRUCT& map = mod.maps[size_t(position)];
    if (!sameText(map.file, sizeof map.file, row.file) || !sameText(map.caption, sizeof map.caption, row.caption))
        fail("a map with another file name or caption than its row", at);
    if (map.scrollType != row.scrollType || map.bossFightId != row.boss)
        fail("a map with other numbers than its row", at);
    expectPosition(map.background, mod.FindBackground(StageBackgroundName(row)), mod.FindBackground("0"),
                   "a map whose background is not its row's", at);
    expectPosition(map.tileset, mod.FindTileset(row.tileset), mod.FindTileset("0"),
                   "a map whose tileset is not its row's", at);
    expectPosition(map.spritesheet1, mod.FindSpritesheet(row.spritesheet1), mod.FindSpritesheet("0"),
                   "a map whose first sprite sheet is not its row's", at);
    expectPosition(map.spritesheet2, mod.FindSpritesheet(row.spritesheet2), mod.FindSpritesheet("0"),
                   "a map whose second sprite sheet is not its row's", at);
    return position;
}

bool sameRow(const StageTableRow& a, const StageTableRow& b)
{
    return a.offset == b.offset && a.tileset == b.tileset && a.file == b.file && a.background == b.background &&
           a.spritesheet1 == b.spritesheet1 && a.spritesheet2 == b.spritesheet2 && a.caption == b.caption &&
           a.scrollType == b.scrollType && a.boss == b.boss;
}

// A name whose picture the folder lacks is never listed.
void expectOnlyPictured(const std::string& folder, const std::vector<ModNameSlot>& list, const char* form,
                        const char* what)
{
    for (const ModNameSlot& slot : list) {
        const std::string name(tolva::text::fieldText(slot.name));
        char path[1024];
        std::snprintf(path, sizeof path, form, folder.c_str(), name.c_str());
        if (!FileExists(path)) {
            std::fprintf(stderr, "\"%s\": ", path);
            fail(what, 0);
        }
    }
}

void importMaps(const std::vector<StageTableRow>& rows)
{
    Folder& folder = modFolder();
    for (const StageTableRow& row : rows) {
        givePicture(folder, "%s/bk%s.png", StageBackgroundName(row));
        givePicture(folder, "%s/Stage/Prt%s.png", row.tileset);
        givePicture(folder, "%s/Npc/Npc%s.png", row.spritesheet1);
        givePicture(folder, "%s/Npc/Npc%s.png", row.spritesheet2);
    }
    // The pictures stand before the import, as they do when the user imports.
    std::optional<PictureLookupScope> scope(std::in_place);
    ModConfigResource mod;
    mod.path = folder.path;
    std::vector<bool> taken;
    for (size_t i = 0; i < rows.size(); ++i)
        taken.push_back(registerRow(mod, rows[i], i) >= 0);
    const size_t names = nameCount(mod);
    for (size_t i = 0; i < rows.size(); ++i)
        if ((registerRow(mod, rows[i], i) >= 0) != taken[i])
            fail("a row taken once and not again, or the other way", i);
    if (nameCount(mod) != names)
        fail("importing the same table again added names", rows.size());
    expectNoTwice(mod.backgrounds, "a background listed twice", rows.size());
    expectNoTwice(mod.tilesets, "a tileset listed twice", rows.size());
    expectNoTwice(mod.spritesheets, "a sprite sheet listed twice", rows.size());
    scope.reset();
    expectOnlyPictured(folder.path, mod.backgrounds, "%s/bk%s.png", "a background without its picture was listed");
    expectOnlyPictured(folder.path, mod.tilesets, "%s/Stage/Prt%s.png", "a tileset without its picture was listed");
    expectOnlyPictured(folder.path, mod.spritesheets, "%s/Npc/Npc%s.png", "a sprite sheet without its picture was listed");
}

// The rows as the importers read them, through the window, checked against the whole file's.
std::vector<StageTableRow> windowRows(const std::string& path, bool mrmap, std::span<const uint8_t> table)
{
    std::optional<TableFileWindow> window = TableFileWindow::open(path);
    if (!window)
        return {};
    if (window->size() != table.size())
        fail("the window reports another size than the file's", 0);
    uint32_t declared = 0;
    size_t count = window->size() / kStageTblRowSize;
    uint64_t first = 0;
    size_t rowSize = kStageTblRowSize;
    if (mrmap) {
        MrmapRowCount(window->at(0, size_t(std::min<uint64_t>(window->size(), kMrmapHeaderSize))), &declared);
        count = window->size() < kMrmapHeaderSize
                    ? 0
                    : size_t(std::min<uint64_t>(declared, (window->size() - kMrmapHeaderSize) / kMrmapRowSize));
        first = kMrmapHeaderSize;
        rowSize = kMrmapRowSize;
    }
    const std::vector<StageTableRow> whole = mrmap ? ParseMrmapBin(table) : ParseStageTable(table);
    if (whole.size() != count)
        fail("the window gives another row count than the whole file", count);
    std::vector<StageTableRow> rows;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t at = first + i * rowSize;
        rows.push_back(mrmap ? MrmapRowFrom(window->at(at, rowSize), uint32_t(at))
                             : StageTableRowFrom(window->at(at, rowSize), uint32_t(at)));
        if (!sameRow(rows.back(), whole[i]))
            fail("a row read through the window differs from the whole file's", i);
    }
    return rows;
}

std::vector<std::string> windowMusic(const std::string& path, std::span<const uint8_t> table)
{
    std::optional<TableFileWindow> window = TableFileWindow::open(path);
    if (!window)
        return {};
    const std::vector<std::string> whole = ParseMusicTable(table);
    const size_t count = size_t(window->size() / kMusicTblRowSize);
    if (whole.size() != count)
        fail("the window gives another music count than the whole file", count);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        names.push_back(MusicTableNameAt(window->at(i * kMusicTblRowSize, kMusicTblRowSize), 0));
        if (names.back() != whole[i])
            fail("a music name read through the window differs from the whole file's", i);
    }
    return names;
}

void importMusic(const std::vector<std::string>& names)
{
    ModConfigResource mod;
    mod.path = modFolder().path;
    std::vector<int> positions;
    MusicNameIndex index(mod, names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t before = mod.music.size();
        const int position = RegisterMusicName(mod, names[i], 0, nullptr, &index);
        if (position < 0 || mod.FindMusic(names[i]) != position || mod.music.size() > before + 1)
            fail("a piece of music not registered where it is found", i);
        positions.push_back(position);
    }
    const size_t count = mod.music.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (RegisterMusicName(mod, names[i], 0, nullptr) != positions[i])
            fail("a piece of music registered again at another position", i);
    if (mod.music.size() != count)
        fail("importing the same music table again added music", names.size());
}
} // namespace

namespace {
// Tables longer than the importers' window, so that rows cross its edge: a music table of
// thousands of names, and map tables of hundreds of rows whose names repeat.
fuzz::GeneratedSeeds longTables()
{
    std::vector<uint8_t> music = {2};
    for (int i = 0; i < 9000; ++i) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "Song%05d", i % 3000);
        music.insert(music.end(), name, name + 16);
    }
    const auto mapTable = [](uint8_t choice, size_t header, size_t rowSize, size_t rows) {
        std::vector<uint8_t> t = {choice};
        if (header)
            fuzz::putLe(t, rows, 4);
        for (size_t r = 0; r < rows; ++r)
            for (size_t k = 0; k < rowSize; ++k)
                t.push_back(k % 16 == 15 ? 0 : uint8_t('A' + (r % 40 + k) % 26));
        return t;
    };
    return {{"long_music.tbl", music},
            {"long_stage.tbl", mapTable(0, 0, kStageTblRowSize, 700)},
            {"long_mrmap.bin", mapTable(1, kMrmapHeaderSize, kMrmapRowSize, 1300)}};
}
} // namespace

TOLVA_FUZZ_GENERATED_SEEDS(longTables)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the refusals' ERROR lines would flood the run
    if (size < 1)
        return 0;
    const std::span<const uint8_t> table(data + 1, size - 1);
    const fuzz::InputCost cost(size, {.fixedBytes = 32u << 20, .bytesPerByte = 64});
    const std::string path = fuzz::scratchFile(table.data(), table.size(), ".tbl");
    switch (data[0] % 3) {
    case 0:
        importMaps(windowRows(path, false, table));
        break;
    case 1:
        importMaps(windowRows(path, true, table));
        break;
    default:
        importMusic(windowMusic(path, table));
        break;
    }
    return 0;
}
