// libFuzzer target: any bytes as an NPC table file (npc.tbl). A table that reads must save
// and read again to the same rows.
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    static const ModConfigResource mod;
    std::string path = fuzz::scratchFile(data, size, ".tbl");
    NpcNameTable table(mod);
    if (!table.LoadNpcTable("\x01" + path, mod))
        return 0;
    std::vector<uint8_t> saved = WriteNpcTblFile(table.rows.data(), kNpcTblRows);
    std::string again = fuzz::scratchFile(saved.data(), saved.size(), ".tbl");
    NpcNameTable reread(mod);
    if (!reread.LoadNpcTable("\x01" + again, mod))
        std::abort();
    if (reread.rows != table.rows)
        std::abort();
    return 0;
}
