/*
 * Keeps each map layer as a grid of square block pictures of S dots, drawn when first needed and
 * evicted oldest first once the budget is exceeded, and composes them into a view through per-axis
 * mappings from view dot to map dot. compose blends one layer in a chosen LayerBlend mode.
 * composeKeyedStack lays several keyed layers bottom first, either straight from cached tile dots
 * and background dots through layCells when the scale is one to one, or from stack blocks
 * otherwise. recreate follows a size change, rebuild follows a content change and releaseAll frees
 * every picture. A clock stamps each block use, so the blocks of the compose under way survive
 * eviction.
 */
#include "mapedit/MapLayerStore.h"

#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"
#include "platform/gfx_detail.h"

#include <algorithm>
#include <cstring>

using namespace tolva;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
constexpr int S = MapLayerStore::kBlockSide;
constexpr int T = TolvaMap::kTileSize;
// A dot shows when any of its colour bytes is nonzero; the alpha byte is ignored, so black of any
// alpha is the key colour throughout this file.
constexpr uint32_t kRgb = 0x00FFFFFF;
// Backgrounds up to this many dots are kept keyed for the stack (4 MB); larger ones are
// drawn for each block as before.
constexpr int64_t kMaxKeptBackground = int64_t(1) << 20;

// The platform blend's own per-byte arithmetic, so the stacks match its pixels exactly.
using tolva::gfx::detail::addBytesSat;
using tolva::gfx::detail::mulBytes;

// Keyed replaces dots whose source colour is not black. PerPixelAlpha skips all-zero dots, scales
// the source by opacity o, and adds the destination scaled by 255 minus the source alpha. Flat
// mixes o parts source with 255 - o parts destination; for example, o 128 keeps 127 parts of what
// was there.
void mergeRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n, LayerBlend mode, uint32_t o)
{
    switch (mode) {
    case LayerBlend::Keyed:
        for (int x = 0; x < n; ++x) {
            const uint32_t p = s[x];
            d[x] = (p & kRgb) ? p : d[x];
        }
        break;
    case LayerBlend::PerPixelAlpha:
        for (int x = 0; x < n; ++x) {
            uint32_t sp = s[x];
            if (sp == 0)
                continue;
            if (o != 255)
                sp = mulBytes(sp, o);
            const uint32_t a = sp >> 24;
            d[x] = a == 255 ? sp : addBytesSat(sp, mulBytes(d[x], 255 - a));
        }
        break;
    case LayerBlend::Flat: {
        const uint32_t keep = 255 - o;
        for (int x = 0; x < n; ++x)
            d[x] = addBytesSat(mulBytes(s[x], o), mulBytes(d[x], keep));
        break;
    }
    }
}
} // namespace

// View dot d maps to map dot first + d * extent / viewExtent in integer division. For example,
// first 100, extent 50 and viewExtent 100 give 100, 100, 101, 101, which is a zoom of two. The
// list stops at the first dot outside the map, so it may be shorter than the view, and it is empty
// when extent, viewExtent or viewLength is not positive.
AxisMapping AxisMapping::make(int first, int extent, int viewExtent, int viewLength, int mapLength)
{
    AxisMapping m;
    if (extent <= 0 || viewExtent <= 0 || viewLength <= 0)
        return m;
    const int64_t n = std::min<int64_t>(viewExtent, viewLength);
    m.src.reserve(size_t(n));
    for (int64_t d = 0; d < n; ++d) {
        const int64_t s = first + d * extent / viewExtent;
        if (s < 0 || s >= mapLength)
            break;
        m.src.push_back(int(s));
    }
    return m;
}

MapLayerStore::MapLayerStore(TolvaMap& map) : m_map(map) {}
MapLayerStore::~MapLayerStore() = default;

void MapLayerStore::recreate()
{
    // A map that is empty or too large gets a zero-sized grid, so nothing is drawn for it.
    const bool cells = m_map.width > 0 && m_map.height > 0 && TolvaMap::sizeFits(m_map.width, m_map.height);
    m_w = cells ? m_map.width * T : 0;
    m_h = cells ? m_map.height * T : 0;
    // Rounded up, so a partial last block column or row still gets a slot; edge blocks are later
    // allocated at their smaller size.
    m_cols = (m_w + S - 1) / S;
    m_rows = (m_h + S - 1) / S;
    for (auto& layer : m_blocks) {
        layer.clear();
        // Frees the old grid's capacity before sizing it to the new one; every slot starts without
        // a picture.
        layer.shrink_to_fit();
        layer.resize(size_t(m_cols) * size_t(m_rows));
    }
    m_resident = 0;
    // Cleared so that the next followView compares against nothing and trims the new grid.
    m_followed = {};
    dropLayerDots();
}

