// The mod file, character files, songs, instruments, music, the packer's settings and the
// tables read outside the table importers, each at its size limit in its worst shape for
// the editor, opened (or refused) the way a user's command opens it: the time it takes and
// the growth of the process's resident memory and of its peak, against the file's size.
// The large files are made in a child process, so that making them does not raise this
// one's peak. Run each in a process of its own for the memory figures (a peak only grows):
//   bench_files_at_limits_mod --benchmark_filter='BM_ModFileAtLimit/0/'
//   ... BM_ModFileAtLimit/1..3, BM_CharacterAtLimit, BM_SongAtLimit, BM_InstrumentAtLimit,
//   BM_MusicAtLimit/0..2, BM_MusicLowRateAtLimit/1 and /1000, BM_PackerSettingsAtLimit,
//   BM_NpcTableAtLimit, BM_TileTypesAtLimit,
//   BM_ClassicModAtLimit, BM_TableEditorOnModAtLimit/0..6 (scripts/bench.sh runs them so)
#include "app/TolvaEditorDlg.h"
#include "app/ModPacker.h"
#include "audio/MusicFrontEnd.h"
#include "audio/MciFilePlayer.h"
#include "audio/BrelodyPlayer.h"
#include "audio/SoundSystem.h"
#include "audio/Synthra.h"
#include "bench/BenchFolders.h"
#include "bench/BenchLimits.h"
#include "model/BaseGameTables.h"
#include "model/CustomPlayer.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/ModFile.h"
#include "model/NpcNameTable.h"
#include "model/SharedBitStream.h"
#include "model/TileTypeTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "audio/Mixer.h"
#include "tools/SampleAudio.h"
#include "tools/SampleFolder.h"
#include "tools/SampleMusic.h"
#include "tools/fuzz/QuietUi.h"

#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sndfile.h>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::audio;
using namespace tolva::tools;
using namespace tolva::model;
using benchlimits::inChild;
using benchlimits::limitOf;
using benchlimits::measureOnce;
using fuzz::QuietUi;

