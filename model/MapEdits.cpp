// Whole-map edits: resizing, shifting and mirroring.
#include "model/TolvaMap.h"

#include "platform/console.h"

#include <algorithm>

using namespace tolva;

namespace tolva::model {

namespace {
// A true modulo in 64 bits: any shift, however large or negative, lands inside 0..n-1.
int64_t wrapInto(int64_t v, int64_t n)
{
    // In C++, % keeps the sign of v, so -1 % 5 is -1, and adding n gives 4; n must be positive,
    // which the callers check.
    const int64_t r = v % n;
    return r < 0 ? r + n : r;
}
} // namespace

bool TolvaMap::resize(int newWidth, int newHeight)
{
    // A size that sizeFits refuses leaves the map unchanged.
    if (!sizeFits(newWidth, newHeight)) {
        console::printf("ERROR: TolvaMap::resize() - A map of %d x %d tiles cannot be made\r\n", newWidth, newHeight);
        return false;
    }
    const size_t cells = size_t(newWidth) * size_t(newHeight);
    std::vector<uint16_t> tiles(cells, 0), zoneCells(cells, 0);
    // Old cells are copied only when both layers match the recorded width × height; otherwise the
    // map comes back all zeros at the new size.
    const bool haveOld = tileLayer.size() == size_t(width) * size_t(height) && zoneLayer.size() == tileLayer.size();
    if (haveOld) {
        // The top-left overlap is kept: resizing 10 × 8 to 6 × 10 keeps 6 columns of all 8 rows,
        // and every new cell is 0.
        const int keepW = std::min(width, newWidth), keepH = std::min(height, newHeight);
        for (int y = 0; y < keepH; ++y) {
            const size_t from = size_t(y) * size_t(width), to = size_t(y) * size_t(newWidth);
            // Source and target offsets use each layer's own row width, because rows change
            // length.
            std::copy_n(tileLayer.begin() + from, keepW, tiles.begin() + to);
            std::copy_n(zoneLayer.begin() + from, keepW, zoneCells.begin() + to);
        }
    }
    tileLayer = std::move(tiles);
    zoneLayer = std::move(zoneCells);
    width = newWidth;
    height = newHeight;
    return true;
}

void TolvaMap::shift(int dx, int dy, bool wrap)
{
    const int64_t w = width, h = height;
    // Both layer sizes are checked against width × height so every index below stays in range; a
    // map that does not match is left as it is.
    if (w <= 0 || h <= 0 || tileLayer.size() != size_t(w * h) || zoneLayer.size() != tileLayer.size())
        return;
    std::vector<uint16_t> tiles(tileLayer.size(), 0), zoneCells(zoneLayer.size(), 0);
    for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
            const int64_t nx = x + dx, ny = y + dy;
            if (!wrap && (nx < 0 || nx >= w || ny < 0 || ny >= h))
                continue;   // dropped; the place it would wrap to stays 0
            // With wrap, x = 9 shifted by 3 on a width of 10 lands at column 2.
            const size_t to = size_t(wrapInto(nx, w) + wrapInto(ny, h) * w);
            const size_t from = size_t(x + y * w);
            tiles[to] = tileLayer[from];
            zoneCells[to] = zoneLayer[from];
        }
    }
    tileLayer = std::move(tiles);
    zoneLayer = std::move(zoneCells);
    // Entities are never dropped: without wrap they are clamped to the nearest edge, so x = 2
    // shifted by -5 ends at 0.
    for (MapEntity& e : entities) {
        const int64_t nx = int64_t(e.x) + dx, ny = int64_t(e.y) + dy;
        e.x = uint16_t(wrap ? wrapInto(nx, w) : std::clamp<int64_t>(nx, 0, w - 1));
        e.y = uint16_t(wrap ? wrapInto(ny, h) : std::clamp<int64_t>(ny, 0, h - 1));
    }
}

void TolvaMap::mirror(int center, bool withEntities)
{
    // -1 picks the middle column: a width of 11 gives 5.
    if (center == -1)
        center = width / 2;
    // The centre needs at least one column on each side, so for a width of 11 it may be 1..9.
    if (center < 1 || center > width - 2) {
        console::printf("mirror failed: invalid center point %d\r\n", center);
        return;
    }
    if (tileLayer.size() != size_t(width) * size_t(height) || zoneLayer.size() != tileLayer.size())
        return;

    if (withEntities) {
        // From the last index down, entities right of the centre are deleted; those on the centre
        // column stay.
        for (int i = entityCount - 1; i >= 0; --i)
            if (entities[size_t(i)].x > center)
                deleteEntity(i);
        // Each entity left of the centre gets its mirror image; an image that would fall
        // beyond the right edge is left out, as the tiles there are.
        const size_t kept = entities.size();
        // kept is fixed before the loop, so the loop stops at the entities present before any
        // appendEntity call.
        for (size_t i = 0; i < kept; ++i) {
            MapEntity copy = entities[i];
            // An entity on the centre column gets no image and is kept once.
            if (copy.x >= center)
                continue;
            // This reflects about the centre column: with a centre of 5, x = 2 maps to 8.
            const int mirrored = 2 * center - copy.x;
            if (mirrored >= width)
                continue;
            copy.x = uint16_t(mirrored);
            appendEntity(copy);
        }
    }

    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int c = 0; c < center; ++c) {
            // Column c is copied to 2·center − c; with a width of 12 and a centre of 5, columns
            // 6..10 are overwritten and column 11 stays as it was.
            const int target = 2 * center - c;
            if (target >= width)
                continue;
            // Every target lies right of the centre and every source left of it, so no read sees a
            // column written earlier in the same pass.
            tileLayer[row + size_t(target)] = tileLayer[row + size_t(c)];
            zoneLayer[row + size_t(target)] = zoneLayer[row + size_t(c)];
        }
    }
}

} // namespace tolva::model