// Keeps the grid but drops every picture, handing full-size ones to the spare list, so that the
// next ensure redraws each block from the map.
void MapLayerStore::rebuild()
{
    for (auto& layer : m_blocks)
        for (Block& b : layer)
            drop(b);
    m_resident = 0;
    dropLayerDots();
}

// Unlike rebuild, pictures are discarded without keeping spares, and the scratch and tile pictures
// go too; m_resident is reset directly because drop is not called.
void MapLayerStore::releaseAll()
{
    for (auto& layer : m_blocks)
        for (Block& b : layer)
            b.picture.reset();
    m_spare.clear();
    for (auto& p : m_scratchBlock)
        p = {};
    for (auto& p : m_scratchCell)
        p = {};
    m_resident = 0;
    dropLayerDots();
    m_tileScratch = {};
}

// Only full S by S pictures are kept as spares, since edge blocks are smaller, and only up to
// kSpareBlocks of them; the resident count falls for every picture dropped.
void MapLayerStore::drop(Block& b)
{
    if (!b.picture)
        return;
    if (b.picture->width() == S && b.picture->height() == S && m_spare.size() < kSpareBlocks)
        m_spare.push_back(std::move(b.picture));
    b.picture.reset();
    --m_resident;
}

// Each slot has one cell-sized and one block-sized picture, so each layer of a stack has scratch
// of its own. Only the requested w by h corner is cleared, because callers read no more than that.
gfx::Bitmap& MapLayerStore::scratch(int slot, int w, int h)
{
    const bool cell = w <= T && h <= T;
    gfx::Bitmap& p = cell ? m_scratchCell[size_t(slot)] : m_scratchBlock[size_t(slot)];
    if (p.isNull())
        p = gfx::Bitmap(cell ? T : S, cell ? T : S, 32);
    for (int y = 0; y < h; ++y)
        std::fill_n(p.row32(y), w, 0u);
    return p;
}

// Drops blocks far from the view. The kept area is the visible block rectangle widened by half its
// size plus one on each side: visible columns 3 to 6 give a margin of (3 + 2) / 2 = 2, so columns
// 1 to 8 stay. Nothing happens while following is held or when the rectangle has not changed.
void MapLayerStore::followView(const AxisMapping& xs, const AxisMapping& ys)
{
    if (xs.src.empty() || ys.src.empty() || m_cols == 0 || m_rows == 0 || m_followHeld)
        return;
    const BlockRect r{xs.src.front() / S, ys.src.front() / S, xs.src.back() / S, ys.src.back() / S};
    if (r == m_followed)
        return;
    m_followed = r;
    if (m_resident == 0)
        return;
    const int mx = (r.bx1 - r.bx0 + 2) / 2, my = (r.by1 - r.by0 + 2) / 2;
    for (auto& layer : m_blocks)
        for (size_t i = 0; i < layer.size(); ++i) {
            if (!layer[i].picture)
                continue;
            const int bx = int(i % size_t(m_cols)), by = int(i / size_t(m_cols));
            if (bx < r.bx0 - mx || bx > r.bx1 + mx || by < r.by0 - my || by > r.by1 + my)
                drop(layer[i]);
        }
}

void MapLayerStore::dropLayerDots()
{
    m_tiles = {};
    m_background = {};
}

// A picture is identified by its image cache key and its drawing properties; a difference in any
// field makes the tile or background cache start again.
MapLayerStore::PictureLook MapLayerStore::lookOf(const TolvaBitMap& p, int tiles)
{
    return {p.bitmap().image().cacheKey(), p.GetBPP(), p.GetTransparentColor(), p.GetWidth(), p.GetHeight(), tiles,
            p.HasAlphaChannel()};
}

bool MapLayerStore::tilesReady()
{
    const TolvaTileset& set = m_map.tileset;
    const PictureLook look = lookOf(set.picture, set.tileCount);
    if (m_tiles.valid && m_tiles.look == look)
        return true;
    // More than 65536 tiles is refused, and the caller then falls back to drawing blocks. The
    // cache is filled lazily: every tile starts as not drawn.
    const int64_t count = std::max(set.tileCount, 0);
    if (count > (int64_t(1) << 16))
        return false;
    m_tiles.look = look;
    m_tiles.valid = true;
    m_tiles.kinds.assign(size_t(count), kTileNotDrawn);
    m_tiles.dots.assign(size_t(count) * T * T, 0u);
    return true;
}