namespace {

// The stream's bytes padded with zero bytes to the size, written to the path.
bool writePadded(const std::string& path, const SharedBitStream& s, uint64_t size)
{
    std::vector<uint8_t> bytes(s.GetBytes().begin(), s.GetBytes().end());
    if (bytes.size() > size)
        return false;
    bytes.resize(size, 0);
    return fs::replaceFileAtomically(path, bytes);
}

// ---- the mod file ----

constexpr size_t kCapped = 0xFFFF;

// A mod whose every list is as long as a mod file holds, of empty texts, its NPC types
// sharing as many acts as the memory a file of that size may take holds with those lists:
// the most small records the editor opens from a file at its limit.
void fillLongestLists(ModConfigResource& mod, uint64_t fileBytes)
{
    mod.backgrounds.resize(kCapped);
    mod.tilesets.resize(kCapped);
    mod.spritesheets.resize(kCapped);
    mod.maps.resize(kCapped);
    mod.areas.resize(kCapped);
    mod.music.resize(kCapped);
    mod.bullets.resize(kCapped);
    mod.weapons.resize(kCapped);
    constexpr size_t kNpcs = 0x10000;
    for (size_t i = 0; i < kCapped; ++i) {
        QVMOD_MAP_STRUCT& m = mod.maps[i];
        m.background = m.tileset = m.spritesheet1 = m.spritesheet2 = m.area = int32_t(i);
        mod.areas[i].keepInRelease = true;
        mod.areas[i].lobbyMap = int32_t(i);
    }
    const uint64_t fixed = 3 * kCapped * sizeof(ModNameSlot) + kCapped * sizeof(QVMOD_MAP_STRUCT) +
                           kCapped * sizeof(QVMOD_AREA_STRUCT) + kCapped * sizeof(QVMOD_MUSIC_STRUCT) +
                           kCapped * sizeof(QVMOD_BULLET_STRUCT) + kCapped * sizeof(QVMOD_WEAPON_STRUCT) +
                           kNpcs * sizeof(QVMOD_NPC_STRUCT);
    const uint64_t acts = (model::ModRecordBudget(fileBytes) - fixed) / sizeof(QVMOD_NPC_ACT_STRUCT);
    mod.npcs.resize(kNpcs);
    for (size_t i = 0; i < kNpcs; ++i)
        mod.npcs[i].acts.resize(acts / kNpcs);
}

// The header of a version-22 mod file with the given counts and empty texts.
void writeHeader(SharedBitStream& s, bool full, uint32_t areas, uint32_t npcs)
{
    s.WriteBits("QVMOD", 40);
    s.WriteInt(model::kModFileVersion, 8);
    s.WriteRangedInt(full ? 0 : 1, 0, 2);
    s.WriteRangedInt(0, 0, 256);   // title
    s.WriteRangedInt(0, 0, 256);   // author
    for (int i = 0; i < 4; ++i)
        s.WriteRangedInt(0, 0, 9);
    s.WriteInt(30, 16);
    for (int i = 0; i < 3; ++i)
        s.WriteInt(0, 32);         // name lists
    s.WriteInt(0, 16);             // maps
    s.WriteInt(areas, 32);
    s.WriteInt(0, 32);             // music
    s.WriteInt(0, 32);             // bullets
    s.WriteInt(0, 32);             // weapons
    s.WriteInt(npcs, 32);
    for (int i = 0; i < 5; ++i)
        s.WriteRangedInt(0, 0, 9999);
    // The title and menu music take no bits with no music.
    for (int i = 0; i < 8; ++i)
        s.WriteBool(false);        // switches, the health and experience bars off
    if (full) {                    // the collectables' surface and rectangle
        s.WriteInt(0, 16);
        for (int i = 0; i < 4; ++i)
            s.WriteInt(0, 32);
    }
    // The start and intro maps take no bits with no maps.
    s.WriteInt(0, 16);             // start x, y, event, hp, max hp, facing, flags
    s.WriteInt(0, 16);
    s.WriteRangedInt(0, 0, 9999);
    s.WriteInt(3, 16);
    s.WriteInt(3, 16);
    s.WriteRangedInt(0, 0, 7);
    s.WriteInt(0, 32);
    s.WriteRangedInt(0, 0, 9999);  // intro event, x, y
    s.WriteInt(0, 16);
    s.WriteInt(0, 16);
}

// Shapes: 0 the longest lists in the full form, 1 the same in the release form, 2 one NPC
// type of as many empty default properties as the file holds (18 bits each, 512 bytes in
// memory), 3 a release form of as many areas as it holds (2 bits each).
bool makeModFile(const std::string& folder, int shape, uint64_t size)
{
    if (shape <= 1) {
        ModConfigResource mod;
        mod.path = folder;
        fillLongestLists(mod, size);
        SharedBitStream s;
        model::WriteModFile(mod, shape == 1, s);
        return writePadded(folder + "/" + (shape == 1 ? model::kModReleaseFileName : model::kModFullFileName), s,
                           size);
    }
    SharedBitStream s;
    if (shape == 2) {
        writeHeader(s, true, 0, 1);
        s.WriteRangedInt(0, 0, 64);
        s.WriteRangedInt(0, 0, 64);
        s.WriteRangedInt(0, 0, 8);
        s.WriteRangedInt(0, 0, 8);
        for (int i = 0; i < 4; ++i)
            s.WriteRangedInt(0, 0, 256);
        s.WriteInt(0, 32);                     // testing sheet
        // After the count: the fixed block of 464 bits and the act count, then the properties.
        const uint64_t left = 8 * size - (s.GetCursor() + 32 + 464 + 32);
        s.WriteInt(uint32_t(std::min<uint64_t>(left / 18, UINT32_MAX)), 32);
        return writePadded(folder + "/" + model::kModFullFileName, s, size);   // zero bits: empty records
    }
    writeHeader(s, false, 0, 0);
    // The area count sits after the title and author lengths: write it again with the count.
    SharedBitStream again;
    const uint64_t left = 8 * size - s.GetCursor();
    writeHeader(again, false, uint32_t(std::min<uint64_t>(left / 2, UINT32_MAX)), 0);
    return writePadded(folder + "/" + model::kModReleaseFileName, again, size);
}

// The editor's start with a start-up mod whose mod file is at its limit: the main window
// loads it as Load Mod does, and fills its lists.
void BM_ModFileAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("modfile");
    const std::string mod = root + "/Mod";
    fs::makeDirectories(mod + "/Music");
    const uint64_t size = limitOf(fs::FileKind::ModFile);
    if (!inChild([&] { return makeModFile(mod, int(state.range(0)), size); }))
        return state.SkipWithError("no mod file");
    g_StartDirectory = root;
    g_Options = EditorOptions();
    g_Options.startupModPath = mod;
    QuietUi quietUi;
    bool loaded = false;
    int mapLines = 0;
    {
        console::Capture quiet;
        std::unique_ptr<CTolvaEditorDlg> window;
        measureOnce(state, size, [&] {
            window = std::make_unique<CTolvaEditorDlg>();
            loaded = window->ModIsOpen();
            mapLines = window->m_MapList->count();
        });
    }
    state.counters["loaded"] = loaded;
    state.counters["map_lines"] = mapLines;
    state.counters["npc_types"] = double(g_OpenMod.config.npcs.size());
    state.counters["refused_box"] = !loaded && !quietUi.last.isEmpty();
    g_OpenMod.Clear();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ModFileAtLimit)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The editors of the mod's tables opened from the main window on the mod of the longest
