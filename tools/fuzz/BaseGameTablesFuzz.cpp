// libFuzzer target: any bytes through the three base game table readers. Every row must
// come from inside the file, and no name may be longer than its field.
#include "model/BaseGameTables.h"

#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

using namespace tolva::model;

// A whole stage.tbl is 25,190 bytes and a whole mrmap.bin 12,764.
TOLVA_FUZZ_MAX_LEN(64u << 10)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    auto check = [](bool ok) {
        if (!ok)
            std::abort();
    };
    const std::vector<StageTableRow> stage = ParseStageTable(bytes);
    check(stage.size() * kStageTblRowSize <= size);
    for (const StageTableRow& r : stage)
        check(r.tileset.size() <= 32 && r.caption.size() <= 32 && r.offset + kStageTblRowSize <= size);
    uint32_t declared = 0;
    const std::vector<StageTableRow> mrmap = ParseMrmapBin(bytes, &declared);
    check(mrmap.size() <= declared && (mrmap.empty() || 4 + mrmap.size() * kMrmapRowSize <= size));
    for (const StageTableRow& r : mrmap)
        check(r.file.size() <= 16 && r.caption.size() <= 34 && StageBackgroundName(r).size() <= 16);
    const std::vector<std::string> music = ParseMusicTable(bytes);
    check(music.size() == size / kMusicTblRowSize);
    for (const std::string& name : music)
        check(name.size() <= kMusicTblRowSize);
    return 0;
}
