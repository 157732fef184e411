/*
 * Compiles a mod's maps into compiled map files under the mod's Stage folder, and extracts
 * compiled maps back into the separate map files. This is done either for one entry at a time or
 * as a run driven by the progress box. startRun resets the run's MapRunState and opens the box
 * with a job function, and each job call goes to runStep. runStep handles one map, captures that
 * map's console output to keep the first ERROR line, and advances the count. finishRun prints a
 * summary, closes the box and, for map saves or whole-mod runs, shows the failures in a message
 * box. Only one run of either kind may go at a time, because both share the one progress box.
 */
#include "model/MapJobs.h"

#include "model/CompiledMapResource.h"
#include "model/FormatStatic.h"
#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "model/ProgressJob.h"
#include "model/StageRecord.h"
#include "model/TolvaMap.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <optional>
#include <unordered_map>

namespace tolva::model {

// The compile run's state. runStep, finishRun and CancelMapRun read and write it, and
// ModMapCompiler::CompileMaps sets its showFailures after a run has started.
MapRunState g_CompileRun;
// The extract run's state. Its inBatch is never set, so CancelMapRun takes any run without that
// flag to be an extract.
MapRunState g_ExtractRun;

namespace {
// Step counts for the progress box's step bar; showStep's k runs from 1 up to these.
constexpr int kCompileSteps = 8;
constexpr int kExtractSteps = 5;

// Step k is 1-based and the bar is 0-based: showStep(true, 4, 8, name) sets bar step 3 with the
// text "name - (Step 4 / 8)". Without showSteps nothing is shown.
void showStep(bool showSteps, int k, int of, const char* name)
{
    if (showSteps)
        SetProgressStep(k - 1, FormatStatic("%s - (Step %d / %d)", name, k, of));
}

// Joins the parts with no checks of its own; each caller runs safeFileName on the file name before
// building a path with this.
std::string stagePath(const ModConfigResource& mod, const char* file, const char* extension)
{
    return mod.path + "/Stage/" + file + extension;
}

// The entry at index modulo the map count; null for a mod without maps.
const QVMOD_MAP_STRUCT* entryAt(const ModConfigResource& mod, int index)
{
    int count = mod.mapCount();
    if (count == 0)
        return nullptr;
    // C++ % keeps the sign of index, so a negative result is wrapped: index -1 with 5 maps gives
    // -1, then 4, the last map.
    int position = index % count;
    if (position < 0)
        position += count;
    return &mod.maps[static_cast<size_t>(position)];
}

// A name isSafeName rejects is refused with an ERROR line naming the calling method, before any
// path is made from it.
bool safeFileName(const char* method, const QVMOD_MAP_STRUCT& entry)
{
    if (tolva::fs::isSafeName(entry.file))
        return true;
    tolva::console::printf("ERROR: ModConfigResource::%s() - \"%s\" is not a valid map file name\r\n", method,
                           entry.file);
    return false;
}

// A batch over the maps is going only while its box is open: a box closed from outside
// (a cancelled run) ends it.
bool compileBatchGoing()
{
    // inBatch is set only for compile runs, so an extract run never counts as a batch here.
    return g_CompileRun.inBatch && IsProgressBoxOpen();
}
} // namespace

bool IsMapRunGoing()
{
    // Both kinds of run live in the one progress box, so an open box counts as a run going.
    return IsProgressBoxOpen();
}

void CancelMapRun()
{
    if (!IsMapRunGoing())
        return;
    // Only compile runs set inBatch, so a run without it is reported with the extract run's
    // counts.
    const bool compiling = g_CompileRun.inBatch;
    const MapRunState& run = compiling ? g_CompileRun : g_ExtractRun;
    tolva::console::printf("WARNING: ModConfigResource::%s() - Cancelled after %d of %d maps\r\n",
                           compiling ? "CompileMaps" : "ExtractMaps", run.doneCount, run.totalCount);
    // Cleared before the box closes, so compileBatchGoing is false from here on; the counts stay
    // as they were printed.
    g_CompileRun.inBatch = false;
    CloseProgressBox();
}

// ---------------------------------------------------------------------------------------
// One map

bool CompileMapToFile(const ModConfigResource& mod, int index, bool showSteps)
{
    const QVMOD_MAP_STRUCT* entry = entryAt(mod, index);
    // A mod without maps (null entry) or a free slot is refused without a console line.
    if (!entry || entry->isFreeSlot())
        return false;
    if (!safeFileName("CompileMapToFile", *entry))
        return false;
    StageRecord record;
    record.FromModMap(*entry, mod);

    TolvaMap map;
    // Any result but MAP_LOAD_OK stops the compile, MAP_LOAD_TILES_CLEARED included, so a map
    // whose tiles were cleared on load is never written out.
    int result = map.load(record, mod.path);
    if (result != MAP_LOAD_OK) {
        char why[128];
        // The reason is chosen in this order: cleared tiles, then the map's own refusal text, then
        // the general text for the load code. Each is cut to fit the 128 bytes.
        if (result == MAP_LOAD_TILES_CLEARED)
            std::snprintf(why, sizeof why, "it has tiles beyond its tileset");
        else if (!map.loadRefusal().empty())
            std::snprintf(why, sizeof why, "%s", map.loadRefusal().c_str());
        else
            TolvaMap::getLoadErrorText(result, why, sizeof why);
        tolva::console::printf("ERROR: ModConfigResource::CompileMapToFile() - Map \"%s\" was not compiled: %s\r\n",
                               entry->file, why);
        return false;
    }

    CompiledMapResource compiled;
    compiled.Create(map.width, map.height);

    std::string scriptPath = stagePath(mod, entry->file, ".tsc");
    // A missing script is not an error. Only a read refused as too large stops the compile; any
    // other failed read compiles the map with no script.
    std::optional<std::vector<uint8_t>> stored = tolva::fs::readFile(scriptPath, tolva::fs::FileKind::Script);
    if (!stored && tolva::fs::lastReadFailure() == tolva::fs::FileProblem::TooLarge) {
        // Compiled without its script, the map would lose its events without a word.
        tolva::console::printf("ERROR: ModConfigResource::CompileMapToFile() - Map \"%s\" was not compiled: %s\r\n",
                               entry->file, tolva::fs::lastRefusalMessage().c_str());
        return false;
    }
    // With a script the bar shows steps 1 and 2 and then jumps to 4; without one it shows 1 to 3,
    // so in both cases it reaches step 4 next.
    if (stored) {
        showStep(showSteps, 1, kCompileSteps, "Loading text script");
        std::string text(stored->begin(), stored->end());
        showStep(showSteps, 2, kCompileSteps, "Decrypting text script");
        DecodeTscInPlace(text);
        // The length is passed explicitly, taken from the decoded text's size.
        compiled.AppendScript(text.data(), static_cast<int64_t>(text.size()));
    } else {
        showStep(showSteps, 1, kCompileSteps, "Loading text script");
        showStep(showSteps, 2, kCompileSteps, "Decrypting text script");
        showStep(showSteps, 3, kCompileSteps, "Encrypting text script");
    }

    showStep(showSteps, 4, kCompileSteps, "Calculating netgroup rects");
    std::vector<NetGroupRect> rects;
    int maximum = 0;
    // Fills rects from the map; they are written into the compiled map at step 8.
    map.buildNetGroups(rects, maximum);

    std::string qvcmPath = stagePath(mod, entry->file, ".qvcm");
    showStep(showSteps, 5, kCompileSteps, "Writing map info");
    // Inside a compile batch the per-map header lines are left out. The entity and rect lines
    // below are printed in either case.
    if (!compileBatchGoing()) {
        tolva::console::printf("Saving map \"%s\"\r\n", qvcmPath.c_str());
        tolva::console::printf("  >     Map size = (%d, %d)\r\n", map.width, map.height);
        tolva::console::printf("  >      TscSize = %u\r\n", compiled.scriptSize());
        tolva::console::printf("  > Entity Count = %d\r\n", map.entityCount);
    }
    tolva::console::printf("  > Entity Count = %d\r\n", map.entityCount);
    tolva::console::printf("  > Rects        = %zu\r\n", rects.size());

    showStep(showSteps, 6, kCompileSteps, "Writing tile data");
    // The tile layer goes in at the size given to Create, map.width by map.height.
    compiled.setGrid(compiled.width(), compiled.height(), map.tileLayer);

    showStep(showSteps, 7, kCompileSteps, "Writing entity info");
    // Each entity's property rows, in the order of the map's list.
    std::vector<std::vector<uint32_t>> byEntity(map.entities.size());
    // Rows are grouped by their entity index in one pass. A row whose index is negative or past
    // the entity list belongs to no entity and is left out.
    for (size_t i = 0; i < map.properties.size(); ++i)
        if (const int32_t entity = map.properties.entity(i); entity >= 0 && static_cast<size_t>(entity) < byEntity.size())
            byEntity[static_cast<size_t>(entity)].push_back(uint32_t(i));
    // dropped counts the entities AddEntity refused and droppedProperties their rows. properties
    // is the running total of kept, deduplicated rows across all entities.
    size_t dropped = 0, droppedProperties = 0, properties = 0;
    for (size_t i = 0; i < map.entities.size(); ++i) {
        const MapEntity& e = map.entities[i];
        // A refused entity and its rows are counted and skipped, and the loop goes on, so each
        // later refused entity is counted too.
        if (!compiled.AddEntity(e.type, e.x, e.y, e.flagId, e.flags, e.event)) {
            ++dropped;
            droppedProperties += byEntity[i].size();
            continue;
        }
        // As SetEntityProperty for each row (a later row of the same name replaces the
        // value), found through a table: one entity may carry millions of rows.
        std::vector<CompiledEntityProperty>& list = compiled.entities.back().properties;
        // Maps a name hash to its place in list. When emplace finds the hash already there, the
        // later value overwrites the earlier: rows a=1, b=2, a=3 give two properties, a=3 and b=2.
        // Two names with the same hash are merged as one.
        std::unordered_map<uint32_t, size_t> byHash;
        for (uint32_t row : byEntity[i]) {
            const std::string_view name = map.properties.name(row), value = map.properties.value(row);
            const uint32_t hash = HashPropertyName(name);
            if (auto [at, added] = byHash.emplace(hash, list.size()); !added)
                list[at->second].value = std::string(value);
            else
                list.push_back({hash, std::string(name), std::string(value)});
        }
        // Stopped as soon as the entities carry more than the file holds, before they take
        // the memory of millions of rows.
        properties += list.size();
        // The check runs after each entity, so the compile stops at the first entity that takes
        // the total past the limit, before Save writes any file.
        if (properties > CompiledMapResource::kMaxProperties) {
            tolva::console::printf("ERROR: ModConfigResource::CompileMapToFile() - Map \"%s\" was not compiled: its "
                                   "entities carry more than %zu properties, the most a compiled map holds\r\n",
                                   entry->file, CompiledMapResource::kMaxProperties);
            return false;
        }
    }
    // The "propert%s" argument picks "y" or "ies": 1 dropped row prints "property", 3 print
    // "properties".
    if (dropped)
        tolva::console::printf("WARNING: ModConfigResource::CompileMapToFile() - \"%s\" has %zu entities; a "
                               "compiled map holds %d, so the last %zu were dropped with their %zu propert%s\r\n",
                               entry->file, map.entities.size(), CompiledMapResource::kMaxAddedEntities, dropped,
                               droppedProperties, droppedProperties == 1 ? "y" : "ies");

    showStep(showSteps, 8, kCompileSteps, "Writing net group rects");
    // The casts cut each rect field to its low 16 bits.
    for (const NetGroupRect& r : rects)
        compiled.AddNetGroupRect(static_cast<uint16_t>(r.value), static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y),
                                 static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height));

    // Save writes the compiled map to qvcmPath; a failure ends the compile with only this line.
    if (!compiled.Save(qvcmPath)) {
        tolva::console::printf("ERROR: Failed to save map to \"%s\"!\r\n", qvcmPath.c_str());
        return false;
    }
    // Printed as a signed 32-bit number, and only after a successful save.
    tolva::console::printf("  > CRC Result   = %d\r\n", static_cast<int32_t>(compiled.crc));
    return true;
}

