#include "app/TableImporters.h"

#include "app/TolvaEditorDlg.h"
#include "widgets/ErrorWindow.h"
#include "model/BaseGameTables.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {

std::string formatLine(const char* pattern, uint32_t a, uint32_t b = 0)
{
    char line[256];
    std::snprintf(line, sizeof line, pattern, a, b);
    return line;
}

// How many entries the lists an import can add to hold, to tell whether a row changed the mod.
size_t registeredCount(const ModConfigResource& mod)
{
    return mod.maps.size() + mod.backgrounds.size() + mod.tilesets.size() + mod.spritesheets.size() +
           mod.music.size();
}

// The table the user picked, read whole; a table refused for its size is named in a box
// with its size and the limit, not only on the console.
std::optional<std::vector<uint8_t>> readPickedTable(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes && fs::lastReadFailure() == fs::FileProblem::TooLarge)
        ui::messageBox(g_MainDlg ? g_MainDlg->mainWidget() : nullptr, text::fromPath(fs::lastRefusalMessage()),
                       QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
    return bytes;
}

// The table the user picked, read a piece at a time as its rows are imported; one over the
// limit is refused as a whole read refuses it, with its box, before anything of it is read.
std::optional<TableFileWindow> openPickedTable(const std::string& path)
{
    bool tooLarge = false;
    std::optional<TableFileWindow> table = TableFileWindow::open(path, &tooLarge);
    if (tooLarge)
        readPickedTable(path);   // the refusal, with its box
    return table;
}

std::string importingStatus(const std::string& path, size_t done, size_t count)
{
    char text[4096];
    std::snprintf(text, sizeof text, "Importing \"%s\"...\n\n(%zu / %zu)", path.c_str(), done, count);
    return text;
}

// The frame every table import shares: the log window with its progress, one call per row,
// and the final wait for OK or Cancel.
template <typename ImportRow>
void runTableImport(const std::string& path, const char* title, size_t count, ImportRow&& importRow,
                    bool refreshAfter)
{
    ErrorWindow log;
    log.Create(nullptr);
    log.ShowProgress(true);
    log.SetProgressRange(0, static_cast<int>(count));
    log.SetProgressPos(0);
    log.SetTitle(title);
    log.SetStatus(importingStatus(path, 1, count).c_str());
    log.EnableCancel(true);
    log.EnableOk(false);
    log.Show(true);
    ErrorWindow::PumpMessages();

    bool changed = false;
    // A table may hold thousands of rows: the window takes their lines, the progress and
    // the events in batches, at most ten times a second, so that the import costs what its
    // rows cost and not a window update each. The lines go to the log in pieces of at most
    // about 64 KiB, so that a fast batch holds no large buffer of its own.
    constexpr size_t kPendingBytes = 64 * 1024;
    std::string pending;
    const ImportLog write = [&pending](const std::string& line) { pending += line; };
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    // While the rows come in, the pictures they name are looked for in one listing of each
    // folder, not on the disk for each row (the import creates none of them), and the
    // console lines they print (a missing picture, a name refused) go out in pieces too, all
    // of them before the wait.
    std::optional<PictureLookupScope> pictures(std::in_place);
    std::optional<console::Batch> consoleLines(std::in_place);
    for (size_t i = 0; i < count; ++i) {
        // Cancel is only remembered: every row is imported, and the final wait ends at once.
        changed = importRow(i, write) || changed;
        pending += "\r\n";
        if (i + 1 < count && sinceUpdate.elapsed() < 100) {
            if (pending.size() >= kPendingBytes) {
                log.Printf("%s", pending.c_str());
                pending.clear();
            }
            continue;
        }
        log.Printf("%s", pending.c_str());
        pending.clear();
        log.SetProgressPos(static_cast<int>(i + 1));
        log.SetStatus(importingStatus(path, i + 1, count).c_str());
        ErrorWindow::PumpMessages();
        sinceUpdate.restart();
    }
    consoleLines.reset();
    pictures.reset();
    char done[4096];
    std::snprintf(done, sizeof done, "Imported \"%s\"!\n\n(DONE)", path.c_str());
    log.SetStatus(done);
    log.ShowProgress(false);
    log.EnableOk(true);
    log.WaitForOkOrCancel();
    log.Show(false);
    // Every change to the open mod marks it modified, so that it is not lost on quit.
    if (changed && g_MainDlg)
        g_MainDlg->setModModified(true);
    if (refreshAfter && g_MainDlg)
        g_MainDlg->refreshLists();
    log.Destroy();
}

// The mod's list grows to hold what a table may add at once, and gives back what it did not
// take: a list that doubles its storage while tens of thousands of rows come in holds up to
// three times what they need while it moves.
template <typename List>
struct ReservedFor {
    List& list;
    ReservedFor(List& l, size_t rows, size_t most) : list(l)
    {
        list.reserve(std::min(most, list.size() + rows));
    }
    ~ReservedFor()
    {
        if (list.capacity() > list.size())
            list.shrink_to_fit();
    }
};