// An index outside the cache reads as an empty tile with no dots.
const uint32_t* MapLayerStore::tileDots(int index, uint8_t& kind)
{
    if (index < 0 || size_t(index) >= m_tiles.kinds.size()) {
        kind = kTileEmpty;
        return nullptr;
    }
    uint8_t& k = m_tiles.kinds[size_t(index)];
    uint32_t* dots = m_tiles.dots.data() + size_t(index) * T * T;
    // On first use the tile is drawn once and classified: opaque if every dot shows, partial if
    // some do, empty if none. Empty tiles return null so the caller lays only the background.
    if (k == kTileNotDrawn) {
        // Drawn by the tile layer's own renderer, over transparent black as in its picture.
        if (m_tileScratch.isNull())
            m_tileScratch = gfx::Bitmap(T, T, 32);
        for (int y = 0; y < T; ++y)
            std::fill_n(m_tileScratch.row32(y), T, 0u);
        m_map.tileset.DrawTile(index, 0, 0, m_tileScratch, true);
        bool any = false, all = true;
        for (int y = 0; y < T; ++y) {
            const uint32_t* r = m_tileScratch.row32(y);
            for (int x = 0; x < T; ++x) {
                const bool shows = (r[x] & kRgb) != 0;
                any = any || shows;
                all = all && shows;
                dots[y * T + x] = r[x];
            }
        }
        k = all ? kTileOpaque : any ? kTilePartial : kTileEmpty;
    }
    kind = k;
    return k == kTileEmpty ? nullptr : dots;
}

bool MapLayerStore::backgroundReady()
{
    const TolvaBitMap& bk = m_map.background;
    const PictureLook look = lookOf(bk, 0);
    if (m_background.valid && m_background.look == look)
        return true;
    const int bw = bk.GetWidth(), bh = bk.GetHeight();
    // Only backgrounds of at most kMaxKeptBackground dots are kept; a larger or empty one returns
    // false, and the stack is then drawn through blocks.
    if (bw <= 0 || bh <= 0 || int64_t(bw) * bh > kMaxKeptBackground)
        return false;
    gfx::Bitmap drawn(bw, bh, 32);
    if (drawn.isNull())
        return false;
    bk.DrawGeneral(drawn, 0, 0, bw, bh, 0, 0, bw, bh);
    m_background.look = look;
    m_background.valid = true;
    m_background.dots.resize(size_t(bw) * size_t(bh));
    for (int y = 0; y < bh; ++y) {
        const uint32_t* r = drawn.row32(y);
        uint32_t* d = m_background.dots.data() + size_t(y) * size_t(bw);
        for (int x = 0; x < bw; ++x)
            d[x] = (r[x] & kRgb) ? r[x] : 0u;
    }
    return true;
}

bool MapLayerStore::cellStackReady(CellStack& c)
{
    constexpr unsigned kUsual = (1u << LAYER_BACKGROUND) | (1u << LAYER_BACK_TILES) | (1u << LAYER_FRONT_TILES);
    // The direct path handles only stacks made of background, back tiles and front tiles; any
    // other layer in the mask makes the caller draw blocks.
    if (m_stackMask & ~kUsual)
        return false;
    const TolvaMap& map = m_map;
    // Layers whose sizes do not match the map refuse the direct path, so that cell lookups stay
    // inside the layers.
    if (map.width <= 0 || map.height <= 0 || map.tileLayer.size() != size_t(map.width) * size_t(map.height)
        || map.zoneLayer.size() != map.tileLayer.size())
        return false;
    c.back = m_stackMask & (1u << LAYER_BACK_TILES);
    c.front = m_stackMask & (1u << LAYER_FRONT_TILES);
    c.background = m_stackMask & (1u << LAYER_BACKGROUND);
    c.bw = map.background.GetWidth();
    c.bh = map.background.GetHeight();
    if (c.background && (c.bw <= 0 || c.bh <= 0))
        c.background = false;   // nothing to repeat
    if ((c.back || c.front) && !tilesReady())
        return false;
    if (c.background && !backgroundReady())
        return false;
    c.columns = map.tileset.Columns();
    return true;
}

