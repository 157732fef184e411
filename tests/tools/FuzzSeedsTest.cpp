// The committed seeds of the fuzz targets that read a whole map, pictures, songs, music
// files, a mod's command file and the packer's settings (tools/fuzz/), and the seeds of the
// length of real files for every target whose committed seeds fall short of it: files of
// the sample game folder, and maps, songs and scripts of a large game's size. They are
// written by the disabled test below (run it with --gtest_also_run_disabled_tests
// --gtest_filter=*WriteSeeds* to renew them); inputs the fuzzer found are added by hand.
#include "model/CompiledMapResource.h"
#include "model/EditorSettings.h"
#include "model/MapFileFormats.h"
#include "model/PackerSettings.h"
#include "model/SharedBitStream.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tools/SampleContent.h"
#include "tools/SampleFolder.h"
#include "tools/SampleMusic.h"
#include "tools/fuzz/FuzzSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tolva::tools;
using namespace tolva::model;

namespace {

using Bytes = std::vector<uint8_t>;

struct Seed {
    std::string folder;   // below tests/
    std::string name;
    Bytes bytes;
};

std::string sourceFolder()
{
    if (const char* source = std::getenv("TOLVA_SOURCE_DIR"))
        return source;
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path()).string();
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// ---- whole maps: .qvm, .qve, .qvpr, .qvn, .qva, .tsc, choice ------------------------------

struct MapParts {
    uint16_t width = 4, height = 3;
    std::vector<uint16_t> tiles;
    std::vector<MapEntity> entities;
    std::vector<mapfile::PropertyRow> properties;
    bool withZones = true;
    std::vector<mapfile::ZoneRow> zones;
    std::vector<uint16_t> zoneCells;
    Bytes qva;
    std::string script = "#0100\n<MSGHello<END\n";
    uint8_t choice = 0;

    Bytes join() const
    {
        SharedBitStream props;
        mapfile::encodeQvpr(props, properties);
        const auto p = props.GetBytes();
        return fuzz::joinParts({mapfile::encodeQvm(width, height, tiles), mapfile::encodeQve(entities),
                                properties.empty() ? Bytes() : Bytes(p.begin(), p.end()),
                                withZones ? mapfile::encodeQvn(zones, zoneCells) : Bytes(), qva,
                                bytesOf(script), Bytes{choice}});
    }
};

MapParts smallMap()
{
    MapParts m;
    m.tiles = {0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35};
    m.entities = {{1, 1, 10, 100, 3, 0x20}, {3, 2, 0, 0, 1, 0}};
    m.properties = {{0, "speed", "4"}, {1, "caption", "A door"}};
    m.zones = {{0, "Everything"}, {1, "Cave"}};
    m.zoneCells = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0};
    m.qva = Bytes(64, 0);
    for (size_t i = 0; i < m.qva.size(); ++i)
        m.qva[i] = uint8_t(i % 0x50);
    return m;
}

