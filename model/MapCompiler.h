#pragma once
// The map compiler, which lives higher up: a saved map that the open mod's map list holds
// gets compiled through it. Registered once at start-up; while none is set, a save asks
// for no compile. (The open mod itself comes from model/OpenModSource.h.)

namespace tolva::model {

class MapCompiler {
public:
    virtual ~MapCompiler() = default;
    // Compiles count maps of the open mod from position first on (the compile runs later,
    // under the progress box); the result is only reported.
    virtual bool CompileMaps(int first, int count) = 0;
};

void setMapCompiler(MapCompiler* compiler);
MapCompiler* mapCompiler();

} // namespace tolva::model
