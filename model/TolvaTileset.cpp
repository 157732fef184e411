/*
 * Loads a tileset picture from the mod's Stage folder together with its .qva attribute bytes, and
 * converts between the file's fixed 16-column rows and the picture's own column count. It saves
 * both back, draws single tiles and their attribute icons, and resizes the tileset to a new tile
 * count. Load records the name and mod folder that SaveAttributes later writes under; without a
 * recorded folder a save is refused. A static count of live tilesets lets the first one load the
 * shared icon sheets.
 */
#include "model/TolvaTileset.h"

#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/TileTypeTable.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace tolva;

namespace tolva::model {

TolvaBitMap g_TileTypeIcons;
TolvaBitMap g_NetGridIcons;
const char* const g_TileTypeIconsFile = "TE_Tiles.png";
const char* const g_NetGridIconsFile = "TE_NetGrid.png";

// Builds rows * 16 zero bytes and copies the picture's columns (clamped to 16) from source index r
// * columns + c. Source bytes that are missing stay 0; for example, with 10 columns the byte for
// row 1, column 3 (source 13) lands at 19.
std::vector<uint8_t> EncodeTileAttributes(std::span<const uint8_t> attributes, int columns, int rows)
{
    constexpr int kRow = TolvaTileset::kMaxColumns;
    std::vector<uint8_t> out(size_t(std::max(rows, 0)) * kRow, 0);
    const int used = std::clamp(columns, 0, kRow);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < used; ++c) {
            size_t at = size_t(r) * columns + c;
            if (at < attributes.size())
                out[size_t(r) * kRow + c] = attributes[at];
        }
    return out;
}

// Walks the file in 16-byte rows and stops at its end. Every byte passed is counted, including
// skipped columns. With 10 columns, 2 rows and a 20-byte file, bytes 0 to 9 fill row 0, bytes 10
// to 15 are counted but skipped, bytes 16 to 19 fill row 1 columns 0 to 3, the rest of row 1 stays
// 0, and the result is 20.
size_t DecodeTileAttributes(std::span<const uint8_t> file, int columns, int rows,
                            std::vector<uint8_t>& attributes)
{
    constexpr int kRow = TolvaTileset::kMaxColumns;
    attributes.assign(size_t(std::max(columns, 0)) * std::max(rows, 0), 0);
    const int used = std::clamp(columns, 0, kRow);
    size_t read = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kRow; ++c) {
            size_t at = size_t(r) * kRow + c;
            if (at >= file.size())
                return read;
            ++read;
            if (c < used)
                attributes[size_t(r) * columns + c] = file[at];
        }
    return read;
}

// Number of tilesets alive; the icon sheets are loaded each time it rises from 0.
int TolvaTileset::s_liveCount = 0;

namespace {
// The built-in sheet is marked as having alpha; a sheet loaded from its file is left as Load made
// it.
void loadIconSheet(TolvaBitMap& sheet, const char* file, const char* builtIn)
{
    if (sheet.Load(file))
        return;
    auto bytes = CreateResourceStream(builtIn, "PNG");
    if (bytes && sheet.LoadFromStream(*bytes))
        sheet.SetHasAlphaChannel(true);
}

std::string stagePath(const std::string& folder, const std::string& file)
{
    return fs::join(fs::join(folder, "Stage"), file);
}
}   // namespace

TolvaTileset::TolvaTileset()
{
    if (s_liveCount == 0) {
        // Each from its file in the current folder, else the built-in PNG resources 6 and 7.
        loadIconSheet(g_TileTypeIcons, g_TileTypeIconsFile, "6");
        loadIconSheet(g_NetGridIcons, g_NetGridIconsFile, "7");
    }
    ++s_liveCount;
}

TolvaTileset::~TolvaTileset() { --s_liveCount; }

int TolvaTileset::Columns() const { return picture.GetWidth() / kTileSize; }

// With 10 columns, stored 35 (row 2, column 3) gives 35 - 2 * 6 = 23, and StoredFromIndex turns 23
// back into 23 + 2 * 6 = 35.
int TolvaTileset::IndexFromStored(int stored, int columns)
{
    if (columns <= 0)
        return 0;
    return stored - (stored / kMaxColumns) * (kMaxColumns - columns);
}

int TolvaTileset::StoredFromIndex(int index, int columns)
{
    if (columns <= 0)
        return 0;
    return index + (index / columns) * (kMaxColumns - columns);
}

// Checks both the vector's size and tileCount, since either bounds the valid indexes.
uint8_t TolvaTileset::Attribute(int index) const
{
    if (index < 0 || size_t(index) >= attributes.size() || index >= tileCount)
        return 0;
    return attributes[size_t(index)];
}

bool TolvaTileset::Load(const std::string& modFolder, const std::string& tilesetName)
{
    return Load(modFolder, tilesetName, nullptr, nullptr);
}