bool ExtractMapToFiles(const ModConfigResource& mod, int index, bool showSteps)
{
    const QVMOD_MAP_STRUCT* entry = entryAt(mod, index);
    // Like the compile, a mod without maps or a free slot is refused quietly.
    if (!entry || entry->isFreeSlot())
        return false;
    if (!safeFileName("ExtractMapToFiles", *entry))
        return false;

    std::string qvcmPath = stagePath(mod, entry->file, ".qvcm");
    showStep(showSteps, 1, kExtractSteps, "Loading qvcm");
    // Without a compiled map, loading would compile one from the very files the extract
    // is about to overwrite: there is nothing to extract.
    CompiledMapResource compiled;
    // Load is only tried once openRegular has opened the path, so a missing qvcm ends the extract
    // here.
    if (!tolva::fs::openRegular(qvcmPath, "rb") || !compiled.Load(qvcmPath, false)) {
        tolva::console::printf("ERROR: Failed to extract map \"%s\"! (Could not open)\r\n", qvcmPath.c_str());
        return false;
    }

    // The map's four files go to disk as one set, after the script: a failure or a kill
    // never pairs the extracted entities with the old properties.
    showStep(showSteps, 2, kExtractSteps, "Writing tile data to qvm");
    // Steps 2 and 3 are only shown; the tile and entity files are written later, by ExportMapFiles
    // together with the rest.
    showStep(showSteps, 3, kExtractSteps, "Writing entity data to qve");
    showStep(showSteps, 4, kExtractSteps, "Writing text script to tsc");
    // A compiled map with no script writes no tsc and counts as success. A failed tsc write does
    // not stop the map files from being written, but the result is false.
    bool ok = compiled.scriptSize() == 0 || compiled.ExportTsc(stagePath(mod, entry->file, ".tsc"));
    showStep(showSteps, 5, kExtractSteps, "Writing map zones to qvn");
    const std::string base = stagePath(mod, entry->file, "");
    // ExportMapFiles comes first in the expression, so it runs even when ok is already false.
    return compiled.ExportMapFiles(base) && ok;
}

