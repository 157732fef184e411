#pragma once
// Compiling maps of a mod into their compiled maps ("%s/Stage/%s.qvcm") and extracting
// compiled maps back into the separate map files, one map at a time or as a run over many
// maps, one map per tick of the progress box.
#include "model/MapCompiler.h"

#include <string>
#include <vector>

namespace tolva::model {

class ModConfigResource;

// The state of one kind of run; one record for compile runs and one for extract runs.
struct MapRunState {
    int doneCount = 0;     // maps handled so far
    int firstIndex = 0;    // map position of the first map of the run
    int totalCount = 0;    // maps in the run
    bool inBatch = false;  // compiling only: single-map header lines are left out
    std::vector<std::string> failed;   // maps that could not be handled, for the run's summary
    bool showFailures = false;   // a failure is shown in a box at the end, not only printed
    bool wholeMod = false;       // a run over every map (the commands): its failures too
    std::string firstError;      // the first ERROR line of a failed map, for that box
};
extern MapRunState g_CompileRun;
extern MapRunState g_ExtractRun;

// Compiles map entry index (taken modulo the map count) of the mod; false for a free
// slot, a map that does not load cleanly or a file that could not be written. With
// showSteps the progress box's step bar follows the work.
bool CompileMapToFile(const ModConfigResource& mod, int index, bool showSteps);
// Starts a compile run of count maps from position first (-1: every map) under the
// progress box. A run over no maps finishes at once. False, with a console line, while
// another run is going. The mod must outlive the run. A run over every map (count -1) that
// leaves maps out says so in a box too, with the first failed map's ERROR line.
bool CompileMaps(const ModConfigResource& mod, int first, int count);
// The compile run's job: one map per call; the first argument is the mod.
void CompileMapsProgressStep(void** arguments);

// Writes the separate files of map entry index from its compiled map; false for a free
// slot, a map without a compiled map or a file that could not be written.
bool ExtractMapToFiles(const ModConfigResource& mod, int index, bool showSteps);
bool ExtractMaps(const ModConfigResource& mod, int first, int count);
void ExtractMapsProgressStep(void** arguments);

// Whether a compile or extract run is going.
bool IsMapRunGoing();
// Ends the run that is going after the map it is on (each map's files are whole, old or
// new), with a console line of how far it came; nothing when none is going.
void CancelMapRun();

// The compiler a map save asks, over the open mod the map model knows.
class ModMapCompiler final : public MapCompiler {
public:
    bool CompileMaps(int first, int count) override;
};
// Registers the compiler with the map model (done once at start-up).
void InstallMapCompiler();

} // namespace tolva::model
