// libFuzzer target: any bytes through the settings file reader. Settings that read must
// write and read again to the same values.
#include "model/EditorSettings.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    SharedBitStream in;
    in.LoadFromMemory(data, size);
    in.SetCursor(0);
    EditorOptions options;
    if (!ReadEditorSettings(in, options))
        return 0;
    SharedBitStream out;
    WriteEditorSettings(out, options);
    out.SetCursor(0);
    EditorOptions again;
    if (!ReadEditorSettings(out, again) || again.startupModPath != options.startupModPath ||
        again.defaultZoom != options.defaultZoom || again.colorDepth != options.colorDepth)
        std::abort();
    return 0;
}
