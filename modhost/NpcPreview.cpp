// The NPC preview of the mod code host: 640 slots in the game's own record layout, filled
// from the map's entities, collided with the map's tile attributes, ticked by the hosted act
// functions and drawn into the map view.
#include "modhost/NpcPreview.h"

#include "model/EditorMod.h"
#include "model/TolvaMap.h"
#include "modhost/ModCodeHost.h"
#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace tolva::model;

namespace abi = tolva::abi;
namespace gfx = tolva::gfx;

namespace tolva::modhost {

namespace {

// Dividing a position by this gives the tile the collision window is centred on. The division
// rounds toward zero, so a position just left of zero still falls in tile 0.
constexpr int64_t kTile = abi::kUnitsPerTile;

// Pixels in 1/512 units.
constexpr int64_t E(int64_t pixels) { return pixels * abi::kUnitsPerPixel; }

// Collision works in 64 bits and writes back into 32-bit slot fields. Clamping keeps an
// out-of-range result from wrapping: for example, 2^31 becomes 2147483647.
int32_t saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Screen coordinates stay where a rectangle's width and height still fit an int.
constexpr int64_t kScreenLimit = int64_t(1) << 30;
// Both clamp ends are ±2^30, well inside the int range.
int screen(int64_t v) { return int(std::clamp(v, -kScreenLimit, kScreenLimit)); }

// The position while one collision pass works on it, wide enough that no hosted box or
// position can overflow it.
struct Body {
    // Position and vertical speed only; the horizontal speed is never read or changed by a
    // collision pass.
    int64_t x, y, ym;
    // The hit box's top, bottom and back extents. Back serves for both sides in the horizontal
    // tests; front only sizes the tile window.
    int64_t top, bottom, back;
    // Starts at 0, so every pass rebuilds the NPC's hit flags from scratch rather than adding to
    // the old ones.
    int32_t flag = 0;
    // The NPC's own flag bits, read only by attribute 0x44.
    uint32_t bits;
};

// A solid tile centred on pixel (16·tx, 16·ty) with edges 8 pixels out. A side is pushed only when
// it lies between the tile's centre and its near edge. For example, with tx = 2 the tile spans
// pixels 24 to 40, and a body whose left side is at pixel 38 is moved so that side sits at 40.
void blockTest(Body& b, int64_t tx, int64_t ty)
{
    const int64_t T = tx * 16, U = ty * 16;
    // The body must overlap the middle band of the row (±5 pixels around the centre), so a body
    // that touches only a tile's corner is not pushed sideways.
    const bool rows = b.y - b.top < E(U + 5) && b.y + b.bottom > E(U - 5);
    if (rows && b.x - b.back < E(T + 8) && b.x - b.back > E(T)) {
        b.x = E(T + 8) + b.back;
        b.flag |= abi::kHitLeftWall;
    }
    if (rows && b.x + b.back > E(T - 8) && b.x + b.back < E(T)) {
        b.x = E(T - 8) - b.back;
        b.flag |= abi::kHitRightWall;
    }
    // Uses x after any horizontal push above, so the wall tests always run before the ceiling and
    // floor tests and can change their outcome.
    const bool columns = b.x - b.back < E(T + 5) && b.x + b.back > E(T - 5);
    if (columns && b.y - b.top < E(U + 8) && b.y - b.top > E(U)) {
        b.y = E(U + 8) + b.top;
        b.ym = 0;
        b.flag |= abi::kHitCeiling;
    }
    if (columns && b.y + b.bottom > E(U - 8) && b.y + b.bottom < E(U)) {
        b.y = E(U - 8) - b.bottom;
        b.ym = 0;
        b.flag |= abi::kHitFloor;
    }
}

// Strict comparisons against a box 6 pixels around the tile centre: merely touching that box does
// not count as water.
void waterTest(Body& b, int64_t tx, int64_t ty)
{
    const int64_t T = tx * 16, U = ty * 16;
    if (b.x - b.back < E(T + 6) && b.x + b.back > E(T - 6) && b.y - b.top < E(U + 6) && b.y + b.bottom > E(U - 6))
        b.flag |= abi::kHitWater;
}

// Slopes 1 to 4 are ceilings, 5 to 8 floors.
void slopeTest(Body& b, int slope, int64_t tx, int64_t ty)
{
    // Each floor slope 5 to 8 sets one of these bits, indexed by slope − 5, as soon as its tile
    // falls inside the collision window, even when the body never touches the surface.
    static constexpr int32_t kAlways[4] = {0x10000, 0x20000, 0x40000, 0x80000};
    if (slope >= 5)
        b.flag |= kAlways[slope - 5];   // whenever the tile is visited
    const int64_t T = tx * 16;
    // The body's centre x must lie strictly within the tile's span; slope 6 alone also accepts x
    // exactly on the tile's left edge.
    const bool inside = (E(T - 8) < b.x && b.x < E(T + 8)) || (slope == 6 && b.x == E(T - 8));
    if (!inside)
        return;
    // d is half of x's offset from tx·kTile, so the surface moves half a unit per unit of x; the
    // division truncates toward zero. For example, slope 5 with an offset of 2048 gives d = 1024
    // and s = e − 1024.
    const int64_t d = (b.x - tx * kTile) / 2, e = ty * kTile;
    int64_t s = 0;
    switch (slope) {
    case 1: s = e - d + 2048; break;
    case 2: s = e - d - 2048; break;
    case 3: s = e + d - 2048; break;
    case 4: s = e + d + 2048; break;
    case 5: s = e + d - 2048; break;
    case 6: s = e + d + 2048; break;
    case 7: s = e - d + 2048; break;
    default: s = e - d - 2048; break;
    }
    // A ceiling pushes the body down so its top sits on s and cancels only upward speed. A floor
    // pushes the body up so its bottom sits on s and cancels only downward speed.
    if (slope <= 4) {
        if (b.y - b.top < s && b.y + b.bottom > e - 4096) {
            b.y = s + b.top;
            if (b.ym < 0)
                b.ym = 0;
            b.flag |= abi::kHitCeiling;
        }
    } else if (b.y + b.bottom > s && b.y - b.top < e + 4096) {
        b.y = s - b.bottom;
        if (b.ym > 0)
            b.ym = 0;
        // Slopes 5 and 6 set one pair of bits and slopes 7 and 8 set another.
        b.flag |= slope <= 6 ? 0x28 : 0x18;
    }
}

// Maps a tile attribute to its tests; any attribute not listed here has no effect.
void tileTest(Body& b, uint16_t attribute, int64_t tx, int64_t ty)
{
    switch (attribute) {
    case 0x02: case 0x60: case 0x62: waterTest(b, tx, ty); break;
    case 0x03: case 0x05: case 0x41: case 0x43: blockTest(b, tx, ty); break;
    case 0x04: case 0x61: case 0x64:
        blockTest(b, tx, ty);
        waterTest(b, tx, ty);
        break;
    case 0x44:
        // Attribute 0x44 is solid unless bit 0x02 of the NPC's own bits is set.
        if (!(b.bits & 0x02))
            blockTest(b, tx, ty);
        break;
    default:
        if (attribute >= 0x50 && attribute <= 0x57) {
            // 0x50 to 0x57 become slopes 1 to 8; the 0x70 range below is the same slopes, also
            // counted as water.
            slopeTest(b, attribute - 0x50 + 1, tx, ty);
        } else if (attribute >= 0x70 && attribute <= 0x77) {
            slopeTest(b, attribute - 0x70 + 1, tx, ty);
            waterTest(b, tx, ty);
        } else if (attribute >= 0x80 && attribute <= 0x83) {
            // Sets one of the bits 0x1000 to 0x8000 without moving the body; for example, 0x82
            // gives 0x1000 << 2 = 0x4000.
            b.flag |= 0x1000 << (attribute - 0x80);
        } else if (attribute >= 0xA0 && attribute <= 0xA3) {
            b.flag |= abi::kHitWater | 0x1000 << (attribute - 0xA0);
        }
        break;
    }
}

} // namespace

uint16_t TileAttributeAt(std::span<const uint16_t> grid, int32_t width, int32_t height, int64_t tx, int64_t ty)
{
    // Bounds are checked in 64 bits, so width + 6 cannot overflow. With width 20: tx −3 gives 0,
    // −7 gives 0x41, 25 gives 0, and 26 gives 0x41.
    if (tx < -6 || ty < -6 || tx >= int64_t(width) + 6 || ty >= int64_t(height) + 6)
        return 0x41;
    if (tx < 0 || ty < 0 || tx >= width || ty >= height)
        return 0;
    const size_t cell = size_t(ty) * size_t(width) + size_t(tx);
    // A grid shorter than width·height reads as 0 past its end.
    return cell < grid.size() ? grid[cell] : 0;
}

void CollideNpcWithMap(NpChar& npc, std::span<const uint16_t> grid, int32_t width, int32_t height)
{
    Body b{npc.x, npc.y, npc.ym, npc.hit.top, npc.hit.bottom, npc.hit.back, 0, npc.bits};
    // The window is the box width in whole tiles plus 2, kept within 0 to kMaxCollisionTiles, and
    // the loops below visit two more columns than that. For example, a box one tile wide gives w =
    // 3 and columns tile(x)−1 through tile(x)+3. A negative box sum from hosted code still visits
    // 2 columns.
    const int64_t w = std::clamp<int64_t>((int64_t(npc.hit.front) + npc.hit.back) / kTile + 2, 0, kMaxCollisionTiles);
    const int64_t h = std::clamp<int64_t>((int64_t(npc.hit.top) + npc.hit.bottom) / kTile + 2, 0, kMaxCollisionTiles);
    const int64_t firstX = int64_t(npc.x) / kTile - w / 2, firstY = int64_t(npc.y) / kTile - h / 2;
    // The fast path needs the whole window, including its last column firstX + w + 1, inside the
    // grid, and the grid must hold every cell. Otherwise each tile goes through TileAttributeAt,
    // which handles the border and beyond.
    const bool inside = firstX >= 0 && firstY >= 0 && firstX + w + 2 <= width && firstY + h + 2 <= height &&
                        size_t(width) * size_t(height) <= grid.size();
    // Tiles are visited row by row, left to right. Each test sees the body as moved by the tests
    // before it, so the visiting order can change where the NPC ends up.
    for (int64_t j = 0; j < h + 2; ++j) {
        const int64_t ty = firstY + j;
        // Inside the grid the row is read straight; attribute 0 tests nothing.
        const uint16_t* row = inside ? grid.data() + size_t(ty) * size_t(width) + size_t(firstX) : nullptr;
        for (int64_t i = 0; i < w + 2; ++i) {
            const int64_t tx = firstX + i;
            const uint16_t attribute = row ? row[i] : TileAttributeAt(grid, width, height, tx, ty);
            if (attribute != 0)
                tileTest(b, attribute, tx, ty);
        }
    }
    // Only x, y, vertical speed and the hit flags are written back; the flags replace the old ones
    // entirely.
    npc.x = saturate(b.x);
    npc.y = saturate(b.y);
    npc.ym = saturate(b.ym);
    npc.flag = b.flag;
}

gfx::Rect NpcScreenRect(const NpChar& npc, int32_t x, int32_t y, const NpcView& v)
{
    const int64_t mag = v.magnification;
    // While shock is nonzero the sprite moves one map pixel to the left or right, switching side
    // every two ticks: shock 3 gives 3/2 = 1, so +1, and shock 4 gives −1.
    const int64_t shake = npc.shock == 0 ? 0 : ((npc.shock / 2) & 1) * 2 - 1;
    // An NPC with direct ≠ 0 uses its view box's back extent on the left, which mirrors the box.
    const int64_t front = npc.direct != 0 ? npc.view.back : npc.view.front;
    // The position and the scroll are divided by 512 separately, each rounding toward zero. For
    // example, x = 51200, front = 4096, mag 2, originX 10 and no scroll give (47104·2)/512 + 10 =
    // 194.
    const int64_t left = (int64_t(x) - front) * mag / 512 + shake * mag + v.originX - int64_t(v.scrollX) * mag / 512;
    const int64_t top = (int64_t(y) - npc.view.top) * mag / 512 + v.originY - int64_t(v.scrollY) * mag / 512;
    // The size comes from the sprite rectangle at the magnification; the view box only places the
    // top-left corner.
    const int64_t right = left + (int64_t(npc.rect_right) - npc.rect_left) * mag;
    const int64_t bottom = top + (int64_t(npc.rect_bottom) - npc.rect_top) * mag;
    return gfx::Rect::fromEdges(screen(left), screen(top), screen(right), screen(bottom));
}

// ---- The host's slots -------------------------------------------------------------------

namespace {
bool validSlot(int32_t index) { return index >= 0 && index < abi::kNpcSlotCount; }

// A rectangle that overlaps no view.
constexpr gfx::Rect kNowhere{std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2, 0, 0};
} // namespace

// Rejected sizes clear the attributes and set the size to 0 × 0, so SetTileAttribute ignores every
// cell until a valid reset.
void ModCodeHost::ResetTileAttributes(int32_t width, int32_t height)
{
    const int64_t cells = int64_t(width) * int64_t(height);
    if (width < 0 || height < 0 || cells > modhost::kMaxTileCells) {
        tolva::console::printf("WARNING: ModCodeHost::ResetTileAttributes() - a grid of %d x %d tiles is not "
                               "made; the preview sees no tiles\n", width, height);
        std::fill(m_tileAttributes.begin(), m_tileAttributes.end(), 0);
        m_tileWidth = m_tileHeight = 0;
        return;
    }
    // The storage is reallocated only to grow (an equal size reallocates too). A larger buffer is
    // kept and zeroed, and cells past width·height stay 0, which CollideNpcWithMap's size check
    // accepts.
    if (cells >= int64_t(m_tileAttributes.size()))
        m_tileAttributes.assign(size_t(cells), 0);
    else
        std::fill(m_tileAttributes.begin(), m_tileAttributes.end(), 0);
    m_tileWidth = width;
    m_tileHeight = height;
}

void ModCodeHost::SetTileAttribute(int32_t x, int32_t y, uint16_t value)
{
    if (x < 0 || y < 0 || x >= m_tileWidth || y >= m_tileHeight)
        return;
    // Row-major, the same layout TileAttributeAt and CollideNpcWithMap read.
    m_tileAttributes[size_t(y) * size_t(m_tileWidth) + size_t(x)] = value;
}

// Only the alive bit is cleared. On a later tick, tickSlot first hides each shown slot and records
// a redraw, and on a tick after that runs its release callback.
void ModCodeHost::KillAllNpcs()
{
    for (NpChar& n : npcSlots())
        n.status &= uint8_t(~abi::kNpcAlive);
}

void ModCodeHost::SetNpc(int32_t index, int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym, int32_t direction,
                         int32_t flagId, int32_t event)
{
    if (!validSlot(index))
        return;
    NpChar& n = m_npcs[size_t(index)];
    // Zeroing first means a type outside the records leaves flag bits, life, damage and both boxes
    // at zero.
    std::memset(static_cast<void*>(&n), 0, sizeof n);
    n.status = abi::kNpcAlive;
    n.direct = direction;
    n.type = type;
    n.x = x;
    n.y = y;
    n.xm = xm;
    n.ym = ym;
    n.code_flag = flagId;
    n.code_event = event;
    // Every slot points at the host's shared slot array and focus record, so hosted code can reach
    // other NPCs and the focus through it.
    n.pNpc = m_npcs.get();
    n.focus = m_focus.get();
    const auto& records = ActiveConfig().npcs;
    if (type >= 0 && size_t(type) < records.size()) {
        const QVMOD_NPC_STRUCT& r = records[size_t(type)];
        n.bits = r.flags;
        n.exp = r.experience;
        n.surf = r.surface;
        n.hit_voice = r.hurtSound;
        n.destroy_voice = r.deathSound;
        n.size = r.deathGraphic;
        n.life = r.life;
        n.damage = r.attack;
        // The record keeps its boxes as front, back, top, bottom; the slot as front, top,
        // back, bottom.
        n.hit = {int32_t(r.hitBoxLeft) << 9, int32_t(r.hitBoxTop) << 9, int32_t(r.hitBoxRight) << 9,
                 int32_t(r.hitBoxBottom) << 9};
        n.view = {int32_t(r.displayBoxLeft) << 9, int32_t(r.displayBoxTop) << 9, int32_t(r.displayBoxRight) << 9,
                  int32_t(r.displayBoxBottom) << 9};
        n.dirtyNodeMask = r.dirtyNodes;
        n.transmitNodeMask = r.transmitNodes;
    }
    n.hosted232 = -1;
    n.hosted272 = -1;
}

void ModCodeHost::recordRedraw(int32_t index, int32_t oldX, int32_t oldY)
{
    // Slots of type 0 are never listed, and once the list holds kNpcSlotCount entries further
    // requests are dropped. The position recorded is the one from before the tick, so its old area
    // can be erased.
    if (m_npcs[size_t(index)].type == 0 || m_redrawCount >= abi::kNpcSlotCount)
        return;
    m_redrawList[size_t(m_redrawCount++)] = {uint16_t(index), oldX, oldY};
}

// Runs one hosted call under its own guard; a fault is reported, and the report unloads the host.
bool ModCodeHost::callNpcCode(int32_t index, void (*fn)(NpChar*))
{
    NpChar* npc = &m_npcs[size_t(index)];
    if (CallHosted([&] { fn(npc); }))
        return true;
    reportNpcFault(index);
    return false;
}

void ModCodeHost::TickNpc(int32_t index)
{
    // Unlike TickNpcs, each call here gets its own guard.
    if (validSlot(index))
        tickSlot(index, true);
}

void ModCodeHost::TickNpcs(int32_t count)
{
    count = std::clamp(count, 0, abi::kNpcSlotCount);
    // One guard for the whole pass: a guard costs a system call, which would dwarf a tick.
    // A fault ends the pass at the NPC whose code faulted, and the unload that follows
    // leaves nothing for the later NPCs of the pass to do.
    volatile int32_t current = -1;
    const bool completed = CallHosted([&] {
        for (int32_t i = 0; i < count; ++i) {
            current = i;
            tickSlot(i, false);
        }
    });
    if (!completed)
        reportNpcFault(current);
}

void ModCodeHost::reportNpcFault(int32_t index)
{
    // An invalid index or an unknown type is reported as type −1 with an empty name.
    const int32_t type = validSlot(index) ? m_npcs[size_t(index)].type : -1;
    const auto& records = ActiveConfig().npcs;
    const char* name = type >= 0 && size_t(type) < records.size() ? records[size_t(type)].name : "";
    tolva::console::printf("Failed to NPC_Tick for NPC %d (%d - '%s')!\n", index, type, name);
    Unload();
}

bool ModCodeHost::runNpcCode(int32_t index, void (*fn)(NpChar*), bool guarded)
{
    // Only for callers already inside a guard, such as TickNpcs.
    if (!guarded) {
        fn(&m_npcs[size_t(index)]);
        return true;
    }
    return callNpcCode(index, fn);
}

// Returns false only after a guarded fault, which has already unloaded the host.
bool ModCodeHost::tickSlot(int32_t index, bool guarded)
{
    NpChar& n = m_npcs[size_t(index)];
    // The position, sprite rectangle and alive state from before the tick, used by the change test
    // at the end.
    const int32_t x = n.x, y = n.y;
    const int32_t rect[4] = {n.rect_left, n.rect_top, n.rect_right, n.rect_bottom};
    const bool wasAlive = n.status & abi::kNpcAlive;

    // Collision runs on every slot, dead or alive, and always before the act function.
    modhost::CollideNpcWithMap(n, tileAttributes(), m_tileWidth, m_tileHeight);

    if (n.status & abi::kNpcAlive) {
        n.initialised = 1;
        n.focus = m_focus.get();
        // The act function is looked up only for a type of 0 or more.
        if (auto act = reinterpret_cast<NpcActFunc>(m_npcActs.Get(n.type)); act && n.type >= 0)
            if (!runNpcCode(index, act, guarded))
                return false;
        if (n.shock != 0)
            --n.shock;
        // Hosted code asks for a redraw through this bit. It is cleared and recorded, and the
        // early return skips the change test below.
        if (n.status & abi::kNpcRedraw) {
            n.status &= uint8_t(~abi::kNpcRedraw);
            recordRedraw(index, x, y);
            return true;
        }
        // The first live tick of a slot marks it shown and records a redraw.
        if (!(n.status & abi::kNpcShown)) {
            n.status |= abi::kNpcShown;
            recordRedraw(index, x, y);
            return true;
        }
    } else {
        // A slot that has just died is hidden and recorded on this tick. Its release callback runs
        // on a later tick, and only once, because initialised is cleared afterwards.
        if (n.status & abi::kNpcShown) {
            n.status &= uint8_t(~abi::kNpcShown);
            recordRedraw(index, x, y);
            return true;
        }
        if (n.initialised && n.releaseCallback) {
            if (!runNpcCode(index, n.releaseCallback, guarded))
                return false;
            n.initialised = 0;
        }
    }
    const bool alive = n.status & abi::kNpcAlive;
    if (n.x != x || n.y != y || n.rect_left != rect[0] || n.rect_top != rect[1] || n.rect_right != rect[2] ||
        n.rect_bottom != rect[3] || alive != wasAlive)
        recordRedraw(index, x, y);
    return true;
}

// Runs only the hosted code of all 640 slots, each under its own guard, with no collision, shock
// countdown or redraw bookkeeping. The first fault ends the loop after the host has unloaded.
void ModCodeHost::TickAllNpcs()
{
    for (int32_t i = 0; i < abi::kNpcSlotCount; ++i) {
        NpChar& n = m_npcs[size_t(i)];
        if (n.status & abi::kNpcAlive) {
            if (auto act = reinterpret_cast<NpcActFunc>(m_npcActs.Get(n.type)); act && n.type >= 0)
                if (!callNpcCode(i, act))
                    return;
        } else if (n.initialised && n.releaseCallback) {
            if (!callNpcCode(i, n.releaseCallback))
                return;
            n.initialised = 0;
        }
    }
}

void ModCodeHost::GetNpcScreenRects(int32_t index, int32_t x, int32_t y, gfx::Rect& atPosition, gfx::Rect& now)
{
    // An invalid slot gives two rectangles off every view.
    if (!validSlot(index)) {
        atPosition = now = kNowhere;
        return;
    }
    const NpChar& n = m_npcs[size_t(index)];
    const modhost::NpcView view{originX, originY, scrollX, scrollY, magnification};
    // Both rectangles use the same sprite and view boxes; only the position differs.
    atPosition = modhost::NpcScreenRect(n, x, y, view);
    now = modhost::NpcScreenRect(n, n.x, n.y, view);
}

namespace {
// The picture of an NPC record's surface number: the map's tileset and sheets for 2, 21 and
// 22, else the open mod's surface; null when there is none or it is empty.
TolvaBitMap* npcPicture(TolvaMap& map, int surface)
{
    TolvaBitMap* p = nullptr;
    switch (surface) {
    case SURFACE_ID_MAP_TILESET: p = &map.tileset.picture; break;
    case SURFACE_ID_NPC_TILESET_1: p = &map.spritesheet1; break;
    case SURFACE_ID_NPC_TILESET_2: p = &map.spritesheet2; break;
    default: p = g_OpenMod.Surface(surface); break;
    }
    return p && !p->IsNull() ? p : nullptr;
}
} // namespace

void ModCodeHost::DrawNpc(int32_t index, TolvaMap& map, gfx::Bitmap& scratch, gfx::Bitmap& target)
{
    // The dot loop below reads and writes 32-bit rows directly, and NpcScreenRect needs a positive
    // magnification.
    if (!validSlot(index) || scratch.isNull() || scratch.bitsPerPixel() != 32 || target.bitsPerPixel() != 32 ||
        magnification <= 0)
        return;
    NpChar& n = m_npcs[size_t(index)];
    if (!(n.status & abi::kNpcAlive))
        return;
    const auto& records = ActiveConfig().npcs;
    if (n.type < 0 || size_t(n.type) >= records.size())
        return;
    const gfx::Rect r = modhost::NpcScreenRect(n, n.x, n.y, {originX, originY, scrollX, scrollY, magnification});
    // The sprite passes through the scratch picture at its own size, which bounds it
    // whatever hosted code put in the sprite rectangle; the stretch to the view comes after.
    const int sw = int(std::clamp<int64_t>(int64_t(n.rect_right) - n.rect_left, 0, scratch.width()));
    const int sh = int(std::clamp<int64_t>(int64_t(n.rect_bottom) - n.rect_top, 0, scratch.height()));
    if (sw == 0 || sh == 0 || r.isEmpty())
        return;
    // Clearing the scratch to key black makes any dot the picture does not cover see-through.
    gfx::fillRect(scratch, {0, 0, sw, sh}, gfx::kKeyBlack);
    TolvaBitMap* picture = npcPicture(map, records[size_t(n.type)].surface);
    // With no picture, nothing reaches the target.
    if (!picture)
        return;
    picture->DrawRect(n.rect_left, n.rect_top, n.rect_left + sw, n.rect_top + sh, scratch, 0, 0, sw, sh, true);
    // Laid over the target at the magnification, nearest dot: the black fill and keyed
    // copies of pictures without alpha leave the alpha byte 0, so every dot the sprite drew
    // counts as opaque (laid over the map, not added to it) and black dots stay see-through,
    // as in the editor's own sprites. Only dots of partial alpha (from a picture with an
    // alpha channel) go through the blend.
    const gfx::Rect clipped = gfx::Rect::fromEdges(std::max(r.x, 0), std::max(r.y, 0),
                                                   std::min(r.right(), target.width()),
                                                   std::min(r.bottom(), target.height()));
    if (clipped.isEmpty())
        return;
    const gfx::Bitmap& source = scratch;
    const int64_t mag = magnification;
    for (int yy = clipped.y; yy < clipped.bottom(); ++yy) {
        // The screen rectangle comes from the full sprite rectangle, so it can be taller than
        // sh·mag when the sprite was cut above. The clamp then repeats the last row, and the clamp
        // on sx below does the same for columns.
        const int sy = int(std::min<int64_t>((yy - int64_t(r.y)) / mag, sh - 1));
        const uint32_t* row = source.row32(sy);
        uint32_t* out = target.row32(yy);
        // Source dot sx serves mag view dots in a row; step through them without dividing.
        int64_t sx = (clipped.x - int64_t(r.x)) / mag, phase = (clipped.x - int64_t(r.x)) % mag;
        for (int xx = clipped.x; xx < clipped.right(); ++xx) {
            const int from = int(std::min<int64_t>(sx, sw - 1));
            uint32_t p = row[from];
            if (++phase == mag) {
                phase = 0;
                ++sx;
            }
            if ((p >> 24) == 0 && (p & 0x00FFFFFFu) != 0)
                p |= 0xFF000000u;
            const uint32_t alpha = p >> 24;
            if (alpha == 0xFF) {
                out[xx] = p;
            } else if (alpha != 0) {
                // Blends just this one dot; alpha here lies strictly between 0 and 255.
                gfx::blend(target, {xx, yy, 1, 1}, source, {from, sy, 1, 1}, 255, true);
                out = target.row32(yy);   // the blend may have given the target its own pixels
            }
        }
    }
}

void ModCodeHost::EraseNpcArea(int32_t index, TolvaMap& map, gfx::Bitmap& target)
{
    // A magnification of 0 or less returns before any tile is repainted.
    if (!validSlot(index) || magnification <= 0)
        return;
    const NpChar& n = m_npcs[size_t(index)];
    // Uses the NPC's current position; the whole tiles under that rectangle are repainted, so the
    // area drawn can be larger than the rectangle.
    const gfx::Rect r = modhost::NpcScreenRect(n, n.x, n.y, {originX, originY, scrollX, scrollY, magnification});
    if (r.isEmpty())
        return;
    // Tile (tx, ty) covers the view dots from its corner, half a tile left of and above
    // its centre.
    const int64_t side = int64_t(16) * magnification;
    const int64_t cornerX = int64_t(originX) - 8 * magnification - int64_t(scrollX) * magnification / 512;
    const int64_t cornerY = int64_t(originY) - 8 * magnification - int64_t(scrollY) * magnification / 512;
    // Rounds toward minus infinity, since the rectangle may lie left of or above the map's corner:
    // floorDiv(−1, 32) is −1, not 0.
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // For example, at mag 2 (side 32), r.x − cornerX = 70 and r.right() − 1 − cornerX = 100 give
    // tiles 2 to 3. The range is then held inside the map.
    const int64_t x0 = std::max<int64_t>(0, floorDiv(r.x - cornerX, side));
    const int64_t y0 = std::max<int64_t>(0, floorDiv(r.y - cornerY, side));
    const int64_t x1 = std::min<int64_t>(map.width, floorDiv(r.right() - 1 - cornerX, side) + 1);
    const int64_t y1 = std::min<int64_t>(map.height, floorDiv(r.bottom() - 1 - cornerY, side) + 1);
    const int bw = map.background.GetWidth(), bh = map.background.GetHeight();
    const int columns = map.tileset.Columns();
    for (int64_t ty = y0; ty < y1; ++ty)
        for (int64_t tx = x0; tx < x1; ++tx) {
            const int dx = modhost::screen(cornerX + tx * side), dy = modhost::screen(cornerY + ty * side);
            // Each tile is painted back to front: black, then the background piece at the tile's
            // pixel position modulo the background size, then the tile picture stretched to the
            // view.
            gfx::fillRect(target, {dx, dy, int(side), int(side)}, gfx::kKeyBlack);
            if (bw > 0 && bh > 0)
                map.background.DrawGeneral(target, dx, dy, int(side), int(side), int((tx * 16) % bw),
                                           int((ty * 16) % bh), 16, 16);
            const int tile = TolvaTileset::IndexFromStored(map.getTile(int(tx), int(ty)), columns);
            // Stored tiles outside the tileset, and a tileset with no columns, leave only the
            // background.
            if (columns > 0 && tile >= 0 && tile < map.tileset.tileCount)
                map.tileset.picture.DrawStretched((tile % columns) * 16, (tile / columns) * 16, 16, 16, target, dx,
                                                  dy, int(side), int(side), true);
        }
}

void ModCodeHost::SetFocusPosition(int32_t x, int32_t y)
{
    // Pixels become 1/512-pixel units, held inside the int32 range.
    m_focus->x = modhost::saturate(int64_t(x) * abi::kUnitsPerPixel);
    m_focus->y = modhost::saturate(int64_t(y) * abi::kUnitsPerPixel);
}

} // namespace tolva::modhost