std::vector<Seed> mapSeeds()
{
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const MapParts& m) { seeds.push_back({"model/corpus/mapopen", name, m.join()}); };
    add("small.map", smallMap());
    {
        MapParts m = smallMap();   // no zone file: zones from the cells
        m.withZones = false;
        m.properties.clear();
        add("zones_from_cells.map", m);
    }
    {
        MapParts m = smallMap();   // the narrow tileset, and tiles past it
        m.choice = 1;
        m.tiles = {0, 4, 5, 16, 20, 21, 32, 36, 37, 48, 63, 64};
        m.qva = Bytes(48, 1);
        add("narrow_tileset.map", m);
    }
    {
        MapParts m = smallMap();   // cells naming zones past the list, an id without a successor
        m.zones = {{INT_MAX, "Last"}, {5, "Five"}};
        m.zoneCells = {0, 1, 2, 3, 7, 1, 0, 0, 9, 9, 1, 0};
        add("zone_cells_past_list.map", m);
    }
    {
        MapParts m = smallMap();   // a long property text, and one of an entity that is not there
        static const std::string longest(mapfile::kTextMax, 'p');   // the rows only point at it
        m.properties = {{0, longest, "v"}, {9, "gone", "x"}};
        add("long_property.map", m);
    }
    {
        MapParts m;   // larger than libFuzzer's default length, with many zone rectangles
        m.width = 64;
        m.height = 40;
        m.tiles.assign(size_t(m.width) * m.height, 0);
        m.zoneCells.assign(m.tiles.size(), 0);
        for (size_t i = 0; i < m.tiles.size(); ++i) {
            m.tiles[i] = uint16_t((i * 7) % 64);
            m.zoneCells[i] = uint16_t((i % m.width) / 8 + (i / m.width) / 10);
        }
        static std::vector<std::string> names;   // the rows only point at them
        for (int z = 0; z < 12; ++z)
            names.push_back("Zone " + std::to_string(z));
        for (int z = 0; z < 12; ++z)
            m.zones.push_back({z, names[size_t(z)]});
        for (int e = 0; e < 40; ++e)
            m.entities.push_back({uint16_t(e), uint16_t(e % 40), 0, uint16_t(e), uint16_t(e % 5), 0});
        m.qva = Bytes(64, 0x41);
        add("wide.map", m);
    }
    {
        MapParts m = smallMap();   // entities past the ranges a compiled map stores
        m.entities = {{9, 200, 12000, 65535, 2, 0xFFFFFFFF}, {4, 3, 9999, 10000, 0, 1}};
        add("entities_past_compiled_ranges.map", m);
    }
    {
        MapParts m;   // more zone rectangles than the game reads
        m.width = 20;
        m.height = 10;
        m.tiles.assign(200, 3);
        for (int i = 0; i < 200; ++i)
            m.zoneCells.push_back(uint16_t((i % 20 + i / 20) % 2 == 0 ? 0 : 1 + i % 3));
        m.zones = {{0, "Even"}, {1, "One"}, {2, "Two"}, {3, "Three"}};
        m.qva = Bytes(64, 2);
        add("many_zone_rectangles.map", m);
    }
    {
        MapParts m = smallMap();   // too wide for a compiled map
        m.width = CompiledMapResource::kMaxSize + 1;
        m.height = 1;
        m.tiles.assign(m.width, 1);
        m.zoneCells.assign(m.width, 0);
        m.entities.resize(1);
        m.properties.clear();
        add("wider_than_compiled.map", m);
    }
    return seeds;
}

// ---- pictures ---------------------------------------------------------------------------

Bytes bmp(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return Bytes(data.begin(), data.end());
}

std::vector<Seed> pictureSeeds()
{
    std::vector<Seed> seeds;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        tolva::gfx::Bitmap b(7, 5, bits);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                if (b.isIndexed())
                    b.setPixelIndex(x, y, (x + y) % (1 << std::min(bits, 4)));
                else
                    b.setPixel(x, y, tolva::gfx::Color(x * 36 + (y * 50 << 8) + ((x ^ y) * 30 << 16)));
            }
        if (b.isIndexed())
            for (int i = 0; i < std::min(b.colorCount(), 16); ++i)
                b.setColorTableEntry(i, tolva::gfx::Color(i * 15 + (i * 7 << 8) + ((255 - i * 9) << 16)));
        if (bits == 32)
            b.setHasAlpha(true);
        seeds.push_back({"model/corpus/picture", "depth_" + std::to_string(bits) + ".png", *b.encodePng()});
    }
    QImage rgb(6, 4, QImage::Format_RGB888);
    rgb.fill(qRgb(10, 200, 30));
    rgb.setPixel(1, 1, qRgb(250, 0, 0));
    seeds.push_back({"model/corpus/picture", "rgb.bmp", bmp(rgb)});
    QImage indexed(6, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.fill(1);
    indexed.setPixel(2, 2, 2);
    seeds.push_back({"model/corpus/picture", "indexed.bmp", bmp(indexed)});
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(128);
    seeds.push_back({"model/corpus/picture", "grey.png", tolva::gfx::encodeImagePng(grey)});
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 100, 50, 77));
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    seeds.push_back({"model/corpus/picture", "translucent.png", tolva::gfx::encodeImagePng(alpha)});
    // BMPs whose data does not cover them: 1 of 64 rows, a run-length stream that ends
    // early, and 147 bytes declaring 4865 x 4865 dots.
    seeds.push_back({"model/corpus/picture", "cut_rows.bmp", bmpFile(64, 64, 8, 0, bmpIndexRows(64, 1, 8))});
    seeds.push_back({"model/corpus/picture", "cut_rle8.bmp", bmpFile(16, 4, 8, 1, {16, 3, 0, 0, 4, 5, 0, 1})});
    seeds.push_back({"model/corpus/picture", "cut_huge.bmp", bmpFile(4865, 4865, 24, 0, Bytes(93, 0))});
    // A 1-bit BMP whose header counts 3 colours.
    seeds.push_back({"model/corpus/picture", "colours_past_depth.bmp", bmpCountingColours(6, 4, 1, 3)});
    return seeds;
}