// ---------------------------------------------------------------------------------------
// Runs

namespace {
// The fixed parts of one kind of run, so that startRun, runStep and finishRun serve both compile
// and extract.
struct RunKind {
    MapRunState& state;
    const char* starter;      // for messages
    // headline and title are the progress box's texts. itemFormat takes the done count, the map
    // count and a percent.
    const char* headline;
    const char* title;
    const char* itemFormat;
    // Shown as step 1 before each map starts, matching the handler's own first showStep.
    const char* firstStep;
    int steps;
    // Handles one map; runStep always calls it with showSteps true.
    bool (*handle)(const ModConfigResource&, int, bool);
    // Fills "could not be %s" in the summary line and the box.
    const char* failedWhat;
};

const RunKind kCompile{g_CompileRun,
                       "CompileMaps",
                       "Compiling maps...",
                       "Compile All Maps - Kestrune Editor",
                       "Compiling map %04d / %04d (%d%%)...",
                       "Loading text script",
                       kCompileSteps,
                       CompileMapToFile,
                       "compiled"};
const RunKind kExtract{g_ExtractRun,
                       "ExtractMaps",
                       "Extracting maps...",
                       "Extract All Maps - Kestrune Editor",
                       "Extracting map %04d / %04d (%d%%)...",
                       "Loading qvcm",
                       kExtractSteps,
                       ExtractMapToFiles,
                       "extracted"};

bool startRun(const RunKind& kind, const ModConfigResource& mod, int first, int count, ProgressJobFn job)
{
    if (IsMapRunGoing()) {
        tolva::console::printf("ERROR: ModConfigResource::%s() - Another compile or extract run is still going; "
                               "wait until it has finished\r\n",
                               kind.starter);
        return false;
    }
    // count -1 means every map. Any other count is taken as it is, even one past the map count,
    // because entryAt wraps positions.
    int total = count == -1 ? mod.mapCount() : count;
    MapRunState& run = kind.state;
    // Reset before the empty-run check, so a run that finishes at once leaves zeroed counts and no
    // failures.
    run = MapRunState{};
    // A run over no maps has nothing to show: it is finished before it starts.
    if (total <= 0 || mod.mapCount() == 0)
        return true;
    run.firstIndex = first;
    run.totalCount = total;
    run.wholeMod = count == -1;
    // True only for the compile record; an extract run never sets inBatch.
    run.inBatch = &run == &g_CompileRun;
    // Slot 0 is the mod, read back by runStep as arguments[0]; slot 1 is null.
    void* arguments[] = {const_cast<ModConfigResource*>(&mod), nullptr};
    if (!OpenProgressBox(kind.headline, kind.title, arguments, job)) {
        // A box that fails to open leaves no run behind, because the state is reset again.
        run = MapRunState{};
        return false;
    }
    return true;
}

// The first line that starts with "ERROR", without its line end; empty when none.
std::string firstErrorLine(const std::string& lines)
{
    // Example: "Saving...\r\nERROR: x\r\n" gives "ERROR: x". The match must be at the start of a
    // line, and a last line without a line end is checked too.
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.rfind("ERROR", 0) == 0)
            return line;
        at = end + 1;
    }
    return {};
}

