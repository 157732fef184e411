// The map files, tile types, compiled maps, scripts and command catalogues of a mod at their
// size limits in their worst shapes for the editor, each read by the commands a user gives
// that read it: the time it takes and the growth of the process's resident memory and of
// its peak, against the file's size. Run each in a process of its own for the memory
// figures (a peak only grows). The console lines go where the editor's go (standard
// output), not into a capture that would hold them all:
//   bench_files_at_limits_maps --benchmark_filter=MapLayout
//   bench_files_at_limits_maps --benchmark_filter=MapZones
//   bench_files_at_limits_maps --benchmark_filter=TileTypes
//   bench_files_at_limits_maps --benchmark_filter=TilesetPicker
//   bench_files_at_limits_maps --benchmark_filter=CompiledMap
//   bench_files_at_limits_maps --benchmark_filter=Script
//   bench_files_at_limits_maps --benchmark_filter=Catalogue
//   bench_files_at_limits_maps --benchmark_filter=EntityProperties
//   bench_files_at_limits_maps --benchmark_filter=CrowdedCell
#include "bench/BenchLimits.h"
#include "bench/BenchViewMod.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "model/CompiledMapResource.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/MapFileFormats.h"
#include "model/MapJobs.h"
#include "model/SharedBitStream.h"
#include "model/TolvaMap.h"
#include "model/TscCommandInfo.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "res/Resources.h"
#include "script/EventSelectorDialog.h"
#include "script/MessageBoxPreview.h"
#include "script/ScriptEditorDlg.h"
#include "script/ScriptHighlighter.h"
#include "tests/support/WindowInput.h"
#include "tools/fuzz/QuietUi.h"
#include "widgets/WidgetHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>

using namespace tolva;
using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::tools;
using namespace tolva::res;
using namespace tolva::mapedit;
using namespace tolva::model;
using benchlimits::limitOf;
using benchlimits::measureOnce;
using benchview::benchMod;
using fuzz::QuietUi;

