#pragma once
// The five layer pictures of a map (background, back tiles, front tiles, tile types,
// zones), one map dot per picture dot, as the map view composes them.
//
// A layer of a large map is far bigger than anything on screen (five layers of a 999 x 999
// map would take 5 GB), so each layer is kept as square blocks that are drawn by the map's
// renderers the first time a compose needs them and dropped, least recently used first,
// when the blocks of one editor exceed their budget or lie far from the view. What a compose shows is exactly what
// full-size layer pictures would give: a block is drawn by the same renderers at the same
// place, and the composition maps view dots to map dots by the stretch rule of platform
// drawing (dot i of the view takes map dot scroll + i * extent / viewExtent).
#include "platform/gfx.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolva::model {
class TolvaMap;
class TolvaBitMap;
}

namespace tolva::mapedit {

enum LayerId : int { LAYER_BACKGROUND, LAYER_BACK_TILES, LAYER_FRONT_TILES, LAYER_TILE_TYPES, LAYER_ZONES, LAYER_COUNT };

// How a layer is laid over the view.
enum class LayerBlend {
    Keyed,          // copied where the layer dot is not black (compared on red, green, blue)
    PerPixelAlpha,  // source-over at a constant opacity, with the layer's own alpha
    Flat,           // source-over at a constant opacity, every dot taken as opaque
};

// Which view dots take which map dots: for view dot i (0 <= i < count) map dot src[i].
struct AxisMapping {
    std::vector<int> src;
    // View dots 0..viewLength-1 show map dots first + i * extent / viewExtent, while those
    // lie in 0..mapLength-1 (nothing when the extents are 0 or below).
    static AxisMapping make(int first, int extent, int viewExtent, int viewLength, int mapLength);
};

class MapLayerStore {
public:
    static constexpr int kBlockSide = 256;   // dots: 16 x 16 cells
    static constexpr int64_t kBlockBytes = int64_t(kBlockSide) * kBlockSide * 4;
    // Enough for every layer of a 1920 x 1080 view at zoom 1/2.
    static constexpr int64_t kDefaultBudget = 256ll * 1024 * 1024;

    explicit MapLayerStore(model::TolvaMap& map);
    ~MapLayerStore();
    MapLayerStore(const MapLayerStore&) = delete;
    MapLayerStore& operator=(const MapLayerStore&) = delete;

    // New, empty layers of the map's present size (every block drawn afresh when next
    // shown): the map was loaded, resized, or its pictures changed.
    void recreate();
    // Every block is drawn again when next shown.
    void rebuild();
    // Frees every block (a hidden tab keeps no pictures); they are drawn when shown again.
    void releaseAll();
    // The view now shows the map dots the mappings name: blocks farther from it than half
    // the view's own extent, on either axis, go (the blocks kept lie within about two
    // screens of the view), so that memory follows the view as it scrolls.
    void followView(const AxisMapping& xs, const AxisMapping& ys);
    // While held, followView keeps the blocks it was last given: a compose of a strip of the
    // view (what a scroll uncovers) keeps those of the whole view.
    void holdFollow(bool held) { m_followHeld = held; }
    // Cell (x, y) of layers 1 to 4 filled black and drawn again by its one-cell renderer
    // (the background does not change with a cell); blocks not drawn yet are left for later.
    void redrawCell(int x, int y);

    // Lays layer n over the view: view dot (i, j) gets map dot (xs.src[i], ys.src[j]).
    void compose(int layer, tolva::gfx::Bitmap& view, const AxisMapping& xs, const AxisMapping& ys, LayerBlend mode,
                 int opacity);

    // Black, then the given layers keyed one over the other in order, written in one pass:
    // view dot (i, j) for i < xs.src.size(), j < ys.src.size() becomes what filling it black
    // and laying each layer with LayerBlend::Keyed would give. At one view dot per map dot
    // the usual stack (background, back and front tiles) is laid from the tile layer itself,
    // with no block.
    void composeKeyedStack(const int* layerIds, int count, tolva::gfx::Bitmap& view, const AxisMapping& xs,
                           const AxisMapping& ys);

    // The dot (x, y) of a layer as a full-size layer picture would hold it (raw 0xAARRGGBB
    // premultiplied); 0 outside the map. Draws its block when needed.
    uint32_t dot(int layer, int x, int y);

    void setBudget(int64_t bytes) { m_budget = bytes; }
    int64_t residentBytes() const { return m_resident * kBlockBytes; }
    // Blocks drawn for composes since construction (each draw of a block counts; reading
    // dots does not).
    int64_t blocksDrawn() const { return m_drawn; }