void finishRun(const RunKind& kind)
{
    MapRunState& run = kind.state;
    // Cleared first, so compileBatchGoing is false for everything after this.
    run.inBatch = false;
    if (!run.failed.empty()) {
        std::string names;
        for (const std::string& n : run.failed)
            names += (names.empty() ? "" : ", ") + ("\"" + n + "\"");
        tolva::console::printf("WARNING: ModConfigResource::%s() - %zu of %d maps could not be %s: %s\r\n",
                               kind.starter, run.failed.size(), run.totalCount, kind.failedWhat, names.c_str());
    }
    // Closed before any message box, so IsMapRunGoing is already false while the box is shown.
    CloseProgressBox();
    // The map was saved, but the game keeps the old compiled map: that must not go unseen.
    if (run.showFailures && !run.failed.empty()) {
        std::string text = "Error compiling map data!\n\n";
        if (!run.firstError.empty()) {
            text += run.firstError;
        } else {
            for (const std::string& n : run.failed)
                text += "\"" + n + "\"\n";
        }
        tolva::ui::messageBox(nullptr, tolva::text::fromPath(text), QStringLiteral("Error"), tolva::ui::Buttons::Ok, tolva::ui::Icon::Error);
    } else if (run.wholeMod && !run.failed.empty()) {
        // A run over the whole mod (Compile Maps, Extract Maps) says so in a box too, and why
        // the first map failed: a full or read-only disk fails them all.
        constexpr size_t kNamed = 10;
        // At most ten names are listed: 13 failures give ten names followed by " and 3 more".
        std::string names;
        for (size_t i = 0; i < run.failed.size() && i < kNamed; ++i)
            names += (names.empty() ? "" : ", ") + ("\"" + run.failed[i] + "\"");
        if (run.failed.size() > kNamed)
            names += " and " + std::to_string(run.failed.size() - kNamed) + " more";
        std::string text = std::to_string(run.failed.size()) + " of " + std::to_string(run.totalCount) +
                           " maps could not be " + kind.failedWhat + ": " + names + ".";
        if (!run.firstError.empty())
            text += "\n\n" + run.firstError;
        tolva::ui::messageBox(nullptr, tolva::text::fromPath(text), QStringLiteral("Error"), tolva::ui::Buttons::Ok,
                              tolva::ui::Icon::Error);
    }
}

