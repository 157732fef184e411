// libFuzzer target: any bytes through the mod file reader. A file that reads must write,
// and what is written must read again and write the very same bytes: whatever the writer
// puts down, the reader takes back whole.
#include "model/ModFile.h"
#include "model/SharedBitStream.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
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
    SharedBitStream first;
    tolva::model::WriteModFile(mod, false, first);
    ModConfigResource again;
    std::string problem;
    if (tolva::model::ParseModFile(first.GetBytes(), path, again, &problem) != tolva::model::ModFileStatus::Ok) {
        std::fprintf(stderr, "a written mod file does not read: %s\n", problem.c_str());
        std::abort();
    }
    SharedBitStream second;
    tolva::model::WriteModFile(again, false, second);
    const auto a = first.GetBytes(), b = second.GetBytes();
    if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin())) {
        std::fprintf(stderr, "a written mod file, read and written again, gives other bytes (%zu, %zu)\n",
                     a.size(), b.size());
        std::abort();
    }
    return 0;
}
