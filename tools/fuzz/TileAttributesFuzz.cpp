// libFuzzer target: any bytes as a tileset's tile types (.qva), read for a tileset of some
// columns and rows (the first three bytes: columns, then rows as 16 bits; the rest is the
// file) and written again as the tileset editor writes them. The file written holds 16
// bytes a row of tiles: the row's attributes in its first columns (those the picture has,
// 16 at most) and zeros after them; what the reader took from the file is what is written,
// and the written file reads to the same attributes.
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace tolva::tools;
using namespace tolva::model;

// The tile types of a tileset of the largest picture (16,384 dots high: 1,024 rows of 16).
TOLVA_FUZZ_MAX_LEN(3 + 1024 * 16 + 64)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Pictures wider than 16 tiles keep the types of their first 16 columns only.
    const int columns = 1 + data[0] % 24;
    const int rows = 1 + (data[1] | data[2] << 8) % 1024;
    const std::span<const uint8_t> file(data + 3, size - 3);
    constexpr int kRow = TolvaTileset::kMaxColumns;
    const int used = std::min(columns, kRow);

    std::vector<uint8_t> attributes;
    const size_t read = tolva::model::DecodeTileAttributes(file, columns, rows, attributes);
    if (attributes.size() != size_t(columns) * size_t(rows))
        fuzz::fail("the attributes are not one a tile");
    if (read != std::min(file.size(), size_t(rows) * kRow))
        fuzz::fail("the reader used another count of the file's bytes");
    const std::vector<uint8_t> written = tolva::model::EncodeTileAttributes(attributes, columns, rows);
    if (written.size() != size_t(rows) * kRow)
        fuzz::fail("the written file is not 16 bytes a row of tiles");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kRow; ++c) {
            const size_t at = size_t(r) * kRow + size_t(c);
            const uint8_t expected = c < used && at < file.size() ? file[at] : 0;
            if (written[at] != expected)
                fuzz::fail("the written file holds another byte than the one read, or no zero past the columns");
            if (c < used && attributes[size_t(r) * size_t(columns) + size_t(c)] != expected)
                fuzz::fail("a tile's attribute is not the byte of its row and column");
        }
    std::vector<uint8_t> again;
    if (tolva::model::DecodeTileAttributes(written, columns, rows, again) != written.size() || again != attributes)
        fuzz::fail("the written file reads to other attributes");
    return 0;
}