// The rows of a map table: count rows of rowSize bytes from firstRow on, each read by rowFrom.
template <typename RowFrom>
void importMapRows(const std::string& path, const char* title, TableFileWindow& table, size_t count,
                   uint64_t firstRow, size_t rowSize, RowFrom rowFrom, uint32_t declared)
{
    ReservedFor maps(g_OpenMod.config.maps, count, ModConfigResource::kMaxMaps);
    runTableImport(
        path, title, count,
        [&](size_t i, const ImportLog& write) {
            const uint64_t at = firstRow + i * rowSize;
            const StageTableRow row = rowFrom(table.at(at, rowSize), static_cast<uint32_t>(at));
            write(formatLine("Importing stage @ 0x%08X\r\n", row.offset));
            const size_t before = registeredCount(g_OpenMod.config);
            RegisterStageRow(g_OpenMod.config, row, write);
            if (i + 1 == count && declared > count)
                write(formatLine("  > The table names %u rows but holds only %u; the rest was not read.\r\n",
                                 declared, static_cast<uint32_t>(count)));
            return registeredCount(g_OpenMod.config) != before;
        },
        false);
}

} // namespace

void ImportStageTable(const std::string& path)
{
    std::optional<TableFileWindow> table = openPickedTable(path);
    if (!table)
        return;
    importMapRows(path, "Import STAGE.TBL", *table, table->size() / kStageTblRowSize, 0, kStageTblRowSize,
                  StageTableRowFrom, 0);
}

void ImportMrmapBin(const std::string& path)
{
    std::optional<TableFileWindow> table = openPickedTable(path);
    if (!table)
        return;
    // The row count the file states, and the rows it holds whole.
    uint32_t declared = 0;
    MrmapRowCount(table->at(0, static_cast<size_t>(std::min<uint64_t>(table->size(), kMrmapHeaderSize))), &declared);
    const size_t count =
        table->size() < kMrmapHeaderSize
            ? 0
            : static_cast<size_t>(std::min<uint64_t>(declared, (table->size() - kMrmapHeaderSize) / kMrmapRowSize));
    importMapRows(path, "Import MRMAP.BIN", *table, count, kMrmapHeaderSize, kMrmapRowSize, MrmapRowFrom, declared);
}

void ImportMusicTable(const std::string& path)
{
    std::optional<TableFileWindow> table = openPickedTable(path);
    if (!table)
        return;
    const size_t count = static_cast<size_t>(table->size() / kMusicTblRowSize);
    ReservedFor music(g_OpenMod.config.music, count, SIZE_MAX);
    MusicNameIndex names(g_OpenMod.config, count);
    runTableImport(
        path, "Import MUSIC.TBL", count,
        [&](size_t i, const ImportLog& write) {
            write(formatLine("Importing music @ 0x%08X\r\n", static_cast<uint32_t>(i * kMusicTblRowSize)));
            const size_t before = registeredCount(g_OpenMod.config);
            RegisterMusicName(g_OpenMod.config, MusicTableNameAt(table->at(i * kMusicTblRowSize, kMusicTblRowSize), 0),
                              MUSIC_TYPE_NONE, write, &names);
            return registeredCount(g_OpenMod.config) != before;
        },
        true);
}

void OnImportMap()
{
    std::optional<std::vector<std::string>> paths = ui::host().openFiles(
        g_MainDlg ? g_MainDlg->mainWidget() : nullptr, QStringLiteral("Open"), std::string(),
        QStringLiteral("All Files (*.qvm stage.tbl mrmap.bin);;Nemra Map File (*.qvm);;Stage Table (stage.tbl);;"
                       "Master Record Map Table (mrmap.bin)"));
    if (!paths)
        return;
    bool added = false;
    const std::string stage = g_OpenMod.config.path + "/Stage";
    const std::string resolvedStage = fs::resolveCaseInsensitive(stage);
    for (std::string path : *paths) {
        if (path.find("stage.tbl") != std::string::npos) {
            ImportStageTable(path);
            continue;
        }
        if (path.find("mrmap.bin") != std::string::npos) {
            ImportMrmapBin(path);
            continue;
        }
        for (char& c : path)
            if (c == '\\')
                c = '/';
        // Only a map tile file of the open mod's own Stage folder is registered; a mod made
        // on Windows may spell the folder "stage".
        std::string name;
        for (const std::string& base : {stage, resolvedStage})
            if (name.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
                path[base.size()] == '/')
                name = path.substr(base.size() + 1);
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".qvm") != 0 ||
            name.find('/') != std::string::npos)
            continue;
        name = name.substr(0, name.rfind('.'));
        // A cut name would name another map's files.
        if (name.size() >= sizeof(QVMOD_MAP_STRUCT::file)) {
            console::printf("ERROR: OnImportMap() - The map file name \"%s\" is longer than %zu characters\r\n",
                            name.c_str(), sizeof(QVMOD_MAP_STRUCT::file) - 1);
            continue;
        }
        if (g_OpenMod.config.AddMap(name, name, "0", "0", "0", "0", 0, 0, -1) != -1)
            added = true;
    }
    if (added && g_MainDlg)
        g_MainDlg->setModModified(true);
    if (g_MainDlg)
        g_MainDlg->refreshLists();
}

void InstallTableImporters(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(mainwnd::IDC_IMPORT_MAP, [] { OnImportMap(); });
    window.SetCommandHandler(mainwnd::ID_DATA_IMPORT_MAPS, [] { OnImportMap(); });
}

} // namespace tolva::app