// Writes w by h dots, starting at map dot (mapX0, mapY0), into out, one cell at a time. An opaque
// tile is copied as it is; otherwise the background row, or black, is laid first and the partial
// tile's shown dots go over it.
void MapLayerStore::layCells(const CellStack& c, int64_t mapX0, int64_t mapY0, int w, int h, uint32_t* out,
                             qsizetype stride)
{
    const TolvaMap& map = m_map;
    const int bw = c.bw, bh = c.bh;
    // The background repeats from (8 - width, 8 - height) on.
    const int64_t ox = 8 - bw, oy = 8 - bh;
    const uint32_t* const bgDots = m_background.dots.data();
    // count dots of a background row (null: above the repeat's start) from map dot mapX on,
    // which lies at sx in the repeat; dots left of the repeat's start are 0, and the repeat
    // starts at its own dot 0.
    auto backgroundRow = [&](uint32_t* __restrict d, const uint32_t* row, int64_t mapX, int sx, int count) {
        if (!row) {
            std::fill_n(d, count, 0u);
            return;
        }
        // Dots left of the repeat's start are zero; after them the copy starts at the repeat's dot
        // 0.
        int i = 0;
        if (mapX < ox) {
            i = int(std::min<int64_t>(count, ox - mapX));
            std::fill_n(d, i, 0u);
            sx = 0;
        }
        while (i < count) {
            const int n = std::min(count - i, bw - sx);
            std::memcpy(d + i, row + sx, size_t(n) * 4);
            i += n;
            sx = 0;
        }
    };
    const auto& shownRow = g_TileTypeTable[tolva::model::kTileTypeShownRow];
    const auto& frontRow = g_TileTypeTable[tolva::model::kTileTypeFrontRow];
    const int64_t mapX1 = mapX0 + w, mapY1 = mapY0 + h;
    // Where the first cell column lies in the background's repeat (counted on from the
    // repeat's start, left of it too): a division here, then each cell moves it on.
    const int64_t firstCellX = mapX0 / T * T;
    // Kept non-negative with a double modulo. With firstCellX 0, ox -56 and bw 64, the result is
    // (0 + 56) % 64 = 56.
    const int startSx = c.background ? int(((firstCellX - ox) % bw + bw) % bw) : 0;
    const uint32_t* bgRows[T] = {};
    for (int64_t cellY = mapY0 / T * T; cellY < mapY1; cellY += T) {
        // The cell's rows that lie in the rectangle.
        const int ya = int(std::max<int64_t>(mapY0 - cellY, 0)), yb = int(std::min<int64_t>(mapY1 - cellY, T));
        const uint16_t* cells = map.tileLayer.data() + size_t(cellY / T) * size_t(map.width);
        uint32_t* const rowOut = out + qsizetype(cellY + ya - mapY0) * stride;
        // The background's rows for the band's rows (null above the repeat's start).
        if (c.background) {
            // sy is found by one division per band and then stepped for each row, wrapping at bh,
            // which avoids a modulo on every row.
            int sy = cellY + ya >= oy ? int((cellY + ya - oy) % bh) : 0;
            for (int y = ya; y < yb; ++y) {
                bgRows[y] = cellY + y >= oy ? bgDots + size_t(sy) * size_t(bw) : nullptr;
                if (cellY + y >= oy && ++sy == bh)
                    sy = 0;
            }
        }
        int cellSx = startSx;   // the cell's first dot in the repeat
        for (int64_t cellX = firstCellX; cellX < mapX1; cellX += T) {
            const int xa = int(std::max<int64_t>(mapX0 - cellX, 0)), xb = int(std::min<int64_t>(mapX1 - cellX, T));
            const int cw = xb - xa;
            uint32_t* const d = rowOut + (cellX + xa - mapX0);
            // Where the cell's first dot in the rectangle lies in the repeat.
            int sx = 0;
            if (c.background) {
                // cellSx advances T dots per cell and wraps at bw, so each cell's start in the
                // repeat needs no division.
                sx = cellSx + xa;
                if (sx >= bw)
                    sx %= bw;
                cellSx += T;
                if (cellSx >= bw)
                    cellSx %= bw;
            }
            uint8_t kind = kTileEmpty;
            const uint32_t* tile = nullptr;
            if (c.back || c.front) {
                // A tile is in one tile layer at most: the front one or the back one.
                const int index = TolvaTileset::IndexFromStored(cells[cellX / T], c.columns);
                const uint8_t a = map.tileset.Attribute(index);
                if (shownRow[a] && (frontRow[a] ? c.front : c.back))
                    tile = tileDots(index, kind);
            }
            // An opaque tile hides the background entirely, so its rows are copied and the
            // background is not read.
            if (kind == kTileOpaque) {
                if (cw == T)   // a whole cell row: a copy of known size, made inline
                    for (int y = ya; y < yb; ++y)
                        std::memcpy(d + qsizetype(y - ya) * stride, tile + y * T, T * 4);
                else
                    for (int y = ya; y < yb; ++y)
                        std::memcpy(d + qsizetype(y - ya) * stride, tile + y * T + xa, size_t(cw) * 4);
                continue;
            }
            // The tile over the background in one pass where the cell's dots lie within one
            // repeat of it.
            const bool oneRun = c.background && cellX + xa >= ox && sx + cw <= bw;
            for (int y = ya; y < yb; ++y) {
                uint32_t* __restrict row = d + qsizetype(y - ya) * stride;
                if (kind == kTilePartial && oneRun && bgRows[y]) {
                    const uint32_t* __restrict t = tile + y * T + xa;
                    const uint32_t* __restrict b = bgRows[y] + sx;
                    for (int x = 0; x < cw; ++x)
                        row[x] = (t[x] & kRgb) ? t[x] : b[x];
                    continue;
                }
                if (c.background)
                    backgroundRow(row, bgRows[y], cellX + xa, sx, cw);
                else
                    std::fill_n(row, cw, 0u);
                if (kind == kTilePartial) {
                    const uint32_t* __restrict t = tile + y * T + xa;
                    for (int x = 0; x < cw; ++x)
                        row[x] = (t[x] & kRgb) ? t[x] : row[x];
                }
            }
        }
    }
}

