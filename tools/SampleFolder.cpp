#include "tools/SampleFolder.h"
#include "tools/SampleGameplay.h"

#include "model/BaseGameData.h"
#include "model/CompiledMapResource.h"
#include "model/EditorSettings.h"
#include "model/SharedBitStream.h"
#include "res/BaseMod.h"
#include "tools/GameInstall.h"
#include "tools/SampleAudio.h"
#include "model/EditorMod.h"
#include "model/TscCommandInfo.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tools/SampleContent.h"
#include "tools/SampleMusic.h"
#include "tools/SampleOpcodes.h"
#include "tools/SamplePictures.h"
#include "tools/SampleTables.h"

#include <QImage>

using namespace tolva::res;
using namespace tolva::model;

namespace tolva::tools {

namespace {
using namespace tolva;

struct Writer {
    std::string root;
    bool ok = true;

    bool bytes(const std::string& relative, std::span<const uint8_t> data)
    {
        std::string path = fs::join(root, relative);
        std::string folder = fs::parentFolder(path);
        bool done = (folder.empty() || fs::makeDirectories(folder)) && fs::replaceFileAtomically(path, data);
        if (!done) {
            console::printf("ERROR: WriteSampleFolder() - Cannot write \"%s\"\r\n", path.c_str());
            ok = false;
        }
        return done;
    }
    bool text(const std::string& relative, std::string_view data)
    {
        return bytes(relative, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    }
    bool png(const std::string& relative, const QImage& image) { return bytes(relative, sample::toPng(image)); }
    bool script(const std::string& relative, std::string_view plain) { return text(relative, EncodeTsc(plain)); }
};

struct SurfaceSize {
    SurfaceId id;
    int width, height;
};
// Sizes large enough for every cell the editor's previews take from them.
constexpr SurfaceSize kSurfaceSizes[] = {
    {SURFACE_ID_TITLE, 320, 240},      {SURFACE_ID_NEMRA, 256, 128},       {SURFACE_ID_FADE, 256, 32},
    {SURFACE_ID_ITEM_IMAGE, 256, 128}, {SURFACE_ID_ARMS, 320, 32},         {SURFACE_ID_ARMS_IMAGE, 256, 16},
    {SURFACE_ID_STAGE_ITEM, 256, 128}, {SURFACE_ID_MY_CHAR, 320, 256},     {SURFACE_ID_BULLET, 320, 240},
    {SURFACE_ID_CARET, 320, 240},      {SURFACE_ID_NPC_SYM, 320, 240},     {SURFACE_ID_NPC_REGU, 320, 410},
    {SURFACE_ID_TEXT_BOX, 244, 144},   {SURFACE_ID_FACE, 288, 240},        {SURFACE_ID_CREDITS_IMAGE, 160, 240},
    {SURFACE_ID_GUI, 320, 240},        {SURFACE_ID_FACE_COLOR_MASK, 288, 240}, {SURFACE_ID_CHAT_TOPICS, 256, 128},
    {SURFACE_ID_CONTROLS, 256, 128},   {SURFACE_ID_DEMO_EDITOR, 256, 128}, {SURFACE_ID_HELP_IMAGES, 320, 240},
};

void writePictures(Writer& w, bool full)
{
    for (const SurfaceFile& s : g_SurfaceFiles) {
        SurfaceSize size{s.id, 320, 240};
        for (const SurfaceSize& k : kSurfaceSizes)
            if (k.id == s.id)
                size = k;
        w.png(std::string("data/") + s.file + ".png", sample::drawSurface(s.name, size.width, size.height, s.id));
    }
    w.png("data/bk0.png", sample::drawBackground("0", 320, 240));
    w.png("data/Npc/NpcGuest.png", sample::drawSpriteSheet("Guest", 16, 16));
    w.png("data/Npc/Npc0.png", sample::drawSpriteSheet("0", 16, 16));
    w.png("data/Stage/Prt0.png", sample::drawTileset("0", 16));
    w.bytes("data/Stage/0.qva", sample::tilesetAttributes(16));
    w.png("data/Stage/Prt" + std::string(basegame::kLobbyTileset) + ".png", sample::drawTileset(basegame::kLobbyTileset, 8));
    w.bytes("data/Stage/" + std::string(basegame::kLobbyTileset) + ".qva", sample::tilesetAttributes(8));
    if (!full)
        return;
    for (std::string_view n : basegame::kBackgrounds)
        w.png("data/bk" + std::string(n) + ".png", sample::drawBackground(n, 320, 240));
    for (std::string_view n : basegame::kSpriteSheets)
        w.png("data/Npc/Npc" + std::string(n) + ".png", sample::drawSpriteSheet(n, 16, 8));
    for (std::string_view n : basegame::kTilesets) {
        w.png("data/Stage/Prt" + std::string(n) + ".png", sample::drawTileset(n, 8));
        w.bytes("data/Stage/" + std::string(n) + ".qva", sample::tilesetAttributes(8));
    }
}

void writeTextFiles(Writer& w, bool full)
{
    w.text("TE_Tiles.ini", sample::tileTypeCatalogue());
    w.text("TE_TSC_argNames.txt", sample::tscArgNamesText());
    w.text("TE_Opcodes.txt", sample::opcodeTable());
    w.bytes("data/npc.tbl", sample::npcTable(500));
    w.script("data/Head.tsc", sample::headScript());
    w.script("data/ArmsItem.tsc", sample::armsItemScript());
    w.script("data/StageSelect.tsc", sample::stageSelectScript());
    w.script("data/Credit.tsc", sample::creditScript());
    // The first piece every new mod copies: a song on all sixteen tracks.
    w.bytes("data/Music/" + std::string(basegame::kFirstMusic) + ".brl", EncodeBrelodySong(MakeDemoSong()));
    w.bytes("data/Music/" + std::string(basegame::kLobbyMusic) + ".brl", sample::brelodySong(1));
    if (!full)
        return;
    int seed = 2;
    for (std::string_view n : basegame::kMusic)
        w.bytes("data/Music/" + std::string(n) + ".brl", sample::brelodySong(seed++));
}
// One map of the base game: ground, a few platforms, some entities with a property, zones,
// and its script; written as a compiled map and exported to the separate map files.
bool writeBaseMap(Writer& w, const std::string& file, const std::string& caption, int index, int tileRows)
{
    int width = 20 + (index * 7) % 41;
    int height = 15 + (index * 5) % 26;
    CompiledMapResource map;
    if (!map.Create(width, height))
        return false;
    int solid = 16 + index % 16;                   // a tile of the second tileset row
    int wall = std::min(tileRows - 1, 2) * 16 + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int tile = 0;
            if (y >= height - 2 || x == 0 || x == width - 1)
                tile = y >= height - 2 ? solid : wall;
            else if (y == height - 6 && (x / 5) % 2 == index % 2)
                tile = solid;
            map.SetTile(static_cast<uint16_t>(tile), x, y);
        }
    for (int e = 0; e < 3 + index % 4; ++e) {
        uint16_t x = static_cast<uint16_t>(2 + (e * 3) % std::max(1, width - 4));
        map.AddEntity(static_cast<uint16_t>(1 + (index + e) % 60), x, static_cast<uint16_t>(height - 3),
                      static_cast<uint16_t>(e), e == 0 ? 0x100u : 0u, static_cast<uint16_t>(100 + e));
    }
    map.SetEntityProperty(0, "Speed", std::to_string(1 + index % 5).c_str());
    map.AddNetGroupRect(0, 0, 0, static_cast<uint16_t>(width / 2), static_cast<uint16_t>(height));
    map.AddNetGroupRect(1, static_cast<uint16_t>(width / 2), 0, static_cast<uint16_t>(width - width / 2),
                        static_cast<uint16_t>(height));
    std::string script = sample::mapScript(index, caption);
    map.AppendScript(script.data(), static_cast<int64_t>(script.size()));
    std::string base = fs::join(w.root, "data/Stage/" + file);
    bool ok = map.ExportToFiles(base) && map.Save(base + ".qvcm");
    if (!ok) {
        console::printf("ERROR: WriteSampleFolder() - Cannot write the map \"%s\"\r\n", file.c_str());
        w.ok = false;
    }
    return ok;
}

// The base mod, in both forms, with the files of each of its maps.
void writeBaseMod(Writer& w, bool full)
{
    ModConfigResource base = MakeBaseMod(full);
    base.path = fs::join(w.root, "data");
    for (size_t i = 0; i < base.maps.size(); ++i) {
        const QVMOD_MAP_STRUCT& m = base.maps[i];
        writeBaseMap(w, m.file, m.caption, static_cast<int>(i), BaseTilesetRows(base.tilesetName(m.tileset)));
    }
    if (!base.Save(false) || !base.Save(true)) {
        console::write("ERROR: WriteSampleFolder() - Cannot write the base mod\r\n");
        w.ok = false;
    }
}

// The sample mod the editor opens at start: a new mod with the game's assets, as the
// new-mod command makes it, with its maps' files written out of their compiled maps.
void writeSampleMod(Writer& w, const std::string& name)
{
    std::string path = fs::join(w.root, name);
    if (fs::isRegularFile(path + "/dbg-mod.qvmod"))
        return;   // keep a sample mod the user may have edited
    ModConfigResource mod;
    if (!mod.CreateNewMod(path, false, "Sample Mod", "TolvaEditor", ModVersion(1, 0, 0, 0).packed(), true)) {
        w.ok = false;
        return;
    }
    // Music in the other forms the editor plays, beside the songs copied from the base data.
    const int kinds[] = {MUSIC_TYPE_WAVE, MUSIC_TYPE_OGG, MUSIC_TYPE_MP3};
    int seed = 0;
    for (const SampleMediaPiece& piece : SampleMediaPieces()) {
        std::vector<uint8_t> bytes = EncodeSampleTune(piece.format, seed++, 44100, 2, 4.0);
        if (w.bytes(name + "/Music/" + piece.name + SampleMediaExtension(piece.format), bytes))
            mod.AddMusic(piece.name, static_cast<uint8_t>(kinds[int(piece.format)]));
    }
    for (const QVMOD_MAP_STRUCT& m : mod.maps) {
        if (m.isFreeSlot() || !fs::isSafeName(m.file))
            continue;
        CompiledMapResource compiled;
        std::string stage = path + "/Stage/" + m.file;
        if (!compiled.Load(stage + ".qvcm") || !compiled.ExportToFiles(stage))
            w.ok = false;
    }
    if (!mod.Save(false) || !mod.Save(true))
        w.ok = false;
}

// Settings naming the sample mod as the start-up mod. A settings file already there keeps
// the user's settings, but a start-up mod outside this folder (the sample mod of a checkout
// that was moved or cloned anew, say) is pointed back at this folder's sample mod, so the
// editor never opens and saves an old copy without a sign.
void writeSettings(Writer& w, const std::string& modName)
{
    std::string root = w.root.front() == '/' ? w.root : fs::join(fs::currentFolder(), w.root);
    std::string sampleMod = fs::join(root, modName);
    std::string ini = fs::join(w.root, "TolvaEditor.ini");
    EditorOptions options;
    if (fs::exists(ini)) {
        SharedBitStream in;
        if (!in.LoadFromFile(ini, false))
            return;
        in.SetCursor(0);
        if (!ReadEditorSettings(in, options))
            return;   // not ours to replace; the editor reports it
        const std::string& current = options.startupModPath;
        bool inside = current.size() > root.size() + 1 && current.compare(0, root.size() + 1, root + "/") == 0;
        if (inside && fs::isDirectory(current))
            return;
    }
    options.startupModPath = sampleMod;
    SharedBitStream s;
    WriteEditorSettings(s, options);
    w.bytes("TolvaEditor.ini", s.GetBytes());
}
} // namespace

bool WriteSampleFolder(const std::string& root, const SampleFolderOptions& options)
{
    if (!fs::makeDirectories(fs::join(root, "data"))) {
        console::printf("ERROR: WriteSampleFolder() - Cannot create \"%s\"\r\n", root.c_str());
        return false;
    }
    Writer w{root};
    writePictures(w, options.full);
    w.ok = WriteSampleGameplayFiles(root) && w.ok;
    writeTextFiles(w, options.full);
    if (!WriteSampleAudio(fs::join(root, "data")))
        w.ok = false;
    writeBaseMod(w, options.full);
    // The mod first: a new mod gets its sub-folders only when its folder is new.
    if (options.full) {
        writeSampleMod(w, kSampleModName);
        if (!WriteSampleTables(root))
            w.ok = false;
    }
    if (!InstallGameFiles(root, kSampleModName))
        w.ok = false;
    if (options.full)
        writeSettings(w, kSampleModName);
    return w.ok;
}

} // namespace tolva::tools
