// Files of a mod at their size limits in their worst shapes for the editor, each opened (or
// refused) the way the editor opens it: the time it takes and the growth of the process's
// resident memory and of its peak, against the file's size. Run each in a process of its
// own for the memory figures (a peak only grows):
//   bench_files_at_limits --benchmark_filter=MapProperties
//   bench_files_at_limits --benchmark_filter=MapEntities
//   bench_files_at_limits --benchmark_filter=ModPictures
//   bench_files_at_limits --benchmark_filter=PictureEditor/0
//   bench_files_at_limits --benchmark_filter=MapPreviews
//   bench_files_at_limits --benchmark_filter=PictureCopies/0
//   bench_files_at_limits --benchmark_filter=StageTable
//   bench_files_at_limits --benchmark_filter=MrmapBin
//   bench_files_at_limits --benchmark_filter=MusicTable
//   bench_files_at_limits --benchmark_filter=Settings
#include "app/TolvaEditorDlg.h"
#include "app/TableImporters.h"
#include "bench/BenchLimits.h"
#include "mapedit/PictureEditorBase.h"
#include "bench/BenchViewMod.h"
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapView.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "model/SharedBitStream.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/HostileMod.h"
#include "tools/fuzz/QuietUi.h"
#include "platform/gfx.h"
#include "platform/ui.h"
#include "tests/app/LogWindowWatcher.h"
#include "tools/SampleFolder.h"

#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;
using benchview::benchMod;