bool MapLayerStore::stackCells(int bx, int by, gfx::Bitmap& picture, int x0, int y0, int w, int h)
{
    // Only whole cells can be laid directly; anything else is handed to the block path in
    // stackRect.
    if (x0 % T || y0 % T || w % T || h % T || w <= 0 || h <= 0)
        return false;
    // If any stack layer already has its own block, the direct path is refused so that stackRect
    // reuses those drawn pictures.
    for (int n = 0; n < LAYER_COUNT; ++n)
        if ((m_stackMask & (1u << n)) && block(n, bx, by).picture)
            return false;
    CellStack c;
    if (!cellStackReady(c))
        return false;
    uint32_t* const top = picture.row32(y0);
    if (!top)
        return false;
    // The draw count rises once per stacked layer, and only when the whole picture is laid.
    if (x0 == 0 && y0 == 0 && w == picture.width() && h == picture.height())
        for (int n = 0; n < LAYER_COUNT; ++n)
            if (m_stackMask & (1u << n))
                ++m_drawn;
    layCells(c, int64_t(bx) * S + x0, int64_t(by) * S + y0, w, h, top + x0, picture.pixels32().stride);
    return true;
}

// Tries the direct cell path first. If that is refused, the layers are taken bottom first by their
// bit order in the mask.
void MapLayerStore::stackRect(int bx, int by, gfx::Bitmap& picture, int x0, int y0, int w, int h)
{
    if (stackCells(bx, by, picture, x0, y0, w, h))
        return;
    // A layer's own block is used when it is drawn already; otherwise the layer's dots are
    // drawn into a scratch picture of its own and laid from there, so that the stack alone
    // stays. The rectangle goes one row of cells at a time (the renderers draw whole cells):
    // each layer's part of that band is drawn, then the band's rows are laid from all the
    // layers at once, while everything of the band is still in the cache.
    const bool wholeBlock = x0 == 0 && y0 == 0 && w == picture.width() && h == picture.height();
    struct Layer {
        int n;
        const gfx::Bitmap* own;   // null: drawn into the scratch of its slot
    };
    Layer layers[LAYER_COUNT];
    int count = 0;
    for (int n = 0; n < LAYER_COUNT; ++n) {
        if (!(m_stackMask & (1u << n)))
            continue;
        Block& own = block(n, bx, by);
        if (own.picture)
            own.lastUse = m_clock;
        else if (wholeBlock)
            ++m_drawn;
        layers[count++] = {n, own.picture.get()};
    }
    uint32_t* const top = picture.row32(y0);
    if (!top)
        return;
    const qsizetype stride = picture.pixels32().stride;
    struct Source {
        const uint32_t* first;   // the band's first source dot
        qsizetype stride;
    };
    Source sources[LAYER_COUNT];
    // Bands are at most one cell tall: T rows, or fewer for the last band.
    for (int band = 0; band < h; band += T) {
        const int rows = std::min(T, h - band);
        for (int k = 0; k < count; ++k) {
            if (const gfx::Bitmap* own = layers[k].own) {
                const gfx::Bitmap::Pixels32 px = own->pixels32();
                sources[k] = {px.bits + qsizetype(y0 + band) * px.stride + x0, px.stride};
            } else {
                gfx::Bitmap& part = scratch(k, w, rows);
                drawArea(layers[k].n, bx * S + x0, by * S + y0 + band, w, rows, part);
                const gfx::Bitmap::Pixels32 px = part.pixels32();
                sources[k] = {px.bits, px.stride};
            }
        }
        for (int y = 0; y < rows; ++y) {
            uint32_t* __restrict d = top + qsizetype(band + y) * stride + x0;
            if (count == 0) {
                std::fill_n(d, w, 0u);
                continue;
            }
            const uint32_t* __restrict s = sources[0].first + qsizetype(y) * sources[0].stride;
            // Later layers win wherever their colour is not black; the bottom layer's key dots
            // become 0.
            if (count == 3) {
                // The usual stack (background, back and front tiles) in one pass.
                const uint32_t* __restrict s1 = sources[1].first + qsizetype(y) * sources[1].stride;
                const uint32_t* __restrict s2 = sources[2].first + qsizetype(y) * sources[2].stride;
                for (int x = 0; x < w; ++x) {
                    uint32_t v = (s[x] & kRgb) ? s[x] : 0u;
                    v = (s1[x] & kRgb) ? s1[x] : v;
                    d[x] = (s2[x] & kRgb) ? s2[x] : v;
                }
                continue;
            }
            for (int x = 0; x < w; ++x)
                d[x] = (s[x] & kRgb) ? s[x] : 0u;
            for (int k = 1; k < count; ++k) {
                s = sources[k].first + qsizetype(y) * sources[k].stride;
                for (int x = 0; x < w; ++x)
                    d[x] = (s[x] & kRgb) ? s[x] : d[x];
            }
        }
    }
}