// ---- songs ------------------------------------------------------------------------------

void note(SampleSong& s, int track, int tick, int key, int length, int volume = 255, int pan = 255)
{
    s.tracks[size_t(track)].notes.push_back({tick, uint8_t(key), uint8_t(length), uint8_t(volume), uint8_t(pan)});
}

std::vector<Seed> songSeeds()
{
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const SampleSong& s) {
        seeds.push_back({"audio/corpus/songplay", name, EncodeBrelodySong(s)});
    };
    SampleSong scale;
    scale.tickMs = 5;
    scale.endTick = 40;
    scale.repeatTick = 8;
    for (int i = 0; i < 8; ++i)
        note(scale, 0, i * 4, 48 + 2 * i, 3, i == 0 ? 100 : 255, i == 0 ? 6 : 255);
    note(scale, 1, 2, 30, 20, 90, 0);
    note(scale, 8, 0, 10, 0, 127, 6);
    note(scale, 9, 8, 20, 0);
    scale.tracks[1].wave = 7;
    scale.tracks[1].repeat = 1;
    scale.tracks[1].frequencyOffset = 990;
    add("scale.brl", scale);

    SampleSong old = scale;
    old.version = 1;
    add("version1.brl", old);

    SampleSong odd;   // ends before it repeats; keys past the octaves; a wave past the table
    odd.tickMs = 1;
    odd.endTick = 3;
    odd.repeatTick = 20;
    note(odd, 0, 0, 95, 255);
    note(odd, 0, 1, 96, 1);
    note(odd, 0, 2, 200, 0, 200, 12);
    note(odd, 2, 5, 40, 2, 255, 13);
    odd.tracks[2].wave = 150;
    note(odd, 15, 1, 255, 0, 50, 3);
    add("odd_ticks_and_keys.brl", odd);

    SampleSong negative;   // note ticks before 0 and a repeat behind the start
    negative.tickMs = 2;
    negative.endTick = -5;
    negative.repeatTick = -10;
    note(negative, 3, -8, 60, 4);
    note(negative, 3, -2, 61, 1);
    note(negative, 3, 0x7FFFFFFF, 62, 1);
    add("negative_ticks.brl", negative);
    return seeds;
}

// ---- music files ------------------------------------------------------------------------

std::vector<Seed> musicSeeds()
{
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, Bytes bytes) {
        if (!bytes.empty())
            seeds.push_back({"audio/corpus/musicfile", name, std::move(bytes)});
    };
    add("stereo_44100.wav", EncodeSampleTone(SampleMediaFormat::Wav, 440, 44100, 2, 0.01));
    add("mono_22050.wav", EncodeSampleTone(SampleMediaFormat::Wav, 300, 22050, 1, 0.02));
    add("stereo_48000.wav", EncodeSampleTone(SampleMediaFormat::Wav, 500, 48000, 2, 0.01));
    add("six_channels_8000.wav", EncodeSampleTone(SampleMediaFormat::Wav, 200, 8000, 6, 0.02));
    {
        // A rate of over a GHz: past what the rate converter can size.
        Bytes wav = EncodeSampleTone(SampleMediaFormat::Wav, 440, 44100, 2, 0.005);
        const uint32_t rate = 1129364352;
        for (int i = 0; i < 4; ++i)
            wav[size_t(24 + i)] = uint8_t(rate >> (8 * i));
        add("rate_past_the_converter.wav", wav);
    }
    add("mono_11025.ogg", EncodeSampleTone(SampleMediaFormat::Ogg, 660, 11025, 1, 0.05));
    if (SampleMediaWritable(SampleMediaFormat::Mp3))
        add("mono_22050.mp3", EncodeSampleTone(SampleMediaFormat::Mp3, 880, 22050, 1, 0.05));
    return seeds;
}