namespace {

// The bytes made in a child process and written to the path, so that building them does
// not raise this process's peak; false when the file is not there afterwards.
bool writeInChild(const std::string& path, const std::function<std::vector<uint8_t>()>& make)
{
    return benchlimits::inChild([&] { return fs::replaceFileAtomically(path, make()); });
}

std::string stage(const std::string& file) { return g_OpenMod.config.path + "/Stage/" + file; }

// The largest map the editor draws: 1024 x 1024 cells.
constexpr int kSide = TolvaMap::kMaxSideTiles;

// A .qvm of a kSide x kSide map of random tiles of the bench tileset, padded to `size`.
std::vector<uint8_t> layoutOf(uint16_t w, uint16_t h, uint64_t size)
{
    std::vector<uint16_t> cells(size_t(std::min<int>(w, kSide)) * std::min<int>(h, kSide));
    std::mt19937 rng(3);
    for (uint16_t& c : cells)
        c = uint16_t(rng() & 0xFF);
    std::vector<uint8_t> bytes = mapfile::encodeQvm(w, h, cells);
    bytes.resize(std::max<uint64_t>(size, bytes.size()), 0);
    return bytes;
}

// Opens the map in a map editor window, as Edit Map does (a refusal is answered by the
// quiet prompt layer); whether it opened.
bool editMap(const std::string& file)
{
    const int index = benchMod().make(file, 40, 30);
    if (index < 0)
        return false;
    auto editor = std::make_unique<TolvaMapEditDlg>();
    editor->resize(1200, 800);
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
    const bool opened = editor->LoadMap(r, index);
    if (opened) {
        editor->show();
        QApplication::processEvents();
        editor->Redraw(false);
        QApplication::processEvents();
    }
    return opened;
}

// ---- .qvm

// A layout file at its limit: the largest map the editor draws, padded to the limit
// (arg 0), or a header of 65,535 x 65,535 cells (arg 1: refused).
void BM_MapLayoutAtLimit(benchmark::State& state)
{
    if (benchMod().make("Layout", 40, 30) < 0)
        return state.SkipWithError("map not made");
    const uint64_t size = limitOf(fs::FileKind::MapLayout);
    const uint16_t side = state.range(0) == 0 ? uint16_t(kSide) : uint16_t(0xFFFF);
    if (!writeInChild(stage("Layout.qvm"), [&] { return layoutOf(side, side, size); }))
        return state.SkipWithError("no layout file");
    // Zones and entities of the same size, so that only the layout is at its limit.
    std::vector<uint16_t> zones(size_t(kSide) * kSide, 0);
    fs::replaceFileAtomically(stage("Layout.qvn"), mapfile::encodeQvn({}, zones));
    QuietUi quietUi;
    bool opened = false;
    measureOnce(state, size, [&] { opened = editMap("Layout"); });
    state.counters["opened"] = opened;
    state.counters["refused_box"] = !quietUi.last.isEmpty();
}
BENCHMARK(BM_MapLayoutAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- .qvn

// A zone file at its limit over the largest map: 65,536 zones that all have the id that
// leaves no id for a new one, then the cells (arg 0); no zone list and cells of two zones
// in a checkerboard, the most rectangles a zone layer makes (arg 1: Edit Map, arg 2:
// Compile).
void BM_MapZonesAtLimit(benchmark::State& state)
{
    const std::string file = "Zones" + std::to_string(state.range(0));
    if (benchMod().make(file, 40, 30) < 0)
        return state.SkipWithError("map not made");
    // A compiled map holds at most 999 x 999 cells.
    const int side = state.range(0) == 2 ? CompiledMapResource::kMaxSize : kSide;
    if (!writeInChild(stage(file + ".qvm"), [&] { return layoutOf(uint16_t(side), uint16_t(side), 0); }))
        return state.SkipWithError("no layout file");
    const uint64_t size = limitOf(fs::FileKind::MapZones);
    const bool list = state.range(0) == 0;
    const bool ok = writeInChild(stage(file + ".qvn"), [&] {
        std::vector<uint16_t> cells(size_t(side) * side, 0);
        std::vector<mapfile::ZoneRow> rows;
        if (list) {
            rows.assign(65536, mapfile::ZoneRow{std::numeric_limits<int32_t>::max(), ""});
            for (size_t i = 0; i < cells.size(); ++i)
                cells[i] = uint16_t(i & 0xFFFF);
        } else {
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    cells[size_t(y) * side + size_t(x)] = uint16_t((x + y) & 1);
        }
        std::vector<uint8_t> bytes = mapfile::encodeQvn(rows, cells);
        if (!list)   // no zone list: the cells follow the header
            bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
        bytes.resize(size, 0);
        return bytes;
    });
    if (!ok)
        return state.SkipWithError("no zone file");
    QuietUi quietUi;
    bool done = false;
    if (state.range(0) == 2) {
        const int index = benchMod().make(file, 40, 30);
        measureOnce(state, size, [&] { done = CompileMapToFile(g_OpenMod.config, index, false); });
    } else {
        measureOnce(state, size, [&] { done = editMap(file); });
    }
    state.counters["done"] = done;
    state.counters["refused_box"] = !quietUi.last.isEmpty();
}
BENCHMARK(BM_MapZonesAtLimit)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- .qva

// A tile type file at its limit beside the bench tileset: Edit Map reads it with the
// tileset.
void BM_TileTypesAtLimit(benchmark::State& state)
{
    if (benchMod().make("Types", 40, 30) < 0)
        return state.SkipWithError("map not made");
    const uint64_t size = limitOf(fs::FileKind::TileTypes);
    const std::string qva = stage("Bench.qva");
    std::string before = fs::readTextFile(qva, fs::FileKind::TileTypes).value_or("");
    fs::replaceFileAtomically(qva, std::string(size, '\x01'));
    QuietUi quietUi;
    bool opened = false;
    measureOnce(state, size, [&] { opened = editMap("Types"); });
    fs::replaceFileAtomically(qva, before);
    state.counters["opened"] = opened;
}
BENCHMARK(BM_TileTypesAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the tileset picker

// Edit Map on a map whose tileset is a small PNG of 8192 x 4080 dots (127.5 MiB decoded, the
// picture budget less the map's other pictures), then what a user does in its tileset picker: the whole sheet
// selected with the mouse, the wheel to zoom 2, Tile Types ticked. The peak's growth is
// what was held beside the tileset itself; the picker's own window (what is on screen) is
// window_MiB.
void BM_TilesetPickerAtLimit(benchmark::State& state)
{
    const int index = benchMod().make("Picker", 40, 30);
    if (index < 0)
        return state.SkipWithError("map not made");
    const std::string png = stage("PrtBench.png");
    const std::optional<std::vector<uint8_t>> before = fs::readFile(png, fs::FileKind::Picture);
    // A tile row short of the whole budget: room for the map's background and sprite sheets.
    constexpr int kWidth = 8192, kHeight = 4096 - 16;
    if (!before || !writeInChild(png, [] {
            gfx::Bitmap picture(kWidth, kHeight, 32);
            return picture.encodePng().value_or(std::vector<uint8_t>());
        }))
        return state.SkipWithError("no tileset");
    g_Options.defaultTilesetZoom = 1;
    g_Options.wheelZooms = true;
    QuietUi quietUi;
    std::unique_ptr<TolvaMapEditDlg> editor;
    bool opened = false, shown = false;
    QSize window;
    measureOnce(state, fs::fileSize(png).value_or(0), [&] {
        editor = std::make_unique<TolvaMapEditDlg>();
        editor->resize(1200, 800);
        StageRecord r;
        r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
        if (!editor->LoadMap(r, index))
            return;
        opened = true;
        editor->show();
        QApplication::processEvents();
        editor->findChild<QRadioButton*>(QStringLiteral("id%1").arg(mapedit::IDC_MODE_MAP))->click();
        QApplication::processEvents();
        TileSelectDlg* picker = editor->tilesetPicker();
        shown = picker->isVisible();
        const QPoint last((kWidth / 16 - 1) * 16 + 8, (kHeight / 16 - 1) * 16 + 8);
        windowinput::press(picker, {8, 8});
        windowinput::move(picker, last);
        windowinput::release(picker, last);
        QApplication::processEvents();
        windowinput::wheel(picker, {8, 8}, 120);
        QApplication::processEvents();
        editor->findChild<QCheckBox*>(QStringLiteral("id%1").arg(mapedit::IDC_SHOW_TILE_TYPES))->setChecked(true);
        QApplication::processEvents();
        window = picker->size();
    });
    state.counters["opened"] = opened;
    state.counters["shown"] = shown;
    state.counters["tiles"] = editor ? editor->document().map().tileset.tileCount : 0;
    state.counters["refused_box"] = !quietUi.last.isEmpty();
    state.counters["zoom"] = editor && editor->tilesetPicker() ? editor->tilesetPicker()->zoom() : 0;
    state.counters["selected_tiles"] = editor && editor->tilesetPicker()
        ? editor->tilesetPicker()->SelectionWidth() * editor->tilesetPicker()->SelectionHeight() : 0;
    state.counters["window_MiB"] = double(window.width()) * window.height() * 4 / double(1 << 20);
    editor.reset();
    fs::replaceFileAtomically(png, *before);
}
BENCHMARK(BM_TilesetPickerAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- .qvcm

// A compiled map of the current layout whose entities carry `properties` empty properties
// in all (spread over its entities) and a script of `script` bytes, padded with the
// script to `size` bytes when that is larger.
std::vector<uint8_t> compiledOf(uint64_t properties, uint64_t script, uint64_t size)
{
    const int w = 999, h = 999, entities = CompiledMapResource::kMaxFileEntities;
    SharedBitStream head;
    head.WriteInt('Q' | ('V' << 8) | ('C' << 16) | (uint32_t('M') << 24), 32);
    head.WriteInt(CompiledMapResource::kVersion, 8);
    head.WriteRangedInt(w, 1, CompiledMapResource::kMaxSize);
    head.WriteRangedInt(h, 1, CompiledMapResource::kMaxSize);
    head.WriteRangedInt(entities, 0, CompiledMapResource::kMaxFileEntities);
    const uint64_t scriptSizeField = head.GetCursor();
    head.WriteInt(0, 32);
    const uint64_t scriptOffsetField = head.GetCursor();
    head.WriteInt(0, 32);
    head.WriteRangedInt(1, 1, CompiledMapResource::kMaxFileRects);
    head.WriteInt(0, 32);   // the largest zone value
    head.WriteInt(0, 32);   // tiles 0 to 0: no bits per cell
    head.WriteInt(0, 32);
    head.WriteInt(0, 32);   // checksum, not checked on reading
    for (int i = 0; i < entities; ++i) {
        const uint64_t mine = properties / entities + (uint64_t(i) < properties % entities ? 1 : 0);
        head.WriteInt(1, 16);
        head.WriteRangedInt(1, 0, w);
        head.WriteRangedInt(1, 0, h);
        head.WriteRangedInt(0, 0, 9999);
        head.WriteRangedInt(0, 0, 9999);
        head.WriteInt(0, 32);
        head.WriteInt(uint32_t(mine), 32);
        for (uint64_t k = 0; k < mine; ++k)
            head.WriteInt(0, 18);   // an empty property: two 9-bit lengths of 0
    }
    head.WriteRangedInt(0, 0, 0);
    head.WriteRangedInt(0, 0, w);
    head.WriteRangedInt(0, 0, h);
    head.WriteRangedInt(w, 1, w);
    head.WriteRangedInt(h, 1, h);
    const uint64_t scriptStart = head.GetCursor();
    uint64_t bytesSoFar = (scriptStart + 7) / 8;
    if (size > bytesSoFar + script)
        script = size - bytesSoFar;
    const uint64_t afterScript = scriptStart + script * 8;
    head.SetCursor(scriptSizeField);
    head.WriteInt(uint32_t(script), 32);
    head.SetCursor(scriptOffsetField);
    head.WriteInt(uint32_t(scriptStart), 32);
    std::vector<uint8_t> bytes(head.GetBytes().begin(), head.GetBytes().end());
    bytes.resize(size_t((afterScript + 7) / 8), 'a');
    return bytes;
}

// A compiled map at its limit, extracted into the map files (Extract Map): its entities
// carry the most empty properties a compiled map holds, the rest script (arg 0); it is all
// script (arg 1); it is one byte over the limit (arg 2: refused); its entities carry as many
// empty properties as the limit has room for (arg 3: refused).
void BM_CompiledMapAtLimit(benchmark::State& state)
{
    const std::string file = "Compiled" + std::to_string(state.range(0));
    const int index = benchMod().make(file, 40, 30);
    if (index < 0)
        return state.SkipWithError("map not made");
    const uint64_t size = limitOf(fs::FileKind::CompiledMap) + (state.range(0) == 2 ? 1 : 0);
    const bool ok = writeInChild(stage(file + ".qvcm"), [&] {
        switch (state.range(0)) {
        case 0:
            return compiledOf(CompiledMapResource::kMaxProperties, 0, size);
        case 3:
            return compiledOf((size - 16384) * 8 / 18, 0, size);
        default:
            return compiledOf(0, 0, size);
        }
    });
    if (!ok)
        return state.SkipWithError("no compiled map");
    bool done = false;
    measureOnce(state, size, [&] { done = ExtractMapToFiles(g_OpenMod.config, index, false); });
    state.counters["done"] = done;
}
BENCHMARK(BM_CompiledMapAtLimit)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- .tsc

// A script of exactly the limit's size from repeats of a piece, padded with a message.
std::string scriptOf(const std::string& head, const std::string& piece)
{
    const uint64_t limit = limitOf(fs::FileKind::Script);
    std::string s = head;
    while (!piece.empty() && s.size() + piece.size() <= limit)
        s += piece;
    s += std::string(limit - s.size(), 'a');
    return s;
}

// The shapes: commands of no argument, one after another (0); an event header for every
// few bytes (1); one event of one message on a single line (2); short events of a message,
// one line each, as a script of many events holds them (3).
std::string scriptShape(int64_t shape)
{
    switch (shape) {
    case 0:
        return scriptOf("#0001\n", "<NOD");
    case 1:
        return scriptOf("", "#0001");
    case 2:
        return scriptOf("#0001\n<MSG", "");
    default:
        return scriptOf("", "#0100\n<MSGtext<NOD<END\n");
    }
}

// A script at its limit in the script editor: opened and coloured to its end, its syntax
// checked (every error it finds shown), the text-box preview shown and hidden.
void BM_ScriptAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("script");
    const std::string path = root + "/Limit.tsc";
    const std::string plain = scriptShape(state.range(0));
    fs::replaceFileAtomically(path, EncodeTsc(plain));
    QuietUi quietUi;
    ScriptEditorDlg dlg;
    dlg.resize(900, 700);
    dlg.show();
    QApplication::processEvents();
    bool opened = false;
    double checkSeconds = 0, previewSeconds = 0;
    measureOnce(state, plain.size(), [&] {
        opened = dlg.OpenScript(path, -1);
        if (!opened)
            return;
        dlg.repaint();
        dlg.highlighter()->finishColouring();
        QApplication::processEvents();
        auto start = std::chrono::steady_clock::now();
        // Check Syntax, answered OK at every error it shows.
        dlg.OnCheckSyntax();
        checkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        dlg.OnToggleTextbox();
        QApplication::processEvents();
        for (int i = 0; i < 1000; ++i)   // its ticks
            dlg.preview()->Step();
        dlg.OnToggleTextbox();
        previewSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.counters["opened"] = opened;
    state.counters["check_s"] = checkSeconds;
    state.counters["preview_s"] = previewSeconds;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ScriptAtLimit)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The event lookup (the event field's list of a map's events) over a script at its limit.
void BM_ScriptEventLookupAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("events");
    const std::string path = root + "/Limit.tsc";
    const std::string plain = scriptShape(state.range(0));
    fs::replaceFileAtomically(path, EncodeTsc(plain));
    measureOnce(state, plain.size(), [&] {
        EventSelectorDialog dlg;
        dlg.LoadEvents(path);
        dlg.FillList();
        dlg.show();
        QApplication::processEvents();
    });
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ScriptEventLookupAtLimit)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- command catalogue

// The editor's catalogue, the mod's command file and the value-name file, each at its
// limit of the shortest lines (arg 0) or of overlong command lines (arg 1), read as a script
// opens.
void BM_CatalogueAtLimit(benchmark::State& state)
{
    benchMod();   // the open mod, whose command file is read
    const std::string root = makeBenchRoot("catalogue");
    g_StartDirectory = root;
    const uint64_t size = limitOf(fs::FileKind::Catalogue);
    std::string lines;
    if (state.range(0) == 0) {
        while (lines.size() + 2 <= size)
            lines += "<\n";
    } else {
        const std::string line = "<ABC\t32\t0\t0\t" + std::string(32, 'a') + "\t" + std::string(300, 'n') + "\t" +
                                 std::string(2000, 'd') + "\n";
        while (lines.size() + line.size() <= size)
            lines += line;
    }
    lines.resize(size, '\n');
    for (const char* name : {"TE_TSC_Info.txt", "TE_TSC_argNames.txt"})
        fs::replaceFileAtomically(root + "/" + name, lines);
    fs::replaceFileAtomically(g_OpenMod.config.path + "/TE_Commands.txt", lines);
    int commands = 0;
    measureOnce(state, 3 * size, [&] {
        TscCommandInfo catalogue;
        commands = catalogue.count;
    });
    state.counters["commands"] = commands;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_CatalogueAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// ---- entity properties at the .qvpr limit, in the editor

// A .qvpr at its limit whose rows all belong to entity 0: empty 6-byte rows (the most rows a
// file holds), or rows of distinct four-letter names (the most rows the property box shows).
std::vector<uint8_t> propertiesOf(uint64_t size, bool distinctNames)
{
    const uint64_t rowBytes = distinctNames ? 10 : 6;
    const size_t count = size_t((size - 10) / rowBytes);
    std::vector<std::string> names(distinctNames ? count : 1);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789_-.!";
    for (size_t i = 0; i < names.size() && distinctNames; ++i) {
        std::string n(4, 'a');
        size_t v = i;
        for (char& c : n) {
            c = kLetters[v % 40];
            v /= 40;
        }
        names[i] = n;
    }
    std::vector<mapfile::PropertyRow> rows(count);
    for (size_t i = 0; i < count; ++i)
        rows[i] = {0, distinctNames ? std::string_view(names[i]) : std::string_view(), {}};
    SharedBitStream out;
    mapfile::encodeQvpr(out, rows);
    std::vector<uint8_t> bytes(out.GetBytes().begin(), out.GetBytes().end());
    bytes.resize(std::min<uint64_t>(bytes.size(), size));
    return bytes;
}

// The map of the bench mod's entry index in a shown map editor window in Edit Entities, as
// a user has it before clicking an entity; null when it does not open.
std::unique_ptr<TolvaMapEditDlg> editEntitiesOf(int index)
{
    auto editor = std::make_unique<TolvaMapEditDlg>();
    editor->resize(1200, 800);
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
    if (!editor->LoadMap(r, index))
        return nullptr;
    editor->show();
    QApplication::processEvents();
    editor->findChild<QRadioButton*>(idName(mapedit::IDC_MODE_ENTITIES))->click();
    QApplication::processEvents();
    return editor;
}

// Closes the property box with OK, as a user who opens it, looks and confirms.
class AcceptingUi : public benchlimits::ShowingUi {
protected:
    void close(QDialog& dialog) override { dialog.accept(); }
};

// Edit Map on a map whose .qvpr is at its limit with every row on entity 0, the entity
// clicked, then what a user does to it: Ctrl+C (arg 0), Delete (1), Ctrl+Z after a delete
// (2), Properties... closed with OK on empty rows (3) and on rows of distinct names (4).
// The figures are those of the one command.
void BM_EntityPropertiesAtLimit(benchmark::State& state)
{
    const int op = int(state.range(0));
    const std::string file = "Props" + std::to_string(op);
    const int index = benchMod().make(file, 40, 30);
    if (index < 0)
        return state.SkipWithError("map not made");
    const uint64_t size = limitOf(fs::FileKind::MapProperties);
    if (!writeInChild(stage(file + ".qvpr"), [&] { return propertiesOf(size, op == 4); }))
        return state.SkipWithError("no property file");
    AcceptingUi ui;
    std::unique_ptr<TolvaMapEditDlg> editor = editEntitiesOf(index);
    if (!editor)
        return state.SkipWithError("map not opened");
    const QPoint cell(int(8 * editor->viewport().zoom()), int(8 * editor->viewport().zoom()));   // entity 0's cell
    windowinput::move(editor->view(), cell + QPoint(1, 1));
    windowinput::move(editor->view(), cell);
    windowinput::click(editor->view(), cell);
    if (editor->document().selectedEntity() != 0)
        return state.SkipWithError("entity not selected");
    const size_t rows = editor->document().map().properties.size();
    if (op == 2)
        QTest::keyClick(editor->view(), Qt::Key_Delete);
    bool done = false;
    measureOnce(state, size, [&] {
        switch (op) {
        case 0:
            QTest::keyClick(editor->view(), Qt::Key_C, Qt::ControlModifier);
            done = editor->document().copiedProperties().size() == rows;
            break;
        case 1:
            QTest::keyClick(editor->view(), Qt::Key_Delete);
            done = editor->document().map().properties.empty();
            break;
        case 2:
            QTest::keyClick(editor->view(), Qt::Key_Z, Qt::ControlModifier);
            done = editor->document().map().properties.size() == rows;
            break;
        default:
            editor->entityPanel()->findChild<QPushButton*>(QStringLiteral("id1102"))->click();
            done = ui.dialogs == 1 && !editor->document().map().properties.empty();
            break;
        }
    });
    state.counters["rows"] = double(rows);
    state.counters["done"] = done;
}
BENCHMARK(BM_EntityPropertiesAtLimit)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A click on a cell of the most entities a map holds: the overlap menu is built (and
// answered by nobody).
void BM_CrowdedCellClickAtLimit(benchmark::State& state)
{
    const int index = benchMod().make("Crowded", 40, 30);
    if (index < 0)
        return state.SkipWithError("map not made");
    std::vector<MapEntity> crowd(size_t(TolvaMap::kMaxEntities), MapEntity{3, 2, 0, 0, 1, 0});
    const std::vector<uint8_t> bytes = mapfile::encodeQve(crowd);
    fs::replaceFileAtomically(stage("Crowded.qve"), bytes);
    QuietUi ui;
    std::unique_ptr<TolvaMapEditDlg> editor = editEntitiesOf(index);
    if (!editor)
        return state.SkipWithError("map not opened");
    const QPoint cell(int((3 * 16 + 8) * editor->viewport().zoom()), int((2 * 16 + 8) * editor->viewport().zoom()));
    windowinput::move(editor->view(), cell + QPoint(1, 1));
    windowinput::move(editor->view(), cell);
    measureOnce(state, bytes.size(), [&] { windowinput::click(editor->view(), cell); });
    state.counters["menu_items"] = double(editor->overlapMenu()->actions().size());
}
BENCHMARK(BM_CrowdedCellClickAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InitEmbeddedResources();   // the built-in command catalogue
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