// The stack goes through stackRect; any other layer is drawn whole into the block and counted as
// one draw.
void MapLayerStore::drawBlock(int layer, int bx, int by, gfx::Bitmap& picture)
{
    if (layer == kStack) {
        stackRect(bx, by, picture, 0, 0, picture.width(), picture.height());
        return;
    }
    ++m_drawn;
    drawArea(layer, bx * S, by * S, picture.width(), picture.height(), picture);
}

void MapLayerStore::drawArea(int layer, int x0, int y0, int areaW, int areaH, gfx::Bitmap& picture)
{
    const int c0 = x0 / T, r0 = y0 / T;
    // The last whole cell inside the area: x0 0 with areaW equal to 3 * T gives columns 0 to 2.
    const int c1 = (x0 + areaW) / T - 1, r1 = (y0 + areaH) / T - 1;
    switch (layer) {
    case LAYER_BACKGROUND: {
        // The background repeats from (8 - width, 8 - height) on, cut at the map's edge.
        const TolvaBitMap& bk = m_map.background;
        const int bw = bk.GetWidth(), bh = bk.GetHeight();
        if (bw <= 0 || bh <= 0)
            return;
        const int64_t mapW = m_w, mapH = m_h;
        const int64_t left = x0, top = y0, right = x0 + areaW, bottom = y0 + areaH;
        // Finds the start of the first repeat at or before from, on the grid start + k * step.
        // Because from is left - bw + 1, a repeat ending before left can be returned, and the x +
        // bw <= left test then skips it.
        auto firstStep = [](int64_t start, int64_t step, int64_t from) {
            if (from <= start)
                return start;
            return start + (from - start) / step * step;
        };
        for (int64_t x = firstStep(8 - bw, bw, left - bw + 1); x < right && x < mapW; x += bw) {
            if (x + bw <= left)
                continue;
            for (int64_t y = firstStep(8 - bh, bh, top - bh + 1); y < bottom && y < mapH; y += bh) {
                if (y + bh <= top)
                    continue;
                // The part of this repeat inside the area (and the map).
                const int64_t sx = std::max<int64_t>(0, left - x), sy = std::max<int64_t>(0, top - y);
                // Clipped to the repeat, to the map's dot size and to the area, so nothing is
                // drawn past the map's edge.
                const int64_t ex = std::min({int64_t(bw), mapW - x, right - x});
                const int64_t ey = std::min({int64_t(bh), mapH - y, bottom - y});
                if (ex <= sx || ey <= sy)
                    continue;
                const int w = int(ex - sx), h = int(ey - sy);
                bk.DrawGeneral(picture, int(x + sx - left), int(y + sy - top), w, h, int(sx), int(sy), w, h);
            }
        }
        break;
    }
    case LAYER_BACK_TILES: m_map.drawBackTilesInRect(picture, 0, 0, c0, r0, c1, r1); break;
    case LAYER_FRONT_TILES: m_map.drawFrontTilesInRect(picture, 0, 0, c0, r0, c1, r1); break;
    case LAYER_TILE_TYPES: m_map.drawTileTypesInRect(picture, 0, 0, c0, r0, c1, r1); break;
    case LAYER_ZONES: m_map.drawZonesInRect(picture, 0, 0, c0, r0, c1, r1); break;
    default: break;
    }
}

gfx::Bitmap& MapLayerStore::ensure(int layer, int bx, int by)
{
    // The block is stamped even when it is already drawn, so eviction treats it as in use.
    Block& b = block(layer, bx, by);
    b.lastUse = m_clock;
    if (!b.picture) {
        const int w = std::min(S, m_w - bx * S), h = std::min(S, m_h - by * S);
        if (w == S && h == S && !m_spare.empty()) {
            b.picture = std::move(m_spare.back());
            m_spare.pop_back();
            // A reused spare still holds another block's dots; keyed layers draw only their shown
            // dots, so the picture must be cleared first.
            if (layer != kStack)   // the stack writes every dot itself
                for (int y = 0; y < S; ++y)
                    std::fill_n(b.picture->row32(y), S, 0u);
        } else {
            b.picture = std::make_unique<gfx::Bitmap>(w, h, 32);
        }
        ++m_resident;
        drawBlock(layer, bx, by, *b.picture);
    }
    return *b.picture;
}

void MapLayerStore::evictOver(uint64_t keepFrom)
{
    // The resident count is measured in full blocks, so smaller edge blocks count as full ones
    // against the budget.
    const int64_t limit = std::max<int64_t>(m_budget / kBlockBytes, 0);
    if (m_resident <= limit)
        return;
    // Oldest first; blocks used by the compose under way (stamped keepFrom or later) stay.
    std::vector<std::pair<uint64_t, Block*>> resident;
    resident.reserve(size_t(m_resident));
    for (auto& layer : m_blocks)
        for (Block& b : layer)
            if (b.picture && b.lastUse < keepFrom)
                resident.emplace_back(b.lastUse, &b);
    std::sort(resident.begin(), resident.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [use, b] : resident) {
        if (m_resident <= limit)
            break;
        drop(*b);
    }
}