// lists (shape 0 above): 0 Mod Settings, 1 the NPC table, 2 the bullets, 3 the weapons, 4 Reorder
// Maps, 5 the first area, 6 the first map's properties, each list of 65,535 lines. The
// memory is what the editor adds to the open mod (the peak is counted from the mod's load).
void BM_TableEditorOnModAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("tableeditor");
    const std::string mod = root + "/Mod";
    fs::makeDirectories(mod + "/Music");
    const uint64_t size = limitOf(fs::FileKind::ModFile);
    if (!inChild([&] { return makeModFile(mod, 0, size); }))
        return state.SkipWithError("no mod file");
    g_StartDirectory = root;
    g_Options = EditorOptions();
    g_Options.startupModPath = mod;
    benchlimits::ShowingUi showing;
    {
        console::Capture quiet;
        auto window = std::make_unique<CTolvaEditorDlg>();
        if (!window->ModIsOpen())
            return state.SkipWithError("mod not opened");
        window->show();
        QApplication::processEvents();
        // The load's own peak is not the editor's: the peak starts again from here.
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const int commands[] = {mainwnd::IDC_MOD_SETTINGS,     mainwnd::IDC_EDIT_NPC_TABLE,
                                mainwnd::ID_CTX_EDIT_BULLETS,  mainwnd::ID_CTX_EDIT_WEAPONS,
                                mainwnd::ID_DATA_REORDER_MAPS, mainwnd::IDC_EDIT_AREA,
                                mainwnd::ID_CTX_EDIT_MAP_PROPERTIES};
        window->m_MapList->setCurrentRow(0);
        window->m_AreaList->setCurrentRow(0);
        measureOnce(state, size, [&] { window->OnCommand(commands[state.range(0)]); });
    }
    state.counters["dialogs"] = showing.dialogs;
    state.counters["npc_types"] = double(g_OpenMod.config.npcs.size());
    g_OpenMod.Clear();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_TableEditorOnModAtLimit)->DenseRange(0, 6)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- a character file ----

// 255 animations (the most a file counts) of 65,535 keyframes each (the most an animation
// counts), every one in a kind of its own while kinds last, their keys falling, so that
// each keyframe goes before all those already read; padded to the limit.
bool makeCharacter(const std::string& path, uint64_t size)
{
    SharedBitStream s;
    s.WriteBits("QVCHAR", 48);
    s.WriteInt(model::kCharacterFileVersion, 8);
    s.WriteRangedInt(0, 0, 256);   // name
    s.WriteRangedInt(0, 0, 256);   // info
    s.WriteInt(0, 8);              // built-in frame records
    s.WriteInt(0, 8);              // faces
    s.WriteInt(0, 8);              // custom frames
    s.WriteInt(0, 8);              // sounds
    s.WriteInt(255, 8);            // animations
    for (int i = 0; i < 4; ++i)
        s.WriteInt(0, 32);         // settings
    s.WriteInt(0, 16);             // sound slots
    for (int i = 0; i < 8; ++i)
        s.WriteInt(8, 32);         // boxes A and B
    for (int a = 0; a < 255; ++a) {
        s.WriteInt(g_AnimKindInfo[a % model::kAnimationKindCount].id, 32);
        s.WriteBool(true);
        s.WriteBool(false);
        s.WriteBool(false);        // not an alias
        s.WriteInt(0xFFFF, 16);
        s.WriteInt(0, 16);
        for (uint32_t k = 0; k < 0xFFFF; ++k) {
            s.WriteInt(0xFFFF - k, 16);   // the key; the frame takes no bits with no frames
            s.WriteInt(0, 1);
            s.WriteInt(k & 0xFF, 16);
            s.WriteInt(4, 16);
            s.WriteInt(0, 16);
            s.WriteInt(0, 16);
        }
    }
    return writePadded(path, s, size);
}

