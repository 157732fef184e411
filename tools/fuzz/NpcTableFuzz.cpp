// libFuzzer target: any bytes as an NPC table file (npc.tbl). The rows of a table that reads
// must save and read again to the same rows.
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace tolva::tools;
using namespace tolva::model;

// A full table of 500 rows is 21,009 bytes.
TOLVA_FUZZ_MAX_LEN(64u << 10)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    static const ModConfigResource mod;
    std::string path = fuzz::scratchFile(data, size, ".tbl");
    static NpcNameTable table(mod), reread(mod);
    if (!table.LoadNpcTable("\x01" + path, mod))
        return 0;
    // The rows read, written again (all 500 would make every run slow).
    std::vector<uint8_t> saved = tolva::model::WriteNpcTblFile(table.rows.data(), table.tblCount);
    std::string again = fuzz::scratchFile(saved.data(), saved.size(), ".tbl");
    if (!reread.LoadNpcTable("\x01" + again, mod))
        std::abort();
    if (reread.tblCount != table.tblCount || !std::equal(table.rows.begin(), table.rows.begin() + table.tblCount,
                                                           reread.rows.begin()))
        std::abort();
    return 0;
}
