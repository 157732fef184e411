// libFuzzer target: the rows of the base game's tables (stage.tbl, mrmap.bin, music.tbl)
// registered in a mod one by one, as the main window's table importers register them. The
// first byte picks the table; the rest is the file. The mod's folder holds the pictures of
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
#include <string>
#include <vector>

// A whole stage.tbl is 25,190 bytes; room for a table of more than twice its rows.
TOLVA_FUZZ_MAX_LEN(64u << 10)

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

void importMaps(const std::vector<StageTableRow>& rows)
{
    Folder& folder = modFolder();
    for (const StageTableRow& row : rows) {
        givePicture(folder, "%s/bk%s.png", StageBackgroundName(row));
        givePicture(folder, "%s/Stage/Prt%s.png", row.tileset);
        givePicture(folder, "%s/Npc/Npc%s.png", row.spritesheet1);
        givePicture(folder, "%s/Npc/Npc%s.png", row.spritesheet2);
    }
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
}

void importMusic(const std::vector<std::string>& names)
{
    ModConfigResource mod;
    mod.path = modFolder().path;
    std::vector<int> positions;
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t before = mod.music.size();
        const int position = RegisterMusicName(mod, names[i], 0, nullptr);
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the refusals' ERROR lines would flood the run
    if (size < 1)
        return 0;
    const std::span<const uint8_t> table(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        importMaps(ParseStageTable(table));
        break;
    case 1:
        importMaps(ParseMrmapBin(table));
        break;
    default:
        importMusic(ParseMusicTable(table));
        break;
    }
    return 0;
}
