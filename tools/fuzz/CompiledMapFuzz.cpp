// libFuzzer target: any bytes through the compiled map reader. A map that reads must save
// and read again.
#include "model/CompiledMapResource.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

// A compiled map's grid runs far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    CompiledMapResource map;
    if (!map.LoadFromBytes({data, size}, false, "fuzz.qvcm"))
        return 0;
    std::vector<uint8_t> saved = map.SaveToBytes();
    if (saved.empty())
        return 0;
    CompiledMapResource again;
    if (!again.LoadFromBytes(saved, false, "fuzz.qvcm"))
        std::abort();
    return 0;
}