// ---- a mod's command file and a script: the file, a NUL, the script ----------------------

std::vector<Seed> commandSeeds()
{
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const std::string& commands, const std::string& script) {
        std::string text = commands;
        text += '\0';
        text += script;
        seeds.push_back({"model/corpus/modcommands", name, bytesOf(text)});
    };
    add("new_commands.txt",
        "Commands of this mod\r\n<NEW\t0\t0\t2\t#.\tnew\tA new command\r\n<JMP\t1\t0\t1\te\tjump\tJumps\r\n"
        "<GOM\t2\t1\t4\tmexy\tgo\tTo a map\r\n",
        "#0100\n<NEW0001:0002<JMP0200<END\n#0200\n<GOM0001:0100:0002:0003<END\n");
    add("redefined.txt", "<MSG\t0\t0\t3\t###\tmsg\tnow with arguments\n<MS\t0\t0\t0\n<LONGER\t0\t0\t40\t" +
                             std::string(40, '#') + "\t" + std::string(40, 'n') + "\n",
        "#0001\n<MSG0001:0002:0003<MS<LONG\n");
    std::string many;
    for (int i = 0; i < 520; ++i)
        many += "<C" + std::to_string(i % 100 / 10) + std::to_string(i % 10) + "\t0\t0\t" + std::to_string(i % 3) + "\n";
    add("table_full.txt", many, "#0001\n<C010001<C02\n");
    add("no_script.txt", "<ABC\t0\t0\t1\t#\n", "");
    add("short_codes_at_the_end.txt", "<\t0\t0\t0\n<MS\t0\t0\t1\t#\n", "#0001\n<MS0001<MS");
    return seeds;
}

// ---- ModPacker.cfg ----------------------------------------------------------------------

std::vector<Seed> packerSeeds()
{
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const std::string& bytes) {
        seeds.push_back({"model/corpus/packersettings", name, bytesOf(bytes)});
    };
    add("plain.cfg", *tolva::model::EncodePackerSettings({"/home/me/Mods/Cave/OUT/", true, false}));
    add("longest_path.cfg",
        *tolva::model::EncodePackerSettings({std::string(tolva::model::kPackerMaxPath, 'x'), false, true}));
    std::string tooLong = *tolva::model::EncodePackerSettings({std::string(200, 'y'), true, true});
    tooLong[4] = char(tolva::model::kPackerMaxPath + 1);
    tooLong[5] = 0;
    add("path_length_past_limit.cfg", tooLong);
    add("cut.cfg", tooLong.substr(0, 40));
    add("empty_path.cfg", *tolva::model::EncodePackerSettings({"", false, false}));
    add("larger_than_read.cfg", std::string(tolva::model::kPackerSettingsMaxBytes + 1, '\1'));
    return seeds;
}

// ---- seeds of the length of real files -------------------------------------------------

// A script of a whole game: the sample game's own scripts and one of every map, joined.
std::string gameScript()
{
    std::string s = sample::headScript() + sample::armsItemScript() + sample::stageSelectScript() +
                    sample::creditScript();
    for (int map = 0; map < 110; ++map)
        s += sample::mapScript(map, "Map " + std::to_string(map));
    return s;
}