void MapLayerStore::redrawCell(int x, int y)
{
    // Coordinates are in cells; a cell outside the map does nothing.
    if (x < 0 || y < 0 || x >= m_w / T || y >= m_h / T)
        return;
    const int bx = x * T / S, by = y * T / S;
    const int ox = x * T - bx * S, oy = y * T - by * S;
    // The background does not depend on cells, so only layers from the back tiles on are patched.
    for (int layer = LAYER_BACK_TILES; layer < LAYER_COUNT; ++layer) {
        Block& b = block(layer, bx, by);
        if (!b.picture)
            continue;   // drawn whole when next shown
        gfx::Bitmap& p = *b.picture;
        gfx::fillRect(p, {ox, oy, T, T}, gfx::kKeyBlack);
        switch (layer) {
        case LAYER_BACK_TILES: m_map.drawBackTilesInRect(p, ox, oy, x, y, x, y); break;
        case LAYER_FRONT_TILES: m_map.drawFrontTilesInRect(p, ox, oy, x, y, x, y); break;
        case LAYER_TILE_TYPES: m_map.drawTileTypesInRect(p, ox, oy, x, y, x, y); break;
        case LAYER_ZONES: m_map.drawZonesInRect(p, ox, oy, x, y, x, y); break;
        }
    }
    // The stack is patched last, from the layer blocks just redrawn; patching it earlier would lay
    // their old dots.
    if (Block& stack = block(kStack, bx, by); stack.picture)
        stackRect(bx, by, *stack.picture, ox, oy, T, T);
}

uint32_t MapLayerStore::dot(int layer, int x, int y)
{
    if (layer < 0 || layer >= LAYER_COUNT || x < 0 || y < 0 || x >= m_w || y >= m_h)
        return 0;
    // Advancing the clock stamps the block this read uses, so that the following eviction keeps
    // it.
    ++m_clock;
    const int64_t drawn = m_drawn;   // reading a dot is no draw for the view
    const gfx::Bitmap& p = ensure(layer, x / S, y / S);
    m_drawn = drawn;
    const uint32_t v = p.row32(y % S)[x % S];
    evictOver(m_clock);
    return v;
}

// Groups view rows by block row. Each group gets a new clock value, so when the group's rows are
// done, blocks of earlier groups may be evicted while the current group's blocks stay.
template <typename LayRow>
void MapLayerStore::forEachBand(int layer, const std::vector<Run>& runs, const AxisMapping& ys, int rows,
                                LayRow&& layRow)
{
    std::vector<const gfx::Bitmap*> pics(runs.size());
    for (int j = 0; j < rows;) {
        const int by = ys.src[size_t(j)] / S;
        int jEnd = j + 1;
        while (jEnd < rows && ys.src[size_t(jEnd)] / S == by)
            ++jEnd;
        ++m_clock;
        for (size_t k = 0; k < runs.size(); ++k)
            pics[k] = &ensure(layer, runs[k].bx, by);
        for (int jj = j; jj < jEnd; ++jj)
            layRow(jj, ys.src[size_t(jj)], by, pics);
        // Blocks of earlier bands may go once the budget is full; this band's stay drawn
        // until its rows are laid.
        evictOver(m_clock);
        j = jEnd;
    }
}

// A run is a stretch of view dots that fall in one block column. It is marked contiguous when they
// map to consecutive map dots, as at a scale of one to one: sources 0, 1, 2 are contiguous, while
// 0, 0, 1 are not.
std::vector<MapLayerStore::Run> MapLayerStore::runsOf(const AxisMapping& xs, int n)
{
    std::vector<Run> runs;
    for (int i = 0; i < n;) {
        const int bx = xs.src[size_t(i)] / S;
        int e = i + 1;
        while (e < n && xs.src[size_t(e)] / S == bx)
            ++e;
        runs.push_back({i, e, bx, xs.src[size_t(e - 1)] - xs.src[size_t(i)] == e - 1 - i});
        i = e;
    }
    return runs;
}

const uint32_t* MapLayerStore::sourceRow(const std::vector<Run>& runs, const std::vector<const gfx::Bitmap*>& pics,
                                         const AxisMapping& xs, int by, int y, uint32_t* row) const
{
    // A single contiguous run needs no gathering: the pointer into the block row is returned, and
    // row is left unused.
    if (runs.size() == 1 && runs[0].contiguous)
        return pics[0]->row32(y - by * S) + (xs.src[0] - runs[0].bx * S);
    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& r = runs[k];
        const uint32_t* p = pics[k]->row32(y - by * S) - r.bx * S;
        if (r.contiguous) {
            std::memcpy(row + r.i0, p + xs.src[size_t(r.i0)], size_t(r.i1 - r.i0) * 4);
        } else {
            const int* sx = xs.src.data();
            for (int i = r.i0; i < r.i1; ++i)
                row[i] = p[sx[i]];
        }
    }
    return row;
}

