// libFuzzer target: any bytes through the entity property file (.qvpr) decoder. Rows that
// decode must encode and decode again to the same rows.
#include "model/MapFileFormats.h"
#include "model/SharedBitStream.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tolva::model;

namespace {
struct Row {
    uint32_t entity;
    std::string name, value;
    bool operator==(const Row&) const = default;
};
bool decode(SharedBitStream& in, std::vector<Row>& rows)
{
    uint32_t announced = 0;
    return mapfile::decodeQvpr(in, announced, [&](const EntityProperty& p) {
               rows.push_back({static_cast<uint32_t>(p.entity), p.name, p.value});
           }) == mapfile::QvprStatus::Ok;
}
} // namespace

// A map's property rows run far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SharedBitStream in;
    in.LoadFromMemory(data, size);
    in.SetCursor(0);
    std::vector<Row> rows;
    if (!decode(in, rows))
        return 0;
    std::vector<mapfile::PropertyRow> out;
    for (const Row& r : rows)
        out.push_back({r.entity, r.name, r.value});
    SharedBitStream written;
    mapfile::encodeQvpr(written, out);
    // A save keeps at most 254 characters of each text.
    for (Row& r : rows)
        for (std::string* text : {&r.name, &r.value})
            *text = text->substr(0, size_t(mapfile::kTextMax - 1));
    written.SetCursor(0);
    std::vector<Row> again;
    if (!decode(written, again) || again != rows)
        std::abort();
    return 0;
}