bool TolvaTileset::Load(const std::string& modFolder, const std::string& tilesetName, PictureBudget* budget,
                        std::string* refusal)
{
    // Cleared before any check, so a failed load leaves no stale attributes; the name and folder
    // are taken even when loading fails.
    attributes.clear();
    tileCount = 0;
    name = tilesetName;
    folder = modFolder;
    if (!fs::isSafeName(tilesetName)) {
        picture = TolvaBitMap();
        return false;
    }
    const std::string png = fs::resolveCaseInsensitive(stagePath(modFolder, "Prt" + tilesetName + ".png"));
    if (!(budget ? picture.Load(png, *budget, refusal) : picture.Load(png)))
        return false;
    const int columns = Columns(), rows = picture.GetHeight() / kTileSize;
    // A picture narrower or lower than one tile holds no tile: a failed tileset load.
    if (columns <= 0 || rows <= 0) {
        // The pixels are dropped but the path is kept, so the file it came from stays named.
        const std::string file = picture.path;
        picture = TolvaBitMap();
        picture.path = file;
        return false;
    }
    tileCount = columns * rows;
    attributes.assign(size_t(tileCount), 0);

    const std::string qva = stagePath(modFolder, tilesetName + ".qva");
    auto bytes = fs::readFile(fs::resolveCaseInsensitive(qva), fs::FileKind::TileTypes);
    if (!bytes)
        return false;
    // The file is expected to hold 16 bytes per tile row whatever the width; a mismatch only warns
    // and decoding still runs.
    const size_t expected = size_t(rows) * kMaxColumns;
    if (bytes->size() != expected)
        console::printf("WARNING: TolvaTileset::Load() - \"%s\" holds %zu bytes for %zu tile attribute bytes\r\n",
                        qva.c_str(), bytes->size(), expected);
    tolva::model::DecodeTileAttributes(*bytes, columns, rows, attributes);
    return true;
}

bool TolvaTileset::Save() { return SaveAttributes(name); }

bool TolvaTileset::SaveAttributes(const std::string& newName)
{
    m_saveFailure.clear();
    // An empty folder means no Load has set one.
    if (!fs::isSafeName(newName) || folder.empty()) {
        m_saveFailure = folder.empty() ? "The tileset was loaded from no mod folder."
                                       : "\"" + newName + "\" is not a valid tileset name.";
        return false;
    }
    // The new name is taken before any write, so it stays even if a write then fails.
    name = newName;
    // Each failure names the file that was not written.
    const auto failed = [this](const std::string& file) {
        m_saveFailure = "\"" + file + "\" " + fs::writeProblemText(file, g_Options.clearReadOnly) + ".";
        return false;
    };
    // The picture is written first; when it fails, the .qva is not touched.
    if (!picture.SaveToLoadedPath())
        return failed(picture.path);
    const int columns = Columns(), rows = picture.GetHeight() / kTileSize;
    std::vector<uint8_t> bytes = tolva::model::EncodeTileAttributes(attributes, columns, rows);
    const std::string qva = stagePath(folder, name + ".qva");
    // failed runs only when the replacement fails; it sets the message and yields false.
    return fs::replaceFileAtomically(qva, bytes, g_Options.clearReadOnly) || failed(qva);
}

void TolvaTileset::DrawTile(int index, int x, int y, gfx::Bitmap& dc, bool transparent)
{
    const int columns = Columns();
    if (columns <= 0 || index < 0 || index >= tileCount)
        return;
    // With 10 columns, index 23 is cut from (48, 32) in the picture.
    picture.Draw((index % columns) * kTileSize, (index / columns) * kTileSize, kTileSize, kTileSize, dc, x, y,
                 transparent);
}

void TolvaTileset::DrawTileType(int index, int x, int y, gfx::Bitmap& dc, bool transparent)
{
    if (index < 0 || index >= tileCount)
        return;
    const int a = Attribute(index);
    // Attribute 33, for example, is drawn from the icon at (16, 32).
    g_TileTypeIcons.Draw((a % 16) * kTileSize, (a / 16) * kTileSize, kTileSize, kTileSize, dc, x, y,
                         transparent);
}

namespace {
// The tile count rounded up to whole rows of the columns, and the picture height of those
// rows; a height of 0 for a count refused.
std::pair<int64_t, int64_t> tileRowsFor(int count, int columns)
{
    if (count <= 0 || columns <= 0)
        return {0, 0};
    // With a count of 25 and 10 columns: rounded 30 and height 3 * 16 = 48.
    const int64_t rounded = (int64_t(count) + columns - 1) / columns * columns;
    // Whole tile rows, so that the picture holds exactly the tiles counted (for a width
    // that is a multiple of 16 this is count * 256 / width).
    const int64_t height = rounded / columns * TolvaTileset::kTileSize;
    if (height <= 0 || height > gfx::kMaxSide)
        return {0, 0};
    return {rounded, height};
}
}   // namespace

std::string TolvaTileset::ResizeRefusal(int count) const
{
    // Counts refused by tileRowsFor, and a picture that holds nothing, give no text.
    const auto [rounded, height] = tileRowsFor(count, Columns());
    if (height <= 0 || picture.IsNull())
        return {};
    return picture.ResizeRefusal(picture.GetWidth(), int(height));
}

bool TolvaTileset::Resize(int count, std::string* refusal)
{
    if (picture.IsNull())
        return false;
    const auto [rounded, height] = tileRowsFor(count, Columns());
    if (height <= 0)
        return false;
    // The canvas changes first; the attributes and the count change only after it succeeds, so a
    // refusal leaves the tileset as it was.
    if (!picture.ResizeCanvas(picture.GetWidth(), int(height), refusal))
        return false;
    // Growing zeroes the new attributes; shrinking drops those past the rounded count.
    attributes.resize(size_t(rounded), 0);
    tileCount = int32_t(rounded);
    return true;
}

}   // namespace tolva::model