// A large level, compiled: 200 x 120 cells of many tiles, 500 entities (the file holds 512)
// with properties, zone rectangles and its script.
Bytes largeCompiledMap()
{
    CompiledMapResource map;
    map.Create(200, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            map.SetTile(uint16_t((x * 7 + y * 13) % 256), x, y);
    for (int e = 0; e < 500; ++e) {
        map.entities.push_back({uint16_t(e % 360), uint16_t(e % 200), uint16_t(e / 5 % 120), uint16_t(e * 3 % 10000),
                                uint16_t(e * 7 % 10000), uint32_t(e) * 0x01010101u, {}});
        if (e % 3 == 0)
            map.SetEntityProperty(e, "speed", std::to_string(e % 9).c_str());
        if (e % 10 == 0)
            map.SetEntityProperty(e, "caption", ("Entity number " + std::to_string(e)).c_str());
    }
    for (uint16_t z = 0; z < 40; ++z)
        map.AddNetGroupRect(uint16_t(z % 7), uint16_t(z * 5), uint16_t(z * 3 % 120), 5, uint16_t(120 - z * 3 % 120));
    const std::string script = sample::mapScript(5, "A large level");
    map.AppendScript(script.data(), int64_t(script.size()));
    return map.SaveToBytes();
}

// A large map as the map editor opens it: 200 x 120 cells, 2000 entities, a property for
// every tenth, zones over every cell.
MapParts largeMap(const std::string& script)
{
    MapParts m;
    m.width = 200;
    m.height = 120;
    m.tiles.resize(size_t(m.width) * m.height);
    m.zoneCells.resize(m.tiles.size());
    for (size_t i = 0; i < m.tiles.size(); ++i) {
        m.tiles[i] = uint16_t((i * 11) % 256);
        m.zoneCells[i] = uint16_t((i % m.width) / 20 + (i / m.width) / 30 * 10);
    }
    static std::vector<std::string> names;   // the rows only point at them
    names.clear();
    for (int z = 0; z < 50; ++z)
        names.push_back("Zone " + std::to_string(z));
    for (int z = 0; z < 50; ++z)
        m.zones.push_back({z, names[size_t(z)]});
    for (int e = 0; e < 2000; ++e) {
        m.entities.push_back({uint16_t(e % 200), uint16_t(e / 20 % 120), uint16_t(e % 10000), uint16_t(e * 3 % 10000),
                              uint16_t(e % 360), uint32_t(e)});
        if (e % 10 == 0)
            m.properties.push_back({uint32_t(e), "speed", "4"});
    }
    m.qva = Bytes(256, 0);
    for (size_t i = 0; i < m.qva.size(); ++i)
        m.qva[i] = uint8_t(i % 0x50);
    m.script = script;
    return m;
}

// A long song: every track full of notes.
Bytes longSong()
{
    SampleSong song = MakeDemoSong();
    for (int t = 0; t < 16; ++t) {
        song.tracks[size_t(t)].notes.clear();
        for (int n = 0; n < 400; ++n)
            note(song, t, n * 4 + t % 4, t < 8 ? 36 + (n * 5 + t) % 48 : (n + t) % 12, t < 8 ? 3 : 0);
    }
    song.endTick = 1600;
    return EncodeBrelodySong(song);
}

Bytes fileOf(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(path);
    EXPECT_TRUE(bytes) << path;
    return bytes.value_or(Bytes());
}

Bytes withPrefix(Bytes prefix, const Bytes& rest)
{
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
}

std::vector<Seed> realSizeSeeds()
{
    std::vector<Seed> seeds;
    TempDir dir;
    if (!WriteSampleFolder(dir.path())) {
        ADD_FAILURE() << "the sample game folder could not be written";
        return seeds;
    }
    const std::string mod = dir.file(kSampleModName);
    auto add = [&](const char* folder, const std::string& name, Bytes bytes) {
        seeds.push_back({folder, name, std::move(bytes)});
    };
    // The sample game's own files: its largest of each kind.
    // Not named .qvmod: the mod file folder's .qvmod files are the damaged ones its corpus
    // test loads, and these load.
    add("model/corpus/modfile", "sample_full.bin", fileOf(mod + "/dbg-mod.qvmod"));
    add("model/corpus/modfile", "sample_release.bin", fileOf(mod + "/mod.qvmod"));
    add("model/corpus/compiledmap", "sample_Stage005.qvcm", fileOf(mod + "/Stage/Stage005.qvcm"));
    add("model/corpus/qvm", "sample_Stage005.qvm", fileOf(mod + "/Stage/Stage005.qvm"));
    add("model/corpus/qvn", "sample_Stage005.qvn", fileOf(mod + "/Stage/Stage005.qvn"));
    add("model/corpus/picture", "sample_Prt0.png", fileOf(mod + "/Stage/Prt0.png"));
    add("model/corpus/settings", "sample_TolvaEditor.ini", fileOf(dir.file("TolvaEditor.ini")));
    add("audio/corpus/brelodysong", "sample_XXXX.brl", fileOf(mod + "/Music/XXXX.brl"));
    add("audio/corpus/songplay", "sample_XXXX.brl", fileOf(mod + "/Music/XXXX.brl"));
    add("audio/corpus/musicfile", "sample_SampleOgg.ogg", fileOf(mod + "/Music/SampleOgg.ogg"));
    const char* tables[] = {"stage.tbl", "mrmap.bin", "music.tbl"};
    for (uint8_t kind = 0; kind < 3; ++kind)
        add("model/corpus/tableimport", std::string("sample_") + tables[kind],
            withPrefix({kind}, fileOf(dir.file(std::string("data/") + tables[kind]))));

    // Of a large game's size, made here.
    add("model/corpus/compiledmap", "large_level.qvcm", largeCompiledMap());
    const std::string script = gameScript();
    const MapParts large = largeMap(script);
    add("model/corpus/mapopen", "large_level.map", large.join());
    add("model/corpus/qve", "many_entities.qve", mapfile::encodeQve(large.entities));
    {
        SharedBitStream props;
        mapfile::encodeQvpr(props, large.properties);
        const auto p = props.GetBytes();
        add("model/corpus/qvpr", "many_properties.qvpr", Bytes(p.begin(), p.end()));
    }
    add("audio/corpus/brelodysong", "full_tracks.brl", longSong());
    {
        EditorOptions options;
        options.startupModPath = std::string(tolva::model::kStartupModPathField - 1, 'm');
        SharedBitStream s;
        WriteEditorSettings(s, options);
        const auto b = s.GetBytes();
        add("model/corpus/settings", "longest_start_path.ini", Bytes(b.begin(), b.end()));
    }
    // Not named .tsc: the script check's corpus test mutates the small .tsc seeds of the
    // folder hundreds of times each.
    add("script/corpus", "game_script.txt", bytesOf(script));
    add("script/corpus-events", "game.bin", withPrefix({0x64, 0x00}, bytesOf(script)));
    add("script/corpus-preview", "game.bin", withPrefix({0x64, 0x00, 0x00, 0x40, 0x11, 0x22, 0x44, 0x88}, bytesOf(script)));
    // The highlighter's: options, blocks at once, the edit's place and length, then the
    // script and the inserted text.
    const Bytes inserted = bytesOf("<FLJ0002:0300\n#0300\n<MSG");
    for (uint8_t options = 0; options < 4; ++options)
        add("script/corpus-highlighter", "game_" + std::to_string(options) + ".bin",
            withPrefix({options, 40, 0x10, 0x27, 9}, fuzz::joinParts({bytesOf(script), inserted})));
    add("script/corpus-highlighter", "short.bin",
        withPrefix({0, 1, 3, 0, 2}, fuzz::joinParts({bytesOf("#0100\n<TRA0001:0002:\n0003:0004<END\n"), bytesOf("\n")})));
    return seeds;
}

std::vector<Seed> allSeeds()
{
    std::vector<Seed> all;
    for (auto make : {mapSeeds, pictureSeeds, songSeeds, musicSeeds, commandSeeds, packerSeeds, realSizeSeeds})
        for (Seed& s : make())
            all.push_back(std::move(s));
    return all;
}

TEST(FuzzSeeds, DISABLED_WriteSeeds)
{
    for (const Seed& s : allSeeds()) {
        const std::string folder = sourceFolder() + "/tests/" + s.folder;
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(writeBytes(folder + "/" + s.name, std::string(s.bytes.begin(), s.bytes.end()))) << s.name;
    }
}

} // namespace