// Load Player in the weapon editor reads the file into its character.
void BM_CharacterAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("character");
    const std::string path = root + "/Player.qvchar";
    const uint64_t size = limitOf(fs::FileKind::Character);
    if (!inChild([&] { return makeCharacter(path, size); }))
        return state.SkipWithError("no character file");
    CustomPlayer player;
    bool loaded = false;
    {
        console::Capture quiet;
        measureOnce(state, size, [&] { loaded = player.LoadPlayer(path); });
    }
    int keyframes = 0;
    for (const PlayerAnimation& a : player.animations)
        keyframes += a.KeyframeCount();
    state.counters["loaded"] = loaded;
    state.counters["keyframes"] = keyframes;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_CharacterAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- a song ----

// Every track at the most notes it counts (65,535), padded to the limit.
bool makeSong(const std::string& path, uint64_t size)
{
    std::vector<uint8_t> b = {'B', 'r', 'l', '-', '0', '2', 100, 0, 4, 4, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    for (int t = 0; t < kBrelodyTrackCount; ++t)
        b.insert(b.end(), {0xE8, 0x03, uint8_t(t % 8), 0, 0xFF, 0xFF});
    for (int t = 0; t < kBrelodyTrackCount; ++t) {
        for (uint32_t n = 0; n < 0xFFFF; ++n)
            b.insert(b.end(), {uint8_t(n), uint8_t(n >> 8), 0, 0});
        b.insert(b.end(), 0xFFFF, 40);   // keys
        b.insert(b.end(), 0xFFFF, 2);    // lengths
        b.insert(b.end(), 0xFFFF, 200);  // volumes
        b.insert(b.end(), 0xFFFF, 128);  // pans
    }
    if (b.size() > size)
        return false;
    b.resize(size, 0);
    return fs::replaceFileAtomically(path, b);
}

// Play Music on a song: the player reads it whole and builds its notes.
void BM_SongAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("song");
    const std::string path = root + "/Song.brl";
    const uint64_t size = limitOf(fs::FileKind::Song);
    if (!inChild([&] { return makeSong(path, size); }))
        return state.SkipWithError("no song");
    {
        console::Capture quiet;
        g_OutputRate = 48000;
        WriteSampleAudio(root + "/data");
        BrelodyStartup(root + "/data");
        measureOnce(state, size, [&] { BrelodyLoadSong(path); });
        BrelodyShutdown();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SongAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- an instrument ----

// An instrument text at its limit: its fields, then blank lines to the limit. Read by the
// sound system's start, once for each of the game's sound effects.
void BM_InstrumentAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("instrument");
    const std::string data = root + "/data";
    const uint64_t size = limitOf(fs::FileKind::Instrument);
    {
        console::Capture quiet;
        WriteSampleAudio(data);
    }
    size_t files = 0;
    for (const tolva::audio::SynthraEffectRow& row : tolva::audio::SynthraEffectList()) {
        std::string file = row.file;
        std::replace(file.begin(), file.end(), '\\', '/');
        const std::string path = fs::resolveCaseInsensitive(data + "/" + file);
        std::optional<std::string> text = fs::readTextFile(path, size);
        if (!text)
            continue;
        text->resize(size, '\n');
        fs::replaceFileAtomically(path, *text);
        ++files;
    }
    int built = 0;
    {
        console::Capture quiet;
        measureOnce(state, files * size, [&] { built = tolva::audio::BuildSynthraEffects(data, 1); });
    }
    state.counters["files"] = double(files);
    state.counters["bytes_built"] = built;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstrumentAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- music ----

// A sound file at its limit (0: a WAV of 16-bit stereo, 1: an MP3 of a short tune's frames
// over and over, 2: an OGG likewise), opened by a media player, which starts playing it:
// Play Music on a mod's music entry.
bool makeMusic(const std::string& path, int shape, uint64_t size)
{
    std::vector<uint8_t> bytes;
    if (shape == 0) {
        bytes = EncodeSampleTone(SampleMediaFormat::Wav, 440, 44100, 2, 0.1);
        // The data chunk's size, the file's size less the 44-byte header.
        const uint32_t data = uint32_t(size - 44), riff = uint32_t(size - 8);
        if (bytes.size() < 44)
            return false;
        std::memcpy(&bytes[4], &riff, 4);
        std::memcpy(&bytes[40], &data, 4);
        bytes.resize(44);
        if (!fs::replaceFileAtomically(path, bytes))
            return false;
        return ::truncate(path.c_str(), off_t(size)) == 0;
    }
    const SampleMediaFormat format = shape == 1 ? SampleMediaFormat::Mp3 : SampleMediaFormat::Ogg;
    if (!SampleMediaWritable(format))
        return false;
    const std::vector<uint8_t> tune = EncodeSampleTune(format, 3, 44100, 2, 20);
    if (tune.empty())
        return false;
    bytes.reserve(size);
    while (bytes.size() + tune.size() <= size)
        bytes.insert(bytes.end(), tune.begin(), tune.end());
    return fs::replaceFileAtomically(path, bytes);
}

void BM_MusicAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("music");
    const char* extension[] = {".wav", ".mp3", ".ogg"};
    const std::string path = root + "/Song" + extension[state.range(0)];
    const uint64_t size = limitOf(fs::FileKind::Music);
    if (!inChild([&] { return makeMusic(path, int(state.range(0)), size); }))
        return state.SkipWithError("no sound file");
    const uint64_t written = fs::fileSize(path).value_or(0);
    {
        console::Capture quiet;
        measureOnce(state, written, [&] { PlayFile(path, false); });
        state.counters["playing"] = MciFilePlayerList() != nullptr && MciFilePlayerList()->playing;
        StopMusic();
    }
    DestroyMediaPlayers();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MusicAtLimit)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A WAV of 7 KB whose header claims a sample rate of 1 Hz (arg 1: refused) or the lowest the
// player converts (arg 1000), Play Music and 3.5 s of its sound mixed: each frame of the file
// stands for up to 48 frames of output (at 1 Hz it stood for 48,000, a block of the file for
// hundreds of MiB).
void BM_MusicLowRateAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("music-rate");
    const std::string path = root + "/Song.wav";
    std::vector<uint8_t> bytes = EncodeSampleTone(SampleMediaFormat::Wav, 440, 44100, 2, 0.04);
    if (bytes.size() < 44)
        return state.SkipWithError("no sound file");
    const uint32_t rate = uint32_t(state.range(0)), byteRate = rate * 4;
    std::memcpy(&bytes[24], &rate, 4);
    std::memcpy(&bytes[28], &byteRate, 4);
    fs::replaceFileAtomically(path, bytes);
    std::vector<int16_t> out(2 * 2048);
    {
        console::Capture quiet;
        measureOnce(state, bytes.size(), [&] {
            PlayFile(path, false);
            const uint32_t rateOut = std::max<uint32_t>(MediaOutputRate(), 1);
            MediaDeviceLock lock;
            for (uint32_t done = 0; done < rateOut * 7 / 2; done += 2048)
                MediaRender(out.data(), 2048);
        });
        state.counters["playing"] = MciFilePlayerList() != nullptr && MciFilePlayerList()->playing;
        StopMusic();
    }
    DestroyMediaPlayers();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MusicLowRateAtLimit)->Arg(1)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the packer's settings ----