void runStep(const RunKind& kind, void** arguments)
{
    MapRunState& run = kind.state;
    const auto* mod = arguments ? static_cast<const ModConfigResource*>(arguments[0]) : nullptr;
    // A missing mod, a mod without maps, an empty run or a finished one ends the run here. This
    // also catches a tick that comes after the last map.
    if (!mod || mod->mapCount() == 0 || run.totalCount <= 0 || run.doneCount >= run.totalCount) {
        finishRun(kind);
        return;
    }
    int mapCount = mod->mapCount();
    SetProgressStepRange(kind.steps);
    // The item bar spans the mod's map count, while the percent is of the run's total. 3 done in a
    // 12-map run of a 40-map mod shows "0003 / 0040 (25%)".
    SetProgressItemRange(mapCount);
    SetProgressItem(run.doneCount,
                    FormatStatic(kind.itemFormat, run.doneCount, mapCount, run.doneCount * 100 / run.totalCount));
    SetProgressStep(0, FormatStatic("%s - (Step %d / %d)", kind.firstStep, 1, kind.steps));

    // Positions count on from firstIndex and wrap through entryAt, so a run that starts near the
    // end continues at map 0.
    int index = run.firstIndex + run.doneCount;
    const QVMOD_MAP_STRUCT* entry = entryAt(*mod, index);
    // A free slot is skipped without a word and counted like the others.
    if (entry && !entry->isFreeSlot()) {
        // The lines are kept to find the one that says what failed, then passed on.
        bool handled;
        std::string lines;
        {
            // Capture gathers the handler's console output inside this block only. It is written
            // out right after, so the output still reaches the console.
            tolva::console::Capture keep;
            handled = kind.handle(*mod, index, true);
            lines = keep.text();
        }
        tolva::console::write(lines);
        // Only the first failure's first ERROR line is kept. A failure that printed none leaves
        // firstError empty for a later failure to fill.
        if (!handled && run.firstError.empty())
            run.firstError = firstErrorLine(lines);
        if (!handled)
            run.failed.emplace_back(entry->file);
    }

    // Free slots are counted too, so each tick moves the run on by exactly one position.
    ++run.doneCount;
    // The last map finishes the run in the same tick, not in an extra one.
    if (run.doneCount >= run.totalCount)
        finishRun(kind);
}
} // namespace

bool CompileMaps(const ModConfigResource& mod, int first, int count)
{
    return startRun(kCompile, mod, first, count, CompileMapsProgressStep);
}

void CompileMapsProgressStep(void** arguments)
{
    runStep(kCompile, arguments);
}

bool ExtractMaps(const ModConfigResource& mod, int first, int count)
{
    return startRun(kExtract, mod, first, count, ExtractMapsProgressStep);
}

void ExtractMapsProgressStep(void** arguments)
{
    runStep(kExtract, arguments);
}

bool ModMapCompiler::CompileMaps(int first, int count)
{
    // With no open mod there is nothing to compile, and the save is told so.
    const ModConfigResource* mod = tolva::model::openModConfig();
    if (!mod)
        return false;
    // A map save compiles through here: its failure is shown, as the save's own would be.
    if (!model::CompileMaps(*mod, first, count))
        return false;
    // Set after startRun, which resets the state; an empty run has already finished, so the flag
    // waits for the next run's reset.
    g_CompileRun.showFailures = true;
    return true;
}

void InstallMapCompiler()
{
    // A function-local static, so the registered address stays valid for the rest of the program.
    static ModMapCompiler compiler;
    setMapCompiler(&compiler);
}

} // namespace tolva::model
