// libFuzzer target: any bytes through the mod file reader. A file that reads must write
// and read again.
#include "model/ModFile.h"
#include "model/SharedBitStream.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

// A mod's lists (maps, NPCs, names) run far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    // A folder that does not exist: music type detection finds no files.
    const std::string path = "/nonexistent-tolva-fuzz";
    ModConfigResource mod;
    if (tolva::model::ParseModFile({data, size}, path, mod) != tolva::model::ModFileStatus::Ok)
        return 0;
    SharedBitStream stream;
    tolva::model::WriteModFile(mod, false, stream);
    ModConfigResource again;
    if (tolva::model::ParseModFile(stream.GetBytes(), path, again) != tolva::model::ModFileStatus::Ok)
        std::abort();
    return 0;
}