void MapLayerStore::compose(int layer, gfx::Bitmap& view, const AxisMapping& xs, const AxisMapping& ys,
                            LayerBlend mode, int opacity)
{
    if (layer < 0 || layer >= LAYER_COUNT || xs.src.empty() || ys.src.empty() || view.bitsPerPixel() != 32)
        return;
    const int n = std::min<int>(int(xs.src.size()), view.width());
    const int rows = std::min<int>(int(ys.src.size()), view.height());
    // If the last mapped dot lies outside this store's map, the mappings belong to another map
    // size and nothing is drawn.
    if (xs.src[size_t(n - 1)] >= m_w || ys.src[size_t(rows - 1)] >= m_h)
        return;   // the mapping was made for another map size
    const uint32_t o = uint32_t(std::clamp(opacity, 0, 255));
    const std::vector<Run> runs = runsOf(xs, n);
    m_row.resize(size_t(n));
    int built = -1;
    const uint32_t* src = nullptr;
    forEachBand(layer, runs, ys, rows, [&](int jj, int y, int by, const std::vector<const gfx::Bitmap*>& pics) {
        // At a zoom, consecutive view rows map to the same map row, so the gathered row is built
        // once and merged again.
        if (y != built) {
            src = sourceRow(runs, pics, xs, by, y, m_row.data());
            built = y;
        }
        mergeRow(view.row32(jj), src, n, mode, o);
    });
}

void MapLayerStore::composeKeyedStack(const int* layerIds, int count, gfx::Bitmap& view, const AxisMapping& xs,
                                      const AxisMapping& ys)
{
    if (xs.src.empty() || ys.src.empty() || view.bitsPerPixel() != 32 || count < 0 || count > LAYER_COUNT)
        return;
    const int n = std::min<int>(int(xs.src.size()), view.width());
    const int rows = std::min<int>(int(ys.src.size()), view.height());
    if (xs.src[size_t(n - 1)] >= m_w || ys.src[size_t(rows - 1)] >= m_h)
        return;
    unsigned mask = 0;
    for (int k = 0; k < count; ++k) {
        if (layerIds[k] < 0 || layerIds[k] >= LAYER_COUNT)
            return;
        mask |= 1u << layerIds[k];
    }
    // Laying keyed layers in order over black depends only on which layers are laid, as
    // long as they are laid bottom first.
    for (int k = 1; k < count; ++k)
        if (layerIds[k] < layerIds[k - 1])
            return;
    // Stack blocks drawn for another set of layers are dropped before the mask changes.
    if (mask != m_stackMask) {
        for (Block& b : m_blocks[kStack])
            drop(b);
        m_stackMask = mask;
    }
    // At one view dot per map dot the usual stack goes into the view straight from the tile
    // layer, which every edit changes first: no block is drawn or kept for it, so scrolling
    // writes no memory but the view's.
    const int x0 = xs.src[0], y0 = ys.src[0];
    // The direct path is taken only when both axes map view dots to consecutive map dots.
    if (xs.src[size_t(n - 1)] - x0 == n - 1 && ys.src[size_t(rows - 1)] - y0 == rows - 1) {
        CellStack c;
        if (cellStackReady(c)) {
            // Stack blocks left from a zoomed view are dropped once on switching to the direct
            // path, freeing their memory.
            if (m_stackBlocks) {
                for (Block& b : m_blocks[kStack])
                    drop(b);
                m_stackBlocks = false;
            }
            layCells(c, x0, y0, n, rows, view.row32(0), view.pixels32().stride);
            return;
        }
    }
    m_stackBlocks = true;
    const std::vector<Run> runs = runsOf(xs, n);
    int built = -1;
    const uint32_t* src = nullptr;
    forEachBand(kStack, runs, ys, rows, [&](int jj, int y, int by, const std::vector<const gfx::Bitmap*>& pics) {
        uint32_t* out = view.row32(jj);
        // A single contiguous run is copied straight from the stack block into the view row.
        if (runs.size() == 1 && runs[0].contiguous) {
            std::memcpy(out, pics[0]->row32(y - by * S) + (xs.src[0] - runs[0].bx * S), size_t(n) * 4);
            return;
        }
        // The row is gathered straight into the view. Repeated rows then copy from that earlier
        // view row, which stays valid because view rows are not written again.
        if (y != built) {
            // Gathered straight into the view row; repeated rows copy it.
            src = sourceRow(runs, pics, xs, by, y, out);
            built = y;
            return;
        }
        std::memcpy(out, src, size_t(n) * 4);
    });
}

} // namespace tolva::mapedit
