// libFuzzer target: any bytes through the compiled map reader. A map that reads must save
// and read again, and from the second save on a save read and saved again gives the same
// bytes (the first save's checksum is taken before the file's ranges clamp the values).
#include "model/CompiledMapResource.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A compiled map's grid runs far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

namespace {
std::vector<uint8_t> saveAndReload(const std::vector<uint8_t>& bytes, int round)
{
    CompiledMapResource map;
    if (!map.LoadFromBytes(bytes, false, "fuzz.qvcm")) {
        std::fprintf(stderr, "save %d of a compiled map does not read\n", round);
        std::abort();
    }
    std::vector<uint8_t> saved = map.SaveToBytes();
    if (saved.empty()) {
        std::fprintf(stderr, "a compiled map read from save %d cannot be saved\n", round);
        std::abort();
    }
    return saved;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    CompiledMapResource map;
    if (!map.LoadFromBytes({data, size}, false, "fuzz.qvcm"))
        return 0;
    std::vector<uint8_t> first = map.SaveToBytes();
    if (first.empty())
        return 0;
    std::vector<uint8_t> second = saveAndReload(first, 1);
    std::vector<uint8_t> third = saveAndReload(second, 2);
    if (second != third) {
        const auto at = std::mismatch(second.begin(), second.end(), third.begin(), third.end());
        std::fprintf(stderr, "the second and third saves differ (%zu, %zu bytes; first difference at %zu)\n",
                     second.size(), third.size(), size_t(at.first - second.begin()));
        std::abort();
    }
    return 0;
}