// ModPacker.cfg at its limit, one long line: the packer's dialog reads it when it opens.
void BM_PackerSettingsAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("packer");
    const uint64_t size = limitOf(fs::FileKind::PackerSettings);
    std::string text = "OutputPath=";
    text.resize(size, 'a');
    fs::replaceFileAtomically(root + "/ModPacker.cfg", text);
    std::string refusal;
    {
        console::Capture quiet;
        measureOnce(state, size, [&] { benchmark::DoNotOptimize(LoadPackerSettings(root, &refusal)); });
    }
    state.counters["refused"] = !refusal.empty();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PackerSettingsAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- tables ----

// npc.tbl at the table limit in its headerless form, every row read: Import NPC Table in
// the NPC table editor (the table read, then its rows applied to the editor's records).
void BM_NpcTableAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("npctbl");
    const uint64_t size = limitOf(fs::FileKind::Table);
    std::vector<uint8_t> bytes(size, 1);
    const std::string path = root + "/npc.tbl";
    fs::replaceFileAtomically(path, bytes);
    std::vector<QVMOD_NPC_STRUCT> records(model::kNpcTblRows);
    bool loaded = false;
    {
        console::Capture quiet;
        measureOnce(state, size, [&] {
            NpcNameTable table;
            loaded = table.LoadNpcTable(std::string(1, '\x01') + path);
            if (loaded)
                ApplyNpcTableRows(records, table);
        });
    }
    state.counters["loaded"] = loaded;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_NpcTableAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// TE_Tiles.ini at the table limit: its 257 lines of tile types, then empty lines to the