    int widthInDots() const { return m_w; }
    int heightInDots() const { return m_h; }

private:
    struct Block {
        std::unique_ptr<tolva::gfx::Bitmap> picture;
        uint64_t lastUse = 0;
    };
    Block& block(int layer, int bx, int by) { return m_blocks[layer][size_t(by) * size_t(m_cols) + size_t(bx)]; }
    tolva::gfx::Bitmap& ensure(int layer, int bx, int by);
    void drawBlock(int layer, int bx, int by, tolva::gfx::Bitmap& picture);
    // The w x h dots of layer n (not the stack) from map dot (x0, y0) on, drawn into picture from
    // its own (0, 0) on, over transparent black.
    void drawArea(int layer, int x0, int y0, int w, int h, tolva::gfx::Bitmap& picture);
    // Picture number slot (one per layer of a stack), cleared to transparent black, that
    // holds at least w x h dots.
    tolva::gfx::Bitmap& scratch(int slot, int w, int h);
    void drop(Block& b);
    // The stack's dots of the rectangle (block coordinates) from the layers of the mask.
    void stackRect(int bx, int by, tolva::gfx::Bitmap& picture, int x0, int y0, int w, int h);
    // stackRect for the usual stack (background, back and front tiles, none of them with
    // blocks of its own): each cell laid straight from its tile as the tile layer holds it,
    // over the background only where that tile lets it show. False (nothing written) where
    // the general way must be taken.
    bool stackCells(int bx, int by, tolva::gfx::Bitmap& picture, int x0, int y0, int w, int h);
    // What laying the usual stack from the tile layer needs; false where the general way
    // must be taken (another layer in the stack, a tileset or background not kept).
    struct CellStack {
        bool back = false, front = false, background = false;
        int bw = 0, bh = 0, columns = 0;
    };
    bool cellStackReady(CellStack& c);
    // The usual stack's dots of the map rectangle (mapX0, mapY0, w, h), whatever its
    // alignment to the cells, into out (the rectangle's first dot) with its row stride.
    void layCells(const CellStack& c, int64_t mapX0, int64_t mapY0, int w, int h, uint32_t* out, qsizetype stride);

    // The tiles of the tileset and the background as their layers hold them (drawn once over
    // transparent black by their renderers, then keyed as the stack keys them), kept while
    // those pictures stay as they were.
    enum TileKind : uint8_t { kTileNotDrawn, kTileEmpty, kTilePartial, kTileOpaque };
    struct PictureLook {
        int64_t key = 0;
        int bits = 0, transparent = -1, w = 0, h = 0, tiles = 0;
        bool alpha = false;
        bool operator==(const PictureLook&) const = default;
    };
    struct LayerDots {
        PictureLook look;
        bool valid = false;
        std::vector<uint32_t> dots;
        std::vector<uint8_t> kinds;   // tiles: one TileKind per tile
    };
    LayerDots m_tiles, m_background;
    tolva::gfx::Bitmap m_tileScratch;
    static PictureLook lookOf(const model::TolvaBitMap& p, int tiles);
    void dropLayerDots();
    bool tilesReady();
    bool backgroundReady();
    // The tile's 16 x 16 dots (kind set; null when it draws nothing).
    const uint32_t* tileDots(int index, uint8_t& kind);
    void evictOver(uint64_t keepFrom);

    model::TolvaMap& m_map;
    int m_w = 0, m_h = 0, m_cols = 0, m_rows = 0;
    // Blocks of each layer, and after them the blocks of the keyed stack: the shown keyed
    // layers already laid over black, so that a compose reads one picture instead of three.
    static constexpr int kStack = LAYER_COUNT;
    std::array<std::vector<Block>, LAYER_COUNT + 1> m_blocks;
    unsigned m_stackMask = 0;   // the layers the stack blocks hold, bit n for layer n
    bool m_stackBlocks = false;  // stack blocks may be kept (the view was not laid from cells)
    int64_t m_budget = kDefaultBudget;
    int64_t m_resident = 0;
    int64_t m_drawn = 0;
    uint64_t m_clock = 0;
    struct Run {
        int i0, i1, bx;
        bool contiguous;
    };
    static std::vector<Run> runsOf(const AxisMapping& xs, int n);
    // Source row y of a layer's band for the view columns, gathered into row (or a pointer
    // straight into the block when one block serves them 1:1).
    const uint32_t* sourceRow(const std::vector<Run>& runs, const std::vector<const tolva::gfx::Bitmap*>& pics,
                              const AxisMapping& xs, int by, int y, uint32_t* row) const;
    // Walks the view rows band by band (the rows whose source lies in one block row): the
    // band's blocks of the layer are made ready, then layRow(viewRow, sourceY, by, pics) runs
    // for each of its rows, and blocks of earlier bands may go once the budget is full.
    template <typename LayRow>
    void forEachBand(int layer, const std::vector<Run>& runs, const AxisMapping& ys, int rows, LayRow&& layRow);

    std::vector<uint32_t> m_row;
    // Pictures of dropped full-size blocks, kept for the next blocks drawn (their memory is
    // touched already), and the scratch the stack's layers are drawn into.
    std::vector<std::unique_ptr<tolva::gfx::Bitmap>> m_spare;
    static constexpr size_t kSpareBlocks = 32;
    std::array<tolva::gfx::Bitmap, LAYER_COUNT> m_scratchBlock, m_scratchCell;
    struct BlockRect {
        int bx0 = -1, by0 = -1, bx1 = -1, by1 = -1;
        bool operator==(const BlockRect&) const = default;
    } m_followed;
    bool m_followHeld = false;
};

} // namespace tolva::mapedit
