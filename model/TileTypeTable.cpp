#include "model/TileTypeTable.h"

#include "model/EditorSettings.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <vector>

using namespace tolva;

namespace tolva::model {

TileTypeTable g_TileTypeTable{};

namespace {
constexpr const char* kTileTypesFile = "TE_Tiles.ini";

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}
} // namespace

bool LoadTileTypes()
{
    std::string folder = g_StartDirectory.empty() ? fs::currentFolder() : g_StartDirectory;
    return LoadTileTypes(fs::join(folder, kTileTypesFile));
}

bool LoadTileTypes(const std::string& path)
{
    auto content = fs::readTextFile(fs::resolveCaseInsensitive(path), fs::FileKind::Table);
    if (!content) {
        console::printf("ERROR: LoadTileTypes() - Could not open \"%s\"; no tile will be drawn\r\n", path.c_str());
        return false;
    }
    // Only the heading and the 256 tile types are read: the lines after them are not kept
    // (a file of a few million empty lines would otherwise hold a view of each), only
    // whether any of them has text. Blank lines at the end are no attributes.
    constexpr size_t kLinesRead = 257;
    std::vector<std::string_view> lines;
    size_t lineCount = 0, lastWithText = 0;
    std::string_view all = *content;
    while (!all.empty()) {
        size_t nl = all.find('\n');
        const std::string_view line = all.substr(0, nl);
        if (lines.size() < kLinesRead)
            lines.push_back(line);
        ++lineCount;
        if (!text::trim(line).empty())
            lastWithText = lineCount;
        all = nl == std::string_view::npos ? std::string_view{} : all.substr(nl + 1);
    }
    lines.resize(std::min(lines.size(), lastWithText));

    // Parsed into a temporary: a malformed line leaves the table as it was.
    TileTypeTable table{};
    constexpr size_t kFields = 15;   // number, word, eight numbers, five row flags
    for (size_t k = 0; k < 256 && k + 1 < lines.size(); ++k) {
        const std::vector<std::string_view> f = words(lines[k + 1]);
        bool ok = f.size() >= kFields && text::parseInt(f[0]).has_value();
        for (size_t i = 2; ok && i < kFields; ++i)
            ok = text::parseInt(f[i]).has_value();
        if (!ok) {
            console::printf("ERROR: LoadTileTypes() - \"%s\" line %zu (tile type %zu) is malformed; "
                            "the tile types were not loaded\r\n",
                            path.c_str(), k + 2, k);
            return false;
        }
        for (int row = 0; row < 5; ++row)
            table[row][k] = *text::parseInt(f[10 + row]) != 0;
    }
    g_TileTypeTable = table;
    return true;
}

} // namespace tolva::model
