// libFuzzer target: any bytes through the settings file reader. Settings that read must
// write and read again to the same values, every field of them, and write the same bytes;
// settings that do not read leave the caller's values as they were.
#include "model/EditorSettings.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>

using namespace tolva::model;

// The settings hold a path of up to 260 characters; the editor reads whatever follows too.
TOLVA_FUZZ_MAX_LEN(16u << 10)

namespace {
auto fields(const EditorOptions& o)
{
    return std::tie(o.defaultZoom, o.separateTilesetWindow, o.wheelZooms, o.defaultTilesetZoom, o.tileTypeOpacity,
                    o.clearReadOnly, o.colorDepth, o.compileReleaseOnSave, o.editRectsAsXYWH, o.playSoundOnCaret,
                    o.startupModPath, o.focusMapWindowOnLoad, o.maximizeMapWindow, o.syncToolsAcrossTabs);
}
static_assert(std::tuple_size_v<decltype(fields(EditorOptions{}))> == 14);

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    SharedBitStream in;
    in.LoadFromMemory(data, size);
    in.SetCursor(0);
    // Not the defaults, so that a field the reader forgets to set shows.
    EditorOptions options;
    options.defaultZoom = 7;
    options.separateTilesetWindow = false;
    options.wheelZooms = true;
    options.tileTypeOpacity = 3;
    options.colorDepth = 16;
    options.startupModPath = "before";
    options.syncToolsAcrossTabs = false;
    const EditorOptions before = options;
    if (!ReadEditorSettings(in, options)) {
        if (fields(options) != fields(before))
            fail("settings that do not read changed the values");
        return 0;
    }
    if (options.startupModPath.size() >= tolva::model::kStartupModPathField)
        fail("the start-up mod path is longer than its field");
    SharedBitStream out;
    WriteEditorSettings(out, options);
    out.SetCursor(0);
    EditorOptions again = before;
    if (!ReadEditorSettings(out, again))
        fail("written settings do not read");
    if (fields(again) != fields(options))
        fail("written settings read to other values");
    SharedBitStream twice;
    WriteEditorSettings(twice, again);
    const auto a = out.GetBytes(), b = twice.GetBytes();
    if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin()))
        fail("settings written, read and written again give other bytes");
    return 0;
}