namespace {

using fuzz::QuietUi;
using benchlimits::limitOf;
using benchlimits::makeMod;
using benchlimits::measureOnce;

// A property file at its limit of the smallest rows: entity 0 and two empty texts (48 bits).
void BM_MapPropertiesAtLimit(benchmark::State& state)
{
    if (benchMod().make("Props", 40, 30) < 0)
        return state.SkipWithError("map not made");
    const uint64_t size = limitOf(fs::FileKind::MapProperties);
    SharedBitStream s;
    s.WriteInt(mapfile::kQvprMagic, 32);
    s.WriteInt(1, 16);
    s.WriteInt(uint32_t((8 * size - 80) / 48), 32);
    std::vector<uint8_t> bytes(s.GetBytes().begin(), s.GetBytes().end());
    bytes.resize(size, 0);
    fs::replaceFileAtomically(g_OpenMod.config.path + "/Stage/Props.qvpr", bytes);
    size_t rows = 0;
    {
        console::Capture quiet;
        measureOnce(state, size, [&] {
            TolvaMap map;
            map.load(benchMod().record("Props"));
            rows = map.properties.size();
            benchmark::DoNotOptimize(rows);
        });
    }
    state.counters["properties"] = double(rows);
}
BENCHMARK(BM_MapPropertiesAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// An entity file of the most entities a map holds, every one on one cell, of types with
// names: the load, and a paint of the view with boxes and names. Arg 1: one more entity than
// a map holds (refused).
void BM_MapEntitiesAtLimit(benchmark::State& state)
{
    if (benchMod().make("Crowd", 40, 30) < 0)
        return state.SkipWithError("map not made");
    if (g_OpenMod.config.npcs.empty()) {
        QVMOD_NPC_STRUCT npc;
        std::snprintf(npc.shortName1, sizeof npc.shortName1, "Crab");
        std::snprintf(npc.shortName2, sizeof npc.shortName2, "Left");
        g_OpenMod.config.npcs.assign(64, npc);
    }
    std::vector<MapEntity> crowd(size_t(TolvaMap::kMaxEntities + state.range(0)));
    for (size_t i = 0; i < crowd.size(); ++i)
        crowd[i] = MapEntity{3, 2, 0, 0, uint16_t(i % 64), 0};
    const std::vector<uint8_t> bytes = mapfile::encodeQve(crowd);
    fs::replaceFileAtomically(g_OpenMod.config.path + "/Stage/Crowd.qve", bytes);
    NpcNameTable names;
    TolvaMap map;
    int result = -1;
    console::Capture quiet;
    measureOnce(state, bytes.size(), [&] { result = map.load(benchMod().record("Crowd")); });
    state.counters["loaded"] = result == MAP_LOAD_OK;
    if (result != MAP_LOAD_OK)
        return;
    mapedit::MapLayerStore store{map};
    store.recreate();
    mapedit::MapViewState view;
    view.zoom = 2;
    gfx::Bitmap picture(1600, 1000, 32);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kPaints = 10;
    for (int i = 0; i < kPaints; ++i)
        mapedit::RenderMapView(picture, map, store, view, &names, nullptr);
    state.counters["paint_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kPaints;
}
BENCHMARK(BM_MapEntitiesAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A mod whose 21 pictures are each one small PNG of 8192 x 4096 dots (128 MiB decoded).
void BM_ModPicturesAtLimit(benchmark::State& state)
{
    const std::string mod = makeMod("pictures");
    const std::string root = fs::parentFolder(mod);
    const std::string big = root + "/big.png";
    // Made in a child process, so that its 128 MiB of dots do not raise this one's peak.
    if (!benchlimits::inChild([&] { return gfx::Bitmap(8192, 4096, 32).savePng(big); }))
        return state.SkipWithError("no picture");
    for (const SurfaceFile& s : g_SurfaceFiles) {
        fs::makeDirectories(fs::parentFolder(mod + "/" + s.file + ".png"));
        fs::copyFile(big, mod + "/" + s.file + ".png", false);
    }
    QuietUi quietUi;
    {
        console::Capture quiet;
        // The pictures stay with the open mod: measured while it holds them.
        EditorMod opened;
        measureOnce(state, 21 * fs::fileSize(big).value_or(0), [&] {
            if (!opened.Load(mod))
                state.SkipWithError("mod not opened");
            benchmark::DoNotOptimize(opened.surfaces.data());
        });
    }
    state.counters["refused_box"] = !quietUi.last.isEmpty();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ModPicturesAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A mod of the small sample data opened as the editor's open mod; its folder's parent.
std::string openBenchMod(benchmark::State& state, const std::string& tag)
{
    const std::string mod = makeMod(tag);
    console::Capture quiet;
    if (!g_OpenMod.Load(mod)) {
        state.SkipWithError("mod not opened");
        return {};
    }
    return fs::parentFolder(mod);
}

// Imports a table written beside the open mod through the log window, as the user does
// (the watcher presses OK and keeps nothing of the log); the maps and music it added.
template <class Import>
void importTableAtLimit(benchmark::State& state, const std::string& root, const char* name,
                        const std::string& table, Import&& import)
{
    const size_t mapsBefore = g_OpenMod.config.maps.size(), musicBefore = g_OpenMod.config.music.size();
    const std::string path = root + "/" + name;
    fs::replaceFileAtomically(path, table);
    // The console lines go where the editor's go (standard output), not into a capture
    // that would hold them all.
    measureOnce(state, table.size(), [&] {
        LogWindowWatcher watcher(false);
        import(path);
    });
    state.counters["maps_added"] = double(g_OpenMod.config.maps.size() - mapsBefore);
    state.counters["music_added"] = double(g_OpenMod.config.music.size() - musicBefore);
    g_OpenMod.Clear();
    std::filesystem::remove_all(root);
}

// Writes the text at a field of a row.
void putField(std::string& table, size_t at, const std::string& text)
{
    std::memcpy(&table[at], text.data(), text.size());
}

// The picture editors close through their own Exit, which gives their picture's share back.
class ShowingUi final : public benchlimits::ShowingUi {
protected:
    void close(QDialog& dialog) override
    {
        if (auto* editor = dynamic_cast<PictureEditorBase*>(&dialog))
            editor->OnCommand(pictureedit::ID_FILE_EXIT);
        else
            benchlimits::ShowingUi::close(dialog);
    }
};

// Map Properties from the main window on a map whose tileset and background are small PNGs
// of 8192 x 4096 dots (128 MiB each decoded): the previews decode out of the mod's picture
// budget one at a time and keep the part a screen shows.
void BM_MapPreviewsAtLimit(benchmark::State& state)
{
    const std::string mod = makeMod("previews");
    const std::string root = fs::parentFolder(mod);
    const std::string big = mod + "/bkBig.png";
    if (!benchlimits::inChild([&] { return gfx::Bitmap(8192, 4096, 32).savePng(big); }))
        return state.SkipWithError("no picture");
    fs::copyFile(big, mod + "/Stage/PrtBig.png", false);
    g_StartDirectory = root;
    ShowingUi showing;
    {
        console::Capture quiet;
        if (!g_OpenMod.Load(mod) || g_OpenMod.config.maps.empty())
            return state.SkipWithError("mod not opened");
        QVMOD_MAP_STRUCT& map = g_OpenMod.config.maps[0];
        map.background = g_OpenMod.config.AddBackground("Big");
        map.tileset = g_OpenMod.config.AddTileset("Big");
    }
    auto window = std::make_unique<CTolvaEditorDlg>();
    window->RefreshLists();
    window->m_MapList->setCurrentRow(0);
    QApplication::processEvents();
    {
        console::Capture quiet;
        measureOnce(state, 2 * fs::fileSize(big).value_or(0),
                    [&] { window->OnCommand(mainwnd::ID_CTX_EDIT_MAP_PROPERTIES); });
    }
    state.counters["dialogs"] = showing.dialogs;
    state.counters["budget_left_MiB"] = double(g_OpenMod.pictureBudget.left()) / double(1 << 20);
    window.reset();
    g_OpenMod.Clear();
    g_OpenMod.surfaces = {};
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MapPreviewsAtLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Edit Background on a small PNG of 8192 x 4096 dots (128 MiB decoded) from the main
// window: arg 0 with the mod's budget whole (the editor opens on it, is shown and closed),
// arg 1 with the rest of the budget taken by a mod picture of the same size (refused).
void BM_PictureEditorAtLimit(benchmark::State& state)
{
    const std::string mod = makeMod("piceditor");
    const std::string root = fs::parentFolder(mod);
    const std::string big = mod + "/bkBig.png";
    // Made in a child process, so that its 128 MiB of dots do not raise this one's peak.
    if (!benchlimits::inChild([&] { return gfx::Bitmap(8192, 4096, 32).savePng(big); }))
        return state.SkipWithError("no picture");
    if (state.range(0) == 1) {
        const std::string own = mod + "/" + g_SurfaceFiles[0].file + ".png";
        fs::makeDirectories(fs::parentFolder(own));
        fs::copyFile(big, own, false);
    }
    g_StartDirectory = root;
    ShowingUi showing;
    {
        console::Capture quiet;
        if (!g_OpenMod.Load(mod))
            return state.SkipWithError("mod not opened");
        g_OpenMod.config.AddBackground("Big");
    }
    auto window = std::make_unique<CTolvaEditorDlg>();
    window->RefreshLists();
    const auto items = window->m_BackgroundList->findItems(QStringLiteral("Big"), Qt::MatchExactly);
    if (items.size() != 1)
        return state.SkipWithError("no line");
    window->m_BackgroundList->setCurrentItem(items.first());
    QApplication::processEvents();
    state.counters["budget_left_MiB"] = double(g_OpenMod.pictureBudget.left()) / double(1 << 20);
    {
        console::Capture quiet;
        measureOnce(state, fs::fileSize(big).value_or(0),
                    [&] { window->OnCommand(mainwnd::IDC_EDIT_BACKGROUND); });
    }
    state.counters["opened"] = showing.dialogs;
    state.counters["refused_box"] = showing.last.contains(QStringLiteral("was not loaded"));
    window.reset();
    g_OpenMod.Clear();
    g_OpenMod.surfaces = {};
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PictureEditorAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The picture editors' Save and Resize on a picture held against a budget of a mod's size,
// the way they call them: arg 0 saves one of 8192 x 4096 dots (128 MiB, the whole budget),
// arg 1 resizes that one to 8192 x 2048, arg 2 resizes one of 4096 x 4096 to 8192 x 2048.
// The peak's growth is what was held beside the picture itself; held_MiB is the picture and
// that growth, to set beside the budget.
void BM_PictureCopiesAtLimit(benchmark::State& state)
{
    const int arg = int(state.range(0));
    const int width = arg == 2 ? 4096 : 8192, height = 4096;
    const std::string root = benchlimits::makeMod("copies");
    PictureBudget budget(EditorMod::kPictureBudget);
    TolvaBitMap picture;
    picture.bitmap() = gfx::Bitmap(width, height, 32);
    // Tiles of 16 x 16 dots in 32 colours: a drawn picture's long runs, every dot written.
    for (int y = 0; y < height; ++y) {
        uint32_t* row = picture.bitmap().row32(y);
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | uint32_t((x / 16 * 7 + y / 16 * 13) % 32) * 0x070503u;
    }
    const int64_t bytes = int64_t(width) * height * 4;
    std::optional<PictureBudget::Share> share = budget.take(bytes);
    if (!share)
        return state.SkipWithError("no share");
    picture.keepShare(std::move(*share));
    const std::string file = root + "/bkBig.png";
    bool done = false;
    measureOnce(state, uint64_t(bytes), [&] {
        done = arg == 0 ? picture.Save(file) : picture.ResizeCanvas(8192, 2048);
    });
    state.counters["done"] = done;
    state.counters["budget_left_MiB"] = double(budget.left()) / double(1 << 20);
    state.counters["held_MiB"] = double(bytes) / double(1 << 20) + state.counters["peak_growth_MiB"];
    std::filesystem::remove_all(fs::parentFolder(root));
}
BENCHMARK(BM_PictureCopiesAtLimit)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A stage table at its limit: rows of zeros (arg 0) or rows that each register a map of
// its own (arg 1), imported into the open mod through the log window.
void BM_StageTableAtLimit(benchmark::State& state)
{
    const std::string root = openBenchMod(state, "stagetbl");
    if (root.empty())
        return;
    const uint64_t size = limitOf(fs::FileKind::Table);
    std::string table(size, '\0');
    if (state.range(0) == 1)
        for (size_t at = 0, i = 0; at + 229 <= size; at += 229, ++i) {
            std::string name = "M";
            name += std::to_string(i);
            putField(table, at, "0");
            putField(table, at + 32, name);
            putField(table, at + 197, name);
        }
    importTableAtLimit(state, root, "stage.tbl", table, [](const std::string& path) { ImportStageTable(path); });
}
BENCHMARK(BM_StageTableAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A map record table at its limit, naming every row it holds and more: rows of zeros
// (arg 0) or rows that each register a map of their own (arg 1).
void BM_MrmapBinAtLimit(benchmark::State& state)
{
    const std::string root = openBenchMod(state, "mrmap");
    if (root.empty())
        return;
    const uint64_t size = limitOf(fs::FileKind::Table);
    std::string table(size, '\0');
    // More rows than the file holds: every whole row is read, and the shortfall is logged.
    putField(table, 0, std::string(4, '\xFF'));
    if (state.range(0) == 1)
        for (size_t at = 4, i = 0; at + 116 <= size; at += 116, ++i) {
            std::string name = "M";
            name += std::to_string(i);
            putField(table, at, "0");
            putField(table, at + 16, name);
            putField(table, at + 82, name);
        }
    importTableAtLimit(state, root, "mrmap.bin", table, [](const std::string& path) { ImportMrmapBin(path); });
}
BENCHMARK(BM_MrmapBinAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A music table at its limit: names of zeros (arg 0, all one empty name) or a name of its
// own in every row, each registered (arg 1).
void BM_MusicTableAtLimit(benchmark::State& state)
{
    const std::string root = openBenchMod(state, "musictbl");
    if (root.empty())
        return;
    const uint64_t size = limitOf(fs::FileKind::Table);
    std::string table(size, '\0');
    if (state.range(0) == 1)
        for (size_t at = 0, i = 0; at + 16 <= size; at += 16, ++i) {
            char name[17];
            std::snprintf(name, sizeof name, "Song%011zu", i);
            putField(table, at, name);
        }
    importTableAtLimit(state, root, "music.tbl", table, [](const std::string& path) { ImportMusicTable(path); });
}
BENCHMARK(BM_MusicTableAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The settings file at its limit (arg 0: read) and at 600 MiB (arg 1: refused).
void BM_SettingsAtLimit(benchmark::State& state)
{
    const std::string root = makeBenchRoot("settings");
    g_StartDirectory = root;
    const std::string ini = root + "/TolvaEditor.ini";
    SaveEditorSettings();
    const uint64_t size = state.range(0) == 0 ? limitOf(fs::FileKind::Settings) : 600ull << 20;
    if (::truncate(ini.c_str(), off_t(size)) != 0)
        return state.SkipWithError("no settings file");
    QuietUi quietUi;
    {
        console::Capture quiet;
        measureOnce(state, size, [&] { benchmark::DoNotOptimize(LoadEditorSettings()); });
    }
    state.counters["refused_box"] = !quietUi.last.isEmpty();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SettingsAtLimit)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
