#pragma once
// What the map model needs of the open mod, which lives higher up: the mod whose folder
// every map path is built from and whose map list decides whether a saved map gets
// compiled, and the compiler that does it. Both are registered once at start-up; while
// no mod source is set, map loads and saves fail with a message, and while no compiler
// is set, a save asks for no compile.
#include <functional>

class ModConfigResource;

class MapCompiler {
public:
    virtual ~MapCompiler() = default;
    // Compiles count maps of the open mod from position first on (the compile runs later,
    // under the progress box); the result is only reported.
    virtual bool CompileMaps(int first, int count) = 0;
};

void setMapCompiler(MapCompiler* compiler);
MapCompiler* mapCompiler();

// The open mod's configuration, or null while none is open.
void setMapModSource(std::function<const ModConfigResource*()> source);
const ModConfigResource* mapModSource();