// limit, as the editor reads it at its start.
void BM_TileTypesAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("tiletypes");
    const uint64_t size = limitOf(fs::FileKind::Table);
    std::string text = "types\n";
    for (int k = 0; k < 256; ++k)
        text += std::to_string(k) + " Tile 0 0 0 0 0 0 0 0 1 0 1 0 1\n";
    text += "x";
    text.resize(size, '\n');
    const std::string path = root + "/TE_Tiles.ini";
    fs::replaceFileAtomically(path, text);
    bool loaded = false;
    {
        console::Capture quiet;
        measureOnce(state, size, [&] { loaded = LoadTileTypes(path); });
    }
    state.counters["loaded"] = loaded;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_TileTypesAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A classic mod folder whose stage.tbl registers a map and four names per row, at the
// table limit, beside npc.tbl and music.tbl at theirs: a new mod made from it.
void BM_ClassicModAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("classic");
    {
        console::Capture quiet;
        SampleFolderOptions small;
        small.full = false;
        WriteSampleFolder(root, small);
    }
    const std::string classic = root + "/Classic";
    fs::makeDirectories(classic + "/Stage");
    fs::makeDirectories(classic + "/Npc");
    const uint64_t size = limitOf(fs::FileKind::Table);
    std::string stage(size, '\0');
    for (size_t at = 0, i = 0; at + kStageTblRowSize <= size; at += kStageTblRowSize, ++i) {
        const std::string n = std::to_string(i);
        std::memcpy(&stage[at], ("T" + n).data(), n.size() + 1);
        std::memcpy(&stage[at + 32], ("M" + n).data(), n.size() + 1);
        std::memcpy(&stage[at + 68], ("B" + n).data(), n.size() + 1);
        std::memcpy(&stage[at + 100], ("S" + n).data(), n.size() + 1);
        std::memcpy(&stage[at + 132], ("R" + n).data(), n.size() + 1);
        std::memcpy(&stage[at + 197], ("M" + n).data(), n.size() + 1);
    }
    fs::replaceFileAtomically(classic + "/stage.tbl", stage);
    std::string music(size, '\0');
    for (size_t at = 0, i = 0; at + kMusicTblRowSize <= size; at += kMusicTblRowSize, ++i) {
        std::string name = "m";
        name += std::to_string(i);
        std::memcpy(&music[at], name.data(), name.size());
    }
    fs::replaceFileAtomically(classic + "/music.tbl", music);
    fs::replaceFileAtomically(classic + "/npc.tbl", std::vector<uint8_t>(size, 1));
    fs::setCurrentFolder(root);
    bool made = false;
    size_t maps = 0;
    {
        console::Capture quiet;
        measureOnce(state, 3 * size, [&] {
            ModConfigResource mod;
            made = mod.CreateFromMod(classic);
            maps = mod.maps.size();
            quiet.clear();
        });
    }
    state.counters["made"] = made;
    state.counters["maps"] = double(maps);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ClassicModAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
